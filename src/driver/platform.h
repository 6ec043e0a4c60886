// Everything that differs between Windows and POSIX: file names and modes, file identity, folders,
// the console and its key wait, and the program's arguments.
#pragma once

#include <cstddef>
#include <cstdio>

namespace modalyx {

// Opens the report for reading without newline translation; a folder is refused (null).
std::FILE *open_report(const char *name);

// Creates or truncates an output file for writing in text mode.
std::FILE *open_output(const char *name);

// Opens a file the program wrote earlier for reading without newline translation.
std::FILE *open_reading(const char *name);

// Moves the report's read position to offset (beyond 2 GiB too); false when it cannot.
bool seek_report(std::FILE *f, long long offset);

// True when name exists and is the very file open in f (a link to it included).
bool same_file(std::FILE *f, const char *name);

// Creates the folder when it does not exist; true when it exists afterwards.
bool make_folder(const char *name);

// The first occurrence of needle in [text, text + length), or nullptr.
const char *find_bytes(const char *text, std::size_t length, const char *needle, std::size_t needle_length);

// The last byte c in [text, text + length), or nullptr.
const char *find_last_byte(const char *text, std::size_t length, char c);

// True when standard output is a console (a terminal).
bool stdout_is_console();

// Unbuffered standard output on a console, so each message shows at once; fully buffered otherwise.
// A reader of standard output that goes away no longer ends the run (its writes fail instead).
void setup_console();

// Waits for one key at the console itself, without echo, after dropping keys typed ahead; returns
// at once when there is no console. A signal that ends or stops the program during the wait gives
// the terminal its mode back first, and a continued wait takes its own mode again.
void wait_for_key();

// The program's arguments as UTF-8 (on Windows taken from the UTF-16 command line); argv as given
// elsewhere. Returns the count and sets *args.
int program_arguments(int argc, char **argv, char ***args);

}  // namespace modalyx
