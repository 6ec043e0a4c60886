// The check where engineers use it: a gate's exit status, a band of interest, lists of reports,
// summaries without files and reports read from standard input, run end to end on the example.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "json_reader.h"
#include "support.h"

using namespace testing_support;

namespace {

std::string example() { return read_file(source_path("examples/bracket.out")); }
std::string stiff_example() { return read_file(source_path("examples/bracket-stiff.out")); }

RunResult run(const std::string &dir, std::vector<std::string> arguments, const std::string &input = "") {
  RunOptions options;
  options.arguments = std::move(arguments);
  return run_program(dir, input, options);
}

// A file held as a live run holds its copy of standard input: locked, on Windows open without its
// deletion shared.
class HeldFile {
 public:
  explicit HeldFile(const std::string &path) {
#ifdef _WIN32
    file_ = std::fopen(path.c_str(), "rb");
#else
    fd_ = open(path.c_str(), O_RDONLY);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
#endif
  }
  ~HeldFile() {
#ifdef _WIN32
    if (file_ != nullptr) std::fclose(file_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  HeldFile(const HeldFile &) = delete;
  HeldFile &operator=(const HeldFile &) = delete;

 private:
#ifdef _WIN32
  std::FILE *file_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// Every entry below dir, as paths relative to it.
std::set<std::string> tree(const std::string &dir) {
  std::set<std::string> entries;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
    entries.insert(std::filesystem::relative(entry.path(), dir).generic_string());
  return entries;
}

// The environment that makes folder the system's temporary folder, here and on Windows.
std::vector<std::string> temporary_folder(const std::string &folder) {
  return {"TMPDIR=" + folder, "TMP=" + folder, "TEMP=" + folder};
}

// The example's mass summary gone: no direction has a share.
std::string without_mass_summary() {
  std::string text = example();
  std::size_t at = text.find("O U T P U T   F R O M   G R I D");
  std::size_t end = text.find("R E A L   E I G E N V A L U E S");
  return text.substr(0, text.rfind('\n', at) + 1) + text.substr(text.rfind('\n', end) + 1);
}

// The gate: status 3 only when every report was done and a chosen direction falls short or has
// no share; a failure's status 1 comes first; the summary ends with the verdict.
TEST(Gate, StatusAndVerdict) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  write_file(dir / "bare.out", without_mass_summary());
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string verdict;  // the summary's last lines; empty: no verdict line
  };
  const Case cases[] = {
      {{"--check", "r.out"}, 0, "  check passed\n"},
      {{"r.out", "--criterion", "92.5"}, 0, ""},
      {{"--check", "--criterion", "92.5", "r.out"}, 3, "  check failed: T2 92.3 % < 92.5 %, T3 91.8 % < 92.5 %\n"},
      {{"--check", "--criterion", "92.5", "--directions", "T1", "r.out"}, 0, "  check passed\n"},
      {{"--check", "--directions", "t3,T2", "bare.out"},
       3,
       "  check failed: T2 no percentage (no mass summary), T3 no percentage (no mass summary)\n"},
      // Two reports: the batch's verdict comes last.
      {{"--check", "--criterion", "92.5", "r.out", "missing.out"},
       1,
       "check failed: 1 of 2 reports short (T2 in 1, T3 in 1); 1 failed to read\n"
       "  r.out: T2 92.3 % < 92.5 %, T3 91.8 % < 92.5 %\n"},
      // Every report read passes, but one failed to read: the batch has not passed.
      {{"--check", "r.out", "missing.out"}, 1, "check failed: 1 of 2 reports failed to read\n"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), {"--summary-only"});
    RunResult r = run(dir.path, arguments);
    std::string shown;
    for (const std::string &a : c.arguments) shown += a + " ";
    EXPECT_EQ(c.status, r.status) << shown << r.error;
    if (!c.verdict.empty()) {
      ASSERT_GE(r.output.size(), c.verdict.size()) << shown;
      EXPECT_EQ(c.verdict, r.output.substr(r.output.size() - c.verdict.size())) << shown;
    } else {
      EXPECT_EQ(std::string::npos, r.output.find("check ")) << shown;
    }
  }

