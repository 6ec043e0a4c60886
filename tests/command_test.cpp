// The command-line form: the same seven files as the dialogue, a summary per report, and the exit
// statuses a script relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support.h"

using namespace testing_support;

namespace {

std::string example() { return read_file(source_path("examples/bracket.out")); }

// The seven files the dialogue writes for this report, by name.
std::map<std::string, std::string> dialogue_files(const std::string &report) {
  Outcome o = run_report(report);
  return o.files;
}

RunOptions with_arguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

const std::string MASS_SUMMARY =
    "                               DIRECTION                                        CENTER OF MASS\n"
    "          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        Z-C.G.\n"
    "                  X           2.000000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n"
    "                  Y           2.500000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n";

// Four modes; masses 0.020 (X), 0.025 (Y), 0.020 (Z); effective masses per mode:
//   T1 0.010 0.005 0.004 0      sum 0.019  = 95.0 % of X, 90 % (0.018) first reached at mode 3
//   T2 0     0.0235 0    0      sum 0.0235 = 94.0 % of Y, reached at mode 2
//   T3 0.001 0.002 0.003 0.004  sum 0.010  = 50.0 % of Z, not reached
// Total mass 0.020 x 386.04 = 7.7208 lbm; Y 0.025 x 386.04 = 9.651 lbm.
std::string summary_report(const std::string &z_row) {
  return "                    R E A L   E I G E N V A L U E S\n \n   MODE  EIGENVALUE  RADIANS  CYCLES\n  NUMBER\n"
         "     1   9.869604E+00   3.141593E+00   5.000000E-01\n"
         "     2   3.947842E+03   6.283185E+01   1.000000E+01\n"
         "     3   1.579137E+04   1.256637E+02   2.000000E+01\n"
         "     4   6.316547E+04   2.513274E+02   4.000000E+01\n"
         "   MAX\n"
         "                    M O D A L   E F F E C T I V E   M A S S\n"
         "   MODE      T1           T2           T3           R1           R2           R3\n"
         "     1   1.000000E-02 0.000000E+00 1.000000E-03 0.0E+00 0.0E+00 0.0E+00\n"
         "     2   5.000000E-03 2.350000E-02 2.000000E-03 0.0E+00 0.0E+00 0.0E+00\n"
         "     3   4.000000E-03 0.000000E+00 3.000000E-03 0.0E+00 0.0E+00 0.0E+00\n"
         "     4   0.000000E+00 0.000000E+00 4.000000E-03 0.0E+00 0.0E+00 0.0E+00\n"
         "   TOTAL 1.900000E-02 2.350000E-02 1.000000E-02 0.0E+00 0.0E+00 0.0E+00\n" +
         MASS_SUMMARY + z_row;
}

}  // namespace

TEST(Command, SummaryOfTheModalMass) {
  const std::string z = "                  Z           2.000000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n";
  ScratchDir dir;
  write_file(dir / "r.out", summary_report(z));
  RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(
      "r.out: 4 modes, 0.50 to 40.00 Hz, total mass 7.721 lbm, files in .\n"
      "  no participation factor table found\n"
      "  T1  95.0 % of 7.721 lbm, 90 % at mode 3\n"
      "  T2  94.0 % of 9.651 lbm, 90 % at mode 2\n"
      "  T3  50.0 % of 7.721 lbm, 90 % not reached\n",
      r.output);
  EXPECT_EQ("", r.error);
  std::map<std::string, std::string> expected = dialogue_files(summary_report(z));
  for (const char *name : OUTPUT_NAMES) EXPECT_EQ(expected[name], read_output(dir / name)) << name;
}

