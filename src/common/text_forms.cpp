/*
 * Turns bytes into the forms the outputs need: UTF-8 checked or repaired, base64, a CSV field and
 * a JSON string. The two UTF-8 functions step over whole characters with utf8_length, so the unit
 * they check or replace is a byte that begins no valid sequence.
 */
#include "common/text_forms.h"

#include <cstdio>

namespace modalyx {

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = utf8_length(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string readable_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t n = utf8_length(text, at);
    if (n == 0) {
      // One U+FFFD per bad byte: a three-byte character cut after two bytes gives two of them,
      // since the continuation byte left behind begins nothing either.
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(text, at, n);
      at += n;
    }
  }
  return out;
}

std::string base64(std::string_view bytes) {
  constexpr const char *DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::size_t n = bytes.size() - at < 3 ? bytes.size() - at : 3;
    unsigned long group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      unsigned long byte = at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0U;
      group = (group << 8) + byte;
    }
    // Only n + 1 digits carry bits; the rest pad. One byte "M" (0x4D) gives the group 0x4D0000,
    // then "TQ==".
    for (std::size_t i = 0; i < 4; ++i) out += i <= n ? DIGITS[(group >> (18 - 6 * i)) & 0x3F] : '=';
  }
  return out;
}

void append_csv_field(std::string &out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (is_control_byte(u)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace modalyx
