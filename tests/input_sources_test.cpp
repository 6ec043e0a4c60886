// Where reports come from besides the command line: name lists, standard input, and inputs that
// can be read only once and are first copied to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/name_list.h"
#include "platform/platform.h"
#include "support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

using namespace testing_support;
using modalyx::name_separator;
using modalyx::parse_name_list;

namespace {

using Names = std::vector<std::string>;

// Bytes a text-mode read would change: CR LF, and Ctrl+Z, which ends a text stream on Windows.
const std::string AWKWARD_BYTES = std::string("line 1\r\nline 2\x1a\r\n\0end\r\n", 23);

#ifdef _WIN32
int dup_fd(int fd) { return _dup(fd); }
void dup2_fd(int from, int to) { _dup2(from, to); }
void close_fd(int fd) { _close(fd); }
int open_binary(const std::string &path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
bool make_pipe(int fds[2]) { return _pipe(fds, 1 << 16, _O_BINARY) == 0; }
int write_fd(int fd, const std::string &bytes) { return _write(fd, bytes.data(), static_cast<unsigned>(bytes.size())); }
#else
int dup_fd(int fd) { return dup(fd); }
void dup2_fd(int from, int to) { dup2(from, to); }
void close_fd(int fd) { close(fd); }
int open_binary(const std::string &path) { return open(path.c_str(), O_RDONLY); }
bool make_pipe(int fds[2]) { return pipe(fds) == 0; }
int write_fd(int fd, const std::string &bytes) { return static_cast<int>(write(fd, bytes.data(), bytes.size())); }
#endif

// Standard input taken from a file while it lives.
struct StdinFrom {
  explicit StdinFrom(const std::string &path) : saved(dup_fd(0)) {
    int fd = open_binary(path);
    dup2_fd(fd, 0);
    close_fd(fd);
    std::clearerr(stdin);
  }
  ~StdinFrom() {
    dup2_fd(saved, 0);
    close_fd(saved);
    std::clearerr(stdin);
  }
  StdinFrom(const StdinFrom &) = delete;
  StdinFrom &operator=(const StdinFrom &) = delete;
  int saved;
};

// The read end of a pipe that holds bytes, its writer gone (bytes fit the pipe's buffer).
std::FILE *pipe_holding(const std::string &bytes) {
  int fds[2];
  if (!make_pipe(fds)) return nullptr;
  write_fd(fds[1], bytes);
  close_fd(fds[1]);
  return fdopen(fds[0], "rb");
}

}  // namespace

TEST(NameList, OneNameALine) {
  const std::string utf16 = std::string(
      "\xFF\xFE"
      "a\0.\0o\0u\0t\0\r\0\n\0\xFC\0\r\0\n\0=\xD8\0\xDE",
      26);
  const struct {
    const char *what;
    std::string bytes;
    Names names;
  } cases[] = {
      {"no final line feed", "a.out\nb.out", {"a.out", "b.out"}},
      {"CR LF", "a.out\r\nb.out\r\n", {"a.out", "b.out"}},
      {"blank lines", "\n\na.out\n  \n\t\r\nb c.out\n\n", {"a.out", "b c.out"}},
      {"blanks around a name kept", " a.out \n", {" a.out "}},
      {"CR inside a name", "a\rb.out\n", {"a\rb.out"}},
      {"only the CR before the line feed dropped", "a.out\r\r\nb.out\r", {"a.out\r", "b.out\r"}},
      {"empty", "", {}},
      {"UTF-8 mark", "\xEF\xBB\xBFr\xC3\xBC.out\n", {"r\xC3\xBC.out"}},
      {"UTF-16", utf16, {"a.out", "\xC3\xBC", "\xF0\x9F\x98\x80"}},
  };
  for (const auto &c : cases) {
    modalyx::name_list list = parse_name_list(c.bytes, name_separator::line_feed);
    EXPECT_EQ("", list.problem) << c.what;
    EXPECT_EQ(c.names, list.names) << c.what;
  }
}

TEST(NameList, NulSeparated) {
  const struct {
    const char *what;
    std::string bytes;
    Names names;
  } cases[] = {
      {"as find -print0 writes", std::string("a.out\0b c.out\0", 14), {"a.out", "b c.out"}},
      {"empty entries and no final NUL", std::string("\0\0a.out\0\0b.out", 14), {"a.out", "b.out"}},
      {"line feeds and CRs belong to names", std::string("a\nb\0c\r\n\0", 8), {"a\nb", "c\r\n"}},
      {"nothing but NULs", std::string("\0\0", 2), {}},
  };
  for (const auto &c : cases) {
    modalyx::name_list list = parse_name_list(c.bytes, name_separator::nul);
    EXPECT_EQ("", list.problem) << c.what;
    EXPECT_EQ(c.names, list.names) << c.what;
  }
}

TEST(NameList, RefusedLists) {
  const struct {
    const char *what;
    std::string bytes;
    name_separator separator;
    const char *problem_part;
  } cases[] = {
      {"NUL-separated list read by line", std::string("a.out\0b.out\0", 12), name_separator::line_feed, "--null"},
      {"UTF-16 cut in a unit",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       name_separator::line_feed, "UTF-16"},
      {"UTF-16 lone low surrogate", std::string("\xFF\xFE\0\xDC", 4), name_separator::nul, "UTF-16"},
      {"UTF-16 high surrogate at the end", std::string("\xFE\xFF\xD8\0", 4), name_separator::nul, "UTF-16"},
  };
  for (const auto &c : cases) {
    modalyx::name_list list = parse_name_list(c.bytes, c.separator);
    EXPECT_NE(std::string::npos, list.problem.find(c.problem_part)) << c.what << ": " << list.problem;
    EXPECT_TRUE(list.names.empty()) << c.what;
  }
}

// A list is held to NAME_LIST_BYTES, separators and skipped empty names included, so that an
// endless stream ends in a message instead of taking all memory.
TEST(NameList, HeldToABoundOnItsBytes) {
  // As yes writes it, and as /dev/zero gives it (nothing but empty names): refused by its length
  // before a name is taken.
  const std::size_t over = modalyx::NAME_LIST_BYTES + 1;
  std::string lines = "y\n";
  lines.reserve(over);
  while (lines.size() < over) lines.append(lines, 0, std::min(lines.size(), over - lines.size()));
  modalyx::name_list yes = parse_name_list(lines, name_separator::line_feed);
  EXPECT_EQ("longer than 256 MiB, the most a list of names may hold", yes.problem);
  EXPECT_TRUE(yes.names.empty());
  std::fill(lines.begin(), lines.end(), '\0');
  EXPECT_EQ(yes.problem, parse_name_list(lines, name_separator::nul).problem);
}

#ifndef _WIN32
// End to end, endless lists under a limit of memory: a message and status 1, not a crash; and
// what escapes otherwise (a list within the bound of more names than memory holds) is told too.
TEST(NameList, EndlessListsEndInAMessage) {
  ScratchDir dir;
  RunResult endless =
      run_program_limited(dir.path, "/dev/zero", {"--summary-only", "--files-from", "-", "-0"}, 1ULL << 30);
  EXPECT_EQ(1, endless.status);
  EXPECT_EQ("modalyx: standard input: longer than 256 MiB, the most a list of names may hold\n", endless.error);
  if (ADDRESS_SANITIZER) return;  // no limit of memory there
  std::string names(std::size_t{16} << 20, '\n');
  for (std::size_t i = 0; i < names.size(); i += 2) names[i] = 'y';
  write_file(dir / "names", names);
  RunResult r = run_program_limited(dir.path, dir / "names", {"--summary-only", "--files-from", "-"}, 192ULL << 20);
  if (r.error.find("report named twice") != std::string::npos) GTEST_SKIP() << "the names fitted in memory";
  EXPECT_EQ(1, r.status) << r.error;
  EXPECT_EQ("modalyx: out of memory\n", r.error);
}
#endif

// A file and standard input alike come whole and untranslated.
TEST(ReadWhole, FileOrStandardInputByteForByte) {
  ScratchDir dir;
  write_file(dir / "list", AWKWARD_BYTES);
  EXPECT_EQ(AWKWARD_BYTES, modalyx::read_whole(dir / "list").value_or("(failed)"));
  {
    StdinFrom input(dir / "list");
    EXPECT_EQ(AWKWARD_BYTES, modalyx::read_whole("-").value_or("(failed)"));
  }
  std::filesystem::create_directory(dir / "folder");
  for (const char *name : {"missing", "folder"}) {
    EXPECT_FALSE(modalyx::read_whole(dir / name).has_value()) << name;
    EXPECT_STRNE("", modalyx::failure_reason()) << name;
  }
}

TEST(Spool, OnlyInputsReadOnceNeedIt) {
  ScratchDir dir;
  write_file(dir / "r.out", "report\n");
  std::FILE *file = modalyx::open_report((dir / "r.out").c_str());
  ASSERT_NE(nullptr, file);
  EXPECT_FALSE(modalyx::reads_once(file));
  std::fclose(file);

  std::FILE *pipe = pipe_holding("report\n");
  ASSERT_NE(nullptr, pipe);
  EXPECT_TRUE(modalyx::reads_once(pipe));
  std::fclose(pipe);

#ifdef _WIN32
  std::FILE *device = modalyx::open_report("NUL");
#else
  std::FILE *device = modalyx::open_report("/dev/null");
#endif
  ASSERT_NE(nullptr, device);
  EXPECT_TRUE(modalyx::reads_once(device));
  std::fclose(device);
}

// A pipe's bytes land whole in a new file of the folder, which goes when it is no longer needed.
TEST(Spool, CopiesAPipeAndRemovesTheCopy) {
  ScratchDir dir;
  std::FILE *pipe = pipe_holding(AWKWARD_BYTES);
  ASSERT_NE(nullptr, pipe);
  std::string path = modalyx::spool(pipe, dir.path);
  std::fclose(pipe);
  ASSERT_NE("", path) << modalyx::failure_reason();
  EXPECT_EQ(std::filesystem::path(dir.path), std::filesystem::path(path).parent_path());
  EXPECT_EQ(AWKWARD_BYTES, read_file(path));
  modalyx::remove_spool(path);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));

  // Standard input, untranslated, into the system's temporary folder.
  write_file(dir / "input", AWKWARD_BYTES);
  {
    StdinFrom input(dir / "input");
    path = modalyx::spool_standard_input("");
  }
  ASSERT_NE("", path) << modalyx::failure_reason();
  modalyx::file_id temporary{};
  modalyx::file_id parent{};
  ASSERT_TRUE(modalyx::identify_file(std::filesystem::temp_directory_path().string().c_str(), &temporary));
  ASSERT_TRUE(modalyx::identify_file(std::filesystem::path(path).parent_path().string().c_str(), &parent));
  EXPECT_TRUE(temporary.volume == parent.volume && temporary.index == parent.index) << path;
  EXPECT_EQ(AWKWARD_BYTES, read_file(path));
  modalyx::remove_spool(path);
  EXPECT_FALSE(file_exists(path));

  // A folder that is not there: the failure is told and nothing is made.
  pipe = pipe_holding("x");
  EXPECT_EQ("", modalyx::spool(pipe, dir / "missing"));
  EXPECT_STRNE("", modalyx::failure_reason());
  std::fclose(pipe);
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path), {}));  // "input" alone
}

