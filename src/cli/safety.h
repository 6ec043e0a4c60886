// Creating an output truncates it: before anything is made, every output path of the run is checked
// against every report, by identity, so that no report is ever overwritten by an output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/extras.h"

namespace modalyx {

struct SafetyCheck {
  const std::vector<std::string> &reports;  // as given; "-" (standard input) has no file to protect
  const std::vector<std::string> &folders;  // each report's folder for its files ("" the current one)
  const std::vector<std::string> &bases;    // each report's base folder, where a piped report is copied
  const std::optional<std::string> &baseline;
  const std::vector<ExtraFile> &extras;    // the files each report gets beside the seven
  const std::optional<std::string> &page;  // --html FILE: the study page
  bool report_files = true;                // the reports' files are written (not --summary-only)
};

// The program's own files in a folder (its lock and record, the temporaries of a set, a piped
// report's copy) are in the check as well: a report that is one of them, or that is named like them
// in a folder the run writes into, would be overwritten or removed by the clean-up of a killed run.
// The study page is checked as an output of its own, its folder as one the run writes into.
// Every clash is told ("modalyx: REPORT: would be overwritten by ..."); false when there was one.
bool reports_are_safe(const SafetyCheck &check);

}  // namespace modalyx
