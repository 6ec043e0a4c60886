// Everything that differs between Windows and POSIX: file names and modes, file identity, folders,
// the console and its key wait, and the program's arguments. One implementation per system
// (platform_posix.cpp, platform_win32.cpp; the build takes the system's own), and platform.cpp for
// what both share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace modalyx {

// Room for a path the file system accepts; longer ones are refused by the system itself.
constexpr int PATH_SIZE = 4096;

// What identifies a file whatever name or link leads to it: device and inode, or on Windows the
// volume serial number and the file index.
struct file_id {
  unsigned long long volume;
  unsigned long long index;
};

// Opens the report for reading without newline translation; a folder is refused (null).
std::FILE *open_report(const char *name);

// open_report, and *read_once tells of the report opened what reads_once would.
std::FILE *open_report(const char *name, bool *read_once);

// Creates or truncates an output file for writing in text mode.
std::FILE *open_output(const char *name);

// Opens a file the program wrote earlier for reading without newline translation.
std::FILE *open_reading(const char *name);

// Moves the report's read position to offset (beyond 2 GiB too); false when it cannot.
bool seek_report(std::FILE *f, long long offset);

// True when name exists and is the very file open in f (a link to it included).
bool same_file(std::FILE *f, const char *name);

// The identity of the file that name leads to; false when there is none.
bool identify_file(const char *name, file_id *id);

// The identity of the entry name itself, a link not followed; false when there is none.
bool identify_entry(const char *name, file_id *id);

// The identity of the folder that holds the file's one name: true when no other name leads to the
// file (a single link) and the folder of its full path, links worked out, is known. False when the
// file has several links, cannot be looked at, or the system does not tell (Windows).
bool folder_of_only_name(const char *name, file_id *folder);

// Creates the folder when it does not exist; true when it exists afterwards.
bool make_folder(const char *name);

// A folder the run writes into, opened once so that its files are named relative to it: a link
// swapped in for it, or for a folder on the way to it, after it was opened is not followed. On
// Windows the folder is held open without delete sharing, so that it cannot be renamed or
// replaced while it is held, and its files are named by its path.
struct folder_handle {
  int fd = -1;                         // the folder (POSIX)
  void *handle = nullptr;              // the folder held open (Windows)
  int lock_fd = -1;                    // the folder's lock file, when locked (POSIX)
  bool lock_read_only = false;         // the lock file is another's and was opened for reading alone
  long long lock_size = -1;            // its size once locked, or -1 when not known
  bool made = false;                   // enter_folder made it: nothing of an earlier run is in it
  void *lock_handle = nullptr;         // (Windows)
  std::array<char, PATH_SIZE> path{};  // the folder's path as opened (Windows names files by it)
};

// Opens the folder of that path ("" is the current folder), following links: the folder a user
// names may be one.
bool open_folder(const char *path, folder_handle *folder);

// Makes the folder name inside parent when it is missing and opens it, never through a link:
// a link or a file in its place fails with ENOTDIR.
bool enter_folder(const folder_handle &parent, const char *name, folder_handle *folder);

// Closes the folder and gives up its lock.
void close_folder(folder_handle *folder);

// Takes the lock of the folder, held on the file name inside it (created when missing, never
// through a link) until the folder is closed. Does not wait: a lock held by another process
// fails with EWOULDBLOCK. Whatever else stands at name is never opened and fails so that the
// caller can say what it is: ELOOP for a link, EISDIR for a folder, ENXIO for a FIFO, a socket or a
// device. A file of another user that this one may only read is locked all the same
// (lock_read_only); its content cannot be changed then.
bool lock_folder(folder_handle *folder, const char *name, int tries = 0);

// Removes the folder's lock file while it is still held, when it is empty (it records no report),
// so that a run without -o leaves nothing of its own beside the files. Windows keeps it, hidden.
// Safe to call from a signal handler.
void drop_lock_file(const folder_handle &folder, const char *name);

// The locked file's content, at most size - 1 bytes and a zero; false when it cannot be read.
bool read_lock_file(const folder_handle &folder, char *text, std::size_t size);

// Replaces the locked file's content with text.
bool write_lock_file(const folder_handle &folder, const char *text);

