// The set writer: temporaries, the look at every target, the renames and the way back.
#include "driver/output_set.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "common/outputs.h"
#include "driver/file_slots.h"

namespace modalyx {
namespace {

// Temporaries and the earlier files set aside during the renames carry these prefixes: dot-names
// that no output has and that no other program makes, so that those of a killed run can be
// removed without a doubt.
constexpr const char *TEMP_PREFIX = ".modalyx-";
constexpr const char *NEW_PREFIX = ".modalyx-new-";
constexpr const char *OLD_PREFIX = ".modalyx-old-";
constexpr std::size_t TEMP_NAME_SIZE = 64;

using temp_name = std::array<char, TEMP_NAME_SIZE>;
std::array<temp_name, ALL_OUTPUTS> new_names{};
std::array<temp_name, ALL_OUTPUTS> old_names{};

// The folder calls of the set; read by the interrupt handler, so set only while no set is active.
folder_system *calls_now = &host_folder_system();
folder_system *watched_by = nullptr;  // the calls on which the set's clean-up is watched
folder_handle folder_now;
volatile std::sig_atomic_t active = 0;  // read by the interrupt handler
std::array<char, PATH_SIZE> shown_now{};
// Per output: its temporary exists (read by the interrupt handler, so set before the file is made
// and cleared after it is gone), it was renamed into place, the earlier file was set aside.
std::array<volatile std::sig_atomic_t, ALL_OUTPUTS> made{};
std::array<bool, ALL_OUTPUTS> placed{};
std::array<bool, ALL_OUTPUTS> replaces{};  // an entry stands at its name
std::array<bool, ALL_OUTPUTS> aside{};

// Each output's stdio buffer, and one for the output read back: stdio would ask the system for the
// size of a buffer of its own, once for each file.
constexpr std::size_t BUFFER_SIZE = std::size_t{1} << 15;
std::array<std::array<char, BUFFER_SIZE>, ALL_OUTPUTS> write_buffers;
std::array<char, BUFFER_SIZE> read_buffer;

// The file with a buffer of the program's own; closed before the buffer serves another file.
std::FILE *with_buffer(std::FILE *f, std::array<char, BUFFER_SIZE> &buffer) {
  if (f != nullptr) std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  return f;
}

void name_temporaries() {
  if (new_names[0][0] != '\0') return;
  for (int i = 0; i < ALL_OUTPUTS; ++i) {
    auto k = static_cast<std::size_t>(i);
    std::snprintf(new_names[k].data(), TEMP_NAME_SIZE, "%s%s", NEW_PREFIX, OUTPUT_FILES[k]);
    std::snprintf(old_names[k].data(), TEMP_NAME_SIZE, "%s%s", OLD_PREFIX, OUTPUT_FILES[k]);
  }
}

// Removes every temporary; called from a signal handler too, so it makes only system calls.
void remove_temporaries() {
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    if (made[k] == 0) continue;
    calls_now->remove_in_folder(folder_now, new_names[k].data());
    made[k] = 0;
  }
}

// What an interrupt leaves of the set: nothing. Its temporaries go, and so does the lock file when
// it records nothing (the current folder of the dialogue or of a run without -o). Runs from the
// interrupt handler, which is put on the interrupts once, with the first set.
void clean_up_set() {
  if (active == 0) return;
  remove_temporaries();
  calls_now->drop_lock_file(folder_now, LOCK_FILE);
}

// A killed run (SIGKILL, power loss) may have left temporaries, and, during its renames, earlier
// files set aside: an earlier file whose place is empty goes back, the rest is removed. Only done
// under the lock, when no other run can be writing here.
void clear_killed_run() {
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    calls_now->remove_in_folder(folder_now, new_names[k].data());
    bool exists = false;
    calls_now->look_at_entry(folder_now, old_names[k].data(), &exists);
    if (!exists) continue;
    bool target = false;
    calls_now->look_at_entry(folder_now, OUTPUT_FILES[k], &target);
    if (target || !calls_now->rename_in_folder(folder_now, old_names[k].data(), OUTPUT_FILES[k]))
      calls_now->remove_in_folder(folder_now, old_names[k].data());
  }
}

// The file's path as messages name it.
using shown_name = std::array<char, PATH_SIZE + TEMP_NAME_SIZE>;
shown_name shown_path(const char *name) {
  shown_name path{};
  if (shown_now[0] != '\0')
    std::snprintf(path.data(), path.size(), "%s/%s", shown_now.data(), name);
  else
    std::snprintf(path.data(), path.size(), "%s", name);
  return path;
}

// The interrupt handler may run at any point of this and finds what is left to remove: the
// folder is closed only once the set is no longer active.
void close_set() {
  remove_temporaries();
  drop_unrecorded_lock(*calls_now, folder_now);
  active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // no longer active before the folder is closed
  let_go_folder(*calls_now, &folder_now);
}

