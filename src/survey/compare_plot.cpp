// The comparison plot "compare.svg": for each chosen direction a panel with the running share of
// the direction's mass in both runs against one frequency axis (the base lighter and dashed, so
// that the two tell apart in black and white too), the criterion and where each run first reaches
// it, and an arrow from each paired main mode's step in the base to its partner's step in the
// report. The share axis stretches the band where the criterion decides, and with a band of
// interest the lines past its end are faded, as in the plot of one run; the near-zero modes of
// either run are left off the axis and named below. Plain SVG 1.1 without script or external
// references; coordinates in tenths of a pixel, steps on the same tenth merged.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "survey/baseline.h"
#include "survey/svg_forms.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

constexpr int WIDTH = 960;
constexpr double LEFT = 84;
constexpr double RIGHT = 930;
constexpr double FIRST_PANEL = 84;  // the top of the first panel's heading
constexpr double HEADING = 24;      // a panel's heading above its plot area
constexpr double PANEL = 210;       // a plot area's height
constexpr double GAP = 30;          // below a plot area, before the next heading
constexpr double LINE = 20;         // between the lines of the legend
constexpr double NOTE_STEP = 18;    // between the lines of the notes
// The characters of a line of the notes: 13-pixel text, at most about 8 pixels a character,
// right of LEFT.
constexpr std::size_t NOTE_CHARACTERS = 108;
// The characters of a report's name: in the title (18-pixel bold, about 11 pixels a character,
// behind "Cumulative effective mass: "), in the subtitle (14-pixel) and at least in a legend line.
constexpr std::size_t TITLE_NAME = 50;
constexpr std::size_t SUBTITLE_NAME = 70;
constexpr std::size_t LEAST_LEGEND_NAME = 16;
constexpr std::size_t LEGEND_CHARACTERS = NOTE_CHARACTERS - 7;  // a legend line's text stands 56 pixels further right
constexpr double CHAR_WIDTH = 6.2;  // about the widest digit of 11-pixel text, for keeping labels apart
constexpr const char *FADED = "0.3";

struct Colours {
  const char *id;
  const char *report;
  const char *base;  // the same hue, lighter
};
constexpr std::array<Colours, DIRECTIONS> COLOURS = {{
    {"t1", "#0072b2", "#7fb8d8"},
    {"t2", "#d55e00", "#eaae7f"},
    {"t3", "#009e73", "#7fceb9"},
}};

// One run's curve in a direction: its listed rows and what the plot leaves off its axis.
struct Run {
  const Survey *survey;
  const std::vector<long long> *near_zero;
};

// A place a label or mark takes in a panel, for later labels to keep clear of.
struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box &b) const { return left < b.right && b.left < right && top < b.bottom && b.top < bottom; }
};

class Drawing {
 public:
  Drawing(const Survey &report, const BaselineView &view, std::string &sink)
      : R{&report, &report.compare->near_zero},
        B{&view.base->survey, &view.base->survey.compare->near_zero},
        view_(view),
        out(sink) {}
  void draw(std::string_view report);

 private:
  Run R;
  Run B;
  const BaselineView &view_;
  std::string &out;
  FrequencyAxis x_axis;  // one for every panel
  ShareAxis y_axis;      // the panel's being drawn
  // In the panel being drawn: the marks and labels placed (kept clear of by every label) and the
  // lines drawn (kept clear of while a place allows).
  std::vector<Box> marks;
  std::vector<Box> lines;
  std::string last_dots;  // the lines' end dots, drawn after the crossings

  void put(std::string_view text) { out += text; }
  void put_c(double value) { put_svg_coordinate(out, value); }

  // A mode drawn at its frequency: near-zero modes add their mass where the line starts.
  bool placed(const Run &run, const SurveyRow &row) const {
    if (!x_axis.places(row.hz)) return false;
    return !among(*run.near_zero, row.mode);
  }

  double x_of(double hz) const { return LEFT + x_axis.at(hz) * (RIGHT - LEFT); }
  double y_of(double top, double percent) const { return top + PANEL - y_axis.at(percent) * PANEL; }

