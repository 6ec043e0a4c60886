// A report compared with a baseline: what the passes keep for the comparison, and what the
// summary's writers, the table "compare.csv" and the plot "compare.svg" make of it. The runs are
// read by the passes in this process, as the command-line form reads them.
#include "survey/baseline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/file_slots.h"
#include "driver/run.h"
#include "json_reader.h"
#include "report_generator.h"
#include "support.h"
#include "survey/writers.h"
#include "xml_reader.h"

using namespace modalyx;
using namespace testing_support;

namespace {

constexpr double MASS = 2.5904e-2;  // the reports' mass in each direction

// The passes on one report in this process, told to a survey; the console and the seven files
// come back in transcript when asked for.
Survey survey_of(const std::string &report, bool compare, std::string *transcript = nullptr, bool listen = true,
                 std::array<bool, DIRECTIONS> directions = {true, true, true}) {
  ScratchDir dir;
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path);
  SurveySettings settings;
  settings.compare = compare;
  settings.directions = directions;
  SurveyReader reader;
  reader.reset(settings);
  PassRequest request;
  request.name = report;
  request.listener = listen ? &reader : nullptr;
  testing::internal::CaptureStdout();
  run_report_passes(request);
  std::fflush(stdout);
  std::string console = testing::internal::GetCapturedStdout();
  if (transcript != nullptr) {
    *transcript = console;
    for (const char *name : testing_support::OUTPUT_NAMES)
      *transcript += std::string("\n=== ") + name + "\n" + read_file(name);
  }
  std::filesystem::current_path(here);
  return reader.finish();
}

// A mode of a made-up report: its frequency and, per column T1 T2 T3 R1 R2 R3, the share of the
// mass it carries; its participation factors are the roots of its effective masses, signed.
struct Made {
  double hz;
  std::array<double, 6> share;
  std::array<int, 6> sign{1, 1, 1, 1, 1, 1};
};

// A report of these modes laid out as the solver prints it, with a page break inside the
// participation table, so that the comparison must read it over its page.
std::string report_of(const std::vector<Made> &modes, double mass = MASS) {
  char line[256];
  std::string text = "  BRACKET\n";
  text +=
      "                              DIRECTION                                        CENTER OF MASS\n"
      "                         MASS AXIS SYSTEM (S)     MASS                 X             Y             Z\n";
  for (const char *axis : {"X", "Y", "Z"}) {
    std::snprintf(line, sizeof line,
                  "                                  %s           %.6E        0.0E+00   0.0E+00   0.0E+00\n", axis,
                  mass);
    text += line;
  }
  text +=
      "                                              R E A L   E I G E N V A L U E S\n \n"
      "   MODE        EIGENVALUE            RADIANS             CYCLES            GENERALIZED         GENERALIZED\n"
      "  NUMBER                                                                      MASS              STIFFNESS\n";
  for (std::size_t i = 0; i < modes.size(); ++i) {
    double w = 2 * 3.141592653589793 * modes[i].hz;
    std::snprintf(line, sizeof line, "  %6zu      %.6E        %.6E        %.6E        %.6E        %.6E\n", i + 1, w * w,
                  w, modes[i].hz, 1.0, w * w);
    text += line;
  }
  text += "   MAX. ORTHOGONALITY ERROR =  2.4E-13\n";
  text +=
      "                         M O D A L   P A R T I C I P A T I O N   F A C T O R S\n"
      "   MODE       T1            T2            T3            R1            R2            R3\n";
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (i == 1)
      text +=
          "1    BRACKET     PAGE     7\n \n"
          "                         M O D A L   P A R T I C I P A T I O N   F A C T O R S   (CONTINUED)\n"
          "   MODE       T1            T2            T3            R1            R2            R3\n";
    std::snprintf(line, sizeof line, "  %5zu ", i + 1);
    text += line;
    for (std::size_t c = 0; c < 6; ++c) {
      std::snprintf(line, sizeof line, "  %12.5E", modes[i].sign[c] * std::sqrt(modes[i].share[c] * mass));
      text += line;
    }
    text += "\n";
  }
  text +=
      "                         M O D A L   E F F E C T I V E   M A S S\n"
      "   MODE       T1            T2            T3            R1            R2            R3\n";
  std::array<double, 6> total{};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    std::snprintf(line, sizeof line, "  %5zu ", i + 1);
    text += line;
    for (std::size_t c = 0; c < 6; ++c) {
      std::snprintf(line, sizeof line, "  %12.5E", modes[i].share[c] * mass);
      text += line;
      total[c] += modes[i].share[c] * mass;
    }
    text += "\n";
  }
  text += "  TOTAL";
  for (double t : total) {
    std::snprintf(line, sizeof line, "  %12.5E", t);
    text += line;
  }
  return text + "\n";
}

// Two bending modes and a torsion: in X, in Y, about Z.
constexpr std::array<double, 6> BEND_X = {0.70, 0.01, 0.0, 0.0, 0.30, 0.02};
constexpr std::array<double, 6> BEND_Y = {0.01, 0.65, 0.0, 0.35, 0.0, 0.03};
constexpr std::array<double, 6> TWIST = {0.02, 0.02, 0.0, 0.01, 0.01, 0.60};
constexpr std::array<double, 6> SMALL = {0.05, 0.05, 0.0, 0.01, 0.01, 0.05};

// A base and a report read by the passes, and the report's comparison with the base, in T1 and T2
// (the made-up modes move nothing in T3).
struct Pair {
  Baseline base;
  Survey report;
  BaselineView view;
};

Pair compared(const std::vector<Made> &base_modes, const std::vector<Made> &report_modes, double report_mass = MASS) {
  ScratchDir dir;
  write_file(dir / "base.out", report_of(base_modes));
  write_file(dir / "report.out", report_of(report_modes, report_mass));
  Pair p;
  p.base = Baseline{"base.out", survey_of(dir / "base.out", true, nullptr, true, {true, true, false})};
  p.report = survey_of(dir / "report.out", true, nullptr, true, {true, true, false});
  p.view = compare_with(p.base, p.report);
  return p;
}

