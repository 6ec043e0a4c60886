/*
 * Writes the SVG pieces that both plots share: number labels, wrapped and shortened text, escaped
 * text, line and text elements, the frequency and share axes, and a running share drawn as steps.
 * frequency_axis and share_axis choose an axis' ends and steps once. The plot then asks that axis
 * for at() to place values and for ticks() and label() for its labels, which put_frequency_labels
 * and put_share_ticks write. step_line turns placed rows into an H/V path in tenths of a pixel and
 * records each segment, and split_at rebuilds that path in two parts from those segments. Every
 * coordinate written here goes through put_svg_coordinate, so paths, segments and elements agree
 * to the tenth.
 */
#include "survey/svg_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/number_forms.h"
#include "common/terminal.h"
#include "common/text_forms.h"

namespace modalyx {

namespace {

// Indexed by the power of a thousand. Group 0 adds no suffix, and the others carry their leading
// blank, giving "1 k" rather than "1k". Callers cap the group at 4.
constexpr const char *PREFIXES[] = {"", " k", " M", " G", " T"};

std::string fixed_form(double value, int decimals) {
  char number[FORM_SIZE];
  format_fixed(number, value, 0, decimals);
  return number;
}

}  // namespace

// A negative power is shown in full with as many decimals as the power is below zero: digit 2 and
// power -2 give "0.02". Otherwise the thousands go into the prefix: digit 5 and power 4 give group
// 1 and 5 × 10 = "50 k". Past the T group the digits grow instead: power 15 gives "1000 T".
std::string log_tick_label(int digit, int power) {
  if (power < 0) return fixed_form(digit * std::pow(10.0, power), -power);
  int group = std::min(power / 3, 4);
  return fixed_form(digit * std::pow(10.0, power - 3 * group), 0) + PREFIXES[group];
}

std::string linear_tick_label(double hz, double low, double high, double step, int decimals) {
  double most = std::fmax(std::fabs(low), std::fabs(high));
  // The prefix is chosen by the larger end, so every tick of one axis shares it: ends 0 and 25000
  // give log10 4.4, divided by 3 gives 1.46, so the group is 1 (k). Below 1000 the group is 0, and
  // the tick is shown plainly with the axis' decimals.
  int group = most >= 1000 ? std::min(static_cast<int>(std::floor(std::log10(most) / 3)), 4) : 0;
  // Zero is always a bare "0", without a prefix or decimals.
  if (group == 0 || hz == 0) return fixed_form(hz, hz == 0 ? 0 : decimals);
  double unit = std::pow(10.0, 3 * group);
  // The decimals are those that tell steps apart in the prefixed unit. A step of 2500 is 2.5 k and
  // needs 0 decimals. A step of 250 is 0.25 k, and floor(-0.6) = -1 gives 1 decimal ("12.5 k").
  // The 1e-9 keeps a power-of-ten step computed slightly low from gaining a decimal.
  int unit_decimals = -static_cast<int>(std::floor(std::log10(step / unit) + 1e-9));
  return fixed_form(hz / unit, unit_decimals > 0 ? unit_decimals : 0) + PREFIXES[group];
}

// Characters are counted as bytes that do not begin with the bits 10, which are the bytes that
// start a UTF-8 sequence. Each word joins the current line unless the line, a blank and the word
// would pass width. Blanks that follow one another give empty words, so they are kept inside a
// line.
std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width) {
  auto characters = [](std::string_view part) {
    return static_cast<std::size_t>(
        std::count_if(part.begin(), part.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t blank = text.find(' ', at);
    std::string_view word = text.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at);
    at = blank == std::string_view::npos ? text.size() : blank + 1;
    if (!line.empty() && characters(line) + 1 + characters(word) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  // Empty text still yields one empty line, so the caller always gets at least one.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::string shortened_name(std::string_view name, std::size_t most) {
  auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = static_cast<std::size_t>(std::count_if(name.begin(), name.end(), starts_character));
  // With most below 2 there is no room for the ellipsis and a character, so the name is left
  // whole.
  if (characters <= most || most < 2) return std::string(name);
  // The last most - 1 characters, after the ellipsis.
  std::size_t keep = most - 1;
  std::size_t from = name.size();
  // Walks back from the end, counting only bytes that start a character, so the tail always begins
  // on a character boundary.
  while (from > 0 && keep > 0) {
    --from;
    if (starts_character(name[from])) --keep;
  }
  std::string_view tail = name.substr(from);
  std::size_t separator = tail.find_first_of("/\\");
  // The tail is cut to start at its first separator, unless that separator is its first character
  // or its last. Example: "/data/runs/a/model.out" with most 16 keeps "uns/a/model.out", which
  // becomes "…/a/model.out". The result can therefore be shorter than most.
  if (separator != std::string_view::npos && separator > 0 && separator + 1 < tail.size())
    tail.remove_prefix(separator);
  return "\u2026" + std::string(tail);
}

// The attributes are appended as given, not escaped, so the caller passes them already in
// attribute form.
void put_svg_line(std::string &sink, double x1, double y1, double x2, double y2, std::string_view attributes) {
  sink += "<line x1=\"";
  put_svg_coordinate(sink, x1);
  sink += "\" y1=\"";
  put_svg_coordinate(sink, y1);
  sink += "\" x2=\"";
  put_svg_coordinate(sink, x2);
  sink += "\" y2=\"";
  put_svg_coordinate(sink, y2);
  sink += "\"";
  if (!attributes.empty()) {
    sink += " ";
    sink += attributes;
  }
  sink += "/>\n";
}

void open_svg_text(std::string &sink, double x, double y, std::string_view attributes) {
  sink += "<text x=\"";
  put_svg_coordinate(sink, x);
  sink += "\" y=\"";
  put_svg_coordinate(sink, y);
  sink += "\"";
  if (!attributes.empty()) {
    sink += " ";
    sink += attributes;
  }
  sink += ">";
}

void put_svg_coordinate(std::string &sink, double value) {
  // Rounds to whole tenths before printing. The sign is written apart because tenths / 10 of -4
  // would be 0 and lose it. -0.35 rounds away from zero to -4 tenths and is written "-0.4". -0.04
  // rounds to 0 and is written "0", never "-0". 12.0 is written "12".
  auto tenths = static_cast<long>(std::lround(value * 10));
  if (tenths < 0) {
    sink += "-";
    tenths = -tenths;
  }
  sink += std::to_string(tenths / 10);
  if (tenths % 10 != 0) sink += "." + std::to_string(tenths % 10);
}

void put_svg_text(std::string &sink, std::string_view raw) {
  constexpr const char *REPLACEMENT = "\xef\xbf\xbd";
  std::string text = readable_utf8(raw);
  // Steps by whole UTF-8 sequences, as utf8_length measures them. Markup characters become
  // references, and control bytes and the two three-byte sequences compared here are each replaced
  // by one REPLACEMENT.
  for (std::size_t at = 0; at < text.size();) {
    auto c = static_cast<unsigned char>(text[at]);
    std::size_t n = utf8_length(text, at);
    if (c == '&')
      sink += "&amp;";
    else if (c == '<')
      sink += "&lt;";
    else if (c == '>')
      sink += "&gt;";
    else if (c == '"')
      sink += "&quot;";
    else if (c == '\'')
      sink += "&apos;";
    else if (is_control_byte(c) || text.compare(at, n, "\xef\xbf\xbe") == 0 || text.compare(at, n, "\xef\xbf\xbf") == 0)
      sink += REPLACEMENT;
    else
      sink.append(text, at, n);
    at += n;
  }
}

bool usable_hz(double hz) { return std::isfinite(hz) && std::fabs(hz) <= MOST_HZ; }

// A logarithmic axis also needs hz at or above LEAST_LOG_HZ, because at() takes its log10.
bool FrequencyAxis::places(double hz) const { return usable_hz(hz) && (!log || hz >= LEAST_LOG_HZ); }

double FrequencyAxis::at(double hz) const {
  // Nothing is clamped here: a frequency outside low to high lands below 0 or above 1. On a
  // logarithmic axis, low 1 and high 1000 put 10 Hz at 1/3.
  return log ? (std::log10(hz) - std::log10(low)) / (std::log10(high) - std::log10(low)) : (hz - low) / (high - low);
}

namespace {

// The decade of a logarithmic axis' low end, and how many decades it spans.
int first_decade(const FrequencyAxis &axis) { return static_cast<int>(std::lround(std::log10(axis.low))); }
// first_decade rounds because a logarithmic axis' low is a power of ten that log10 may return
// slightly off.
double decades(const FrequencyAxis &axis) { return std::log10(axis.high) - std::log10(axis.low); }

// One significant digit and a power of ten of a logarithmic tick.
std::pair<int, int> digit_and_power(double hz) {
  // The 1e-9 keeps 1000, whose log10 may come out as 2.999…, at power 3. For 2000 this gives power
  // 3 and digit 2.
  int power = static_cast<int>(std::floor(std::log10(hz) + 1e-9));
  int digit = static_cast<int>(std::lround(hz / std::pow(10.0, power)));
  return {digit, power};
}

}  // namespace

std::vector<double> FrequencyAxis::ticks() const {
  std::vector<double> out;
  if (log) {
    double span = decades(*this);
    int whole = static_cast<int>(std::floor(span + 1e-9));
    // Thins the decades: a span of 15 decades gives every = 2, so ticks fall at decades 0, 2, …
    // 14. The 2 and 5 ticks appear only over three decades or less.
    int every = whole / 12 + 1;  // labelled decades at most about a dozen
    for (int d = 0; d <= whole; d += every) {
      for (int digit : {1, 2, 5}) {
        if (digit > 1 && span > 3) break;
        double hz = std::pow(10.0, first_decade(*this) + d) * digit;
        // The small tolerance keeps a tick that falls on high despite round-off.
        if (hz <= high * (1 + 1e-9)) out.push_back(hz);
      }
    }
    return out;
  }
  // A linear axis thins its steps the same way: low 0, step 50 and high 1030 give count 20 and
  // every 2, so ticks fall at 0, 100, … 1000.
  auto count = static_cast<int>(std::floor((high - low) / step + 1e-9));
  int every = count / 12 + 1;
  for (int i = 0; i <= count; i += every) out.push_back(low + i * step);
  return out;
}

std::string FrequencyAxis::label(double hz) const {
  if (log) {
    auto [digit, power] = digit_and_power(hz);
    return log_tick_label(digit, power);
  }
  return linear_tick_label(hz, low, high, step, decimals);
}

std::vector<double> FrequencyAxis::minor_ticks() const {
  std::vector<double> out;
  // Beyond eight decades the minor lines would crowd together, so none are drawn. Lines are kept
  // only below high.
  if (!log || decades(*this) > 8) return out;
  for (int d = 0; d < decades(*this); ++d)
    for (int m = 2; m <= 9; ++m) {
      double hz = std::pow(10.0, first_decade(*this) + d) * m;
      if (hz < high) out.push_back(hz);
    }
  return out;
}

void put_frequency_labels(std::string &sink, const FrequencyAxis &axis, double left, double right, double bottom) {
  sink += "<g class=\"labels\" font-size=\"13\" text-anchor=\"middle\">\n";
  for (double hz : axis.ticks()) {
    // Tick labels sit 20 px below the plot's bottom, and the axis title 44 px below it.
    open_svg_text(sink, left + (right - left) * axis.at(hz), bottom + 20);
    sink += axis.label(hz);
    sink += "</text>\n";
  }
  sink += "</g>\n";
  open_svg_text(sink, (left + right) / 2, bottom + 44, "font-size=\"14\" text-anchor=\"middle\"");
  sink += axis.log ? "Frequency (Hz, logarithmic)" : "Frequency (Hz)";
  sink += "</text>\n";
}

FrequencyAxis frequency_axis(double low, double high, double low_positive) {
  FrequencyAxis axis;
  // With no positive frequency, low_positive is infinite and the axis is linear. Otherwise it is
  // logarithmic once high is at least ten times low_positive.
  axis.log = std::isfinite(low_positive) && high / low_positive >= 10;
  // The room past the highest frequency, in parts of the span up to it.
  constexpr double ROOM = AXIS_END_ROOM / (1 - AXIS_END_ROOM);
  if (axis.log) {
    axis.low = std::pow(10.0, std::floor(std::log10(low_positive)));
    double end = std::log10(high) + (std::log10(high) - std::log10(axis.low)) * ROOM;
    // At the next value of two significant digits (1.6 k), at most a tenth further.
    double power = std::floor(end);
    // Example: low_positive 3 and high 1500 give low 1. end = 3.176 × 1.0309 = 3.274, 10^0.274 =
    // 1.88, rounded up to 1.9, so high is 1900.
    double mantissa = std::ceil(std::pow(10.0, end - power) * 10 - 1e-9) / 10;
    axis.high = mantissa * std::pow(10.0, power);
    return axis;
  }
  // With no frequencies, the axis runs from 0 to 1.
  if (!std::isfinite(low)) {
    low = 0;
    high = 1;
  } else if (!(high - low > 1e-9 * std::fabs(high))) {
    // Spreads a zero-width range by a tenth of |low| on each side, or by 1 at 0: low and high of
    // 50 become 45 to 55. That gives step 2, low 44 and high about 55.3.
    double half = low != 0 ? std::fabs(low) * 0.1 : 1;
    low -= half;
    high += half;
  }
  axis.step = nice_axis_step(high - low, 8, &axis.decimals);
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = high + (high - axis.low) * ROOM;
  return axis;
}

double nice_axis_step(double span, int parts, int *decimals) {
  double rough = span / parts;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  // Only raises while still below rough, so it stops at the smallest of 1, 2, 5 or 10 times the
  // power that reaches rough: 1.25 becomes 2.
  for (double factor : {2.0, 5.0, 10.0})
    if (step < rough) step = power * factor;
  // Decimals follow the step's power: step 0.2 needs 1 decimal, and step 20 needs none.
  int digits = -static_cast<int>(std::floor(std::log10(step) + 1e-9));
  *decimals = digits > 0 ? digits : 0;
  return step;
}

double ShareAxis::at(double percent) const {
  // A NaN share is placed at low. Other shares are clamped to the axis' ends.
  double clamped = std::isnan(percent) ? low : std::clamp(percent, low, high);
  if (!stretched) return (clamped - low) / (high - low);
  double outside = (band_low - low) + (high - 100);
  double rest = 1 - STRETCHED_FRACTION;
  // Below band_low and above 100, shares split the rest of the height in proportion. On 0 to 100
  // with the band at 80: 40 % is at 0.5 × 40 / 80 = 0.25, and 90 % is at 0.5 + 0.5 × 10 / 20 =
  // 0.75.
  if (clamped <= band_low) return rest * (clamped - low) / outside;
  double below = rest * (band_low - low) / outside;
  if (clamped <= 100) return below + STRETCHED_FRACTION * (clamped - band_low) / (100 - band_low);
  return below + STRETCHED_FRACTION + rest * (clamped - 100) / outside;
}

std::vector<double> ShareAxis::ticks() const {
  std::vector<double> out;
  auto steps = [&](double from, double to, double by) {
    auto count = static_cast<long>(std::floor((to - from) / by + 1e-9));
    for (long i = 0; i <= count; ++i) out.push_back(from + static_cast<double>(i) * by);
  };
  if (!stretched) {
    steps(low, high, step);
    return out;
  }
  // Below the band the steps that stand clear of its lower end, then the band, then above it.
  for (long i = 0; low + static_cast<double>(i) * step < band_low - 0.4 * step; ++i)
    out.push_back(low + static_cast<double>(i) * step);
  steps(band_low, 100, band_step);
  for (long i = 1; 100 + static_cast<double>(i) * step <= high + 1e-9 * step; ++i)
    out.push_back(100 + static_cast<double>(i) * step);
  return out;
}

std::string ShareAxis::label(double percent) const {
  // Ticks within the band are shown with the band's decimals. The tolerance admits band_low and
  // 100 computed with round-off.
  bool in_band = stretched && percent >= band_low - 1e-9 && percent <= 100 + 1e-9;
  return fixed_form(percent, in_band ? band_decimals : decimals);
}

double ShareAxis::stretch() const {
  if (!stretched) return 1;
  double outside = (band_low - low) + (high - 100);
  // On 0 to 100 with the band at 80: (0.5 / 20) / (0.5 / 80) = 4.
  return (STRETCHED_FRACTION / (100 - band_low)) / ((1 - STRETCHED_FRACTION) / outside);
}

ShareAxis share_axis(double lowest, double highest, int parts, double criterion) {
  ShareAxis axis;
  // A share past 0 or 100 % by less than the summary's one decimal shows (a free-free model's
  // rigid-body modes that sum to 100.000004 % of the mass) is the solver's round-off: it widens
  // nothing and is drawn at the axis' end.
  double low = lowest > -ROUND_OFF_PERCENT ? 0 : std::fmax(lowest, -FAR_PERCENT);
  double high = highest < 100 + ROUND_OFF_PERCENT ? 100 : std::fmin(highest, FAR_PERCENT);
  // The band where the criterion decides: from 80 %, or the ten below a lower criterion.
  double band_low = std::fmin(80, 10 * std::floor((criterion - 5) / 10));
  // Stretched only when the criterion is finite, the band starts above low, and the band covers
  // less than half the span. On 0 to 100, a band from 80 covers 20 < 50 and is stretched, while a
  // band from 50 is not.
  axis.stretched = std::isfinite(criterion) && band_low > low && (100 - band_low) < STRETCHED_FRACTION * (high - low);
  if (!axis.stretched) {
    axis.step = nice_axis_step(high - low, parts, &axis.decimals);
    axis.low = std::floor(low / axis.step) * axis.step;
    axis.high = std::ceil(high / axis.step) * axis.step;
    return axis;
  }
  axis.band_low = band_low;
  axis.band_step = nice_axis_step(100 - band_low, parts, &axis.band_decimals);
  // Outside the band, at least four parts are used, and half as many as inside it.
  axis.step = nice_axis_step((band_low - low) + (high - 100), std::max(4, parts / 2), &axis.decimals);
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = 100 + std::ceil((high - 100) / axis.step) * axis.step;
  return axis;
}

void put_share_ticks(std::string &sink, const ShareAxis &axis, double left, double right, double top, double bottom,
                     int font_size) {
  auto y_of = [&](double percent) { return bottom - (bottom - top) * axis.at(percent); };
  if (axis.stretched) {
    sink += "<rect class=\"stretched\" x=\"";
    put_svg_coordinate(sink, left);
    sink += "\" y=\"";
    // SVG y grows downward, so the shaded band starts at 100 % and its height is y_of(band_low)
    // minus y_of(100).
    put_svg_coordinate(sink, y_of(100));
    sink += "\" width=\"";
    put_svg_coordinate(sink, right - left);
    sink += "\" height=\"";
    put_svg_coordinate(sink, y_of(axis.band_low) - y_of(100));
    sink += "\" fill=\"#f2f5f9\"/>\n";
  }
  std::vector<double> ticks = axis.ticks();
  sink += "<g class=\"ticks\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  for (double percent : ticks) put_svg_line(sink, left - 5, y_of(percent), right, y_of(percent));
  sink += "</g>\n<g class=\"labels\" font-size=\"" + std::to_string(font_size) + "\" text-anchor=\"end\">\n";
  for (double percent : ticks) {
    // Labels sit 8 px left of the tick and 4.5 px lower, which centres them on its line.
    open_svg_text(sink, left - 8, y_of(percent) + 4.5);
    sink += axis.label(percent);
    sink += "</text>\n";
  }
  sink += "</g>\n";
}

std::string stretch_sentence(const ShareAxis &axis) {
  if (!axis.stretched) return "";
  double times = std::round(axis.stretch() * 10) / 10;
  // The factor is rounded to a tenth, and a whole one is written without decimals: 4.0 becomes "4"
  // and 2.46 becomes "2.5".
  std::string factor = fixed_form(times, times == std::round(times) ? 0 : 1);
  return fixed_form(axis.band_low, 0) + " to 100 % (shaded) drawn " + factor + " times taller than the rest";
}

StepLine step_line(const std::vector<StepPoint> &points, double left, double start_y) {
  StepLine line;
  double before = start_y;
  long x_now = 0;  // where the line stands, in tenths of a pixel
  long y_now = 0;
  long x_next = 0;  // the last placed row's place and level, drawn when the level next changes
  long y_next = 0;
  bool started = false;
  auto tenths = [](long value) { return static_cast<double>(value) / 10; };
  auto level = [&]() {
    line.path += "H";
    put_svg_coordinate(line.path, tenths(x_next));
    line.segments.push_back({tenths(x_now), tenths(y_now), tenths(x_next), tenths(y_now)});
    x_now = x_next;
  };
  auto step = [&]() {
    // An unchanged level adds nothing, so equal shares merge into one long level, drawn when the
    // level next changes or at the end.
    if (y_next == y_now) return;
    if (x_next != x_now) level();
    line.path += "V";
    put_svg_coordinate(line.path, tenths(y_next));
    line.segments.push_back({tenths(x_now), tenths(y_now), tenths(x_now), tenths(y_next)});
    y_now = y_next;
  };
  for (const StepPoint &point : points) {
    if (!point.placed) {
      // Unplaced rows before the first placed one set the starting level, the last of them
      // winning. Unplaced rows after it add nothing.
      if (!started) before = point.y;
      continue;
    }
    long x = std::lround(point.x * 10);
    if (!started) {
      started = true;
      x_now = x_next = std::lround(left * 10);
      y_now = y_next = std::lround(before * 10);
      line.path += "M";
      put_svg_coordinate(line.path, left);
      line.path += " ";
      put_svg_coordinate(line.path, tenths(y_now));
    }
    // A new x first settles the riser of the previous x, so rows on the same tenth only move
    // y_next and merge into one riser.
    if (x != x_next) {
      step();
      x_next = x;
    }
    y_next = std::lround(point.y * 10);
  }
  if (!started) return line;
  // Settles the last riser, then a level out to the last placed x. end_x and end_y are where that
  // leaves the pen.
  step();
  if (x_next != x_now) level();
  line.end_x = tenths(x_now);
  line.end_y = tenths(y_now);
  return line;
}

SplitPath split_at(const StepLine &line, double x) {
  SplitPath out;
  auto move = [](std::string &path, double px, double py) {
    path += "M";
    put_svg_coordinate(path, px);
    path += " ";
    put_svg_coordinate(path, py);
  };
  auto horizontal = [](std::string &path, double to) {
    path += "H";
    put_svg_coordinate(path, to);
  };
  auto vertical = [](std::string &path, double to) {
    path += "V";
    put_svg_coordinate(path, to);
  };
  for (const StepLine::Segment &g : line.segments) {
    bool level = g.y1 == g.y2;
    // Segments at or left of x, including a riser exactly at x, go to before. Each part opens with
    // a move to its first segment's start.
    if (g.x2 <= x) {  // wholly before x (a riser at x too)
      if (out.before.empty()) move(out.before, g.x1, g.y1);
      if (level)
        horizontal(out.before, g.x2);
      else
        vertical(out.before, g.y2);
      continue;
    }
    double from = g.x1;
    // A level that crosses x is cut there: its left part ends before, and after begins at x.
    if (level && g.x1 < x) {  // a level that runs past x
      if (out.before.empty()) move(out.before, g.x1, g.y1);
      horizontal(out.before, x);
      from = x;
    }
    if (out.after.empty()) move(out.after, from, g.y1);
    if (level)
      horizontal(out.after, g.x2);
    else
      vertical(out.after, g.y2);
  }
  // A line of no segment (every row at its start): a point, before or after x.
  if (line.segments.empty() && !line.path.empty()) (line.end_x <= x ? out.before : out.after) = line.path;
  return out;
}

}  // namespace modalyx
