// Preloaded into the program by a test, so that an interrupt comes at a chosen step and never at a
// chosen time: right after the program opens a file whose name begins with MODALYX_SIGNAL_AT (by
// openat, as a set makes its temporaries, or by fopen, as a report or a piped report's copy is
// opened), it sends itself the signal numbered MODALYX_SIGNAL, once; with MODALYX_SIGNAL_WHEN=remove,
// right before it removes such a file (unlink, unlinkat) instead. The signal arrives as one from
// outside would, in the middle of the run.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool sent = false;

// The name without its folders.
const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Sends the signal when the call is the one asked for (an open or a removal) and the name matches.
void signal_at(const char *path, bool removal) {
  static const char *at = std::getenv("MODALYX_SIGNAL_AT");
  static const char *number = std::getenv("MODALYX_SIGNAL");
  static const char *when = std::getenv("MODALYX_SIGNAL_WHEN");
  bool removals = when != nullptr && std::strcmp(when, "remove") == 0;
  if (sent || removal != removals || at == nullptr || number == nullptr || path == nullptr) return;
  if (std::strncmp(base_name(path), at, std::strlen(at)) != 0) return;
  sent = true;
  kill(getpid(), std::atoi(number));
}

void signal_after(const char *path, bool opened) {
  if (opened) signal_at(path, false);
}

}  // namespace

extern "C" int openat(int folder, const char *path, int flags, ...) {
  using Openat = int (*)(int, const char *, int, ...);
  static auto real = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  int fd = real(folder, path, flags, mode);
  signal_after(path, fd >= 0);
  return fd;
}

extern "C" std::FILE *fopen(const char *path, const char *mode) {
  using Fopen = std::FILE *(*)(const char *, const char *);
  static auto real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
  std::FILE *f = real(path, mode);
  signal_after(path, f != nullptr);
  return f;
}

extern "C" int unlink(const char *path) {
  using Unlink = int (*)(const char *);
  static auto real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
  signal_at(path, true);
  return real(path);
}

extern "C" int unlinkat(int folder, const char *path, int flags) {
  using Unlinkat = int (*)(int, const char *, int);
  static auto real = reinterpret_cast<Unlinkat>(dlsym(RTLD_NEXT, "unlinkat"));
  signal_at(path, true);
  return real(folder, path, flags);
}
