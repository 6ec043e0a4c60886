// The per-mode table "modal_mass.csv" and the plot "modal_mass.svg" of the command-line form. The
// table is read as CSV and the plot as XML, and both are held to figures worked out by hand or from
// the generated reports' own numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "json_reader.h"
#include "report_generator.h"
#include "support.h"
#include "survey/writers.h"
#include "xml_reader.h"

using namespace testing_support;

namespace {

void collect(const Element &e, const std::string &name, std::vector<const Element *> &out) {
  if (e.name == name) out.push_back(&e);
  for (const Element &child : e.children) collect(child, name, out);
}
std::vector<const Element *> all(const Element &root, const std::string &name) {
  std::vector<const Element *> out;
  collect(root, name, out);
  return out;
}
const Element *by_id(const Element &e, const std::string &id) {
  if (e.attribute("id") == id) return &e;
  for (const Element &child : e.children)
    if (const Element *found = by_id(child, id)) return found;
  return nullptr;
}
// The notes the plot shows, one line each.
std::string notes_of(const Element &root) {
  std::string text;
  for (const Element &note : by_id(root, "notes")->children) text += note.text + "\n";
  return text;
}

// The text of an element and of everything inside it.
std::string all_text(const Element &e) {
  std::string text = e.text;
  for (const Element &child : e.children) text += all_text(child);
  return text;
}

// ---- The plot as a reader sees it: axes from their labelled ticks, series as steps ----

struct Plot {
  Element root;
  bool log = false;
  std::vector<std::pair<double, double>> x_ticks;  // (position, Hz)
  std::vector<std::pair<double, double>> y_ticks;  // (position, per cent)

  double x_of(double hz) const {
    auto [x0, v0] = x_ticks.front();
    auto [x1, v1] = x_ticks.back();
    if (log) return x0 + (std::log10(hz) - std::log10(v0)) / (std::log10(v1) - std::log10(v0)) * (x1 - x0);
    return x0 + (hz - v0) / (v1 - v0) * (x1 - x0);
  }
  // Between the neighbouring labelled ticks: the share axis may stretch a band, linear within
  // each of its parts, whose ends are ticks.
  double percent_at(double y) const {
    std::size_t i = 1;
    while (i + 1 < y_ticks.size() && y < y_ticks[i].first) ++i;
    auto [y0, v0] = y_ticks[i - 1];
    auto [y1, v1] = y_ticks[i];
    return v0 + (y - y0) / (y1 - y0) * (v1 - v0);
  }
  // The frequency at the right end of the plot area (its frame): where the axis ends.
  double axis_end_hz() const;
};

double Plot::axis_end_hz() const {
  const Element *frame = by_id(root, "frame");
  if (frame == nullptr) throw std::runtime_error("no frame");
  double right = std::stod(frame->attribute("x")) + std::stod(frame->attribute("width"));
  auto [x0, v0] = x_ticks.front();
  auto [x1, v1] = x_ticks.back();
  if (log) return std::pow(10.0, std::log10(v0) + (right - x0) / (x1 - x0) * (std::log10(v1) - std::log10(v0)));
  return v0 + (right - x0) / (x1 - x0) * (v1 - v0);
}

// Where direction k's line ends, and where its end marker stands: at the end, or in a column
// beside it with a thin line from the end when markers would overlap.
struct EndMark {
  double x, y;                // the line's end
  double marker_x, marker_y;  // the marker's centre
};
EndMark end_mark(const Element &root, std::size_t k) {
  std::string id = "t" + std::to_string(k + 1) + "-end";
  const Element *marker = by_id(root, id);
  if (marker == nullptr) throw std::runtime_error("no " + id);
  EndMark e{};
  if (std::sscanf(marker->attribute("d").c_str(), "M%lf %lf", &e.marker_x, &e.marker_y) != 2)
    throw std::runtime_error("no place for " + id);
  e.x = e.marker_x;
  e.y = e.marker_y;
  if (const Element *leader = by_id(root, id + "-leader")) {
    e.x = std::stod(leader->attribute("x1"));
    e.y = std::stod(leader->attribute("y1"));
    if (std::stod(leader->attribute("x2")) != e.marker_x || std::stod(leader->attribute("y2")) != e.marker_y)
      throw std::runtime_error(id + ": the leader does not reach the marker");
  }
  return e;
}

Plot read_plot(const std::string &svg) {
  Plot plot;
  plot.root = parse_xml(svg);
  const Element *x_axis = by_id(plot.root, "x-axis");
  const Element *y_axis = by_id(plot.root, "y-axis");
  if (x_axis == nullptr || y_axis == nullptr) throw std::runtime_error("no axes");
  plot.log = x_axis->attribute("class") == "log";
  plot.x_ticks = axis_ticks(*x_axis, "x1");
  plot.y_ticks = axis_ticks(*y_axis, "y1");
  if (plot.x_ticks.size() < 2 || plot.y_ticks.size() < 2) throw std::runtime_error("too few ticks");
  return plot;
}

// The share a tenth of a pixel stands for where the share axis is least stretched: steps are
// drawn to a tenth of a pixel.
double tenth_of_a_pixel(const Plot &plot) {
  double most = 0;
  for (std::size_t i = 1; i < plot.y_ticks.size(); ++i)
    most = std::fmax(most, (plot.y_ticks[i].second - plot.y_ticks[i - 1].second) /
                               std::fabs(plot.y_ticks[i].first - plot.y_ticks[i - 1].first));
  return std::fmax(0.05, most * 0.1 + 1e-9);
}

// A series' levels: (x where the level begins, y), from path data of M, H and V only.
std::vector<std::pair<double, double>> steps(const std::string &d) {
  std::vector<std::pair<double, double>> levels;
  double x = 0;
  double y = 0;
  std::size_t at = 0;
  auto number = [&]() {
    std::size_t used = 0;
    double value = std::stod(d.substr(at), &used);
    at += used;
    while (at < d.size() && d[at] == ' ') ++at;
    return value;
  };
  while (at < d.size()) {
    char command = d[at++];
    if (command == 'M') {
      x = number();
      y = number();
      levels.emplace_back(x, y);
    } else if (command == 'H') {
      x = number();
    } else if (command == 'V') {
      y = number();
      levels.emplace_back(x, y);
    } else {
      throw std::runtime_error(std::string("unexpected path command ") + command);
    }
  }
  return levels;
}

// The rightmost point of a series' path: where its line ends.
double rightmost(const std::string &d) {
  double right = -INFINITY;
  for (const auto &[x, y] : steps(d)) right = std::fmax(right, x);
  std::size_t at = d.rfind('H');
  if (at != std::string::npos && d.find('V', at) == std::string::npos)
    right = std::fmax(right, std::stod(d.substr(at + 1)));
  return right;
}

// The share the series shows just past frequency hz.
double level_after(const Plot &plot, const std::vector<std::pair<double, double>> &levels, double hz) {
  double x = plot.x_of(hz) + 0.2;
  double y = NAN;
  for (const auto &[from, level] : levels)
    if (from <= x) y = level;
  return plot.percent_at(y);
}

const std::vector<std::string> TABLE_HEADER = {"mode", "frequency_hz", "t1",         "t2",         "t3",        "r1",
                                               "r2",   "r3",           "t1_cum_pct", "t2_cum_pct", "t3_cum_pct"};

// ---- Reports ----

RunOptions with_arguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return options;
}

