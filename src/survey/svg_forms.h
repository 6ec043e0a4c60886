// What the two plots (modal_mass.svg, compare.svg) draw alike, each written once: coordinates,
// text and lines, the frequency axis and the share axis, and a running share as steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modalyx {

// A coordinate to a tenth, without a trailing ".0".
void put_svg_coordinate(std::string &sink, double value);

// Text as XML character data or an attribute value: the markup characters as references, and what
// XML cannot hold (control bytes, bytes that are no UTF-8, characters XML forbids) as U+FFFD.
void put_svg_text(std::string &sink, std::string_view raw);

// Text broken at blanks into lines of at most width characters (UTF-8 sequences count as one),
// so that a long note stays inside the picture; a word longer than width stands on its own line.
std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width);

// A report's name in at most most characters (UTF-8 sequences count as one), for a title or a
// legend line of a fixed width: a longer one keeps its end, from a separator where one falls in
// it, behind "…" ("…/runs/a/model.out"). The picture's own title element keeps the whole name.
std::string shortened_name(std::string_view name, std::size_t most);

// "<line x1=.. y1=.. x2=.. y2=../>" with the attributes, when given, after the coordinates.
void put_svg_line(std::string &sink, double x1, double y1, double x2, double y2, std::string_view attributes = "");

// Starts a text element at (x, y) with the attributes, when given; the caller writes its content
// and "</text>".
void open_svg_text(std::string &sink, double x, double y, std::string_view attributes = "");

// A frequency axis' labels in one form on both kinds of axis: 0.01, 0.1, 1, 10, 100, then thousands
// and more by their prefix (1 k, 10 k, 1 M, ... 1 T). On a logarithmic axis, a value of one
// significant digit (2 times 10 to the power, say):
std::string log_tick_label(int digit, int power);
// A linear axis' tick at hz, of an axis from low to high in steps of step shown with decimals:
// thousands and more by the prefix of the axis' largest value, with the decimals that tell its
// steps apart.
std::string linear_tick_label(double hz, double low, double high, double step, int decimals);

// Frequencies an axis can hold: a corrupt row's 1e300 Hz or 1e-300 Hz would leave no room for the
// others. Below LEAST_LOG_HZ a frequency counts as 0 Hz, which a logarithmic axis cannot place.
constexpr double MOST_HZ = 1e12;
constexpr double LEAST_LOG_HZ = 1e-9;

// A frequency any axis can hold: a finite number within MOST_HZ.
bool usable_hz(double hz);

// A frequency axis: logarithmic when the frequencies shown span a decade or more, beginning at the
// decade at or below the lowest, else linear, beginning at a round step at or below it. Either
// ends just past the highest frequency (AXIS_END_ROOM of its width beyond, at a value of two
// significant digits on a logarithmic axis), not at the next decade or step: the width is the
// modes'.
constexpr double AXIS_END_ROOM = 0.03;
struct FrequencyAxis {
  bool log = false;
  double low = 0;  // the ends in Hz
  double high = 1;
  double step = 1;  // between labelled ticks on a linear axis
  int decimals = 0;

  // True when the axis can place hz: usable, and above 0 Hz on a logarithmic axis.
  bool places(double hz) const;
  // Where hz stands along the axis: 0 at low, 1 at high.
  double at(double hz) const;
  // The labelled ticks from low to high, about a dozen at most: on a logarithmic axis the decades
  // (every few over many) and, over three decades or less, 2 and 5 times each; on a linear axis
  // the multiples of step.
  std::vector<double> ticks() const;
  // The label of a tick.
  std::string label(double hz) const;
  // The grid lines between the decades of a logarithmic axis (2 to 9 times each) while they can be
  // told apart: over eight decades or less. None on a linear axis.
  std::vector<double> minor_ticks() const;
};

// The axis for frequencies from low to high (infinite when there are none), low_positive being the
// lowest of them that a logarithmic axis can place.
FrequencyAxis frequency_axis(double low, double high, double low_positive);

