// The dialogue and the file table, run as a process the way a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support.h"

using namespace testing_support;

namespace {

// The console lines of the four passes on a report that holds none of the sections.
const std::string NO_SECTIONS = "\n ref 1 \n\n\n ref 2 \n\n\n in pf \n\n ref 3 \n\n\n ref 4 \n\n\n\n";

struct Refused {
  const char *what;
  std::string input;
  std::string message;
};

}  // namespace

TEST(Driver, RefusedBeforeAnyOutputIsCreated) {
  std::string long_name(300, 'n');
  const Refused cases[] = {
      {"missing report", "nothere.out\n", "\n Failed to open file: nothere.out \n"},
      {"no word typed", "  \n", "\n Failed to open file:  \n"},
      {"report is a folder", "folder\n", "\n Failed to open file: folder \n"},
      {"name too long", long_name + "\n", " File name too long: more than 259 characters \n"},
  };
  for (const Refused &c : cases) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "folder");
    RunResult r = run_program(dir.path, c.input);
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ(banner() + c.message, r.output) << c.what;
    for (const char *name : OUTPUT_NAMES) EXPECT_FALSE(file_exists(dir / name)) << c.what << ": " << name;
  }
}

TEST(Driver, OutputThatCannotBeCreatedStopsTheRun) {
  ScratchDir dir;
  write_file(dir / "r.out", "nothing here\n");
  std::filesystem::create_directory(dir / "pf.out");  // unwritable even for root
  RunResult r = run_program(dir.path, "r.out\n");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(banner() +
                "\n File: r.out opened. \n File: fn.out opened. \n File: mass.out opened. \n File: mem.out opened. \n"
                " Failed to open file: pf.out \n",
            r.output);
  // The set is whole or absent: none of its files is left behind, nor a temporary, nor the lock
  // (on Windows the hidden lock file stays: a file held locked cannot be removed before the unlock).
  for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
    std::string name = entry.path().filename().string();
#ifdef _WIN32
    if (name == ".modalyx") continue;
#endif
    EXPECT_TRUE(name == "r.out" || name == "pf.out") << name;
  }
}

TEST(Driver, ReportWithoutSectionsGivesSevenEmptyFiles) {
  ScratchDir dir;
  write_file(dir / "r.out", " \n  some other output\n TOTAL 3\n");
  for (const char *name : OUTPUT_NAMES) write_file(dir / name, "old contents\n");  // truncated by the run
  RunResult r = run_program(dir.path, "  r.out  ignored words\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(full_transcript("r.out", NO_SECTIONS), r.output);
  for (const char *name : OUTPUT_NAMES) EXPECT_EQ("", read_output(dir / name)) << name;
#ifndef _WIN32
  // Nothing of the run's own (a lock, a temporary) is left beside the report and the seven files.
  int entries = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(8, entries);
#endif
}

// A pasted path comes in quotes and may hold blanks; the rest of the dialogue is as for a plain word.
TEST(Driver, QuotedNameIsTakenWithoutItsQuotes) {
  std::vector<std::pair<const char *, std::string>> typed = {
      {"double quotes", "\"wing 3/r.out\"\n"},
      {"single quotes, words after", "  'wing 3/r.out'  ignored words\n"},
  };
#ifndef _WIN32
  // As some terminals paste a dropped file: read as the shell reads it.
  typed.emplace_back("backslash escapes", "wing\\ 3/r\\.out ignored\n");
#endif
  for (const auto &[what, input] : typed) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "wing 3");
    write_file(dir / "wing 3/r.out", " \n  some other output\n TOTAL 3\n");
    RunResult r = run_program(dir.path, input);
    EXPECT_EQ(0, r.status) << what;
    EXPECT_EQ(full_transcript("wing 3/r.out", NO_SECTIONS), r.output) << what;
    for (const char *name : OUTPUT_NAMES) EXPECT_TRUE(file_exists(dir / name)) << what << ": " << name;
  }
}

// A quote left open is part of the first word as typed, and quoted names keep the bound of a word.
TEST(Driver, QuoteLeftOpenOrNameTooLong) {
  const std::string too_long = " File name too long: more than 259 characters \n";
  const std::string longest(259, 'n');
  const Refused cases[] = {
      {"not closed", "\"wing 3/r.out\n", "\n Failed to open file: \"wing \n"},
      {"closed by the other quote", "'wing 3/r.out\" x\n", "\n Failed to open file: 'wing \n"},
      {"not closed on its line", "\"wing\n3.out\"\n", "\n Failed to open file: \"wing \n"},
      {"empty quotes", "\"\"\n", "\n Failed to open file:  \n"},
      {"longest quoted name", "\"" + longest + "\"\n", "\n Failed to open file: " + longest + " \n"},
      {"quoted name one too long", "\"" + longest + "n\"\n", too_long},
      {"longest word behind an open quote", "\"" + longest.substr(1) + " x\n",
       "\n Failed to open file: \"" + longest.substr(1) + " \n"},
      {"word behind an open quote one too long", "\"" + longest + " x\n", too_long},
  };
  for (const Refused &c : cases) {
    ScratchDir dir;
    RunResult r = run_program(dir.path, c.input);
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ(banner() + c.message, r.output) << c.what;
    for (const char *name : OUTPUT_NAMES) EXPECT_FALSE(file_exists(dir / name)) << c.what << ": " << name;
  }
}

