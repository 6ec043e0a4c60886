// Every call that differs between Windows and POSIX lives here: file names and modes, file identity,
// folders, the console, the key wait, the program's arguments, how the program was started, input
// copied to a file of its own, and two byte searches that only the C libraries of POSIX systems
// provide.
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which they need
#include <shellapi.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace modalyx {
namespace {

std::array<char, 1 << 16> stdout_buffer;  // standard output when it is a file or a pipe

#ifndef _WIN32
// The terminal being waited on, its mode before the wait and the wait's own mode, for the handlers.
volatile std::sig_atomic_t tty_fd = -1;
volatile std::sig_atomic_t tty_waiting = 0;  // a continued wait takes its mode again
struct termios tty_saved;
struct termios tty_wait;

// Every catchable signal whose default action ends the process, the real-time ones aside.
constexpr int ENDING_SIGNALS[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGABRT, SIGSEGV, SIGFPE,  SIGILL,
#ifdef SIGBUS
    SIGBUS,
#endif
#ifdef SIGTRAP
    SIGTRAP,
#endif
#ifdef SIGSYS
    SIGSYS,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef __linux__  // elsewhere SIGIO and SIGPWR are ignored by default, and SIGSTKFLT is Linux's own
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#endif
};
// The signals that stop the process by default (SIGSTOP cannot be caught).
constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The signals handled during the wait: those of the lists, SIGCONT and the real-time signals that had
// their default action when the program started. A signal the caller chose to ignore stays ignored.
std::array<int, NSIG> wait_signals{};
std::size_t wait_signal_count = 0;
std::array<struct sigaction, NSIG> before_wait{};  // their actions, put back after the wait

// Only the terminal's foreground job changes its mode: elsewhere the change would be the shell's, or
// would stop the program for a SIGTTOU.
bool in_foreground() { return tcgetpgrp(tty_fd) == getpgrp(); }

using Handler = void (*)(int);

void install(int sig, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Every other signal waits for the handler, so that none sets a mode that this one undoes.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// An interrupted wait must not leave the user's terminal without echo.
void restore_and_end(int sig) {
  if (in_foreground()) tcsetattr(tty_fd, TCSANOW, &tty_saved);
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // taken once the handler returns and the signal is unblocked
}

// The wait goes on in its own mode once the program is continued in the foreground.
void resume_wait(int /*sig*/) {
  int error = errno;
  if (tty_waiting != 0 && in_foreground()) tcsetattr(tty_fd, TCSANOW, &tty_wait);
  errno = error;
}

// The shell gets the terminal back as it was while the program is stopped.
void restore_and_stop(int sig) {
  int error = errno;
  if (in_foreground()) tcsetattr(tty_fd, TCSANOW, &tty_saved);
  std::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  kill(getpid(), sig);  // the program stops here until continued
  install(sig, restore_and_stop);
  resume_wait(sig);
  errno = error;
}

// The handler a signal gets during the wait, or null for a signal the wait leaves alone.
Handler wait_handler(int sig) {
  auto is_sig = [sig](int s) { return s == sig; };
  if (std::any_of(std::begin(ENDING_SIGNALS), std::end(ENDING_SIGNALS), is_sig)) return restore_and_end;
#ifdef SIGRTMIN
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return restore_and_end;
#endif
  if (std::any_of(std::begin(STOP_SIGNALS), std::end(STOP_SIGNALS), is_sig)) return restore_and_stop;
  return sig == SIGCONT ? resume_wait : nullptr;
}
#endif

#ifdef _WIN32
constexpr int WIDE_NAME_SIZE = PATH_SIZE;  // UTF-16 units of a name; a byte becomes at most one unit
DWORD system_failure = 0;                  // a failed Windows call's error, for failure_reason; 0: see errno

// The name as UTF-16: as UTF-8 when it is valid UTF-8, else in the console's input code page when
// standard input is the console (a typed name), else in the ANSI code page.
// A name of MAX_PATH or more reaches the file system only as a full path behind "\\?\" (or
// "\\?\UNC\" for a share), which the system's limit of about 32,767 units then holds to.
bool lengthen(std::array<wchar_t, WIDE_NAME_SIZE> &wide) {
  if (wcslen(wide.data()) < MAX_PATH - 12 || wcsncmp(wide.data(), L"\\\\?\\", 4) == 0) return true;
  std::array<wchar_t, WIDE_NAME_SIZE> full;
  DWORD length = GetFullPathNameW(wide.data(), WIDE_NAME_SIZE, full.data(), nullptr);
  bool share = length >= 2 && full[0] == L'\\' && full[1] == L'\\';
  const wchar_t *prefix = share ? L"\\\\?\\UNC" : L"\\\\?\\";
  std::size_t skip = share ? 1 : 0;  // "\\server" becomes "\\?\UNC\server"
  std::size_t prefix_length = wcslen(prefix);
  if (length == 0 || prefix_length + length - skip >= WIDE_NAME_SIZE) return false;
  wmemcpy(wide.data(), prefix, prefix_length);
  wmemcpy(wide.data() + prefix_length, full.data() + skip, length - skip + 1);  // with its zero
  return true;
}

bool widen(const char *name, std::array<wchar_t, WIDE_NAME_SIZE> &wide) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), WIDE_NAME_SIZE) > 0)
    return lengthen(wide);
  DWORD mode = 0;
  UINT page = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ? GetConsoleCP() : CP_ACP;
  return MultiByteToWideChar(page, 0, name, -1, wide.data(), WIDE_NAME_SIZE) > 0 && lengthen(wide);
}

