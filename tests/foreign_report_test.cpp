// The readers of other solvers' reports, on real reports (tests/reports/SOURCES.md) and on pieces
// cut from them. Expected figures are the reports' own printed lines, quoted beside each.
#include "extract/foreign_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "extract/calculix_report.h"
#include "extract/mystran_report.h"
#include "json_reader.h"
#include "support.h"

using namespace modalyx;
using namespace testing_support;

namespace {

const char *const FREE_BLOCK = "calculix-2.20_free-block_modes.dat";
const char *const ABOVE_1HZ = "calculix-2.20_free-block-above-1hz_modes.dat";
const char *const PLATE = "calculix-2.20_plate-two-steps_modes.dat";
const char *const PRELOAD = "calculix-2.20_beam-preload_modes.dat";
const char *const MYSTRAN = "mystran-11.0_bar-cantilever-lanczos_modes.f06";

std::string report(const std::string &name) { return read_file(source_path("tests/reports/" + name)); }

ForeignReport read_as(ReportKind kind, const std::string &text, int step = 1) {
  return kind == ReportKind::mystran ? read_mystran_report(text, step) : read_calculix_report(text, step);
}

// Where each line of text starts, and the text's end.
std::vector<std::size_t> line_starts(const std::string &text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    starts.push_back(at + 1);
  return starts;
}

// A table from its title line to the line that ends it (1-based, both included).
struct Span {
  ForeignTable table;
  long long title;
  long long end;
};

// CalculiX's table of rows: "TOTAL" and a mode row of six values around it.
std::string calculix_step(const std::string &mass_rows) {
  return "\n     E I G E N V A L U E   O U T P U T\n\n MODE NO    EIGENVALUE\n\n"
         "      1   0.1000000E+03   0.1000000E+02   0.1591549E+01   0.0000000E+00\n"
         "      2   0.4000000E+03   0.2000000E+02   0.3183099E+01   0.0000000E+00\n\n"
         "     E F F E C T I V E   M O D A L   M A S S\n\nMODE NO.   X-COMPONENT\n\n" +
         mass_rows +
         "\n     T O T A L   E F F E C T I V E   M A S S\n\nMODE NO.   X-COMPONENT\n\n"
         "          0.1000000E+02   0.1000000E+02   0.1000000E+02   0.0000000E+00   0.0000000E+00   0.0000000E+00\n";
}

const std::string ROW_1 =
    "      1   0.6000000E+01   0.1000000E+01   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00";
const std::string ROW_2 =
    "      2   0.3000000E+01   0.8000000E+01   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00";
const std::string TOTAL =
    "TOTAL     0.9000000E+01   0.9000000E+01   0.0000000E+00   0.0000000E+00   0.0000000E+00   0.0000000E+00";

}  // namespace

// Known by a line that holds nothing but one solver's title, wherever it stands; every other report
// (this program's own solver's, other solvers' .f06 without the MYSTRAN title) is left to the passes.
TEST(ForeignReport, KindByContent) {
  struct Case {
    std::string text;
    ReportKind kind;
  };
  const std::string eigen = "     E I G E N V A L U E   O U T P U T";
  const std::string mystran = "   E F F E C T I V E   M O D A L   M A S S E S   O R   W E I G H T S";
  std::vector<Case> cases = {
      {report(FREE_BLOCK), ReportKind::calculix},
      {report(PRELOAD), ReportKind::calculix},  // static output first
      {report(MYSTRAN), ReportKind::mystran},
      {report("msc-2013.0_cofe-ten-bar_modes.f06"), ReportKind::own},
      {report("nx-12.0.2_cofe-svanberg-beam_modes.f06"), ReportKind::own},
      {report("adsk-nastran-13.2_nonlinear-beam_static.out"), ReportKind::own},
      {read_file(source_path("examples/bracket.out")), ReportKind::own},
      {read_file(source_path("examples/angle-bracket.dat")), ReportKind::calculix},
      {"", ReportKind::own},
      {eigen + "\r\n", ReportKind::calculix},
      {eigen, ReportKind::calculix},                                 // the last line, without a line feed
      {eigen + std::string(300, ' ') + "\n", ReportKind::calculix},  // blanks beyond the line's buffer
      {eigen + std::string(300, ' ') + "x\n", ReportKind::own},      // more than the buffer holds
      {eigen + " OF STEP 2\n", ReportKind::own},                     // a title among other words
      {"    E I G E N V A L U E   O U T P U T   A G A I N\n", ReportKind::own},
      {"     E F F E C T I V E   M O D A L   M A S S\n", ReportKind::own},  // CalculiX's, after no eigenvalues
      {mystran + "\r\n", ReportKind::mystran},
      {"M O D A L   E F F E C T I V E   M A S S\n", ReportKind::own},
  };
  for (const Case &c : cases) EXPECT_EQ(c.kind, report_kind(c.text)) << c.text.substr(0, 120);

  // Within the first 2,000,000 lines.
  std::string lines(2 * (FOREIGN_SEARCH_LINES - 1), '\n');
  for (std::size_t i = 0; i < lines.size(); i += 2) lines[i] = 'x';
  EXPECT_EQ(ReportKind::mystran, report_kind(lines + mystran + "\n"));
  EXPECT_EQ(ReportKind::own, report_kind(lines + "x\n" + mystran + "\n"));
}

