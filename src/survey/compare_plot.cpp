// The comparison plot "compare.svg": for each chosen direction a panel with the running share of
// the direction's mass in both runs against one frequency axis (the base lighter and dashed, so
// that the two tell apart in black and white too), the criterion, and an arrow from each paired
// main mode's step in the base to its partner's step in the report. Plain SVG 1.1 without script or
// external references; coordinates in tenths of a pixel, steps on the same tenth merged.
#include <algorithm>
#include <array>
#include <cmath>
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

  void put(std::string_view text) { out += text; }
  void put_c(double value) { put_svg_coordinate(out, value); }

  // A mode drawn at its frequency: near-zero modes add their mass where the line starts.
  bool placed(const Run &run, const SurveyRow &row) const {
    if (!x_axis.places(row.hz)) return false;
    return !among(*run.near_zero, row.mode);
  }

  double x_of(double hz) const { return LEFT + x_axis.at(hz) * (RIGHT - LEFT); }
  double y_of(double top, double percent) const { return top + PANEL - y_axis.at(percent) * PANEL; }

  // One frequency axis for both runs, chosen as the one-run plot chooses it.
  void choose_x_axis() {
    double low = INFINITY;
    double high = -INFINITY;
    double low_positive = INFINITY;
    for (const Run *run : {&R, &B}) {
      for (const SurveyRow &row : run->survey->rows) {
        if (!usable_hz(row.hz) || !placed(*run, row)) continue;
        low = std::fmin(low, row.hz);
        high = std::fmax(high, row.hz);
        if (row.hz >= LEAST_LOG_HZ) low_positive = std::fmin(low_positive, row.hz);
      }
    }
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
    y_axis = share_axis(low, high, 5);
  }

  void put_line(double x1, double y1, double x2, double y2, std::string_view attributes = "") {
    put_svg_line(out, x1, y1, x2, y2, attributes);
  }
  void open_text(double x, double y, std::string_view attributes) { open_svg_text(out, x, y, attributes); }

  // The ticks and labels of the one frequency axis, below the last panel; its grid runs through
  // every panel.
  void put_x_axis(double bottom) {
    put(x_axis.log ? "<g id=\"x-axis\" class=\"log\">\n" : "<g id=\"x-axis\" class=\"linear\">\n");
    int ticks = x_axis.ticks();
    int every = ticks / 12 + 1;
    put("<g class=\"ticks\" stroke=\"#b0b0b0\" stroke-width=\"1\">\n");
    for (int i = 0; i <= ticks; i += every) {
      double x = LEFT + (RIGHT - LEFT) * i / ticks;
      put_line(x, bottom, x, bottom + 5);
    }
    put("</g>\n");
    put_frequency_labels(out, x_axis, LEFT, RIGHT, bottom);
    put("</g>\n");
  }

  void put_grid(double top) {
    put("<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n");
    int ticks = x_axis.ticks();
    int every = ticks / 12 + 1;
    for (int i = 0; i <= ticks; i += every) {
      double x = LEFT + (RIGHT - LEFT) * i / ticks;
      put_line(x, top, x, top + PANEL);
    }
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
  // ending at the last mode with a dot: past it nothing was extracted.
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
    put("<path id=\"");
    put(colours.id);
    put(base ? "-base\" class=\"series base\" fill=\"none\" stroke=\""
             : "-report\" class=\"series\" fill=\"none\" stroke=\"");
    put(base ? colours.base : colours.report);
    put(base ? "\" stroke-width=\"2\" stroke-dasharray=\"7 4\"" : "\" stroke-width=\"2.2\"");
    put(" stroke-linejoin=\"round\" d=\"");
    put(line.path);
    put("\"/>\n");
    if (line.path.empty()) return;
    put("<circle class=\"last\" cx=\"");
    put_c(line.end_x);
    put("\" cy=\"");
    put_c(line.end_y);
    put("\" r=\"3\" stroke=\"none\" fill=\"");
    put(base ? colours.base : colours.report);
    put("\"/>\n");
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

  // An arrow from each paired main mode's step in the base to its partner's in the report.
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
      double length = std::hypot(x2 - x1, y2 - y1);
      // The modes' numbers beside the report's step, base first: "4→5" reads as base mode 4 to mode 5.
      open_text(x2 + 6, y2 + 14, "class=\"modes\" font-size=\"11\" stroke=\"none\"");
      put(std::to_string(*row.base_mode) + "\u2192" + std::to_string(*row.mode));
      put("</text>\n");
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
    open_text(LEFT + 6, y - 5, "font-size=\"11\" fill=\"#333333\"");
    put("criterion ");
    put(shortest(R.survey->criterion));
    put(" %</text>\n");
  }

  void put_panel(int k, double heading_top) {
    const Colours &colours = COLOURS[static_cast<std::size_t>(k)];
    double top = heading_top + HEADING;
    put("<g id=\"");
    put(colours.id);
    put("-panel\">\n");
    open_text(LEFT, heading_top + 15, "class=\"heading\" font-size=\"13\"");
    put("T" + std::to_string(k + 1) + "  ");
    put_svg_text(out, compared_direction_sentence(*R.survey, *B.survey, k));
    put("</text>\n");
    choose_y_axis(k);
    put_grid(top);
    put_y_axis(colours.id, top);
    put("<rect x=\"");
    put_c(LEFT);
    put("\" y=\"");
    put_c(top);
    put("\" width=\"");
    put_c(RIGHT - LEFT);
    put("\" height=\"");
    put_c(PANEL);
    put("\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1\"/>\n");
    put_criterion(top);
    if (B.survey->directions[static_cast<std::size_t>(k)].known) put_series(B, k, top, true);
    if (R.survey->directions[static_cast<std::size_t>(k)].known) put_series(R, k, top, false);
    put_pairs(k, top);
    put("</g>\n");
  }

  void put_legend(double y, std::string_view report) {
    put("<g id=\"legend\" font-size=\"13\">\n");
    put_line(LEFT, y - 4.5, LEFT + 44, y - 4.5, "stroke=\"#4d4d4d\" stroke-width=\"2.2\"");
    open_text(LEFT + 56, y, "");
    put_svg_text(out, report);
    put(": ");
    put_svg_text(out, figures_sentence(*R.survey));
    put("</text>\n");
    put_line(LEFT, y + 15.5, LEFT + 44, y + 15.5, "stroke=\"#a6a6a6\" stroke-width=\"2\" stroke-dasharray=\"7 4\"");
    open_text(LEFT + 56, y + 20, "");
    put("base ");
    put_svg_text(out, view_.base->report);
    put(": ");
    put_svg_text(out, figures_sentence(*B.survey));
    put("</text>\n");
    if (view_.comparison.pairs.empty()) {
      open_text(LEFT + 56, y + 40, "");
      put("no main mode of either run was paired</text>\n");
    } else {
      put_line(LEFT, y + 35.5, LEFT + 36, y + 35.5, "stroke=\"#1a1a1a\" stroke-width=\"1.5\"");
      put("<path stroke=\"none\" fill=\"#1a1a1a\" d=\"M");
      put_c(LEFT + 44);
      put(" ");
      put_c(y + 35.5);
      put("l-8-3.6v7.2z\"/>\n");
      open_text(LEFT + 56, y + 40, "");
      put("a main mode of the base to its partner in the report (4\u21925: base mode 4 to mode 5; a ring: both "
          "steps at one place)</text>\n");
    }
    double line = y + 60;
    for (const std::string &note : view_.notes) {
      open_text(LEFT, line, "class=\"note\" fill=\"#8a1c00\"");
      put_svg_text(out, note);
      put("</text>\n");
      line += 18;
    }
    put("</g>\n");
  }
};

void Drawing::draw(std::string_view report) {
  choose_x_axis();
  std::vector<int> panels;
  for (int k = 0; k < DIRECTIONS; ++k)
    if (R.survey->settings.directions[static_cast<std::size_t>(k)]) panels.push_back(k);
  double bottom = FIRST_PANEL + static_cast<double>(panels.size()) * (HEADING + PANEL + GAP) - GAP;
  double legend = bottom + 80;
  auto height = static_cast<int>(std::lround(legend + 60 + 18.0 * static_cast<double>(view_.notes.size()) + 10));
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
  put_svg_text(out, report);
  put("</text>\n");
  open_text(LEFT, 56, "id=\"subtitle\" font-size=\"14\"");
  put("compared with ");
  put_svg_text(out, view_.base->report);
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
