// The modal mass plot "modal_mass.svg": the running share of each direction's mass against
// frequency, as steps up to the last mode, with the criterion line, the mode at which each
// direction reaches it, its main modes by number and the band's upper end when one is given (the
// lines past it faded: the shares count the modes within it). The share axis stretches the band
// where the criterion decides (svg_forms.h). Near-zero modes stay off the axis: the lines begin at
// the share they carry, and a note names them.
// Plain SVG 1.1 without script, external references or named fonts, made whole in the sink.
// Coordinates are in tenths of a pixel, and steps that fall on the same tenth are merged, so that
// 20,000 modes stay far below a megabyte.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/text_forms.h"
#include "survey/svg_forms.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

// The drawing: a plot area with the title above, the legend and notes below.
constexpr int WIDTH = 960;
constexpr int NOTE_STEP = 18;         // between the lines of the notes below the legend
constexpr int LEGEND_STEP = 20;       // between the lines of the legend
constexpr double MARKER = 13;         // end markers closer than this apart are set apart
constexpr const char *FADED = "0.3";  // the opacity of what lies past the band
constexpr double LEFT = 84;
constexpr double RIGHT = 930;
constexpr double TOP = 78;
constexpr double BOTTOM = 470;
constexpr double CHAR_WIDTH = 7;  // about the widest digit or letter of 12-pixel text, for keeping labels apart

// How each direction is drawn: colour (told apart by eye), dashes and marker (told apart without).
struct series_style {
  const char *id;
  const char *colour;
  const char *dashes;  // empty: a solid line
  const char *marker;  // the marker's shape as path data around (0, 0)
};
constexpr std::array<series_style, DIRECTIONS> STYLES = {{
    {"t1", "#0072b2", "", "m-5 0a5 5 0 1 0 10 0a5 5 0 1 0-10 0z"},
    {"t2", "#d55e00", "10 5", "m-4.5-4.5h9v9h-9z"},
    {"t3", "#009e73", "2 4", "m0-6l5.5 9.5h-11z"},
}};

// One plot being drawn into its sink: the survey it shows, and the axes chosen for it.
class Drawing {
 public:
  Drawing(const Survey &survey, std::string &sink)
      : S(&survey), out(&sink), kept_rows(static_cast<int>(survey.rows.size())) {
    for (std::size_t k = 0; k < DIRECTIONS; ++k) shown[k] = survey.directions[k].known && survey.settings.directions[k];
  }
  void draw(std::string_view report);

 private:
  const Survey *S;
  std::string *out;
  int kept_rows;
  std::array<bool, DIRECTIONS> shown{};  // the directions drawn: a share is known and they were chosen

  // Places text took in the plot area, so that labels put later keep clear of them.
  struct Box {
    double left, top, right, bottom;
  };
  std::vector<Box> taken;

  // The frequency axis and the share axis.
  FrequencyAxis x_axis;
  ShareAxis y_axis;

  // Where each drawn direction's line ends, for its marker.
  struct End {
    int k;
    double x, y;
  };
  std::vector<End> ends;

