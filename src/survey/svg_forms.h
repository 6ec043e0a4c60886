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

// The step of 1, 2 or 5 times a power of ten nearest above span / parts, with the decimals that
// show it.
double nice_axis_step(double span, int parts, int *decimals);

}  // namespace modalyx