// The free-free block: rigid-body modes at about 0 Hz, the first with a negative eigenvalue.
TEST(ForeignReport, CalculixFreeBlock) {
  ForeignReport r = read_calculix_report(report(FREE_BLOCK));
  EXPECT_EQ(ReportKind::calculix, r.solver);
  EXPECT_EQ(1, r.steps);
  EXPECT_TRUE(r.read_to_end);
  EXPECT_TRUE(r.step_found);
  EXPECT_EQ((std::array<bool, FOREIGN_TABLES>{true, true, true, true}), r.found);
  EXPECT_FALSE(r.cut);
  EXPECT_EQ(55, r.lines);
  ASSERT_EQ(10u, r.modes.size());
  for (std::size_t i = 0; i < r.modes.size(); ++i) {
    EXPECT_EQ(static_cast<long long>(i + 1), r.modes[i].mode);
    EXPECT_TRUE(r.modes[i].factors && r.modes[i].masses);
  }
  // "      1  -0.4702774E-04   0.0000000E+00   0.0000000E+00   0.6857677E-02"
  EXPECT_EQ(-0.4702774E-04, r.modes[0].eigenvalue);
  EXPECT_EQ(0.0, r.modes[0].hz);
  // "      2   0.5159984E-04   0.7183303E-02   0.1143258E-02   0.0000000E+00"
  EXPECT_EQ(0.1143258E-02, r.modes[1].hz);
  // "     10   0.1713063E+12   0.4138916E+06   0.6587290E+05   0.0000000E+00"
  EXPECT_EQ(0.6587290E+05, r.modes[9].hz);
  // "      1  -0.4735596E-03   0.5027932E-02   0.6348665E-03  -0.1605221E-01  -0.2393219E-01   0.1829232E+00"
  EXPECT_EQ(
      (ForeignColumns{-0.4735596E-03, 0.5027932E-02, 0.6348665E-03, -0.1605221E-01, -0.2393219E-01, 0.1829232E+00}),
      *r.modes[0].factors);
  // "     10   0.2198836E-34   0.4918824E-36   0.7187006E-37   0.2638269E-34   0.6498575E-33   0.5128215E-32"
  EXPECT_EQ((ForeignColumns{0.2198836E-34, 0.4918824E-36, 0.7187006E-37, 0.2638269E-34, 0.6498575E-33, 0.5128215E-32}),
            *r.modes[9].masses);
  // "TOTAL     0.6280000E-04   0.6280000E-04   0.6280000E-04   0.1046667E-01   0.3558667E-01   0.4186667E-01"
  ForeignColumns total{0.6280000E-04, 0.6280000E-04, 0.6280000E-04, 0.1046667E-01, 0.3558667E-01, 0.4186667E-01};
  EXPECT_EQ(total, *r.sums);
  EXPECT_EQ(total, *r.reference);  // the same figures under "T O T A L   E F F E C T I V E   M A S S"
  for (int k = 0; k < FOREIGN_COLUMNS; ++k) {
    EXPECT_NEAR(100.0, *modal_share(r, k), 1e-4) << k;
    EXPECT_FALSE(r.percent[static_cast<std::size_t>(k)]) << k;
  }
}

// With a lower bound on the frequencies the eigenvalue table leaves out the modes below it, while
// the other tables list them all: those modes have no frequency, but their masses count.
TEST(ForeignReport, CalculixModesBelowTheLowerBound) {
  ForeignReport r = read_calculix_report(report(ABOVE_1HZ));
  EXPECT_FALSE(r.cut);
  ASSERT_EQ(10u, r.modes.size());
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<long long>(i + 1), r.modes[i].mode);
    EXPECT_TRUE(std::isnan(r.modes[i].hz)) << i;
    EXPECT_TRUE(std::isnan(r.modes[i].eigenvalue)) << i;
    EXPECT_TRUE(r.modes[i].masses && r.modes[i].factors) << i;
  }
  EXPECT_EQ(7, r.modes[6].mode);
  EXPECT_EQ(0.3281753E+05, r.modes[6].hz);  // "      7   0.4251788E+11   0.2061986E+06   0.3281753E+05 ..."
  for (int k = 0; k < FOREIGN_COLUMNS; ++k) EXPECT_NEAR(100.0, *modal_share(r, k), 1e-4) << k;
}