  // Where the band of interest ends across the panels: past it the lines are faded.
  double band_x() const {
    const std::optional<double> &max_hz = R.survey->settings.max_hz;
    if (!max_hz) return RIGHT;
    if (!x_axis.places(*max_hz)) return LEFT;
    return std::clamp(x_of(*max_hz), LEFT, RIGHT);
  }

  // One frequency axis for both runs, chosen as the one-run plot chooses it: the modes other than
  // the near-zero ones, and the band's end when it lies past them.
  void choose_x_axis() {
    double low = INFINITY;
    double high = -INFINITY;
    double low_positive = INFINITY;
    auto take = [&](double hz) {
      low = std::fmin(low, hz);
      high = std::fmax(high, hz);
      if (hz >= LEAST_LOG_HZ) low_positive = std::fmin(low_positive, hz);
    };
    for (const Run *run : {&R, &B}) {
      for (const SurveyRow &row : run->survey->rows) {
        if (usable_hz(row.hz) && !among(*run->near_zero, row.mode)) take(row.hz);
      }
    }
    const std::optional<double> &max_hz = R.survey->settings.max_hz;
    if (max_hz && usable_hz(*max_hz) && *max_hz > high && std::isfinite(high)) take(*max_hz);
    x_axis = frequency_axis(low, high, low_positive);
  }

  // The shares of direction k in both runs, on the axis both plots use (svg_forms.h).
  void choose_y_axis(int k) {
    double low = INFINITY;
    double high = -INFINITY;
    for (const Run *run : {&R, &B}) {
      if (!run->survey->directions[static_cast<std::size_t>(k)].known) continue;
      for (const SurveyRow &row : run->survey->rows) {
        double share = row.share[static_cast<std::size_t>(k)];
        if (!std::isfinite(share)) continue;
        low = std::fmin(low, share);
        high = std::fmax(high, share);
      }
    }
    y_axis = share_axis(low, high, 5, R.survey->criterion);
  }

  void put_line(double x1, double y1, double x2, double y2, std::string_view attributes = "") {
    put_svg_line(out, x1, y1, x2, y2, attributes);
  }
  void open_text(double x, double y, std::string_view attributes) { open_svg_text(out, x, y, attributes); }

  // The ticks and labels of the one frequency axis, below the last panel; its grid runs through
  // every panel.
  void put_x_axis(double bottom) {
    put(x_axis.log ? "<g id=\"x-axis\" class=\"log\">\n" : "<g id=\"x-axis\" class=\"linear\">\n");
    put("<g class=\"ticks\" stroke=\"#b0b0b0\" stroke-width=\"1\">\n");
    for (double hz : x_axis.ticks()) put_line(x_of(hz), bottom, x_of(hz), bottom + 5);
    put("</g>\n");
    put_frequency_labels(out, x_axis, LEFT, RIGHT, bottom);
    put("</g>\n");
  }

  void put_grid(double top) {
    put("<g class=\"grid\" stroke=\"#ececec\" stroke-width=\"1\">\n");
    for (double hz : x_axis.minor_ticks()) put_line(x_of(hz), top, x_of(hz), top + PANEL);
    put("</g>\n<g class=\"grid\" stroke=\"#d8d8d8\" stroke-width=\"1\">\n");
    for (double hz : x_axis.ticks()) put_line(x_of(hz), top, x_of(hz), top + PANEL);
    put("</g>\n");
  }

  void put_y_axis(const char *id, double top) {
    put("<g id=\"");
    put(id);
    put("-y-axis\">\n");
    put_share_ticks(out, y_axis, LEFT, RIGHT, top, top + PANEL, 12);
    put("</g>\n");
  }

