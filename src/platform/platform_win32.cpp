// The platform on Windows: file names in UTF-16, file identity, folders held open and locked, the
// console and its key wait, the UTF-16 command line, how the program was started, and input copied
// to a file of its own.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which they need
#include <shellapi.h>
#include <tlhelp32.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "platform/clean_up.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

std::array<char, 1 << 16> stdout_buffer;  // standard output when it is a file or a pipe

constexpr int WIDE_NAME_SIZE = PATH_SIZE;  // UTF-16 units of a name; a byte becomes at most one unit

// errno is the one record of the last failure, here as in the C library. A failed Windows call
// leaves its own code there, negated (no value of the C library's is negative), so that
// failure_reason words it as Windows does; whatever fails after it, a call here or in the C
// library, replaces it, so that a message never gives the reason of an earlier failure.
// Records the failure of the Windows call just made; otherwise when Windows gave no code.
void take_failure(DWORD code = GetLastError(), int otherwise = EIO) {
  errno = code != 0 && code <= static_cast<DWORD>(INT_MAX) ? -static_cast<int>(code) : otherwise;
}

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
  if (widen(name, wide)) return _wfopen(wide.data(), mode);
  errno = ENAMETOOLONG;
  return nullptr;
}

}  // namespace

// Files: the report and re-read files without newline translation, outputs in text mode, so that
// each line feed written becomes CR LF. A folder is no report.
std::FILE *open_report(const char *name) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!widen(name, wide)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  DWORD attributes = GetFileAttributesW(wide.data());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return nullptr;
  }
  // Deletion shared, as elsewhere: the copy of a piped report can be removed by an interrupt while
  // it is read.
  HANDLE h = CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Worded as the C library words a report that does not open, as it always was.
    DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND || failure == ERROR_INVALID_NAME)
      errno = ENOENT;
    else if (failure == ERROR_ACCESS_DENIED || failure == ERROR_SHARING_VIOLATION || failure == ERROR_LOCK_VIOLATION)
      errno = EACCES;
    else
      take_failure(failure);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE *f = _fdopen(fd, "rb");
  if (f == nullptr) _close(fd);
  return f;
}

std::FILE *open_report(const char *name, bool *read_once) {
  std::FILE *f = open_report(name);
  if (f != nullptr) *read_once = reads_once(f);
  return f;
}

std::FILE *open_output(const char *name) { return open_named(name, L"w"); }

std::FILE *open_reading(const char *name) { return open_named(name, L"rb"); }

bool seek_report(std::FILE *f, long long offset) { return _fseeki64(f, offset, SEEK_SET) == 0; }

namespace {
// Volume serial number and file index identify a file, whatever name or link leads to it.
bool identify_handle(HANDLE file, file_id *id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    take_failure();
    return false;
  }
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// The identity of the file or entry that name leads to, opened with flags.
bool identify_named(const char *name, DWORD flags, file_id *id) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!widen(name, wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  HANDLE file = CreateFileW(wide.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    take_failure();
    return false;
  }
  bool known = identify_handle(file, id);
  CloseHandle(file);
  return known;
}
}  // namespace

bool identify_file(const char *name, file_id *id) { return identify_named(name, 0, id); }

namespace {
// The system's handle of an open file: the C library keeps it as a number.
HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
}
}  // namespace

bool same_file(std::FILE *f, const char *name) {
  file_id open{};
  file_id other{};
  return identify_handle(handle_of(_fileno(f)), &open) && identify_file(name, &other) && open.volume == other.volume &&
         open.index == other.index;
}

bool identify_entry(const char *name, file_id *id) { return identify_named(name, FILE_FLAG_OPEN_REPARSE_POINT, id); }

// A full path through junctions and links is not worked out here: every folder may hold a report.
bool folder_of_only_name(const char * /*name*/, file_id * /*folder*/) { return false; }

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
  if (!widen(folder->path.data(), wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return hold_folder(wide.data(), 0, folder);
}

bool enter_folder(const folder_handle &parent, const char *name, folder_handle *folder) {
  *folder = folder_handle{};
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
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
  if (!wide_in_folder(*folder, name, wide)) return false;
  HANDLE h = CreateFileW(wide.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    DWORD attributes = GetFileAttributesW(wide.data());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      errno = ELOOP;
    else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      errno = EISDIR;
    else
      take_failure(failure);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(h);
    errno = ELOOP;  // a link planted in its place is not written through
    return false;
  }
  // A byte far beyond the content: a lock on Windows keeps others from reading what it covers.
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7fffffff;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    CloseHandle(h);
    errno = EWOULDBLOCK;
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
      GetLastError() != ERROR_HANDLE_EOF) {
    take_failure();
    return false;
  }
  text[got] = '\0';
  return true;
}

