// A study as a whole: the verdict of --check over a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

using namespace testing_support;

namespace {

std::string example() { return read_file(source_path("examples/bracket.out")); }
std::string stiff() { return read_file(source_path("examples/bracket-stiff.out")); }

RunResult run(const ScratchDir &dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return run_program(dir.path, "", options);
}

// The text from the line that begins with start to the end.
std::string from_line(const std::string &text, const std::string &start) {
  std::size_t at = text.rfind("\n" + start);
  return at == std::string::npos ? text : text.substr(at + 1);
}

}  // namespace

// The batch's verdict follows the records: in text as the last block, in CSV and JSON on standard
// error alone; the short reports are named with their shares, up to twenty.
TEST(Study, CheckGivesOneVerdictForTheBatch) {
  ScratchDir dir;
  std::vector<std::string> reports;
  for (int i = 1; i <= 22; ++i) {
    reports.push_back("r" + std::to_string(i) + ".out");
    write_file(dir / reports.back(), example());
  }
  write_file(dir / "s.out", stiff());
  reports.push_back("s.out");
  reports.push_back("missing.out");
  std::vector<std::string> arguments = {"--check", "--summary-only", "--criterion", "92.5"};
  arguments.insert(arguments.end(), reports.begin(), reports.end());

  const std::string verdict =
      "check failed: 23 of 24 reports short (T2 in 23, T3 in 22); 1 failed to read\n"
      "  r1.out: T2 92.3 % < 92.5 %, T3 91.8 % < 92.5 %\n";
  RunResult text = run(dir, arguments);
  EXPECT_EQ(1, text.status);
  std::string block = from_line(text.output, "check failed: 23");
  EXPECT_EQ(0u, block.find(verdict)) << text.output;
  EXPECT_NE(std::string::npos, block.find("  r20.out: T2 92.3 % < 92.5 %, T3 91.8 % < 92.5 %\n  ... and 3 more\n"))
      << block;
  EXPECT_EQ(std::string::npos, block.find("r21.out"));

  for (const char *form : {"csv", "json"}) {
    std::vector<std::string> in_form = arguments;
    in_form.insert(in_form.begin(), {"--format", form});
    RunResult records = run(dir, in_form);
    EXPECT_EQ(1, records.status) << form;
    EXPECT_EQ(std::string::npos, records.output.find("check failed")) << form;
    EXPECT_NE(std::string::npos, records.error.find("modalyx: missing.out: ")) << form;
    EXPECT_EQ(0u, from_line(records.error, "check failed: ").find(verdict)) << records.error;
  }

  RunResult passed = run(dir, {"--check", "--summary-only", "r1.out", "s.out"});
  EXPECT_EQ(0, passed.status);
  EXPECT_EQ("check passed: 2 reports\n", from_line(passed.output, "check passed: "));
  RunResult one = run(dir, {"--check", "--summary-only", "--format", "json", "s.out"});
  EXPECT_EQ("check passed: 1 report\n", one.error);
  // One report in text: its own check line is the verdict.
  RunResult alone = run(dir, {"--check", "--summary-only", "s.out"});
  EXPECT_EQ(std::string::npos, alone.output.find("check passed: "));
}

#ifndef _WIN32
namespace {

// Every file under dir/sub as a path relative to dir, with fn.out's content for the report folders.
std::string tree_of(const ScratchDir &dir, const std::string &sub) {
  std::vector<std::string> found;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir / sub)) {
    std::string path = entry.path().string().substr((dir / sub).size());
    if (entry.path().filename() == "fn.out") path += " " + std::to_string(read_file(entry.path().string()).size());
    found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  std::string all;
  for (const std::string &path : found) all += path + "\n";
  return all;
}

// A study of 50 runs, all named model.out, in nested folders.
std::vector<std::string> make_study(const ScratchDir &dir) {
  std::vector<std::string> reports;
  for (int g = 0; g < 5; ++g)
    for (int c = 0; c < 10; ++c) {
      std::string folder = "runs/g" + std::to_string(g) + (c % 2 == 0 ? "/even/c" : "/c") + std::to_string(c);
      std::filesystem::create_directories(dir / folder);
      reports.push_back(folder + "/model.out");
      write_file(dir / reports.back(), c % 3 == 0 ? stiff() : example());
    }
  return reports;
}

}  // namespace

