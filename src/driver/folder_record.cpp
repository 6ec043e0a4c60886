// The folder's lock and its record of the report whose files it holds.
#include "driver/folder_record.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modalyx {
namespace {

constexpr std::size_t RECORD_SIZE = PATH_SIZE + 2;  // a full path and its line feed

// The report the folder is to record, the one it recorded before, and whether this run writes the
// record: a report was given and, once record_report ran, it was not recorded already. A folder
// given a report keeps its lock file, which then records one.
std::array<char, RECORD_SIZE> record_new{};
std::array<char, RECORD_SIZE> record_old{};
bool records = false;
bool given = false;

}  // namespace

set_start take_folder(folder_system &calls, folder_handle &folder, const char *report, bool replace,
                      const char **owner) {
  if (!calls.lock_folder(&folder, LOCK_FILE)) {
    int reason = errno;
    calls.close_folder(&folder);
    errno = reason;
    return reason == EWOULDBLOCK ? set_start::busy : set_start::failed;
  }
  records = given = report != nullptr;
  record_new[0] = record_old[0] = '\0';
  if (!records) return set_start::begun;
  std::snprintf(record_new.data(), record_new.size(), "%s\n", report);
  if (!calls.read_lock_file(folder, record_old.data(), record_old.size())) record_old[0] = '\0';
  const bool same = std::strcmp(record_old.data(), record_new.data()) == 0;
  if (!same && folder.lock_read_only) {
    calls.close_folder(&folder);
    return set_start::read_only;
  }
  if (replace || record_old[0] == '\0' || same) return set_start::begun;
  // The recorded path, without its line feed. The file is anyone's who may write the folder: no
  // control character of it reaches the terminal.
  record_old[std::strcspn(record_old.data(), "\n")] = '\0';
  for (char *c = record_old.data(); *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) *c = '?';
  *owner = record_old.data();
  calls.close_folder(&folder);
  return set_start::taken;
}

bool record_report(folder_system &calls, const folder_handle &folder) {
  records = records && std::strcmp(record_new.data(), record_old.data()) != 0;  // a re-run records nothing new
  if (!records || calls.write_lock_file(folder, record_new.data())) return true;
  int reason = errno;
  calls.write_lock_file(folder, record_old.data());
  errno = reason;
  return false;
}

void put_back_record(folder_system &calls, const folder_handle &folder) {
  if (records) calls.write_lock_file(folder, record_old.data());
}

void drop_unrecorded_lock(folder_system &calls, const folder_handle &folder) {
  if (!given) calls.drop_lock_file(folder, LOCK_FILE);
}

void let_go_folder(folder_system &calls, folder_handle *folder) {
  calls.close_folder(folder);
  records = given = false;
}

}  // namespace modalyx