bool write_lock_file(const folder_handle &folder, const char *text) {
  OVERLAPPED at{};
  DWORD length = static_cast<DWORD>(std::strlen(text));
  DWORD done = 0;
  if (!WriteFile(folder.lock_handle, text, length, &done, &at)) {
    take_failure();
    return false;
  }
  if (done != length) {
    errno = ENOSPC;  // a short write of a file on disk: it is full
    return false;
  }
  LARGE_INTEGER end{};
  end.QuadPart = length;
  if (SetFilePointerEx(folder.lock_handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(folder.lock_handle)) return true;
  take_failure();
  return false;
}

bool folder_has_prefix(const folder_handle &folder, const char *prefix) {
  std::array<char, 64> pattern;
  std::snprintf(pattern.data(), pattern.size(), "%s*", prefix);
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!wide_in_folder(folder, pattern.data(), wide)) return true;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide.data(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND) return false;
    take_failure(failure);
    return true;
  }
  FindClose(search);
  return true;
}

bool is_device_entry(const folder_handle &, const char *) { return false; }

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
  if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return true;
  take_failure(failure);
  return false;
}

bool canonical_path(const char *name, std::array<char, PATH_SIZE> &path) {
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  std::array<wchar_t, WIDE_NAME_SIZE> full;
  if (!widen(name, wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  DWORD length = GetFullPathNameW(wide.data(), WIDE_NAME_SIZE, full.data(), nullptr);
  if (length == 0 || length >= WIDE_NAME_SIZE ||
      WideCharToMultiByte(CP_UTF8, 0, full.data(), -1, path.data(), static_cast<int>(path.size()), nullptr, nullptr) ==
          0) {
    take_failure(length == 0 ? GetLastError() : ERROR_SUCCESS, ENAMETOOLONG);
    return false;
  }
  return true;
}

namespace {
CRITICAL_SECTION renaming;  // held while a set is renamed: the console's handler waits for it
bool watching = false;

// Runs on a thread of its own when the console is interrupted (Ctrl+C, Ctrl+Break) or closed: every
// clean-up, then the default handler ends the program.
BOOL WINAPI clean_on_close(DWORD /*event*/) {
  EnterCriticalSection(&renaming);
  interrupt_clean_ups::run_all();
  LeaveCriticalSection(&renaming);
  return FALSE;
}

void start_watching() {
  if (watching) return;
  InitializeCriticalSection(&renaming);
  watching = true;
  SetConsoleCtrlHandler(clean_on_close, TRUE);
}
}  // namespace

void watch_interrupts(void (*cleanup)()) {
  start_watching();
  interrupt_clean_ups::add(cleanup);
}

void hold_interrupts(bool hold) {
  start_watching();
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
  if (!widen(name, wide)) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (CreateDirectoryW(wide.data(), nullptr)) return true;
  DWORD failure = GetLastError();
  DWORD attributes = GetFileAttributesW(wide.data());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  take_failure(failure);
  return false;
}

const char *failure_reason() {
  int error = errno;
  if (error >= 0) return std::strerror(error);
  static std::array<char, 512> text;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(-error), 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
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

// Through stdio: its text mode gives the console and files the line ends they take. A pipe here
// blocks a writer until its reader has taken enough: the non-blocking mode of a pipe (PIPE_NOWAIT)
// is a legacy one that neither the C library nor a shell sets.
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
  std::array<char, std::size_t{3} * MAX_PATH> name{};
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
  return GetFileType(handle_of(fd)) != FILE_TYPE_DISK || _lseeki64(fd, 0, SEEK_CUR) < 0;
}

bool names_a_pipe(const char *path) {
  // Windows names a pipe only as \\.\pipe\NAME; a console or device is CON, NUL and the like.
  std::array<wchar_t, WIDE_NAME_SIZE> name;
  if (!widen(path, name)) return false;
  HANDLE h = CreateFileW(name.data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool once = GetFileType(h) != FILE_TYPE_DISK;
  CloseHandle(h);
  return once;
}

namespace {
constexpr const char *SPOOL_PREFIX = ".modalyx-input-";

// Removes the copies of killed runs from folder (ending in a separator): those that no live run
// holds. A run holds its copy open without sharing its deletion from its making to its removal, so
// that the copy of a live run cannot be removed, however old it is.
void clear_killed_spools(const std::string &folder) {
  std::array<wchar_t, WIDE_NAME_SIZE> pattern;
  if (!widen((folder + SPOOL_PREFIX + "*").c_str(), pattern)) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.data(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::array<wchar_t, WIDE_NAME_SIZE> folder_wide;
  if (widen(folder.c_str(), folder_wide)) {
    do {
      if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
      std::array<char, PATH_SIZE> name{};
      file_id id{};
      if (WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name.data(), static_cast<int>(name.size()), nullptr,
                              nullptr) > 0 &&
          identify_entry((folder + name.data()).c_str(), &id) && spared_from_clean_up(id))
        continue;  // a report of the run, named like a copy
      std::wstring path = std::wstring(folder_wide.data()) + found.cFileName;
      DeleteFileW(path.c_str());  // fails for a copy that a live run holds
    } while (FindNextFileW(search, &found));
  }
  FindClose(search);
}

// The folder as the start of a path inside it.
std::string with_separator(std::string folder) {
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// Copies the rest of f into file; false, with errno telling why, when a read or a write failed, or
// the copy reached SPOOL_LIMIT (*over_limit).
bool copy_rest(std::FILE *f, HANDLE file, bool *over_limit) {
  std::array<char, 1 << 16> block;
  unsigned long long copied = 0;
  for (;;) {
    std::size_t got = std::fread(block.data(), 1, block.size(), f);
    copied += got;
    if (copied > SPOOL_LIMIT) {
      *over_limit = true;
      errno = EFBIG;
      return false;
    }
    DWORD put = 0;
    if (got > 0 && (!WriteFile(file, block.data(), static_cast<DWORD>(got), &put, nullptr) || put != got)) {
      take_failure();
      return false;
    }
    if (got < block.size()) return std::ferror(f) == 0;
  }
}
}  // namespace

namespace spool_list {

bool erase_held(const char *path, std::intptr_t held) {
  if (held != -1) CloseHandle(reinterpret_cast<HANDLE>(held));  // NOLINT(performance-no-int-to-ptr)
  std::array<wchar_t, WIDE_NAME_SIZE> wide;
  if (!widen(path, wide)) return false;
  if (DeleteFileW(wide.data())) return true;
  DWORD failure = GetLastError();
  return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
}

}  // namespace spool_list

std::string temporary_folder() {
  std::array<wchar_t, MAX_PATH + 1> temp;
  std::array<char, std::size_t{3} * (MAX_PATH + 1)> utf8;
  DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  if (length == 0 || length > MAX_PATH ||
      WideCharToMultiByte(CP_UTF8, 0, temp.data(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr) ==
          0) {
    take_failure(GetLastError(), ENAMETOOLONG);
    return {};
  }
  return utf8.data();
}

std::string spool(std::FILE *f, const std::string &folder, bool *over_limit) {
  bool over = false;
  std::string base = folder.empty() ? temporary_folder() : folder;
  if (base.empty()) return {};
  base = with_separator(base);
  clear_killed_spools(base);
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
    // Held open, deletion not shared, until the copy is removed: see clear_killed_spools.
    file = CreateFileW(wide.data(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
  } while (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS);
  if (file == INVALID_HANDLE_VALUE) {
    take_failure();
    return {};
  }
  spool_list::enlist(path, reinterpret_cast<std::intptr_t>(file));
  bool copied = copy_rest(f, file, &over);
  if (over_limit != nullptr) *over_limit = over;
  if (copied) return path;
  int reason = errno;
  remove_spool(path);
  errno = reason;
  return {};
}

void setup_console() {
  if (stdout_is_console())
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  else
    std::setvbuf(stdout, stdout_buffer.data(), _IOFBF, stdout_buffer.size());
}

}  // namespace modalyx