std::FILE *open_named(const char *name, const wchar_t *mode) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (widen(name, wide)) return _wfopen(wide.data(), mode);
  errno = ENAMETOOLONG;
  return nullptr;
}
#endif

}  // namespace

// Files: the report and re-read files without newline translation, outputs in text mode, so that on
// Windows each line feed written becomes CR LF. A folder is no report.
#ifdef _WIN32

std::FILE *open_report(const char *name) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (!widen(name, wide)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  DWORD attributes = GetFileAttributesW(wide.data());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return nullptr;
  }
  return _wfopen(wide.data(), L"rb");
}

std::FILE *open_output(const char *name) { return open_named(name, L"w"); }

std::FILE *open_reading(const char *name) { return open_named(name, L"rb"); }

bool seek_report(std::FILE *f, long long offset) { return _fseeki64(f, offset, SEEK_SET) == 0; }

namespace {
// Volume serial number and file index identify a file, whatever name or link leads to it.
bool identify_handle(HANDLE file, file_id *id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}
}  // namespace

bool identify_file(const char *name, file_id *id) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!widen(name, wide)) return false;
  HANDLE file = CreateFileW(wide.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = identify_handle(file, id);
  CloseHandle(file);
  return known;
}

bool same_file(std::FILE *f, const char *name) {
  file_id open{};
  file_id other{};
  return identify_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), &open) && identify_file(name, &other) &&
         open.volume == other.volume && open.index == other.index;
}

bool identify_entry(const char *name, file_id *id) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!widen(name, wide)) return false;
  HANDLE file = CreateFileW(wide.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = identify_handle(file, id);
  CloseHandle(file);
  return known;
}

namespace {
// The path of name in the folder, as UTF-16.
bool wide_in_folder(const folder_handle &folder, const char *name, std::array<wchar_t, WIDE_NAME_SIZE> &wide) {
  std::array<char, PATH_SIZE> path;
  int n = std::snprintf(path.data(), path.size(), "%s\\%s", folder.path.data(), name);
  if (n < 0 || static_cast<std::size_t>(n) >= path.size() || !widen(path.data(), wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// A Windows failure as errno, for the callers that tell errno values apart, and for failure_reason.
void take_failure() {
  system_failure = GetLastError();
  switch (system_failure) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_LOCK_VIOLATION:
      errno = EWOULDBLOCK;
      break;
    default:
      errno = EACCES;
      break;
  }
}

// The folder held open without delete sharing: it cannot be renamed, removed or replaced by a
// junction while it is held, which is what openat gives elsewhere.
bool hold_folder(const wchar_t *wide, DWORD flags, folder_handle *folder) {
  HANDLE h = CreateFileW(wide, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    take_failure();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  bool real =
      GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
  if (!real) {
    CloseHandle(h);
    system_failure = 0;
    errno = ENOTDIR;
    return false;
  }
  folder->handle = h;
  return true;
}
}  // namespace

bool open_folder(const char *path, folder_handle *folder) {
  *folder = folder_handle{};
  std::snprintf(folder->path.data(), folder->path.size(), "%s", *path != '\0' ? path : ".");
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (!widen(folder->path.data(), wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return hold_folder(wide.data(), 0, folder);
}

bool enter_folder(const folder_handle &parent, const char *name, folder_handle *folder) {
  *folder = folder_handle{};
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (!wide_in_folder(parent, name, wide)) return false;
  folder->made = CreateDirectoryW(wide.data(), nullptr) != 0;
  if (!folder->made && GetLastError() != ERROR_ALREADY_EXISTS) {
    take_failure();
    return false;
  }
  std::snprintf(folder->path.data(), folder->path.size(), "%s\\%s", parent.path.data(), name);
  return hold_folder(wide.data(), FILE_FLAG_OPEN_REPARSE_POINT, folder);
}

void close_folder(folder_handle *folder) {
  if (folder->lock_handle != nullptr) CloseHandle(folder->lock_handle);  // gives up the lock
  if (folder->handle != nullptr) CloseHandle(folder->handle);
  *folder = folder_handle{};
}

bool lock_folder(folder_handle *folder, const char *name, int /*tries*/) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (!wide_in_folder(*folder, name, wide)) return false;
  HANDLE h = CreateFileW(wide.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    take_failure();
    return false;
  }
  // A byte far beyond the content: a lock on Windows keeps others from reading what it covers.
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7fffffff;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    take_failure();
    system_failure = 0;
    errno = EWOULDBLOCK;
    CloseHandle(h);
    return false;
  }
  folder->lock_handle = h;
  return true;
}

// The lock file is held open without delete sharing; hidden, it stays.
void drop_lock_file(const folder_handle & /*folder*/, const char * /*name*/) {}

bool read_lock_file(const folder_handle &folder, char *text, std::size_t size) {
  OVERLAPPED at{};
  DWORD got = 0;
  if (!ReadFile(folder.lock_handle, text, static_cast<DWORD>(size - 1), &got, &at) &&
      GetLastError() != ERROR_HANDLE_EOF)
    return false;
  text[got] = '\0';
  return true;
}

bool write_lock_file(const folder_handle &folder, const char *text) {
  OVERLAPPED at{};
  DWORD length = static_cast<DWORD>(std::strlen(text));
  DWORD done = 0;
  if (!WriteFile(folder.lock_handle, text, length, &done, &at) || done != length) return false;
  LARGE_INTEGER end{};
  end.QuadPart = length;
  return SetFilePointerEx(folder.lock_handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(folder.lock_handle);
}

bool folder_has_prefix(const folder_handle &folder, const char *prefix) {
  std::array<char, 64> pattern;
  std::snprintf(pattern.data(), pattern.size(), "%s*", prefix);
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!wide_in_folder(folder, pattern.data(), wide)) return true;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide.data(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_FILE_NOT_FOUND;
  FindClose(search);
  return true;
}

int look_at_entry(const folder_handle &folder, const char *name, bool *exists) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  *exists = false;
  if (!wide_in_folder(folder, name, wide)) return ENAMETOOLONG;
  DWORD attributes = GetFileAttributesW(wide.data());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD failure = GetLastError();
    return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ? 0 : EACCES;
  }
  *exists = true;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  return 0;
}

namespace {
std::FILE *open_in_folder_as(const folder_handle &folder, const char *name, DWORD access, DWORD creation, int flags,
                             const char *mode) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (!wide_in_folder(folder, name, wide)) return nullptr;
  // Delete sharing, so that an interrupt can remove a file still open.
  HANDLE h = CreateFileW(wide.data(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    take_failure();
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE *f = _fdopen(fd, mode);
  if (f == nullptr) _close(fd);
  return f;
}
}  // namespace

std::FILE *create_in_folder(const folder_handle &folder, const char *name) {
  return open_in_folder_as(folder, name, GENERIC_WRITE, CREATE_NEW, _O_WRONLY | _O_TEXT, "w");
}

std::FILE *read_in_folder(const folder_handle &folder, const char *name) {
  return open_in_folder_as(folder, name, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY, "rb");
}

bool rename_in_folder(const folder_handle &folder, const char *from, const char *to) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide_from;
  std::array<wchar_t, WIDE_NAME_SIZE> wide_to;
  system_failure = 0;
  if (!wide_in_folder(folder, from, wide_from) || !wide_in_folder(folder, to, wide_to)) return false;
  if (MoveFileExW(wide_from.data(), wide_to.data(), MOVEFILE_REPLACE_EXISTING)) return true;
  take_failure();
  return false;
}

bool remove_in_folder(const folder_handle &folder, const char *name) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!wide_in_folder(folder, name, wide)) return false;
  if (DeleteFileW(wide.data())) return true;
  DWORD failure = GetLastError();
  return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
}