std::string text_of(const Pair &p) {
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string sink;
  write_text(p.report, subject, sink);
  return sink;
}

}  // namespace

// ---- What the passes keep ----

TEST(BaselineRun, TheExampleAsTheComparisonSeesIt) {
  std::string example = source_path("examples/bracket.out");
  Survey plain = survey_of(example, false);
  EXPECT_FALSE(plain.compare.has_value());

  Survey s = survey_of(example, true);
  ASSERT_TRUE(s.compare.has_value());
  const CompareRun &run = *s.compare;
  ASSERT_EQ(20u, run.modes.size());
  for (const CompareMode &m : run.modes) {
    ASSERT_TRUE(m.participation.has_value()) << m.mode;
    // The example's factors are the signed roots of its effective masses.
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(std::sqrt(m.effective_mass[c]), std::fabs((*m.participation)[c]), 1e-4) << m.mode;
  }
  EXPECT_EQ(1, run.modes[0].mode);
  EXPECT_DOUBLE_EQ(12.5, run.modes[0].hz);
  EXPECT_EQ((ModeColumns{2.40221E-02, 2.39068E-02, 2.37695E-02, 5.26328E-02, 7.30933E-02, 6.50620E-02}), run.totals);
  for (std::size_t k = 0; k < DIRECTIONS; ++k) {
    EXPECT_DOUBLE_EQ(MASS, run.mass[k]);
    std::vector<long long> main;
    for (const MainMode &m : s.directions[k].main) main.push_back(m.mode);
    EXPECT_EQ(main, run.main_modes[k]);
  }
  EXPECT_TRUE(run.near_zero.empty());
}

// The comparison reads the participation table on past its copy's end (a page heading, the 501-row
// limit) to the next title, and takes a TOTAL row past the effective-mass copy's limit; what the
// files and the console get is what they get without it, byte for byte.
TEST(BaselineRun, ReadsOnPastTheCopiesWithoutChangingThem) {
  ScratchDir dir;
  ReportShape shape;
  shape.modes = 700;
  shape.page_lines = 55;
  shape.sections = "MEPF";
  GeneratedReport generated = generate_report(shape);
  write_file(dir / "big.out", generated.text);
  std::string alone;
  std::string with_compare;
  survey_of(dir / "big.out", false, &alone, false);
  Survey s = survey_of(dir / "big.out", true, &with_compare);
  EXPECT_EQ(alone, with_compare);
  ASSERT_TRUE(s.compare.has_value());
  ASSERT_EQ(700u, s.compare->modes.size());
  for (const CompareMode &m : s.compare->modes) ASSERT_TRUE(m.participation.has_value()) << m.mode;
  const CompareMode &last = s.compare->modes.back();
  EXPECT_EQ(700, last.mode);
  EXPECT_NEAR(std::sqrt(generated.masses.back()[1]), (*last.participation)[1], 1e-5);
  for (double total : s.compare->totals) EXPECT_TRUE(std::isfinite(total));
}

// ---- The comparison in the summary ----