// Puts back what the renames before output `failed` changed: the earlier files return to their
// names, a new file that had no earlier one goes, and the folder records its earlier report again.
void put_back(int failed) {
  for (int i = failed; i >= 0; --i) {
    auto k = static_cast<std::size_t>(i);
    if (aside[k])
      calls_now->rename_in_folder(folder_now, old_names[k].data(), OUTPUT_FILES[k]);
    else if (placed[k])
      calls_now->remove_in_folder(folder_now, OUTPUT_FILES[k]);
    aside[k] = placed[k] = false;
  }
  put_back_record(*calls_now, folder_now);
}

// Renames every temporary into place; false, with the folder as before, when one fails.
bool rename_all() {
  for (int i = 0; i < ALL_OUTPUTS; ++i) {
    auto k = static_cast<std::size_t>(i);
    if (made[k] == 0) continue;
    bool exists = replaces[k];
    // The earlier file is set aside first, so that it can be put back.
    aside[k] = exists && calls_now->rename_in_folder(folder_now, OUTPUT_FILES[k], old_names[k].data());
    if ((exists && !aside[k]) || !calls_now->rename_in_folder(folder_now, new_names[k].data(), OUTPUT_FILES[k])) {
      int reason = errno;
      put_back(i);
      errno = reason;
      report_failure("replace", shown_path(OUTPUT_FILES[k]).data());
      return false;
    }
    made[k] = 0;
    placed[k] = true;
  }
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    if (aside[k]) calls_now->remove_in_folder(folder_now, old_names[k].data());
    aside[k] = placed[k] = false;
  }
  return true;
}

bool commit() {
  // Every target is looked at before anything is changed.
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    if (made[k] == 0) continue;
    bool exists = false;
    int reason = calls_now->look_at_entry(folder_now, OUTPUT_FILES[k], &exists);
    replaces[k] = exists;
    if (reason != 0) {
      errno = reason;
      report_failure("replace", shown_path(OUTPUT_FILES[k]).data());
      return false;
    }
  }
  // The record and the files change in one window that no interrupt breaks into: an interrupted
  // run leaves the folder recording the report whose files it holds.
  calls_now->hold_interrupts(true);
  bool recorded = record_report(*calls_now, folder_now);
  if (!recorded) report_failure("write", shown_path(LOCK_FILE).data());
  bool renamed = recorded && rename_all();
  calls_now->hold_interrupts(false);
  return renamed;
}

}  // namespace

set_start begin_set(folder_handle &folder, const char *shown, const char *report, bool replace, const char **owner) {
  name_temporaries();
  if (active != 0) close_set();
  if (watched_by != calls_now) {
    calls_now->watch_interrupts(clean_up_set);
    watched_by = calls_now;
  }
  // A lock file that records nothing is made by this run and must go with it: an interrupt waits
  // until the handler knows of it. Under -o it stays as the folder's record.
  if (report == nullptr) calls_now->hold_interrupts(true);
  set_start start = take_folder(*calls_now, folder, report, replace, owner);
  if (start == set_start::begun) {
    for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
      made[k] = 0;
      placed[k] = aside[k] = false;
    }
    folder_now = folder;
    folder = folder_handle{};
    std::snprintf(shown_now.data(), shown_now.size(), "%s", shown);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the folder is there before the set is active
    active = 1;
  }
  if (report == nullptr) calls_now->hold_interrupts(false);
  if (start != set_start::begun) return start;
  if (!folder_now.made && calls_now->folder_has_prefix(folder_now, TEMP_PREFIX)) clear_killed_run();
  return set_start::begun;
}

bool set_active() { return active != 0; }

std::FILE *create_output(int output) {
  auto k = static_cast<std::size_t>(output);
  // A folder this run made holds nothing of another's yet; the look before the renames stays.
  bool exists = false;
  int reason = folder_now.made ? 0 : calls_now->look_at_entry(folder_now, OUTPUT_FILES[k], &exists);
  if (reason != 0) {
    errno = reason;
    return nullptr;
  }
  made[k] = 1;
  std::FILE *f = with_buffer(calls_now->create_in_folder(folder_now, new_names[k].data()), write_buffers[k]);
  if (f == nullptr) made[k] = 0;
  return f;
}

std::FILE *reopen_output(int output) {
  return with_buffer(calls_now->read_in_folder(folder_now, new_names[static_cast<std::size_t>(output)].data()),
                     read_buffer);
}

bool end_set(bool keep) {
  if (active == 0) return keep;
  bool kept = keep && commit();
  close_set();
  return kept;
}

void use_folder_system(folder_system *calls) {
  if (active != 0) close_set();
  calls_now = calls != nullptr ? calls : &host_folder_system();
}

}  // namespace modalyx
