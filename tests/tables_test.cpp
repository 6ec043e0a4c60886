// The joined frequency and effective-mass tables: the documented cases, then invariants that must
// hold on any generated report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/file_slots.h"
#include "extract/extract.h"
#include "report_generator.h"
#include "support.h"
#include "tables/mass_tables.h"

using namespace testing_support;

namespace {

// Heading of the eigenvalue table that report_with builds; each mode line after it carries the
// frequency as its fourth word, in the CYCLES column.
const std::string HEADINGS =
    "                   R E A L   E I G E N V A L U E S\n \n   MODE   EIGENVALUE   RADIANS   CYCLES\n  NUMBER\n";
// Title of the effective mass table; each row after it is a mode number followed by six numbers
// for T1, T2, T3, R1, R2 and R3.
const std::string MEM_TITLE =
    "                   M O D A L   E F F E C T I V E   M A S S\n   MODE   T1   T2   T3   R1   R2   R3\n";

// An eigenvalue table with these frequencies, then an effective mass table with these rows.
std::string report_with(const std::vector<std::string> &frequencies, const std::string &mass_rows) {
  std::string text = HEADINGS;
  // Modes are numbered from 1 in the order given, so {"1.0E+01", "2.55E+01"} yields lines for mode
  // 1 at 1.0E+01 cycles and mode 2 at 2.55E+01; the " MAX" line then separates them from the mass
  // title.
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    text += "  " + std::to_string(i + 1) + "  1.0E+00  1.0E+00  " + frequencies[i] + "\n";
  return text + " MAX\n" + MEM_TITLE + mass_rows;
}

// getline yields no trailing empty line, so empty text gives zero lines and the size is the number
// of table rows.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Splits on any whitespace, tabs included, so " 2 \t    25.5000 \t ..." gives the mode as field 0
// and the frequency as field 1.
std::vector<std::string> fields_of(const std::string &line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

}  // namespace

// Mode 2 joins to 25.5 cycles; fn_mem holds T1 to T3 times 386 (1.0E-02 gives 3.86), fn_mem_u
// holds them unscaled, fn_mem_386 holds all six scaled (R3 4.0E-03 gives 1.544), and the TOTAL row
// adds no line.
TEST(MassTables, ThreeFormsOfOneRow) {
  Outcome o = run_report(report_with({"1.0E+01", "2.55E+01"},
                                     "      2   1.0E-02   2.0E-02   0.0   0   0.0E+00   4.0E-03\n"
                                     "  TOTAL   1.0E-02   2.0E-02   0.0   0   0.0E+00   4.0E-03\n"));
  EXPECT_EQ(" 2 \t    25.5000 \t 3.8600e+000 \t 7.7200e+000 \t 0.0000e+000 \n", o.files["fn_mem.out"]);
  EXPECT_EQ(" 2 \t    25.5000 \t 1.0000e-002 \t 2.0000e-002 \t 0.0000e+000 \n", o.files["fn_mem_u.out"]);
  EXPECT_EQ(
      " 2 \t    25.5000 \t 3.8600e+000 \t 7.7200e+000 \t 0.0000e+000 \t 0.0000e+000 \t 0.0000e+000 \t 1.5440e+000 \n",
      o.files["fn_mem_386.out"]);
}

// Rows come in the order 1, 2, 4, 3; the output keeps that order and each mode number picks its
// own frequency.
TEST(MassTables, ModeNumbersComeFromTheRows) {
  std::string rows = "  1  1.0E-02 0 0 0 0 0\n  2  2.0E-02 0 0 0 0 0\n  4  4.0E-02 0 0 0 0 0\n  3  3.0E-02 0 0 0 0 0\n";
  Outcome four = run_report(report_with({"1.0E+01", "2.0E+01", "3.0E+01", "4.0E+01"}, rows));
  EXPECT_EQ(
      " 1 \t    10.0000 \t 1.0000e-002 \t 0.0000e+000 \t 0.0000e+000 \n"
      " 2 \t    20.0000 \t 2.0000e-002 \t 0.0000e+000 \t 0.0000e+000 \n"
      " 4 \t    40.0000 \t 4.0000e-002 \t 0.0000e+000 \t 0.0000e+000 \n"
      " 3 \t    30.0000 \t 3.0000e-002 \t 0.0000e+000 \t 0.0000e+000 \n",
      four.files["fn_mem_u.out"]);
  // With three frequencies the row of mode 4 ends all three tables; mode 3 after it is not read.
  Outcome three = run_report(report_with({"1.0E+01", "2.0E+01", "3.0E+01"}, rows));
  EXPECT_EQ(
      " 1 \t    10.0000 \t 1.0000e-002 \t 0.0000e+000 \t 0.0000e+000 \n"
      " 2 \t    20.0000 \t 2.0000e-002 \t 0.0000e+000 \t 0.0000e+000 \n",
      three.files["fn_mem_u.out"]);
  // The other two tables stop at the same row, so all three stay row for row alike.
  EXPECT_EQ(2u, lines_of(three.files["fn_mem.out"]).size());
  EXPECT_EQ(2u, lines_of(three.files["fn_mem_386.out"]).size());
}

// Of these rows only "1 1.5E-02" is taken: mode 0 and mode -1 have no frequency, and the other
// rows fail on the mode word or on one of the six numbers.
TEST(MassTables, RowsWithoutAModeOrSixNumbersArePassedOver) {
  std::string rows =
      "   5.000000E-01   2.0E-02 0 0 0 0 0\n"  // a mode number must be a whole word: no mode 5
      "  0  1.0E-02 0 0 0 0 0\n"
      " -1  1.0E-02 0 0 0 0 0\n"
      "  1  1.0E-02 0 0 0 0\n"  // five numbers
      "  x  1.0E-02 0 0 0 0 0\n"
      "  2  1.0E-02 0 0 abc 0 0\n"
      "  1  1.5E-02 0 0 0 0 0\n"
      "  2  1.0E-02 0 0 0 0 6.0D-02\n"    // D is no exponent letter here: 6.0 stops inside its word
      "  2  1.5E- 0 0 0 0 0 1.0E-03\n"    // an exponent letter without digits
      "  2  5.0E-02-6.0E-02 0 0 0 0 0\n"  // two values run together are one word
      "  TOTAL  1.0E-02 0 0 0 0 0\n";
  Outcome o = run_report(report_with({"1.0E+01", "2.0E+01"}, rows));
  EXPECT_EQ(" 1 \t    10.0000 \t 1.5000e-002 \t 0.0000e+000 \t 0.0000e+000 \n", o.files["fn_mem_u.out"]);
  // Passed-over rows do not fail the run.
  EXPECT_EQ(0, o.status);
}

TEST(MassTables, NoFrequenciesNoRows) {
  // With no eigenvalue table before it, mem.out is still written but there is no frequency to
  // join, so the three joined tables stay empty.
  Outcome o = run_report(MEM_TITLE + "  1  1.0E-02 0 0 0 0 0\n  TOTAL 1.0E-02 0 0 0 0 0\n");
  EXPECT_NE("", o.files["mem.out"]);
  for (const char *name : {"fn_mem.out", "fn_mem_u.out", "fn_mem_386.out"}) EXPECT_EQ("", o.files[name]) << name;
}

TEST(MassTables, MemOutThatCannotBeReopenedFailsTheRun) {
  modalyx::reset_file_slots();
  modalyx::reset_extract();
  std::snprintf(modalyx::file_names[modalyx::SLOT_MEM].data(), modalyx::NAME_SIZE, "%s", "/nonexistent/mem.out");
  // Temporary files stand in the three output slots so that ftell can show nothing was written to
  // them.
  for (int slot : {modalyx::SLOT_FN_MEM, modalyx::SLOT_FN_MEM_U, modalyx::SLOT_FN_MEM_386})
    modalyx::file_slots[static_cast<std::size_t>(slot)] = std::tmpfile();
  testing::internal::CaptureStdout();
  modalyx::build_mass_tables();
  EXPECT_EQ(" Failed to reopen file: /nonexistent/mem.out \n", testing::internal::GetCapturedStdout());
  EXPECT_TRUE(modalyx::run_failed);
  for (int slot : {modalyx::SLOT_FN_MEM, modalyx::SLOT_FN_MEM_U, modalyx::SLOT_FN_MEM_386})
    EXPECT_EQ(0, std::ftell(modalyx::file_slots[static_cast<std::size_t>(slot)]));
  modalyx::reset_file_slots();
}

namespace {

// What must hold for any report.
void check_invariants(const GeneratedReport &report, Outcome o, const std::string &what) {
  // fn.out has one line per mode in mode order, which is why a mode's frequency is found at index
  // mode - 1.
  std::vector<std::string> fn = lines_of(o.files["fn.out"]);
  std::vector<std::string> joined = lines_of(o.files["fn_mem.out"]);
  std::vector<std::string> unscaled = lines_of(o.files["fn_mem_u.out"]);
  std::vector<std::string> scaled = lines_of(o.files["fn_mem_386.out"]);
  ASSERT_EQ(joined.size(), unscaled.size()) << what;
  ASSERT_EQ(joined.size(), scaled.size()) << what;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    std::vector<std::string> a = fields_of(joined[i]);
    std::vector<std::string> u = fields_of(unscaled[i]);
    std::vector<std::string> s = fields_of(scaled[i]);
    ASSERT_EQ(5u, a.size()) << what << ": " << joined[i];
    ASSERT_EQ(5u, u.size()) << what << ": " << unscaled[i];
    // Mode, frequency and all six scaled values: eight fields.
    ASSERT_EQ(8u, s.size()) << what << ": " << scaled[i];
    EXPECT_EQ(a[0], u[0]) << what;
    EXPECT_EQ(a[0], s[0]) << what;
    // The frequency and T1 to T3 times 386 must appear in fn_mem exactly as in fn_mem_386.
    for (std::size_t k = 1; k < 5; ++k) EXPECT_EQ(a[k], s[k]) << what;  // the same numbers, the same forms
    std::size_t mode = std::stoul(a[0]);
    ASSERT_GE(mode, 1u);
    ASSERT_LE(mode, fn.size()) << what;
    std::vector<std::string> fn_fields = fields_of(fn[mode - 1]);
    EXPECT_EQ(a[0], fn_fields[0]) << what;
    // fn.out and the joined table may round the frequency differently, so they need only agree
    // within half a hundredth.
    EXPECT_NEAR(std::stod(fn_fields[1]), std::stod(a[1]), 0.005 + 1e-9) << what << ": mode " << mode;
    for (std::size_t k = 0; k < 6; ++k) {
      // With five significant digits printed (as in 3.8600e+000), rounding is at most 5e-5 of the
      // value; a zero mass prints exactly as 0.0000e+000, so a zero tolerance still holds.
      double expected = 386 * report.masses[mode - 1][k];
      EXPECT_NEAR(expected, std::stod(s[k + 2]), 5e-5 * std::fabs(expected)) << what << ": mode " << mode;
      if (k < 3) {
        EXPECT_NEAR(report.masses[mode - 1][k], std::stod(u[k + 2]), 5e-5 * report.masses[mode - 1][k]) << what;
      }
    }
  }
  // Every data row of the report is unique, so no output may hold one twice.
  for (const char *name : OUTPUT_NAMES) {
    std::map<std::string, int> seen;
    for (const std::string &line : lines_of(o.files[name])) {
      // Any line holding an exponent counts as a data row; FREE-FREE and TOTAL lines are left out
      // of the repeat check.
      bool row = line.find("E+") != std::string::npos || line.find("E-") != std::string::npos;
      if (row && line.find("FREE-FREE") == std::string::npos && line.find("TOTAL") == std::string::npos) {
        EXPECT_EQ(1, ++seen[line]) << what << ": " << name << " repeats " << line;
      }
    }
  }
}

}  // namespace