  // The running share of one run as steps, as the one-run plot draws it (svg_forms.h: step_line),
  // ending at the last mode with a dot: past it nothing was extracted. Past the band's end faded.
  void put_series(const Run &run, int k, double top, bool base) {
    const Colours &colours = COLOURS[static_cast<std::size_t>(k)];
    std::vector<StepPoint> points;
    points.reserve(run.survey->rows.size());
    for (const SurveyRow &row : run.survey->rows) {
      bool at_place = placed(run, row);
      points.push_back(
          StepPoint{at_place, at_place ? x_of(row.hz) : 0, y_of(top, row.share[static_cast<std::size_t>(k)])});
    }
    StepLine line = step_line(points, LEFT, y_of(top, 0));
    std::transform(line.segments.begin(), line.segments.end(), std::back_inserter(lines),
                   [](const StepLine::Segment &g) {
                     return Box{std::fmin(g.x1, g.x2) - 1, std::fmin(g.y1, g.y2) - 1, std::fmax(g.x1, g.x2) + 1,
                                std::fmax(g.y1, g.y2) + 1};
                   });
    SplitPath parts = split_at(line, band_x());
    auto path = [&](const std::string &d, bool faded) {
      put("<path id=\"");
      put(colours.id);
      put(base ? "-base" : "-report");
      put(faded ? "-beyond" : "");
      put("\" class=\"series");
      put(base ? " base" : "");
      put(faded ? " beyond" : "");
      put("\" fill=\"none\" stroke=\"");
      put(base ? colours.base : colours.report);
      put(base ? "\" stroke-width=\"2\" stroke-dasharray=\"7 4\"" : "\" stroke-width=\"2.2\"");
      if (faded) put(std::string(" stroke-opacity=\"") + FADED + "\"");
      put(" stroke-linejoin=\"round\" d=\"");
      put(d);
      put("\"/>\n");
    };
    path(parts.before, false);
    if (!parts.after.empty()) path(parts.after, true);
    if (line.path.empty()) return;
    // Kept for after the crossings, so that a run that reaches the criterion at its last mode
    // shows its dot inside the crossing's ring, not under it.
    last_dots += "<circle class=\"last\" cx=\"";
    put_svg_coordinate(last_dots, line.end_x);
    last_dots += "\" cy=\"";
    put_svg_coordinate(last_dots, line.end_y);
    last_dots += "\" r=\"3\" stroke=\"none\" fill=\"";
    last_dots += base ? colours.base : colours.report;
    last_dots += "\"";
    if (line.end_x > band_x()) last_dots += std::string(" opacity=\"") + FADED + "\"";
    last_dots += "/>\n";
    marks.push_back(Box{line.end_x - 4, line.end_y - 4, line.end_x + 4, line.end_y + 4});
  }

  // The running share after a mode's row, and its frequency; false when the mode is not drawn.
  bool step_of(const Run &run, int k, long long mode, double *hz, double *share) const {
    for (const SurveyRow &row : run.survey->rows) {
      if (row.mode != mode) continue;
      *hz = row.hz;
      *share = row.share[static_cast<std::size_t>(k)];
      return placed(run, row) && std::isfinite(*share);
    }
    return false;
  }

  // True when a label's box lies inside the panel, clear of the marks and labels placed and, when
  // strict, of the lines drawn.
  bool clear(const Box &b, double top, bool strict) const {
    if (b.left < LEFT + 2 || b.right > RIGHT - 2 || b.top < top + 2 || b.bottom > top + PANEL - 2) return false;
    auto hit = [&](const Box &t) { return b.overlaps(t); };
    return std::none_of(marks.begin(), marks.end(), hit) && (!strict || std::none_of(lines.begin(), lines.end(), hit));
  }

