// The survey's figures at the edges of its arithmetic and of its input, and the records that carry
// them: each case here once gave a wrong, contradictory or broken result.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/terminal.h"
#include "common/text_forms.h"
#include "json_reader.h"
#include "support.h"
#include "survey/forms.h"
#include "survey/writers.h"
#include "xml_reader.h"

using namespace testing_support;

namespace {

RunOptions with_arguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

// A row of the effective-mass table: the mode as printed, then T1 T2 T3 as printed, zero rotations.
struct MemRow {
  std::string mode;
  std::array<std::string, 3> masses;
};

// A report of the given frequencies (eigenvalue rows 1 to n), effective-mass rows and X, Y, Z
// masses, with a TOTAL line unless told otherwise.
std::string report(const std::vector<double> &hz, const std::vector<MemRow> &rows,
                   const std::array<std::string, 3> &xyz, const std::string &after_rows = "   TOTAL\n") {
  std::string text = "    R E A L   E I G E N V A L U E S\n \n   MODE  EIGENVALUE  RADIANS  CYCLES\n  NUMBER\n";
  char line[200];
  for (std::size_t i = 0; i < hz.size(); ++i) {
    std::snprintf(line, sizeof line, "%6zu   1.0E+00   1.0E+00   %.6E\n", i + 1, hz[i]);
    text += line;
  }
  text += "   MAX\n    M O D A L   E F F E C T I V E   M A S S\n   MODE  T1  T2  T3  R1  R2  R3\n";
  for (const MemRow &row : rows)
    text += "  " + row.mode + "  " + row.masses[0] + " " + row.masses[1] + " " + row.masses[2] +
            " 0.0E+00 0.0E+00 0.0E+00\n";
  text += after_rows;
  text +=
      "                               DIRECTION                                        CENTER OF MASS\n"
      "          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        Z-C.G.\n";
  const char *axes[] = {"X", "Y", "Z"};
  for (int k = 0; k < 3; ++k)
    text +=
        std::string("                  ") + axes[k] + "           " + xyz[k] + "        4.0E+00   1.2E+00   0.0E+00\n";
  return text;
}

struct Outputs {
  RunResult text;
  Json json;
  std::vector<std::vector<std::string>> table;
  std::string plot;
};

// The report through the text and JSON summaries, with the table and the plot.
Outputs run_all(const std::string &text, std::vector<std::string> extra = {}) {
  ScratchDir dir;
  write_file(dir / "r.out", text);
  std::vector<std::string> arguments = extra;
  arguments.insert(arguments.end(), {"--table", "--plot", "r.out"});
  Outputs r;
  r.text = run_program(dir.path, "", with_arguments(arguments));
  arguments.insert(arguments.begin(), {"--format", "json"});
  RunResult json = run_program(dir.path, "", with_arguments(arguments));
  r.json = parse_json(json.output);
  r.table = parse_csv(read_output(dir / "modal_mass.csv"));
  r.plot = read_output(dir / "modal_mass.svg");
  return r;
}

// The report without the effective-mass table's title and heading.
std::string without_mem_table(std::string text) {
  const std::string title = "    M O D A L   E F F E C T I V E   M A S S\n   MODE  T1  T2  T3  R1  R2  R3\n";
  return text.replace(text.find(title), title.size(), "");
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The plot's legend line of a direction.
std::string legend(const std::string &plot, int k) {
  Element root = parse_xml(plot);
  for (const Element &child : root.children)
    if (child.attribute("id") == "legend") {
      int seen = 0;
      for (const Element &line : child.children)
        if (line.name == "text" && seen++ == k) return line.text;
    }
  return "";
}

const std::array<std::string, 3> UNIT_MASSES = {"1.0E+00", "1.0E+00", "1.0E+00"};

}  // namespace

// The six masses go to the table exactly as printed, whatever their length; the mode as read.
TEST(Survey, TableKeepsEveryMassWordAsPrinted) {
  Outputs r = run_all(report({1, 2},
                             {{"007", {"-1.2345678901234567E-03", "1.00000000000000000000000E-02", "5.0E-01"}},
                              {"8", {"1.0E-01", "0.0E+00", "0.0E+00"}}},
                             UNIT_MASSES));
  ASSERT_EQ(3u, r.table.size()) << r.text.output;
  EXPECT_EQ("7", r.table[1][0]);
  EXPECT_EQ("-1.2345678901234567E-03", r.table[1][2]);
  EXPECT_EQ("1.00000000000000000000000E-02", r.table[1][3]);
  EXPECT_EQ("5.0E-01", r.table[1][4]);
  EXPECT_EQ("0.0E+00", r.table[1][5]);
}

// Masses at the ends of the double range: shares divided first, a mass too large for lbm shown as
// printed, and a share that is no finite number is no share and no crossing.
TEST(Survey, MassesAtTheEndsOfTheRange) {
  Outputs huge =
      run_all(report({1, 2}, {{"1", {"2.0E+306", "0.0E+00", "0.0E+00"}}, {"2", {"8.0E+306", "0.0E+00", "0.0E+00"}}},
                     {"1.0E+307", "1.0E+00", "1.0E+00"}));
  EXPECT_TRUE(has(huge.text.output, "  T1  100.0 % of 1.0E+307 in the report's unit, 90 % at mode 2 (2.00 Hz)\n"))
      << huge.text.output;
  EXPECT_TRUE(has(huge.text.output, "  the X mass 1.0E+307 is too large to show in lbm"));
  EXPECT_FALSE(has(huge.text.output, "inf"));
  const Json &t1 = huge.json["directions"]["T1"];
  EXPECT_DOUBLE_EQ(100, t1["percent"].value);
  EXPECT_EQ(Json::null, t1["mass_lbm"].kind);
  EXPECT_EQ(2, t1["criterion_mode"].value);
  EXPECT_DOUBLE_EQ(20, std::stod(huge.table[1][8]));

  Outputs tiny = run_all(report({1}, {{"1", {"1.0E-01", "0.0E+00", "0.0E+00"}}}, {"4.9E-324", "1.0E+00", "1.0E+00"}));
  EXPECT_TRUE(has(tiny.text.output, "  T1  no percentage: the T1 share of the X mass is no finite number\n"))
      << tiny.text.output;
  EXPECT_EQ(Json::null, tiny.json["directions"]["T1"]["percent"].kind);
  EXPECT_EQ(Json::null, tiny.json["directions"]["T1"]["criterion_mode"].kind);
  EXPECT_EQ("", tiny.table[1][8]);
}

// An effective-mass table without TOTAL, followed by more lines than the bound: the count stops
// at the bound, says so, and takes about as long as the dialogue.
TEST(Survey, RowsPastTheCopyAreCountedWithinABound) {
  std::vector<MemRow> rows;
  for (int m = 1; m <= 600; ++m) rows.push_back({std::to_string(m), {"1.0E-03", "0.0E+00", "0.0E+00"}});
  std::string tail;
  tail.reserve(2200000);
  for (int i = 0; i < 1100000; ++i) tail += "x\n";
  ScratchDir dir;
  write_file(dir / "r.out", report({1}, rows, UNIT_MASSES, tail));
  RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_TRUE(has(r.output,
                  "  the effective-mass rows were counted in the first 1,000,000 lines after its title only: no TOTAL "
                  "line there\n"))
      << r.output;
  EXPECT_TRUE(has(r.output, "1 eigenvalue rows, 600 effective-mass rows")) << r.output;
}

// Mode 0 is a mode like any other: reaching the criterion there is said, not moved to the next.
TEST(Survey, CriterionReachedAtModeZero) {
  Outputs r = run_all(report(
      {1, 2}, {{"0", {"9.5E-01", "0.0E+00", "0.0E+00"}}, {"1", {"1.0E-02", "0.0E+00", "0.0E+00"}}}, UNIT_MASSES));
  EXPECT_TRUE(has(r.text.output, "  T1  96.0 % of 386.040 lbm, 90 % at mode 0\n")) << r.text.output;
  EXPECT_EQ(0, r.json["directions"]["T1"]["criterion_mode"].value);
  EXPECT_EQ(Json::number, r.json["directions"]["T1"]["criterion_mode"].kind);
}

// A long CENTER OF MASS line splits into pieces and shifts the rows: each direction's mass is still
// the one of its labelled row, and the summary says which row mass.out lacks.
TEST(Survey, DirectionMassesByTheirLabels) {
  std::string text = report({1}, {{"1", {"1.0E-01", "2.0E-01", "3.0E-01"}}}, {"1.0E+00", "2.0E+00", "4.0E+00"});
  std::size_t at = text.find("CENTER OF MASS");
  text.insert(at + 14, std::string(220, ' ') + "(S)");
  Outputs r = run_all(text);
  EXPECT_TRUE(has(r.text.output, "  T1  10.0 % of 386.040 lbm")) << r.text.output;
  EXPECT_TRUE(has(r.text.output, "  T2  10.0 % of 772.080 lbm")) << r.text.output;
  EXPECT_TRUE(has(r.text.output, "  T3  7.5 % of 1544.160 lbm")) << r.text.output;
  EXPECT_TRUE(has(r.text.output, "  mass.out lacks the mass summary's Z row\n")) << r.text.output;
}

// A printed share never contradicts its verdict, in the summary and in the plot's legend; and the
// verdict, the share and the table's running share follow one rule.
TEST(Survey, PrintedShareAgreesWithTheVerdict) {
  Outputs under = run_all(report(
      {1, 2}, {{"1", {"0.0E+00", "0.0E+00", "5.0E-01"}}, {"2", {"0.0E+00", "0.0E+00", "3.9978E-01"}}}, UNIT_MASSES));
  EXPECT_TRUE(has(under.text.output, "  T3  89.98 % of 386.040 lbm, 90 % not reached\n")) << under.text.output;
  EXPECT_EQ("T3  89.98 % of 386.040 lbm, 90 % not reached", legend(under.plot, 2));

  // 2.385421 + 0.009812369 of 2.397631 is 99.9 % within a rounding: whichever way the double falls,
  // every form says the same.
  Outputs edge = run_all(
      report({1, 2}, {{"1", {"2.385421E+00", "0.0E+00", "0.0E+00"}}, {"2", {"9.812369E-03", "0.0E+00", "0.0E+00"}}},
             {"2.397631E+00", "1.0E+00", "1.0E+00"}),
      {"--criterion", "99.9"});
  const Json &t1 = edge.json["directions"]["T1"];
  bool reached = t1["criterion_mode"].kind != Json::null;
  EXPECT_EQ(reached, t1["percent"].value >= 99.9);
  EXPECT_EQ(t1["percent"].value, std::stod(edge.table[2][8]));
  EXPECT_EQ(reached, has(edge.text.output, "99.9 % at mode 2")) << edge.text.output;
  std::string line = edge.text.output.substr(edge.text.output.find("  T1  ") + 6);
  EXPECT_EQ(reached, std::stod(line) >= 99.9) << line;
}

// Past the rows listed, the crossing and the main modes still come from every row, with their
// frequencies.
TEST(Survey, FiguresPastTheListedRows) {
  std::vector<double> hz;
  std::vector<MemRow> rows;
  for (int m = 1; m <= 20005; ++m) {
    hz.push_back(m);
    rows.push_back({std::to_string(m), {m == 20003 ? "9.5E-01" : "0.0E+00", "0.0E+00", "0.0E+00"}});
  }
  Outputs r = run_all(report(hz, rows, UNIT_MASSES));
  EXPECT_TRUE(has(r.text.output, "  T1  95.0 % of 386.040 lbm, 90 % at mode 20003 (20003.00 Hz)\n")) << r.text.output;
  const Json &t1 = r.json["directions"]["T1"];
  EXPECT_EQ(20003, t1["criterion_mode"].value);
  EXPECT_EQ(20003, t1["criterion_hz"].value);
  EXPECT_EQ(20003, t1["main_modes"][0]["hz"].value);
}

// One note per file that lacks rows, saying what it holds; none about files that are whole.
TEST(Survey, OneNotePerFileThatLacksRows) {
  auto rows = [](int from, int to) {
    std::vector<MemRow> out;
    for (int m = from; m <= to; ++m) out.push_back({std::to_string(m), {"1.0E-04", "0.0E+00", "0.0E+00"}});
    return out;
  };
  std::vector<double> hz2500(2500, 5.0);
  std::vector<double> hz2003(2003, 5.0);
  std::string pf = "   M O D A L   P A R T I C I P A T I O N   F A C T O R S\n heading\n";
  for (int m = 1; m <= 50; ++m) pf += "  " + std::to_string(m) + "  1.0E-03\n";
  // A page break as the solver prints it: the heading has an "E", so the copy takes it along, and
  // stops at the blank line under it. The heading is no row of pf.out.
  pf += "1    TEST MODEL                     NE/NASTRAN  9.2     PAGE     9\n \n";
  for (int m = 51; m <= 600; ++m) pf += "  " + std::to_string(m) + "  1.0E-03\n";
  std::string paged = report(std::vector<double>(600, 5.0), rows(1, 3), UNIT_MASSES);
  paged.insert(paged.find("    M O D A L   E F F"), pf);
  struct Case {
    const char *what;
    std::string report;
    std::vector<std::string> notes;  // expected, once each
    std::vector<std::string> not_said;
  } cases[] = {
      {"2500 modes",
       report(hz2500, rows(1, 2500), UNIT_MASSES),
       {"  mem.out holds modes 1 to 500 of 2500\n", "  the joined tables hold modes 1 to 500 of 2500\n"},
       {"more than 2000"}},
      {"no effective-mass table",
       without_mem_table(report(hz2003, {}, UNIT_MASSES, "")),
       {"  no effective-mass table found\n"},
       {"joined", "2000"}},
      {"frequencies kept for 2000 modes",
       report(hz2003, rows(1998, 2002), UNIT_MASSES),
       {"  the joined tables hold modes 1998 to 2000 of 5: frequencies are kept for 2000 modes\n"},
       {"mem.out holds"}},
      {"a paged participation table", paged, {"  pf.out holds 50 rows for 600 modes"}, {}},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    write_file(dir / "r.out", c.report);
    RunResult r = run_program(dir.path, "", with_arguments({"r.out"}));
    EXPECT_EQ(0, r.status) << c.what << r.error;
    for (const std::string &note : c.notes) EXPECT_EQ(1, occurrences(r.output, note)) << c.what << "\n" << r.output;
    for (const std::string &part : c.not_said) EXPECT_FALSE(has(r.output, part)) << c.what << "\n" << r.output;
  }
}

// A failed report's record says why, with no figures, and no folder when none was made; a name of
// any size or bytes gives one whole record in valid UTF-8, the exact bytes beside it in JSON.
TEST(Survey, RecordsOfFailuresAndOfAwkwardNames) {
  ScratchDir dir;
  write_file(dir / "r.out", report({1}, {{"1", {"1.0E-01", "0.0E+00", "0.0E+00"}}}, UNIT_MASSES));
  RunResult missing = run_program(dir.path, "", with_arguments({"--format", "json", "none.out"}));
  Json record = parse_json(missing.output);
  EXPECT_EQ("failed", record["status"].text);
  EXPECT_NE(std::string::npos, record["reason"].text.find("No such file")) << missing.output;
  EXPECT_EQ(Json::null, record["folder"].kind);
  RunResult csv = run_program(dir.path, "", with_arguments({"--format", "csv", "none.out", "r.out"}));
  auto rows = parse_csv(csv.output);
  ASSERT_EQ(3u, rows.size());
  // reason, then the columns added since (solver, mass_kg, mass_unit).
  const std::size_t reason = rows[0].size() - 5;
  EXPECT_EQ("reason", rows[0][reason]);
  EXPECT_NE(std::string::npos, rows[1][reason].find("No such file"));
  EXPECT_EQ("", rows[2][reason]);
  EXPECT_EQ("", rows[1][rows[1].size() - 2]);
  EXPECT_EQ("lbf*s^2/in", rows[2][rows[2].size() - 2]);

  // A write that fails after the passes ran: the figures are not given as if all went well.
  std::filesystem::create_directory(dir / "modal_mass.csv");
  Json blocked = parse_json(run_program(dir.path, "", with_arguments({"--format", "json", "--table", "r.out"})).output);
  EXPECT_EQ("failed", blocked["status"].text);
  EXPECT_EQ(Json::null, blocked["modes"].kind);
  EXPECT_EQ(Json::null, blocked["directions"].kind);
  EXPECT_NE(std::string::npos, blocked["reason"].text.find("modal_mass.csv")) << blocked["reason"].text;
  EXPECT_EQ("r.out", blocked["report"].text);

#ifdef _WIN32
  const std::size_t longest = 30000;  // a Windows command line holds at most 32,767 characters
#else
  const std::size_t longest = 131000;  // beyond 128 KiB, about the most one argument may hold
#endif
  std::string long_name(longest, 'n');
  RunResult huge = run_program(dir.path, "", with_arguments({"--format", "json", long_name}));
  ASSERT_EQ(1, occurrences(huge.output, "\n"));
  EXPECT_EQ(long_name, parse_json(huge.output)["report"].text);

#ifndef _WIN32
  const std::string latin1 = "lat\xe9.out";
  write_file(dir / latin1, "nothing\n");
  Json odd = parse_json(run_program(dir.path, "", with_arguments({"--format", "json", latin1})).output);
  EXPECT_EQ("lat\xef\xbf\xbd.out", odd["report"].text);
  EXPECT_EQ("bGF06S5vdXQ=", odd["report_bytes"].text);
  RunResult plain = run_program(dir.path, "", with_arguments({"--format", "json", "r.out"}));
  EXPECT_EQ(std::string::npos, plain.output.find("report_bytes"));
  RunResult odd_csv = run_program(dir.path, "", with_arguments({"--format", "csv", latin1}));
  EXPECT_TRUE(modalyx::is_utf8(odd_csv.output));
  EXPECT_EQ("lat\xef\xbf\xbd.out", parse_csv(odd_csv.output)[1][0]);
#endif
}

#ifndef _WIN32
// A name with control characters is quoted in the text summary's heading: it cannot act on a
// terminal nor forge a summary line.
TEST(Survey, TextHeadingQuotesNamesThatCouldAttack) {
  ScratchDir dir;
  const std::string name = "x\x1b]52;c;aGk=\x07\nforged.out";
  write_file(dir / name, report({1}, {{"1", {"1.0E-01", "0.0E+00", "0.0E+00"}}}, UNIT_MASSES));
  RunResult r = run_program(dir.path, "", with_arguments({name}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(std::string::npos, r.output.find('\x1b'));
  EXPECT_EQ(0u, r.output.find(modalyx::shown_name(name) + ": 1 mode, ")) << r.output;
}
#endif

// The near-zero note's forms: runs of modes, one mode, all at or below 0 Hz, round bounds, and only
// the directions with a share; the second note only past half of a chosen direction's mass.
TEST(Survey, NearZeroSentences) {
  const double none = NAN;
  struct Case {
    std::vector<long long> modes;
    double below_hz;
    std::array<double, 3> percent;
    std::string sentence;
  } cases[] = {
      {{1, 3, 4, 6, 7, 8},
       0.002,
       {0.4, none, 12.34},
       "modes 1, 3-4, 6-8 below 0.002 Hz: rigid-body modes or a mechanism; they carry T1 0.4 %, T3 12.3 %"},
      {{2},
       0,
       {1, 2, 3},
       "mode 2 at or below 0 Hz: rigid-body modes or a mechanism; it carries T1 1.0 %, T2 2.0 %, T3 3.0 %"},
      {{1, 2}, 30, {none, none, none}, "modes 1-2 below 30 Hz: rigid-body modes or a mechanism"},
      {{1, 2}, 2e-20, {none, none, none}, "modes 1-2 below 2e-20 Hz: rigid-body modes or a mechanism"},
  };
  for (const Case &c : cases) {
    modalyx::Survey s;
    s.near_zero = modalyx::NearZero{c.modes, c.below_hz, 10, c.percent};
    EXPECT_EQ(c.sentence, modalyx::near_zero_sentence(s));
  }
  modalyx::Survey s;
  EXPECT_EQ("", modalyx::near_zero_sentence(s));
  s.near_zero = modalyx::NearZero{{1}, 0.001, 10, {50, 50.06, 99.6}};
  s.settings.directions = {true, true, false};
  EXPECT_EQ("", modalyx::near_zero_share_sentence(s, 0));  // half is not most
  EXPECT_EQ("T2: the near-zero modes carry 50.1 % of the Y mass, so the criterion says little about its elastic modes",
            modalyx::near_zero_share_sentence(s, 1));
  EXPECT_EQ("", modalyx::near_zero_share_sentence(s, 2));  // not chosen
}

// A negative effective mass (round-off) can take the running share back below the criterion: the
// verdict is the final share's, reached from the first row after which the share stays at or above
// the criterion, and a note names the negative masses. Without them nothing changes.
TEST(Survey, NegativeMassesAndTheCriterion) {
  struct Case {
    const char *what;
    std::vector<MemRow> rows;
    std::string direction;  // the T1 line
    std::string note;       // expected once; empty: no note of negative masses
    std::string check;
  } cases[] = {
      {"below again after the crossing",
       {{"1", {"9.0E-01", "0.0E+00", "0.0E+00"}}, {"2", {"-1.0E-06", "0.0E+00", "0.0E+00"}}},
       "  T1  89.9999 % of 386.040 lbm, 90 % not reached\n",
       "  negative T1 effective mass at mode 2\n",
       "  check failed: T1 89.9999 % < 90 %\n"},
      {"below and above again",
       {{"1", {"9.5E-01", "0.0E+00", "0.0E+00"}},
        {"2", {"-1.0E-01", "0.0E+00", "0.0E+00"}},
        {"3", {"1.0E-01", "0.0E+00", "0.0E+00"}},
        {"4", {"-1.0E-03", "0.0E+00", "0.0E+00"}}},
       "  T1  94.9 % of 386.040 lbm, 90 % at mode 3 (3.00 Hz)\n",
       "  negative T1 effective masses at modes 2, 4\n",
       "  check passed\n"},
      {"none negative",
       {{"1", {"9.0E-01", "0.0E+00", "0.0E+00"}}, {"2", {"1.0E-06", "0.0E+00", "0.0E+00"}}},
       "  T1  90.0 % of 386.040 lbm, 90 % at mode 1 (1.00 Hz)\n",
       "",
       "  check passed\n"},
  };
  for (const Case &c : cases) {
    std::vector<double> hz;
    for (std::size_t i = 0; i < c.rows.size(); ++i) hz.push_back(static_cast<double>(i + 1));
    Outputs r = run_all(report(hz, c.rows, UNIT_MASSES), {"--check", "--directions", "T1"});
    EXPECT_EQ(1, occurrences(r.text.output, c.direction)) << c.what << "\n" << r.text.output;
    EXPECT_EQ(1, occurrences(r.text.output, c.check)) << c.what << "\n" << r.text.output;
    if (c.note.empty())
      EXPECT_FALSE(has(r.text.output, "negative")) << c.what << "\n" << r.text.output;
    else
      EXPECT_EQ(1, occurrences(r.text.output, c.note)) << c.what << "\n" << r.text.output;
    const Json &t1 = r.json["directions"]["T1"];
    EXPECT_EQ(has(c.direction, "at mode"),
              t1["criterion_reached"].kind == Json::boolean && t1["criterion_reached"].flag)
        << c.what;
  }
}

// A mode the table lists twice is one main mode, carrying the sum of its rows, as the running share
// counts them; a direction in which no mode carries mass has no main modes.
TEST(Survey, MainModesAreModesWithMass) {
  Outputs r = run_all(report({1, 2},
                             {{"1", {"5.0E-01", "0.0E+00", "5.0E-01"}},
                              {"1", {"2.5E-01", "0.0E+00", "2.5E-01"}},
                              {"2", {"1.25E-01", "0.0E+00", "2.5E-01"}}},
                             UNIT_MASSES));
  EXPECT_TRUE(has(r.text.output,
                  "  T1  87.5 % of 386.040 lbm, 90 % not reached\n"
                  "      main modes 1 (1.00 Hz, 75.0 %), 2 (2.00 Hz, 12.5 %)\n"))
      << r.text.output;
  EXPECT_TRUE(has(r.text.output, "  T2  0.0 % of 386.040 lbm, 90 % not reached\n  T3")) << r.text.output;
  EXPECT_TRUE(has(r.text.output,
                  "  T3  100.0 % of 386.040 lbm, 90 % at mode 2 (2.00 Hz)\n"
                  "      main modes 1 (1.00 Hz, 75.0 %), 2 (2.00 Hz, 25.0 %)\n"))
      << r.text.output;
  EXPECT_EQ(0u, r.json["directions"]["T2"]["main_modes"].items.size());
  EXPECT_EQ(2u, r.json["directions"]["T1"]["main_modes"].items.size());
}

// The text summary's folder is written in one form, the records' ("/" between folders on every
// system), whatever mix of separators the plan joined it from.
TEST(Survey, FolderSeparatorsInTheTextAndTheRecords) {
  modalyx::Survey s;
  s.finished = true;
  for (char separator : {'\\', '/'}) {
    modalyx::Subject subject{"r.out", true, "runs\\out/r", "ok", "", nullptr, separator};
    std::string text;
    modalyx::write_text(s, subject, text);
    std::string json;
    modalyx::write_json(s, subject, json);
    // Where a backslash is a letter of a name, it stays one.
    std::string folder = separator == '\\' ? "runs/out/r" : "runs\\out/r";
    EXPECT_TRUE(has(text, ", files in " + folder + "\n")) << text;
    EXPECT_EQ(folder, parse_json(json)["folder"].text);
  }
}

// A CSV field is quoted when it holds what a reader would split a record at: a comma, a quote, or
// any line end, a lone CR included (a reader in "universal newline" mode ends the record there).
TEST(Survey, CsvFieldsQuotedWhereAReaderWouldSplitThem) {
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"run/a.out", "run/a.out"}, {"", ""},
      {"a,b", "\"a,b\""},         {"say \"x\"", "\"say \"\"x\"\"\""},
      {"a\nb", "\"a\nb\""},       {"a\rb", "\"a\rb\""},
      {"a\r\nb", "\"a\r\nb\""},   {"=1+2", "=1+2"},  // kept exact, formula or not
  };
  for (const auto &c : cases) {
    std::string out;
    modalyx::append_csv_field(out, c.text);
    EXPECT_EQ(c.field, out) << c.text;
  }
}