TEST(MassTables, InvariantsOnGeneratedReports) {
  struct Case {
    const char *what;
    ReportShape shape;
    int rows;  // table lines expected; -1: some, not all
  } cases[] = {
      {"300 modes, page headings", {300, 50, false, "MEPF", '\0', 0, 1}, 300},
      {"CRLF", {40, 30, true, "MEPF", '\0', 0, 2}, 40},
      {"cut inside the effective masses", {60, 25, false, "MEPF", 'F', 20, 3}, -1},
      {"cut inside the eigenvalues", {60, 25, false, "MFEP", 'E', 30, 4}, -1},
      {"effective masses first", {30, 0, false, "FPEM", '\0', 0, 5}, 30},
      {"no eigenvalues", {30, 20, true, "MPF", '\0', 0, 6}, 0},
      {"more modes than the copy takes", {700, 0, false, "EF", '\0', 0, 7}, -1},
      {"cut inside the mass summary", {10, 0, false, "EPFM", 'M', 3, 8}, 10},
  };
  // Each case generates a report, runs it, expects status 0, checks every invariant, and then
  // counts the joined rows.
  for (const Case &c : cases) {
    GeneratedReport report = generate_report(c.shape);
    Outcome o = run_report(report.text);
    EXPECT_EQ(0, o.status) << c.what;
    check_invariants(report, o, c.what);
    auto rows = static_cast<int>(lines_of(o.files["fn_mem.out"]).size());
    // For -1 cases the report is cut short or has more modes than are copied, so only a partial
    // table can be asked for: more than none, fewer than the number of modes.
    if (c.rows >= 0) {
      EXPECT_EQ(c.rows, rows) << c.what;
    } else {
      EXPECT_GT(rows, 0) << c.what;  // the invariants were tested on something
      EXPECT_LT(rows, c.shape.modes) << c.what;
    }
  }
}
