#include "driver/named_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "driver/folder_record.h"

namespace modalyx {
namespace {

// The folder whose temporary and lock file an interrupt removes; set only while interrupts are
// held or no file is there.
folder_system *calls_now = nullptr;
folder_handle folder_now;
volatile std::sig_atomic_t locked = 0;  // the folder is locked: its lock file goes if it records nothing
volatile std::sig_atomic_t made = 0;    // the temporary may be there

// Called from a signal handler too: system calls only.
void remove_temporary() {
  if (made == 0) return;
  calls_now->remove_in_folder(folder_now, NAMED_FILE_TEMPORARY);
  made = 0;
}

// What an interrupt leaves of the file: nothing, not even the lock file it made.
void clean_up_named_file() {
  if (locked == 0) return;
  remove_temporary();
  calls_now->drop_lock_file(folder_now, LOCK_FILE);
}

bool written(std::FILE *f, const std::string &content) {
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  ok = std::fflush(f) == 0 && ok;
  int reason = errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok && errno == 0) errno = reason != 0 ? reason : EIO;
  return ok;
}

// What stands at the file's name: 0 when nothing does or a rename may replace it; else why not
// (ENODEV for a device).
int look_at_place(folder_system &calls, const folder_handle &folder, const std::string &name) {
  bool exists = false;
  int reason = calls.look_at_entry(folder, name.c_str(), &exists);
  if (reason == 0 && exists && is_device_entry(folder, name.c_str())) reason = ENODEV;
  return reason;
}

}  // namespace

bool split_file_path(const std::string &path, std::string *folder, std::string *name) {
  std::size_t cut = path.size();
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  // "C:page.html" names page.html in drive C's current folder.
  if (cut == 0 && host_path_rules().drive_letters && path.size() > 2 && path[1] == ':') cut = 2;
  *name = path.substr(cut);
  *folder = path.substr(0, cut);
  // The folder without its trailing separators, but a root keeps its own.
  while (folder->size() > 1 && is_separator(folder->back()) && !(folder->size() == 3 && (*folder)[1] == ':'))
    folder->pop_back();
  return !name->empty() && *name != "." && *name != "..";
}

bool named_file_place(const std::string &path, NamedFileFailure *failure, folder_system &calls) {
  std::string folder;
  std::string name;
  if (!split_file_path(path, &folder, &name)) {
    *failure = NamedFileFailure{path, EISDIR};
    return false;
  }
  folder_handle handle;
  if (!open_folder(folder.c_str(), &handle)) {
    *failure = NamedFileFailure{folder.empty() ? "." : folder, errno};
    return false;
  }
  int reason = look_at_place(calls, handle, name);
  calls.close_folder(&handle);
  if (reason == 0) return true;
  *failure = NamedFileFailure{path, reason};
  return false;
}

bool write_named_file(const std::string &path, const std::string &content, NamedFileFailure *failure,
                      folder_system &calls) {
  std::string folder;
  std::string name;
  auto fail = [&](std::string what, int reason) {
    failure->name = std::move(what);
    failure->error = reason != 0 ? reason : EIO;
    return false;
  };
  if (!split_file_path(path, &folder, &name)) return fail(path, EISDIR);
  folder_handle handle;
  if (!open_folder(folder.c_str(), &handle)) return fail(folder.empty() ? "." : folder, errno);
  // The lock file this run makes goes with an interrupt too: interrupts wait until the clean-up
  // knows of it.
  calls.hold_interrupts(true);
  if (!calls.lock_folder(&handle, LOCK_FILE)) {
    int reason = errno;
    calls.hold_interrupts(false);
    calls.close_folder(&handle);
    return fail(join_path(folder, LOCK_FILE), reason);
  }
  calls_now = &calls;
  folder_now = handle;
  locked = 1;
  calls.watch_interrupts(clean_up_named_file);
  calls.hold_interrupts(false);
  // Under the lock no other run writes here: a temporary left is a killed run's.
  calls.remove_in_folder(handle, NAMED_FILE_TEMPORARY);
  int reason = look_at_place(calls, handle, name);
  bool ok = reason == 0;
  if (ok) {
    made = 1;
    std::FILE *f = calls.create_in_folder(handle, NAMED_FILE_TEMPORARY);
    errno = 0;
    ok = f != nullptr && written(f, content);
    if (ok) {
      // The rename is not broken into: the file is in place or the temporary is removed.
      calls.hold_interrupts(true);
      ok = calls.rename_in_folder(handle, NAMED_FILE_TEMPORARY, name.c_str());
      if (ok) made = 0;
      reason = errno;
      calls.hold_interrupts(false);
    } else {
      reason = errno;
    }
    remove_temporary();
  }
  calls.hold_interrupts(true);
  locked = 0;
  calls.drop_lock_file(handle, LOCK_FILE);
  calls.hold_interrupts(false);
  calls.close_folder(&handle);
  if (!ok) return fail(path, reason);
  return true;
}

}  // namespace modalyx