// A copy left by a killed run is removed by the next run that copies into its folder, however new
// it is; a copy that a live run holds stays, however old.
TEST(Spool, CopiesOfKilledRunsGoThoseOfLiveRunsStay) {
  ScratchDir dir;
  write_file(dir / ".modalyx-input-killed", "the copy of a killed run\n");
  std::FILE *pipe = pipe_holding("first\n");
  ASSERT_NE(nullptr, pipe);
  std::string first = modalyx::spool(pipe, dir.path);
  std::fclose(pipe);
  ASSERT_NE("", first) << modalyx::failure_reason();
  EXPECT_FALSE(file_exists(dir / ".modalyx-input-killed"));

  std::filesystem::last_write_time(first, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  pipe = pipe_holding("second\n");
  ASSERT_NE(nullptr, pipe);
  std::string second = modalyx::spool(pipe, dir.path);
  std::fclose(pipe);
  ASSERT_NE("", second) << modalyx::failure_reason();
  EXPECT_EQ("first\n", read_file(first));
  modalyx::remove_spool(first);
  modalyx::remove_spool(second);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

#ifdef __linux__
// What "<(zcat r.out.gz)" gives the program: a name that leads to a pipe.
TEST(Spool, ProcessSubstitutionIsReadOnce) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  write_fd(fds[1], AWKWARD_BYTES);
  close(fds[1]);
  std::FILE *report = modalyx::open_report(("/dev/fd/" + std::to_string(fds[0])).c_str());
  close(fds[0]);
  ASSERT_NE(nullptr, report);
  EXPECT_TRUE(modalyx::reads_once(report));
  ScratchDir dir;
  std::string path = modalyx::spool(report, dir.path);
  std::fclose(report);
  EXPECT_EQ(AWKWARD_BYTES, read_file(path));
  modalyx::remove_spool(path);
}
#endif

#ifndef _WIN32
// However the program ends, normally or by a signal, the copy goes; the signal's own action (an
// earlier handler, the default end, or being ignored) still follows.
TEST(Spool, RemovedOnEveryWayOut) {
  struct Case {
    const char *what;
    std::function<void(const std::string &)> before;  // run before spooling
    std::function<void(const std::string &)> end;     // how the program ends once spooled
    int exit_status;                                  // or -1
    int end_signal;                                   // or 0
  };
  const Case cases[] = {
      {"normal end", [](const std::string &) {}, [](const std::string &) { std::exit(0); }, 0, 0},
      {"SIGINT", [](const std::string &) {}, [](const std::string &) { std::raise(SIGINT); }, -1, SIGINT},
      {"SIGTERM", [](const std::string &) {}, [](const std::string &) { std::raise(SIGTERM); }, -1, SIGTERM},
      {"SIGHUP", [](const std::string &) {}, [](const std::string &) { std::raise(SIGHUP); }, -1, SIGHUP},
      {"SIGPIPE", [](const std::string &) {}, [](const std::string &) { std::raise(SIGPIPE); }, -1, SIGPIPE},
      {"SIGPIPE ignored", [](const std::string &) { std::signal(SIGPIPE, SIG_IGN); },
       [](const std::string &path) {
         std::raise(SIGPIPE);
         std::exit(std::filesystem::exists(path) ? 0 : 8);  // still there until the end
       },
       0, 0},
      {"earlier handler of SIGTERM", [](const std::string &) { std::signal(SIGTERM, [](int) { _exit(9); }); },
       [](const std::string &) { std::raise(SIGTERM); }, 9, 0},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      c.before("");
      std::FILE *pipe = pipe_holding("report\n");
      std::string path = modalyx::spool(pipe, dir.path);
      if (path.empty() || !std::filesystem::exists(path)) _exit(7);
      c.end(path);
      _exit(6);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    if (c.end_signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.end_signal) << c.what << ": " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_status) << c.what << ": " << status;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << c.what;
  }
}
#endif
