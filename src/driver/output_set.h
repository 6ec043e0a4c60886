// A report's outputs written as one set: each under a temporary name in its folder, and renamed
// into place only when every one of them was written and closed without error, so that the folder
// holds either the earlier files or the whole new set, never a mix and never a file cut short. The
// folder's record of its report (folder_record.h) changes with the files and goes back with them.
#pragma once

#include <cstdio>

#include "driver/folder_record.h"
#include "platform/platform.h"

namespace modalyx {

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

// Ends the set: with keep, looks at every target, then, with interrupts held, records the report
// and renames every temporary into place, putting back the earlier files and record when a rename
// fails. Without keep (or on such a failure) removes the temporaries and leaves the folder as
// before. True when the new set is in place; a failure of the set's own is told through
// report_failure by the file's shown path.
bool end_set(bool keep);

// The folder calls of the sets begun from now on: a test's own file system, or null for the
// system's (host_folder_system).
void use_folder_system(folder_system *calls);

}  // namespace modalyx
