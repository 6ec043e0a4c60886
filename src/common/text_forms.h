// Text as the records and files need it: UTF-8 checked and made readable, bytes as base64, a CSV
// field and a JSON string. One home for each, so that every output treats a name alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/terminal.h"  // utf8_length

namespace modalyx {

// True when every byte of text is part of valid UTF-8.
bool is_utf8(std::string_view text);

// text with each byte that is no part of valid UTF-8 shown as U+FFFD; valid text is unchanged.
std::string readable_utf8(std::string_view text);

// The standard base64 form (RFC 4648, with padding) of the bytes.
std::string base64(std::string_view bytes);

// A CSV field (RFC 4180): as it is, or quoted with its quotes doubled when it holds a comma, a
// quote or a line end. The text is kept exact: a field that a spreadsheet would take for a formula
// is not altered.
void append_csv_field(std::string &out, std::string_view text);

// A JSON string of UTF-8 text: quote, backslash and control characters escaped. Bytes that are
// no valid UTF-8 must have been made readable before.
void append_json_string(std::string &out, std::string_view text);

}  // namespace modalyx