  // The verdict in the records, per report and per direction, with or without --check.
  RunResult json = run(dir.path, {"--summary-only", "--format", "json", "--directions", "T1", "r.out", "bare.out"});
  EXPECT_EQ(0, json.status);
  Json r = parse_json(json.output.substr(0, json.output.find('\n')));
  Json bare = parse_json(json.output.substr(json.output.find('\n') + 1));
  EXPECT_EQ(Json::boolean, r["criterion_reached"].kind);
  EXPECT_TRUE(r["criterion_reached"].flag);
  EXPECT_TRUE(r["directions"]["T3"]["criterion_reached"].flag);
  EXPECT_EQ(Json::null, bare["criterion_reached"].kind);
  EXPECT_EQ(Json::null, bare["directions"]["T1"]["criterion_reached"].kind);
}

// A band counts only the modes within it, and says how many those are; a mode of unknown
// frequency is not counted.
TEST(Gate, BandOfInterest) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  RunResult band = run(dir.path, {"--summary-only", "--max-hz", "100", "r.out"});
  EXPECT_EQ(0, band.status) << band.error;
  EXPECT_NE(std::string::npos, band.output.find("\n  modes up to 100 Hz: 4 of 20\n")) << band.output;
  EXPECT_NE(std::string::npos, band.output.find("  T1  71.3 % of 10.000 lbm, 90 % not reached\n"
                                                "      main modes 4 (77.30 Hz, 71.2 %)\n"))
      << band.output;

  // The eigenvalue table without modes 11 to 20: they have no known frequency.
  std::string text = example();
  std::size_t table_end = text.find("M O D A L   P A R T");
  std::string cut;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at) + 1;
    std::string line = text.substr(at, end - at);
    int mode = 0;
    if (at > table_end || std::sscanf(line.c_str(), "%d", &mode) != 1 || mode < 11) cut += line;
    at = end;
  }
  write_file(dir / "cut.out", cut);
  RunResult unknown = run(dir.path, {"--summary-only", "--max-hz", "5000", "cut.out"});
  EXPECT_NE(std::string::npos, unknown.output.find("  modes up to 5000 Hz: 10 of 20\n")) << unknown.output;
  EXPECT_NE(std::string::npos, unknown.output.find("  10 modes have no known frequency and are not counted"))
      << unknown.output;

  for (const char *bad : {"0", "-5", "abc", "1e999", "nan", " 5"}) {
    RunResult refused = run(dir.path, {"--max-hz", bad, "r.out"});
    EXPECT_EQ(2, refused.status) << bad;
  }
}

// Names from lists join those of the command line in one plan: two reports of one NAME, one
// from each, are told apart.
TEST(Gate, ListsJoinTheCommandLine) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "run1");
  std::filesystem::create_directories(dir / "run 2");
  std::filesystem::create_directories(dir / "run3");
  write_file(dir / "run1/model.out", example());
  write_file(dir / "run 2/model.out", stiff_example());
  write_file(dir / "run3/model.out", example());
  write_file(dir / "list.txt", "run1/model.out\r\n\n   \nrun 2/model.out");
  RunResult lines = run(dir.path, {"-o", "out", "--format", "csv", "--files-from", "list.txt", "run3/model.out"});
  EXPECT_EQ(0, lines.status) << lines.error;
  for (const char *folder : {"out/run1/model/fn.out", "out/run 2/model/fn.out", "out/run3/model/fn.out"})
    EXPECT_TRUE(file_exists(dir / folder)) << folder;
  EXPECT_EQ(4, occurrences(lines.output, "\n")) << lines.output;

  // NUL-separated, from standard input, a name with a line feed in it (Windows has no such names).
#ifdef _WIN32
  const std::string odd = "odd name";
#else
  const std::string odd = "odd\nname";
