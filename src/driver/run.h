// The run: the dialogue form, the command-line form, and the sequence of passes both share.
#pragma once

namespace modalyx {

// Opens the report named in file_names[SLOT_INPUT] (unless slot 0 holds it already) and the seven
// outputs in folder (the current folder when empty), runs the passes and closes every file. The
// outputs are written as a set (output_set.h): into the caller's set when it began one, else into
// a set of its own in folder, renamed into place at the end unless a failure was reported. False
// when a file did not open or an output is the report itself (the console says which); then no
// pass ran.
bool run_passes(const char *folder = "");

// Returns all program-wide state to its start, so that run_passes can run again in one process.
void reset_run_state();

// The dialogue: banner, report name, files, passes, output list and key wait. Returns the exit status.
int run();

// The exit status, once standard output has been checked like every other output: a failed write
// of it is told once on standard error and gives 1.
int finish(int status);

// Keeps the reason of a failed write to standard output, right after the write, for finish() to
// tell: by then errno may hold the reason of something else. failed: the write said so itself (a
// write past stdio leaves no error on the stream).
void note_standard_output(bool failed = false);

// The command-line form: modalyx [--output-dir DIR] REPORT..., --help, --version. args[0] is the
// program. Returns the exit status.
int run_command(int count, char **args);

}  // namespace modalyx
