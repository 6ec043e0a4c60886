// The command-line form: the same seven files as the dialogue, a summary per report, and the exit
// statuses a script relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json_reader.h"
#include "report_generator.h"
#include "support.h"

using namespace testing_support;

namespace {

// Reads the example report fresh on each call, so a test can write the same text it later hands to
// the dialogue and compare both sides on identical input.
std::string example() { return read_file(source_path("examples/bracket.out")); }

// The seven files the dialogue writes for this report, by name.
std::map<std::string, std::string> dialogue_files(const std::string &report) {
  // Runs the report through the dialogue rather than the command line; the returned files, keyed
  // by name, are the reference that each command-line run must match byte for byte.
  Outcome o = run_report(report);
  return o.files;
}

// Only the arguments are set and every other option keeps its default; a test that needs more,
// such as the unprivileged run below, sets fields on the returned value.
RunOptions with_arguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

// Holds the X and Y rows of the mass summary but no Z row. summary_report appends whatever Z row
// the caller gives, so a test can supply a full row, a zero mass, a row with no mass, or none at
// all. The Y mass 0.025 is what T2 is measured against, which is why T2 is shown as a share of
// 9.651 lbm and not 7.721.
const std::string MASS_SUMMARY =
    "                               DIRECTION                                        CENTER OF MASS\n"
    "          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        Z-C.G.\n"
    "                  X           2.000000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n"
    "                  Y           2.500000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n";

// Four modes; masses 0.020 (X), 0.025 (Y), 0.020 (Z); effective masses per mode:
//   T1 0.010 0.005 0.004 0      sum 0.019  = 95.0 % of X, 90 % (0.018) first reached at mode 3
//   T2 0     0.0235 0    0      sum 0.0235 = 94.0 % of Y, reached at mode 2
//   T3 0.001 0.002 0.003 0.004  sum 0.010  = 50.0 % of Z, not reached
// Main modes carry at least 10 % each, largest first: T1 1, 2, 3; T2 2; T3 4, 3, 2.
// Total mass 0.020 x 386.04 = 7.7208 lbm; Y 0.025 x 386.04 = 9.651 lbm.
std::string summary_report(const std::string &z_row) {
  // The eigenvalue table ends at the "   MAX" line, the effective-mass table at its TOTAL row, and
  // the mass summary comes last. With an empty z_row the summary has no Z line, and the command
  // then prints "total mass unknown", as the several-reports test expects.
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
  // The report is named relative to the scratch folder and no -o is given, so a single report's
  // files go into the current folder and the summary says "files in .".
  RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
  // The status is 0 even though T3 falls short of 90 %; a direction that misses the criterion is
  // reported, not treated as a failed run.
  EXPECT_EQ(0, r.status) << r.error;
  // Traced for T1 against the X mass 0.020: mode 1 adds 0.010 (50 %), mode 2 adds 0.005 (75 % in
  // all), and mode 3 adds 0.004 (95 %), so 90 % is first reached at mode 3, 20 Hz. For T3, mode
  // 1's 0.001 is 5 %, below the 10 % floor, so it is left out of the main modes.
  EXPECT_EQ(
      "r.out: 4 modes, 0.50 to 40.00 Hz, total mass 7.721 lbm, files in .\n"
      "  no participation factor table found\n"
      "  T1  95.0 % of 7.721 lbm, 90 % at mode 3 (20.00 Hz)\n"
      "      main modes 1 (0.50 Hz, 50.0 %), 2 (10.00 Hz, 25.0 %), 3 (20.00 Hz, 20.0 %)\n"
      "  T2  94.0 % of 9.651 lbm, 90 % at mode 2 (10.00 Hz)\n"
      "      main modes 2 (10.00 Hz, 94.0 %)\n"
      "  T3  50.0 % of 7.721 lbm, 90 % not reached\n"
      "      main modes 4 (40.00 Hz, 20.0 %), 3 (20.00 Hz, 15.0 %), 2 (10.00 Hz, 10.0 %)\n",
      r.output);
  // The missing participation factor table appears only as a note in the summary, never on
  // standard error.
  EXPECT_EQ("", r.error);
  // Each output file, looked up by name in the dialogue's files for the same report, must equal
  // the one the command wrote, so both forms produce identical files.
  std::map<std::string, std::string> expected = dialogue_files(summary_report(z));
  for (const char *name : OUTPUT_NAMES) EXPECT_EQ(expected[name], read_output(dir / name)) << name;
}

// What is missing is said in plain words; a report without any section is a failure.
TEST(Command, SummaryWhenSectionsOrMassesAreMissing) {
  std::string eigen_only = summary_report("");
  // Cuts the text just past "   MAX\n", which is 7 characters long. Only the eigenvalue table is
  // kept, so the "no effective-mass table" case has eigenvalues and a mass summary with nothing in
  // between.
  eigen_only = eigen_only.substr(0, eigen_only.find("   MAX\n") + 7);
  // Each case carries its report text, the whole expected summary, and the exit status. Only the
  // report in which no section at all is found exits with 1.
  struct Case {
    const char *what;
    std::string report;
    std::string summary;
    int status;
  } cases[] = {
      {"nothing found", "nothing here\n",
       "r.out: 0 modes, total mass unknown, files in .\n  no eigenvalue table found\n"
       "  no participation factor table found\n  no effective-mass table found\n  no mass summary found\n"
       "  T1  no percentage: no effective-mass table and no mass summary\n"
       "  T2  no percentage: no effective-mass table and no mass summary\n"
       "  T3  no percentage: no effective-mass table and no mass summary\n",
       1},
      {"a mass of zero", summary_report("                  Z           0.0\n"),
       "r.out: 4 modes, 0.50 to 40.00 Hz, total mass 0.000 lbm, files in .\n"
       "  no participation factor table found\n"
       "  T1  95.0 % of 7.721 lbm, 90 % at mode 3 (20.00 Hz)\n"
       "      main modes 1 (0.50 Hz, 50.0 %), 2 (10.00 Hz, 25.0 %), 3 (20.00 Hz, 20.0 %)\n  T2  94.0 % of 9.651 lbm, "
       "90 % at mode 2 (10.00 Hz)\n"
       "      main modes 2 (10.00 Hz, 94.0 %)\n"
       "  T3  no percentage: the Z mass is 0.000 lbm\n",
       0},
      // The Y row's mass must not stand in for the Z row's missing one.
      {"a last line without its mass", summary_report("                  Z\n"),
       "r.out: 4 modes, 0.50 to 40.00 Hz, total mass unknown, files in .\n"
       "  no participation factor table found\n  the mass summary's last line has no mass\n"
       "  T1  95.0 % of 7.721 lbm, 90 % at mode 3 (20.00 Hz)\n"
       "      main modes 1 (0.50 Hz, 50.0 %), 2 (10.00 Hz, 25.0 %), 3 (20.00 Hz, 20.0 %)\n  T2  94.0 % of 9.651 lbm, "
       "90 % at mode 2 (10.00 Hz)\n"
       "      main modes 2 (10.00 Hz, 94.0 %)\n"
       "  T3  no percentage: the mass summary has no Z mass\n",
       0},
      {"no effective-mass table", eigen_only + MASS_SUMMARY + "   Z  2.0E-02\n",
       "r.out: 4 modes, 0.50 to 40.00 Hz, total mass 7.721 lbm, files in .\n"
       "  no participation factor table found\n  no effective-mass table found\n"
       "  T1  no percentage: no effective-mass table\n  T2  no percentage: no effective-mass table\n"
       "  T3  no percentage: no effective-mass table\n",
       0},
  };
  // Each case gets a fresh scratch folder, so files left by an earlier case cannot satisfy the
  // file_exists checks of a later one.
  for (const Case &c : cases) {
    ScratchDir dir;
    write_file(dir / "r.out", c.report);
    RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
    EXPECT_EQ(c.status, r.status) << c.what;
    EXPECT_EQ(c.summary, r.output) << c.what;
    // A message is expected on standard error only for the failing case; the cases with notes keep
    // standard error empty.
    EXPECT_EQ(
        c.status == 0 ? "" : "modalyx: r.out: no section of a normal-modes report found (another solver's report?)\n",
        r.error)
        << c.what;
    // Every output file exists even for the "nothing found" case, which exits with 1, so a report
    // with no section still leaves its files behind.
    for (const char *name : OUTPUT_NAMES) EXPECT_TRUE(file_exists(dir / name)) << c.what << name;
  }
}

// 600 modes with page headings: "mem.out" stops at its 501 lines, the summary counts every row.
// The expected figures are worked out here from the generated masses.
TEST(Command, SummaryCountsEveryRowPastTheCopyLimit) {
  ReportShape shape;
  shape.modes = 600;
  shape.page_lines = 55;
  // The generator places a page heading every 55 lines among 600 modes. It returns the masses,
  // frequencies and total mass it wrote, so the expected figures below are computed from those
  // values rather than typed in.
  GeneratedReport report = generate_report(shape);
  ScratchDir dir;
  write_file(dir / "r.out", report.text);
  RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
  EXPECT_EQ(0, r.status) << r.error;
  // The number of lines copied into fn_mem_u.out is read from the file itself and then used as the
  // last mode in both notes. The expectations therefore follow wherever the copy stopped, as long
  // as that is below 501.
  int copied = occurrences(read_output(dir / "fn_mem_u.out"), "\n");
  EXPECT_LT(copied, 501);
  // One note per file that lacks rows.
  EXPECT_NE(std::string::npos, r.output.find("  mem.out holds modes 1 to " + std::to_string(copied) + " of 600\n"))
      << r.output;
  EXPECT_NE(std::string::npos,
            r.output.find("  the joined tables hold modes 1 to " + std::to_string(copied) + " of 600\n"))
      << r.output;
  // For each direction, this repeats the summary's own steps: it keeps a running sum of that
  // direction's effective masses and records the first mode at which the sum reaches 90 % of the
  // total. It then formats the line with one decimal for the percentage and two for the frequency,
  // as the summary prints them.
  for (std::size_t k = 0; k < 3; ++k) {
    double sum = 0;
    std::size_t reached = 0;
    for (std::size_t mode = 1; mode <= report.masses.size(); ++mode) {
      sum += report.masses[mode - 1][k];
      if (reached == 0 && sum / report.mass * 100 >= 90.0) reached = mode;
    }
    // Stops the test before reached - 1 is used as an index while reached is still 0, which would
    // wrap around to a huge index.
    ASSERT_NE(0u, reached);
    char line[128];
    std::snprintf(line, sizeof line, "  T%zu  %.1f %% of 10.000 lbm, 90 %% at mode %zu (%.2f Hz)\n", k + 1,
                  sum / report.mass * 100, reached, report.frequencies[reached - 1]);
    EXPECT_NE(std::string::npos, r.output.find(line)) << line << r.output;
  }
  // Both tables carry all 600 rows, so the row-count mismatch note from NotesSayWhatTheFilesLack
  // must not appear even when page headings break up the rows.
  EXPECT_EQ(std::string::npos, r.output.find("eigenvalue rows")) << "the same count of rows in both tables";
}

// Reports with blanks and letters beyond ASCII in their names, into one folder that does not exist
// yet; a missing report among them fails the run but not the others.
TEST(Command, SeveralReportsIntoOneFolder) {
  ScratchDir dir;
  // The literal is split after the escape because 'f' is a hex digit: "\xbcf" would be read as one
  // escape, not as ü followed by f.
  const std::string accented =
      "pr\xc3\xbc"
      "fung_\xc3\xbc.out";
  write_file(dir / "first report.out", example());
  // The _u8 helpers receive this name as UTF-8 bytes. The second report has no Z row, so its line
  // reads "total mass unknown".
  write_file_u8(dir.path, accented, summary_report(""));
  // "out dir/runs" does not exist beforehand, and the missing report sits between two good ones.
  // The run ends with status 1, yet both good reports are still processed and written.
  RunResult r = run_program(
      dir.path, "", with_arguments({"--output-dir", "out dir/runs", "first report.out", "missing.out", accented}));
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("modalyx: missing.out: No such file or directory\n", r.error);
  // A position of 0 means the first report's line opens the output. The accented report's line is
  // searched for after a newline, so it must be a separate, later line.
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
    // Each report's files go into a folder under the output folder named after the report without
    // its extension, keeping the blank and the accented letter.
    EXPECT_EQ(first[name], read_output(dir / "out dir/runs/first report/" + name)) << name;
    EXPECT_TRUE(file_exists_u8(dir.path, std::string("out dir/runs/pr\xc3\xbc"
                                                     "fung_\xc3\xbc/") +
                                             name))
        << name;
  }
  // No folder is made for the report that could not be read, and nothing is written into the
  // current folder.
  EXPECT_FALSE(file_exists(dir / "out dir/runs/missing"));
  EXPECT_FALSE(file_exists(dir / "fn.out"));
}

