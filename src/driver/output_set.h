// A report's outputs written as one set: each under a temporary name in its folder, and renamed
// into place only when every one of them was written and closed without error, so that the folder
// holds either the earlier files or the whole new set, never a mix and never a file cut short.
#pragma once

#include <cstdio>

#include "platform/platform.h"

namespace modalyx {

// What a set's folder says before anything is written into it.
enum class set_start {
  begun,   // the folder is locked and its files may be written
  busy,    // another run holds the folder's lock
  taken,   // the folder holds the files of another report (the earlier report in *owner)
  failed,  // the lock could not be taken; errno says why
};

// The dot-file in each folder written into: the lock a run holds while it writes there and, under
// -o, the full path of the report whose files the folder holds.
inline constexpr const char *LOCK_FILE = ".modalyx";

// Begins a set in the folder, which the set then owns (closed when the set ends); shown is the
// folder as messages name it ("" for the current one). The folder is locked and temporaries of a
// killed run are removed. With a report path, the folder records it:
// a folder recording another report is refused unless replace is set. On any result but begun
// the folder is closed again. *owner receives the recording report on taken.
set_start begin_set(folder_handle &folder, const char *shown, const char *report, bool replace, const char **owner);

// True between begin_set and the set's end.
bool set_active();

// Creates the temporary of the output OUTPUT_FILES[output]; null with errno when it cannot be
// made or its final name cannot be replaced (a folder there, EISDIR).
std::FILE *create_output(int output);

// Opens the temporary of an output already written and closed, for reading.
std::FILE *reopen_output(int output);

// Ends the set: with keep, looks at every target, then renames every temporary into place with
// interrupts held, putting back the earlier files when a rename fails. Without keep (or on such a
// failure) removes the temporaries and leaves the folder as before. True when the new set is in
// place; a failure of the set's own is told through report_failure by the file's shown path.
bool end_set(bool keep);

}  // namespace modalyx
