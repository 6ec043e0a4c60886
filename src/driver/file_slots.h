// The program's open files and their names, shared by the driver and every pass.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "common/outputs.h"
#include "platform/platform.h"

namespace modalyx {

constexpr int FILE_SLOTS = 20;  // slots in the file table; 0 to 7 are used
constexpr int NAME_SIZE = 260;  // a name typed in the dialogue holds at most NAME_SIZE - 1 characters

constexpr int SLOT_INPUT = 0;       // the solver report, read in binary mode
constexpr int SLOT_FN = 1;          // "fn.out"
constexpr int SLOT_MASS = 2;        // "mass.out"
constexpr int SLOT_MEM = 3;         // "mem.out", written, then re-read
constexpr int SLOT_PF = 4;          // "pf.out"
constexpr int SLOT_FN_MEM = 5;      // "fn_mem.out"
constexpr int SLOT_FN_MEM_U = 6;    // "fn_mem_u.out"
constexpr int SLOT_FN_MEM_386 = 7;  // "fn_mem_386.out"

// The fixed output names of slots 1 to 7.
inline constexpr const auto &OUTPUT_NAMES = OUTPUT_FILES;

extern std::array<std::FILE *, FILE_SLOTS> file_slots;
// Names as the file system takes them: the command-line form's paths are not held to NAME_SIZE.
extern std::array<std::array<char, PATH_SIZE>, FILE_SLOTS> file_names;

// Where the passes' progress and echo lines go: standard output in the dialogue, nowhere (nullptr)
// in the command-line form, which prints a summary instead.
extern std::FILE *console;
// Where failures are told: standard output in the dialogue, standard error in the command-line form.
extern std::FILE *messages;
// Set by the command-line form: a failure is told as "modalyx: NAME: reason", with the system's reason.
extern bool command_form;

// Writes text to the console; nothing when there is none. On a terminal, control characters that
// came in with a report line or a typed name are shown visibly (^[), not sent.
void say(const char *text);

// Set by any failure detected after the files were opened; the run then ends with status 1.
extern bool run_failed;

// Tells a failure in the command-line form's one form: "modalyx: <name>: <reason>". A name that
// could act on the terminal is shown quoted and escaped (shown_name); a name inside the reason
// must be passed through shown_name by the caller.
void tell_reason(const char *name, const char *reason);

// The name and reason of the first failure told by tell_reason since the last reset_file_slots;
// empty when none.
extern std::string first_failure_name;
extern std::string first_failure_reason;

// Writes a dialogue message as it is, or with its control characters shown visibly on a terminal.
void tell_text(const std::string &text);

// Tells a failure of a file call just made: " Failed to <what> file: <name> \n" in the dialogue,
// "modalyx: <name>: <the system's reason>" in the command-line form.
void tell_failure(const char *what, const char *name);

// Tells a failure of a file call like tell_failure; while a set of outputs is being written, the
// command-line form adds that the folder's earlier files were kept.
void tell_file_failure(const char *what, const char *name);

// Tells the failure (as tell_file_failure) and marks the run as failed.
void report_failure(const char *what, const char *name);

// Closes the slot if it is open; a write or close that failed is reported by the slot's name.
void close_slot(int slot);

// Writes text to the slot's file; does nothing when the slot is empty.
void put_slot(int slot, const char *text);

// Opens name in folder (the current folder when empty) for writing, its path in path; a failure is
// reported and gives null. While a set of outputs is being written, name is one of the set's
// outputs and gets its temporary.
std::FILE *open_in_folder(const char *folder, const char *name, std::array<char, PATH_SIZE> &path);

// Opens the output of the slot, written and closed, for reading: while a set of outputs is being
// written, its temporary.
std::FILE *reopen_slot(int slot);

// Writes size bytes to an output file; a failure is told when it is closed, with the reason the
// failed write had.
void put_bytes(std::FILE *f, const char *data, std::size_t size);

// Closes an output file; a write or close that failed is reported by its path, with the reason of
// the first failed write (a full disk: "No space left on device").
// False when anything failed.
bool close_in_folder(std::FILE *f, const char *path);

// Closes and empties the file table and clears the failure flag.
void reset_file_slots();

}  // namespace modalyx
