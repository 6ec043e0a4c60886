/*
 * Joins a folder and a name, adding a separator only when the folder lacks one.
 */
#include "common/outputs.h"

namespace modalyx {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/'
#ifdef _WIN32
      && path.back() != '\\'
#endif
  )
    path += '/';
  path += name;
  return path;
}

}  // namespace modalyx
