// A report's folder under the command-line form: made and entered without following a link, then
// locked, and under -o checked for the report whose files it holds.
#pragma once

#include <string>

#include "cli/failure.h"
#include "platform/platform.h"

namespace modalyx {

// Opens the report's folder: its base (DIR, made when make_base is set; it may be a link), then each
// folder of path below it, made when missing and entered relative to the one above, never through
// a link. A link or a file in the place of one fails before anything is written.
bool make_folders(const std::string &base, bool make_base_first, const std::string &path, folder_handle *folder,
                  Failure &failure);

// Locks the folder (shown as messages name it) and begins the report's set of files in it. With a
// record (under -o: the report's full path, or "stdin NAME"), the folder must record that report or
// none, unless replace. False when it is locked by another run, holds another report's files or
// cannot be locked (told); the folder is closed then.
bool begin_folder_set(folder_handle &folder, const std::string &shown, const char *record, bool replace,
                      Failure &failure);

}  // namespace modalyx
