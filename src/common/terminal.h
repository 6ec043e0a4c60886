// Names and report bytes made safe to show on a terminal: a name may hold any byte but NUL, and a
// report line anything at all, so that a control sequence in either could set the terminal's
// title, its clipboard or its colours, or forge lines of a summary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace modalyx {

// The length of the valid UTF-8 sequence at text[at], or 0 when the byte there begins none
// (a lone continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut one).
std::size_t utf8_length(std::string_view text, std::size_t at);

// The name as it is when it holds no control character (C0, DEL, C1) and is valid UTF-8; else
// quoted for a POSIX shell, each run of such bytes as $'...' with C escapes: "x\033]52" is shown
// as 'x'$'\033'']52'. Pasted into a shell, the quoted form gives the name back. A name of
// LONGEST_PATH bytes or more, which no system takes for a path, is shown by its start and its
// length instead ("aaaa... (100000000 bytes)"): a message need not repeat megabytes.
std::string shown_name(std::string_view name);
constexpr std::size_t LONGEST_PATH = 4096;

// A control byte: C0 (below a blank) or DEL. The C1 controls are two bytes in UTF-8 (or a lone byte
// 0x80 to 0x9F in other text), which shown_name and visible_controls look for themselves.
constexpr bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Whether visible_controls lets the bytes that lay out lines through as they are.
enum class line_ends {
  kept,   // line feed, tab, carriage return and form feed pass: text of many lines
  shown,  // shown too: one line, as a message's reason, which a line end in it must not split
};

// Text for a terminal with every control character (but those ends allows) shown as cat -v shows
// it: ESC as ^[, DEL as ^?, a line feed as ^J, a C1 character (U+0080 to U+009F, or a lone byte
// 0x80 to 0x9F) as M-^[.
std::string visible_controls(std::string_view text, line_ends ends = line_ends::kept);

}  // namespace modalyx