// A normal-modes report of the given frequencies (eigenvalue rows, possibly fewer than modes),
// effective masses T1 T2 T3 per mode and directional masses; an empty mass leaves its line without one.
std::string report(const std::vector<double> &hz, const std::vector<std::array<std::string, 3>> &masses,
                   const std::array<std::string, 3> &direction_masses) {
  std::string text =
      "                    R E A L   E I G E N V A L U E S\n \n   MODE  EIGENVALUE  RADIANS  CYCLES\n"
      "  NUMBER\n";
  char line[200];
  for (std::size_t i = 0; i < hz.size(); ++i) {
    double radians = 2 * 3.141592653589793 * hz[i];
    std::snprintf(line, sizeof line, "%6zu   %.6E   %.6E   %.6E\n", i + 1, radians * radians, radians, hz[i]);
    text += line;
  }
  text +=
      "   MAX\n                    M O D A L   E F F E C T I V E   M A S S\n"
      "   MODE      T1           T2           T3           R1           R2           R3\n";
  for (std::size_t i = 0; i < masses.size(); ++i) {
    std::snprintf(line, sizeof line, "%6zu   %s %s %s 0.0E+00 0.0E+00 0.0E+00\n", i + 1, masses[i][0].c_str(),
                  masses[i][1].c_str(), masses[i][2].c_str());
    text += line;
  }
  text +=
      "                               DIRECTION                                        CENTER OF MASS\n"
      "          MASS AXIS SYSTEM (S)     MASS              X-C.G.        Y-C.G.        Z-C.G.\n";
  const char *axes[] = {"X", "Y", "Z"};
  for (int k = 0; k < 3; ++k)
    text += std::string("                  ") + axes[k] + "           " + direction_masses[k] +
            (direction_masses[k].empty() ? "\n" : "        4.00000E+00   1.25000E+00   0.00000E+00\n");
  return text;
}

// Masses 0.020 (X), 0.025 (Y), 0.020 (Z); per mode T1 T2 T3:
//   T1 0.010 0.005  0.004 0      running 50, 75, 95, 95 % of X: 90 % at mode 3
//   T2 0     0.0235 0     0      running 0, 94, 94, 94 % of Y: 90 % at mode 2
//   T3 0.001 0.002  0.003 0.004  running 5, 15, 30, 50 % of Z: not reached
const std::vector<std::array<std::string, 3>> FOUR_MODES = {{"1.000000E-02", "0.000000E+00", "1.000000E-03"},
                                                            {"5.000000E-03", "2.350000E-02", "2.000000E-03"},
                                                            {"4.000000E-03", "0.000000E+00", "3.000000E-03"},
                                                            {"0.000000E+00", "0.000000E+00", "4.000000E-03"}};
const std::array<std::string, 3> MASSES = {"2.000000E-02", "2.500000E-02", "2.000000E-02"};

struct Outputs {
  RunResult run;
  std::string table;
  std::string plot;
};

// Runs the program with --table --plot on a report written as name, its files in the current folder.
Outputs run_on(const std::string &text, const std::string &name = "r.out", std::vector<std::string> extra = {}) {
  ScratchDir dir;
  write_file_u8(dir.path, name, text);
  std::vector<std::string> arguments = {"--table", "--plot"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(name);
  Outputs o;
  o.run = run_program(dir.path, "", with_arguments(arguments));
  o.table = read_output(dir / "modal_mass.csv");
  o.plot = read_output(dir / "modal_mass.svg");
  return o;
}

}  // namespace

// Each row of the table against the hand-worked figures: the masses as printed, the frequency and
// the running shares; an unknown frequency and an unknown share are empty fields.
TEST(Table, RowsHoldTheMassesFrequenciesAndRunningShares) {
  struct Case {
    const char *what;
    std::vector<double> hz;
    std::array<std::string, 3> masses;
    std::vector<std::vector<std::string>> rows;  // frequency and the three shares; "" unknown
  } cases[] = {
      {"every figure known",
       {0.5, 10, 20, 40},
       MASSES,
       {{"0.5", "50", "0", "5"}, {"10", "75", "94", "15"}, {"20", "95", "94", "30"}, {"40", "95", "94", "50"}}},
      {"a mode without a frequency and no Z mass",
       {0.5, 10, 20},
       {MASSES[0], MASSES[1], ""},
       {{"0.5", "50", "0", ""}, {"10", "75", "94", ""}, {"20", "95", "94", ""}, {"", "95", "94", ""}}},
  };
  for (const Case &c : cases) {
    Outputs o = run_on(report(c.hz, FOUR_MODES, c.masses));
    EXPECT_EQ(0, o.run.status) << c.what << o.run.error;
    auto rows = parse_csv(o.table);
    ASSERT_EQ(5u, rows.size()) << c.what << o.table;
    EXPECT_EQ(TABLE_HEADER, rows[0]);
    for (std::size_t i = 0; i < 4; ++i) {
      const auto &row = rows[i + 1];
      ASSERT_EQ(11u, row.size()) << c.what;
      EXPECT_EQ(std::to_string(i + 1), row[0]);
      EXPECT_EQ(c.rows[i][0].empty(), row[1].empty()) << c.what << " mode " << i + 1;
      if (!row[1].empty()) {
        EXPECT_EQ(std::stod(c.rows[i][0]), std::stod(row[1])) << c.what;
      }
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(FOUR_MODES[i][k], row[2 + k]) << c.what;
      for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ("0.0E+00", row[5 + k]) << c.what;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::string &expected = c.rows[i][1 + k];
        EXPECT_EQ(expected.empty(), row[8 + k].empty()) << c.what << " mode " << i + 1 << " T" << k + 1;
        if (!expected.empty() && !row[8 + k].empty()) {
          EXPECT_NEAR(std::stod(expected), std::stod(row[8 + k]), 1e-9) << c.what << " mode " << i + 1;
        }
      }
    }
  }
}

