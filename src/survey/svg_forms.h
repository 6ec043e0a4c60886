// Small forms shared by the SVG writers: coordinates, text, and the round steps of an axis.
#pragma once

#include <string>
#include <string_view>

namespace modalyx {

// A coordinate to a tenth, without a trailing ".0".
void put_svg_coordinate(std::string &sink, double value);

// Text as XML character data or an attribute value: the markup characters as references, and what
// XML cannot hold (control bytes, bytes that are no UTF-8, characters XML forbids) as U+FFFD.
void put_svg_text(std::string &sink, std::string_view raw);

// A frequency axis' labels in one form on both kinds of axis: 0.01, 0.1, 1, 10, 100, then thousands
// and more by their prefix (1 k, 10 k, 1 M, ... 1 T). A decade by its power of ten:
std::string decade_label(int power);
// A linear axis' tick at hz, of an axis from low to high in steps of step shown with decimals:
// thousands and more by the prefix of the axis' largest value, with the decimals that tell its
// steps apart.
std::string linear_tick_label(double hz, double low, double high, double step, int decimals);

// A frequency axis: whole decades on a logarithmic axis when the frequencies shown span a decade or
// more, else round steps on a linear one.
struct FrequencyAxis {
  bool log = false;
  double low = 0;  // the ends in Hz
  double high = 1;
  double step = 1;  // between labelled ticks on a linear axis
  int decimals = 0;
};

// The axis for frequencies from low to high (infinite when there are none), low_positive being the
// lowest of them that a logarithmic axis can place.
FrequencyAxis frequency_axis(double low, double high, double low_positive);

// The step of 1, 2 or 5 times a power of ten nearest above span / parts, with the decimals that
// show it.
double nice_axis_step(double span, int parts, int *decimals);

}  // namespace modalyx