#ifdef MODALYX_READ_FAILURE_SHIM
// A full disk must never pass for success: every output that receives lines is tried. The set is
// then not renamed into place, so the earlier files stay as they were.
TEST(Driver, FailedWriteIsNamedAndTheRunFails) {
  for (const char *name : OUTPUT_NAMES) {
    ScratchDir dir;
    write_file(dir / "r.out", read_file(source_path("examples/bracket.out")));
    for (const char *output : OUTPUT_NAMES) write_file(dir / output, "earlier\n");
    RunResult r = run_program(
        dir.path, "r.out\n",
        {false, {"LD_PRELOAD=" MODALYX_READ_FAILURE_SHIM, std::string("MODALYX_FAIL_CLOSE_OF=") + name}, {}, false});
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(1, occurrences(r.output, " Failed to write file: ")) << name;
    EXPECT_NE(std::string::npos, r.output.find(std::string(" Failed to write file: ") + name + " \n")) << name;
    EXPECT_NE(std::string::npos, r.output.find("press any key")) << name;
    for (const char *output : OUTPUT_NAMES) EXPECT_EQ("earlier\n", read_file(dir / output)) << name << " " << output;
  }
}
#endif

#ifdef MODALYX_READ_FAILURE_SHIM
// A write that fails on a full disk is told with the system's reason, not a made-up one.
TEST(Driver, FullDiskIsToldAsSuch) {
  ScratchDir dir;
  write_file(dir / "r.out", read_file(source_path("examples/bracket.out")));
  RunResult r = run_program(dir.path, "",
                            {false,
                             {"LD_PRELOAD=" MODALYX_READ_FAILURE_SHIM, "MODALYX_FAIL_WRITE_OF=modal_mass.csv"},
                             {"--table", "-o", "out", "r.out"},
                             false});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("modalyx: out/r/modal_mass.csv: No space left on device; the earlier files were kept\n", r.error);
  EXPECT_FALSE(file_exists(dir / "out/r/fn.out"));
}
#endif

// A report that is one of the output names, or that an output name leads to, is never truncated.
TEST(Driver, ReportUnderAnOutputNameIsNeverOverwritten) {
  const std::string report = read_file(source_path("examples/bracket.out"));
  for (const char *name : OUTPUT_NAMES) {
    ScratchDir dir;
    write_file(dir / name, report);
    RunResult r = run_program(dir.path, std::string(name) + "\n");
    EXPECT_EQ(1, r.status) << name;
    EXPECT_EQ(banner() + "\n File: " + name + " opened. \n The report " + name +
                  " would be overwritten by the output file " + name + ": no file written \n",
              r.output);
    EXPECT_EQ(report, read_file(dir / name)) << name;
    for (const char *other : OUTPUT_NAMES)
      EXPECT_TRUE(std::string(other) == name || !file_exists(dir / other)) << name << ": " << other;
  }
}

#ifndef _WIN32
TEST(Driver, OutputNameLinkedToTheReportIsRefused) {
  const std::string report = read_file(source_path("examples/bracket.out"));
  for (bool symbolic : {true, false}) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "job");
    write_file(dir / "job/r.out", report);
    if (symbolic)
      std::filesystem::create_symlink(dir / "job/r.out", dir / "fn_mem_u.out");
    else
      std::filesystem::create_hard_link(dir / "job/r.out", dir / "fn_mem_u.out");
    RunResult r = run_program(dir.path, "job/r.out\n");
    EXPECT_EQ(1, r.status) << symbolic;
    EXPECT_NE(std::string::npos,
              r.output.find(" The report job/r.out would be overwritten by the output file fn_mem_u.out: no file "
                            "written \n"))
        << r.output;
    EXPECT_EQ(report, read_file(dir / "job/r.out"));
    for (const char *other : OUTPUT_NAMES)
      EXPECT_TRUE(std::string(other) == "fn_mem_u.out" || !file_exists(dir / other)) << other;
  }
}
#endif

// Typed in UTF-8 on redirected standard input; on Windows the name is opened as UTF-16.
TEST(Driver, ReportNameWithLettersBeyondAscii) {
  ScratchDir dir;
  const std::string name =
      "pr\xc3\xbc"
      "fung_\xc3\xbc.out";
  write_file_u8(dir.path, name, read_file(source_path("examples/bracket.out")));
  RunResult r = run_program(dir.path, name + "\n");
  EXPECT_EQ(0, r.status) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("\n File: " + name + " opened. \n"));
  EXPECT_NE("", read_output(dir / "fn_mem.out"));
}

// Outputs of an earlier run are simply replaced.
TEST(Driver, SecondRunReplacesTheFirstRunsOutputs) {
  ScratchDir dir;
  write_file(dir / "r.out", read_file(source_path("examples/bracket.out")));
  RunResult first = run_program(dir.path, "r.out\n");
  std::map<std::string, std::string> files;
  for (const char *name : OUTPUT_NAMES) files[name] = read_file(dir / name);
  RunResult second = run_program(dir.path, "r.out\n");
  EXPECT_EQ(0, second.status);
  EXPECT_EQ(first.output, second.output);
  for (const char *name : OUTPUT_NAMES) EXPECT_EQ(files[name], read_file(dir / name)) << name;
  EXPECT_NE("", files["fn_mem.out"]);
}