// Numbers in their shortest form read back as the very doubles; and the rows past the kept
// ones are left out of the table, as the summary says.
TEST(Table, ShortestNumbersAndTheRowLimit) {
  ReportShape shape;
  shape.modes = 20005;
  GeneratedReport generated = generate_report(shape);
  Outputs o = run_on(generated.text);
  EXPECT_EQ(0, o.run.status) << o.run.error;
  EXPECT_NE(std::string::npos, o.run.output.find("modes past row 20000 are counted but not listed")) << o.run.output;
  auto rows = parse_csv(o.table);
  ASSERT_EQ(20001u, rows.size());
  double sum = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto &row = rows[i];
    ASSERT_EQ(11u, row.size());
    EXPECT_EQ(generated.frequencies[i - 1], std::stod(row[1])) << i;
    EXPECT_EQ(row[1].find_first_not_of("0123456789.e+-"), std::string::npos) << row[1];
    sum += generated.masses[i - 1][0];
    // The very double the program worked out, read back from its shortest form.
    if (i % 997 == 0 || i + 1 == rows.size()) {
      EXPECT_EQ(sum / generated.mass * 100, std::stod(row[8])) << i;
    }
  }
}

// A table or plot that cannot be made is a failure of the run, told by its name; the summary still
// comes.
TEST(Table, AnOutputThatCannotBeMadeFailsTheRun) {
  for (const char *blocked : {"modal_mass.csv", "modal_mass.svg"}) {
    ScratchDir dir;
    write_file(dir / "r.out", report({0.5, 10, 20, 40}, FOUR_MODES, MASSES));
    std::filesystem::create_directory(dir / blocked);
    RunResult r = run_program(dir.path, "", with_arguments({"--table", "--plot", "r.out"}));
    EXPECT_EQ(1, r.status) << blocked;
    EXPECT_EQ(0u, r.error.find(std::string("modalyx: ") + blocked + ": ")) << r.error;
    // Nothing of the set was written, so no summary claims figures or files for it.
    EXPECT_EQ("", r.output) << blocked;
  }
}

