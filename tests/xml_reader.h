// A small well-formedness checker for XML 1.0 for the tests and the fuzz target, and the tree it
// reads.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside, references resolved
  std::vector<Element> children;

  std::string attribute(const std::string &key) const {
    auto at = attributes.find(key);
    return at == attributes.end() ? "" : at->second;
  }
};

// Parses a whole XML document; throws std::runtime_error when it is not well-formed.
Element parse_xml(const std::string &text);

// The value of a plot's frequency tick label: "0.1", "100", "1.5 k", "10 M"; throws
// std::runtime_error for a label of no such form.
double tick_value(const std::string &label);

// An axis' labelled ticks as (position, value): the lines of its "ticks" group, their coordinate
// read, and the texts of its "labels" group, in order; empty when the two do not match.
std::vector<std::pair<double, double>> axis_ticks(const Element &axis, const char *coordinate);

// Where a text element of an SVG plot stands, roughly: its box from its place, font size
// (inherited) and anchor, about 0.6 of the font size per character; a text written upwards
// (transform="translate(x y) rotate(-90)") stands on its side.
struct TextBox {
  const Element *text;
  double left, top, right, bottom;
};
// The text elements under e, skipping those inside elements whose id is in skip.
std::vector<TextBox> text_boxes(const Element &e, const std::vector<std::string> &skip = {});

}  // namespace testing_support