  // Where each run first reaches the criterion: a marker on its step (the report's in its colour,
  // the base's lighter), a dotted line down to the panel's foot and the mode's number beside it,
  // written upwards ("mode 17", "base 17"). Labels close together are moved apart.
  void put_crossings(int k, double top) {
    struct Crossed {
      bool base;
      long long mode;
      double x, y, text_x;
    };
    std::vector<Crossed> crossed;
    auto i = static_cast<std::size_t>(k);
    for (const Run *run : {&R, &B}) {
      const Direction &d = run->survey->directions[i];
      if (!d.known || !d.criterion || d.criterion->row >= run->survey->rows.size()) continue;
      const SurveyRow &row = run->survey->rows[d.criterion->row];
      if (!placed(*run, row) || !std::isfinite(row.share[i])) continue;
      crossed.push_back(Crossed{run == &B, row.mode, x_of(row.hz), y_of(top, row.share[i]), 0});
    }
    std::sort(crossed.begin(), crossed.end(), [](const Crossed &a, const Crossed &b) { return a.x < b.x; });
    double last = -INFINITY;
    for (Crossed &c : crossed) {
      c.text_x = std::fmax(c.x - 4, last + 14);
      last = c.text_x;
    }
    const Colours &colours = COLOURS[i];
    double foot = top + PANEL;
    double criterion_y = y_of(top, R.survey->criterion);
    put("<g id=\"");
    put(colours.id);
    put("-crossings\" font-size=\"11\">\n");
    for (const Crossed &c : crossed) {
      const char *colour = c.base ? colours.base : colours.report;
      put_line(c.x, c.y, c.x, foot,
               std::string("class=\"drop\" stroke=\"") + colour + "\" stroke-width=\"1\" stroke-dasharray=\"1 3\"");
      put("<circle id=\"");
      put(colours.id);
      put(c.base ? "-base-criterion" : "-report-criterion");
      put("\" class=\"crossing\" cx=\"");
      put_c(c.x);
      put("\" cy=\"");
      put_c(c.y);
      put("\" r=\"4.5\" fill=\"#ffffff\" stroke=\"");
      put(colour);
      put("\" stroke-width=\"2\"/>\n");
      marks.push_back(Box{c.x - 6, c.y - 6, c.x + 6, c.y + 6});
      std::string label = (c.base ? "base " : "mode ") + std::to_string(c.mode);
      double length = static_cast<double>(label.size()) * CHAR_WIDTH;
      // Upwards from the foot, else (the criterion line would strike it) from above the line.
      double from = foot - 5;
      if (criterion_y > from - length - 2) from = std::fmin(criterion_y, c.y) - 8;
      put("<text class=\"crossing\" transform=\"translate(");
      put_c(c.text_x);
      put(" ");
      put_c(from);
      put(") rotate(-90)\" fill=\"");
      put(c.base ? "#6b6b6b" : colour);
      put("\">");
      put(label);
      put("</text>\n");
      marks.push_back(Box{c.text_x - 10, from - length, c.text_x + 2, from + 2});
    }
    put("</g>\n");
  }

  // An arrow from each paired main mode's step in the base to its partner's in the report, and
  // the modes' numbers beside the report's step, base first: "4→5" reads as base mode 4 to mode 5.
  // The numbers take the first place clear of the criterion line, the marks and the other labels,
  // and of the lines while one is.
  void put_pairs(int k, double top) {
    put("<g id=\"");
    put(COLOURS[static_cast<std::size_t>(k)].id);
    put("-pairs\" stroke=\"#1a1a1a\" fill=\"#1a1a1a\">\n");
    for (const CompareRow &row : view_.rows) {
      if (row.direction != k || row.partnered != Partnered::paired || !row.mode || !row.base_mode) continue;
      double base_hz = 0;
      double base_share = 0;
      double hz = 0;
      double share = 0;
      if (!step_of(B, k, *row.base_mode, &base_hz, &base_share) || !step_of(R, k, *row.mode, &hz, &share)) continue;
      double x1 = x_of(base_hz);
      double y1 = y_of(top, base_share);
      double x2 = x_of(hz);
      double y2 = y_of(top, share);
      put("<g class=\"pair\"><title>base mode " + std::to_string(*row.base_mode) + " to mode " +
          std::to_string(*row.mode) + "</title>\n");
      std::string label = std::to_string(*row.base_mode) + "\u2192" + std::to_string(*row.mode);
      double width = static_cast<double>(label.size() - 2) * CHAR_WIDTH;  // the arrow is three bytes, one sign
      Box chosen{x2 + 6, y2 + 3, x2 + 6 + width, y2 + 16};
      bool found = false;
      for (bool strict : {true, false}) {
        for (int shift = 0; shift <= 8 && !found; ++shift) {
          int rows_away = (shift + 1) / 2;  // 0, 1, 1, 2, 2, ...: down and up in turn
          double dy = (shift % 2 == 0 ? 12.0 : -12.0) * rows_away;
          for (double left : {x2 + 6, x2 - 6 - width}) {
            for (double below : {y2 + 3, y2 - 16}) {
              Box b{left, below + dy, left + width, below + dy + 13};
              if (clear(b, top, strict)) {
                chosen = b;
                found = true;
                break;
              }
            }
            if (found) break;
          }
        }
        if (found) break;
      }
      marks.push_back(chosen);
      open_text(chosen.left, chosen.bottom - 3, "class=\"modes\" font-size=\"11\" stroke=\"none\"");
      put(label);
      put("</text>\n");
      double length = std::hypot(x2 - x1, y2 - y1);
      if (length < 5) {
        // The same place in both runs, or too near for an arrow to show: a ring says the pair is there.
        put("<circle class=\"same\" cx=\"");
        put_c(x2);
        put("\" cy=\"");
        put_c(y2);
        put("\" r=\"4\" fill=\"none\" stroke-width=\"1.5\"/>\n</g>\n");
        continue;
      }
      double ux = (x2 - x1) / length;
      double uy = (y2 - y1) / length;
      double head = std::min(8.0, length);
      put_line(x1, y1, x2 - ux * head, y2 - uy * head, "class=\"arrow\" stroke-width=\"1.5\"");
      // The head: a filled triangle whose point is the report's step.
      put("<path class=\"head\" stroke=\"none\" d=\"M");
      put_c(x2);
      put(" ");
      put_c(y2);
      put("L");
      put_c(x2 - ux * head - uy * head * 0.45);
      put(" ");
      put_c(y2 - uy * head + ux * head * 0.45);
      put("L");
      put_c(x2 - ux * head + uy * head * 0.45);
      put(" ");
      put_c(y2 - uy * head - ux * head * 0.45);
      put("z\"/>\n</g>\n");
    }
    put("</g>\n");
  }

