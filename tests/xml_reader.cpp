/*
 * Parses an XML document into an Element tree and reads plot data back out of such trees. A
 * recursive-descent reader first checks the whole string for UTF-8 and for characters XML allows,
 * then walks it with a single byte cursor and throws std::runtime_error naming that cursor at the
 * first fault. axis_ticks pairs the tick lines of an axis with the values of its labels.
 * text_boxes walks the tree and estimates a rough box for each text element, inheriting font size
 * and anchor from enclosing elements.
 */
#include "xml_reader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

// Holds only a reference to the input, so the string must outlive the reader; every method
// advances the shared cursor at, and fail reports it.
struct XmlReader {
  const std::string &s;
  std::size_t at = 0;

  [[noreturn]] void fail(const std::string &what) const {
    throw std::runtime_error("not well-formed XML at byte " + std::to_string(at) + ": " + what);
  }

  // Every character is UTF-8 and one that XML allows.
  void check_characters() {
    for (std::size_t i = 0; i < s.size();) {
      auto c = static_cast<unsigned char>(s[i]);
      // The lead byte fixes the sequence length, e.g. 0xC3 gives 2 and 0xE2 gives 3; a stray
      // continuation byte (0x80 to 0xBF) or 0xF8 and above gives 0 and fails.
      int length = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
      if (length == 0 || i + static_cast<std::size_t>(length) > s.size()) {
        at = i;
        fail("no UTF-8");
      }
      unsigned code = length == 1 ? c : length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
      for (int k = 1; k < length; ++k) {
        auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xc0) != 0x80) {
          at = i;
          fail("no UTF-8");
        }
        code = (code << 6) | (b & 0x3f);
      }
      // Indexed by length, these minimums reject overlong forms: 0xC0 0x80 decodes to 0, below
      // 0x80, and fails.
      const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
      // Leaves out surrogates D800 to DFFF, FFFE, FFFF and anything above 10FFFF that a lead byte
      // of 0xF4 or more could produce.
      bool allowed = code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
                     (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
      if (code < least[length] || !allowed) {
        at = i;
        fail("a character XML does not allow");
      }
      i += static_cast<std::size_t>(length);
    }
  }

  bool starts(const char *text) const { return s.compare(at, std::strlen(text), text) == 0; }
  void skip_space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  void skip_past(const char *end) {
    std::size_t found = s.find(end, at);
    if (found == std::string::npos) fail(std::string("no ") + end);
    at = found + std::strlen(end);
  }
  // Loops so that any mix of white space, comments and processing instructions is skipped before
  // and after the root.
  void skip_misc() {
    for (;;) {
      skip_space();
      if (starts("<!--"))
        skip_past("-->");
      else if (starts("<?"))
        skip_past("?>");
      else
        return;
    }
  }

  static bool name_char(char c, bool first) {
    auto u = static_cast<unsigned char>(c);
    // Every byte of 0x80 or above counts as a name character, so non-ASCII names pass without
    // finer checks.
    if (std::isalpha(u) || c == '_' || c == ':' || u >= 0x80) return true;
    return !first && (std::isdigit(u) || c == '-' || c == '.');
  }
  std::string name() {
    std::size_t from = at;
    if (at >= s.size() || !name_char(s[at], true)) fail("a name expected");
    while (at < s.size() && name_char(s[at], false)) ++at;
    return s.substr(from, at - from);
  }

  // A reference after '&', appended to out as UTF-8.
  void reference(std::string &out) {
    std::size_t end = s.find(';', at);
    // Caps the reference body at 10 characters, which is ample for the named ones and for numeric
    // ones.
    if (end == std::string::npos || end - at > 10) fail("an unterminated reference");
    std::string ref = s.substr(at, end - at);
    at = end + 1;
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    if (named.count(ref) != 0) {
      out += named.at(ref);
      return;
    }
    if (ref.size() < 2 || ref[0] != '#') fail("unknown entity &" + ref + ";");
    // "#x41" reads as hex and gives 0x41; "#65" reads as decimal and gives the same code.
    unsigned long code = ref[1] == 'x' ? std::stoul(ref.substr(2), nullptr, 16) : std::stoul(ref.substr(1));
    if (!(code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
          (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff)))
      fail("a reference to a character XML does not allow");
    // Encodes by hand as UTF-8, e.g. 0xE9 becomes 0xC3 0xA9 and 0x20AC becomes 0xE2 0x82 0xAC.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  Element element() {
    Element e;
    if (!starts("<")) fail("'<' expected");
    ++at;
    e.name = name();
    for (;;) {
      // Recording the cursor before the white space lets the next check demand a separator, so <a
      // b="1"c="2"> fails.
      std::size_t before = at;
      skip_space();
      if (starts("/>")) {
        at += 2;
        return e;
      }
      if (starts(">")) {
        ++at;
        break;
      }
      if (at == before) fail("white space expected before an attribute");
      std::string key = name();
      skip_space();
      if (!starts("=")) fail("'=' expected");
      ++at;
      skip_space();
      if (at >= s.size() || (s[at] != '"' && s[at] != '\'')) fail("a quoted value expected");
      char quote = s[at++];
      std::string value;
      while (at < s.size() && s[at] != quote) {
        if (s[at] == '<') fail("'<' in an attribute value");
        if (s[at] == '&') {
          ++at;
          reference(value);
        } else {
          value += s[at++];
        }
      }
      if (at >= s.size()) fail("an unterminated attribute value");
      ++at;
      // emplace keeps the first value and returns false for a key already present, which marks a
      // repeated attribute.
      if (!e.attributes.emplace(key, value).second) fail("attribute " + key + " given twice");
    }
    // Content loop: text collects all character data, CDATA included, across child elements, so
    // "a<b/>c" gives the text "ac".
    for (;;) {
      if (at >= s.size()) fail("element " + e.name + " not closed");
      if (starts("</")) {
        at += 2;
        if (name() != e.name) fail("the end tag does not match " + e.name);
        skip_space();
        if (!starts(">")) fail("'>' expected");
        ++at;
        return e;
      }
      if (starts("<!--")) {
        skip_past("-->");
      } else if (starts("<![CDATA[")) {
        at += 9;
        std::size_t end = s.find("]]>", at);
        if (end == std::string::npos) fail("an unterminated CDATA section");
        e.text += s.substr(at, end - at);
        at = end + 3;
      } else if (starts("<?")) {
        skip_past("?>");
      } else if (starts("<")) {
        e.children.push_back(element());
      } else if (starts("&")) {
        ++at;
        reference(e.text);
      } else {
        // XML forbids "]]>" in plain character data.
        if (starts("]]>")) fail("']]>' in character data");
        e.text += s[at++];
      }
    }
  }

  Element document() {
    check_characters();
    // The byte order mark is skipped only after the character check, which accepts U+FEFF.
    if (starts("\xef\xbb\xbf")) at += 3;
    skip_misc();
    if (starts("<!DOCTYPE")) fail("a document type declaration is not expected here");
    Element root = element();
    skip_misc();
    if (at != s.size()) fail("content after the root element");
    return root;
  }
};

}  // namespace

