// The run: the dialogue, and the one call by which the command-line form runs the passes on a
// report. Both share the sequence of passes.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "extract/foreign_report.h"
#include "extract/listener.h"

namespace modalyx {

// How the program speaks, chosen once at the start: the dialogue's words and echo lines on standard
// output, or the command line's "modalyx: NAME: reason" on standard error without echo lines.
enum class Voice { dialogue, command };
void set_voice(Voice voice);

// A file written into a report's set beside the seven: its index in OUTPUT_FILES and its content.
struct ExtraOutput {
  int output = 0;
  std::string content;
};

// One report for the command-line form.
struct PassRequest {
  std::FILE *report = nullptr;       // open, at its start; closed by the run whatever happens
  std::string name;                  // the report as messages name it
  std::string folder;                // where its files go ("" the current folder)
  PassListener *listener = nullptr;  // told what the passes read; may be null
  // False: nothing is written, the passes run for the listener alone (a summary without files, the
  // baseline) and the joined tables are not built.
  bool keep_files = true;
  // Who printed the report (foreign_report.h): this solver's report goes through the passes and
  // gets the seven files; another solver's is read by its reader, for the listener and the extras
  // alone, its frequency step-th step (1-based).
  ReportKind kind = ReportKind::own;
  int step = 1;
  // Called after the passes, while the set is still open: the further files of the report, made
  // from what the listener was told. A set the caller began (begin_set) is ended by the run, with
  // these files in it.
  std::function<std::vector<ExtraOutput>()> extras;
};

// What became of it.
struct PassResult {
  bool ran = false;     // the passes ran
  bool failed = false;  // a file did not open, was refused, or failed to be written or renamed
  std::string file;     // the first failure: the file it concerns, as told
  std::string reason;   // and the system's reason
};

// Runs the passes on one report: resets the run's state, opens the outputs (as a set of its own
// in folder unless the caller began one), runs the passes, writes the extras, closes every file
// and ends the set, renaming it into place only when nothing failed. Every failure is told as it
// happens; the first is in the result.
PassResult run_report_passes(const PassRequest &request);

// The report the passes are reading now, as messages name it; null between reports.
const char *report_in_progress();

// The dialogue: banner, report name, files, passes, output list and key wait. Returns the exit status.
int run();

// The exit status, once standard output has been checked like every other output: a failed write
// of it is told once on standard error and gives 1.
int finish(int status);

// Keeps the reason of a failed write to standard output, right after the write, for finish() to
// tell: by then errno may hold the reason of something else. failed: the write said so itself (a
// write past stdio leaves no error on the stream).
void note_standard_output(bool failed = false);

}  // namespace modalyx
