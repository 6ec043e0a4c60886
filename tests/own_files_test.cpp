// The program's own files in a folder (its lock and record, a set's temporaries) never touch a
// report, and a folder's record names the report whose files it holds, or refuses to guess.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

using namespace testing_support;

namespace {

std::string example() { return read_file(source_path("examples/bracket.out")); }
std::string stiff() { return read_file(source_path("examples/bracket-stiff.out")); }

RunResult run(const ScratchDir &dir, std::vector<std::string> arguments, const std::string &input = "") {
  RunOptions options;
  options.arguments = std::move(arguments);
  return run_program(dir.path, input, options);
}

}  // namespace

// A report that is the lock file or a temporary of the folder its files go into, or is named like
// one in a folder the run writes into, is refused before anything is made, and stays as it was.
TEST(OwnFiles, NoReportIsOverwrittenOrCleanedAway) {
  struct Case {
    std::vector<std::string> arguments;
    const char *report;
  };
  for (const Case &c : std::vector<Case>{
           {{"--replace", "-o", "out", "out/.modalyx/.modalyx"}, "out/.modalyx/.modalyx"},
           {{"-o", "out", "r.out", "out/r/.modalyx"}, "out/r/.modalyx"},
           {{"-o", "out", "r.out", "out/r/.modalyx-new-fn.out"}, "out/r/.modalyx-new-fn.out"},
           {{"-o", "out", "r.out", "out/r/.modalyx-old-mem.out"}, "out/r/.modalyx-old-mem.out"},
           {{"-o", "out", "r.out", "out/.modalyx-input-x1"}, "out/.modalyx-input-x1"},
       }) {
    ScratchDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir / c.report).parent_path());
    write_file(dir / "r.out", example());
    write_file(dir / c.report, stiff());
    RunResult r = run(dir, c.arguments);
    EXPECT_EQ(1, r.status) << c.report;
    EXPECT_NE(std::string::npos, r.error.find(c.report)) << r.error;
    EXPECT_EQ(stiff(), read_file(dir / c.report)) << c.report;
    EXPECT_FALSE(file_exists(dir / "out/r/fn.out")) << c.report;
  }
}

// A report named like a killed run's copy of a piped report is never removed as such a copy,
// wherever the run copies standard input: it is read from the temporary folder, and refused in a
// folder the run writes into, as any report named like the program's own files.
TEST(OwnFiles, AReportNamedLikeACopyIsNoKilledRunsCopy) {
  struct Case {
    std::vector<std::string> arguments;
    const char *report;
    int status;
  };
  for (const Case &c : std::vector<Case>{
           {{"--summary-only", "-", "tmp/.modalyx-input-Qw12Er"}, "tmp/.modalyx-input-Qw12Er", 0},
           {{"--summary-only", "tmp/.modalyx-input-Qw12Er", "-"}, "tmp/.modalyx-input-Qw12Er", 0},
           {{"--summary-only", "--baseline", "-", "tmp/.modalyx-input-Zx34Cv"}, "tmp/.modalyx-input-Zx34Cv", 0},
           {{"--tree", "-o", "out", "--stdin-name", "a.out", "-", "out/.modalyx-input-Ab12Cd"},
            "out/.modalyx-input-Ab12Cd",
            1},
       }) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "out");
    write_file(dir / c.report, stiff());
    RunOptions options;
    options.arguments = c.arguments;
    options.environment = {"TMPDIR=" + (dir / "tmp")};
    RunResult r = run_program(dir.path, example(), options);
    EXPECT_EQ(c.status, r.status) << c.report << ": " << r.error;
    EXPECT_EQ(stiff(), read_file(dir / c.report)) << c.report;
  }
#ifndef _WIN32
  // Nor the file a report's link leads to.
  ScratchDir dir;
  std::filesystem::create_directories(dir / "tmp");
  write_file(dir / "tmp/.modalyx-input-Link06", stiff());
  std::filesystem::create_symlink(dir / "tmp/.modalyx-input-Link06", dir / "l.out");
  for (const std::vector<std::string> &arguments :
       std::vector<std::vector<std::string>>{{"--summary-only", "l.out", "-"}, {"--summary-only", "-", "l.out"}}) {
    RunOptions options;
    options.arguments = arguments;
    options.environment = {"TMPDIR=" + (dir / "tmp")};
    RunResult r = run_program(dir.path, example(), options);
    EXPECT_EQ(0, r.status) << r.error;
    EXPECT_EQ(stiff(), read_file(dir / "tmp/.modalyx-input-Link06")) << arguments[1];
  }
