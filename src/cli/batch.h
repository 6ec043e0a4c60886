// One run of the command-line form over its reports: the reports in turn, each with its folder, its
// files and its record, and the exit status of them all.
#pragma once

#include "cli/options.h"

namespace modalyx {

// Runs the reports of the command line as read; the exit status. dropped: the reports were dropped
// onto the program in Explorer, and each report's files go beside it.
int run_batch(Options options, bool dropped);

}  // namespace modalyx