// Two frequency steps, each with its own tables and total effective mass; the first is read unless
// another is asked for.
TEST(ForeignReport, CalculixSteps) {
  std::string text = report(PLATE);
  ForeignReport first = read_calculix_report(text);
  ForeignReport second = read_calculix_report(text, 2);
  for (const ForeignReport *r : {&first, &second}) {
    EXPECT_EQ(2, r->steps);
    EXPECT_TRUE(r->read_to_end);
    EXPECT_TRUE(r->step_found);
    EXPECT_FALSE(r->cut);
    EXPECT_EQ(92, r->lines);
  }
  EXPECT_EQ(8u, first.modes.size());
  EXPECT_EQ(6u, second.modes.size());
  EXPECT_EQ(0.4205750E+02, first.modes[0].hz);   // "      1   0.6983075E+05   0.2642551E+03   0.4205750E+02 ..."
  EXPECT_EQ(0.2750280E+03, second.modes[0].hz);  // "      1   0.2986164E+07   0.1728052E+04   0.2750280E+03 ..."
  // "          0.6321778E-03   0.6321778E-03   0.6351881E-03   0.3388007E-02   0.1387212E-01   0.1724340E-01"
  EXPECT_EQ(0.6351881E-03, (*first.reference)[2]);
  // "          0.6141156E-03   0.6141156E-03   0.6201363E-03   0.3307721E-02   0.1290880E-01   0.1599109E-01"
  EXPECT_EQ(0.6201363E-03, (*second.reference)[2]);
  // "TOTAL     0.2897841E-29   0.4073479E-27   0.5767942E-03 ..." of the first step (line 42)
  EXPECT_EQ(0.5767942E-03, (*first.sums)[2]);
  EXPECT_NEAR(0.5767942E-03 / 0.6351881E-03 * 100, *modal_share(first, 2), 1e-4);
  // "TOTAL     0.6490212E-31   0.4648595E-30   0.5329815E-03 ..." of the second (line 85)
  EXPECT_EQ(0.5329815E-03, (*second.sums)[2]);
  EXPECT_NEAR(0.5329815E-03 / 0.6201363E-03 * 100, *modal_share(second, 2), 1e-4);

  for (int step : {0, 3, -1}) {
    ForeignReport none = read_calculix_report(text, step);
    EXPECT_EQ(2, none.steps) << step;
    EXPECT_FALSE(none.step_found) << step;
    EXPECT_EQ(step, none.step);
    EXPECT_TRUE(none.modes.empty()) << step;
    EXPECT_FALSE(none.reference || none.sums || none.cut) << step;
    EXPECT_FALSE(modal_share(none, 0)) << step;
  }
}

// A static step's output before the frequency step and each mode's node output after its tables
// change nothing.
TEST(ForeignReport, CalculixPreloadStep) {
  ForeignReport r = read_calculix_report(report(PRELOAD));
  EXPECT_EQ(1, r.steps);
  EXPECT_TRUE(r.read_to_end);
  EXPECT_FALSE(r.cut);
  EXPECT_EQ(109, r.lines);
  ASSERT_EQ(8u, r.modes.size());
  EXPECT_EQ(0.1430249E+02, r.modes[0].hz);  // "      1   0.8075751E+04   0.8986519E+02   0.1430249E+02 ..."
  // "TOTAL     0.1235862E-09   0.1446043E-02 ..." over "          0.1539375E-02   0.1542864E-02 ..."
  EXPECT_NEAR(0.1446043E-02 / 0.1542864E-02 * 100, *modal_share(r, 1), 1e-4);
}

// The example: 20 modes of an angle bracket, its shares those of its own TOTAL row over its total
// effective mass, the first direction's just short of 90 %.
TEST(ForeignReport, CalculixExample) {
  ForeignReport r = read_calculix_report(read_file(source_path("examples/angle-bracket.dat")));
  EXPECT_EQ(1, r.steps);
  EXPECT_FALSE(r.cut);
  ASSERT_EQ(20u, r.modes.size());
  EXPECT_EQ(0.3985624E+03, r.modes[0].hz);  // "      1   0.6271224E+07   0.2504241E+04   0.3985624E+03 ..."
  // "TOTAL     0.1675388E-03   0.1737568E-03   0.1773031E-03   0.2388047E+00   0.5689024E+00   0.5144503E+00"
  ForeignColumns total{0.1675388E-03, 0.1737568E-03, 0.1773031E-03, 0.2388047E+00, 0.5689024E+00, 0.5144503E+00};
  // "          0.1868300E-03   0.1868300E-03   0.1868300E-03   0.2440696E+00   0.5691119E+00   0.5243277E+00"
  ForeignColumns mass{0.1868300E-03, 0.1868300E-03, 0.1868300E-03, 0.2440696E+00, 0.5691119E+00, 0.5243277E+00};
  EXPECT_EQ(total, *r.sums);
  EXPECT_EQ(mass, *r.reference);
  for (std::size_t k = 0; k < total.size(); ++k)
    EXPECT_NEAR(total[k] / mass[k] * 100, *modal_share(r, static_cast<int>(k)), 1e-4) << k;
  EXPECT_LT(*modal_share(r, 0), 90.0);
}