bool canonical_path(const char *name, std::array<char, PATH_SIZE> &path) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  std::array<wchar_t, WIDE_NAME_SIZE> full;
  if (!widen(name, wide)) return false;
  DWORD length = GetFullPathNameW(wide.data(), WIDE_NAME_SIZE, full.data(), nullptr);
  if (length == 0 || length >= WIDE_NAME_SIZE) return false;
  return WideCharToMultiByte(CP_UTF8, 0, full.data(), -1, path.data(), static_cast<int>(path.size()), nullptr,
                             nullptr) > 0;
}

namespace {
void (*volatile interrupt_cleanup)() = nullptr;
CRITICAL_SECTION renaming;  // held while a set is renamed: the console's handler waits for it
bool renaming_made = false;

// Runs on a thread of its own when the console is interrupted or closed; the default handler then
// ends the program.
BOOL WINAPI clean_on_close(DWORD /*event*/) {
  EnterCriticalSection(&renaming);
  void (*cleanup)() = interrupt_cleanup;
  if (cleanup != nullptr) cleanup();
  LeaveCriticalSection(&renaming);
  return FALSE;
}
}  // namespace

void watch_interrupts(void (*cleanup)()) {
  if (!renaming_made) {
    InitializeCriticalSection(&renaming);
    renaming_made = true;
    SetConsoleCtrlHandler(clean_on_close, TRUE);
  }
  interrupt_cleanup = cleanup;
}

void hold_interrupts(bool hold) {
  if (!renaming_made) watch_interrupts(nullptr);
  if (hold)
    EnterCriticalSection(&renaming);
  else
    LeaveCriticalSection(&renaming);
}

void open_standard_streams() {
  const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  std::FILE *streams[] = {stdin, stdout, stderr};
  for (int i = 0; i < 3; ++i) {
    HANDLE h = GetStdHandle(kinds[i]);
    if (h != nullptr && h != INVALID_HANDLE_VALUE && _fileno(streams[i]) >= 0) continue;
    // Nothing to be done when even the null device cannot be opened: the stream stays closed.
    if (std::freopen("NUL", i == 0 ? "r" : "w", streams[i]) == nullptr) continue;
  }
}

bool make_folder(const char *name) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  system_failure = 0;
  if (!widen(name, wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (CreateDirectoryW(wide.data(), nullptr)) return true;
  DWORD failure = GetLastError();
  DWORD attributes = GetFileAttributesW(wide.data());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  system_failure = failure;
  return false;
}

const char *failure_reason() {
  if (system_failure == 0) return std::strerror(errno);
  static std::array<char, 512> text;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, system_failure, 0,
                                text.data(), static_cast<DWORD>(text.size()), nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) --length;
  text[length] = '\0';
  return length > 0 ? text.data() : "unknown failure";
}

int compare_names(const char *a, std::size_t a_length, const char *b, std::size_t b_length) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide_a;
  std::array<wchar_t, WIDE_NAME_SIZE> wide_b;
  int na = MultiByteToWideChar(CP_UTF8, 0, a, static_cast<int>(a_length), wide_a.data(), WIDE_NAME_SIZE);
  int nb = MultiByteToWideChar(CP_UTF8, 0, b, static_cast<int>(b_length), wide_b.data(), WIDE_NAME_SIZE);
  // The file system's own rule: case folded by the system's table, not by the user's locale.
  return CompareStringOrdinal(wide_a.data(), na, wide_b.data(), nb, TRUE) - CSTR_EQUAL;
}