  void put_criterion(double top) {
    double y = y_of(top, R.survey->criterion);
    put_line(LEFT, y, RIGHT, y,
             "class=\"criterion\" stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"8 3 2 3\"");
    marks.push_back(Box{LEFT, y - 1, RIGHT, y + 1});
    std::string text = "criterion " + shortest(R.survey->criterion) + " %";
    double width = static_cast<double>(text.size()) * CHAR_WIDTH;
    // Above the line at its left end, else below it; drawn after the lines, clear of them if it can.
    Box above{LEFT + 6, y - 14, LEFT + 6 + width, y - 2};
    Box below{LEFT + 6, y + 2, LEFT + 6 + width, y + 14};
    Box chosen = clear(above, top, true) || !clear(below, top, true) ? above : below;
    marks.push_back(chosen);
    open_text(chosen.left, chosen.bottom - 3, "class=\"criterion-label\" font-size=\"11\" fill=\"#333333\"");
    put(text);
    put("</text>\n");
  }

  void put_panel(int k, double heading_top) {
    const Colours &colours = COLOURS[static_cast<std::size_t>(k)];
    double top = heading_top + HEADING;
    marks.clear();
    lines.clear();
    put("<g id=\"");
    put(colours.id);
    put("-panel\">\n");
    open_text(LEFT, heading_top + 15, "class=\"heading\" font-size=\"13\"");
    put("T" + std::to_string(k + 1) + "  ");
    put_svg_text(out, compared_direction_sentence(*R.survey, *B.survey, k));
    put("</text>\n");
    choose_y_axis(k);
    put_y_axis(colours.id, top);
    put_grid(top);
    put("<rect x=\"");
    put_c(LEFT);
    put("\" y=\"");
    put_c(top);
    put("\" width=\"");
    put_c(RIGHT - LEFT);
    put("\" height=\"");
    put_c(PANEL);
    put("\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1\"/>\n");
    if (R.survey->settings.max_hz && band_x() > LEFT && band_x() < RIGHT) {
      double x = band_x();
      put_line(x, top, x, top + PANEL,
               "class=\"max-hz\" stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"6 3\"");
      lines.push_back(Box{x - 1, top, x + 1, top + PANEL});
    }
    if (B.survey->directions[static_cast<std::size_t>(k)].known) put_series(B, k, top, true);
    if (R.survey->directions[static_cast<std::size_t>(k)].known) put_series(R, k, top, false);
    put("<g id=\"");
    put(colours.id);
    put("-criterion\">\n");
    put_criterion(top);
    put("</g>\n");
    put_crossings(k, top);
    put(last_dots);
    last_dots.clear();
    put_pairs(k, top);
    put("</g>\n");
  }

