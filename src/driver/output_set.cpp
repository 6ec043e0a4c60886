// The set writer: temporaries, the look at every target, the renames and the way back.
#include "driver/output_set.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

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
constexpr std::size_t RECORD_SIZE = PATH_SIZE + 2;  // a full path and its line feed

using temp_name = std::array<char, TEMP_NAME_SIZE>;
std::array<temp_name, ALL_OUTPUTS> new_names{};
std::array<temp_name, ALL_OUTPUTS> old_names{};

folder_handle folder_now;
bool active = false;
std::array<char, PATH_SIZE> shown_now{};
// Per output: its temporary exists (read by the interrupt handler, so set before the file is made
// and cleared after it is gone), it was renamed into place, the earlier file was set aside.
std::array<volatile std::sig_atomic_t, ALL_OUTPUTS> made{};
std::array<bool, ALL_OUTPUTS> placed{};
std::array<bool, ALL_OUTPUTS> replaces{};  // an entry stands at its name
std::array<bool, ALL_OUTPUTS> aside{};
// The report the folder records, the one it recorded before, and whether this set writes it.
std::array<char, RECORD_SIZE> record_new{};
std::array<char, RECORD_SIZE> record_old{};
bool records = false;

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
    remove_in_folder(folder_now, new_names[k].data());
    made[k] = 0;
  }
}

// A killed run (SIGKILL, power loss) may have left temporaries, and, during its renames, earlier
// files set aside: an earlier file whose place is empty goes back, the rest is removed. Only done
// under the lock, when no other run can be writing here.
void clear_killed_run() {
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    remove_in_folder(folder_now, new_names[k].data());
    bool exists = false;
    look_at_entry(folder_now, old_names[k].data(), &exists);
    if (!exists) continue;
    bool target = false;
    look_at_entry(folder_now, OUTPUT_FILES[k], &target);
    if (target || !rename_in_folder(folder_now, old_names[k].data(), OUTPUT_FILES[k]))
      remove_in_folder(folder_now, old_names[k].data());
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

void close_set() {
  remove_temporaries();
  watch_interrupts(nullptr);
  if (!records) drop_lock_file(folder_now, LOCK_FILE);
  close_folder(&folder_now);
  active = false;
}

// Puts back what the renames before output `failed` changed: the earlier files return to their
// names, a new file that had no earlier one goes.
void put_back(int failed) {
  for (int i = failed; i >= 0; --i) {
    auto k = static_cast<std::size_t>(i);
    if (aside[k])
      rename_in_folder(folder_now, old_names[k].data(), OUTPUT_FILES[k]);
    else if (placed[k])
      remove_in_folder(folder_now, OUTPUT_FILES[k]);
    aside[k] = placed[k] = false;
  }
  if (records) write_lock_file(folder_now, record_old.data());
}

// Renames every temporary into place; false, with the folder as before, when one fails.
bool rename_all() {
  for (int i = 0; i < ALL_OUTPUTS; ++i) {
    auto k = static_cast<std::size_t>(i);
    if (made[k] == 0) continue;
    bool exists = replaces[k];
    // The earlier file is set aside first, so that it can be put back.
    aside[k] = exists && rename_in_folder(folder_now, OUTPUT_FILES[k], old_names[k].data());
    if ((exists && !aside[k]) || !rename_in_folder(folder_now, new_names[k].data(), OUTPUT_FILES[k])) {
      int reason = errno;
      put_back(i);
      errno = reason;
      report_failure("replace", shown_path(OUTPUT_FILES[static_cast<std::size_t>(i)]).data());
      return false;
    }
    made[k] = 0;
    placed[k] = true;
  }
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    if (aside[k]) remove_in_folder(folder_now, old_names[k].data());
    aside[k] = placed[k] = false;
  }
  return true;
}

bool commit() {
  // Every target is looked at before anything is renamed.
  for (int i = 0; i < ALL_OUTPUTS; ++i) {
    if (made[static_cast<std::size_t>(i)] == 0) continue;
    bool exists = false;
    int reason = look_at_entry(folder_now, OUTPUT_FILES[static_cast<std::size_t>(i)], &exists);
    replaces[static_cast<std::size_t>(i)] = exists;
    if (reason != 0) {
      errno = reason;
      report_failure("replace", shown_path(OUTPUT_FILES[static_cast<std::size_t>(i)]).data());
      return false;
    }
  }
  records = records && std::strcmp(record_new.data(), record_old.data()) != 0;  // a re-run records nothing new
  if (records && !write_lock_file(folder_now, record_new.data())) {
    int reason = errno;
    write_lock_file(folder_now, record_old.data());
    errno = reason;
    report_failure("write", shown_path(LOCK_FILE).data());
    return false;
  }
  hold_interrupts(true);
  bool renamed = rename_all();
  hold_interrupts(false);
  return renamed;
}

}  // namespace

set_start begin_set(folder_handle &folder, const char *shown, const char *report, bool replace, const char **owner) {
  name_temporaries();
  if (active) close_set();
  if (!lock_folder(&folder, LOCK_FILE)) {
    int reason = errno;
    close_folder(&folder);
    errno = reason;
    return reason == EWOULDBLOCK ? set_start::busy : set_start::failed;
  }
  records = report != nullptr;
  record_new[0] = record_old[0] = '\0';
  if (records) {
    std::snprintf(record_new.data(), record_new.size(), "%s\n", report);
    if (!read_lock_file(folder, record_old.data(), record_old.size())) record_old[0] = '\0';
    if (!replace && record_old[0] != '\0' && std::strcmp(record_old.data(), record_new.data()) != 0) {
      // The recorded path, without its line feed. The file is anyone's who may write the folder:
      // no control character of it reaches the terminal.
      record_old[std::strcspn(record_old.data(), "\n")] = '\0';
      for (char *c = record_old.data(); *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) *c = '?';
      *owner = record_old.data();
      close_folder(&folder);
      return set_start::taken;
    }
  }
  folder_now = folder;
  folder = folder_handle{};
  std::snprintf(shown_now.data(), shown_now.size(), "%s", shown);
  active = true;
  for (std::size_t k = 0; k < ALL_OUTPUTS; ++k) {
    made[k] = 0;
    placed[k] = aside[k] = false;
  }
  if (!folder_now.made && folder_has_prefix(folder_now, TEMP_PREFIX)) clear_killed_run();
  watch_interrupts(remove_temporaries);
  return set_start::begun;
}

bool set_active() { return active; }

std::FILE *create_output(int output) {
  auto k = static_cast<std::size_t>(output);
  bool exists = false;
  int reason = look_at_entry(folder_now, OUTPUT_FILES[k], &exists);
  if (reason != 0) {
    errno = reason;
    return nullptr;
  }
  made[k] = 1;
  std::FILE *f = create_in_folder(folder_now, new_names[k].data());
  if (f == nullptr) made[k] = 0;
  return f;
}

std::FILE *reopen_output(int output) {
  return read_in_folder(folder_now, new_names[static_cast<std::size_t>(output)].data());
}

bool end_set(bool keep) {
  if (!active) return keep;
  bool kept = keep && commit();
  close_set();
  return kept;
}

}  // namespace modalyx