// With --tree a report's folder does not depend on the other reports of the run: one run, five
// split runs and two parallel runs over one tree write the same folders, and none is refused.
TEST(Study, TreeFoldersStayPutHoweverTheStudyIsSplit) {
  ScratchDir dir;
  std::vector<std::string> reports = make_study(dir);
  std::vector<std::string> one = {"--tree", "-o", "one"};
  one.insert(one.end(), reports.begin(), reports.end());
  EXPECT_EQ(0, run(dir, one).status);
  for (std::size_t part = 0; part < 5; ++part) {
    std::vector<std::string> split = {"--tree", "-o", "split"};
    split.insert(split.end(), reports.begin() + static_cast<long>(part * 10),
                 reports.begin() + static_cast<long>(part * 10 + 10));
    EXPECT_EQ(0, run(dir, split).status) << part;
  }
  std::string command = "cd '" + dir.path + "' && find runs -name model.out -print0 | xargs -0 -P2 -n7 '" +
                        std::string(MODALYX_EXE) + "' --tree -o parallel >/dev/null";
  EXPECT_EQ(0, std::system(command.c_str()));
  const std::string expected = tree_of(dir, "one");
  EXPECT_NE(std::string::npos, expected.find("/runs/g1/even/c4/model/fn.out ")) << expected;
  EXPECT_EQ(expected, tree_of(dir, "split"));
  EXPECT_EQ(expected, tree_of(dir, "parallel"));

  RunResult outside = run(dir, {"--tree-root", "runs/g1", "-o", "out", "runs/g1/c1/model.out", "runs/g2/c1/model.out"});
  EXPECT_EQ(2, outside.status);
  EXPECT_NE(std::string::npos, outside.error.find("outside the tree's root runs/g1: runs/g2/c1/model.out"))
      << outside.error;
  EXPECT_FALSE(file_exists(dir / "out"));
}

// The README's recipes for a study, run as written there.
TEST(Study, ReadmeRecipesRunAsWritten) {
  const std::string readme = read_file(source_path("README.md"));
  std::size_t start = readme.find("    set -o pipefail\n    find runs");
  ASSERT_NE(std::string::npos, start);
  std::size_t end = readme.find("\n\n", start);
  std::string recipe;
  for (std::size_t at = start; at < end;) {
    std::size_t line_end = readme.find('\n', at);
    recipe += readme.substr(at + 4, std::min(line_end, end) - at - 4) + "\n";
    at = std::min(line_end, end) + 1;
  }
  std::size_t gate = readme.find("    find runs -name '*.out' -print0 | modalyx --check");
  ASSERT_NE(std::string::npos, gate);
  recipe += readme.substr(gate + 4, readme.find('\n', gate) - gate - 4) + "\n";

  ScratchDir dir;
  std::vector<std::string> reports = make_study(dir);
  write_file(dir / "recipe.sh", recipe);
  std::string folder = std::filesystem::path(MODALYX_EXE).parent_path().string();
  std::string command = "cd '" + dir.path + "' && PATH='" + folder + "':\"$PATH\" bash -e recipe.sh";
  EXPECT_EQ(0, std::system(command.c_str())) << recipe;
  std::string all = read_file(dir / "all.csv");
  EXPECT_EQ(1, occurrences(all, "report,folder,status,")) << all;
  EXPECT_EQ(51, occurrences(all, "\n"));
  EXPECT_EQ(50, occurrences(read_file(dir / "check.csv"), ",ok,"));
  EXPECT_TRUE(file_exists(dir / "out/runs/g4/even/c8/model/fn.out"));
}
#endif

// A band above the last mode extracted: a note says the band's check is incomplete; a direction
// short of the criterion fails with that reason, one that reaches it passes with the note.
TEST(Study, ABandAboveTheLastModeSaysSo) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  RunResult reached = run(dir, {"--check", "--summary-only", "--max-hz", "2000", "r.out"});
  EXPECT_EQ(0, reached.status);
  EXPECT_NE(
      std::string::npos,
      reached.output.find("  modes between 1250.00 and 2000 Hz were not extracted: the band's check is incomplete\n"))
      << reached.output;
  RunResult short_of = run(dir, {"--check", "--summary-only", "--max-hz", "2000", "--criterion", "92.5", "r.out"});
  EXPECT_EQ(3, short_of.status);
  EXPECT_NE(std::string::npos,
            short_of.output.find("  check failed: T2 92.3 % < 92.5 %, T3 91.8 % < 92.5 %; no modes extracted between "
                                 "1250.00 and 2000 Hz\n"))
      << short_of.output;
  RunResult within = run(dir, {"--check", "--summary-only", "--max-hz", "1000", "r.out"});
  EXPECT_EQ(std::string::npos, within.output.find("not extracted"));
}

