#include "survey/svg_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_forms.h"
#include "common/terminal.h"
#include "common/text_forms.h"

namespace modalyx {

namespace {

constexpr const char *PREFIXES[] = {"", " k", " M", " G", " T"};

std::string fixed_form(double value, int decimals) {
  char number[FORM_SIZE];
  format_fixed(number, value, 0, decimals);
  return number;
}

}  // namespace

std::string decade_label(int power) {
  if (power < 0) return fixed_form(std::pow(10.0, power), -power);
  int group = std::min(power / 3, 4);
  return fixed_form(std::pow(10.0, power - 3 * group), 0) + PREFIXES[group];
}

std::string linear_tick_label(double hz, double low, double high, double step, int decimals) {
  double most = std::fmax(std::fabs(low), std::fabs(high));
  int group = most >= 1000 ? std::min(static_cast<int>(std::floor(std::log10(most) / 3)), 4) : 0;
  if (group == 0 || hz == 0) return fixed_form(hz, hz == 0 ? 0 : decimals);
  double unit = std::pow(10.0, 3 * group);
  int unit_decimals = -static_cast<int>(std::floor(std::log10(step / unit) + 1e-9));
  return fixed_form(hz / unit, unit_decimals > 0 ? unit_decimals : 0) + PREFIXES[group];
}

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

bool FrequencyAxis::places(double hz) const { return usable_hz(hz) && (!log || hz >= LEAST_LOG_HZ); }

double FrequencyAxis::at(double hz) const {
  return log ? (std::log10(hz) - std::log10(low)) / (std::log10(high) - std::log10(low)) : (hz - low) / (high - low);
}

int FrequencyAxis::ticks() const {
  return log ? static_cast<int>(std::lround(std::log10(high) - std::log10(low)))
             : static_cast<int>(std::lround((high - low) / step));
}

std::string FrequencyAxis::label(int i) const {
  if (log) return decade_label(static_cast<int>(std::lround(std::log10(low))) + i);
  return linear_tick_label(low + i * step, low, high, step, decimals);
}

void put_frequency_labels(std::string &sink, const FrequencyAxis &axis, double left, double right, double bottom) {
  int ticks = axis.ticks();
  int every = ticks / 12 + 1;  // labelled ticks at most about a dozen
  sink += "<g class=\"labels\" font-size=\"13\" text-anchor=\"middle\">\n";
  for (int i = 0; i <= ticks; i += every) {
    open_svg_text(sink, left + (right - left) * i / ticks, bottom + 20);
    sink += axis.label(i);
    sink += "</text>\n";
  }
  sink += "</g>\n";
  open_svg_text(sink, (left + right) / 2, bottom + 44, "font-size=\"14\" text-anchor=\"middle\"");
  sink += axis.log ? "Frequency (Hz, logarithmic)" : "Frequency (Hz)";
  sink += "</text>\n";
}

FrequencyAxis frequency_axis(double low, double high, double low_positive) {
  FrequencyAxis axis;
  axis.log = std::isfinite(low_positive) && high / low_positive >= 10;
  if (axis.log) {
    axis.low = std::pow(10.0, std::floor(std::log10(low_positive)));
    axis.high = std::pow(10.0, std::ceil(std::log10(high)));
    return axis;
  }
  if (!std::isfinite(low)) {
    low = 0;
    high = 1;
  } else if (!(high - low > 1e-9 * std::fabs(high))) {
    double half = low != 0 ? std::fabs(low) * 0.1 : 1;
    low -= half;
    high += half;
  }
  axis.step = nice_axis_step(high - low, 8, &axis.decimals);
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = std::ceil(high / axis.step) * axis.step;
  if (!(axis.high > axis.low)) axis.high = axis.low + axis.step;
  return axis;
}

double nice_axis_step(double span, int parts, int *decimals) {
  double rough = span / parts;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {2.0, 5.0, 10.0})
    if (step < rough) step = power * factor;
  int digits = -static_cast<int>(std::floor(std::log10(step) + 1e-9));
  *decimals = digits > 0 ? digits : 0;
  return step;
}

double ShareAxis::at(double percent) const {
  double clamped = std::isnan(percent) ? low : std::clamp(percent, low, high);
  return (clamped - low) / (high - low);
}

int ShareAxis::ticks() const { return static_cast<int>(std::lround((high - low) / step)); }

ShareAxis share_axis(double lowest, double highest, int parts) {
  ShareAxis axis;
  double low = std::fmin(0, std::fmax(lowest, -FAR_PERCENT));
  double high = std::fmax(100, std::fmin(highest, FAR_PERCENT));
  axis.step = nice_axis_step(high - low, parts, &axis.decimals);
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = std::ceil(high / axis.step) * axis.step;
  return axis;
}

void put_share_ticks(std::string &sink, const ShareAxis &axis, double left, double right, double top, double bottom,
                     int font_size) {
  int ticks = axis.ticks();
  sink += "<g class=\"ticks\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
  for (int i = 0; i <= ticks; ++i) {
    double y = bottom - (bottom - top) * i / ticks;
    put_svg_line(sink, left - 5, y, right, y);
  }
  sink += "</g>\n<g class=\"labels\" font-size=\"" + std::to_string(font_size) + "\" text-anchor=\"end\">\n";
  for (int i = 0; i <= ticks; ++i) {
    open_svg_text(sink, left - 8, bottom - (bottom - top) * i / ticks + 4.5);
    sink += fixed_form(axis.low + i * axis.step, axis.decimals);
    sink += "</text>\n";
  }
  sink += "</g>\n";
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
    if (y_next == y_now) return;
    if (x_next != x_now) level();
    line.path += "V";
    put_svg_coordinate(line.path, tenths(y_next));
    line.segments.push_back({tenths(x_now), tenths(y_now), tenths(x_now), tenths(y_next)});
    y_now = y_next;
  };
  for (const StepPoint &point : points) {
    if (!point.placed) {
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
    if (x != x_next) {
      step();
      x_next = x;
    }
    y_next = std::lround(point.y * 10);
  }
  if (!started) return line;
  step();
  if (x_next != x_now) level();
  line.end_x = tenths(x_now);
  line.end_y = tenths(y_now);
  return line;
}

}  // namespace modalyx