TEST(Command, HelpVersionAndUsageErrors) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  for (const char *help : {"--help", "-h"}) {
    RunResult r = run_program(dir.path, "", with_arguments({help}));
    EXPECT_EQ(0, r.status);
    // The help text must start with the usage line and mention every listed option as well as the
    // exit-status section, for both spellings of the help option.
    EXPECT_EQ(0u, r.output.find("usage: modalyx [OPTION]... REPORT...\n")) << help;
    for (const char *option : {"--check", "--directions", "--max-hz", "--files-from", "--null", "--summary-only",
                               "--stdin-name", "Exit status:"})
      EXPECT_NE(std::string::npos, r.output.find(option)) << option;
  }
  RunResult version = run_program(dir.path, "", with_arguments({"--version"}));
  EXPECT_EQ(0, version.status);
  // The expected version comes from the same macro the build supplies, so this test never needs a
  // version number typed in.
  EXPECT_EQ("modalyx " MODALYX_PACKAGE_VERSION "\n", version.output);

  // Each case's arguments are invalid as a whole, even where a valid r.out also appears. Examples:
  // "-o" with nothing after it, an empty value after "--output-dir=", the same report given as
  // "r.out" and "./r.out", and criteria outside the range above 0 and up to 100, including "90%"
  // with its sign and an empty value.
  struct Case {
    std::vector<std::string> arguments;
    const char *message;
  } usage_errors[] = {
      {{"--bogus", "r.out"}, "unknown option: --bogus"},
      {{"r.out", "-o"}, "missing folder after -o"},
      {{"-o", "out"}, "no report given"},
      {{"--output-dir="}, "unusable folder: "},
      {{"r.out", "./r.out"}, "report named twice: r.out"},
      {{"--format", "xml", "r.out"}, "unknown summary form (text, csv or json): xml"},
      {{"r.out", "--format"}, "missing form after --format"},
      {{"--criterion=0", "r.out"}, "criterion above 0 and at most 100 expected: 0"},
      {{"--criterion", "100.5", "r.out"}, "criterion above 0 and at most 100 expected: 100.5"},
      {{"--criterion", "90%", "r.out"}, "criterion above 0 and at most 100 expected: 90%"},
      {{"--criterion", "-5", "r.out"}, "criterion above 0 and at most 100 expected: -5"},
      {{"--criterion", "", "r.out"}, "criterion above 0 and at most 100 expected: "},
      {{"-0", "r.out"}, "-0 separates the names of a list: give --files-from"},
      {{"--stdin-name", "wing", "r.out"}, "--stdin-name names a report read from a pipe: none is given"},
  };
  // Every usage error exits with 2, prints nothing on standard output, and adds the "Try" hint
  // line after the message.
  for (const Case &c : usage_errors) {
    RunResult r = run_program(dir.path, "", with_arguments(c.arguments));
    EXPECT_EQ(2, r.status) << c.message;
    EXPECT_EQ("", r.output) << c.message;
    EXPECT_EQ(std::string("modalyx: ") + c.message + "\nTry 'modalyx --help' for more information.\n", r.error);
    // No fn.out shows that no report was processed before the error, even in {"r.out", "-o"},
    // where the report comes first.
    EXPECT_FALSE(file_exists(dir / "fn.out")) << c.message;
  }
}