// The MYSTRAN report: its own shares, and none for the column without mass (R1).
TEST(ForeignReport, MystranReport) {
  ForeignReport r = read_mystran_report(report(MYSTRAN));
  EXPECT_EQ(ReportKind::mystran, r.solver);
  EXPECT_EQ(1, r.steps);
  EXPECT_TRUE(r.read_to_end);
  EXPECT_EQ((std::array<bool, FOREIGN_TABLES>{true, true, true, false}), r.found);
  EXPECT_FALSE(r.cut);
  ASSERT_EQ(4u, r.modes.size());
  // "        1       1        4.509067E+03        6.714959E+01        1.068719E+01 ..."
  EXPECT_EQ(4.509067E+03, r.modes[0].eigenvalue);
  EXPECT_EQ(1.068719E+01, r.modes[0].hz);
  EXPECT_EQ(2.899396E+02, r.modes[3].hz);
  // "1  1.068719E+01  0.000000E+00  0.000000E+00 -1.510561E+00  0.000000E+00  1.126327E+02  0.000000E+00"
  EXPECT_EQ((ForeignColumns{0, 0, -1.510561E+00, 0, 1.126327E+02, 0}), *r.modes[0].factors);
  // "4  2.899396E+02  0.000000E+00  0.000000E+00  2.274854E-02  0.000000E+00  2.999543E+00  0.000000E+00"
  EXPECT_EQ((ForeignColumns{0, 0, 2.274854E-02, 0, 2.999543E+00, 0}), *r.modes[3].masses);
  // "Sum all modes:  0.000000E+00  0.000000E+00  8.750000E-01  0.000000E+00  3.437500E+03  0.000000E+00"
  EXPECT_EQ((ForeignColumns{0, 0, 8.750000E-01, 0, 3.437500E+03, 0}), *r.sums);
  // "Total model mass:  1.000000E+00  1.000000E+00  1.000000E+00  0.000000E+00  3.437500E+03  3.437500E+03"
  EXPECT_EQ((ForeignColumns{1, 1, 1, 0, 3.437500E+03, 3.437500E+03}), *r.reference);
  // "Modes % of total mass*:         0.00%         0.00%        87.50%                     100.00%         0.00%"
  std::array<std::optional<double>, FOREIGN_COLUMNS> percent{0.0, 0.0, 87.5, std::nullopt, 100.0, 0.0};
  EXPECT_EQ(percent, r.percent);
  for (int k = 0; k < FOREIGN_COLUMNS; ++k) {
    auto share = modal_share(r, k);
    ASSERT_EQ(percent[static_cast<std::size_t>(k)].has_value(), share.has_value()) << k;
    if (share) {
      EXPECT_NEAR(*percent[static_cast<std::size_t>(k)], *share, 0.005) << k;
    }
  }
  // The same report with line feeds alone.
  std::string text = report(MYSTRAN);
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  ForeignReport unix_ends = read_mystran_report(lf);
  EXPECT_EQ(r.percent, unix_ends.percent);
  EXPECT_EQ(*r.reference, *unix_ends.reference);
  EXPECT_EQ(4u, unix_ends.modes.size());
}

// A report cut at any line, or inside any line: the table it ended in is named, with the line it
// ended at, and no share is given unless the report is whole.
TEST(ForeignReport, CutAnywhere) {
  struct Report {
    const char *name;
    ReportKind kind;
    std::vector<Span> spans;
    long long first_line;  // the cuts tried start here
  };
  // Each table from its title line to the line that ends it, as the reports print them.
  std::vector<Report> reports = {
      {FREE_BLOCK,
       ReportKind::calculix,
       {{ForeignTable::eigenvalues, 2, 18},
        {ForeignTable::participation, 19, 33},
        {ForeignTable::effective_mass, 34, 48},
        {ForeignTable::reference, 50, 54}},
       1},
      {MYSTRAN,
       ReportKind::mystran,
       {{ForeignTable::eigenvalues, 1450, 1458},
        {ForeignTable::participation, 2284, 2294},
        {ForeignTable::effective_mass, 2300, 2314}},
       1440},
  };
  for (const Report &rep : reports) {
    std::string text = report(rep.name);
    std::vector<std::size_t> starts = line_starts(text);
    long long count = static_cast<long long>(starts.size()) - 1;  // the report ends with a line feed
    ASSERT_EQ(text.size(), starts.back());
    for (long long line = rep.first_line; line <= count; ++line) {
      std::size_t begin = starts[static_cast<std::size_t>(line - 1)];
      std::size_t end = starts[static_cast<std::size_t>(line)];
      // After the line's line feed, and halfway through it when it has more than its line feed.
      std::vector<std::pair<std::size_t, bool>> cuts = {{end, false}};
      if (end - begin > 2) cuts.emplace_back(begin + (end - begin) / 2, true);
      for (auto [size, inside] : cuts) {
        ForeignReport r = read_as(rep.kind, text.substr(0, size));
        std::optional<ForeignTable> open;
        for (const Span &s : rep.spans)
          if (inside ? s.title < line && line <= s.end : s.title <= line && line < s.end) open = s.table;
        std::string where = std::string(rep.name) + " cut at line " + std::to_string(line) + (inside ? " inside" : "");
        ASSERT_EQ(open.has_value(), r.cut.has_value()) << where;
        if (open) {
          EXPECT_EQ(*open, r.cut->table) << where;
          EXPECT_EQ(CutReason::report_ended, r.cut->why) << where;
          EXPECT_EQ(line, r.cut->line) << where;
        }
        EXPECT_EQ(line, r.lines) << where;
        bool whole = inside ? line > rep.spans.back().end : line >= rep.spans.back().end;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(whole, modal_share(r, k).has_value()) << where << " column " << k;
      }
    }
  }
}