#endif
  std::filesystem::create_directories(dir / odd);
  write_file(dir / odd + "/model.out", example());
  std::string list = odd + "/model.out" + '\0' + "run1/model.out" + '\0';
  RunResult nul = run(dir.path, {"-0", "--files-from", "-", "-o", "zero"}, list);
  EXPECT_EQ(0, nul.status) << nul.error;
  EXPECT_TRUE(file_exists(dir / "zero/" + odd + "/model/fn.out"));
  EXPECT_TRUE(file_exists(dir / "zero/run1/model/fn.out"));

  struct Refused {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  write_file(dir / "empty.txt", "\n\n");
  const Refused refused[] = {
      {{"--files-from", "none.txt"}, 1, "modalyx: none.txt: No such file or directory\n"},
      {{"--files-from", "empty.txt"}, 2, "modalyx: no report given\nTry 'modalyx --help' for more information.\n"},
      {{"--files-from", "-", "-"},
       2,
       "modalyx: standard input given twice: -\nTry 'modalyx --help' for more information.\n"},
      {{"--files-from", "list.txt", "run1/model.out"},
       2,
       "modalyx: report named twice: run1/model.out\nTry 'modalyx --help' for more information.\n"},
  };
  for (const Refused &c : refused) {
    RunResult r = run(dir.path, c.arguments);
    EXPECT_EQ(c.status, r.status) << c.arguments[1];
    EXPECT_EQ(c.error, r.error) << c.arguments[1];
  }
}

// A name longer than a path may be, in a list or on the command line, is refused at once and shown
// cut with its length; the other reports of the run are read, and the batch fails.
TEST(Gate, NameLongerThanAPathIsRefusedAtOnce) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  const std::string long_name(5000, 'a');
  write_file(dir / "list.txt", long_name + "\nr.out\n");
  const std::string told =
      "modalyx: " + std::string(60, 'a') + "... (5000 bytes): " + std::strerror(ENAMETOOLONG) + "\n";
  for (const std::vector<std::string> &arguments :
       std::vector<std::vector<std::string>>{{"--summary-only", "--format", "json", "--files-from", "list.txt"},
                                             {"--summary-only", "--format", "json", long_name, "r.out"}}) {
    RunResult r = run(dir.path, arguments);
    EXPECT_EQ(1, r.status) << arguments[3];
    EXPECT_EQ(told, r.error) << arguments[3];
    EXPECT_EQ(2, occurrences(r.output, "\n")) << r.output;  // a failed record for it, and r.out's
    EXPECT_NE(std::string::npos, r.output.find("{\"report\":\"r.out\"")) << r.output;
  }
  // The value of an option is shown cut as well.
  RunResult base = run(dir.path, {"--summary-only", "--baseline", long_name, "r.out"});
  EXPECT_EQ(1, base.status);
  EXPECT_EQ(0u, base.error.find("modalyx: baseline aaaa")) << base.error;
  EXPECT_NE(std::string::npos, base.error.find(" bytes): " + std::string(std::strerror(ENAMETOOLONG)))) << base.error;
  EXPECT_LT(base.error.size(), 500u) << base.error;
}

// --summary-only reads every report and makes nothing: no folder, no file, no temporary left,
// here or in the temporary folder.
TEST(Gate, SummaryOnlyMakesNothing) {
  ScratchDir dir;
  ScratchDir temporary;
  write_file(dir / "r.out", example());
  std::set<std::string> before = tree(dir.path);
  RunOptions options;
  options.arguments = {"--summary-only", "-o", "out", "r.out", "-"};
  options.environment = temporary_folder(temporary.path);
  RunResult r = run_program(dir.path, stiff_example(), options);
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(0u, r.output.find("r.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm\n")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("\n- (stdin): 20 modes, 13.25 to 1300.00 Hz, total mass 10.000 lbm\n"));
  EXPECT_EQ(before, tree(dir.path));
  EXPECT_TRUE(tree(temporary.path).empty());

  for (const std::vector<std::string> &arguments :
       std::vector<std::vector<std::string>>{{"--summary-only", "--plot", "r.out"},
                                             {"--summary-only", "r.out", "./r.out"},
                                             {"--directions", "T1,", "r.out"}})
    EXPECT_EQ(2, run(dir.path, arguments).status) << arguments[1] << " " << arguments[2];

#ifndef _WIN32  // Wine's temporary folder does not follow TMP and TEMP to a folder that is missing
  // Only a piped report needs the temporary folder, for its copy: one that cannot be used is named,
  // that report gets its failed record and the others are read as ever.
  options.environment = temporary_folder(dir / "none");
  options.arguments = {"--summary-only", "--format", "csv", "r.out", "-"};
  RunResult no_temporary = run_program(dir.path, stiff_example(), options);
  EXPECT_EQ(1, no_temporary.status);
  EXPECT_NE(std::string::npos, no_temporary.error.find(dir / "none")) << no_temporary.error;
  EXPECT_EQ(3, occurrences(no_temporary.output, "\n")) << no_temporary.output;
  EXPECT_EQ(1, occurrences(no_temporary.output, ",failed,")) << no_temporary.output;
  EXPECT_EQ(1, occurrences(no_temporary.output, "\nr.out,,ok,")) << no_temporary.output;
#endif
}