// The plot read back: its steps at every mode's frequency and share, the criterion line, the
// marked crossings, the axis kind and range, and what it says it cannot show.
TEST(Plot, StepsCriterionAndCrossingsMatchTheFigures) {
  struct Case {
    const char *what;
    std::vector<double> hz;
    std::vector<std::array<std::string, 3>> masses;
    std::array<std::string, 3> direction_masses;
    bool log;
    std::array<double, 3> start;                // the shares the series begin at
    std::vector<std::array<double, 3>> shares;  // running share per mode; NAN: no series
    std::array<long, 3> crossing;               // mode marked, 0 for none
    double y_low, y_high;                       // the share axis covers at least this
    std::string note;                           // expected among the notes
  } cases[] = {
      {"log axis",
       {0.5, 10, 20, 40},
       FOUR_MODES,
       MASSES,
       true,
       {0, 0, 0},
       {{50, 0, 5}, {75, 94, 15}, {95, 94, 30}, {95, 94, 50}},
       {3, 2, 0},
       0,
       100,
       ""},
      {"linear axis under a decade",
       {10, 12, 15, 18},
       FOUR_MODES,
       MASSES,
       false,
       {0, 0, 0},
       {{50, 0, 5}, {75, 94, 15}, {95, 94, 30}, {95, 94, 50}},
       {3, 2, 0},
       0,
       100,
       ""},
      {"a mode without a frequency, no Z mass",
       {0.5, 10, 20},
       FOUR_MODES,
       {MASSES[0], MASSES[1], ""},
       true,
       {0, 0, 0},
       {{50, 0, NAN}, {75, 94, NAN}, {95, 94, NAN}},
       {3, 2, 0},
       0,
       100,
       "Not shown: 1 mode without a frequency.\n"},
      // Negative masses and more than the structure's: the range is widened, nothing is cut off.
      {"shares below 0 and above 100 %",
       {1, 2, 5, 100},
       {{"-4.0E-03", "0.0E+00", "1.0E-02"},
        {"3.0E-02", "2.5E-02", "1.0E-02"},
        {"0.0E+00", "0.0E+00", "0.0E+00"},
        {"0.0E+00", "0.0E+00", "0.0E+00"}},
       MASSES,
       true,
       {0, 0, 0},
       {{-20, 0, 50}, {130, 100, 100}, {130, 100, 100}, {130, 100, 100}},
       {2, 2, 2},
       -20,
       130,
       ""},
      // A rigid-body mode is left off even a linear axis, and begins the lines at its share; a corrupt
      // frequency is left out too (modes 5 to 13 only keep it out of the twelve lowest, where its
      // gap would make the others near-zero).
      {"modes the axis cannot hold",
       {0, 2, 10, 1e15, 20, 20, 20, 20, 20, 20, 20, 20, 20},
       FOUR_MODES,
       MASSES,
       false,
       {50, 0, 5},
       {{50, 0, 5}, {75, 94, 15}, {95, 94, 30}, {95, 94, 50}},
       {3, 2, 0},
       0,
       100,
       "mode 1 at or below 0 Hz: rigid-body modes or a mechanism; it carries T1 50.0 %, T2 0.0 %, T3 5.0 %\n"
       "Not shown: 1 mode beyond 1e12 Hz.\n"},
      // Near-zero modes that carry most of a direction's mass: the criterion reached among them is
      // not marked on the axis, and the notes say the check says little there.
      {"modes at 0 Hz on a logarithmic axis",
       {0, 1e-20, 10, 100},
       FOUR_MODES,
       MASSES,
       true,
       {75, 94, 15},
       {{50, 0, 5}, {75, 94, 15}, {95, 94, 30}, {95, 94, 50}},
       {3, 0, 0},
       0,
       100,
       "modes 1-2 below 2e-20 Hz: rigid-body modes or a mechanism; they carry T1 75.0 %, T2 94.0 %, T3 15.0 %\n"
       "T1: the near-zero modes carry 75.0 % of the X mass, so the criterion says little about its elastic modes\n"
       "T2: the near-zero modes carry 94.0 % of the Y mass, so the criterion says little about its elastic modes\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outputs o = run_on(report(c.hz, c.masses, c.direction_masses));
    EXPECT_EQ(0, o.run.status) << o.run.error;
    Plot plot = read_plot(o.plot);
    EXPECT_EQ(c.log, plot.log);
    EXPECT_LE(plot.y_ticks.front().second, c.y_low);
    EXPECT_GE(plot.y_ticks.back().second, c.y_high);
    for (std::size_t k = 0; k < 3; ++k) {
      const Element *series = by_id(plot.root, "t" + std::to_string(k + 1));
      if (std::isnan(c.shares[0][k])) {
        EXPECT_EQ(nullptr, series) << "T" << k + 1;
        EXPECT_NE(std::string::npos, all_text(*by_id(plot.root, "legend")).find("T3  no percentage")) << o.plot;
        continue;
      }
      ASSERT_NE(nullptr, series) << "T" << k + 1;
      auto levels = steps(series->attribute("d"));
      EXPECT_NEAR(c.start[k], plot.percent_at(levels.front().second), 0.05) << "T" << k + 1 << " begins";
      for (std::size_t mode = 0; mode < c.shares.size(); ++mode) {
        if (c.hz[mode] < plot.x_ticks.front().second || c.hz[mode] > plot.axis_end_hz()) continue;
        EXPECT_NEAR(c.shares[mode][k], level_after(plot, levels, c.hz[mode]), tenth_of_a_pixel(plot))
            << "T" << k + 1 << " mode " << mode + 1;
      }
      // The line ends at the last mode on the axis, with a marker there: no step runs past it.
      std::size_t last = 0;
      for (std::size_t mode = 0; mode < c.shares.size(); ++mode)
        if (c.hz[mode] >= plot.x_ticks.front().second && c.hz[mode] <= plot.axis_end_hz() && c.hz[mode] >= c.hz[last])
          last = mode;
      EXPECT_NEAR(plot.x_of(c.hz[last]), rightmost(series->attribute("d")), 0.1) << "T" << k + 1;
      EndMark end = end_mark(plot.root, k);
      EXPECT_NEAR(plot.x_of(c.hz[last]), end.x, 0.1) << "T" << k + 1;
      EXPECT_NEAR(c.shares[last][k], plot.percent_at(end.y), tenth_of_a_pixel(plot)) << "T" << k + 1;

      const Element *marker = by_id(plot.root, "t" + std::to_string(k + 1) + "-criterion");
      EXPECT_EQ(c.crossing[k] != 0, marker != nullptr) << "T" << k + 1;
      if (marker != nullptr && c.crossing[k] != 0) {
        // The marker's path begins at its centre: the step of the mode that reaches the criterion.
        double x = 0;
        double y = 0;
        ASSERT_EQ(2, std::sscanf(marker->attribute("d").c_str(), "M%lf %lf", &x, &y));
        auto mode = static_cast<std::size_t>(c.crossing[k]);
        EXPECT_NEAR(plot.x_of(c.hz[mode - 1]), x, 0.1);
        EXPECT_NEAR(c.shares[mode - 1][k], plot.percent_at(y), 0.05);
        EXPECT_NE(std::string::npos, all_text(*by_id(plot.root, "crossings"))
                                         .find("T" + std::to_string(k + 1) + ": mode " + std::to_string(mode)));
      }
    }
    const Element *criterion = by_id(plot.root, "criterion");
    ASSERT_NE(nullptr, criterion);
    const Element &line = criterion->children.at(0);
    EXPECT_EQ(line.attribute("y1"), line.attribute("y2"));
    EXPECT_NEAR(90, plot.percent_at(std::stod(line.attribute("y1"))), 0.05);
    EXPECT_FALSE(line.attribute("stroke-dasharray").empty());
    EXPECT_EQ(c.note, notes_of(plot.root));
  }
}

// The example report: the plot's last step of each series at the summary's percentage, and at the
// table's last running share; the criterion where the summary says; a self-contained SVG 1.1.
TEST(Plot, ExampleAgreesWithTheSummaryAndTheTable) {
  Outputs o = run_on(read_file(source_path("examples/bracket.out")), "bracket.out", {"--criterion", "80"});
  ASSERT_EQ(0, o.run.status) << o.run.error;
  Plot plot = read_plot(o.plot);
  auto rows = parse_csv(o.table);
  ASSERT_EQ(21u, rows.size());
  EXPECT_TRUE(plot.log);
  for (std::size_t k = 0; k < 3; ++k) {
    std::string direction = "T" + std::to_string(k + 1);
    // "  T1  92.7 % of 10.000 lbm, 80 % at mode 11 (441.20 Hz)"
    std::size_t line = o.run.output.find("  " + direction + "  ");
    ASSERT_NE(std::string::npos, line) << o.run.output;
    double percent = 0;
    long mode = 0;
    double hz = 0;
    ASSERT_EQ(3, std::sscanf(o.run.output.c_str() + line + 6, "%lf %% of 10.000 lbm, 80 %% at mode %ld (%lf Hz)",
                             &percent, &mode, &hz))
        << o.run.output;
    auto levels = steps(by_id(plot.root, "t" + std::to_string(k + 1))->attribute("d"));
    double last = plot.percent_at(levels.back().second);
    EXPECT_NEAR(percent, last, 0.05 + 0.05) << direction;  // the summary shows one decimal
    EXPECT_NEAR(std::stod(rows.back()[8 + k]), last, 0.05) << direction;
    double x = 0;
    double y = 0;
    const Element *marker = by_id(plot.root, "t" + std::to_string(k + 1) + "-criterion");
    ASSERT_NE(nullptr, marker) << direction;
    ASSERT_EQ(2, std::sscanf(marker->attribute("d").c_str(), "M%lf %lf", &x, &y));
    EXPECT_NEAR(plot.x_of(hz), x, 0.1) << direction;
    EXPECT_NEAR(std::stod(rows[static_cast<std::size_t>(mode)][8 + k]), plot.percent_at(y), 0.05) << direction;
    EXPECT_GE(plot.percent_at(y), 80 - 0.05) << direction;
  }

  // Self-contained SVG 1.1 that scales: no script, no reference outside, generic fonts only.
  EXPECT_EQ("svg", plot.root.name);
  EXPECT_EQ("http://www.w3.org/2000/svg", plot.root.attribute("xmlns"));
  EXPECT_EQ("1.1", plot.root.attribute("version"));
  EXPECT_FALSE(plot.root.attribute("viewBox").empty());
  EXPECT_TRUE(all(plot.root, "script").empty());
  EXPECT_EQ(std::string::npos, o.plot.find("href"));
  EXPECT_EQ(std::string::npos, o.plot.find("url("));
  EXPECT_EQ(1, occurrences(o.plot, "font-family="));
  EXPECT_EQ("sans-serif", plot.root.attribute("font-family"));
  EXPECT_EQ("Cumulative effective mass: bracket.out", all(plot.root, "title").at(0)->text);
  EXPECT_EQ("20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm", all_text(*by_id(plot.root, "subtitle")));
  EXPECT_NE(std::string::npos, all_text(*by_id(plot.root, "legend")).find("T1  92.7 % of 10.000 lbm, 80 % at mode"));
}

// Whatever a report's name holds, the plot stays well-formed XML and its title says the name,
// with what XML cannot hold replaced; the table is made for such a report too.
TEST(Plot, ReportNamesOfAnyKindInTheTitle) {
#ifdef _WIN32
  const std::string name = "it's, a & b \xc3\xa9t\xc3\xa9.out";  // the rest is no Windows file name
  const std::string shown = name;
#else
  const std::string name = "q\"uote, back\\slash & <b> \xc3\xa9t\xc3\xa9 \x01 \xff\xc3 '.out";
  const std::string shown = "q\"uote, back\\slash & <b> \xc3\xa9t\xc3\xa9 \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd '.out";
#endif
  Outputs o = run_on(report({0.5, 10, 20, 40}, FOUR_MODES, MASSES), name);
  EXPECT_EQ(0, o.run.status) << o.run.error;
  Plot plot = read_plot(o.plot);
  EXPECT_EQ("Cumulative effective mass: " + shown, all(plot.root, "title").at(0)->text);
  EXPECT_EQ("Cumulative effective mass: " + shown, all_text(*by_id(plot.root, "title")));
  EXPECT_EQ(5u, parse_csv(o.table).size());
}

// 20,000 modes: under a megabyte, and still ending at the summary's percentages. The generated
// report's masses add up far past the structure's; the second report's steps are spread evenly
// over four decades up to 95 %, the most points a plot of real modes has to keep.
TEST(Plot, TwentyThousandModesStaySmall) {
  ReportShape shape;
  shape.modes = 20000;
  GeneratedReport generated = generate_report(shape);
  std::vector<double> hz;
  std::vector<std::array<std::string, 3>> masses;
  for (int i = 0; i < 20000; ++i) {
    hz.push_back(std::pow(10.0, i / 5000.0));
    char word[3][32];
    for (int k = 0; k < 3; ++k)
      std::snprintf(word[k], sizeof word[k], "%.5E", 0.02 * 0.95 / 20000 * (0.5 + (i * (k + 3) % 7) / 6.0));
    masses.push_back({word[0], word[1], word[2]});
  }
  struct Case {
    const char *what;
    std::string text;
  } cases[] = {{"generated", generated.text}, {"evenly spread", report(hz, masses, MASSES)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outputs o = run_on(c.text);
    ASSERT_EQ(0, o.run.status) << o.run.error;
    EXPECT_LT(o.plot.size(), 1000000u);
    std::printf("modal_mass.svg of 20000 modes, %s: %zu bytes\n", c.what, o.plot.size());
    Plot plot = read_plot(o.plot);
    auto rows = parse_csv(o.table);
    ASSERT_EQ(20001u, rows.size());
    for (std::size_t k = 0; k < 3; ++k) {
      std::string direction = "T" + std::to_string(k + 1);
      std::size_t line = o.run.output.find("  " + direction + "  ");
      ASSERT_NE(std::string::npos, line) << o.run.output;
      double percent = std::stod(o.run.output.substr(line + 6));
      auto levels = steps(by_id(plot.root, "t" + std::to_string(k + 1))->attribute("d"));
      double last = plot.percent_at(levels.back().second);
      double tick = plot.y_ticks.back().second - plot.y_ticks.front().second;
      EXPECT_NEAR(percent, last, 0.05 + tick * 0.0005) << direction;  // within a tenth of a pixel
      EXPECT_NEAR(std::stod(rows.back()[8 + k]), last, tick * 0.0005) << direction;
    }
    EXPECT_EQ("", notes_of(plot.root));
  }
}

// The README's plot is the one the program makes for the example today. When the plot changes on
// purpose, make it anew from the source folder with
//   modalyx --plot -o <folder> examples/bracket.out
// and copy <folder>/bracket/modal_mass.svg to doc/bracket-modal-mass.svg.
TEST(Plot, CommittedExampleIsCurrent) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "examples");
  write_file(dir / "examples/bracket.out", read_file(source_path("examples/bracket.out")));
  RunResult r = run_program(dir.path, "", with_arguments({"--plot", "-o", "out", "examples/bracket.out"}));
  ASSERT_EQ(0, r.status) << r.error;
  EXPECT_EQ(read_file(source_path("doc/bracket-modal-mass.svg")), read_output(dir / "out/bracket/modal_mass.svg"));
}