  void put(const char *text) { *out += text; }

// A printf form appended to the plot.
#if defined(__GNUC__)
  __attribute__((format(printf, 2, 3)))
#endif
  void
  putf(const char *format, ...) {  // NOLINT(cert-dcl50-cpp)
    char text[256];
    std::va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (n > 0)
      out->append(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
  }

  // A coordinate to a tenth, without a trailing ".0".
  void put_coordinate(double value) { put_svg_coordinate(*out, value); }

  // Text as XML character data or an attribute value: the markup characters as references, and
  // what XML cannot hold (control bytes, bytes that are no UTF-8, characters XML forbids) as U+FFFD.
  void put_text(std::string_view raw) { put_svg_text(*out, raw); }

  bool placed(double hz) { return x_axis.places(hz); }

  bool near_zero(long long mode) { return S->near_zero && among(S->near_zero->modes, mode); }
  // A listed row that has its place on the axis: a near-zero mode has none, whatever its frequency.
  bool row_placed(int row) {
    const SurveyRow &r = S->rows[static_cast<std::size_t>(row)];
    return placed(r.hz) && !near_zero(r.mode);
  }
  // The band's upper end, when given and an axis can hold it.
  bool band_shown() { return S->settings.max_hz && placed(*S->settings.max_hz); }

  double x_of(double hz) { return LEFT + x_axis.at(hz) * (RIGHT - LEFT); }
  // Where the band ends across the plot area: past it the lines are faded. RIGHT without a band.
  double band_x() {
    if (!S->settings.max_hz) return RIGHT;
    if (!placed(*S->settings.max_hz)) return LEFT;
    return std::clamp(x_of(*S->settings.max_hz), LEFT, RIGHT);
  }
  double y_of(double percent) { return BOTTOM - y_axis.at(percent) * (BOTTOM - TOP); }

  // Chooses the frequency axis from the frequencies of the modes other than the near-zero ones
  // (and the first of those, listed or not), up to the band's end: logarithmic over whole decades
  // when the positive frequencies span at least a decade, else linear.
  void choose_x_axis() {
    double low = INFINITY;
    double high = -INFINITY;
    double low_positive = INFINITY;
    auto take = [&](double hz) {
      if (!usable_hz(hz)) return;
      low = std::fmin(low, hz);
      high = std::fmax(high, hz);
      if (hz >= LEAST_LOG_HZ) low_positive = std::fmin(low_positive, hz);
    };
    for (int row = 0; row < kept_rows; ++row) {
      const SurveyRow &r = S->rows[static_cast<std::size_t>(row)];
      if (!near_zero(r.mode)) take(r.hz);
    }
    if (S->near_zero) take(S->near_zero->first_above_hz);
    // The band reaches further than the modes: the axis shows how far. An end below the modes is
    // left off, so that the axis still begins where they do.
    if (S->settings.max_hz && usable_hz(*S->settings.max_hz) && *S->settings.max_hz > high && std::isfinite(high))
      take(*S->settings.max_hz);
    x_axis = frequency_axis(low, high, low_positive);
  }

  // The shares of the directions drawn, on the axis both plots use (svg_forms.h).
  void choose_y_axis() {
    double low = INFINITY;
    double high = -INFINITY;
    for (int k = 0; k < DIRECTIONS; ++k) {
      if (!S->directions[static_cast<std::size_t>(k)].known) continue;
      for (int row = 0; row < kept_rows; ++row) {
        double share = S->rows[static_cast<std::size_t>(row)].share[static_cast<std::size_t>(k)];
        if (!std::isfinite(share)) continue;
        low = std::fmin(low, share);
        high = std::fmax(high, share);
      }
    }
    y_axis = share_axis(low, high, 10, S->criterion);
  }

  void put_line(double x1, double y1, double x2, double y2) { put_svg_line(*out, x1, y1, x2, y2); }
  void open_text(double x, double y, const char *attributes) { open_svg_text(*out, x, y, attributes); }

  void put_x_axis() {
    put(x_axis.log ? "<g id=\"x-axis\" class=\"log\">\n" : "<g id=\"x-axis\" class=\"linear\">\n");
    put("<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n");
    for (double hz : x_axis.minor_ticks()) put_line(x_of(hz), TOP, x_of(hz), BOTTOM);
    put("</g>\n<g class=\"ticks\" stroke=\"#b0b0b0\" stroke-width=\"1\">\n");
    // The decades stand out from the ticks between them.
    for (double hz : x_axis.ticks()) {
      bool decade = !x_axis.log || std::fabs(std::log10(hz) - std::round(std::log10(hz))) < 1e-9;
      put_svg_line(*out, x_of(hz), TOP, x_of(hz), BOTTOM + 5, decade ? "" : "stroke=\"#d4d4d4\"");
    }
    put("</g>\n");
    put_frequency_labels(*out, x_axis, LEFT, RIGHT, BOTTOM);
    put("</g>\n");
  }

  void put_y_axis() {
    put("<g id=\"y-axis\">\n");
    put_share_ticks(*out, y_axis, LEFT, RIGHT, TOP, BOTTOM, 13);
    put("<text transform=\"translate(24 ");
    put_coordinate((TOP + BOTTOM) / 2);
    put(") rotate(-90)\" font-size=\"14\" text-anchor=\"middle\">Cumulative effective mass (% of the direction&apos;s "
        "mass)</text>\n</g>\n");
  }

  void put_stroke(const series_style &style, const char *width) {
    put(" fill=\"none\" stroke=\"");
    put(style.colour);
    put("\" stroke-width=\"");
    put(width);
    put("\"");
    if (*style.dashes != '\0') {
      put(" stroke-dasharray=\"");
      put(style.dashes);
      put("\"");
    }
  }

  void put_marker(const series_style &style, double x, double y, const char *attributes, const char *fill = "#ffffff") {
    put("<path ");
    put(attributes);
    put(" d=\"M");
    put_coordinate(x);
    put(" ");
    put_coordinate(y);
    put(style.marker);
    put("\" fill=\"");
    put(fill);
    put("\" stroke=\"");
    put(style.colour);
    put("\" stroke-width=\"2\"/>\n");
  }

  // The direction's running share as steps (svg_forms.h: step_line), ending at the last mode, where
  // put_ends sets a filled marker: past it nothing was extracted. Modes that cannot be placed (the
  // near-zero ones among them) add their mass at the next one that can; the line begins at the
  // share of those before the first placed mode. Past the band's end the line is faded.
  void put_series(int k) {
    const series_style &style = STYLES[static_cast<std::size_t>(k)];
    std::vector<StepPoint> points;
    points.reserve(static_cast<std::size_t>(kept_rows));
    for (int row = 0; row < kept_rows; ++row) {
      const SurveyRow &r = S->rows[static_cast<std::size_t>(row)];
      bool at_place = row_placed(row);
      points.push_back(StepPoint{at_place, at_place ? x_of(r.hz) : 0, y_of(r.share[static_cast<std::size_t>(k)])});
    }
    StepLine line = step_line(points, LEFT, y_of(0));
    SplitPath parts = split_at(line, band_x());
    put("<path id=\"");
    put(style.id);
    put("\" class=\"series\"");
    put_stroke(style, "2.2");
    put(" stroke-linejoin=\"round\" d=\"");
    *out += parts.before;
    put("\"/>\n");
    if (!parts.after.empty()) {
      put("<path id=\"");
      put(style.id);
      put("-beyond\" class=\"series beyond\"");
      put_stroke(style, "2.2");
      putf(" stroke-opacity=\"%s\" stroke-linejoin=\"round\" d=\"", FADED);
      *out += parts.after;
      put("\"/>\n");
    }
    for (const StepLine::Segment &segment : line.segments) keep_clear(segment.x1, segment.y1, segment.x2, segment.y2);
    if (!line.path.empty()) ends.push_back(End{k, line.end_x, line.end_y});
  }

  // A filled marker at the end of each line. Markers that would overlap (lines ending at one mode
  // with shares close together) stand apart in a column beside the ends, each with a thin line
  // from its end, in the order of the shares.
  void put_ends() {
    std::vector<End> order = ends;
    std::sort(order.begin(), order.end(), [](const End &a, const End &b) { return a.y < b.y; });
    std::vector<double> place(order.size());
    std::vector<bool> moved(order.size(), false);
    for (std::size_t first = 0; first < order.size();) {
      // A run of ends whose markers would touch, one after another.
      std::size_t last = first;
      while (last + 1 < order.size() && order[last + 1].y - order[last].y < MARKER &&
             std::fabs(order[last + 1].x - order[last].x) < MARKER)
        ++last;
      if (last == first) {
        place[first] = order[first].y;
        ++first;
        continue;
      }
      // Spread evenly about the ends' middle, kept inside the plot area.
      double middle = 0;
      for (std::size_t i = first; i <= last; ++i) middle += order[i].y;
      middle /= static_cast<double>(last - first + 1);
      double top = middle - MARKER * static_cast<double>(last - first) / 2;
      top = std::clamp(top, TOP + 7, BOTTOM - 7 - MARKER * static_cast<double>(last - first));
      for (std::size_t i = first; i <= last; ++i) {
        place[i] = top + MARKER * static_cast<double>(i - first);
        moved[i] = true;
      }
      first = last + 1;
    }
    double band = band_x();
    for (std::size_t i = 0; i < order.size(); ++i) {
      const End &e = order[i];
      const series_style &style = STYLES[static_cast<std::size_t>(e.k)];
      double x = e.x;
      if (moved[i]) {
        x = e.x + MARKER + 2;  // right of the ends, else left of them
        if (x + 7 > RIGHT) x = e.x - MARKER - 2;
        put("<line id=\"");
        put(style.id);
        put("-end-leader\" class=\"leader\" x1=\"");
        put_coordinate(e.x);
        put("\" y1=\"");
        put_coordinate(e.y);
        put("\" x2=\"");
        put_coordinate(x);
        put("\" y2=\"");
        put_coordinate(place[i]);
        put("\" stroke=\"");
        put(style.colour);
        put("\" stroke-width=\"1\"");
        if (e.x > band) putf(" stroke-opacity=\"%s\"", FADED);
        put("/>\n");
      }
      std::string id = std::string("id=\"") + style.id + "-end\" class=\"end\"";
      if (e.x > band) id += std::string(" opacity=\"") + FADED + "\"";
      put_marker(style, x, place[i], id.c_str(), style.colour);
      taken.push_back(Box{x - 7, place[i] - 7, x + 7, place[i] + 7});
    }
  }

  // The listed row at which the direction reaches the criterion; -1 when none is listed.
  int criterion_row(int k) {
    const Direction &d = S->directions[static_cast<std::size_t>(k)];
    if (!d.criterion || d.criterion->row >= S->rows.size()) return -1;
    return static_cast<int>(d.criterion->row);
  }

  // Where each direction reaches the criterion: a marker, a line down to the frequency axis and the
  // mode's number beside it. Labels close together are moved apart.
  void put_crossings() {
    std::array<double, DIRECTIONS> label_x{};
    std::array<int, DIRECTIONS> rows{};
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      rows[i] = shown[i] ? criterion_row(k) : -1;
      if (rows[i] >= 0 && !row_placed(rows[i])) rows[i] = -1;
      label_x[i] = rows[i] >= 0 ? x_of(S->rows[static_cast<std::size_t>(rows[i])].hz) : 0;
    }
    // Labels stand left of their line, in order of frequency, at least a label's height apart.
    std::array<int, DIRECTIONS> by_x = {0, 1, 2};
    for (int i = 1; i < DIRECTIONS; ++i)
      for (int j = i; j > 0 && label_x[static_cast<std::size_t>(by_x[static_cast<std::size_t>(j)])] <
                                   label_x[static_cast<std::size_t>(by_x[static_cast<std::size_t>(j - 1)])];
           --j)
        std::swap(by_x[static_cast<std::size_t>(j)], by_x[static_cast<std::size_t>(j - 1)]);
    std::array<double, DIRECTIONS> text_x{};
    double last = -INFINITY;
    for (int k : by_x) {
      auto i = static_cast<std::size_t>(k);
      if (rows[i] < 0) continue;
      text_x[i] = std::fmax(label_x[i] - 4, last + 16);
      last = text_x[i];
    }
    put("<g id=\"crossings\" font-size=\"12\">\n");
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      if (rows[i] < 0) continue;
      const series_style &style = STYLES[i];
      auto r = static_cast<std::size_t>(rows[i]);
      double x = label_x[i];
      double y = y_of(S->rows[r].share[i]);
      put("<line class=\"drop\" x1=\"");
      put_coordinate(x);
      put("\" y1=\"");
      put_coordinate(y);
      put("\" x2=\"");
      put_coordinate(x);
      put("\" y2=\"");
      put_coordinate(BOTTOM);
      put("\"");
      put(" stroke=\"");
      put(style.colour);
      put("\" stroke-width=\"1\" stroke-dasharray=\"1 3\"/>\n");
      char id[32];
      std::snprintf(id, sizeof id, "id=\"%s-criterion\"", style.id);
      put_marker(style, x, y, id);
      char label[48];
      int length = std::snprintf(label, sizeof label, "T%d: mode %lld", k + 1, S->rows[r].mode);
      // Upwards from the axis, else (a criterion so low that the line would strike the label)
      // upwards from above the line and the marker.
      double from = BOTTOM - 6;
      double criterion_y = y_of(S->criterion);
      if (criterion_y > from - length * CHAR_WIDTH - 2 && criterion_y < BOTTOM) from = std::fmin(criterion_y, y) - 8;
      put("<text transform=\"translate(");
      put_coordinate(text_x[i]);
      put(" ");
      put_coordinate(from);
      put(") rotate(-90)\" fill=\"");
      put(style.colour);
      put("\">");
      put(label);
      put("</text>\n");
      taken.push_back(Box{text_x[i] - 11, from - length * CHAR_WIDTH, text_x[i] + 2, from + 6});
      taken.push_back(Box{x - 6, y - 6, x + 6, y + 6});
    }
    put("</g>\n");
  }

  void put_criterion_line() {
    double y = y_of(S->criterion);
    keep_clear(LEFT, y, RIGHT, y);  // no label is struck through by it
    put("<g id=\"criterion\">\n<line x1=\"");
    put_coordinate(LEFT);
    put("\" y1=\"");
    put_coordinate(y);
    put("\" x2=\"");
    put_coordinate(RIGHT);
    put("\" y2=\"");
    put_coordinate(y);
    put("\" stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"8 3 2 3\"/>\n</g>\n");
  }

  // The criterion line's name, drawn after the series so that it can keep clear of them: above the
  // line at its left end, else below it, else at its right end.
  void put_criterion_label() {
    double y = y_of(S->criterion);
    std::string text = "criterion " + shortest(S->criterion) + " %";
    double width = static_cast<double>(text.size()) * CHAR_WIDTH * 0.85;
    const Box places[] = {{LEFT + 6, y - 17, LEFT + 6 + width, y - 3},
                          {LEFT + 6, y + 3, LEFT + 6 + width, y + 17},
                          {RIGHT - 6 - width, y - 17, RIGHT - 6, y - 3},
                          {RIGHT - 6 - width, y + 3, RIGHT - 6, y + 17}};
    const Box *found = std::find_if(std::begin(places), std::end(places), [this](const Box &b) { return clear(b); });
    Box chosen = found != std::end(places) ? *found : places[0];
    taken.push_back(chosen);
    open_text(chosen.left, chosen.bottom - 3, "id=\"criterion-label\" font-size=\"12\" fill=\"#333333\"");
    put_text(text);
    put("</text>\n");
  }

  // The band's upper end as a vertical line, named at its top.
  void put_band() {
    if (!band_shown()) return;
    double x = x_of(*S->settings.max_hz);
    if (x < LEFT - 0.05 || x > RIGHT + 0.05) return;  // the notes say so
    put("<g id=\"max-hz\">\n<g stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"6 3\">\n");
    put_line(x, TOP, x, BOTTOM);
    put("</g>\n");
    taken.push_back(Box{x - 1, TOP, x + 1, BOTTOM});
    std::string text = "band up to " + shortest(*S->settings.max_hz) + " Hz";
    // Written upwards along the line: left of it from the top, right of it from the top, then the
    // same from the bottom, the first place clear of the lines and labels drawn.
    double length = static_cast<double>(text.size()) * CHAR_WIDTH;
    struct Place {
      double x, y;
      bool from_top;
    };
    const Place places[] = {
        {x - 5, TOP + 6, true}, {x + 13, TOP + 6, true}, {x - 5, BOTTOM - 6, false}, {x + 13, BOTTOM - 6, false}};
    auto box = [length](const Place &p) {
      return p.from_top ? Box{p.x - 10, p.y - 2, p.x + 4, p.y + length} : Box{p.x - 10, p.y - length, p.x + 4, p.y + 2};
    };
    const Place *found =
        std::find_if(std::begin(places), std::end(places), [&](const Place &p) { return clear(box(p)); });
    const Place &at = found != std::end(places) ? *found : places[0];
    put("<text transform=\"translate(");
    put_coordinate(at.x);
    put(" ");
    put_coordinate(at.y);
    put(at.from_top ? ") rotate(-90)\" font-size=\"12\" text-anchor=\"end\" fill=\"#333333\">"
                    : ") rotate(-90)\" font-size=\"12\" fill=\"#333333\">");
    put_text(text);
    put("</text>\n</g>\n");
    taken.push_back(box(at));
  }

  // A line of a series that labels keep clear of.
  void keep_clear(double x1, double y1, double x2, double y2) {
    taken.push_back(Box{std::fmin(x1, x2) - 1, std::fmin(y1, y2) - 1, std::fmax(x1, x2) + 1, std::fmax(y1, y2) + 1});
  }

  bool clear(const Box &b) {
    if (b.left < LEFT + 2 || b.right > RIGHT - 2 || b.top < TOP + 2 || b.bottom > BOTTOM - 2) return false;
    return std::none_of(taken.begin(), taken.end(), [&](const Box &t) {
      return b.left < t.right && t.left < b.right && b.top < t.bottom && t.top < b.bottom;
    });
  }

  // Each drawn direction's main modes (those of the summary) by number at their steps, beside the
  // riser at half its height, inside the plot area: right of it, else left, else moved up or down
  // until clear of other labels.
  void put_main_modes() {
    put("<g id=\"main-modes\" font-size=\"12\">\n");
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      if (!shown[i]) continue;
      for (const MainMode &m : S->directions[i].main) {
        int row = 0;
        while (row < kept_rows && S->rows[static_cast<std::size_t>(row)].mode != m.mode) ++row;
        if (row == kept_rows || !row_placed(row)) continue;
        auto r = static_cast<std::size_t>(row);
        double x = x_of(S->rows[r].hz);
        double before = row > 0 ? S->rows[r - 1].share[i] : 0;
        double middle = (y_of(before) + y_of(S->rows[r].share[i])) / 2;
        std::string number = std::to_string(m.mode);
        double width = static_cast<double>(number.size()) * CHAR_WIDTH;
        Box chosen{x + 4, middle - 6, x + 4 + width, middle + 6};
        bool found = false;
        for (int shift = 0; shift <= 16 && !found; ++shift) {
          int rows_away = (shift + 1) / 2;  // 0, 1, 1, 2, 2, ...: down and up in turn
          double dy = (shift % 2 == 0 ? 13.0 : -13.0) * rows_away;
          for (double left : {x + 4, x - 4 - width}) {
            Box b{left, middle - 6 + dy, left + width, middle + 6 + dy};
            if (clear(b)) {
              chosen = b;
              found = true;
              break;
            }
          }
        }
        if (!found) {  // crowded: at the riser, kept inside the plot area
          chosen.top = std::fmin(std::fmax(chosen.top, TOP + 2), BOTTOM - 14);
          chosen.bottom = chosen.top + 12;
          if (chosen.right > RIGHT - 2) chosen = Box{x - 4 - width, chosen.top, x - 4, chosen.bottom};
        }
        taken.push_back(chosen);
        char attributes[96];
        std::snprintf(attributes, sizeof attributes, "id=\"%s-mode-%lld\" class=\"main\" fill=\"%s\"", STYLES[i].id,
                      m.mode, STYLES[i].colour);
        open_text(chosen.left, chosen.bottom - 2, attributes);
        put(number.c_str());
        put("</text>\n");
      }
    }
    put("</g>\n");
    open_text(RIGHT, 70, "id=\"key\" font-size=\"12\" fill=\"#555555\" text-anchor=\"end\"");
    put("numbers at the steps: main modes; filled marker: the last mode");
    if (S->settings.max_hz) put("; faded: past the band, not counted");
    put("</text>\n");
  }

  // One line of the legend per chosen direction: its line and marker, and the sentence of the text
  // summary (its share is the band's, as the line drawn at full strength); then what the shaded
  // band of the share axis is.
  int legend_lines() {
    int lines = y_axis.stretched ? 1 : 0;
    for (int k = 0; k < DIRECTIONS; ++k) lines += S->settings.directions[static_cast<std::size_t>(k)] ? 1 : 0;
    return lines;
  }

  void put_legend() {
    put("<g id=\"legend\" font-size=\"13\">\n");
    int line = 0;
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      if (!S->settings.directions[i]) continue;
      const series_style &style = STYLES[i];
      double y = BOTTOM + 76 + LEGEND_STEP * line++;
      if (shown[i]) {
        put("<path");
        put_stroke(style, "2.2");
        put(" d=\"M");
        put_coordinate(LEFT);
        put(" ");
        put_coordinate(y - 4.5);
        put("h44\"/>\n");
        put_marker(style, LEFT + 22, y - 4.5, "class=\"key\"");
      }
      open_text(LEFT + 56, y, "");
      putf("T%d  ", k + 1);
      put_text(direction_sentence(*S, k));
      put("</text>\n");
    }
    if (y_axis.stretched) {
      double y = BOTTOM + 76 + LEGEND_STEP * line++;
      put("<rect x=\"");
      put_coordinate(LEFT);
      put("\" y=\"");
      put_coordinate(y - 11);
      put("\" width=\"44\" height=\"13\" fill=\"#f2f5f9\" stroke=\"#c8ced6\" stroke-width=\"1\"/>\n");
      open_text(LEFT + 56, y, "id=\"stretch\"");
      put("share axis: ");
      put_text(stretch_sentence(y_axis));
      put("</text>\n");
    }
    put("</g>\n");
  }

  // What the plot cannot show: the near-zero modes, modes without a frequency, modes the axis
  // cannot hold, rows past those kept, a band's end below the axis, or nothing at all.
  struct unplaced {
    int off_axis = 0;                    // near-zero modes, named by the survey's sentences
    int without = 0;                     // modes without a frequency
    int beyond = 0;                      // beyond the axis's reach
    int not_positive = 0;                // at or near 0 Hz on a logarithmic axis
    bool band_off = false;               // the band's upper end falls outside the axis
    std::vector<std::string> near_zero;  // the near-zero sentences
    int notes = 0;                       // lines the notes take
  };

  unplaced count_unplaced() {
    unplaced u;
    for (int row = 0; row < kept_rows; ++row) {
      const SurveyRow &r = S->rows[static_cast<std::size_t>(row)];
      if (near_zero(r.mode))
        ++u.off_axis;
      else if (!std::isfinite(r.hz))
        ++u.without;
      else if (!usable_hz(r.hz))
        ++u.beyond;
      else if (!placed(r.hz))
        ++u.not_positive;
    }
    u.band_off = S->settings.max_hz && !(band_shown() && x_of(*S->settings.max_hz) >= LEFT - 0.05 &&
                                         x_of(*S->settings.max_hz) <= RIGHT + 0.05);
    if (S->near_zero) u.near_zero.push_back(near_zero_sentence(*S));
    for (int k = 0; k < DIRECTIONS; ++k) {
      std::string sentence = near_zero_share_sentence(*S, k);
      if (!sentence.empty()) u.near_zero.push_back(sentence);
    }
    u.notes = static_cast<int>(u.near_zero.size()) + (u.without > 0) + (u.beyond > 0) + (u.not_positive > 0) +
              (S->mem_rows > kept_rows) + u.band_off +
              (kept_rows == 0 || u.off_axis + u.without + u.beyond + u.not_positive == kept_rows);
    return u;
  }

  // The first line of the notes, below the legend.
  double notes_top() { return BOTTOM + 76 + LEGEND_STEP * (legend_lines() - 1) + 28; }

  void put_notes() {
    unplaced u = count_unplaced();
    int without = u.without;
    int beyond = u.beyond;
    int not_positive = u.not_positive;
    put("<g id=\"notes\" font-size=\"13\" fill=\"#8a1c00\">\n");
    double y = notes_top();
    auto note = [this, &y]() {
      open_text(LEFT, y, "class=\"note\"");
      y += NOTE_STEP;
    };
    for (const std::string &sentence : u.near_zero) {
      note();
      put_text(sentence);  // word for word as the text summary has it
      put("</text>\n");
    }
    if (kept_rows == 0 || u.off_axis + without + beyond + not_positive == kept_rows) {
      note();
      put(kept_rows == 0 ? "No effective-mass rows: nothing to plot.</text>\n"
                         : "No mode can be placed by its frequency: nothing to plot.</text>\n");
    }
    if (without > 0) {
      note();
      putf("Not shown: %d %s without a frequency.</text>\n", without, without == 1 ? "mode" : "modes");
    }
    if (beyond > 0) {
      note();
      putf("Not shown: %d %s beyond 1e12 Hz.</text>\n", beyond, beyond == 1 ? "mode" : "modes");
    }
    if (not_positive > 0) {
      note();
      putf("Not shown on the logarithmic axis: %d %s at or near 0 Hz.</text>\n", not_positive,
           not_positive == 1 ? "mode" : "modes");
    }
    if (S->mem_rows > kept_rows) {
      note();
      putf("Not shown: the %lld rows past row %d.</text>\n", S->mem_rows - kept_rows, LISTED_ROWS);
    }
    if (u.band_off) {
      note();
      put("Not shown: the band&apos;s upper end, ");
      put_text(shortest(*S->settings.max_hz));
      put(" Hz, outside the axis.</text>\n");
    }
    put("</g>\n");
  }

  void put_title(std::string_view report) {
    // 18-pixel bold, about 11 pixels a character: the name takes what "Cumulative effective mass: "
    // leaves of the width; the picture's title element keeps it whole.
    constexpr std::size_t TITLE_NAME = 50;
    open_text(LEFT, 32, "id=\"title\" font-size=\"18\" font-weight=\"bold\"");
    put("Cumulative effective mass: ");
    put_text(shortened_name(report, TITLE_NAME));
    put("</text>\n");
    open_text(LEFT, 56, "id=\"subtitle\" font-size=\"14\"");
    put_text(plot_figures_sentence(*S));
    put("</text>\n");
  }
};