// A report from standard input, or from a path that can be read only once, gives the files the
// report itself gives; its NAME is stdin or the one given, and its folder records it so.
TEST(Gate, StandardInputAndPipes) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  RunResult direct = run(dir.path, {"-o", "direct", "r.out"});
  ASSERT_EQ(0, direct.status) << direct.error;
  RunResult piped = run(dir.path, {"-o", "piped", "-"}, example());
  EXPECT_EQ(0, piped.status) << piped.error;
  RunResult named = run(dir.path, {"-o", "piped", "--stdin-name", "wing3", "--format", "json", "-"}, example());
  EXPECT_EQ(0, named.status) << named.error;
  EXPECT_EQ("piped/wing3", parse_json(named.output)["folder"].text);
  for (const char *output :
       {"fn.out", "pf.out", "mem.out", "mass.out", "fn_mem.out", "fn_mem_u.out", "fn_mem_386.out"}) {
    EXPECT_EQ(read_file(dir / "direct/r/" + output), read_file(dir / "piped/stdin/" + output)) << output;
    EXPECT_EQ(read_file(dir / "direct/r/" + output), read_file(dir / "piped/wing3/" + output)) << output;
  }
  EXPECT_EQ("stdin wing3\n", read_file(dir / "piped/wing3/.modalyx"));

  // A report with CR LF line ends comes through standard input byte for byte (on Windows, text mode
  // would have dropped the CRs and stopped at a Ctrl+Z).
  std::string crlf;
  for (char c : example()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_file(dir / "crlf.out", crlf);
  ASSERT_EQ(0, run(dir.path, {"-o", "direct", "crlf.out"}).status);
  ASSERT_EQ(0, run(dir.path, {"-o", "piped", "--stdin-name", "crlf", "-"}, crlf).status);
  for (const char *output : {"fn.out", "pf.out", "mem.out", "mass.out", "fn_mem.out"})
    EXPECT_EQ(read_file(dir / "direct/crlf/" + output), read_file(dir / "piped/crlf/" + output)) << output;
  for (const std::string &entry : tree(dir.path))
    EXPECT_EQ(std::string::npos, entry.find(".modalyx-")) << entry << ": a temporary left";

  // A copy of standard input left by a run killed outright is removed by the next run that copies
  // into that folder, however new it is: no run holds it. One that a live run holds stays, however
  // old it is.
  write_file(dir / "piped/.modalyx-input-killed", "a killed run's copy");
  write_file(dir / "piped/.modalyx-input-held", "a copy in use");
  std::filesystem::last_write_time(dir / "piped/.modalyx-input-held",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  {
    HeldFile held(dir / "piped/.modalyx-input-held");
    ASSERT_EQ(0, run(dir.path, {"-o", "piped", "--stdin-name", "again", "-"}, example()).status);
  }
  EXPECT_FALSE(file_exists(dir / "piped/.modalyx-input-killed"));
  EXPECT_TRUE(file_exists(dir / "piped/.modalyx-input-held"));
  std::filesystem::remove(dir / "piped/.modalyx-input-held");

#ifndef _WIN32
  // A FIFO is read once, as standard input is.
  ASSERT_EQ(0, mkfifo((dir / "fifo.out").c_str(), 0600));
  std::thread writer([&] { write_file(dir / "fifo.out", example()); });
  RunResult fifo = run(dir.path, {"-o", "fifo", "fifo.out"});
  writer.join();
  EXPECT_EQ(0, fifo.status) << fifo.error;
  EXPECT_EQ(read_file(dir / "direct/r/mem.out"), read_file(dir / "fifo/fifo/mem.out"));
#endif
}

}  // namespace
