// The platform on POSIX systems: file names and modes, file identity, folders held open and locked,
// signals, the terminal and its key wait, input copied to a file of its own, and the byte searches
// of the C library.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/clean_up.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

std::array<char, 1 << 16> stdout_buffer;  // standard output when it is a file or a pipe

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

}  // namespace

namespace {
// What cannot be read from its start again, by what the system says of it (a regular file can).
bool reads_once(int fd, const struct stat &st) {
  if (S_ISREG(st.st_mode)) return false;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
  return lseek(fd, 0, SEEK_CUR) < 0;
}
}  // namespace

// Files: the report and re-read files without newline translation, outputs in text mode. A folder
// is no report.
std::FILE *open_report(const char *name, bool *read_once) {
  std::FILE *f = std::fopen(name, "rb");
  if (f == nullptr) return nullptr;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) {
    int reason = errno;
    std::fclose(f);
    errno = reason;
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  *read_once = reads_once(fileno(f), st);
  // The report is read in blocks of its reader's own, far larger than a buffer would be, and read
  // again from where a pass jumps to: a stdio buffer would only add reads and seeks.
  std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

std::FILE *open_report(const char *name) {
  bool read_once = false;
  return open_report(name, &read_once);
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

bool folder_of_only_name(const char *name, file_id *folder) {
  struct stat st {};
  if (stat(name, &st) != 0 || st.st_nlink != 1) return false;
  char *full = realpath(name, nullptr);
  if (full == nullptr) return false;
  char *slash = std::strrchr(full, '/');
  if (slash == full) ++slash;  // a file of the root
  if (slash != nullptr) *slash = '\0';
  bool known = slash != nullptr && identify_file(full, folder);
  std::free(full);
  return known;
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
  bool read_only = fd < 0 && errno == EACCES;
  if (read_only) fd = openat(folder->fd, name, O_RDONLY | flags);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) != 0) {
    int reason = errno;
    close(fd);
    errno = reason;
    return false;
  }
  if (fd >= 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;  // a FIFO (never waited on: O_NONBLOCK), a socket, a device
    return false;
  }
  if (fd < 0) {
    // A link planted in its place gives ELOOP, a folder EISDIR; a FIFO without a reader, opened
    // for writing, or a socket, ENXIO.
    if (errno == ENXIO || errno == EOPNOTSUPP) errno = ENXIO;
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
  folder->lock_read_only = read_only;
  folder->lock_size = static_cast<long long>(now.st_size);
  return true;
}

void drop_lock_file(const folder_handle &folder, const char *name) {
  struct stat st {};
  if (folder.lock_fd >= 0 && fstat(folder.lock_fd, &st) == 0 && st.st_size == 0) unlinkat(folder.fd, name, 0);
}

bool read_lock_file(const folder_handle &folder, char *text, std::size_t size) {
  std::size_t used = 0;
  if (folder.lock_size == 0) size = 1;  // nothing to read: a lock file made just now, or one that records nothing
  while (used + 1 < size) {
    ssize_t n = pread(folder.lock_fd, text + used, size - 1 - used, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    used += static_cast<std::size_t>(n);
    if (used + 1 < size) break;  // a file read short is read to its end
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

#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 30)
// The folder's entries read as they come: opendir would first ask for what it already knows.
bool folder_has_prefix(const folder_handle &folder, const char *prefix) {
  int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  alignas(8) std::array<char, 1 << 15> entries;
  std::size_t length = std::strlen(prefix);
  bool found = false;
  ssize_t got = 0;
  while (!found && (got = getdents64(fd, entries.data(), entries.size())) > 0) {
    for (ssize_t at = 0; !found && at < got;) {
      const auto *entry = reinterpret_cast<const struct dirent64 *>(entries.data() + at);
      found = std::strncmp(entry->d_name, prefix, length) == 0;
      at += entry->d_reclen;
    }
  }
  close(fd);
  return found || got < 0;
}
#else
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
#endif

int look_at_entry(const folder_handle &folder, const char *name, bool *exists) {
  struct stat st {};
  *exists = false;
  if (fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  *exists = true;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A file made read-only is kept as its owner meant, though a rename could replace it. The
  // owner's own file says so in its mode; whether another's may be written, the system tells.
  static const uid_t user = geteuid();
  if (!S_ISREG(st.st_mode) || (st.st_uid == user && (st.st_mode & S_IWUSR) != 0)) return 0;
  return faccessat(folder.fd, name, W_OK, AT_EACCESS) != 0 ? errno : 0;
}

bool is_device_entry(const folder_handle &folder, const char *name) {
  struct stat st {};
  return fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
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
// The action each had before the handler was put on it, taken once the clean-up is done.
std::array<struct sigaction, std::size(INTERRUPTS)> before_watch{};

void clean_and_end(int sig) {
  int error = errno;
  interrupt_clean_ups::run_all();
  for (std::size_t i = 0; i < std::size(INTERRUPTS); ++i)
    if (INTERRUPTS[i] == sig) sigaction(sig, &before_watch[i], nullptr);
  errno = error;
  std::raise(sig);  // taken once the handler returns and the signal is unblocked
}
}  // namespace

void watch_interrupts(void (*cleanup)()) {
  interrupt_clean_ups::add(cleanup);
  for (std::size_t i = 0; i < std::size(INTERRUPTS); ++i) {
    struct sigaction current {};
    if (sigaction(INTERRUPTS[i], nullptr, &current) != 0) continue;
    bool plain = (current.sa_flags & SA_SIGINFO) == 0;
    if (plain && (current.sa_handler == SIG_IGN || current.sa_handler == clean_and_end)) continue;
    before_watch[i] = current;
    install(INTERRUPTS[i], clean_and_end);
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

namespace {
// A non-blocking output (a pipe its reader made so) is full for now: waits until it takes more.
// False when that cannot be waited for; a reader gone shows at the next write.
bool full_for_now(int fd) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  struct pollfd ready {};
  ready.fd = fd;
  ready.events = POLLOUT;
  int n = 0;
  while ((n = poll(&ready, 1, -1)) < 0 && errno == EINTR) {
  }
  return n > 0;
}
}  // namespace

bool write_at_once(std::FILE *f, const char *data, std::size_t size) {
  int fd = fileno(f);
  while (std::fflush(f) != 0) {
    if (!full_for_now(fd)) return false;
    std::clearerr(f);
  }
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && (errno == EINTR || full_for_now(fd))) continue;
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
  struct stat st {};
  return fstat(fileno(f), &st) != 0 || reads_once(fileno(f), st);
}

bool names_a_pipe(const char *path) {
  struct stat st {};
  return stat(path, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
}

namespace {
constexpr const char *SPOOL_PREFIX = ".modalyx-input-";

// Removes the copies of killed runs from folder (ending in "/"): those whose lock no live run
// holds. A run takes the lock of its copy before it lets anything depend on the copy, and makes
// another if the copy went before it had the lock (spool), so that the age of a copy tells nothing.
void clear_killed_spools(const std::string &folder) {
  DIR *d = opendir(folder.c_str());
  if (d == nullptr) return;
  std::size_t prefix = std::strlen(SPOOL_PREFIX);
  while (const dirent *entry = readdir(d)) {
    if (std::strncmp(entry->d_name, SPOOL_PREFIX, prefix) != 0) continue;
    int fd = openat(dirfd(d), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // Only the very file locked goes: the name may have been taken again since it was opened.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        !spared_from_clean_up(
            file_id{static_cast<unsigned long long>(held.st_dev), static_cast<unsigned long long>(held.st_ino)}) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(dirfd(d), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      unlinkat(dirfd(d), entry->d_name, 0);
    close(fd);
  }
  closedir(d);
}

// Makes the copy's file under a new name in path (ending in "XXXXXX") and locks it; -1 when that
// failed, with errno telling why. A run clearing the copies of killed runs may lock and remove the
// file between its making and its lock: then the name no longer leads to it, and another is made.
int make_locked_file(std::string &path) {
  const std::string pattern = path;
  for (int tries = 0;; ++tries) {
    path = pattern;
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // On a file system without locks no run can take the copy for a killed run's either.
    if (!locked && errno != EWOULDBLOCK) return fd;
    struct stat made {};
    struct stat named {};
    if (locked && fstat(fd, &made) == 0 && lstat(path.c_str(), &named) == 0 && made.st_dev == named.st_dev &&
        made.st_ino == named.st_ino)
      return fd;
    close(fd);
    if (tries == 100) {
      errno = EWOULDBLOCK;
      return -1;
    }
  }
}

// Copies the rest of f to fd; false, with errno telling why, when a read or a write failed, or the
// copy reached SPOOL_LIMIT (*over_limit).
bool copy_rest(std::FILE *f, int fd, bool *over_limit) {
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
    for (std::size_t done = 0; done < got;) {
      ssize_t put = write(fd, block.data() + done, got - done);
      if (put < 0 && errno != EINTR) return false;
      if (put > 0) done += static_cast<std::size_t>(put);
    }
    if (got < block.size()) return std::ferror(f) == 0;
  }
}

// The folder as the start of a path inside it.
std::string with_separator(std::string folder) {
  if (folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

namespace spool_list {

bool erase_held(const char *path, std::intptr_t held) {
  bool gone = unlink(path) == 0 || errno == ENOENT;
  if (held >= 0) close(static_cast<int>(held));
  return gone;
}

}  // namespace spool_list

std::string temporary_folder() {
  const char *temporary = std::getenv("TMPDIR");
  return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

std::string spool(std::FILE *f, const std::string &folder, bool *over_limit) {
  bool over = false;
  std::string path = with_separator(folder.empty() ? temporary_folder() : folder);
  clear_killed_spools(path);
  path += SPOOL_PREFIX;
  path += "XXXXXX";
  // A signal between making the file and listing it would leave the file behind.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  int fd = make_locked_file(path);
  int reason = errno;
  // The lock stays with a descriptor of its own for as long as the copy is there.
  int held = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (fd >= 0) spool_list::enlist(path, held);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    errno = reason;
    return {};
  }
  bool copied = copy_rest(f, fd, &over);
  reason = errno;
  if (close(fd) != 0 && copied) {
    copied = false;
    reason = errno;
  }
  if (over_limit != nullptr) *over_limit = over;
  if (copied) return path;
  remove_spool(path);
  errno = reason;
  return {};
}

void setup_console() {
  wait_signal_count = 0;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (wait_handler(sig) != nullptr && sigaction(sig, nullptr, &current) == 0 &&
        (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL)
      wait_signals[wait_signal_count++] = sig;
  }
  // A closed pipe on standard output must not end the run half way; the failed writes are reported.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor a file size limit (ulimit -f): the write fails with EFBIG, and that report's set with it.
  std::signal(SIGXFSZ, SIG_IGN);
  if (stdout_is_console())
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  else
    std::setvbuf(stdout, stdout_buffer.data(), _IOFBF, stdout_buffer.size());
}

}  // namespace modalyx