// The step of 1, 2 or 5 times a power of ten nearest above span / parts, with the decimals that
// show it.
double nice_axis_step(double span, int parts, int *decimals);

// The frequency axis' labels under the plot area from left to right, at bottom, and its title.
void put_frequency_labels(std::string &sink, const FrequencyAxis &axis, double left, double right, double bottom);

// A share axis in per cent: 0 to 100 %, widened to take in any share beyond (effective masses that
// add up to more than the direction's mass, or a negative sum), so that such a share is seen for
// what it is rather than drawn at 100 % or 0 %; by less than ROUND_OFF_PERCENT, which the summary
// would show as 100.0 % or 0.0 %, it is round-off and widens nothing. Shares beyond FAR_PERCENT
// either way are drawn at the axis' end. The band where the criterion decides (from 80 % up to 100 %, lower for a lower
// criterion) is stretched to half the axis' height, so that shares a few per cent apart there read
// apart; the rest shares the other half evenly. An axis whose band is half its span or more is
// not stretched.
constexpr double FAR_PERCENT = 1e12;
constexpr double ROUND_OFF_PERCENT = 0.05;
constexpr double STRETCHED_FRACTION = 0.5;  // of the axis' height the stretched band takes
struct ShareAxis {
  double low = 0;
  double high = 100;
  double step = 10;  // between labelled ticks outside the stretched band
  int decimals = 0;
  double band_low = 0;  // the stretched band, up to 100 %
  double band_step = 10;
  int band_decimals = 0;
  bool stretched = false;

  // Where percent stands up the axis: 0 at low, 1 at high; a share beyond the axis at its end, and
  // one that is no number at low.
  double at(double percent) const;
  // The labelled ticks from low to high: multiples of step outside the band, of band_step within.
  std::vector<double> ticks() const;
  std::string label(double percent) const;
  // How many times taller a per cent is drawn within the band than outside it.
  double stretch() const;
};

// The axis for the shares from lowest to highest (the finite ones drawn), with about parts steps of
// round size across the band and half as many (four at least) across the rest, the band chosen
// for criterion; a criterion that is no number (NaN) stretches nothing.
ShareAxis share_axis(double lowest, double highest, int parts, double criterion);

// The share axis' grid lines across the plot area (from a 5-pixel tick left of left, to right) and
// its labels left of it, in font_size: two groups, which the caller wraps in its own. A stretched
// band is shaded behind them.
void put_share_ticks(std::string &sink, const ShareAxis &axis, double left, double right, double top, double bottom,
                     int font_size);

// "80 to 100 % (shaded) drawn 4 times taller": what the legend says of a stretched share axis;
// empty when it is not stretched.
std::string stretch_sentence(const ShareAxis &axis);

// One row of a running share as the plot places it, in pixels: placed false for a row that has no
// place on the frequency axis (a near-zero mode, no frequency): its share counts where the line
// begins, or at the next placed row.
struct StepPoint {
  bool placed;
  double x;
  double y;
};

// A running share as steps: level from one placed row to the next, up (or down) at each, beginning
// at the left edge at the share of the rows before the first placed one (start_y when none) and
// ending at the last placed row, past which nothing was extracted. In tenths of a pixel: steps that
// fall on the same tenth are merged.
struct StepLine {
  std::string path;  // the path data, M, H and V; empty when no row is placed
  double end_x = 0;  // where the line ends
  double end_y = 0;
  struct Segment {
    double x1, y1, x2, y2;
  };
  std::vector<Segment> segments;  // every level and riser drawn, for labels to keep clear of
};
StepLine step_line(const std::vector<StepPoint> &points, double left, double start_y);

// A step line's path data in two parts: up to x (a level that runs past x cut there), and from x
// on; either empty when the line has nothing on its side.
struct SplitPath {
  std::string before;
  std::string after;
};
SplitPath split_at(const StepLine &line, double x);

}  // namespace modalyx
