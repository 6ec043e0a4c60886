/*
 * Parses JSON text into Json values by recursive descent, and CSV text into rows of string fields.
 * Reader keeps a reference to the text and a cursor. value() skips blanks, picks a case from the
 * next byte, and recurses for object members and array items. Every error throws
 * std::runtime_error carrying the cursor's offset. parse_json accepts only one value followed by
 * nothing but blanks; parse_csv is a separate single pass that does not use Reader.
 */
#include "json_reader.h"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {
namespace {

struct Reader {
  const std::string &s;
  std::size_t at = 0;

  // The message ends with the byte offset where reading stopped, so a failing test points at the
  // spot in the text.
  [[noreturn]] void fail(const char *what) const {
    throw std::runtime_error(std::string("bad JSON: ") + what + " at " + std::to_string(at));
  }
  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  // Advances the cursor only on an exact match; if fewer bytes remain than the word holds, the
  // compare fails and the cursor stays.
  bool take(const char *word) {
    std::string w(word);
    if (s.compare(at, w.size(), w) != 0) return false;
    at += w.size();
    return true;
  }
  // Encodes a code point below 0x10000 in one to three bytes; for example 0xFC gives 0xC3 0xBC,
  // since 0xC0|(0xFC>>6) is 0xC3 and 0x80|(0xFC&0x3F) is 0xBC.
  static void put_utf8(std::string &out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // Expects the cursor on the opening quote and leaves it just past the closing quote.
  std::string string_body() {
    std::string out;
    ++at;  // the opening quote
    for (;;) {
      if (at >= s.size()) fail("unended string");
      unsigned char c = static_cast<unsigned char>(s[at++]);
      if (c == '"') return out;
      if (c < 0x20) fail("control byte in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at >= s.size()) fail("unended escape");
      char e = s[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at + 4 > s.size()) fail("short \\u");
          put_utf8(out, static_cast<unsigned>(std::stoul(s.substr(at, 4), nullptr, 16)));
          at += 4;
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }
  Json value() {
    blanks();
    Json j;
    if (at >= s.size()) fail("no value");
    char c = s[at];
    if (c == '{') {
      j.kind = Json::object;
      ++at;
      blanks();
      if (take("}")) return j;
      for (;;) {
        blanks();
        if (at >= s.size() || s[at] != '"') fail("no key");
        std::string key = string_body();
        blanks();
        if (!take(":")) fail("no colon");
        // A repeated key keeps the value read last.
        j.members[key] = value();
        blanks();
        if (take("}")) return j;
        if (!take(",")) fail("no comma in object");
      }
    }
    if (c == '[') {
      j.kind = Json::array;
      ++at;
      blanks();
      if (take("]")) return j;
      for (;;) {
        j.items.push_back(value());
        blanks();
        if (take("]")) return j;
        if (!take(",")) fail("no comma in array");
      }
    }
    if (c == '"') {
      j.kind = Json::string;
      j.text = string_body();
      return j;
    }
    // Returns j with its kind left as constructed, since nothing here sets a kind for null.
    if (take("null")) return j;
    if (take("true") || take("false")) {
      j.kind = Json::boolean;
      // Tells the two words apart by their last two bytes: "true" ends in "ue", "false" in "se".
      j.flag = s[at - 1] == 'e' && s[at - 2] == 'u';
      return j;
    }
    const char *start = s.c_str() + at;
    char *end = nullptr;
    // The number's length is whatever strtod consumes, and the cursor moves past exactly that.
    j.value = std::strtod(start, &end);
    if (end == start) fail("no number");
    at += static_cast<std::size_t>(end - start);
    j.kind = Json::number;
    return j;
  }
};

}  // namespace

Json parse_json(const std::string &text) {
  Reader r{text};
  Json j = r.value();
  r.blanks();
  if (r.at != text.size()) r.fail("text after the value");
  return j;
}

// Quotes switch the quoted mode on and off, and a doubled quote inside quotes yields one literal
// quote. Commas and line feeds inside quotes stay in the field; outside quotes, a comma ends a
// field and a line feed ends a row.
std::vector<std::vector<std::string>> parse_csv(const std::string &text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      // Drops a single CR before the line feed, so "a,b\r\n" gives the row {"a","b"}.
      if (!field.empty() && field.back() == '\r') field.pop_back();
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
    }
  }
  // A final row without a line feed is still kept, but text that ends in a line feed adds no empty
  // row.
  if (!field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace testing_support