TEST(Command, SummaryWhenSectionsOrMassesAreMissing) {
  struct Case {
    const char *what;
    std::string report;
    std::string summary;
  } cases[] = {
      {"nothing found", "nothing here\n",
       "r.out: 0 modes, total mass unknown, files in .\n  no eigenvalue table found\n"
       "  no participation factor table found\n  no effective-mass table found\n  no mass summary found\n"
       "  T1  no percentage: no mass summary\n  T2  no percentage: no mass summary\n"
       "  T3  no percentage: no mass summary\n"},
      {"a mass of zero", summary_report("                  Z           0.0\n"),
       "r.out: 4 modes, 0.50 to 40.00 Hz, total mass 0.000 lbm, files in .\n"
       "  no participation factor table found\n"
       "  T1  95.0 % of 7.721 lbm, 90 % at mode 3\n  T2  94.0 % of 9.651 lbm, 90 % at mode 2\n"
       "  T3  no percentage: the Z mass is 0.000 lbm\n"},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    write_file(dir / "r.out", c.report);
    RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
    EXPECT_EQ(0, r.status) << c.what;
    EXPECT_EQ(c.summary, r.output) << c.what;
  }
}

// Reports with blanks and letters beyond ASCII in their names, into one folder that does not exist
// yet; a missing report among them fails the run but not the others.
TEST(Command, SeveralReportsIntoOneFolder) {
  ScratchDir dir;
  const std::string accented =
      "pr\xc3\xbc"
      "fung_\xc3\xbc.out";
  write_file(dir / "first report.out", example());
  write_file_u8(dir.path, accented, summary_report(""));
  RunResult r = run_program(
      dir.path, "", with_arguments({"--output-dir", "out dir/runs", "first report.out", "missing.out", accented}));
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(" Failed to open file: missing.out \n", r.error);
  EXPECT_EQ(0u, r.output.find("first report.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm, files in "
                              "out dir/runs/first report\n"))
      << r.output;
  EXPECT_NE(std::string::npos, r.output.find("\n" + accented +
                                             ": 4 modes, 0.50 to 40.00 Hz, total mass unknown, "
                                             "files in out dir/runs/pr\xc3\xbc"
                                             "fung_\xc3\xbc\n"))
      << r.output;
  std::map<std::string, std::string> first = dialogue_files(example());
  std::map<std::string, std::string> second = dialogue_files(summary_report(""));
  for (const char *name : OUTPUT_NAMES) {
    EXPECT_EQ(first[name], read_output(dir / "out dir/runs/first report/" + name)) << name;
    EXPECT_TRUE(file_exists_u8(dir.path, std::string("out dir/runs/pr\xc3\xbc"
                                                     "fung_\xc3\xbc/") +
                                             name))
        << name;
  }
  EXPECT_FALSE(file_exists(dir / "out dir/runs/missing"));
  EXPECT_FALSE(file_exists(dir / "fn.out"));
}

TEST(Command, HelpVersionAndUsageErrors) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  for (const char *help : {"--help", "-h"}) {
    RunResult r = run_program(dir.path, "", with_arguments({help}));
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.output.find("usage: modalyx [--output-dir DIR] REPORT...\n")) << help;
  }
  RunResult version = run_program(dir.path, "", with_arguments({"--version"}));
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("modalyx 1.6\n", version.output);

  const std::vector<std::string> usage_errors[] = {
      {"--bogus", "r.out"}, {"r.out", "-o"}, {"-o", "out"}, {"r.out", "sub/r.out"}, {"--output-dir="},
  };
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "sub/r.out", example());
  for (const std::vector<std::string> &arguments : usage_errors) {
    RunResult r = run_program(dir.path, "", with_arguments(arguments));
    EXPECT_EQ(2, r.status) << arguments[0];
    EXPECT_EQ("", r.output) << arguments[0];
    EXPECT_NE(std::string::npos, r.error.find("usage: modalyx [--output-dir DIR] REPORT...\n")) << arguments[0];
    EXPECT_FALSE(file_exists(dir / "fn.out")) << arguments[0];
  }
}

TEST(Command, ReportUnderAnOutputNameIsRefused) {
  ScratchDir dir;
  write_file(dir / "mem.out", example());
  RunResult r = run_program(dir.path, "", with_arguments({"mem.out"}));
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(" The report mem.out would be overwritten by the output file mem.out: no file written \n", r.error);
  EXPECT_EQ(example(), read_file(dir / "mem.out"));
  EXPECT_FALSE(file_exists(dir / "fn.out"));
}
