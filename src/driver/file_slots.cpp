// The file table and the one path by which failures reach the console and the exit status.
#include "driver/file_slots.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/terminal.h"
#include "driver/output_set.h"
#include "driver/run.h"

namespace modalyx {

std::array<std::FILE *, FILE_SLOTS> file_slots{};
std::array<std::array<char, PATH_SIZE>, FILE_SLOTS> file_names{};
bool run_failed = false;
std::FILE *console = stdout;
std::FILE *messages = stdout;
bool command_form = false;

namespace {

// Standard output is a terminal: echoed report lines and names then show their control characters
// visibly instead of sending them to it. To a file or a pipe the bytes go as they are.
bool console_is_terminal() {
  static const bool terminal = stdout_is_console();
  return terminal;
}

}  // namespace

void say(const char *text) {
  if (console == nullptr) return;
  errno = 0;
  int put = console == stdout && console_is_terminal() ? std::fputs(visible_controls(text).c_str(), console)
                                                       : std::fputs(text, console);
  // The reason is kept now: by the end of the run errno says something else.
  if (put == EOF && console == stdout) note_standard_output(true);
}

std::string first_failure_name;
std::string first_failure_reason;

void tell_reason(const char *name, const char *reason) {
  // The first failure is kept for the report's record, which says why it failed.
  if (first_failure_reason.empty() && *reason != '\0') {
    first_failure_name = name;
    first_failure_reason = reason;
  }
  std::string line = "modalyx: " + shown_name(name) + ": " + visible_controls(reason, line_ends::shown) + "\n";
  std::fputs(line.c_str(), messages);
}

void tell_text(const std::string &text) {
  if (messages == stdout && console_is_terminal())
    std::fputs(visible_controls(text).c_str(), messages);
  else
    std::fputs(text.c_str(), messages);
}

void tell_failure(const char *what, const char *name) {
  if (command_form)
    tell_reason(name, failure_reason());
  else
    tell_text(std::string(" Failed to ") + what + " file: " + name + " \n");
}

void tell_file_failure(const char *what, const char *name) {
  if (!command_form || !set_active()) {
    tell_failure(what, name);
    return;
  }
  std::array<char, 512> reason{};
  std::snprintf(reason.data(), reason.size(), "%s; the earlier files were kept", failure_reason());
  tell_reason(name, reason.data());
}

void report_failure(const char *what, const char *name) {
  tell_file_failure(what, name);
  run_failed = true;
}

void close_slot(int slot) {
  std::FILE *f = file_slots[slot];
  if (f == nullptr) return;
  file_slots[slot] = nullptr;
  if (slot == SLOT_INPUT)
    std::fclose(f);
  else
    close_in_folder(f, file_names[slot].data());
}

std::FILE *open_in_folder(const char *folder, const char *name, std::array<char, PATH_SIZE> &path) {
  int n = std::snprintf(path.data(), path.size(), "%s", join_path(folder, name).c_str());
  std::FILE *f = nullptr;
  if (n < 0 || static_cast<std::size_t>(n) >= path.size())
    errno = ENAMETOOLONG;
  else if (!set_active())
    f = open_output(path.data());
  else {
    // A set holds only the outputs it knows: any other name is a fault of the caller, told as one.
    errno = EINVAL;
    for (int i = 0; i < ALL_OUTPUTS; ++i)
      if (std::strcmp(OUTPUT_FILES[static_cast<std::size_t>(i)], name) == 0) f = create_output(i);
  }
  if (f == nullptr) report_failure("open", path.data());
  return f;
}

std::FILE *reopen_slot(int slot) {
  return set_active() ? reopen_output(slot - SLOT_FN) : open_reading(file_names[slot].data());
}

namespace {
// Why a write into an open output failed first (the system's reason, kept at the failed call: by
// the close errno may say something else); 0 when none did.
int write_error = 0;

void note_write(bool ok) {
  if (!ok && write_error == 0) write_error = errno != 0 ? errno : EIO;
}
}  // namespace

void put_bytes(std::FILE *f, const char *data, std::size_t size) {
  errno = 0;
  note_write(std::fwrite(data, 1, size, f) == size);
}

bool close_in_folder(std::FILE *f, const char *path) {
  // A full disk often shows only when the last buffer is flushed by fclose.
  bool failed = std::ferror(f) != 0;
  int reason = failed ? (write_error != 0 ? write_error : EIO) : 0;
  errno = 0;
  if (std::fclose(f) != 0) {
    failed = true;
    if (reason == 0) reason = errno != 0 ? errno : EIO;
  }
  write_error = 0;
  if (failed) {
    errno = reason;
    report_failure("write", path);
  }
  return !failed;
}

void put_slot(int slot, const char *text) {
  if (file_slots[slot] == nullptr) return;
  errno = 0;
  note_write(std::fputs(text, file_slots[slot]) != EOF);
}

void reset_file_slots() {
  for (int i = 0; i < FILE_SLOTS; ++i) {
    if (file_slots[i] != nullptr) std::fclose(file_slots[i]);
    file_slots[i] = nullptr;
    // No write to a name never used, so that its page stays unmapped.
    // cppcheck-suppress duplicateConditionalAssign
    if (file_names[i][0] != '\0') file_names[i][0] = '\0';
  }
  run_failed = false;
  write_error = 0;
  first_failure_name.clear();
  first_failure_reason.clear();
}

}  // namespace modalyx
