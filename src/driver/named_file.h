// One file that the user names (the study page of --html FILE), written with the guarantees of a
// report's set of files (output_set.h): under a temporary dot-name in its own folder, renamed into
// place only when it was written and closed without error, never through a link, with the folder
// locked meanwhile; an interrupt removes the temporary, and a killed run's is removed by the next.
#pragma once

#include <string>

#include "platform/platform.h"

namespace modalyx {

// The temporary of a named file, in the folder of that file.
inline constexpr const char *NAMED_FILE_TEMPORARY = ".modalyx-new-page";

// The folder of path ("" for the current one) and its file name; false when the path names no
// file: it is empty, ends in a separator, or its last part is "." or "..".
bool split_file_path(const std::string &path, std::string *folder, std::string *name);

// What went wrong: the path the failure concerns (the file, its folder, or the folder's lock) and
// the errno value saying why; EWOULDBLOCK when another run holds the folder's lock, ENODEV when a
// device stands at the path (it is never replaced).
struct NamedFileFailure {
  std::string name;
  int error = 0;
};

// Looks at the place of the file path before anything is written, so that a run does not read its
// reports for a page it cannot write: false, with *failure, when the folder cannot be opened, or a
// folder, a device or a file made read-only stands at path.
bool named_file_place(const std::string &path, NamedFileFailure *failure, folder_system &calls = host_folder_system());

// Writes content as the file path, whole or not at all. The folder must exist; it may be a link,
// as DIR of -o may. False, with *failure, when the file could not be made, written or put in place:
// then whatever stood at path before is left as it was.
bool write_named_file(const std::string &path, const std::string &content, NamedFileFailure *failure,
                      folder_system &calls = host_folder_system());

}  // namespace modalyx