void Drawing::draw(std::string_view report) {
  choose_x_axis();
  choose_y_axis();
  // The picture ends below the last line of the legend and the notes.
  int note_lines = count_unplaced().notes;
  double last_line = note_lines > 0 ? notes_top() + NOTE_STEP * (note_lines - 1) : notes_top() - 28;
  auto height = static_cast<int>(std::lround(last_line + 22));
  putf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%d\" height=\"%d\" "
      "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" fill=\"#1a1a1a\">\n",
      WIDTH, height, WIDTH, height);
  put("<title>Cumulative effective mass: ");
  put_text(report);
  put("</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  put_title(report);
  put_y_axis();
  put_x_axis();
  put("<rect id=\"frame\" x=\"");
  put_coordinate(LEFT);
  put("\" y=\"");
  put_coordinate(TOP);
  put("\" width=\"");
  put_coordinate(RIGHT - LEFT);
  put("\" height=\"");
  put_coordinate(BOTTOM - TOP);
  put("\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1\"/>\n");
  put_criterion_line();
  for (int k = 0; k < DIRECTIONS; ++k)
    if (shown[static_cast<std::size_t>(k)]) put_series(k);
  // The ends after the crossings: a line that reaches the criterion at its last mode keeps the
  // filled marker of its end on top of the open one of its crossing.
  put_crossings();
  put_ends();
  put_band();
  put_criterion_label();
  put_main_modes();
  put_legend();
  put_notes();
  put("</svg>\n");
}

}  // namespace

void write_plot(const Survey &survey, const Subject &subject, std::string &sink) {
  Drawing(survey, sink).draw(subject.report);
}

}  // namespace modalyx
