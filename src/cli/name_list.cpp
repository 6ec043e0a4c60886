/*
 * Turns a list of report names into names. read_whole reads at most one byte past NAME_LIST_BYTES.
 * parse_name_list refuses a longer list, decodes UTF-16 to UTF-8 or drops a UTF-8 byte-order mark,
 * and then splits the list at NUL bytes or at line ends.
 */
#include "cli/name_list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace modalyx {
namespace {

void append_utf8(std::string &text, unsigned long code) {
  // Encodes a code point in one to four bytes. For example, 0xE9 is below 0x800, so it becomes
  // 0xC0|0x03 = 0xC3 followed by 0x80|0x29 = 0xA9.
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 after its byte-order mark, as UTF-8; false when it is not valid UTF-16.
bool utf16_to_utf8(std::string_view bytes, bool little_endian, std::string &text) {
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](std::size_t i) {
    auto first = static_cast<unsigned char>(bytes[i]);
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? first | (second << 8) : (first << 8) | second;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    unsigned long code = static_cast<unsigned long>(unit(i));
    // A low surrogate with no high one before it is invalid.
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      // A high surrogate needs a unit after it. For example, 0xD83D then 0xDE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600.
      if (i + 2 >= bytes.size()) return false;
      unsigned long low = static_cast<unsigned long>(unit(i + 2));
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(text, code);
  }
  return true;
}

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

name_list parse_name_list(std::string_view bytes, name_separator separator) {
  name_list list;
  if (bytes.size() > NAME_LIST_BYTES) {
    list.problem = "longer than " + std::to_string(NAME_LIST_BYTES >> 20) + " MiB, the most a list of names may hold";
    return list;
  }
  std::string decoded;
  // The first byte of the byte-order mark picks the order: 0xFF means little-endian.
  if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    if (!utf16_to_utf8(bytes.substr(2), bytes[0] == '\xFF', decoded)) {
      list.problem = "not valid UTF-16";
      return list;
    }
    // From here bytes views decoded, which lives until the function returns.
    bytes = decoded;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }

  if (separator == name_separator::nul) {
    for (std::size_t start = 0; start < bytes.size();) {
      // A missing NUL gives npos, which is cut to the end, so the last name needs no terminator;
      // empty names between two NULs are skipped.
      std::size_t end = std::min(bytes.find('\0', start), bytes.size());
      if (end > start) list.names.emplace_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    return list;
  }
  // Unless the list is read with --null, a NUL is refused here rather than kept inside a name.
  if (bytes.find('\0') != std::string_view::npos) {
    list.problem = "a name holds a NUL byte (a NUL-separated list is read with --null)";
    return list;
  }
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    // Only a line ended by a newline loses a trailing carriage return, so CRLF lists read like LF
    // ones; lines of only spaces and tabs are dropped.
    if (end < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!is_blank_line(line)) list.names.emplace_back(line);
    start = end + 1;
  }
  return list;
}

std::optional<std::string> read_whole(const std::string &name) {
  std::FILE *f = stdin;
  if (name == "-")
    binary_standard_input();
  else
    f = open_report(name.c_str());  // without newline translation, and a folder refused
  if (f == nullptr) return std::nullopt;
  // The room grows by doubling up to the bound and one byte, so that a list at the bound is held
  // once and a half at most while it is read.
  constexpr std::size_t MOST = NAME_LIST_BYTES + 1;
  std::string bytes;
  std::array<char, 1 << 16> block;
  for (;;) {
    // wanted never reaches past MOST, so reading stops one byte past the bound, which is enough
    // for parse_name_list to see that the list is too long.
    std::size_t wanted = std::min(block.size(), MOST - bytes.size());
    std::size_t got = std::fread(block.data(), 1, wanted, f);
    if (bytes.size() + got > bytes.capacity())
      bytes.reserve(bytes.capacity() >= MOST / 2 ? MOST : std::max(2 * bytes.capacity(), bytes.size() + got));
    bytes.append(block.data(), got);
    if (got < wanted || bytes.size() == MOST) break;
  }
  bool failed = std::ferror(f) != 0;
  // errno is kept across fclose so that the caller sees the reason the read failed.
  int reason = errno;
  if (f != stdin) std::fclose(f);
  if (!failed) return bytes;
  errno = reason;
  return std::nullopt;
}

}  // namespace modalyx
