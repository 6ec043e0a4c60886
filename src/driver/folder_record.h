// A folder written into, as a run holds it: locked on its dot-file while the run writes there and,
// under -o, recording in that file the full path of the report whose files the folder holds, so
// that another report's run does not replace them unasked. The output set takes its folder through
// here and changes the record together with its files.
#pragma once

#include "platform/platform.h"

namespace modalyx {

// What a set's folder says before anything is written into it.
enum class set_start {
  begun,  // the folder is locked and its files may be written
  busy,   // another run holds the folder's lock
  taken,  // the folder holds the files of another report (the earlier report in *owner)
  // The record would have to change (--replace, or a record of nothing yet) but this user may only
  // read it (another user's): nothing may be written.
  read_only,
  failed,  // the lock could not be taken; errno says why (lock_folder tells what stands there)
};

// The dot-file in each folder written into: the lock a run holds while it writes there and, under
// -o, the full path of the report whose files the folder holds.
inline constexpr const char *LOCK_FILE = ".modalyx";

// Locks the folder and, with a report path, reads the report it records: a folder recording
// another report is refused (taken; *owner receives the recorded report, safe to print) unless
// replace is set, and so is one whose record would change but cannot (read_only). On any result
// but begun the folder is closed again. One folder is held at a time.
set_start take_folder(folder_system &calls, folder_handle &folder, const char *report, bool replace,
                      const char **owner);

// Records the report given to take_folder in the folder, unless it is recorded already (or none
// was given); true when the record is what it should be. When the write fails the earlier record
// is put back, and errno tells why.
bool record_report(folder_system &calls, const folder_handle &folder);

// Puts the earlier record back after record_report, as the files it went with were put back.
void put_back_record(folder_system &calls, const folder_handle &folder);

// Removes the folder's lock file, while it is still held, when it records nothing (no report was
// given), where the system allows it: a run without -o leaves nothing of its own beside the files.
void drop_unrecorded_lock(folder_system &calls, const folder_handle &folder);

// Closes the folder, which gives up its lock.
void let_go_folder(folder_system &calls, folder_handle *folder);

}  // namespace modalyx
