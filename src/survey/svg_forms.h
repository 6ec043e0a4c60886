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

// The step of 1, 2 or 5 times a power of ten nearest above span / parts, with the decimals that
// show it.
double nice_axis_step(double span, int parts, int *decimals);

}  // namespace modalyx
