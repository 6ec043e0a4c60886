// Opening a report for its passes: an ordinary file as it is; standard input, and a report that can
// be read only once (a pipe, "<(zcat r.gz)"), as a copy that can be read from its start again, since
// the passes go through the report more than once.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "cli/failure.h"
#include "extract/foreign_report.h"

namespace modalyx {

class ReportInput {
 public:
  ReportInput() = default;
  ReportInput(const ReportInput &) = delete;
  ReportInput &operator=(const ReportInput &) = delete;
  // Closes the report if it was not taken, and removes its copy.
  ~ReportInput();

  // Opens the report given (standard input when standard_input is set); false when it could not
  // be (told as shown, the name messages give it). base is the folder to copy into, made first
  // when make is set (DIR under -o), or nullptr for the system's temporary folder.
  bool open(const std::string &given, bool standard_input, const char *base, bool make, const std::string &shown,
            Failure &failure);

  // The open report, handed over: its new owner closes it.
  std::FILE *take();

  // Who printed the report, by its content; nothing when it could not be read back to its start
  // (told as shown).
  std::optional<ReportKind> kind(Failure &failure, const std::string &shown);

  // True when the report is read from a copy: it came from standard input or a pipe, and has no
  // file of its own that could be named again later.
  bool copied() const { return !copy_.empty(); }

 private:
  std::FILE *file_ = nullptr;
  std::string copy_;  // the copy's path; empty when there is none
};

// Creates the folder and any missing folder above it, following links: the folder a user names
// may be one. A failure is told at the first folder that could not be made.
bool make_base(const char *path, Failure &failure);

}  // namespace modalyx
