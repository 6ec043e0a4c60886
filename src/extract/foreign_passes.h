// Another solver's report read for the survey, beside the passes over this solver's own: the
// reader reads the report whole into its tables (foreign_report.h) and tells the listener what it
// found through the passes' own interface (listener.h), so that every figure, note and writer of
// the survey works on it as on a report of this solver. It writes no file of the passes.
#pragma once

#include <cstdio>

#include "extract/foreign_report.h"
#include "extract/listener.h"

namespace modalyx {

// What became of the reading.
struct ForeignRun {
  int steps = 0;              // frequency steps the report holds (counted to its end)
  bool step_found = false;    // the step asked for is among them
  bool complex_step = false;  // it is a complex frequency step, which gives no effective masses
  bool read_failed = false;   // a read error ended the reading (errno says why)
};

// Reads the report of kind (calculix or mystran) from in, at its start, taking its step-th
// frequency step (1-based), and tells listener (when given) what it holds.
ForeignRun read_foreign(std::FILE *in, ReportKind kind, int step, PassListener *listener);

// The solver's name as records give it: "NE/Nastran", "CalculiX", "MYSTRAN".
const char *solver_name(ReportKind kind);

}  // namespace modalyx