namespace {

// Where a text element stands: its x and y, or those of its translation when rotated.
std::pair<double, double> text_place(const Element &text) {
  double x = 0;
  double y = 0;
  if (std::sscanf(text.attribute("transform").c_str(), "translate(%lf %lf)", &x, &y) == 2) return {x, y};
  return {std::stod(text.attribute("x")), std::stod(text.attribute("y"))};
}

// The texts that hold a digit, outside the legend and the notes below the plot, with their place.
void numbers_in_picture(const Element &e, std::vector<std::pair<const Element *, double>> &out) {
  if (e.attribute("id") == "legend" || e.attribute("id") == "notes") return;
  if (e.name == "text" && std::any_of(e.text.begin(), e.text.end(), [](char c) { return std::isdigit(c) != 0; }))
    out.emplace_back(&e, text_place(e).second);
  for (const Element &child : e.children) numbers_in_picture(child, out);
}

}  // namespace

// A free-free model: six rigid-body modes at 1e-5 to 1e-3 Hz, elastic modes from 12 Hz. The
// near-zero modes stay off the axis, which starts at the decade below the first elastic mode; each
// line begins at the share they carry; the text summary, JSON, CSV and the plot say the same of
// them. Main modes are named at their steps inside the plot area, above the frequency labels.
TEST(Plot, FreeFreeModelLeavesTheNearZeroModesOffTheAxis) {
  const std::vector<double> hz = {1e-5, 2e-5, 4e-5, 1e-4, 3e-4, 1e-3, 12, 30, 75, 160, 400, 1500};
  const std::vector<std::array<std::string, 3>> masses = {
      {"2.0E-01", "0.0E+00", "0.0E+00"}, {"2.0E-01", "0.0E+00", "0.0E+00"}, {"0.0E+00", "3.0E-01", "0.0E+00"},
      {"0.0E+00", "3.0E-01", "0.0E+00"}, {"0.0E+00", "0.0E+00", "5.0E-01"}, {"0.0E+00", "0.0E+00", "4.9E-01"},
      {"1.0E-02", "2.0E-02", "1.0E-03"}, {"3.5E-01", "0.0E+00", "2.0E-03"}, {"0.0E+00", "2.5E-01", "0.0E+00"},
      {"1.5E-01", "0.0E+00", "3.0E-03"}, {"2.0E-02", "1.0E-01", "0.0E+00"}, {"1.0E-02", "1.0E-02", "1.0E-03"}};
  const std::string note =
      "modes 1-6 below 0.002 Hz: rigid-body modes or a mechanism; they carry T1 40.0 %, T2 60.0 %, T3 99.0 %";
  ScratchDir dir;
  write_file(dir / "free.out", report(hz, masses, {"1.0E+00", "1.0E+00", "1.0E+00"}));
  RunResult text = run_program(dir.path, "", with_arguments({"--plot", "free.out"}));
  RunResult json = run_program(dir.path, "", with_arguments({"--format", "json", "free.out"}));
  RunResult csv = run_program(dir.path, "", with_arguments({"--format", "csv", "free.out"}));
  ASSERT_EQ(0, text.status) << text.error;

  // The same words and figures everywhere; only the directions where they carry most are flagged.
  EXPECT_EQ(1, occurrences(text.output, "\n  " + note + "\n")) << text.output;
  for (const char *k :
       {"T2: the near-zero modes carry 60.0 % of the Y", "T3: the near-zero modes carry 99.0 % of the Z"})
    EXPECT_EQ(1, occurrences(text.output, k)) << text.output;
  EXPECT_EQ(0, occurrences(text.output, "T1: the near-zero")) << text.output;
  Json record = parse_json(json.output);
  const Json &near_zero = record["near_zero_modes"];
  ASSERT_EQ(6u, near_zero["modes"].items.size()) << json.output;
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(static_cast<double>(i + 1), near_zero["modes"][i].value);
  EXPECT_EQ(0.002, near_zero["below_hz"].value);
  const std::array<double, 3> carried = {40, 60, 99};
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(carried[k], near_zero["percent"]["T" + std::to_string(k + 1)].value, 1e-9);
  EXPECT_EQ(note, record["notes"][1].text);  // after "no participation factor table found"
  EXPECT_LT(json.output.find("\"directions\":"), json.output.find("\"near_zero_modes\":"));
  EXPECT_LT(json.output.find("\"near_zero_modes\":"), json.output.find("\"notes\":"));
  auto rows = parse_csv(csv.output);
  ASSERT_EQ(2u, rows.size());
  ASSERT_EQ("near_zero_modes", rows[0][rows[0].size() - 6]);
  EXPECT_EQ("6", rows[1][rows[1].size() - 6]);

  std::string svg = read_output(dir / "modal_mass.svg");
  Plot plot = read_plot(svg);
  EXPECT_NE(std::string::npos, notes_of(plot.root).find(note + "\n")) << notes_of(plot.root);
  EXPECT_TRUE(plot.log);
  std::vector<std::string> labels;
  for (const Element &label : by_id(plot.root, "x-axis")->children.at(2).children) labels.push_back(label.text);
  EXPECT_EQ((std::vector<std::string>{"10", "20", "50", "100", "200", "500", "1 k"}), labels);
  // The subtitle gives the first elastic mode's frequency, not the near-zero modes' 0.00 Hz.
  EXPECT_EQ("12 modes (6 near-zero), first elastic mode at 12.00 Hz, last at 1500.00 Hz, total mass 386.040 lbm",
            all_text(*by_id(plot.root, "subtitle")));
  for (std::size_t k = 0; k < 3; ++k) {
    auto levels = steps(by_id(plot.root, "t" + std::to_string(k + 1))->attribute("d"));
    EXPECT_NEAR(carried[k], plot.percent_at(levels.front().second), 0.05) << "T" << k + 1;
    EXPECT_NEAR(plot.x_of(1500), rightmost(by_id(plot.root, "t" + std::to_string(k + 1))->attribute("d")), 0.1);
  }

  // Main modes on the axis are named at their steps, inside the plot area; near-zero ones are not.
  double left = plot.x_ticks.front().first;
  double right = plot.x_ticks.back().first;
  double bottom = plot.y_ticks.front().first;
  double top = plot.y_ticks.back().first;
  for (const char *id : {"t1-mode-8", "t1-mode-10", "t2-mode-9", "t2-mode-11"}) {
    const Element *label = by_id(plot.root, id);
    ASSERT_NE(nullptr, label) << id;
    auto [x, y] = text_place(*label);
    EXPECT_TRUE(x > left && x < right && y > top && y < bottom) << id << " at " << x << " " << y;
  }
  for (const char *id : {"t1-mode-1", "t2-mode-3", "t3-mode-5"}) EXPECT_EQ(nullptr, by_id(plot.root, id)) << id;
  // The frequency labels are the lowest numbers of the picture above the legend.
  std::vector<std::pair<const Element *, double>> numbers;
  numbers_in_picture(plot.root, numbers);
  double tick_y = text_place(by_id(plot.root, "x-axis")->children.at(2).children.at(0)).second;
  for (const auto &[element, y] : numbers) EXPECT_LE(y, tick_y) << element->text;
}