namespace {
// As the file system compares names ignoring case: each UTF-16 unit by the system's own table, not by
// the user's locale. A name that is not UTF-8 is read in the ANSI code page, as it would be opened.
std::string fold_windows_case(std::string_view name) {
  if (name.empty()) return std::string();
  int length = static_cast<int>(name.size());
  UINT page = CP_UTF8;
  int units = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
  if (units <= 0) {
    page = CP_ACP;
    units = MultiByteToWideChar(page, 0, name.data(), length, nullptr, 0);
  }
  if (units <= 0) return std::string(name);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(page, 0, name.data(), length, wide.data(), units);
  std::wstring upper(static_cast<std::size_t>(units), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), units, upper.data(), units, nullptr, nullptr,
                    0) != units)
    return std::string(name);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, upper.data(), units, nullptr, 0, nullptr, nullptr);
  std::string folded(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, upper.data(), units, folded.data(), bytes, nullptr, nullptr);
  return folded;
}
}  // namespace

path_rules host_path_rules() { return {true, true, true, fold_windows_case}; }

bool is_separator(char c) { return c == '/' || c == '\\'; }

const char *find_bytes(const char *text, std::size_t length, const char *needle, std::size_t needle_length) {
  if (needle_length == 0) return text;
  if (length < needle_length) return nullptr;
  const char *last = text + (length - needle_length);
  for (const char *p = text; p <= last; ++p) {
    p = static_cast<const char *>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p + 1, needle + 1, needle_length - 1) == 0) return p;
  }
  return nullptr;
}

const char *find_last_byte(const char *text, std::size_t length, char c) {
  for (const char *p = text + length; p != text;)
    if (*--p == c) return p;
  return nullptr;
}

bool stdout_is_console() { return _isatty(_fileno(stdout)) != 0; }

// Through stdio: its text mode gives the console and files the line ends they take.
bool write_at_once(std::FILE *f, const char *data, std::size_t size) {
  errno = 0;
  std::fwrite(data, 1, size, f);
  return std::fflush(f) == 0 && std::ferror(f) == 0;
}

// Raw console input events: nothing is echoed and the console's mode is never changed, so there is
// nothing to restore when the user interrupts the wait.
void wait_for_key() {
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  INPUT_RECORD record;
  DWORD count = 0;
  if (GetConsoleMode(in, &mode)) {
    // Keys typed ahead (the name's Enter and more) must not close the window before it is read.
    FlushConsoleInputBuffer(in);
    while (ReadConsoleInputA(in, &record, 1, &count) && count == 1) {
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_NUMLOCK ||
          key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN)
        continue;  // modifier keys alone are no key press
      break;
    }
  }
  CloseHandle(in);
}

namespace {
constexpr int MOST_ARGUMENTS = 16384;      // a Windows command line holds at most 32,767 units
constexpr int ARGUMENT_BYTES = 3 * 32768;  // each unit becomes at most three bytes of UTF-8
std::array<char *, MOST_ARGUMENTS + 1> utf8_args;
std::array<char, ARGUMENT_BYTES> utf8_bytes;
}  // namespace

int program_arguments(int argc, char **argv, char ***args) {
  *args = argv;
  int count = 0;
  LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return argc;
  std::size_t used = 0;
  int n = 0;
  for (; n < count && n < MOST_ARGUMENTS; ++n) {
    int room = static_cast<int>(utf8_bytes.size() - used);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[n], -1, utf8_bytes.data() + used, room, nullptr, nullptr);
    if (bytes <= 0) break;
    utf8_args[static_cast<std::size_t>(n)] = utf8_bytes.data() + used;
    used += static_cast<std::size_t>(bytes);
  }
  LocalFree(wide);
  if (n != count) return argc;
  utf8_args[static_cast<std::size_t>(n)] = nullptr;
  *args = utf8_args.data();
  return n;
}

void binary_standard_input() { _setmode(_fileno(stdin), _O_BINARY); }

int console_process_count() {
  std::array<DWORD, 4> ids;
  return static_cast<int>(GetConsoleProcessList(ids.data(), static_cast<DWORD>(ids.size())));
}

namespace {
// A parent that has ended may have left its number to a later process, which is no parent.
bool started_before_this(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return true;  // not to be asked, as an elevated program: taken as it is
  FILETIME created{}, own{}, unused1{}, unused2{}, unused3{};
  bool known = GetProcessTimes(process, &created, &unused1, &unused2, &unused3) &&
               GetProcessTimes(GetCurrentProcess(), &own, &unused1, &unused2, &unused3);
  CloseHandle(process);
  return !known || CompareFileTime(&created, &own) <= 0;
}
}  // namespace

std::string parent_program() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  std::array<char, 3 * MAX_PATH> name{};
  bool found = false;
  entry.dwSize = sizeof entry;
  for (BOOL more = parent != 0 && Process32FirstW(snapshot, &entry); more && !found;
       more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == parent)
      found = WideCharToMultiByte(CP_UTF8, 0, entry.szExeFile, -1, name.data(), static_cast<int>(name.size()), nullptr,
                                  nullptr) > 0;
  CloseHandle(snapshot);
  return found && started_before_this(parent) ? std::string(name.data()) : std::string();
}

bool output_on_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

bool reads_once(std::FILE *f) {
  int fd = _fileno(f);
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK || _lseeki64(fd, 0, SEEK_CUR) < 0;
}