// Rows in the wrong order, rows that are not whole, and lines longer than the buffer.
TEST(ForeignReport, RowForms) {
  struct Case {
    const char *what;
    std::string rows;
    std::optional<CutReason> why;
    std::size_t modes;
  };
  const std::string pad(300, ' ');
  std::vector<Case> cases = {
      {"as printed", ROW_1 + "\n" + ROW_2 + "\n" + TOTAL + "\n", std::nullopt, 2},
      {"carriage returns", ROW_1 + "\r\n" + ROW_2 + "\r\n" + TOTAL + "\r\n", std::nullopt, 2},
      {"blanks beyond the buffer", ROW_1 + pad + "\n" + ROW_2 + "\n" + TOTAL + pad + "\n", std::nullopt, 2},
      {"more beyond the buffer", ROW_1 + pad + "7\n" + ROW_2 + "\n" + TOTAL + "\n", CutReason::unexpected_line, 0},
      {"a mode again", ROW_1 + "\n" + ROW_1 + "\n" + TOTAL + "\n", CutReason::out_of_order, 1},
      {"modes descending", ROW_2 + "\n" + ROW_1 + "\n" + TOTAL + "\n", CutReason::out_of_order, 1},
      {"a seventh value", ROW_1 + " 0.1E+01\n" + ROW_2 + "\n" + TOTAL + "\n", CutReason::unexpected_line, 0},
      {"five values", ROW_1.substr(0, ROW_1.size() - 16) + "\n" + TOTAL + "\n", CutReason::unexpected_line, 0},
      {"no finite number", ROW_1 + "\n" + "      2   0.3000000E+999  0.8E+01 0 0 0 0\n" + TOTAL + "\n",
       CutReason::unexpected_line, 1},
      {"a Fortran exponent", ROW_1 + "\n" + "      2   0.3000000D+01  0.8E+01 0 0 0 0\n" + TOTAL + "\n",
       CutReason::unexpected_line, 1},
      // Fortran drops the exponent's letter past 99: the values are as small as they read.
      {"three-digit exponents",
       ROW_1 + "\n" + "      2   0.3E+01  0.8E+01 0 -0.1234567-100 0.1234567+100 0\n" + TOTAL + "\n", std::nullopt, 2},
      {"a three-digit exponent without its point",
       ROW_1 + "\n" + "      2   0.3E+01  0.8E+01 0 1-100 0 0\n" + TOTAL + "\n", CutReason::unexpected_line, 1},
      {"a four-digit exponent", ROW_1 + "\n" + "      2   0.3E+01  0.8E+01 0 0.1-1000 0 0\n" + TOTAL + "\n",
       CutReason::unexpected_line, 1},
      {"a zero byte",
       ROW_1 + "\n" + ROW_2.substr(0, 30) + std::string(1, '\0') + ROW_2.substr(30) + "\n" + TOTAL + "\n",
       CutReason::unexpected_line, 1},
      {"a blank line before TOTAL", ROW_1 + "\n\n" + TOTAL + "\n", CutReason::unexpected_line, 1},
      {"no TOTAL", ROW_1 + "\n" + ROW_2 + "\n", CutReason::unexpected_line, 2},
  };
  for (const Case &c : cases) {
    ForeignReport r = read_calculix_report(calculix_step(c.rows));
    ASSERT_EQ(c.why.has_value(), r.cut.has_value()) << c.what;
    ForeignColumns reference{10, 10, 10, 0, 0, 0};
    EXPECT_EQ(reference, *r.reference) << c.what;  // the table after the cut one is read as ever
    std::size_t with_masses = 0;
    for (const ForeignMode &m : r.modes) with_masses += m.masses ? 1 : 0;
    EXPECT_EQ(c.modes, with_masses) << c.what;
    if (c.why) {
      EXPECT_EQ(ForeignTable::effective_mass, r.cut->table) << c.what;
      EXPECT_EQ(*c.why, r.cut->why) << c.what;
      EXPECT_FALSE(modal_share(r, 0)) << c.what;
    } else {
      EXPECT_DOUBLE_EQ(90.0, *modal_share(r, 0)) << c.what;
      EXPECT_DOUBLE_EQ(90.0, *modal_share(r, 1)) << c.what;
      EXPECT_EQ(0.0, *modal_share(r, 2)) << c.what;
      EXPECT_FALSE(modal_share(r, 3)) << c.what;  // no mass to measure against
    }
  }
  ForeignReport small = read_calculix_report(
      calculix_step(ROW_1 + "\n      2   0.3E+01  0.8E+01 0 -0.1234567-100 0.1234567+100 0\n" + TOTAL + "\n"));
  ASSERT_EQ(2u, small.modes.size());
  EXPECT_EQ((ForeignColumns{3, 8, 0, -0.1234567E-100, 0.1234567E+100, 0}), *small.modes[1].masses);

  // The report's last line without its line feed is not taken for a row: it may be cut.
  std::string whole = calculix_step(ROW_1 + "\n" + ROW_2 + "\n" + TOTAL + "\n");
  ForeignReport r = read_calculix_report(whole.substr(0, whole.size() - 1));
  ASSERT_TRUE(r.cut);
  EXPECT_EQ(ForeignTable::reference, r.cut->table);
  EXPECT_FALSE(r.reference);
}