// The band's upper end as a vertical line, within the modes or past them (the axis then reaches it,
// the lines still end at the last mode); a direction not chosen has no line, label or legend entry.
// Told through the survey's settings, as the command line gives them.
TEST(Plot, BandLineAndChosenDirections) {
  modalyx::Survey s;
  s.finished = true;
  s.eigen_rows = s.mem_rows = 3;
  s.first_hz = 20;
  s.last_hz = 400;
  const std::array<double, 3> hz = {20, 100, 400};
  const std::array<std::array<double, 3>, 3> shares = {{{30, 50, 10}, {80, 60, 20}, {95, 70, 90}}};
  for (std::size_t i = 0; i < 3; ++i) {
    modalyx::SurveyRow row;
    row.mode = static_cast<long long>(i + 1);
    row.hz = hz[i];
    row.share = shares[i];
    s.rows.push_back(row);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    modalyx::Direction &d = s.directions[k];
    d.known = true;
    d.percent = shares[2][k];
    d.mass_lbm = 1;
    d.main.push_back(modalyx::MainMode{2, 100, shares[1][k] - shares[0][k]});
  }
  struct Case {
    double max_hz;
    std::array<bool, 3> chosen;
    double reach;  // the axis ends just past it
  } cases[] = {{50, {true, true, true}, 400}, {5000, {true, false, true}, 5000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.max_hz);
    s.settings.max_hz = c.max_hz;
    s.settings.directions = c.chosen;
    std::string svg;
    modalyx::write_plot(s, modalyx::Subject{"r.out", true, "", "ok", ""}, svg);
    Plot plot = read_plot(svg);
    EXPECT_GT(plot.axis_end_hz(), c.reach);
    EXPECT_LT(plot.axis_end_hz(), c.reach * 1.25);
    const Element *band = by_id(plot.root, "max-hz");
    ASSERT_NE(nullptr, band) << svg;
    std::vector<const Element *> lines = all(*band, "line");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NEAR(plot.x_of(c.max_hz), std::stod(lines[0]->attribute("x1")), 0.1);
    EXPECT_EQ(lines[0]->attribute("x1"), lines[0]->attribute("x2"));
    std::size_t legend_lines = 0;  // the directions' (the stretched share axis has its own)
    for (const Element &line : by_id(plot.root, "legend")->children)
      legend_lines += line.name == "text" && line.attribute("id") != "stretch";
    EXPECT_EQ(static_cast<std::size_t>(c.chosen[0] + c.chosen[1] + c.chosen[2]), legend_lines);
    for (std::size_t k = 0; k < 3; ++k) {
      std::string t = "t" + std::to_string(k + 1);
      EXPECT_EQ(c.chosen[k], by_id(plot.root, t) != nullptr) << t;
      EXPECT_EQ(c.chosen[k], by_id(plot.root, t + "-mode-2") != nullptr) << t;
      EXPECT_EQ(c.chosen[k],
                all_text(*by_id(plot.root, "legend")).find("T" + std::to_string(k + 1) + "  ") != std::string::npos)
          << t;
      if (c.chosen[k]) {
        // Past the band's end the line goes on, faded.
        const Element *beyond = by_id(plot.root, t + "-beyond");
        EXPECT_EQ(c.max_hz < 400, beyond != nullptr) << t;
        EXPECT_NEAR(plot.x_of(400), rightmost((beyond ? beyond : by_id(plot.root, t))->attribute("d")), 0.1) << t;
      }
    }
  }
}