// With one report and no -o, the outputs would go into the current folder, where an output named
// mem.out would replace the report itself. The run is refused with status 1, the report is
// untouched, and no other output is made.
TEST(Command, ReportUnderAnOutputNameIsRefused) {
  ScratchDir dir;
  write_file(dir / "mem.out", example());
  RunResult r = run_program(dir.path, "", with_arguments({"mem.out"}));
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("modalyx: mem.out: would be overwritten by mem.out, an output file of mem.out\n", r.error);
  EXPECT_EQ(example(), read_file(dir / "mem.out"));
  EXPECT_FALSE(file_exists(dir / "fn.out"));
}

// "a.out a/mem.out": a.out's files go into ./a, where the second report stands. In either order
// nothing is made, and the report is intact.
TEST(Command, NoReportIsDestroyedByAnotherReportsOutputs) {
  // Both orders are run. The conflict is found before anything is written, whichever report comes
  // first, and the message names a/mem.out and a.out in both orders.
  for (bool first : {true, false}) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "a");
    write_file(dir / "a.out", example());
    write_file(dir / "a/mem.out", example());
    std::vector<std::string> arguments = {"a.out", "a/mem.out"};
    if (!first) std::swap(arguments[0], arguments[1]);
    RunResult r = run_program(dir.path, "", with_arguments(arguments));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.output);
    EXPECT_EQ("modalyx: a/mem.out: would be overwritten by ./a/mem.out, an output file of a.out\n", r.error);
    EXPECT_EQ(example(), read_file(dir / "a/mem.out"));
    EXPECT_FALSE(file_exists(dir / "a/fn.out"));
    EXPECT_FALSE(file_exists(dir / "mem"));
  }
}