  // The notes below the legend: the near-zero modes of the report and of the base, as the plot of
  // one run says them, then the comparison's own.
  std::vector<std::string> notes() const {
    std::vector<std::string> out_notes;
    for (const Run *run : {&R, &B}) {
      std::string prefix = run == &B ? "base: " : "";
      std::string sentence = near_zero_sentence(*run->survey);
      if (!sentence.empty()) out_notes.push_back(prefix + sentence);
      for (int k = 0; k < DIRECTIONS; ++k) {
        std::string share = near_zero_share_sentence(*run->survey, k);
        if (!share.empty()) out_notes.push_back(prefix + share);
      }
    }
    out_notes.insert(out_notes.end(), view_.notes.begin(), view_.notes.end());
    return out_notes;
  }

  // The notes as drawn: each broken into lines that stay inside the picture (a mass in an unknown
  // unit makes the mass note longer than the width), its further lines indented.
  std::vector<std::pair<std::string, bool>> note_lines() const {
    std::vector<std::pair<std::string, bool>> drawn;
    for (const std::string &note : notes()) {
      bool further = false;
      for (std::string &line : wrapped_lines(note, NOTE_CHARACTERS)) {
        drawn.emplace_back(std::move(line), further);
        further = true;
      }
    }
    return drawn;
  }

  // The legend's lines: the two runs, the arrows, the crossings, the band's end when given and the
  // stretched share axis when it is.
  int legend_lines() const { return 4 + (R.survey->settings.max_hz ? 1 : 0) + (stretched_any() ? 1 : 0); }

  // Whether a panel's share axis is stretched; the legend tells it once, from the first.
  bool stretched_any() const { return !first_stretch.empty(); }
  std::string first_stretch;

  void put_legend(double y, std::string_view report) {
    put("<g id=\"legend\" font-size=\"13\">\n");
    put_line(LEFT, y - 4.5, LEFT + 44, y - 4.5, "stroke=\"#4d4d4d\" stroke-width=\"2.2\"");
    // A name takes what its line's figures leave.
    auto name_room = [](const std::string &figures, std::size_t before) {
      std::size_t used = before + 2 + figures.size();
      return used + LEAST_LEGEND_NAME < LEGEND_CHARACTERS ? LEGEND_CHARACTERS - used : LEAST_LEGEND_NAME;
    };
    const std::string figures = plot_figures_sentence(*R.survey);
    open_text(LEFT + 56, y, "");
    put_svg_text(out, shortened_name(report, name_room(figures, 0)));
    put(": ");
    put_svg_text(out, figures);
    put("</text>\n");
    y += LINE;
    put_line(LEFT, y - 4.5, LEFT + 44, y - 4.5, "stroke=\"#a6a6a6\" stroke-width=\"2\" stroke-dasharray=\"7 4\"");
    open_text(LEFT + 56, y, "");
    put("base ");
    const std::string base_figures = plot_figures_sentence(*B.survey);
    put_svg_text(out, shortened_name(view_.base->report, name_room(base_figures, 5)));
    put(": ");
    put_svg_text(out, base_figures);
    put("</text>\n");
    y += LINE;
    if (view_.comparison.pairs.empty()) {
      open_text(LEFT + 56, y, "");
      put("no main mode of either run was paired</text>\n");
    } else {
      put_line(LEFT, y - 4.5, LEFT + 36, y - 4.5, "stroke=\"#1a1a1a\" stroke-width=\"1.5\"");
      put("<path stroke=\"none\" fill=\"#1a1a1a\" d=\"M");
      put_c(LEFT + 44);
      put(" ");
      put_c(y - 4.5);
      put("l-8-3.6v7.2z\"/>\n");
      open_text(LEFT + 56, y, "");
      put("a main mode of the base to its partner in the report (4\u21925: base mode 4 to mode 5; a ring: both "
          "steps at one place)</text>\n");
    }
    y += LINE;
    put("<circle cx=\"");
    put_c(LEFT + 22);
    put("\" cy=\"");
    put_c(y - 4.5);
    put("\" r=\"4.5\" fill=\"#ffffff\" stroke=\"#4d4d4d\" stroke-width=\"2\"/>\n");
    open_text(LEFT + 56, y, "");
    put("where each run first reaches the criterion, by mode (\u201cbase 17\u201d: the base\u2019s mode 17)</text>\n");
    if (R.survey->settings.max_hz) {
      y += LINE;
      put_line(LEFT + 22, y - 12, LEFT + 22, y + 2, "stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"6 3\"");
      open_text(LEFT + 56, y, "id=\"band-key\"");
      put("the band up to ");
      put(shortest(*R.survey->settings.max_hz));
      put(" Hz: the shares count the modes within it; the lines past it are faded</text>\n");
    }
    if (stretched_any()) {
      y += LINE;
      put("<rect x=\"");
      put_c(LEFT);
      put("\" y=\"");
      put_c(y - 11);
      put("\" width=\"44\" height=\"13\" fill=\"#f2f5f9\" stroke=\"#c8ced6\" stroke-width=\"1\"/>\n");
      open_text(LEFT + 56, y, "id=\"stretch\"");
      put("share axes: ");
      put_svg_text(out, first_stretch);
      put("</text>\n");
    }
    put("</g>\n");
    y += 28;
    put("<g id=\"notes\" font-size=\"13\" fill=\"#8a1c00\">\n");
    for (const auto &[line, further] : note_lines()) {
      open_text(further ? LEFT + 12 : LEFT, y, further ? "class=\"note further\"" : "class=\"note\"");
      put_svg_text(out, line);
      put("</text>\n");
      y += NOTE_STEP;
    }
    put("</g>\n");
  }
};

