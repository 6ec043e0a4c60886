/*
 * Opens a report so that its passes can read it more than once. An ordinary file stays open as it
 * is, while standard input or a read-once file is copied by the spool functions and the copy is
 * opened instead. ReportInput owns both the FILE and the copy's path, so its destructor closes the
 * file unless take handed it over, and removes the copy. Every failure goes through tell into the
 * caller's Failure.
 */
#include "cli/input.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "common/terminal.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

// The copy failed: reading the input or writing its copy, which the reason tells apart, or the
// input was longer than a copy may be; the folder is named, since it may be the one to blame.
void tell_uncopied(const std::string &input, const std::string &folder, bool over_limit, Failure &failure) {
  // Shifting SPOOL_LIMIT right by 30 gives the limit in whole GiB for the message.
  std::string reason = over_limit ? "longer than " + std::to_string(SPOOL_LIMIT >> 30) +
                                        " GiB, more than a report read once may be: give it as a file"
                                  : failure_reason();
  reason += " (copying it into " + shown_name(folder.empty() ? temporary_folder() : folder) + ")";
  tell(failure, input, reason);
}

}  // namespace

ReportInput::~ReportInput() {
  if (file_ != nullptr) std::fclose(file_);
  if (!copy_.empty()) remove_spool(copy_);
}

std::FILE *ReportInput::take() {
  std::FILE *f = file_;
  file_ = nullptr;
  return f;
}

bool ReportInput::open(const std::string &given, bool standard_input, const char *base, bool make,
                       const std::string &shown, Failure &failure) {
  // A null base leaves folder empty, which names the system's temporary folder, and an empty base
  // becomes ".".
  std::string folder = base == nullptr ? std::string() : *base != '\0' ? base : ".";
  // With no base there is nothing to make.
  make = make && base != nullptr;
  bool over_limit = false;
  if (standard_input) {
    if (make && !make_base(base, failure)) return false;
    copy_ = spool_standard_input(folder, &over_limit);
  } else {
    bool read_once = false;
    file_ = open_report(given.c_str(), &read_once);
    if (file_ == nullptr) {
      tell(failure, shown, failure_reason());
      return false;
    }
    // An ordinary file is read in place: nothing is copied and no folder is made.
    if (!read_once) return true;
    if (make && !make_base(base, failure)) return false;
    copy_ = spool(file_, folder, &over_limit);
    // The read-once original is closed once it is copied, and file_ is reset so the destructor
    // does not close it a second time.
    std::fclose(file_);
    file_ = nullptr;
  }
  if (copy_.empty()) {
    tell_uncopied(shown, folder, over_limit, failure);
    return false;
  }
  file_ = open_report(copy_.c_str());
  if (file_ == nullptr) {
    // The copy is the program's own: the message names what the user gave.
    tell(failure, shown, failure_reason());
    return false;
  }
  return true;
}

std::optional<ReportKind> ReportInput::kind(Failure &failure, const std::string &shown) {
  std::optional<ReportKind> kind = recognise_report(file_);
  if (!kind) tell(failure, shown, failure_reason());
  return kind;
}

bool make_base(const char *path, Failure &failure) {
  std::string part = path;
  std::string first_failed;
  std::string reason;
  for (std::size_t i = 1; i < part.size(); ++i) {
    if (!is_separator(part[i]) || is_separator(part[i - 1])) continue;
    if (!make_folder(part.substr(0, i).c_str()) && first_failed.empty()) {
      first_failed = part.substr(0, i);
      reason = failure_reason();
    }
  }
  if (make_folder(part.c_str())) return true;
  if (first_failed.empty()) {
    first_failed = part;
    reason = failure_reason();
  }
  tell(failure, first_failed, reason);
  return false;
}

}  // namespace modalyx