// The files asked for beside the seven are in the same check: a report (or the baseline) standing
// where one of them would go is refused before anything is made.
TEST(Command, NoReportIsDestroyedByAnExtraOutput) {
  struct Case {
    std::vector<std::string> options;
    const char *in_the_way;
  };
  // Each option set adds one file beside the usual outputs: the table, the plot, or their
  // comparison versions when a baseline is given. A report placed at exactly that path in ./a must
  // be found by the same check.
  for (const Case &c : std::vector<Case>{{{"--table"}, "modal_mass.csv"},
                                         {{"--plot"}, "modal_mass.svg"},
                                         {{"--table", "--baseline", "base.out"}, "compare.csv"},
                                         {{"--plot", "--baseline", "base.out"}, "compare.svg"}}) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "a");
    write_file(dir / "a.out", example());
    write_file(dir / "base.out", example());
    const std::string in_the_way = std::string("a/") + c.in_the_way;
    write_file(dir / in_the_way, example());
    std::vector<std::string> arguments = c.options;
    arguments.push_back("a.out");
    arguments.push_back(in_the_way);
    RunResult r = run_program(dir.path, "", with_arguments(arguments));
    EXPECT_EQ(1, r.status) << c.in_the_way;
    // Only the part that names the colliding path is checked, so the rest of the message may vary.
    EXPECT_NE(std::string::npos, r.error.find(std::string("would be overwritten by ./a/") + c.in_the_way)) << r.error;
    // The report in the way keeps its content, and the absence of a/fn.out shows that a.out's own
    // files were not written either.
    EXPECT_EQ(example(), read_file(dir / in_the_way)) << c.in_the_way;
    EXPECT_FALSE(file_exists(dir / "a/fn.out")) << c.in_the_way;
  }
}

// Every report's folder lies inside DIR, is its own, and does not depend on how a batch is split.
TEST(Command, FoldersAreNeverSharedNorOutsideTheOutputFolder) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "run1");
  std::filesystem::create_directories(dir / "run2");
  std::filesystem::create_directories(dir / "work");
  write_file(dir / "run1/model.out", example());
  write_file(dir / "run2/model.out", summary_report(""));
  // These names without ".out" would be "", "." and "..", which as folder names mean nothing, the
  // current folder or the parent. The expected folders below keep the full names, odd/.out,
  // odd/..out and odd/...out.
  for (const char *odd : {".out", "..out", "...out"}) write_file(dir / ("work/" + std::string(odd)), example());

  // "-oout" shows -o also accepts its folder joined to it. Both reports are named model, so each
  // takes its parent folder: out/run1/model and out/run2/model.
  RunResult pair = run_program(dir.path, "", with_arguments({"-oout", "run1/model.out", "run2/model.out"}));
  EXPECT_EQ(0, pair.status) << pair.error;
  EXPECT_NE(std::string::npos, pair.output.find("run1/model.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm, "
                                                "files in out/run1/model\n"));
  EXPECT_NE(std::string::npos, pair.output.find("files in out/run2/model\n"));
  EXPECT_EQ(dialogue_files(example())["fn.out"], read_output(dir / "out/run1/model/fn.out"));
  EXPECT_EQ(dialogue_files(summary_report(""))["fn.out"], read_output(dir / "out/run2/model/fn.out"));

  // Each takes as few parents as make it differ: run3/model needs one, the two x/model two.
  for (const char *folder : {"a/x", "b/x", "run3"}) {
    std::filesystem::create_directories(dir / folder);
    write_file(dir / (std::string(folder) + "/model.out"), example());
  }
  RunResult three =
      run_program(dir.path, "", with_arguments({"-o", "deep", "a/x/model.out", "b/x/model.out", "run3/model.out"}));
  EXPECT_EQ(0, three.status) << three.error;
  // The deepest parent folders must exist inside deep, which shows how many parents each name
  // took.
  for (const char *folder : {"deep/a/x/model", "deep/b/x/model", "deep/run3/model"})
    EXPECT_TRUE(file_exists(dir / (std::string(folder) + "/mem.out"))) << folder;

#ifndef _WIN32
  // The NAME comes from the path as given: a colon is part of a name, and the current folder's
  // own name never appears.
  write_file(dir / "run_12:00.out", example());
  write_file(dir / "run_13:00.out", example());
  write_file(dir / "model.out", example());
  RunResult colons = run_program(
      dir.path, "", with_arguments({"-o", "times", "run_12:00.out", "run_13:00.out", "run1/model.out", "model.out"}));
  EXPECT_EQ(0, colons.status) << colons.error;
  for (const char *folder : {"times/run_12:00", "times/run_13:00", "times/run1/model", "times/model"})
    EXPECT_TRUE(file_exists(dir / (std::string(folder) + "/mem.out"))) << folder;
