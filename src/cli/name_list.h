// Report names read from a list (--files-from): one a line as people and most tools write them, or
// NUL-separated as find -print0 writes names that may hold any byte but NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modalyx {

enum class name_separator { line_feed, nul };

// The most bytes a list may hold, separators and empty names included: far more than any batch
// needs, and little enough to hold in memory, so that an endless stream (yes, /dev/zero) ends in a
// message instead of taking all memory.
constexpr std::size_t NAME_LIST_BYTES = std::size_t{256} << 20;

// The names of a list in their order, or why the bytes are no list of names.
struct name_list {
  std::vector<std::string> names;
  std::string problem;  // empty when the names were read
};

// The names in bytes. A list longer than NAME_LIST_BYTES is refused whole. By line: a CR before a line feed is dropped,
// a line of blanks or nothing is skipped, and a last line without its line feed counts. By NUL: every byte but NUL
// belongs to a name, and empty entries are skipped. A list in UTF-16 (with its byte-order mark, as Windows' PowerShell
// writes it) is read as the UTF-8 it stands for, and a UTF-8 byte-order mark is dropped; other bytes are passed on as
// they stand, as the program's arguments are. A line holding a NUL is refused, since no name holds one: such a list
// wants name_separator::nul.
name_list parse_name_list(std::string_view bytes, name_separator separator);

// Every byte of the file name, or of standard input for "-", without newline translation, up to
// one byte past NAME_LIST_BYTES: enough for parse_name_list to refuse a longer list, however long
// it is (an endless stream). Nothing when it could not be read (failure_reason() says why).
std::optional<std::string> read_whole(const std::string &name);

}  // namespace modalyx