// A report of two subcases: the first set of tables is read and a note names each kind of table
// that has more. A page of a long table repeats its title, with or without "(CONTINUED)": it is
// no table of its own. Only the first subcase's figures are in the record.
TEST(Study, AFurtherSubcaseIsNamedInANote) {
  ScratchDir dir;
  std::string first = example();
  const std::string continued = "   (CONTINUED)";
  std::size_t at = first.find(continued);
  ASSERT_NE(std::string::npos, at);
  first.erase(at, continued.size());
  write_file(dir / "one.out", first);
  write_file(dir / "two.out", first + stiff());
  RunResult one = run(dir, {"--summary-only", "one.out"});
  EXPECT_EQ(0, one.status);
  EXPECT_EQ(std::string::npos, one.output.find("subcase")) << one.output;
  RunResult two = run(dir, {"--summary-only", "two.out"});
  EXPECT_EQ(0, two.status);
  std::string notes;
  for (const char *kind : {"eigenvalue", "participation factor", "effective mass"})
    notes += std::string("  the report holds 2 ") + kind + " tables (one per subcase); only the first was read\n";
  std::string expected = one.output;
  expected.replace(0, std::string("one.out").size(), "two.out");
  expected.insert(expected.find('\n') + 1, notes);
  EXPECT_EQ(expected, two.output);

  // A report that ends on a title, without a line feed, ends the search too.
  write_file(dir / "end.out", first + "                R E A L   E I G E N V A L U E S");
  RunResult end = run(dir, {"--summary-only", "end.out"});
  EXPECT_EQ(0, end.status);
  EXPECT_EQ(std::string::npos, end.output.find("subcase")) << end.output;
}

// The passes read the first subcase alone: a later --step fails the report (and a baseline) rather
// than give the first subcase's figures as that step's.
TEST(Study, ALaterStepOfThisSolversReportFails) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  write_file(dir / "base.out", stiff());
  const std::string why =
      "--step 2 chooses a CalculiX or MYSTRAN report's step: this report is read from its first "
      "subcase alone\n";
  RunResult one = run(dir, {"--step", "1", "--summary-only", "r.out"});
  EXPECT_EQ(0, one.status) << one.error;
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  for (const Case &c : {Case{{"--step", "2", "-o", "out", "r.out"}, "modalyx: r.out: " + why},
                        Case{{"--step=2", "--summary-only", "--baseline", "base.out", "r.out"},
                             "modalyx: baseline base.out: " + why}}) {
    RunResult r = run(dir, c.arguments);
    EXPECT_EQ(1, r.status) << c.arguments[0];
    EXPECT_NE(std::string::npos, r.error.find(c.error)) << r.error;
    EXPECT_EQ(std::string::npos, r.output.find("92.7 %")) << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out/r/fn.out"));
}

// Only tables laid out as the eigenvalue pass reads them count: the superelement report's three
// tables of another layout are none it read, and a table of another layout before the bracket's
// is no first table.
TEST(Study, TablesOfAnotherLayoutAreNoFurtherSubcase) {
  ScratchDir dir;
  const std::string other =
      "                R E A L   E I G E N V A L U E S\n"
      "   MODE    EXTRACTION      EIGENVALUE            RADIANS             CYCLES\n"
      "    NO.       ORDER\n"
      "        1         1        6.168503E+03        7.853982E+01        1.250000E+01\n\n";
  write_file(dir / "super.f06", read_file(source_path("tests/reports/msc-2019.0_cofe-superelement-cb_modes.f06")));
  write_file(dir / "other.out", other + example());
  for (const char *name : {"super.f06", "other.out"}) {
    RunResult r = run(dir, {"--summary-only", name});
    EXPECT_EQ(std::string::npos, r.output.find("subcase")) << r.output;
  }
}