#endif

  // Without -o and without an extension, a report's folder would be the report itself.
  write_file(dir / "casea", example());
  write_file(dir / "caseb", example());
  // Without -o and without an extension, each report's folder would be its own path. Both are
  // refused, each with its own line rather than stopping at the first, and the run ends with
  // status 1.
  RunResult bare = run_program(dir.path, "", with_arguments({"casea", "caseb"}));
  EXPECT_EQ(1, bare.status);
  EXPECT_EQ(
      "modalyx: casea: the folder ./casea for its files is a report (give -o DIR)\n"
      "modalyx: caseb: the folder ./caseb for its files is a report (give -o DIR)\n",
      bare.error);
  EXPECT_EQ(example(), read_file(dir / "casea"));

  // With one report and -o, the files go into a subfolder named after the report, single/model,
  // unlike a single report without -o, whose files go into the current folder.
  RunResult one = run_program(dir.path, "", with_arguments({"-o", "single", "run1/model.out"}));
  EXPECT_EQ(0, one.status);
  EXPECT_TRUE(file_exists(dir / "single/model/fn.out"));
  EXPECT_FALSE(file_exists(dir / "single/fn.out"));

  // This run starts inside work, so the relative paths resolve there, and the checks below look
  // for the folders under work.
  RunResult odd = run_program(dir / "work", "", with_arguments({"-o", "odd", ".out", "..out", "...out"}));
  EXPECT_EQ(0, odd.status) << odd.error;
  for (const char *folder : {"odd/.out", "odd/..out", "odd/...out"})
    EXPECT_TRUE(file_exists(dir / ("work/" + std::string(folder) + "/mem.out"))) << folder;
  // Neither the scratch root nor work gets stray output from the dot-only names.
  EXPECT_FALSE(file_exists(dir / "mem.out"));
  EXPECT_FALSE(file_exists(dir / "work/mem.out"));
}

#ifdef _WIN32
// Names that differ only in case are one folder on Windows: the reports get their parents in front.
TEST(Command, NamesDifferingInCaseAreTheSameFolderOnWindows) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "run1");
  std::filesystem::create_directory(dir / "run2");
  write_file(dir / "run1/Wing.out", example());
  write_file(dir / "run2/wing.out", summary_report(""));
  // Wing and wing name the same folder when case is ignored, so each takes its parent. Backslashes
  // are given as separators here.
  RunResult r = run_program(dir.path, "", with_arguments({"-o", "out", "run1\\Wing.out", "run2\\wing.out"}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(dialogue_files(example())["fn.out"], read_output(dir / "out/run1/Wing/fn.out"));
  EXPECT_EQ(dialogue_files(summary_report(""))["fn.out"], read_output(dir / "out/run2/wing/fn.out"));
}
#endif

// NAMEs made longer that meet another report's NAME are told apart by the same steps: no report
// is refused for the folder its NAME would share.
TEST(Command, NamesThatWouldMeetAreToldApartWhateverNameTheyBeganWith) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "a");
  write_file(dir / "a/model.out", example());
  write_file(dir / "a/model.dat", summary_report(""));
  write_file(dir / "model.out.txt", summary_report(""));
  // a/model.out and a/model.dat would both be model, so each is lengthened to model.out and
  // model.dat. model.out.txt without its extension is also model.out, which would then meet
  // a/model.out. a/model.out therefore takes its parent a, while model.out.txt keeps
  // out/model.out.
  RunResult r = run_program(dir.path, "", with_arguments({"-o", "out", "a/model.out", "a/model.dat", "model.out.txt"}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ("", r.error);
  EXPECT_EQ(dialogue_files(example())["fn.out"], read_output(dir / "out/a/model.out/fn.out"));
  EXPECT_EQ(dialogue_files(summary_report(""))["fn.out"], read_output(dir / "out/model.dat/fn.out"));
  EXPECT_EQ(dialogue_files(summary_report(""))["fn.out"], read_output(dir / "out/model.out/fn.out"));
  EXPECT_NE(std::string::npos, r.output.find("model.out.txt: 4 modes, 0.50 to 40.00 Hz, total mass unknown, files in "
                                             "out/model.out\n"))
      << r.output;
}

// Distinct paths are distinct reports, whatever they lead to; only the same path once worked out
// is a report named twice.
TEST(Command, OnlyTheSamePathIsTheSameReport) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  std::error_code no_link;
  // Creating the hard link can fail on some file systems. The error is caught in no_link, and the
  // linked case is checked only when the link was made.
  std::filesystem::create_hard_link(dir / "r.out", dir / "link.out", no_link);
  if (!no_link) {
    // Two paths to one file are still two reports, with the folders out/r and out/link, and no
    // "named twice" error.
    RunResult linked = run_program(dir.path, "", with_arguments({"-o", "out", "r.out", "link.out"}));
    EXPECT_EQ(0, linked.status) << linked.error;
    EXPECT_EQ(dialogue_files(example())["mem.out"], read_output(dir / "out/r/mem.out"));
    EXPECT_EQ(dialogue_files(example())["mem.out"], read_output(dir / "out/link/mem.out"));
  }

  // Folders and names too long for the system: each report fails on its own (status 1), none is a
  // usage error.
  const std::vector<std::string> distinct[] = {
      {".", ".."},
      {std::string(4100, 'a') + ".out", std::string(4100, 'b') + ".out"},
  };
  // A name longer than a path may be is shown cut, with its length.
  auto told = [](const std::string &name) {
    // A 4104-byte name, such as 4100 'a's plus ".out", is shown as its first 60 bytes followed by
    // "... (4104 bytes)". Names shorter than 4096 bytes are shown whole.
    return name.size() < 4096 ? name : name.substr(0, 60) + "... (" + std::to_string(name.size()) + " bytes)";
  };
  for (const std::vector<std::string> &reports : distinct) {
    std::vector<std::string> arguments = {"-o", "out"};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    RunResult r = run_program(dir.path, "", with_arguments(arguments));
    EXPECT_EQ(1, r.status) << r.error.substr(0, 200);
    // The first report's error opens standard error and the second's begins a later line. The
    // absence of a "Try" line shows that neither failure counts as a usage error.
    EXPECT_EQ(0u, r.error.find("modalyx: " + told(reports[0]) + ": ")) << r.error.substr(0, 200);
    EXPECT_NE(std::string::npos, r.error.find("\nmodalyx: " + told(reports[1]) + ": ")) << r.error.substr(0, 200);
    EXPECT_EQ(std::string::npos, r.error.find("Try ")) << r.error.substr(0, 200);
  }
  EXPECT_FALSE(file_exists(dir / "out/_"));
}