Element parse_xml(const std::string &text) {
  XmlReader reader{text};
  return reader.document();
}

// A tick label's value: "0.1", "100", "1.5 k", "10 M".
double tick_value(const std::string &label) {
  std::size_t used = 0;
  // used receives the number of characters stod consumed; what follows them must be exactly one
  // unit suffix.
  double value = std::stod(label, &used);
  const std::string prefix = label.substr(used);
  // "1.5 k" gives 1.5 with the suffix " k", so 1500; a missing space, as in "1.5k", matches no key
  // and throws.
  const std::map<std::string, double> units = {{"", 1}, {" k", 1e3}, {" M", 1e6}, {" G", 1e9}, {" T", 1e12}};
  auto unit = units.find(prefix);
  if (unit == units.end()) throw std::runtime_error("tick label of no known form: " + label);
  return value * unit->second;
}

std::vector<std::pair<double, double>> axis_ticks(const Element &axis, const char *coordinate) {
  std::vector<std::pair<double, double>> out;
  const Element *lines = nullptr;
  const Element *labels = nullptr;
  // When several children share a class, the last one wins.
  for (const Element &g : axis.children) {
    if (g.attribute("class") == "ticks") lines = &g;
    if (g.attribute("class") == "labels") labels = &g;
  }
  // Counts that differ make the pairing meaningless, so nothing is returned.
  if (lines == nullptr || labels == nullptr || lines->children.size() != labels->children.size()) return out;
  for (std::size_t i = 0; i < lines->children.size(); ++i)
    out.emplace_back(std::stod(lines->children[i].attribute(coordinate)), tick_value(labels->children[i].text));
  return out;
}

namespace {

// The number of characters of UTF-8 text.
double characters(const std::string &text) {
  double n = 0;
  // Counts every byte that is not a continuation byte, one per encoded character.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// font and anchor are taken by value, so a value set here reaches only this element's descendants;
// a skipped id drops the whole subtree.
void collect_boxes(const Element &e, double font, std::string anchor, const std::vector<std::string> &skip,
                   std::vector<TextBox> &out) {
  for (const std::string &id : skip)
    if (e.attribute("id") == id) return;
  if (!e.attribute("font-size").empty()) font = std::stod(e.attribute("font-size"));
  if (!e.attribute("text-anchor").empty()) anchor = e.attribute("text-anchor");
  if (e.name == "text") {
    // "100" at font size 16 is 3 × 0.6 × 16 = 28.8 wide; a middle anchor shifts it by 14.4 and an
    // end anchor by 28.8.
    double length = characters(e.text) * 0.6 * font;
    double shift = anchor == "middle" ? length / 2 : anchor == "end" ? length : 0;
    double x = 0;
    double y = 0;
    // Both numbers must be read for the rotated form; otherwise plain x and y are used if present.
    if (std::sscanf(e.attribute("transform").c_str(), "translate(%lf %lf) rotate(-90)", &x, &y) == 2) {
      // Written upwards: along the page from y up, the glyphs left of x.
      out.push_back(TextBox{&e, x - 0.8 * font, y - length + shift, x + 0.25 * font, y + shift});
    } else if (!e.attribute("x").empty()) {
      x = std::stod(e.attribute("x"));
      y = std::stod(e.attribute("y"));
      // A horizontal box reaches 0.75 of the font size above the baseline and 0.2 below it.
      out.push_back(TextBox{&e, x - shift, y - 0.75 * font, x - shift + length, y + 0.2 * font});
    }
  }
  for (const Element &child : e.children) collect_boxes(child, font, anchor, skip, out);
}

}  // namespace

std::vector<TextBox> text_boxes(const Element &e, const std::vector<std::string> &skip) {
  std::vector<TextBox> out;
  // Starts from a font size of 16 and a "start" anchor until elements override them.
  collect_boxes(e, 16, "start", skip, out);
  return out;
}

}  // namespace testing_support
