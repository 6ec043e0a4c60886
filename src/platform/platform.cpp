// The platform's pieces that are the same on every system: paths joined, the lists of what the
// program removes on its way out (the copies that spool made, the clean-ups of an interrupt), and
// the folder calls of an output set as the system makes them. Everything else is in the system's
// own file, platform_posix.cpp or platform_win32.cpp.
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/clean_up.h"

namespace modalyx {

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !is_separator(path.back())) path += '/';
  path += name;
  return path;
}

namespace interrupt_clean_ups {
namespace {
// Few parts of the program have files of their own to remove: the copies, the set.
std::array<std::atomic<void (*)()>, 4> clean_ups{};
}  // namespace

bool add(void (*cleanup)()) {
  for (auto &slot : clean_ups) {
    void (*now)() = slot.load();
    if (now == cleanup) return false;
    if (now == nullptr) {
      slot.store(cleanup);
      return true;
    }
  }
  std::abort();  // a part of the program that is not counted above
}

void run_all() {
  for (auto &slot : clean_ups) {
    void (*cleanup)() = slot.load();
    if (cleanup == nullptr) break;
    cleanup();
  }
}
}  // namespace interrupt_clean_ups

namespace spool_list {
namespace {
// The files spool made, newest first. An entry stays once its file is removed, so that a handler
// walking the list never meets freed memory; entries are only ever added at the head.
struct spool_entry {
  std::string path;
  std::atomic<std::intptr_t> held{-1};  // what tells other runs that the copy is in use
  std::atomic<bool> present{true};
  spool_entry *next = nullptr;
};
std::atomic<spool_entry *> spools{nullptr};

// The entry stays present until its file is gone, so that an interrupt at any moment of the
// removal still removes it. A file that could not be removed (on Windows, one a reader holds open)
// is tried again at the end.
void erase_entry(spool_entry *entry) {
  if (!entry->present.load()) return;
  if (erase_held(entry->path.c_str(), entry->held.exchange(-1))) entry->present = false;
}
}  // namespace

void remove_all() {
  for (spool_entry *entry = spools.load(); entry != nullptr; entry = entry->next) erase_entry(entry);
}

void enlist(const std::string &path, std::intptr_t held) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(remove_all);
  }
  watch_interrupts(remove_all);
  auto *entry = new spool_entry;
  entry->path = path;
  entry->held = held;
  entry->next = spools.load();
  spools.store(entry);
}

}  // namespace spool_list

namespace {
std::function<std::vector<file_id>()> spared_list;  // gives the files to spare, once
std::vector<file_id> spared_files;                  // what it gave, sorted
bool before(const file_id &a, const file_id &b) {
  return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}
}  // namespace

void spare_from_clean_up(std::function<std::vector<file_id>()> files) {
  spared_list = std::move(files);
  spared_files.clear();
}

bool spared_from_clean_up(const file_id &file) {
  if (spared_list) {
    spared_files = spared_list();
    spared_list = nullptr;
    std::sort(spared_files.begin(), spared_files.end(), before);
  }
  return std::binary_search(spared_files.begin(), spared_files.end(), file, before);
}

void remove_spool(const std::string &path) {
  for (spool_list::spool_entry *entry = spool_list::spools.load(); entry != nullptr; entry = entry->next)
    if (entry->path == path) spool_list::erase_entry(entry);
}

std::string spool_standard_input(const std::string &folder, bool *over_limit) {
  binary_standard_input();
  return spool(stdin, folder, over_limit);
}

namespace {
// The system's own calls.
class host_folder_calls final : public folder_system {
 public:
  bool lock_folder(folder_handle *folder, const char *name) override { return modalyx::lock_folder(folder, name); }
  void close_folder(folder_handle *folder) override { modalyx::close_folder(folder); }
  void drop_lock_file(const folder_handle &folder, const char *name) override { modalyx::drop_lock_file(folder, name); }
  bool read_lock_file(const folder_handle &folder, char *text, std::size_t size) override {
    return modalyx::read_lock_file(folder, text, size);
  }
  bool write_lock_file(const folder_handle &folder, const char *text) override {
    return modalyx::write_lock_file(folder, text);
  }
  bool folder_has_prefix(const folder_handle &folder, const char *prefix) override {
    return modalyx::folder_has_prefix(folder, prefix);
  }
  int look_at_entry(const folder_handle &folder, const char *name, bool *exists) override {
    return modalyx::look_at_entry(folder, name, exists);
  }
  std::FILE *create_in_folder(const folder_handle &folder, const char *name) override {
    return modalyx::create_in_folder(folder, name);
  }
  std::FILE *read_in_folder(const folder_handle &folder, const char *name) override {
    return modalyx::read_in_folder(folder, name);
  }
  bool rename_in_folder(const folder_handle &folder, const char *from, const char *to) override {
    return modalyx::rename_in_folder(folder, from, to);
  }
  bool remove_in_folder(const folder_handle &folder, const char *name) override {
    return modalyx::remove_in_folder(folder, name);
  }
  void watch_interrupts(void (*cleanup)()) override { modalyx::watch_interrupts(cleanup); }
  void hold_interrupts(bool hold) override { modalyx::hold_interrupts(hold); }
};
}  // namespace

folder_system &host_folder_system() noexcept {
  static host_folder_calls calls;
  return calls;
}

}  // namespace modalyx