// Stiffened in X: the X mode climbs past the Y mode, each mode's participation row moving with it.
TEST(BaselineSummary, SwappedModesArePairedCrosswise) {
  std::array<int, 6> flipped = {-1, -1, -1, -1, -1, -1};
  Pair p = compared({{10, BEND_X}, {12, BEND_Y}, {30, TWIST}}, {{12.6, BEND_Y}, {14, BEND_X, flipped}, {31, TWIST}});
  ASSERT_TRUE(p.view.compared);
  std::string text = text_of(p);
  EXPECT_NE(std::string::npos,
            text.find("  compared with base.out: 3 modes, 10.00 to 30.00 Hz, total mass 10.000 lbm\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("  T1  73.0 % (base 73.0 %), 90 % not reached (base not reached)\n")) << text;
  EXPECT_NE(std::string::npos,
            text.find("      mode 2 14.00 Hz 70.0 % <- base mode 1 10.00 Hz 70.0 % (+40.0 % in frequency, "
                      "likeness 1.00)\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("      mode 1 12.60 Hz 65.0 % <- base mode 2 12.00 Hz 65.0 % (+5.0 % in frequency, "
                      "likeness 1.00)\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("new")) << text;
  // T3, not chosen, keeps its plain line; no mode carries mass there, so it has no main modes.
  EXPECT_NE(std::string::npos, text.find("  T3  0.0 % of 10.000 lbm, 90 % not reached\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("main modes")) << text;
}

// The change is the report's frequency against the base's, either way.
TEST(BaselineSummary, FrequencyChangeInEitherDirection) {
  std::vector<Made> base = {{100, BEND_X}, {150, BEND_Y}};
  Pair up = compared(base, {{105, BEND_X}, {157.5, BEND_Y}});
  Pair down = compared(base, {{100 / 1.05, BEND_X}, {150 / 1.05, BEND_Y}});
  ASSERT_EQ(2u, up.view.comparison.pairs.size());
  ASSERT_EQ(2u, down.view.comparison.pairs.size());
  EXPECT_NEAR(5.0, up.view.comparison.pairs[0].frequency_change_percent, 1e-4);
  EXPECT_NEAR(-4.7619, down.view.comparison.pairs[0].frequency_change_percent, 1e-4);
  EXPECT_NE(std::string::npos, text_of(up).find("(+5.0 % in frequency")) << text_of(up);
  EXPECT_NE(std::string::npos, text_of(down).find("(-4.8 % in frequency")) << text_of(down);
}

// A mode that moves its mass elsewhere is no partner: the base's is gone, the report's new. The
// masses differ by 2 %, which a note says.
TEST(BaselineSummary, UnlikeModesAreNewAndGoneAndADifferentMassIsTold) {
  std::array<double, 6> tilted = {0.40, 0.30, 0.0, 0.17, 0.17, 0.01};  // likeness 0.89 with BEND_X: below 0.9
  Pair p =
      compared({{10, BEND_X}, {20, BEND_Y}, {40, SMALL}}, {{10.5, tilted}, {20, BEND_Y}, {40, SMALL}}, MASS * 1.02);
  ASSERT_TRUE(p.view.compared);
  EXPECT_EQ((std::vector<long long>{1}), p.view.comparison.new_modes);
  EXPECT_EQ((std::vector<long long>{1}), p.view.comparison.gone_modes);
  std::string text = text_of(p);
  EXPECT_NE(std::string::npos, text.find("      mode 1 10.50 Hz 40.0 % new\n")) << text;
  EXPECT_NE(std::string::npos, text.find("      base mode 1 10.00 Hz 70.0 % gone\n")) << text;
  EXPECT_NE(std::string::npos,
            text.find("  the total mass differs from the base's by +2.0 % (10.200 lbm, base 10.000 lbm): each run's "
                      "shares are of its own mass\n"))
      << text;
}

// The base's Y mode moved out of reach (by more than a factor of 1.5): gone, and new in the report.
const std::vector<Made> BASE = {{10, BEND_X}, {20, BEND_Y}, {40, TWIST}};
const std::vector<Made> MOVED = {{11, BEND_X}, {30, TWIST}, {50, BEND_Y}};

TEST(BaselineSummary, JsonAndCsvCarryTheBase) {
  Pair p = compared(BASE, MOVED);
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string line;
  write_json(p.report, subject, line);
  Json record = parse_json(line);
  const Json &base = record["baseline"];
  EXPECT_EQ("base.out", base["report"].text);
  EXPECT_DOUBLE_EQ(10.0, base["first_hz"].value);
  EXPECT_NEAR(73.0, base["directions"]["T1"]["percent"].value, 1e-9);
  ASSERT_EQ(1u, base["pairs"].items.size());  // the torsion is no main mode in T1 or T2: it seeks none
  const Json &pair = base["pairs"][0];
  EXPECT_EQ(1, pair["base_mode"].value);
  EXPECT_EQ(1, pair["mode"].value);
  EXPECT_DOUBLE_EQ(10.0, pair["base_hz"].value);
  EXPECT_DOUBLE_EQ(11.0, pair["hz"].value);
  EXPECT_NEAR(10.0, pair["frequency_change_percent"].value, 1e-9);
  EXPECT_NEAR(1.0, pair["likeness"].value, 1e-9);
  ASSERT_EQ(1u, base["gone_modes"].items.size());
  EXPECT_EQ(2, base["gone_modes"][0].value);
  ASSERT_EQ(1u, base["new_modes"].items.size());
  EXPECT_EQ(3, base["new_modes"][0].value);
  // The member comes last; without a baseline there is none.
  EXPECT_EQ("]}}\n", line.substr(line.size() - 4));
  std::string plain;
  write_json(p.report, Subject{"report.out", true, "out/report", "ok", ""}, plain);
  EXPECT_EQ(0u, parse_json(plain).members.count("baseline"));

  // A failed report has nothing to compare.
  std::string failed;
  write_json(p.report, Subject{"report.out", true, "out/report", "failed", "no", &p.view}, failed);
  EXPECT_EQ(Json::null, parse_json(failed)["baseline"].kind);

  std::string csv = csv_header(true);
  write_csv(p.report, subject, csv);
  write_csv(p.report, Subject{"x.out", false, "", "failed", "cannot open", &p.view}, csv);
  auto rows = parse_csv(csv);
  ASSERT_EQ(3u, rows.size());
  ASSERT_EQ(rows[0].size(), rows[1].size());
  ASSERT_EQ(rows[0].size(), rows[2].size());
  auto column = [&](const std::string &name) {
    for (std::size_t i = 0; i < rows[0].size(); ++i)
      if (rows[0][i] == name) return i;
    ADD_FAILURE() << name;
    return std::size_t{0};
  };
  // The ordinary columns keep their places; the base's follow them, before those added since.
  const std::string ordinary = csv_header().substr(0, csv_header().find(",solver,"));
  EXPECT_EQ(ordinary, csv_header(true).substr(0, ordinary.size()));
  EXPECT_EQ(",solver,mass_kg,mass_unit,name\n", csv_header(true).substr(csv_header(true).size() - 31));
  EXPECT_EQ("73", rows[1][column("base_t1_percent")]);
  EXPECT_EQ("", rows[1][column("base_t1_criterion_mode")]);
  EXPECT_EQ("68", rows[1][column("base_t2_percent")]);
  EXPECT_EQ("", rows[2][column("base_t1_percent")]);
  EXPECT_EQ("cannot open", rows[2][column("reason")]);
}

// ---- The table and the plot ----

TEST(CompareTable, OneRowPerMainModeOfEitherRun) {
  Pair p = compared(BASE, MOVED);
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string table;
  write_compare_table(p.report, subject, table);
  EXPECT_EQ(
      "direction,base_mode,base_hz,base_percent,mode,hz,percent,frequency_change_percent,likeness\n"
      "T1,1,10,70,1,11,70,10,1\n"
      "T2,,,,3,50,65,,\n"
      "T2,2,20,65,,,,,\n",
      table);
  auto rows = parse_csv(table);
  for (const auto &row : rows) EXPECT_EQ(9u, row.size());
  std::string none;
  write_compare_table(p.report, Subject{"report.out", true, "", "ok", ""}, none);
  EXPECT_EQ("", none);
}

// With --all-modes: every mode of either run once, by the report's mode (a base mode alone by its
// own number), paired beyond the main modes by the same rules, with its status and the directions
// in which it is a main mode. Both runs begin with a rigid-body mode, which takes no part.
TEST(CompareTable, EveryModeOfEitherRun) {
  const Made rigid = {1e-4, SMALL};
  std::vector<Made> base = {rigid};
  std::vector<Made> report = {rigid};
  base.insert(base.end(), BASE.begin(), BASE.end());
  report.insert(report.end(), MOVED.begin(), MOVED.end());
  Pair p = compared(base, report);
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string table;
  write_compare_every_mode(p.report, subject, table);
  auto rows = parse_csv(table);
  ASSERT_EQ(7u, rows.size()) << table;
  EXPECT_EQ((std::vector<std::string>{"mode", "hz", "base_mode", "base_hz", "frequency_change_percent", "likeness",
                                      "status", "t1_percent", "t2_percent", "t3_percent", "base_t1_percent",
                                      "base_t2_percent", "base_t3_percent", "main"}),
            rows[0]);
  // mode, base_mode, status, main: the twist (base 4 at 40 Hz, report 3 at 30 Hz) is no main mode
  // but pairs all the same; the Y mode moved out of reach is gone and new.
  const std::vector<std::vector<std::string>> expected = {{"1", "", "near-zero", ""}, {"", "1", "near-zero", ""},
                                                          {"2", "2", "paired", "T1"}, {"3", "4", "paired", ""},
                                                          {"", "3", "gone", "T2"},    {"4", "", "new", "T2"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto &row = rows[i + 1];
    ASSERT_EQ(14u, row.size()) << table;
    EXPECT_EQ(expected[i], (std::vector<std::string>{row[0], row[2], row[6], row[13]})) << table;
    EXPECT_EQ(row[6] == "paired", !row[5].empty()) << table;
  }
  EXPECT_EQ("30", rows[4][1]);
  EXPECT_EQ("-25", rows[4][4]);
  EXPECT_NEAR(1.0, std::stod(rows[4][5]), 1e-4);
  EXPECT_EQ("70", rows[3][7]);
  EXPECT_EQ("65", rows[5][11]);
  // The summary keeps to the main modes.
  EXPECT_EQ(std::string::npos, text_of(p).find("base mode 4")) << text_of(p);
}

// ---- The example pair: the README's comparison ----

const Element *by_id(const Element &e, const std::string &id) {
  if (e.attribute("id") == id) return &e;
  for (const Element &child : e.children)
    if (const Element *found = by_id(child, id)) return found;
  return nullptr;
}

void collect(const Element &e, const std::string &name, std::vector<const Element *> &out) {
  if (e.name == name) out.push_back(&e);
  for (const Element &child : e.children) collect(child, name, out);
}

// The value at a position, read off the neighbouring labelled ticks (a share axis may stretch a
// band, linear within each of its parts, whose ends are ticks).
double value_at(const std::vector<std::pair<double, double>> &ticks, double at, bool log) {
  std::size_t i = 1;
  bool rising = ticks.back().first > ticks.front().first;
  while (i + 1 < ticks.size() && (rising ? at > ticks[i].first : at < ticks[i].first)) ++i;
  auto [p0, v0] = ticks[i - 1];
  auto [p1, v1] = ticks[i];
  double t = (at - p0) / (p1 - p0);
  return log ? std::pow(10.0, std::log10(v0) + t * (std::log10(v1) - std::log10(v0))) : v0 + t * (v1 - v0);
}

// The first two numbers of path data such as "M12.5 40L...".
std::pair<double, double> path_start(const std::string &d) {
  std::size_t used = 0;
  double x = std::stod(d.substr(1), &used);
  double y = std::stod(d.substr(1 + used));
  return {x, y};
}

TEST(CompareExample, SummaryTableAndPlotAgree) {
  Baseline base{"examples/bracket.out", survey_of(source_path("examples/bracket.out"), true)};
  Survey stiff = survey_of(source_path("examples/bracket-stiff.out"), true);
  BaselineView view = compare_with(base, stiff);
  Subject subject{"examples/bracket-stiff.out", true, "out/bracket-stiff", "ok", "", &view};
  std::string text;
  write_text(stiff, subject, text);
  // The X bending mode climbs past the second Y mode: paired crosswise.
  EXPECT_NE(std::string::npos,
            text.find("  T1  92.6 % (base 92.7 %), 90 % at mode 17, 989.00 Hz (base mode 17, 915.70 Hz)\n"
                      "      mode 5 109.80 Hz 73.6 % <- base mode 4 77.30 Hz 71.2 % (+42.0 % in frequency, "
                      "likeness 0.99)\n"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("      mode 4 103.50 Hz 18.3 % <- base mode 5 102.44 Hz 18.7 % (+1.0 % in frequency, "
                      "likeness 1.00)\n"))
      << text;

  std::string table;
  write_compare_table(stiff, subject, table);
  auto rows = parse_csv(table);
  ASSERT_EQ(view.rows.size() + 1, rows.size());

  std::string svg;
  write_compare_plot(stiff, subject, svg);
  Element root = parse_xml(svg);
  EXPECT_EQ("1.1", root.attribute("version"));
  EXPECT_EQ(std::string::npos, svg.find("<script"));
  EXPECT_EQ(std::string::npos, svg.find("href"));
  const Element *x_axis = by_id(root, "x-axis");
  ASSERT_NE(nullptr, x_axis);
  bool log = x_axis->attribute("class") == "log";
  auto x_ticks = axis_ticks(*x_axis, "x1");
  ASSERT_GE(x_ticks.size(), 2u);
  // Each paired main mode's arrow runs from the base's step to the report's: at their frequencies
  // and at the running shares after them.
  std::size_t arrows = 0;
  for (int k = 0; k < DIRECTIONS; ++k) {
    std::string id = "t" + std::to_string(k + 1);
    const Element *y_axis = by_id(root, id + "-y-axis");
    const Element *pairs = by_id(root, id + "-pairs");
    ASSERT_NE(nullptr, y_axis);
    ASSERT_NE(nullptr, pairs);
    ASSERT_NE(nullptr, by_id(root, id + "-base"));
    ASSERT_NE(nullptr, by_id(root, id + "-report"));
    auto y_ticks = axis_ticks(*y_axis, "y1");
    ASSERT_GE(y_ticks.size(), 2u);
    std::vector<const CompareRow *> paired;
    for (const CompareRow &row : view.rows)
      if (row.direction == k && row.partnered == Partnered::paired) paired.push_back(&row);
    ASSERT_EQ(paired.size(), pairs->children.size()) << id;
    for (std::size_t i = 0; i < paired.size(); ++i) {
      const Element &pair = pairs->children[i];
      const CompareRow &row = *paired[i];
      auto share_after = [&](const Survey &s, long long mode) -> double {
        for (const SurveyRow &r : s.rows)
          if (r.mode == mode) return r.share[static_cast<std::size_t>(k)];
        return std::nan("");
      };
      std::vector<const Element *> lines;
      std::vector<const Element *> heads;
      collect(pair, "line", lines);
      collect(pair, "path", heads);
      if (lines.empty()) continue;  // the same step in both: a ring
      ASSERT_EQ(1u, heads.size());
      ++arrows;
      double x1 = std::stod(lines[0]->attribute("x1"));
      double y1 = std::stod(lines[0]->attribute("y1"));
      auto [x2, y2] = path_start(heads[0]->attribute("d"));
      EXPECT_NEAR(row.base_hz, value_at(x_ticks, x1, log), row.base_hz * 0.003) << id << " " << *row.base_mode;
      EXPECT_NEAR(row.hz, value_at(x_ticks, x2, log), row.hz * 0.003) << id << " " << *row.mode;
      EXPECT_NEAR(share_after(base.survey, *row.base_mode), value_at(y_ticks, y1, false), 0.1);
      EXPECT_NEAR(share_after(stiff, *row.mode), value_at(y_ticks, y2, false), 0.1);
    }
  }
  EXPECT_GE(arrows, 5u);
  // Without a baseline there is no plot and no table.
  std::string none;
  write_compare_plot(stiff, Subject{"x", true, "", "ok", ""}, none);
  write_compare_table(stiff, Subject{"x", true, "", "ok", ""}, none);
  EXPECT_EQ("", none);
}

// Shares beyond the direction's mass (effective masses that add up to more, as in a model of wrong
// units) widen the share axis, as in the plot of one run, rather than being drawn flat at 100 %.
TEST(ComparePlot, SharesBeyondTheMassWidenTheAxis) {
  Pair p = compared({{10, BEND_X}, {12, BEND_Y}},
                    {{10, {1.0, 0.01, 0.0, 0.0, 0.30, 0.02}}, {12, {0.42, 0.65, 0.0, 0.35, 0.0, 0.03}}});
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string svg;
  write_compare_plot(p.report, subject, svg);
  Element root = parse_xml(svg);
  const Element *y_axis = by_id(root, "t1-y-axis");
  const Element *panel = by_id(root, "t1-panel");
  ASSERT_NE(nullptr, y_axis);
  ASSERT_NE(nullptr, panel);
  auto y_ticks = axis_ticks(*y_axis, "y1");
  ASSERT_GE(y_ticks.size(), 2u);
  std::vector<const Element *> circles;
  collect(*panel, "circle", circles);
  std::vector<const Element *> ends;  // the base's line, then the report's
  for (const Element *circle : circles)
    if (circle->attribute("class") == "last") ends.push_back(circle);
  ASSERT_EQ(2u, ends.size());
  double report_share = p.report.rows.back().share[0];
  EXPECT_NEAR(142, report_share, 0.5);
  EXPECT_NEAR(report_share, value_at(y_ticks, std::stod(ends[1]->attribute("cy")), false), 0.5);
  EXPECT_NEAR(71, value_at(y_ticks, std::stod(ends[0]->attribute("cy")), false), 0.5);
}

// compare.svg marks where each run first reaches the criterion, notes the near-zero modes of both
// runs as the plot of one run does (its legend giving the first elastic mode's frequency), and
// keeps every label clear of the criterion line: here the report's mode 4 ends just above it, where
// its pair's numbers would stand by default.
TEST(ComparePlot, CrossingsNearZeroModesAndNoLabelStruck) {
  const Made rigid = {1e-4, SMALL};
  const std::array<double, 6> second_x = {0.16, 0.02, 0.0, 0.01, 0.01, 0.01};
  std::vector<Made> base = {rigid, {10, BEND_X}, {20, BEND_Y}, {35, second_x}};
  std::vector<Made> report = base;
  for (std::size_t i = 1; i < report.size(); ++i) report[i].hz *= 1.05;
  Pair p = compared(base, report);
  ASSERT_EQ(3u, p.view.comparison.pairs.size());
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string svg;
  write_compare_plot(p.report, subject, svg);
  Element root = parse_xml(svg);

  std::vector<std::string> notes;
  for (const Element &note : by_id(root, "notes")->children) notes.push_back(note.text);
  ASSERT_GE(notes.size(), 2u) << svg;
  EXPECT_EQ(near_zero_sentence(p.report), notes[0]);
  EXPECT_EQ("base: " + near_zero_sentence(p.base.survey), notes[1]);
  std::string legend;
  for (const Element &line : by_id(root, "legend")->children) legend += line.text + "\n";
  EXPECT_NE(std::string::npos, legend.find("report.out: 4 modes (1 near-zero), first elastic mode at 10.50 Hz"))
      << legend;
  EXPECT_NE(std::string::npos, legend.find("base base.out: 4 modes (1 near-zero), first elastic mode at 10.00 Hz"))
      << legend;

  const Element *x_axis = by_id(root, "x-axis");
  bool log = x_axis->attribute("class") == "log";
  auto x_ticks = axis_ticks(*x_axis, "x1");
  auto y_ticks = axis_ticks(*by_id(root, "t1-y-axis"), "y1");
  struct Mark {
    const char *id;
    const Survey &run;
  } marks[] = {{"t1-report-criterion", p.report}, {"t1-base-criterion", p.base.survey}};
  for (const Mark &m : marks) {
    const Element *circle = by_id(root, m.id);
    ASSERT_NE(nullptr, circle) << m.id;
    const Crossing &c = *m.run.directions[0].criterion;
    EXPECT_EQ(4, c.mode);
    EXPECT_NEAR(c.hz, value_at(x_ticks, std::stod(circle->attribute("cx")), log), c.hz * 0.003) << m.id;
    EXPECT_NEAR(c.percent, value_at(y_ticks, std::stod(circle->attribute("cy")), false), 0.1) << m.id;
  }
  EXPECT_EQ(nullptr, by_id(root, "t2-report-criterion"));  // T2 falls short in both runs

  for (const char *panel : {"t1-panel", "t2-panel"}) {
    SCOPED_TRACE(panel);
    const Element *criterion = nullptr;
    std::vector<const Element *> lines;
    collect(*by_id(root, panel), "line", lines);
    for (const Element *line : lines)
      if (line->attribute("class") == "criterion") criterion = line;
    ASSERT_NE(nullptr, criterion);
    double y = std::stod(criterion->attribute("y1"));
    std::vector<TextBox> labels = text_boxes(*by_id(root, panel), {std::string(panel).substr(0, 2) + "-y-axis"});
    EXPECT_GE(labels.size(), 3u);
    for (const TextBox &label : labels) EXPECT_FALSE(label.top < y && y < label.bottom) << label.text->text;
  }
}

// ---- The command line: modalyx --baseline BASE REPORT... ----

RunOptions with_arguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

// A folder holding the example pair as the README's commands see it.
struct ExampleFolder {
  ExampleFolder() {
    std::filesystem::create_directory(dir / "examples");
    for (const char *name : {"bracket.out", "bracket-stiff.out"})
      write_file(dir / (std::string("examples/") + name), read_file(source_path(std::string("examples/") + name)));
  }
  ScratchDir dir;
};

const std::string README_EXAMPLE =
    "examples/bracket-stiff.out: 20 modes, 13.25 to 1300.00 Hz, total mass 10.000 lbm, files in out/bracket-stiff\n"
    "  compared with examples/bracket.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm\n"
    "  T1  92.6 % (base 92.7 %), 90 % at mode 17, 989.00 Hz (base mode 17, 915.70 Hz)\n"
    "      mode 5 109.80 Hz 73.6 % <- base mode 4 77.30 Hz 71.2 % (+42.0 % in frequency, likeness 0.99)\n"
    "      mode 11 529.40 Hz 10.4 % <- base mode 11 441.20 Hz 11.8 % (+20.0 % in frequency, likeness 1.00)\n"
    "  T2  92.1 % (base 92.3 %), 90 % at mode 13, 640.20 Hz (base mode 13, 598.30 Hz)\n"
    "      mode 1 13.25 Hz 62.8 % <- base mode 1 12.50 Hz 62.1 % (+6.0 % in frequency, likeness 1.00)\n"
    "      mode 4 103.50 Hz 18.3 % <- base mode 5 102.44 Hz 18.7 % (+1.0 % in frequency, likeness 1.00)\n"
    "  T3  94.3 % (base 91.8 %), 90 % at mode 10, 407.70 Hz (base mode 14, 676.90 Hz)\n"
    "      mode 2 33.75 Hz 65.2 % <- base mode 2 31.25 Hz 64.1 % (+8.0 % in frequency, likeness 1.00)\n"
    "      mode 6 166.90 Hz 17.1 % <- base mode 6 156.00 Hz 17.6 % (+7.0 % in frequency, likeness 1.00)\n";

// The README's example as written: the base is read, its files are not written.
TEST(BaselineCommand, TheReadmeExample) {
  ExampleFolder f;
  RunResult r =
      run_program(f.dir.path, "",
                  with_arguments({"--baseline", "examples/bracket.out", "-o", "out", "examples/bracket-stiff.out"}));
  ASSERT_EQ(0, r.status) << r.error;
  EXPECT_EQ("", r.error);
  EXPECT_EQ(README_EXAMPLE, r.output);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "out/bracket"));
  EXPECT_FALSE(file_exists(f.dir / "out/bracket-stiff/compare.csv"));
  // The report's own files are those of a run without a baseline.
  RunResult plain = run_program(f.dir.path, "", with_arguments({"-o", "plain", "examples/bracket-stiff.out"}));
  ASSERT_EQ(0, plain.status) << plain.error;
  for (const char *name : testing_support::OUTPUT_NAMES)
    EXPECT_EQ(read_file(f.dir / (std::string("plain/bracket-stiff/") + name)),
              read_file(f.dir / (std::string("out/bracket-stiff/") + name)))
        << name;
}

// A base without the tables that pairing reads (here only its eigenvalue table): no main mode is
// called new or gone, each says it was not paired, and a note says why.
TEST(BaselineCommand, NothingToPairByIsNoNewMode) {
  ExampleFolder f;
  std::string text = read_file(source_path("examples/bracket.out"));
  write_file(f.dir / "eigen-only.out", text.substr(0, text.find("M O D A L   P A R T")));
  RunResult r = run_program(f.dir.path, "",
                            with_arguments({"--summary-only", "--baseline", "eigen-only.out", "examples/bracket.out"}));
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_EQ(std::string::npos, r.output.find(" new\n")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("      mode 4 77.30 Hz 71.2 % not paired\n")) << r.output;
  EXPECT_NE(std::string::npos,
            r.output.find("no mode could be paired: the base has no effective-mass table with a TOTAL row"))
      << r.output;
}

// With --table and --plot the comparison's table and plot join the report's files; CSV records
// carry the base's columns after the ordinary ones.
TEST(BaselineCommand, TableAndPlotBesideTheReportsFiles) {
  ExampleFolder f;
  RunResult r = run_program(f.dir.path, "",
                            with_arguments({"--baseline", "examples/bracket.out", "--table", "--plot", "--format",
                                            "csv", "-o", "out", "examples/bracket-stiff.out"}));
  ASSERT_EQ(0, r.status) << r.error;
  auto rows = parse_csv(r.output);
  ASSERT_EQ(2u, rows.size());
  // The base's columns, then those added since: solver, mass_kg, mass_unit.
  EXPECT_EQ("base_t1_percent", rows[0][rows[0].size() - 13]);
  EXPECT_EQ("915.7", rows[1][rows[0].size() - 11]);  // base_t1_criterion_hz
  EXPECT_EQ("solver", rows[0][rows[0].size() - 4]);
  std::string table = read_output(f.dir / "out/bracket-stiff/compare.csv");
  EXPECT_EQ(0u, table.find("direction,base_mode,base_hz,base_percent,mode,hz,percent,frequency_change_percent,"
                           "likeness\nT1,4,77.3,"))
      << table;
  Element svg = parse_xml(read_output(f.dir / "out/bracket-stiff/compare.svg"));
  EXPECT_NE(nullptr, by_id(svg, "t1-pairs"));
  EXPECT_TRUE(file_exists(f.dir / "out/bracket-stiff/modal_mass.svg"));
}

// --all-modes on the command line: compare.csv lists each of the example's 20 modes of either run
// once (all pair, mode for mode but for the swapped 4 and 5); without a baseline and a table the
// option could do nothing, which is a usage error.
TEST(BaselineCommand, AllModesListsEveryMode) {
  ExampleFolder f;
  RunResult r = run_program(f.dir.path, "",
                            with_arguments({"--baseline", "examples/bracket.out", "--table", "--all-modes", "-o", "out",
                                            "examples/bracket-stiff.out"}));
  ASSERT_EQ(0, r.status) << r.error;
  EXPECT_EQ(README_EXAMPLE, r.output);
  auto rows = parse_csv(read_output(f.dir / "out/bracket-stiff/compare.csv"));
  ASSERT_EQ(21u, rows.size());
  for (int mode = 1; mode <= 20; ++mode) {
    const auto &row = rows[static_cast<std::size_t>(mode)];
    EXPECT_EQ(std::to_string(mode), row[0]);
    int base_mode = mode == 4 ? 5 : mode == 5 ? 4 : mode;
    EXPECT_EQ(std::to_string(base_mode), row[2]);
    EXPECT_EQ("paired", row[6]);
  }
  EXPECT_EQ("T1", rows[5][13]);
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"--all-modes", "--table", "examples/bracket.out"},
        std::vector<std::string>{"--all-modes", "--baseline", "examples/bracket.out", "examples/bracket-stiff.out"}}) {
    RunResult wrong = run_program(f.dir.path, "", with_arguments(arguments));
    EXPECT_EQ(2, wrong.status);
    EXPECT_EQ(0u, wrong.error.find("modalyx: --all-modes lists every mode in compare.csv: give --baseline and --table"))
        << wrong.error;
  }
}

// With --max-hz the comparison fades both runs' lines past the band's end, as the plot of one run
// does: the lines at full strength end at the band's shares, which the headings give.
TEST(BaselineCommand, ThePlotFadesTheLinesPastTheBand) {
  ExampleFolder f;
  RunResult r = run_program(f.dir.path, "",
                            with_arguments({"--baseline", "examples/bracket.out", "--plot", "--max-hz", "300", "-o",
                                            "out", "examples/bracket-stiff.out"}));
  ASSERT_EQ(0, r.status) << r.error;
  Element root = parse_xml(read_output(f.dir / "out/bracket-stiff/compare.svg"));
  // "T1 77.3 % (base 75.4 %), ...": the band's shares.
  const std::array<std::array<double, 2>, 3> band = {{{77.3, 75.4}, {81.3, 81.0}, {84.9, 81.8}}};
  for (std::size_t k = 0; k < 3; ++k) {
    std::string t = "t" + std::to_string(k + 1);
    SCOPED_TRACE(t);
    auto y_ticks = axis_ticks(*by_id(root, t + "-y-axis"), "y1");
    for (const char *side : {"-report", "-base"}) {
      const Element *full = by_id(root, t + side);
      const Element *beyond = by_id(root, t + side + "-beyond");
      ASSERT_NE(nullptr, full) << side;
      ASSERT_NE(nullptr, beyond) << side;
      EXPECT_EQ("", full->attribute("stroke-opacity"));
      EXPECT_LT(std::stod(beyond->attribute("stroke-opacity")), 0.5);
      std::string d = full->attribute("d");
      double last_y = std::stod(d.substr(d.find_last_of('V') + 1));
      EXPECT_NEAR(band[k][side[1] == 'b' ? 1 : 0], value_at(y_ticks, last_y, false), 0.1) << side;
    }
  }
}

// The base given again as a report, under any name, is a usage error: nothing is made.
TEST(BaselineCommand, TheBaseGivenAgainIsAUsageError) {
  ExampleFolder f;
  for (const char *again : {"examples/bracket.out", "./examples/../examples/bracket.out"}) {
    RunResult r = run_program(
        f.dir.path, "",
        with_arguments({"--baseline", "examples/bracket.out", "-o", "out", "examples/bracket-stiff.out", again}));
    EXPECT_EQ(2, r.status) << again;
    EXPECT_NE(std::string::npos, r.error.find("the baseline given again as a report")) << r.error;
    EXPECT_FALSE(std::filesystem::exists(f.dir / "out")) << again;
  }
}

// A base that cannot be read fails every report with one message, and none is read or written.
TEST(BaselineCommand, AnUnreadableBaseFailsEveryReport) {
  ExampleFolder f;
  write_file(f.dir / "other.out", "no normal modes here\n");
  for (const char *base : {"missing.out", "other.out"}) {
    RunResult r = run_program(f.dir.path, "",
                              with_arguments({"--baseline", base, "--format", "json", "-o", "out",
                                              "examples/bracket-stiff.out", "examples/bracket.out"}));
    EXPECT_EQ(1, r.status) << base;
    EXPECT_EQ(1, occurrences(r.error, "\n")) << r.error;
    EXPECT_EQ(0u, r.error.find(std::string("modalyx: baseline ") + base + ": ")) << r.error;
    std::istringstream lines(r.output);
    std::string line;
    int records = 0;
    while (std::getline(lines, line)) {
      Json record = parse_json(line);
      EXPECT_EQ("failed", record["status"].text);
      EXPECT_EQ(0u, record["reason"].text.find(std::string("baseline ") + base)) << line;
      EXPECT_EQ(Json::null, record["baseline"].kind);
      ++records;
    }
    EXPECT_EQ(2, records);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "out")) << base;
  }
}

// The README's comparison plot is the one the program makes for the example pair today. When it
// changes on purpose, make it anew from the source folder with
//   modalyx --baseline examples/bracket.out --plot -o <folder> examples/bracket-stiff.out
// and copy <folder>/bracket-stiff/compare.svg to doc/bracket-compare.svg.
TEST(BaselineCommand, CommittedExamplePlotIsCurrent) {
  ExampleFolder f;
  RunResult r = run_program(
      f.dir.path, "",
      with_arguments({"--baseline", "examples/bracket.out", "--plot", "-o", "out", "examples/bracket-stiff.out"}));
  ASSERT_EQ(0, r.status) << r.error;
  EXPECT_EQ(read_file(source_path("doc/bracket-compare.svg")), read_output(f.dir / "out/bracket-stiff/compare.svg"));
}

// Two CalculiX runs of different mass, without --units: the note on their masses, long with
// "(unit unknown)" twice, is broken into lines that stay inside the picture. A run that reaches
// the criterion at its last mode shows its end's dot over its crossing's ring, not under it.
TEST(ComparePlot, LongNotesStayInsideAndTheLastDotShows) {
  ExampleFolder f;
  for (const char *name : {"calculix-2.20_plate-two-steps_modes.dat", "calculix-2.20_free-block_modes.dat"})
    write_file(f.dir / name, read_file(source_path(std::string("tests/reports/") + name)));
  RunResult r = run_program(f.dir.path, "",
                            with_arguments({"--baseline", "calculix-2.20_plate-two-steps_modes.dat", "--plot", "-o",
                                            "out", "calculix-2.20_free-block_modes.dat"}));
  ASSERT_EQ(0, r.status) << r.error;
  Element root = parse_xml(read_output(f.dir / "out/calculix-2.20_free-block_modes/compare.svg"));
  double width = std::stod(root.attribute("width"));
  std::string notes;
  for (const TextBox &line : text_boxes(*by_id(root, "notes"))) {
    EXPECT_LE(line.right, width) << line.text->text;
    notes += line.text->text + " ";
  }
  EXPECT_NE(std::string::npos, notes.find("the total mass differs from the base's by -90.1 % (6.28e-05 (unit unknown), "
                                          "base 0.0006351881 (unit unknown)): each run's shares are of its own mass"))
      << notes;

  const Made rest_x = {20, {0.25, 0.01, 0.0, 0.0, 0.0, 0.0}};
  Pair p = compared({{10, BEND_X}, rest_x}, {{10.5, BEND_X}, {21, rest_x.share}});
  ASSERT_TRUE(p.report.directions[0].criterion);
  EXPECT_EQ(2, p.report.directions[0].criterion->mode);
  Subject subject{"report.out", true, "out/report", "ok", "", &p.view};
  std::string svg;
  write_compare_plot(p.report, subject, svg);
  std::size_t ring = svg.find("id=\"t1-report-criterion\"");
  std::size_t next_panel = svg.find("id=\"t2-panel\"");
  ASSERT_LT(ring, next_panel);
  EXPECT_LT(svg.find("class=\"last\"", ring), next_panel) << svg;
}

// Long report names stay inside both plots: the title, the subtitle and the legend keep the end of
// a name, from a separator, behind an ellipsis; the picture's title element keeps it whole.
TEST(ComparePlot, LongNamesStayInside) {
  const Made rest_x = {20, {0.25, 0.01, 0.0, 0.0, 0.0, 0.0}};
  Pair p = compared({{10, BEND_X}, rest_x}, {{10.5, BEND_X}, {21, rest_x.share}});
  const std::string deep = "studies/2026/wing-box/variants/ribs-thicker-by-ten-per-cent/load-case-7/";
  const std::string report = deep + "model.out";
  const Baseline base{deep + "base/model.out", p.base.survey};
  const BaselineView view = compare_with(base, p.report);
  Subject subject{report, true, "out/model", "ok", "", &view};
  std::string compare_svg;
  write_compare_plot(p.report, subject, compare_svg);
  std::string plot_svg;
  write_plot(p.report, subject, plot_svg);
  for (const std::string *svg : {&compare_svg, &plot_svg}) {
    Element root = parse_xml(*svg);
    double width = std::stod(root.attribute("width"));
    for (const char *id : {"title", "subtitle", "legend"}) {
      const Element *e = by_id(root, id);
      if (e == nullptr) continue;
      for (const TextBox &line : text_boxes(*e))
        if (line.text->text.find("model.out") != std::string::npos) {
          EXPECT_LE(line.right, width) << line.text->text;
        }
    }
    EXPECT_EQ("Cumulative effective mass: \u2026/load-case-7/model.out", by_id(root, "title")->text);
    ASSERT_EQ("title", root.children.at(0).name);
    EXPECT_NE(std::string::npos, root.children[0].text.find(report));
  }
}