// The command line's band and directions reach the plot.
TEST(Plot, BandAndDirectionsFromTheCommandLine) {
  Outputs o = run_on(read_file(source_path("examples/bracket.out")), "bracket.out",
                     {"--max-hz", "500", "--directions", "T1,T3"});
  ASSERT_EQ(0, o.run.status) << o.run.error;
  Plot plot = read_plot(o.plot);
  const Element *band = by_id(plot.root, "max-hz");
  ASSERT_NE(nullptr, band);
  EXPECT_NEAR(plot.x_of(500), std::stod(all(*band, "line").at(0)->attribute("x1")), 0.1);
  EXPECT_NE(nullptr, by_id(plot.root, "t1"));
  EXPECT_EQ(nullptr, by_id(plot.root, "t2"));
  EXPECT_EQ(nullptr, by_id(plot.root, "t2-mode-1"));
  EXPECT_NE(nullptr, by_id(plot.root, "t3"));
}

namespace {

// The share a legend line gives: "T1  75.4 % of 10.000 lbm, ..." in the legend's text.
double legend_share(const Element &root, std::size_t k) {
  std::string legend = all_text(*by_id(root, "legend"));
  std::size_t at = legend.find("T" + std::to_string(k + 1) + "  ");
  if (at == std::string::npos) throw std::runtime_error("no legend line for T" + std::to_string(k + 1));
  return std::stod(legend.substr(at + 4));
}

// The texts drawn in the plot area and about it, without the title, the axes' labels, the legend
// and the notes: the labels that the criterion line must not strike through.
std::vector<TextBox> labels_in_picture(const Element &root) {
  return text_boxes(root, {"title", "subtitle", "key", "x-axis", "y-axis", "legend", "notes"});
}

}  // namespace

// The frequency axis ends just past the last mode, or the band's end when that lies past them: the
// last of them stands in the right tenth of the width, not two thirds along with a third empty.
TEST(Plot, TheAxisEndsJustPastTheLastModeOrTheBand) {
  const std::string example = read_file(source_path("examples/bracket.out"));
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> options;
    double reach;  // the last mode, or the band's end
    bool log;
  } cases[] = {
      {"the example, logarithmic", example, {}, 1250, true},
      {"a band past the modes", example, {"--max-hz", "5000"}, 5000, true},
      {"a band within them", example, {"--max-hz", "300"}, 1250, true},
      {"linear under a decade", report({10, 12, 15, 18}, FOUR_MODES, MASSES), {}, 18, false},
      {"from below 1 Hz", report({0.5, 10, 20, 40}, FOUR_MODES, MASSES), {}, 40, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outputs o = run_on(c.text, "r.out", c.options);
    ASSERT_EQ(0, o.run.status) << o.run.error;
    Plot plot = read_plot(o.plot);
    EXPECT_EQ(c.log, plot.log);
    const Element *frame = by_id(plot.root, "frame");
    ASSERT_NE(nullptr, frame);
    double left = std::stod(frame->attribute("x"));
    double width = std::stod(frame->attribute("width"));
    double along = (plot.x_of(c.reach) - left) / width;
    EXPECT_GT(along, 0.9) << plot.axis_end_hz();
    EXPECT_LT(along, 0.985) << plot.axis_end_hz();
    EXPECT_GT(plot.axis_end_hz(), c.reach);
  }
}