#ifdef _WIN32
// Windows takes "wing." for "wing": the two reports must not share a folder.
TEST(Command, NamesAreComparedAsWindowsDoes) {
  ScratchDir dir;
  write_file(dir / "wing.out", example());
  write_file(dir / "wing..out", summary_report(""));
  RunResult r = run_program(dir.path, "", with_arguments({"-o", "out", "wing.out", "wing..out"}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(dialogue_files(example())["fn.out"], read_output(dir / "out/wing.out/fn.out"));
  EXPECT_EQ(dialogue_files(summary_report(""))["fn.out"], read_output(dir / "out/wing..out/fn.out"));
}
#endif

// Each failure is one line, "modalyx: NAME: reason", with the system's reason.
TEST(Command, FailuresSayWhatAndWhy) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  write_file(dir / "plain", "a file, not a folder\n");
  std::filesystem::create_directory(dir / "sub");
  // A folder stands where the output fn.out would be written. The write fails there, and the
  // message says the files written before it were kept.
  std::filesystem::create_directories(dir / "taken/r/fn.out");  // a folder where an output goes
  struct Case {
    std::vector<std::string> arguments;
    const char *error;
  } cases[] = {
      {{"missing.out"}, "modalyx: missing.out: No such file or directory\n"},
      {{"sub"}, "modalyx: sub: Is a directory\n"},
      {{"-o", "plain/out", "r.out"}, "modalyx: plain: Not a directory\n"},
      {{"-o", "taken", "r.out"}, "modalyx: taken/r/fn.out: Is a directory; the earlier files were kept\n"},
  };
#ifndef _WIN32
  // The first folder that cannot be made is named, with its reason.
  std::filesystem::create_directory(dir / "locked");
  // The folder can be read and entered but not written by its owner. The run is marked
  // unprivileged because permission bits alone may not stop a privileged process from creating out
  // inside it.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
  RunOptions unprivileged = with_arguments({"-o", "locked/out", "r.out"});
  unprivileged.unprivileged = true;
  RunResult locked = run_program(dir.path, "", unprivileged);
  EXPECT_EQ(1, locked.status);
  EXPECT_EQ("modalyx: locked/out: Permission denied\n", locked.error);
#endif
  for (const Case &c : cases) {
    RunResult r = run_program(dir.path, "", with_arguments(c.arguments));
    EXPECT_EQ(1, r.status) << c.error;
#ifdef _WIN32
    // The system's own words differ there; the name comes first all the same.
    std::string error = c.error;
    // The expected and actual messages are compared only up to and including the last ": ". In the
    // "taken" case that is "taken/r/fn.out: ", since the reason after it contains no ": ".
    EXPECT_EQ(error.substr(0, error.rfind(": ") + 2), r.error.substr(0, error.rfind(": ") + 2));
#else
    EXPECT_EQ(c.error, r.error);
#endif
    EXPECT_EQ("", r.output) << c.error;
  }
}

// A report path longer than a typed name may be.
TEST(Command, LongPathsAreTheSystemsToRefuse) {
  ScratchDir dir;
  std::string folder = dir.path;
  // Each pass appends a 40-character folder until the path reaches at least 320 characters, so the
  // report path ends up longer than 333, as asserted.
  while (folder.size() < 320) {
    folder += "/" + std::string(40, 'd');
    std::filesystem::create_directory(folder);
  }
  write_file(folder + "/bracket.out", example());
  std::string report = folder + "/bracket.out";
  ASSERT_GT(report.size(), 333u);
  // The output folder is given as this long path; the run must succeed and write into
  // folder/bracket.
  RunResult r = run_program(dir.path, "", with_arguments({"-o", folder, report}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(dialogue_files(example())["mem.out"], read_output(folder + "/bracket/mem.out"));
}

// The hand-worked fixture's figures as JSON Lines and as CSV, read back as a consumer would.
TEST(Command, SummaryAsJsonAndCsv) {
  const std::string z = "                  Z           2.000000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n";
  ScratchDir dir;
  write_file(dir / "r.out", summary_report(z));
  // JSON Lines output has one line per report, including a failed line for the missing none.out.
  // That makes two newlines in all and status 1.
  RunResult json = run_program(dir.path, "", with_arguments({"--format", "json", "-o", "out", "r.out", "none.out"}));
  EXPECT_EQ(1, json.status);
  ASSERT_EQ(2, occurrences(json.output, "\n")) << json.output;
  Json first = parse_json(json.output.substr(0, json.output.find('\n')));
  EXPECT_EQ("r.out", first["report"].text);
  EXPECT_EQ("out/r", first["folder"].text);
  EXPECT_EQ("ok", first["status"].text);
  EXPECT_EQ(4, first["modes"].value);
  EXPECT_EQ(4, first["effective_mass_rows"].value);
  EXPECT_EQ(0.5, first["first_hz"].value);
  EXPECT_EQ(40, first["last_hz"].value);
  // The mass is the Z row's 0.020 times 386.04; EXPECT_DOUBLE_EQ allows for rounding in the
  // product.
  EXPECT_DOUBLE_EQ(0.02 * 386.04, first["mass_lbm"].value);
  EXPECT_EQ(90, first["criterion_percent"].value);
  const Json &t1 = first["directions"]["T1"];
  EXPECT_DOUBLE_EQ(95.0, t1["percent"].value);
  EXPECT_EQ(3, t1["criterion_mode"].value);
  EXPECT_EQ(20, t1["criterion_hz"].value);
  ASSERT_EQ(3u, t1["main_modes"].items.size());
  EXPECT_EQ(1, t1["main_modes"][0]["mode"].value);
  EXPECT_EQ(0.5, t1["main_modes"][0]["hz"].value);
  EXPECT_DOUBLE_EQ(50.0, t1["main_modes"][0]["percent"].value);
  // T3 reaches only 50 %, so it has no criterion mode or frequency. Those fields are null, not 0.
  EXPECT_EQ(Json::null, first["directions"]["T3"]["criterion_mode"].kind);
  EXPECT_EQ(Json::null, first["directions"]["T3"]["criterion_hz"].kind);
  EXPECT_EQ(Json::boolean, t1["criterion_reached"].kind);
  EXPECT_TRUE(t1["criterion_reached"].flag);
  // The record-wide criterion_reached is false because one direction, T3, misses it, even though
  // T1 reaches it.
  EXPECT_EQ(Json::boolean, first["criterion_reached"].kind);
  EXPECT_FALSE(first["criterion_reached"].flag);
  ASSERT_EQ(1u, first["notes"].items.size());
  EXPECT_EQ("no participation factor table found", first["notes"][0].text);
  EXPECT_EQ(Json::null, first["near_zero_modes"].kind);
  Json failed = parse_json(json.output.substr(json.output.find('\n') + 1));
  EXPECT_EQ("failed", failed["status"].text);
  // A failed record keeps the same fields but sets them to null.
  EXPECT_EQ(Json::null, failed["modes"].kind);
  EXPECT_EQ(Json::null, failed["criterion_reached"].kind);

  // At 94.5 %, T1 still reaches it at mode 3, since 0.019 / 0.020 is 95 %. T2's total of 94.0 %
  // never reaches it. The CSV has a header row and one data row of 25 columns.
  RunResult csv = run_program(dir.path, "", with_arguments({"--format=csv", "--criterion", "94.5", "r.out"}));
  EXPECT_EQ(0, csv.status);
  auto rows = parse_csv(csv.output);
  ASSERT_EQ(2u, rows.size());
  ASSERT_EQ(25u, rows[0].size());
  ASSERT_EQ(rows[0].size(), rows[1].size());
  std::map<std::string, std::string> row;
  for (std::size_t i = 0; i < rows[0].size(); ++i) row[rows[0][i]] = rows[1][i];
  // The folder is "." because no -o was given for this single report.
  EXPECT_EQ(".", row["folder"]);
  EXPECT_EQ("4", row["modes"]);
  EXPECT_EQ("94.5", row["criterion_percent"]);
  EXPECT_DOUBLE_EQ(95.0, std::stod(row["t1_percent"]));
  EXPECT_EQ("3", row["t1_criterion_mode"]);
  EXPECT_EQ("20", row["t1_criterion_hz"]);
  EXPECT_EQ("", row["t2_criterion_mode"]) << "94.0 % does not reach 94.5 %";
  EXPECT_EQ("false", row["criterion_reached"]);
  EXPECT_EQ("", row["t3_criterion_hz"]);
  EXPECT_EQ("0", row["near_zero_modes"]);

  // The edge of the criterion's range: 100 % is taken, and no direction here reaches it.
  RunResult all = run_program(dir.path, "", with_arguments({"--format", "json", "--criterion", "100", "r.out"}));
  EXPECT_EQ(0, all.status) << all.error;
  Json full = parse_json(all.output);
  EXPECT_EQ(100, full["criterion_percent"].value);
  for (const char *t : {"T1", "T2", "T3"}) EXPECT_EQ(Json::null, full["directions"][t]["criterion_mode"].kind) << t;
}

// A name with a quote, a comma, a backslash and a letter beyond ASCII comes back whole.
TEST(Command, AwkwardNamesThroughJsonAndCsv) {
#ifdef _WIN32
  // Windows names hold no quote and a backslash would be a separator there.
  const std::string name = "a 'b', c \xc3\xbc.out";
#else
  // The quote, the comma and the backslash test JSON escaping and CSV quoting; ü is written as
  // UTF-8 bytes.
  const std::string name = "a \"b\", c\\ \xc3\xbc.out";
#endif
  ScratchDir dir;
  write_file_u8(dir.path, name, example());
  RunResult json = run_program(dir.path, "", with_arguments({"--format", "json", name}));
  EXPECT_EQ(0, json.status) << json.error;
  EXPECT_EQ(name, parse_json(json.output)["report"].text);
  RunResult csv = run_program(dir.path, "", with_arguments({"--format", "csv", name}));
  auto rows = parse_csv(csv.output);
  ASSERT_EQ(2u, rows.size());
  // The report's name is expected in the first column, and the row must keep the header's column
  // count, which shows the quoting did not split the name.
  EXPECT_EQ(name, rows[1][0]);
  EXPECT_EQ(rows[0].size(), rows[1].size());
}

#ifndef _WIN32
// Runs started side by side into one pipe: every line is one whole record.
TEST(Command, ParallelRunsIntoOnePipeKeepRecordsWhole) {
  ScratchDir dir;
  for (int i = 0; i < 24; ++i) write_file(dir / ("r" + std::to_string(i) + ".out"), example());
  // xargs runs up to four processes at once, one report each, all writing to the same pipe.
  std::string command =
      "cd '" + dir.path + "' && ls r*.out | xargs -P 4 -n 1 '" + MODALYX_EXE + "' --format json -o out";
  std::FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string output;
  char chunk[4096];
  // The whole pipe is read in chunks until end of file, so records from every process are
  // collected.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  // A zero status from pclose means the whole pipeline succeeded.
  EXPECT_EQ(0, pclose(pipe));
  // Exactly 24 lines, each parsing as one record with status ok, show that no record was split or
  // mixed with another.
  ASSERT_EQ(24, occurrences(output, "\n"));
  std::size_t from = 0;
  for (int i = 0; i < 24; ++i) {
    std::size_t end = output.find('\n', from);
    Json record = parse_json(output.substr(from, end - from));
    EXPECT_EQ("ok", record["status"].text);
    EXPECT_EQ(20, record["modes"].value);
    from = end + 1;
  }
}
#endif

// The summary says what the files lack and where the two tables disagree.
TEST(Command, NotesSayWhatTheFilesLack) {
  std::string eigen = "   R E A L   E I G E N V A L U E S\n \n   MODE  CYCLES\n  NUMBER\n";
  std::string many_modes;
  // 2003 eigenvalue rows with no effective-mass table: only the "no effective-mass table" note
  // must appear, with no note about the rows.
  for (int mode = 1; mode <= 2003; ++mode) many_modes += "  " + std::to_string(mode) + "  1.0E+00  1.0E+00  2.0E+00\n";
  std::string pf = "   M O D A L   P A R T I C I P A T I O N   F A C T O R S\n heading\n";
  std::string pf_rows;
  for (int mode = 1; mode <= 501; ++mode) pf_rows += "  " + std::to_string(mode) + "  1.0E-03\n";
  std::string mem = "   M O D A L   E F F E C T I V E   M A S S\n heading\n";
  struct Case {
    std::string report;
    const char *note;
  } cases[] = {
      {eigen + many_modes + "   MAX\n", "  no effective-mass table found\n"},
      {eigen + many_modes.substr(0, many_modes.find("  4  ")) + "   MAX\n" + mem +
           "  1  1.0E-03 0.0E+00 0.0E+00 0.0E+00 0.0E+00 0.0E+00\n  TOTAL\n",
       "  3 eigenvalue rows, 1 effective-mass rows\n"},
      {eigen + "  1  1.0E+00  1.0E+00  2.0E+00\n   MAX\n" + pf + pf_rows + " \n",
       "  pf.out: the copy stopped at its limit of 501 rows\n"},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    write_file(dir / "r.out", c.report);
    RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
    EXPECT_EQ(0, r.status) << c.note;
    // Each note must appear exactly once, so a note printed twice fails as well.
    EXPECT_EQ(1, occurrences(r.output, c.note)) << r.output;
  }
}

// A mass that reads as infinite gives no percentage, in every form.
TEST(Command, MassesThatAreNoFiniteNumber) {
  const std::string z = "                  Z           2.000000E-02        4.00000E+00   1.25000E+00   0.00000E+00\n";
  std::string report = summary_report(z);
  // Replaces T1's mode-1 mass with a text of the same 12-character width, so the columns stay
  // aligned. 1.0E+999 exceeds the range of a double and reads as infinite.
  report.replace(report.find("1.000000E-02 0.000000E+00"), 12, "1.0E+999    ");
  ScratchDir dir;
  write_file(dir / "r.out", report);
  RunResult text = run_program(dir.path, "", with_arguments({"r.out", "--table"}));
  EXPECT_EQ(0, text.status);
  EXPECT_NE(std::string::npos,
            text.output.find("  T1  no percentage: the T1 effective masses add up to no finite number\n"))
      << text.output;
  // The infinite value must not reach the table as "inf".
  EXPECT_EQ(std::string::npos, read_output(dir / "modal_mass.csv").find("inf"));
  Json json = parse_json(run_program(dir.path, "", with_arguments({"--format", "json", "r.out"})).output);
  EXPECT_EQ(Json::null, json["directions"]["T1"]["percent"].kind);
  EXPECT_EQ(Json::null, json["directions"]["T1"]["criterion_mode"].kind);
}

// --units: the summary's masses in the system's mass unit and the records' mass_kg beside mass_lbm;
// this solver's seven files keep their lbm line, and a note says so.
TEST(Command, MassesInTheModelsUnits) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  RunResult plain = run_program(dir.path, "", with_arguments({"--summary-only", "--format", "json", "r.out"}));
  Json base = parse_json(plain.output);
  EXPECT_EQ("lbf*s^2/in", base["mass_unit"].text);
  // The default unit is lbf*s^2/in. mass_kg is the lbm figure divided by 386.04 and then
  // multiplied by 175.127.
  EXPECT_NEAR(base["mass_lbm"].value / 386.04 * 175.127, base["mass_kg"].value, 1e-9);
  RunResult si = run_program(dir.path, "", with_arguments({"--summary-only", "--units", "mm-N-s", "r.out"}));
  // The same report's mass number, 10.000 / 386.04 ≈ 0.0259, is read as tonnes under mm-N-s, so
  // the summary shows 0.0259 t and the record shows 25.904 kg.
  EXPECT_EQ(0u, si.output.find("r.out: 20 modes, 12.50 to 1250.00 Hz, total mass 0.0259 t\n")) << si.output;
  // The note says that the lbm lines in these three files still assume inch, pound-force and
  // second units whatever --units says.
  EXPECT_NE(std::string::npos,
            si.output.find("  mass.out, fn_mem_u.out and fn_mem_386.out assume inch, pound-force, second units\n"));
  Json record = parse_json(
      run_program(dir.path, "", with_arguments({"--summary-only", "--format", "json", "--units", "mm-N-s", "r.out"}))
          .output);
  EXPECT_EQ("t", record["mass_unit"].text);
  EXPECT_NEAR(25.904, record["mass_kg"].value, 1e-9);
  // A direction's mass_lbm under mm-N-s is the kg figure divided by 0.45359237 kg per pound.
  EXPECT_NEAR(25.904 / 0.45359237, record["directions"]["T1"]["mass_lbm"].value, 1e-9);
  // The default keeps every word of the summary as it was.
  EXPECT_EQ(std::string::npos, plain.output.find(" t\n"));
}
