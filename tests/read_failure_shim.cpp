// Preloaded into the program by a test: after MODALYX_FAIL_READ_AFTER bytes, fread fails as a
// failing disk would (error flag set, EIO), also part way: the fread that reaches the limit returns
// the bytes before it with the error flag set, as when the system's read fails after a first part
// of the request; every later one returns nothing. Closing a file whose name ends in
// MODALYX_FAIL_CLOSE_OF fails as a full disk does, when the last buffer is written (ENOSPC), and
// so does an fwrite to a file whose name ends in MODALYX_FAIL_WRITE_OF, after which its close
// succeeds; a new file's rename onto MODALYX_FAIL_RENAME_TO fails.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" std::size_t fread(void *buffer, std::size_t size, std::size_t count, std::FILE *stream) {
  using Fread = std::size_t (*)(void *, std::size_t, std::size_t, std::FILE *);
  static auto real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
  static const char *setting = std::getenv("MODALYX_FAIL_READ_AFTER");
  static long long left = setting != nullptr ? std::atoll(setting) : -1;
  if (left < 0 || size != 1) return real(buffer, size, count, stream);
  bool reaches = count > static_cast<std::size_t>(left);
  std::size_t got = real(buffer, 1, reaches ? static_cast<std::size_t>(left) : count, stream);
  left -= static_cast<long long>(got);
  if (reaches && left == 0) {
    stream->_flags |= _IO_ERR_SEEN;
    errno = EIO;
  }
  return got;
}

namespace {

// True when the stream's file is named name, or is the temporary of that name.
bool file_is(std::FILE *stream, const char *name) {
  if (name == nullptr) return false;
  char path[4096];
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fileno(stream))).c_str(), path, sizeof path - 1);
  std::size_t length = std::strlen(name);
  if (n <= static_cast<ssize_t>(length)) return false;
  path[n] = '\0';
  char before = path[static_cast<std::size_t>(n) - length - 1];
  return std::strcmp(path + n - length, name) == 0 && (before == '/' || before == '-');
}

}  // namespace

extern "C" std::size_t fwrite(const void *data, std::size_t size, std::size_t count, std::FILE *stream) {
  using Fwrite = std::size_t (*)(const void *, std::size_t, std::size_t, std::FILE *);
  static auto real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
  static const char *name = std::getenv("MODALYX_FAIL_WRITE_OF");
  if (size * count == 0 || !file_is(stream, name)) return real(data, size, count, stream);
  stream->_flags |= _IO_ERR_SEEN;
  errno = ENOSPC;
  return 0;
}

extern "C" int fclose(std::FILE *stream) {
  using Fclose = int (*)(std::FILE *);
  static auto real = reinterpret_cast<Fclose>(dlsym(RTLD_NEXT, "fclose"));
  static const char *name = std::getenv("MODALYX_FAIL_CLOSE_OF");
  bool fail = file_is(stream, name);
  int result = real(stream);
  if (!fail) return result;
  errno = ENOSPC;
  return EOF;
}

// Renaming a new file onto the name MODALYX_FAIL_RENAME_TO fails, as on Windows when a program holds
// the earlier file open; the earlier file can still be put back.
extern "C" int renameat(int from_dir, const char *from, int to_dir, const char *to) {
  using Renameat = int (*)(int, const char *, int, const char *);
  static auto real = reinterpret_cast<Renameat>(dlsym(RTLD_NEXT, "renameat"));
  static const char *name = std::getenv("MODALYX_FAIL_RENAME_TO");
  if (name != nullptr && std::strcmp(to, name) == 0 && std::strncmp(from, ".modalyx-new-", 13) == 0) {
    errno = EBUSY;
    return -1;
  }
  return real(from_dir, from, to_dir, to);
}