// The band where the criterion decides is stretched (the legend says how much), so that the three
// directions' ends, a per cent or so apart, stand apart: their markers do not pile up, each still
// tied to its line's end at the summary's share. No label is struck through by the criterion line,
// also where a low criterion would run through the crossings' labels.
TEST(Plot, TheDecidingBandIsStretchedTheEndsStandApartAndNoLabelIsStruck) {
  struct Case {
    const char *criterion;
    double band_low;  // NaN: not stretched
    const char *stretch;
  } cases[] = {{"90", 80, "share axis: 80 to 100 % (shaded) drawn 4 times taller than the rest"},
               {"80", 70, "share axis: 70 to 100 % (shaded) drawn 2.3 times taller than the rest"},
               {"15", NAN, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.criterion);
    Outputs o = run_on(read_file(source_path("examples/bracket.out")), "bracket.out", {"--criterion", c.criterion});
    ASSERT_EQ(0, o.run.status) << o.run.error;
    Plot plot = read_plot(o.plot);
    const Element *stretch = by_id(plot.root, "stretch");
    if (std::isnan(c.band_low)) {
      EXPECT_EQ(nullptr, stretch);
    } else {
      ASSERT_NE(nullptr, stretch);
      EXPECT_EQ(c.stretch, stretch->text);
      // A per cent in the band is drawn as many times taller as the legend says.
      auto y_at = [&](double percent) {
        for (const auto &[y, v] : plot.y_ticks)
          if (v == percent) return y;
        ADD_FAILURE() << "no tick at " << percent;
        return 0.0;
      };
      double band = (y_at(c.band_low) - y_at(100)) / (100 - c.band_low);
      double below = (y_at(0) - y_at(c.band_low)) / c.band_low;
      EXPECT_NEAR(std::stod(std::string(c.stretch).substr(std::string(c.stretch).find("drawn ") + 6)), band / below,
                  0.05);
    }
    std::vector<EndMark> ends;
    for (std::size_t k = 0; k < 3; ++k) {
      ends.push_back(end_mark(plot.root, k));
      EXPECT_NEAR(legend_share(plot.root, k), plot.percent_at(ends.back().y), 0.1) << "T" << k + 1;
    }
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = a + 1; b < 3; ++b)
        EXPECT_GE(std::hypot(ends[a].marker_x - ends[b].marker_x, ends[a].marker_y - ends[b].marker_y), 12.0)
            << "T" << a + 1 << " and T" << b + 1;
    double criterion_y = std::stod(by_id(plot.root, "criterion")->children.at(0).attribute("y1"));
    EXPECT_NEAR(std::stod(c.criterion), plot.percent_at(criterion_y), 0.05);
    std::vector<TextBox> labels = labels_in_picture(plot.root);
    EXPECT_GE(labels.size(), 8u);  // crossings, main modes, the criterion's name
    for (const TextBox &label : labels)
      EXPECT_FALSE(label.top < criterion_y && criterion_y < label.bottom) << label.text->text;
  }
}

// With --max-hz the lines past the band's end are faded: the line at full strength ends at the
// band's share, which the legend gives, and the faded rest goes on to the last mode's.
TEST(Plot, PastTheBandTheLinesAreFadedAndTheLegendReadsTheFullLine) {
  Outputs o = run_on(read_file(source_path("examples/bracket.out")), "bracket.out", {"--max-hz", "300"});
  ASSERT_EQ(0, o.run.status) << o.run.error;
  Plot plot = read_plot(o.plot);
  const std::array<double, 3> band = {75.4, 81.0, 81.8};   // the summary's, up to 300 Hz
  const std::array<double, 3> every = {92.7, 92.3, 91.8};  // of every mode
  for (std::size_t k = 0; k < 3; ++k) {
    std::string t = "t" + std::to_string(k + 1);
    SCOPED_TRACE(t);
    EXPECT_NEAR(band[k], legend_share(plot.root, k), 1e-9);
    auto full = steps(by_id(plot.root, t)->attribute("d"));
    EXPECT_NEAR(band[k], plot.percent_at(full.back().second), 0.06);
    EXPECT_NEAR(plot.x_of(300), rightmost(by_id(plot.root, t)->attribute("d")), 0.1);
    const Element *beyond = by_id(plot.root, t + "-beyond");
    ASSERT_NE(nullptr, beyond);
    EXPECT_LT(std::stod(beyond->attribute("stroke-opacity")), 0.5);
    auto faded = steps(beyond->attribute("d"));
    EXPECT_NEAR(plot.x_of(300), faded.front().first, 0.1);
    EXPECT_NEAR(band[k], plot.percent_at(faded.front().second), 0.06);
    EXPECT_NEAR(every[k], plot.percent_at(faded.back().second), 0.06);
    EXPECT_LT(std::stod(by_id(plot.root, t + "-end")->attribute("opacity")), 0.5);
    EXPECT_EQ("", by_id(plot.root, t)->attribute("stroke-opacity"));
  }
  EXPECT_NE(std::string::npos, all_text(*by_id(plot.root, "key")).find("faded: past the band"));
  // A band past every mode fades nothing.
  Outputs wide = run_on(read_file(source_path("examples/bracket.out")), "bracket.out", {"--max-hz", "5000"});
  Plot all_in = read_plot(wide.plot);
  for (const char *t : {"t1", "t2", "t3"}) {
    EXPECT_EQ(nullptr, by_id(all_in.root, std::string(t) + "-beyond")) << t;
    EXPECT_EQ("", by_id(all_in.root, std::string(t) + "-end")->attribute("opacity")) << t;
  }
}

// A free-free model whose rigid-body modes the solver sums to 100.00001 % of the mass: round-off,
// which the summary shows as 100.0 %, so the share axis ends at 100 % as for any run; a share past
// it by what the summary shows (100.5 %) still widens it. Where a line reaches the criterion at its
// last mode, the filled marker of its end is drawn over the open one of its crossing, not hidden.
TEST(Plot, RoundOffPastTheMassWidensNothingAndTheLastMarkerShows) {
  struct Case {
    const char *what;
    std::string text;
    bool widened;
  } cases[] = {
      {"CalculiX, free-free", read_file(source_path("tests/reports/calculix-2.20_free-block_modes.dat")), false},
      {"100.5 %", report({10, 20}, {{"1.0E-02", "0.0E+00", "0.0E+00"}, {"1.01E-02", "0.0E+00", "0.0E+00"}}, MASSES),
       true},
      {"crossing at the last mode",
       report({10, 20}, {{"1.0E-02", "0.0E+00", "0.0E+00"}, {"0.9E-02", "0.0E+00", "0.0E+00"}}, MASSES), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outputs o = run_on(c.text, "r.dat");
    ASSERT_EQ(0, o.run.status) << o.run.error;
    Plot plot = read_plot(o.plot);
    EXPECT_EQ(0, plot.y_ticks.front().second);
    EXPECT_EQ(c.widened, plot.y_ticks.back().second > 100) << plot.y_ticks.back().second;
  }
  Plot plot = read_plot(run_on(cases[2].text, "r.out").plot);
  std::vector<std::string> ids;
  std::function<void(const Element &)> walk = [&](const Element &e) {
    if (!e.attribute("id").empty()) ids.push_back(e.attribute("id"));
    for (const Element &child : e.children) walk(child);
  };
  walk(plot.root);
  auto crossing = std::find(ids.begin(), ids.end(), "t1-criterion");
  ASSERT_NE(ids.end(), crossing);
  EXPECT_NE(ids.end(), std::find(crossing, ids.end(), "t1-end"));
}