// True when a name in the folder begins with prefix (or the folder cannot be listed).
bool folder_has_prefix(const folder_handle &folder, const char *prefix);

// Looks at the entry name in the folder without opening it or following a link. 0 when it is
// missing (*exists false) or can be replaced by a rename (a file, a link, a FIFO); otherwise the
// reason as an errno value: EISDIR for a folder, EACCES for a file that may not be written.
int look_at_entry(const folder_handle &folder, const char *name, bool *exists);

// True when the entry name in the folder is a device (/dev/null), which a rename would replace:
// a file the user names is never put in its place. Never on Windows, whose devices are no entries.
bool is_device_entry(const folder_handle &folder, const char *name);

// Creates the file name in the folder for writing in text mode; fails when anything of that
// name exists (a link or a FIFO planted there is never opened).
std::FILE *create_in_folder(const folder_handle &folder, const char *name);

// Opens the file name in the folder for reading without newline translation, never through a link.
std::FILE *read_in_folder(const folder_handle &folder, const char *name);

// Renames from to to in the folder, replacing to (the entry itself, never what a link there
// leads to).
bool rename_in_folder(const folder_handle &folder, const char *from, const char *to);

// Removes the file name from the folder; true when it is gone (or never was). Safe to call from a
// signal handler.
bool remove_in_folder(const folder_handle &folder, const char *name);

// The report's full path with every link and "." or ".." worked out; false when there is none.
bool canonical_path(const char *name, std::array<char, PATH_SIZE> &path);

// Adds cleanup to what runs when an interrupt (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl+C, Ctrl+Break
// or a console closed on Windows) would end the program. One handler does all clean-up, whatever
// the run holds (a piped report's copy, a set's temporaries and lock file): it runs every clean-up
// added, then the signal takes the action it had before (the program ends). A clean-up is added
// once and stays for the rest of the run; it must be safe to call from a signal handler, and does
// nothing when there is nothing of its own to remove. A signal the program was started with
// ignored stays ignored. Each call puts the handler back where another has replaced it since.
void watch_interrupts(void (*cleanup)());

// Holds interrupts back (true) while files are renamed, then lets a held one take effect (false).
void hold_interrupts(bool hold);

// The calls an output set makes on its folder, behind one interface: the system's own
// (host_folder_system) in the program, a file system of a test's own where a test must make one of
// them fail, on any system. Each does what the function of the same name above does; the
// interrupts are among them because a set changes its folder while they are held.
class folder_system {
 public:
  virtual ~folder_system() = default;
  virtual bool lock_folder(folder_handle *folder, const char *name) = 0;
  virtual void close_folder(folder_handle *folder) = 0;
  // This and remove_in_folder are safe to call from a signal handler.
  virtual void drop_lock_file(const folder_handle &folder, const char *name) = 0;
  virtual bool read_lock_file(const folder_handle &folder, char *text, std::size_t size) = 0;
  virtual bool write_lock_file(const folder_handle &folder, const char *text) = 0;
  virtual bool folder_has_prefix(const folder_handle &folder, const char *prefix) = 0;
  virtual int look_at_entry(const folder_handle &folder, const char *name, bool *exists) = 0;
  virtual std::FILE *create_in_folder(const folder_handle &folder, const char *name) = 0;
  virtual std::FILE *read_in_folder(const folder_handle &folder, const char *name) = 0;
  virtual bool rename_in_folder(const folder_handle &folder, const char *from, const char *to) = 0;
  virtual bool remove_in_folder(const folder_handle &folder, const char *name) = 0;
  virtual void watch_interrupts(void (*cleanup)()) = 0;
  virtual void hold_interrupts(bool hold) = 0;
};

// The system's own folder calls.
folder_system &host_folder_system() noexcept;

// Opens what is closed of standard input, output and error on the null device, so that no file the
// program opens takes their place.
void open_standard_streams();

// The system's reason for the last failure of a call here or in the C library, as the system words
// it ("No such file or directory"). errno is the one record of it on every system: each call here
// that fails sets it (on Windows to the system's own reason where it has one), so that the reason
// is always that of the failure told, never of an earlier one.
const char *failure_reason();

// Compares two names as the file system does: byte for byte, or ignoring case on Windows.
int compare_names(const char *a, std::size_t a_length, const char *b, std::size_t b_length);

