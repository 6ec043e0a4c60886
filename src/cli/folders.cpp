#include "cli/folders.h"

#include <cerrno>
#include <cstring>

#include "cli/input.h"
#include "common/terminal.h"
#include "driver/output_set.h"

namespace modalyx {

namespace {
// DIR, opened once for the whole run: its reports' folders are made and entered relative to it.
struct base_held {
  std::string path;
  folder_handle folder;
  bool open = false;
};
base_held held_base;

// Opens the base (made first when make_base_first is set and it is missing), or finds it held.
bool open_base(const std::string &base, bool make_base_first, Failure &failure) {
  if (held_base.open && held_base.path == base) return true;
  if (held_base.open) close_folder(&held_base.folder);
  held_base.open = false;
  bool opened = open_folder(base.c_str(), &held_base.folder);
  if (!opened && make_base_first) {
    if (!make_base(base.c_str(), failure)) return false;
    opened = open_folder(base.c_str(), &held_base.folder);
  }
  if (!opened) {
    tell(failure, !base.empty() ? base : ".", failure_reason());
    return false;
  }
  held_base.path = base;
  held_base.open = true;
  return true;
}
}  // namespace

bool make_folders(const std::string &base, bool make_base_first, const std::string &path, folder_handle *folder,
                  Failure &failure) {
  std::size_t at = base.size();
  while (at < path.size() && is_separator(path[at])) ++at;
  // The base itself as the report's folder: a handle of the report's own, which its set closes.
  if (at >= path.size()) {
    if (make_base_first && !make_base(base.c_str(), failure)) return false;
    if (open_folder(base.c_str(), folder)) return true;
    tell(failure, !base.empty() ? base : ".", failure_reason());
    return false;
  }
  if (!open_base(base, make_base_first, failure)) return false;
  const folder_handle *parent = &held_base.folder;
  bool first = true;
  while (at < path.size()) {
    while (at < path.size() && is_separator(path[at])) ++at;
    std::size_t end = at;
    while (end < path.size() && !is_separator(path[end])) ++end;
    if (end == at) break;
    folder_handle below;
    bool entered = enter_folder(*parent, path.substr(at, end - at).c_str(), &below);
    // DIR removed or replaced since it was opened: it is made and opened again, once.
    if (!entered && first && errno == ENOENT) {
      close_folder(&held_base.folder);
      held_base.open = false;
      if (!open_base(base, make_base_first, failure)) return false;
      entered = enter_folder(held_base.folder, path.substr(at, end - at).c_str(), &below);
    }
    if (!first) close_folder(folder);
    if (!entered) {
      tell(failure, path.substr(0, end),
           errno == ENOTDIR ? "a link or a file, not a folder: nothing written there" : failure_reason());
      return false;
    }
    *folder = below;
    parent = folder;
    first = false;
    at = end;
  }
  return true;
}

bool begin_folder_set(folder_handle &folder, const std::string &shown, const char *record, bool replace,
                      Failure &failure) {
  const char *owner = nullptr;
  const std::string name = !shown.empty() ? shown : ".";
  set_start start = begin_set(folder, shown.c_str(), record, replace, &owner);
  if (start == set_start::busy) {
    tell(failure, name, "being written by another run");
  } else if (start == set_start::taken) {
    // A report read from standard input is recorded as "stdin NAME", one from an unnamed pipe as
    // "pipe PATH RUN".
    std::string earlier;
    if (std::strncmp(owner, "stdin ", 6) == 0) {
      earlier = "the report read from standard input as " + shown_name(owner + 6);
    } else if (std::strncmp(owner, "pipe ", 5) == 0) {
      std::string path = owner + 5;
      earlier = "a report read from the pipe " + shown_name(path.substr(0, path.rfind(' '))) + " (give --stdin-name)";
    } else {
      earlier = shown_name(owner);
    }
    tell(failure, name, "holds the files of " + earlier + "; give both reports to one run, another -o, or --replace");
  } else if (start == set_start::read_only) {
    tell(failure, name + "/" + LOCK_FILE,
         "the folder's record of its report is read-only for this user, so it cannot record this one: nothing "
         "written");
  } else if (start == set_start::failed) {
    // What stands where the lock file goes is never opened: say what it is.
    const int reason = errno;
    const char *what = reason == ELOOP    ? "a link"
                       : reason == EISDIR ? "a folder"
                       : reason == ENXIO  ? "a FIFO, socket or device"
                                          : nullptr;
    tell(failure, name + "/" + LOCK_FILE,
         what != nullptr ? std::string(what) + " stands where the folder's lock file goes: nothing written there"
                         : std::string(failure_reason()) + ": nothing written there");
  }
  return start == set_start::begun;
}

}  // namespace modalyx
