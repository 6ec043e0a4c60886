#include "driver/named_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "driver/folder_record.h"

namespace modalyx {
namespace {

// The folder whose temporary an interrupt removes; set only while no interrupt is watched.
folder_system *calls_now = nullptr;
folder_handle folder_now;
volatile std::sig_atomic_t made = 0;

// Called from a signal handler too: system calls only.
void remove_temporary() {
  if (made == 0) return;
  calls_now->remove_in_folder(folder_now, NAMED_FILE_TEMPORARY);
  made = 0;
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
  if (!calls.lock_folder(&handle, LOCK_FILE)) {
    int reason = errno;
    calls.close_folder(&handle);
    return fail(join_path(folder, LOCK_FILE), reason);
  }
  // Under the lock no other run writes here: a temporary left is a killed run's.
  calls.remove_in_folder(handle, NAMED_FILE_TEMPORARY);
  int reason = look_at_place(calls, handle, name);
  bool ok = reason == 0;
  if (ok) {
    calls_now = &calls;
    folder_now = handle;
    made = 1;
    calls.watch_interrupts(remove_temporary);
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
    calls.watch_interrupts(nullptr);
  }
  calls.drop_lock_file(handle, LOCK_FILE);
  calls.close_folder(&handle);
  if (!ok) return fail(path, reason);
  return true;
}

}  // namespace modalyx