// How paths are written and when two folder names are one folder: what the command-line form plans
// its folders by. A value, so that the plan can be tried with another system's rules anywhere.
struct path_rules {
  bool backslash_separates;  // '\\' separates folders as '/' does
  bool drive_letters;        // a path may begin with a drive, "C:"
  // Windows' names: trailing dots and blanks are no part of a name, device names (con, nul, com1,
  // ...) are taken whatever the extension, and case is ignored.
  bool windows_names;
  // The name in one case as the file system folds it, where it ignores case; null where it does not.
  std::string (*fold_case)(std::string_view name);
};

// This system's rules.
path_rules host_path_rules();

// True when c separates folders in this system's paths.
bool is_separator(char c);

// folder/name, or the name alone when folder is empty (the current folder); no separator is added
// after one that ends the folder.
std::string join_path(std::string_view folder, std::string_view name);

// The first occurrence of needle in [text, text + length), or nullptr.
const char *find_bytes(const char *text, std::size_t length, const char *needle, std::size_t needle_length);

// The last byte c in [text, text + length), or nullptr.
const char *find_last_byte(const char *text, std::size_t length, char c);

// True when standard output is a console (a terminal).
bool stdout_is_console();

// Writes size bytes to f after what f holds, in one call to the system where it can, so that a
// record of any size leaves whole (stdio cuts a long one at its buffer). An output made
// non-blocking whose reader is slow takes the rest once it has room again: a full pipe is waited
// out, never a failure. False, with errno set, when the write failed.
bool write_at_once(std::FILE *f, const char *data, std::size_t size);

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

// Standard input without newline translation: Windows' text mode would turn CR LF into LF and end
// the input at a Ctrl+Z. Nothing to do elsewhere.
void binary_standard_input();

// How many processes share this program's console: 1 when the system made the console for this
// program alone, as for a report dropped onto it. 0 without a console, and everywhere but Windows.
int console_process_count();

// The file name of the program that started this one ("explorer.exe"); empty when it is not known
// (it has ended, or the system does not tell, as everywhere but Windows).
std::string parent_program();

// True when standard output and standard error both go to the console.
bool output_on_console();

// True when the open file cannot be read from its start again: a pipe or FIFO ("<(zcat r.gz)"), a
// socket, a terminal or other device, or any file whose read position does not move.
bool reads_once(std::FILE *f);

// True when the path leads to something that is read once, as reads_once tells of an open file: a
// pipe or FIFO ("<(zcat r.gz)", /dev/stdin from a pipe), a socket or a device. Nothing is opened.
bool names_a_pipe(const char *path);

// Copies what is left to read in f, byte for byte, into a new file in folder (the system's
// temporary folder when empty) and returns the new file's name. Empty when that failed: then
// failure_reason says why and no file is left. The file stays until remove_spool, and goes at the
// latest when the program ends or an interrupt ends it (watch_interrupts). While it is there this
// run holds it (a lock, on Windows a handle that shares no deletion), so that another run never
// takes it for the copy of a killed run: the copies in folder that no live run holds are removed
// before a new one is made, however new they are.
// A copy stops at SPOOL_LIMIT bytes (*over_limit is then set): an endless stream (/dev/zero, yes)
// must not fill the disk, and a report read once is far smaller (the passes read no more than a
// few GiB of any input).
std::string spool(std::FILE *f, const std::string &folder, bool *over_limit = nullptr);
constexpr unsigned long long SPOOL_LIMIT = 4ULL << 30;

// The files that the removal of killed runs' copies leaves alone whatever their names: the run's
// reports, which a user may have named like a copy. The list is asked for when the first copy is
// made, so that a run that makes none looks at no report for it; an empty function clears it.
void spare_from_clean_up(std::function<std::vector<file_id>()> files);
bool spared_from_clean_up(const file_id &file);

// spool for standard input, read without newline translation.
std::string spool_standard_input(const std::string &folder, bool *over_limit = nullptr);

// Removes a file that spool made, now; a name spool did not give is left alone.
void remove_spool(const std::string &path);

// The system's temporary folder, as spool uses it: TMPDIR or /tmp, on Windows the folder
// GetTempPath names; empty when the system does not say (failure_reason says why).
std::string temporary_folder();

}  // namespace modalyx