// A cyclic symmetry model's eigenvalue table holds one nodal diameter: a row of another ends it as
// out of place, whatever its mode number, and is never read as a mode of the first.
TEST(ForeignReport, CalculixOneNodalDiameterPerTable) {
  const std::string head = "\n     E I G E N V A L U E   O U T P U T\n\n  NODAL   MODE NO    EIGENVALUE\n DIAMETER\n\n";
  auto row = [](int diameter, int mode) {
    return "    " + std::to_string(diameter) + "          " + std::to_string(mode) +
           "   0.8067606E+09   0.2840353E+05   0.4520562E+04   0.0000000E+00\n";
  };
  struct Case {
    const char *what;
    std::string rows;
    std::size_t modes;
    std::optional<CutReason> why;
  };
  const Case cases[] = {
      {"one diameter", row(2, 1) + row(2, 2) + row(2, 3), 3, std::nullopt},
      {"another diameter, modes ascending", row(2, 1) + row(2, 2) + row(3, 3), 2, CutReason::unexpected_line},
      {"another diameter, modes anew", row(2, 1) + row(2, 2) + row(3, 1), 2, CutReason::unexpected_line},
  };
  for (const Case &c : cases) {
    ForeignReport r = read_calculix_report(head + c.rows + "\n");
    EXPECT_EQ(2, r.nodal_diameter.value_or(-1)) << c.what;
    EXPECT_EQ(c.modes, r.modes.size()) << c.what;
    ASSERT_EQ(c.why.has_value(), r.cut.has_value()) << c.what;
    if (!c.why) continue;
    EXPECT_EQ(ForeignTable::eigenvalues, r.cut->table) << c.what;
    EXPECT_EQ(*c.why, r.cut->why) << c.what;
    EXPECT_EQ(9, r.cut->line) << c.what;  // the third row
  }
}

// A table ends within 1,000,000 lines after its title, and the next title is looked for within
// 2,000,000 lines after the last; the counts stop there.
TEST(ForeignReport, Bounds) {
  auto lines = [](long n) {
    std::string text(2 * static_cast<std::size_t>(n), '\n');
    for (std::size_t i = 0; i < text.size(); i += 2) text[i] = 'x';
    return text;
  };
  const std::string title = "     E I G E N V A L U E   O U T P U T\n";
  const std::string row = "      1   0.1000000E+03   0.1000000E+02   0.1591549E+01   0.0000000E+00\n\n";
  // The row and the blank line that ends the table are the last two lines it may take.
  ForeignReport within = read_calculix_report(title + lines(FOREIGN_TABLE_LINES - 2) + row);
  EXPECT_FALSE(within.cut);
  ASSERT_EQ(1u, within.modes.size());
  EXPECT_EQ(0.1591549E+01, within.modes[0].hz);
  ForeignReport beyond = read_calculix_report(title + lines(FOREIGN_TABLE_LINES) + row);
  ASSERT_TRUE(beyond.cut);
  EXPECT_EQ(CutReason::line_bound, beyond.cut->why);
  EXPECT_EQ(1 + FOREIGN_TABLE_LINES, beyond.cut->line);
  EXPECT_TRUE(beyond.modes.empty());

  std::string step = title + row;
  ForeignReport counted = read_calculix_report(step + lines(FOREIGN_SEARCH_LINES - 1) + step);
  EXPECT_EQ(2, counted.steps);
  EXPECT_TRUE(counted.read_to_end);
  ForeignReport stopped = read_calculix_report(step + lines(FOREIGN_SEARCH_LINES) + step);
  EXPECT_EQ(1, stopped.steps);
  EXPECT_FALSE(stopped.read_to_end);
  EXPECT_EQ(1u, stopped.modes.size());
}