void Drawing::draw(std::string_view report) {
  choose_x_axis();
  std::vector<int> panels;
  for (int k = 0; k < DIRECTIONS; ++k)
    if (R.survey->settings.directions[static_cast<std::size_t>(k)]) panels.push_back(k);
  for (int k : panels) {
    choose_y_axis(k);
    if (y_axis.stretched) {
      first_stretch = stretch_sentence(y_axis);
      break;
    }
  }
  double bottom = FIRST_PANEL + static_cast<double>(panels.size()) * (HEADING + PANEL + GAP) - GAP;
  double legend = bottom + 80;
  double last = legend + LINE * (legend_lines() - 1);
  std::size_t note_count = note_lines().size();
  if (note_count > 0) last += 28 + NOTE_STEP * static_cast<double>(note_count - 1);
  auto height = static_cast<int>(std::lround(last + 22));
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      std::to_string(WIDTH) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) +
      " " + std::to_string(height) + "\" font-family=\"sans-serif\" fill=\"#1a1a1a\">\n");
  put("<title>Compared with ");
  put_svg_text(out, view_.base->report);
  put(": ");
  put_svg_text(out, report);
  put("</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  open_text(LEFT, 32, "id=\"title\" font-size=\"18\" font-weight=\"bold\"");
  put("Cumulative effective mass: ");
  put_svg_text(out, shortened_name(report, TITLE_NAME));
  put("</text>\n");
  open_text(LEFT, 56, "id=\"subtitle\" font-size=\"14\"");
  put("compared with ");
  put_svg_text(out, shortened_name(view_.base->report, SUBTITLE_NAME));
  put(" (dashed, lighter)</text>\n");
  double heading_top = FIRST_PANEL;
  for (int k : panels) {
    put_panel(k, heading_top);
    heading_top += HEADING + PANEL + GAP;
  }
  put_x_axis(bottom);
  put_legend(legend, report);
  put("</svg>\n");
}

}  // namespace

void write_compare_plot(const Survey &s, const Subject &subject, std::string &sink) {
  const BaselineView *view = subject.baseline;
  if (view == nullptr || !view->compared) return;
  Drawing(s, *view, sink).draw(subject.report);
}

}  // namespace modalyx