namespace {
// With the list of spools at the end of the file; held is a descriptor kept open (and locked) for
// as long as the file is there, or -1.
void enlist_spool(const std::string &path, int held = -1);
constexpr const char *SPOOL_PREFIX = ".modalyx-input-";
constexpr long STALE_SECONDS = 10;  // a copy older than this whose run is gone is a killed run's

bool erase_file(const char *path) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  return widen(path, wide) && (DeleteFileW(wide.data()) || RemoveDirectoryW(wide.data()));
}

// Ctrl+C and Ctrl+Break reach the program as signals, handled on a thread of their own.
constexpr int SPOOL_SIGNALS[] = {SIGINT, SIGBREAK, SIGTERM};
std::array<void (*)(int), std::size(SPOOL_SIGNALS)> before_spool{};

void remove_spools();

// Removes the copies of killed runs from folder (ending in a separator): those that have not
// changed for a while and that no program holds open (a run holds its copy open while it reads it,
// and Windows removes no file that is open).
void clear_stale_spools(const std::string &folder) {
  std::array<wchar_t, WIDE_NAME_SIZE> pattern;
  if (!widen((folder + SPOOL_PREFIX + "*").c_str(), pattern)) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.data(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  auto ticks = [](const FILETIME &t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const unsigned long long stale = static_cast<unsigned long long>(STALE_SECONDS) * 10000000ULL;  // 100 ns ticks
  std::array<wchar_t, WIDE_NAME_SIZE> folder_wide;
  if (widen(folder.c_str(), folder_wide)) {
    do {
      if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
      if (ticks(now_time) - ticks(found.ftLastWriteTime) <= stale) continue;
      std::wstring path = std::wstring(folder_wide.data()) + found.cFileName;
      DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
  }
  FindClose(search);
}

void remove_spools_and_end(int sig) {
  remove_spools();
  for (std::size_t i = 0; i < std::size(SPOOL_SIGNALS); ++i)
    if (SPOOL_SIGNALS[i] == sig) std::signal(sig, before_spool[i]);
  std::raise(sig);
}

// Put on top of whatever handles each signal now, so that a handler set since the last spool (one
// removing files of its own) still runs after the removal.
void install_spool_handlers() {
  for (std::size_t i = 0; i < std::size(SPOOL_SIGNALS); ++i) {
    void (*current)(int) = std::signal(SPOOL_SIGNALS[i], remove_spools_and_end);
    if (current == SIG_IGN || current == SIG_ERR)
      std::signal(SPOOL_SIGNALS[i], current);
    else if (current != remove_spools_and_end)
      before_spool[i] = current;
  }
}
}  // namespace

std::string spool(std::FILE *f, const std::string &folder) {
  system_failure = 0;
  std::string base = folder;
  if (base.empty()) {
    std::array<wchar_t, MAX_PATH + 1> temp;
    std::array<char, 3 * (MAX_PATH + 1)> utf8;
    DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    if (length == 0 || length > MAX_PATH ||
        WideCharToMultiByte(CP_UTF8, 0, temp.data(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr,
                            nullptr) == 0) {
      system_failure = GetLastError();
      return {};
    }
    base = utf8.data();
  }
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  clear_stale_spools(base);
  static unsigned made = 0;  // spools made so far, for a name no other has
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  std::string path;
  HANDLE file = INVALID_HANDLE_VALUE;
  do {
    path = base + SPOOL_PREFIX + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++);
    if (!widen(path.c_str(), wide)) {
      errno = ENAMETOOLONG;
      return {};
    }
    file = CreateFileW(wide.data(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                       nullptr);
  } while (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS);
  if (file == INVALID_HANDLE_VALUE) {
    system_failure = GetLastError();
    return {};
  }
  enlist_spool(path);
  std::array<char, 1 << 16> block;
  bool copied = true;
  unsigned long long total = 0;
  for (std::size_t got = block.size(); copied && got == block.size();) {
    got = std::fread(block.data(), 1, block.size(), f);
    total += got;
    DWORD put = 0;
    if (total > SPOOL_LIMIT) {
      errno = EFBIG;
      copied = false;
    } else if (got > 0 && (!WriteFile(file, block.data(), static_cast<DWORD>(got), &put, nullptr) || put != got)) {
      system_failure = GetLastError();
      copied = false;
    } else if (got < block.size() && std::ferror(f)) {
      copied = false;
    }
  }
  if (!CloseHandle(file) && copied) {
    system_failure = GetLastError();
    copied = false;
  }
  if (copied) return path;
  DWORD failure = system_failure;
  int reason = errno;
  remove_spool(path);
  system_failure = failure;
  errno = reason;
  return {};
}

std::string temporary_folder() {
  std::array<wchar_t, MAX_PATH + 1> temp;
  std::array<char, 3 * (MAX_PATH + 1)> utf8;
  DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  if (length == 0 || length > MAX_PATH ||
      WideCharToMultiByte(CP_UTF8, 0, temp.data(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr) ==
          0)
    return {};
  return utf8.data();
}

std::string make_scratch_folder() {
  system_failure = 0;
  std::array<wchar_t, MAX_PATH + 1> temp;
  std::array<char, 3 * (MAX_PATH + 1)> utf8;
  DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  if (length == 0 || length > MAX_PATH ||
      WideCharToMultiByte(CP_UTF8, 0, temp.data(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr) ==
          0) {
    system_failure = GetLastError();
    return {};
  }
  std::string base = utf8.data();
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  static unsigned made = 0;  // folders made so far, for a name no other has
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  for (;;) {
    std::string path =
        base + ".modalyx-scratch-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++);
    if (!widen(path.c_str(), wide)) {
      errno = ENAMETOOLONG;
      return {};
    }
    if (CreateDirectoryW(wide.data(), nullptr)) {
      enlist_spool(path);
      return path;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      system_failure = GetLastError();
      return {};
    }
  }
}

#else

std::FILE *open_report(const char *name) {
  std::FILE *f = std::fopen(name, "rb");
  struct stat st {};
  if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

std::FILE *open_output(const char *name) { return std::fopen(name, "w"); }

std::FILE *open_reading(const char *name) { return std::fopen(name, "rb"); }

bool seek_report(std::FILE *f, long long offset) { return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0; }

// Device and inode identify a file, whatever name, symbolic or hard link leads to it.
bool identify_file(const char *name, file_id *id) {
  struct stat st {};
  if (stat(name, &st) != 0) return false;
  id->volume = static_cast<unsigned long long>(st.st_dev);
  id->index = static_cast<unsigned long long>(st.st_ino);
  return true;
}

bool same_file(std::FILE *f, const char *name) {
  struct stat open {};
  file_id other{};
  return fstat(fileno(f), &open) == 0 && identify_file(name, &other) &&
         static_cast<unsigned long long>(open.st_dev) == other.volume &&
         static_cast<unsigned long long>(open.st_ino) == other.index;
}

bool identify_entry(const char *name, file_id *id) {
  struct stat st {};
  if (lstat(name, &st) != 0) return false;
  id->volume = static_cast<unsigned long long>(st.st_dev);
  id->index = static_cast<unsigned long long>(st.st_ino);
  return true;
}

namespace {
// A folder is only ever named relative to, never read: on Linux it need not be readable.
#ifdef O_PATH
constexpr int FOLDER_OPEN = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int FOLDER_OPEN = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
}  // namespace

bool open_folder(const char *path, folder_handle *folder) {
  *folder = folder_handle{};
  folder->fd = open(*path != '\0' ? path : ".", FOLDER_OPEN);
  return folder->fd >= 0;
}

bool enter_folder(const folder_handle &parent, const char *name, folder_handle *folder) {
  *folder = folder_handle{};
  folder->made = mkdirat(parent.fd, name, 0777) == 0;
  if (!folder->made && errno != EEXIST) return false;
  folder->fd = openat(parent.fd, name, FOLDER_OPEN | O_NOFOLLOW);
  if (folder->fd >= 0) return true;
  if (errno == ELOOP) errno = ENOTDIR;  // a link in its place
  return false;
}

void close_folder(folder_handle *folder) {
  if (folder->lock_fd >= 0) close(folder->lock_fd);  // gives up the lock
  if (folder->fd >= 0) close(folder->fd);
  *folder = folder_handle{};
}

bool lock_folder(folder_handle *folder, const char *name, int tries) {
  // Never waits on a FIFO planted in its place, nor follows a link there.
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(folder->fd, name, O_RDWR | O_CREAT | flags, 0666);
  // Another user's lock file may be read-only for this one: a lock is taken on a file open for reading too.
  if (fd < 0 && errno == EACCES) fd = openat(folder->fd, name, O_RDONLY | flags);
  struct stat st {};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
    errno = EEXIST;
  }
  if (fd < 0) {
    if (errno == ELOOP) errno = EEXIST;  // a link planted in its place
    return false;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int reason = errno == EAGAIN ? EWOULDBLOCK : errno;
    close(fd);
    errno = reason;
    return false;
  }
  // A run that ended removes an empty lock file before it lets go of it: a lock taken on the file
  // it removed would guard nothing, so the lock is taken again on the file the name now holds.
  struct stat now {};
  if (fstatat(folder->fd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    close(fd);
    if (++tries > 100) {
      errno = EWOULDBLOCK;
      return false;
    }
    return lock_folder(folder, name, tries);
  }
  folder->lock_fd = fd;
  return true;
}

void drop_lock_file(const folder_handle &folder, const char *name) {
  struct stat st {};
  if (folder.lock_fd >= 0 && fstat(folder.lock_fd, &st) == 0 && st.st_size == 0) unlinkat(folder.fd, name, 0);
}

bool read_lock_file(const folder_handle &folder, char *text, std::size_t size) {
  std::size_t used = 0;
  while (used + 1 < size) {
    ssize_t n = pread(folder.lock_fd, text + used, size - 1 - used, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  text[used] = '\0';
  return true;
}

bool write_lock_file(const folder_handle &folder, const char *text) {
  std::size_t length = std::strlen(text);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(folder.lock_fd, text + done, length - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ftruncate(folder.lock_fd, static_cast<off_t>(length)) == 0;
}

bool folder_has_prefix(const folder_handle &folder, const char *prefix) {
  int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *listing = fd >= 0 ? fdopendir(fd) : nullptr;
  if (listing == nullptr) {
    if (fd >= 0) close(fd);
    return true;
  }
  std::size_t length = std::strlen(prefix);
  bool found = false;
  for (const struct dirent *entry; !found && (entry = readdir(listing)) != nullptr;)
    found = std::strncmp(entry->d_name, prefix, length) == 0;
  closedir(listing);
  return found;
}

int look_at_entry(const folder_handle &folder, const char *name, bool *exists) {
  struct stat st {};
  *exists = false;
  if (fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  *exists = true;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A file made read-only is kept as its owner meant, though a rename could replace it.
  if (S_ISREG(st.st_mode) && faccessat(folder.fd, name, W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

std::FILE *create_in_folder(const folder_handle &folder, const char *name) {
  int fd = openat(folder.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE *f = fdopen(fd, "w");
  if (f == nullptr) close(fd);
  return f;
}

std::FILE *read_in_folder(const folder_handle &folder, const char *name) {
  int fd = openat(folder.fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE *f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

bool rename_in_folder(const folder_handle &folder, const char *from, const char *to) {
  return renameat(folder.fd, from, folder.fd, to) == 0;
}

bool remove_in_folder(const folder_handle &folder, const char *name) {
  int error = errno;
  bool gone = unlinkat(folder.fd, name, 0) == 0 || errno == ENOENT;
  if (gone) errno = error;
  return gone;
}

bool canonical_path(const char *name, std::array<char, PATH_SIZE> &path) {
  char *full = realpath(name, nullptr);
  if (full == nullptr) return false;
  std::size_t length = std::strlen(full);
  bool fits = length < path.size();
  if (fits) std::memcpy(path.data(), full, length + 1);
  std::free(full);
  return fits;
}

namespace {
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
void (*volatile interrupt_cleanup)() = nullptr;
std::array<struct sigaction, std::size(INTERRUPTS)> before_watch{};
std::array<bool, std::size(INTERRUPTS)> watched{};

void clean_and_end(int sig) {
  void (*cleanup)() = interrupt_cleanup;
  if (cleanup != nullptr) cleanup();
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // taken once the handler returns and the signal is unblocked
}
}  // namespace

void watch_interrupts(void (*cleanup)()) {
  interrupt_cleanup = cleanup;
  for (std::size_t i = 0; i < std::size(INTERRUPTS); ++i) {
    if (cleanup != nullptr && !watched[i]) {
      sigaction(INTERRUPTS[i], nullptr, &before_watch[i]);
      if ((before_watch[i].sa_flags & SA_SIGINFO) != 0 || before_watch[i].sa_handler != SIG_DFL) continue;
      install(INTERRUPTS[i], clean_and_end);
      watched[i] = true;
    } else if (cleanup == nullptr && watched[i]) {
      sigaction(INTERRUPTS[i], &before_watch[i], nullptr);
      watched[i] = false;
    }
  }
}

void hold_interrupts(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, the lower ones being open by now.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

bool make_folder(const char *name) {
  if (mkdir(name, 0777) == 0) return true;
  int reason = errno;
  struct stat st {};
  if (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = reason == EEXIST ? ENOTDIR : reason;  // a file of that name is in the way
  return false;
}

const char *failure_reason() { return std::strerror(errno); }

int compare_names(const char *a, std::size_t a_length, const char *b, std::size_t b_length) {
  int order = std::memcmp(a, b, a_length < b_length ? a_length : b_length);
  if (order != 0) return order;
  return a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
}

path_rules host_path_rules() { return {false, false, false, nullptr}; }

bool is_separator(char c) { return c == '/'; }

const char *find_bytes(const char *text, std::size_t length, const char *needle, std::size_t needle_length) {
  return static_cast<const char *>(memmem(text, length, needle, needle_length));
}

const char *find_last_byte(const char *text, std::size_t length, char c) {
  return static_cast<const char *>(memrchr(text, c, length));
}

bool stdout_is_console() { return isatty(STDOUT_FILENO) != 0; }

bool write_at_once(std::FILE *f, const char *data, std::size_t size) {
  if (std::fflush(f) != 0) return false;
  int fd = fileno(f);
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The controlling terminal, not standard input, in non-canonical mode without echo.
void wait_for_key() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct termios saved {};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return;
  }
  tty_saved = saved;
  tty_wait = saved;
  tty_wait.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  tty_wait.c_cc[VMIN] = 1;
  tty_wait.c_cc[VTIME] = 0;
  tty_fd = fd;
  tty_waiting = 1;
  for (std::size_t i = 0; i < wait_signal_count; ++i) {
    sigaction(wait_signals[i], nullptr, &before_wait[i]);
    install(wait_signals[i], wait_handler(wait_signals[i]));
  }

  if (tcsetattr(fd, TCSANOW, &tty_wait) == 0) {
    // Keys typed ahead (the name's Enter and more) must not end the wait before the list is seen.
    tcflush(fd, TCIFLUSH);
    char key = 0;
    while (read(fd, &key, 1) < 0 && errno == EINTR) {
    }
  }
  tty_waiting = 0;
  tcsetattr(fd, TCSANOW, &saved);

  for (std::size_t i = 0; i < wait_signal_count; ++i) sigaction(wait_signals[i], &before_wait[i], nullptr);
  tty_fd = -1;
  close(fd);
}

int program_arguments(int argc, char **argv, char ***args) {
  *args = argv;
  return argc;
}

void binary_standard_input() {}

int console_process_count() { return 0; }

std::string parent_program() { return {}; }

bool output_on_console() { return isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0; }

bool reads_once(std::FILE *f) {
  int fd = fileno(f);
  struct stat st {};
  if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode))) return true;
  return lseek(fd, 0, SEEK_CUR) < 0;
}

namespace {
// With the list of spools at the end of the file; held is a descriptor kept open (and locked) for
// as long as the file is there, or -1.
void enlist_spool(const std::string &path, int held = -1);
constexpr const char *SPOOL_PREFIX = ".modalyx-input-";
constexpr long STALE_SECONDS = 10;  // a copy older than this whose run is gone is a killed run's

bool erase_file(const char *path) { return unlink(path) == 0 || rmdir(path) == 0; }

constexpr int SPOOL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, std::size(SPOOL_SIGNALS)> before_spool{};

void remove_spools();

// The action the signal had before runs once the handler returns: it ends the program, or removes
// files of its own first.
void remove_spools_and_end(int sig) {
  int error = errno;
  remove_spools();
  for (std::size_t i = 0; i < std::size(SPOOL_SIGNALS); ++i)
    if (SPOOL_SIGNALS[i] == sig) sigaction(sig, &before_spool[i], nullptr);
  errno = error;
  std::raise(sig);
}

// Put on top of whatever handles each signal now, so that a handler set since the last spool (one
// removing files of its own) still runs after the removal.
void install_spool_handlers() {
  for (std::size_t i = 0; i < std::size(SPOOL_SIGNALS); ++i) {
    struct sigaction current {};
    if (sigaction(SPOOL_SIGNALS[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 &&
        (current.sa_handler == SIG_IGN || current.sa_handler == remove_spools_and_end))
      continue;
    before_spool[i] = current;
    install(SPOOL_SIGNALS[i], remove_spools_and_end);
  }
}

// Removes the copies of killed runs from folder (ending in "/"): those whose lock no run holds and
// that have not changed for a while, since a run takes its lock just after making its copy.
void clear_stale_spools(const std::string &folder) {
  DIR *d = opendir(folder.c_str());
  if (d == nullptr) return;
  std::size_t prefix = std::strlen(SPOOL_PREFIX);
  while (const dirent *entry = readdir(d)) {
    if (std::strncmp(entry->d_name, SPOOL_PREFIX, prefix) != 0) continue;
    std::string path = folder + entry->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && time(nullptr) - st.st_mtime > STALE_SECONDS &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

// Copies the rest of f to fd; false, with errno telling why, when a read or a write failed.
bool copy_rest(std::FILE *f, int fd) {
  std::array<char, 1 << 16> block;
  unsigned long long copied = 0;
  for (;;) {
    std::size_t got = std::fread(block.data(), 1, block.size(), f);
    copied += got;
    if (copied > SPOOL_LIMIT) {
      errno = EFBIG;
      return false;
    }
    for (std::size_t done = 0; done < got;) {
      ssize_t put = write(fd, block.data() + done, got - done);
      if (put < 0 && errno != EINTR) return false;
      if (put > 0) done += static_cast<std::size_t>(put);
    }
    if (got < block.size()) return std::ferror(f) == 0;
  }
}
}  // namespace

std::string spool(std::FILE *f, const std::string &folder) {
  std::string path = folder;
  if (path.empty()) {
    const char *temporary = std::getenv("TMPDIR");
    path = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  }
  if (path.back() != '/') path += '/';
  clear_stale_spools(path);
  path += SPOOL_PREFIX;
  path += "XXXXXX";
  // A signal between making the file and listing it would leave the file behind.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  int fd = mkstemp(path.data());
  int reason = errno;
  if (fd >= 0) {
    // A lock held for as long as the copy is there tells a later run that it is in use.
    int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (held >= 0) flock(held, LOCK_EX | LOCK_NB);
    enlist_spool(path, held);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    errno = reason;
    return {};
  }
  bool copied = copy_rest(f, fd);
  reason = errno;
  if (close(fd) != 0 && copied) {
    copied = false;
    reason = errno;
  }
  if (copied) return path;
  remove_spool(path);
  errno = reason;
  return {};
}

std::string temporary_folder() {
  const char *temporary = std::getenv("TMPDIR");
  return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

std::string make_scratch_folder() {
  std::string path = temporary_folder();
  if (path.back() != '/') path += '/';
  path += ".modalyx-scratch-XXXXXX";
  // A signal between making the folder and listing it would leave the folder behind.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  bool made = mkdtemp(path.data()) != nullptr;
  int reason = errno;
  if (made) enlist_spool(path);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (made) return path;
  errno = reason;
  return {};
}

#endif

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !is_separator(path.back())) path += '/';
  path += name;
  return path;
}

void setup_console() {
#ifndef _WIN32
  wait_signal_count = 0;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (wait_handler(sig) != nullptr && sigaction(sig, nullptr, &current) == 0 &&
        (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)
      wait_signals[wait_signal_count++] = sig;
  }
  // A closed pipe on standard output must not end the run half way; the failed writes are reported.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  if (stdout_is_console())
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  else
    std::setvbuf(stdout, stdout_buffer.data(), _IOFBF, stdout_buffer.size());
}

namespace {
// The files spool made, newest first. An entry stays once its file is removed, so that a handler
// walking the list never meets freed memory; entries are only ever added at the head.
struct spool_entry {
  std::string path;
  int held = -1;  // POSIX: a descriptor of the file whose lock tells other runs it is in use
  std::atomic<bool> present{true};
  spool_entry *next = nullptr;
};
std::atomic<spool_entry *> spools{nullptr};

// A file that could not be removed (on Windows, one still open) is tried again at the end.
void erase_spool(spool_entry *entry) {
  if (!entry->present.exchange(false)) return;
  if (!erase_file(entry->path.c_str())) {
    entry->present = true;
    return;
  }
#ifndef _WIN32
  if (entry->held >= 0) close(entry->held);
  entry->held = -1;
#endif
}

void remove_spools() {
  for (spool_entry *entry = spools.load(); entry != nullptr; entry = entry->next) erase_spool(entry);
}

void enlist_spool(const std::string &path, int held) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(remove_spools);
  }
  install_spool_handlers();
  auto *entry = new spool_entry;
  entry->path = path;
  entry->held = held;
  entry->next = spools.load();
  spools.store(entry);
}
}  // namespace

void remove_spool(const std::string &path) {
  for (spool_entry *entry = spools.load(); entry != nullptr; entry = entry->next)
    if (entry->path == path) erase_spool(entry);
}

std::string spool_standard_input(const std::string &folder) {
  binary_standard_input();
  return spool(stdin, folder);
}

}  // namespace modalyx