// From a FILE*, block by block, the same as from the text: also with a title, a row and a long line
// across the blocks' ends.
TEST(ForeignReport, FromAFile) {
  std::string text = report(PLATE);
  ScratchDir dir;
  for (std::size_t lead : {std::size_t{0}, std::size_t{65536 - 20}, std::size_t{65536 - 80}, std::size_t{200000}}) {
    std::string padded = std::string(lead, ' ') + "\n" + text;
    write_file(dir / "r.dat", padded);
    std::FILE *f = std::fopen((dir / "r.dat").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    for (int step : {1, 2}) {
      std::rewind(f);
      ForeignReport from_file = read_calculix_report(f, step);
      ForeignReport from_text = read_calculix_report(padded, step);
      EXPECT_EQ(from_text.lines, from_file.lines) << lead;
      EXPECT_EQ(from_text.steps, from_file.steps) << lead;
      EXPECT_FALSE(from_file.cut) << lead;
      ASSERT_EQ(from_text.modes.size(), from_file.modes.size()) << lead;
      for (std::size_t i = 0; i < from_text.modes.size(); ++i) {
        EXPECT_EQ(from_text.modes[i].hz, from_file.modes[i].hz) << lead;
        EXPECT_EQ(*from_text.modes[i].masses, *from_file.modes[i].masses) << lead;
      }
      EXPECT_EQ(*from_text.reference, *from_file.reference) << lead;
    }
    std::rewind(f);
    EXPECT_EQ(ReportKind::calculix, report_kind(f)) << lead;
    std::fclose(f);
  }
}

// The program on the real MYSTRAN report: each direction's share as the report's own "Modes % of
// total mass", the solver named, and masses in the model's units only when they are given.
TEST(ForeignRun, MystranSharesAreTheReportsOwn) {
  ScratchDir dir;
  write_file(dir / "bar.f06", read_file(source_path(std::string("tests/reports/") + MYSTRAN)));
  RunOptions options;
  options.arguments = {"--summary-only", "--format", "json", "bar.f06"};
  RunResult plain = run_program(dir.path, "", options);
  ASSERT_EQ(0, plain.status) << plain.error;
  Json record = parse_json(plain.output);
  EXPECT_EQ("MYSTRAN", record["solver"].text);
  const double printed[] = {0.00, 0.00, 87.50};  // "Modes % of total mass*:  0.00%  0.00%  87.50%"
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(printed[k], record["directions"]["T" + std::to_string(k + 1)]["percent"].value, 0.01) << k;
  EXPECT_EQ(Json::null, record["mass_kg"].kind);
  EXPECT_EQ(Json::null, record["mass_unit"].kind);

  options.arguments = {"--summary-only", "--format", "json", "--units", "m-N-s", "bar.f06"};
  Json si = parse_json(run_program(dir.path, "", options).output);
  EXPECT_EQ("kg", si["mass_unit"].text);
  EXPECT_GT(si["mass_kg"].value, 0);
  EXPECT_NEAR(si["mass_kg"].value / 0.45359237, si["mass_lbm"].value, 1e-9 * si["mass_lbm"].value);
}

// A report cut inside its effective-mass table gives no made-up share: the direction has none, and
// a note says where the report ended.
TEST(ForeignRun, ACutReportGivesNoShare) {
  std::string whole = read_file(source_path(std::string("tests/reports/") + PLATE));
  std::size_t cut = whole.find("\nTOTAL");
  ASSERT_NE(std::string::npos, cut);
  ScratchDir dir;
  write_file(dir / "cut.dat", whole.substr(0, cut - 20));
  RunOptions options;
  options.arguments = {"--summary-only", "--format", "json", "cut.dat"};
  RunResult run = run_program(dir.path, "", options);
  Json record = parse_json(run.output);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Json::null, record["directions"]["T" + std::to_string(k)]["percent"].kind);
  bool noted = false;
  for (const Json &note : record["notes"].items)
    noted = noted || note.text.find("effective-mass table ends at line") != std::string::npos;
  EXPECT_TRUE(noted) << run.output;

  // Cut inside its first table: a report of that solver still, whose modes are told, not one without
  // any section.
  std::size_t first_rows = whole.find("\n      3 ");
  ASSERT_NE(std::string::npos, first_rows);
  write_file(dir / "cut.dat", whole.substr(0, first_rows + 8));
  run = run_program(dir.path, "", options);
  EXPECT_EQ(0, run.status) << run.error;
  record = parse_json(run.output);
  EXPECT_EQ("ok", record["status"].text) << run.output;
  EXPECT_EQ(2, record["modes"].number) << run.output;
}

// A base of another solver, and another solver's report against this solver's example: the modes
// are set side by side, but a mass whose unit is not known is not set against one in lbm.
TEST(ForeignRun, BaselineAcrossSolvers) {
  ScratchDir dir;
  write_file(dir / "bar.f06", report(MYSTRAN));
  write_file(dir / "bracket.out", read_file(source_path("examples/bracket.out")));
  write_file(dir / "angle.dat", read_file(source_path("examples/angle-bracket.dat")));
  struct Case {
    std::vector<std::string> arguments;
    std::string note;  // the note on the masses
  };
  const std::string own = "each run's shares are of its own mass\n";
  std::vector<Case> cases = {
      {{"--baseline", "bracket.out", "bar.f06"},
       "  the total masses are not compared, one being in a unit unknown (1 (unit unknown), base 10.000 lbm): " + own},
      {{"--baseline", "bar.f06", "bracket.out"},
       "  the total masses are not compared, one being in a unit unknown (10.000 lbm, base 1 (unit unknown)): " + own},
      // The units given, both masses are in them.
      {{"--units", "in-lbf-s", "--baseline", "bracket.out", "bar.f06"},
       "  the total mass differs from the base's by +3760.4 % (386.040 lbm, base 10.000 lbm): " + own},
      // Both in a unit unknown: the printed figures, each with its unit unknown.
      {{"--baseline", "angle.dat", "bar.f06"},
       "  the total mass differs from the base's by +535145.9 % (1 (unit unknown), base 0.00018683 (unit unknown)): " +
           own},
  };
  for (const Case &c : cases) {
    RunOptions options;
    options.arguments = {"--summary-only"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    RunResult run = run_program(dir.path, "", options);
    EXPECT_EQ(0, run.status) << run.error;
    EXPECT_NE(std::string::npos, run.output.find(c.note)) << run.output;
    // "Modes % of total mass*:  ...  87.50%" on the MYSTRAN side, paired with nothing of the bracket's.
    EXPECT_NE(std::string::npos, run.output.find("87.5 %")) << run.output;
  }
}

// MYSTRAN prints its masses in the units of the mass input; PARAM WTMASS, echoed with the input,
// scales them for the solution. The real report's "PARAM   WTMASS   .002591" gives a note, so that a
// mass converted with --units is not taken for the model's; other forms of the line are read alike.
TEST(ForeignRun, MystranMassInputScale) {
  const std::string text = report(MYSTRAN);
  const std::string echoed = "PARAM   WTMASS   .002591";
  ASSERT_NE(std::string::npos, text.find(echoed));
  EXPECT_EQ(0.002591, read_mystran_report(text).wtmass);
  struct Case {
    std::string line;
    std::optional<double> wtmass;
  };
  std::vector<Case> cases = {
      {"PARAM,WTMASS,2.591-3", 0.002591},     {"param   wtmass  0.002591D0", 0.002591},
      {"PARAM*  WTMASS          1.0", 1.0},   {"PARAM   WTMASS", std::nullopt},
      {"PARAM   WTMASS   -1.", std::nullopt}, {"PARAM   GRDPNT   0", std::nullopt},
  };
  for (const Case &c : cases) {
    std::string changed = text;
    changed.replace(changed.find(echoed), echoed.size(), c.line);
    EXPECT_EQ(c.wtmass, read_mystran_report(changed).wtmass) << c.line;
  }

  ScratchDir dir;
  write_file(dir / "bar.f06", text);
  std::string unscaled = text;
  unscaled.replace(unscaled.find(echoed), echoed.size(), "PARAM   WTMASS   1.0");
  write_file(dir / "unscaled.f06", unscaled);
  RunOptions options;
  options.arguments = {"--summary-only", "--units", "in-lbf-s", "bar.f06", "unscaled.f06"};
  RunResult run = run_program(dir.path, "", options);
  EXPECT_EQ(0, run.status) << run.error;
  const std::string note =
      "  the report's masses are in the units of its mass input, which PARAM WTMASS 0.002591 scales for the "
      "solution: in the model's units the masses are 0.002591 times those shown\n";
  std::size_t second = run.output.find("unscaled.f06:");
  ASSERT_NE(std::string::npos, second) << run.output;
  EXPECT_NE(std::string::npos, run.output.substr(0, second).find(note)) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("WTMASS", second)) << run.output;
}

