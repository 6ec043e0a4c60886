// A study as a whole: the verdict of --check over a batch.
#include <gtest/gtest.h>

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