#endif
}

// A report that is not there when the run begins is no output of an earlier report of the run,
// read as a report when its turn comes: it fails, the earlier report's files stay whole.
TEST(OwnFiles, AnOutputOfTheRunIsNoLaterReport) {
  ScratchDir dir;
  write_file(dir / "a.out", example());
  RunResult r = run(dir, {"--format", "json", "a.out", "a/mem.out", "gone.out"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(
      std::string::npos,
      r.error.find("modalyx: a/mem.out: made during the run, by this run's outputs or another program: not read\n"))
      << r.error;
  EXPECT_NE(std::string::npos, r.error.find("modalyx: gone.out: No such file or directory\n")) << r.error;
  EXPECT_TRUE(file_exists(dir / "a/fn_mem.out"));
  EXPECT_FALSE(file_exists(dir / "mem"));
}

#ifndef _WIN32
namespace {

// Runs the program with a FIFO at dir/pipe as its report, fed with text by a writer of its own.
RunResult run_on_fifo(const ScratchDir &dir, std::vector<std::string> arguments, const std::string &text) {
  std::remove((dir / "pipe").c_str());
  if (mkfifo((dir / "pipe").c_str(), 0600) != 0) return {};
  std::thread writer([&] {
    int fd = open((dir / "pipe").c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t at = 0; at < text.size();) {
      ssize_t n = write(fd, text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  arguments.push_back("pipe");
  RunResult r = run(dir, arguments);
  writer.join();
  return r;
}

}  // namespace

// A report read through a pipe path has no file to be known by: its folder's record matches no
// later report unless --stdin-name names it.
TEST(OwnFiles, APipedReportIsKnownOnlyByAGivenName) {
  ScratchDir dir;
  EXPECT_EQ(0, run_on_fifo(dir, {"-o", "out"}, example()).status);
  RunResult other = run_on_fifo(dir, {"-o", "out"}, stiff());
  EXPECT_EQ(1, other.status);
  EXPECT_NE(std::string::npos, other.error.find("holds the files of a report read from the pipe pipe")) << other.error;
  EXPECT_EQ(0, run_on_fifo(dir, {"--replace", "-o", "out"}, stiff()).status);

  EXPECT_EQ(0, run_on_fifo(dir, {"--replace", "--stdin-name", "wing", "-o", "out"}, example()).status);
  EXPECT_EQ(0, run_on_fifo(dir, {"--stdin-name", "wing", "-o", "out"}, stiff()).status);
  EXPECT_EQ(1, run_on_fifo(dir, {"--stdin-name", "tail", "-o", "out"}, stiff()).status);
}

// A report whose full path is longer than the system can work out is refused under -o: recording
// the path as typed would take another folder's report of the same relative path for it.
TEST(OwnFiles, AReportWithoutAFullPathIsRefused) {
  ScratchDir dir;
  // A relative path the system still opens, whose full path is past its limit.
  std::string path;
  int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  while (path.size() < 4084) {
    std::string part(std::min<std::size_t>(200, 4084 - path.size() - 1), 'd');
    ASSERT_EQ(0, mkdirat(folder, part.c_str(), 0700));
    int below = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = below;
    ASSERT_GE(folder, 0);
    path += part + "/";
  }
  int report = openat(folder, "r.out", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(report, 0);
  const std::string text = example();
  ASSERT_EQ(static_cast<ssize_t>(text.size()), write(report, text.data(), text.size()));
  close(report);
  close(folder);
  RunResult r = run(dir, {"-o", "out", path + "r.out"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.error.find("its full path cannot be worked out")) << r.error;
  EXPECT_FALSE(file_exists(dir / "out/r/fn.out"));
  // The scratch folder's own clean-up cannot take so deep a tree: remove it from inside.
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  std::filesystem::remove_all(path.substr(0, path.find('/')));
  std::filesystem::current_path(here);
}
#endif
