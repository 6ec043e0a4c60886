#include "common/terminal.h"

namespace modalyx {
namespace {

// The C1 character of a valid UTF-8 sequence (U+0080 to U+009F), as its second byte; 0 when none.
unsigned char c1_of(std::string_view text, std::size_t at, std::size_t length) {
  if (length != 2 || static_cast<unsigned char>(text[at]) != 0xc2) return 0;
  auto second = static_cast<unsigned char>(text[at + 1]);
  return second <= 0x9f ? second : 0;
}

// A byte as a C escape inside $'...'.
void put_escape(std::string &out, unsigned char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                        static_cast<char>('0' + (c & 7))};
  out.append(octal, sizeof octal);
}

}  // namespace

std::size_t utf8_length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char first = byte(0);
  std::size_t n = first < 0x80             ? 1
                  : (first & 0xe0) == 0xc0 ? 2
                  : (first & 0xf0) == 0xe0 ? 3
                  : (first & 0xf8) == 0xf0 ? 4
                                           : 0;
  if (n == 0 || at + n > text.size() || (n == 2 && first < 0xc2) || (n == 4 && first > 0xf4)) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((byte(i) & 0xc0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF are no valid UTF-8.
  if (n == 3 && ((first == 0xe0 && byte(1) < 0xa0) || (first == 0xed && byte(1) >= 0xa0))) return 0;
  if (n == 4 && ((first == 0xf0 && byte(1) < 0x90) || (first == 0xf4 && byte(1) >= 0x90))) return 0;
  return n;
}

std::string shown_name(std::string_view name) {
  if (name.size() >= LONGEST_PATH) {
    constexpr std::size_t SHOWN = 60;  // bytes of its start, not cut inside a character
    std::size_t cut = SHOWN;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return shown_name(name.substr(0, cut)) + "... (" + std::to_string(name.size()) + " bytes)";
  }
  // Pieces: a run of plain characters, or a run of bytes to escape; each character whole.
  bool plain = true;
  for (std::size_t i = 0; i < name.size() && plain;) {
    std::size_t n = utf8_length(name, i);
    plain = n != 0 && !(n == 1 && is_control_byte(static_cast<unsigned char>(name[i]))) && c1_of(name, i, n) == 0;
    i += n;
  }
  if (plain) return std::string(name);

  std::string out;
  bool escaping = false;  // inside $'...'
  out += '\'';
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = utf8_length(name, i);
    bool special = n == 0 || (n == 1 && is_control_byte(static_cast<unsigned char>(name[i]))) || c1_of(name, i, n) != 0;
    if (special) {
      if (!escaping) out += "'$'";
      escaping = true;
      std::size_t bytes = n == 0 ? 1 : n;
      for (std::size_t k = 0; k < bytes; ++k) put_escape(out, static_cast<unsigned char>(name[i + k]));
      i += bytes;
      continue;
    }
    if (escaping) out += "''";
    escaping = false;
    if (name[i] == '\'')
      out += "'\\''";
    else
      out.append(name, i, n);
    i += n;
  }
  out += '\'';
  return out;
}

std::string visible_controls(std::string_view text, line_ends ends) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bool layout = c == '\n' || c == '\t' || c == '\r' || c == '\f';
      if (is_control_byte(c) && !(layout && ends == line_ends::kept)) {
        out += '^';
        out += c == 0x7f ? '?' : static_cast<char>(c + 0x40);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::size_t n = utf8_length(text, i);
    unsigned char c1 = n != 0 ? c1_of(text, i, n) : (c <= 0x9f ? c : 0);
    if (c1 != 0) {
      out += "M-^";
      out += static_cast<char>(c1 - 0x80 + 0x40);
      i += n != 0 ? n : 1;
      continue;
    }
    // Any other byte passes as it is: the terminal shows a broken sequence as a replacement sign.
    std::size_t bytes = n != 0 ? n : 1;
    out.append(text, i, bytes);
    i += bytes;
  }
  return out;
}

}  // namespace modalyx