// A second set of tables (a second subcase): the real report's, its first mode a rigid-body mode
// with a slightly negative eigenvalue and no Z mass to measure against (MYSTRAN prints no share
// there). Each step's shares are its own printed ones; --step 2 reads the second.
TEST(ForeignReport, MystranSecondStep) {
  const std::string text = report(MYSTRAN);
  std::size_t from = text.rfind('\n', text.find(MYSTRAN_EIGEN_TITLE)) + 1;
  std::size_t to = text.find('\n', text.find("Percentages are only printed")) + 1;
  std::string second = text.substr(from, to - from);
  auto swap = [&second](const std::string &was, const std::string &is) {
    std::size_t at = second.find(was);
    ASSERT_NE(std::string::npos, at) << was;
    second.replace(at, was.size(), is);
  };
  swap("        1       1        4.509067E+03        6.714959E+01        1.068719E+01",
       "        1       1       -2.345678E-09       -4.843220E-05       -7.708234E-06");
  swap("Total model mass:  1.000000E+00  1.000000E+00  1.000000E+00",
       "Total model mass:  1.000000E+00  1.000000E+00  0.000000E+00");
  swap("0.00%        87.50%", "0.00%              ");
  std::string both = text.substr(0, to) + second + text.substr(to);

  ForeignReport first = read_mystran_report(both);
  ForeignReport later = read_mystran_report(both, 2);
  for (const ForeignReport *r : {&first, &later}) {
    EXPECT_EQ(2, r->steps);
    EXPECT_TRUE(r->step_found);
    EXPECT_FALSE(r->cut);
    ASSERT_EQ(4u, r->modes.size());
  }
  EXPECT_EQ(1.068719E+01, first.modes[0].hz);
  EXPECT_EQ(0.0, later.modes[0].hz);  // a negative eigenvalue: a mode at 0 Hz
  EXPECT_EQ(-2.345678E-09, later.modes[0].eigenvalue);
  EXPECT_EQ((std::array<std::optional<double>, FOREIGN_COLUMNS>{0.0, 0.0, std::nullopt, std::nullopt, 100.0, 0.0}),
            later.percent);
  for (const ForeignReport *r : {&first, &later})
    for (int k = 0; k < FOREIGN_COLUMNS; ++k) {
      auto printed = r->percent[static_cast<std::size_t>(k)];
      auto share = modal_share(*r, k);
      ASSERT_EQ(printed.has_value(), share.has_value()) << k;
      if (share) {
        EXPECT_NEAR(*printed, *share, 0.005) << k;
      }
    }

  ScratchDir dir;
  write_file(dir / "two.f06", both);
  RunOptions options;
  options.arguments = {"--summary-only", "--format", "json", "--step", "2", "two.f06"};
  RunResult run = run_program(dir.path, "", options);
  ASSERT_EQ(0, run.status) << run.error;
  Json record = parse_json(run.output);
  EXPECT_EQ(0.0, record["first_hz"].value);
  EXPECT_EQ(Json::null, record["directions"]["T3"]["percent"].kind);
  bool step_noted = false;
  for (const Json &note : record["notes"].items)
    step_noted = step_noted || note.text == "the report holds 2 frequency steps; step 2 was read";
  EXPECT_TRUE(step_noted) << run.output;
  options.arguments = {"--summary-only", "--step", "3", "two.f06"};
  RunResult none = run_program(dir.path, "", options);
  EXPECT_EQ(1, none.status);
  EXPECT_NE(std::string::npos, none.error.find("holds 2 frequency steps: there is no step 3")) << none.error;
}
