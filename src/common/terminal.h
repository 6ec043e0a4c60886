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
// as 'x'$'\033'']52'. Pasted into a shell, the quoted form gives the name back.
std::string shown_name(std::string_view name);

// Text for a terminal with every control character but line feed, tab, carriage return and form
// feed shown as cat -v shows it: ESC as ^[, DEL as ^?, a C1 character (U+0080 to U+009F, or a lone
// byte 0x80 to 0x9F) as M-^[.
std::string visible_controls(std::string_view text);

}  // namespace modalyx
