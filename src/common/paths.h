// Separators of folders in paths: '/' on every system, and '\' too on Windows. The one rule that
// the folder plan, the records and the summaries write and read paths by.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace modalyx {

// True when c separates folders: '/', and '\' where backslash_separates (Windows); elsewhere a
// backslash is a letter of a name.
constexpr bool separates(char c, bool backslash_separates) { return c == '/' || (backslash_separates && c == '\\'); }

// The separator paths are written with: '\\' where backslash_separates (Windows), else '/'.
constexpr char separator_for(bool backslash_separates) { return backslash_separates ? '\\' : '/'; }

// The path with every separator written as separator: one form, whatever mix it was joined from.
inline std::string with_separator(std::string_view path, bool backslash_separates, char separator) {
  std::string out(path);
  std::replace_if(
      out.begin(), out.end(), [&](char c) { return separates(c, backslash_separates); }, separator);
  return out;
}

// What follows the path's last separator: its file name, or the whole path when it has none.
inline std::string_view last_part(std::string_view path, bool backslash_separates) {
  std::size_t at = path.size();
  while (at > 0 && !separates(path[at - 1], backslash_separates)) --at;
  return path.substr(at);
}

}  // namespace modalyx
