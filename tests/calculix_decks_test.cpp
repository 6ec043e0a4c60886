// The CalculiX reader on reports that CalculiX writes now: each deck of tests/decks and the example's
// is run by `ccx` in a scratch folder, and the reader's figures are compared with the report's own
// lines, read here word by word: each frequency from the eigenvalue table, each direction's share as
// the TOTAL row over the total effective mass. Without `ccx` on the PATH the tests are skipped, unless
// MODALYX_REQUIRE_CCX=1 (as CI sets it) makes that a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extract/calculix_report.h"
#include "extract/foreign_report.h"
#include "json_reader.h"
#include "support.h"

using namespace modalyx;
using namespace testing_support;

namespace {

bool ccx_found() { return std::system("command -v ccx >/dev/null 2>&1") == 0; }

bool ccx_required() {
  const char *value = std::getenv("MODALYX_REQUIRE_CCX");
  return value != nullptr && std::string(value) == "1";
}

// One frequency step as the report prints it.
struct PrintedStep {
  std::vector<long long> modes;  // the eigenvalue table's
  std::vector<double> eigenvalues;
  std::vector<double> cycles;
  int mass_rows = 0;
  std::vector<std::vector<double>> masses;  // each row's six effective masses
  std::vector<long long> mass_modes;        // and its mode
  std::vector<double> total;                // the TOTAL row
  std::vector<double> reference;            // the row under T O T A L   E F F E C T I V E   M A S S
};

std::vector<std::string> words_of(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<double> numbers(const std::vector<std::string> &words, std::size_t from) {
  std::vector<double> values;
  for (std::size_t i = from; i < words.size(); ++i) values.push_back(std::stod(words[i]));
  return values;
}

// The steps of a .dat, by its titles and the words of its rows.
std::vector<PrintedStep> printed_steps(const std::string &dat) {
  enum class In { nothing, eigen, factors, masses, reference } in = In::nothing;
  std::vector<PrintedStep> steps;
  std::istringstream lines(dat);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> w = words_of(line);
    std::string title;
    for (const std::string &word : w) title += (title.empty() ? "" : " ") + word;
    if (title == "E I G E N V A L U E O U T P U T") {
      steps.emplace_back();
      in = In::eigen;
    } else if (title == "P A R T I C I P A T I O N F A C T O R S") {
      in = In::factors;
    } else if (title == "E F F E C T I V E M O D A L M A S S") {
      in = In::masses;
    } else if (title == "T O T A L E F F E C T I V E M A S S") {
      in = In::reference;
    } else if (title.rfind("E I G E N V A L U E N U M B E R", 0) == 0) {
      in = In::nothing;  // each mode's node output
    } else if (in == In::eigen && w.size() == 5 && w[0].find_first_not_of("0123456789") == std::string::npos) {
      steps.back().modes.push_back(std::stoll(w[0]));
      steps.back().eigenvalues.push_back(std::stod(w[1]));
      steps.back().cycles.push_back(std::stod(w[3]));
    } else if (in == In::eigen && w.size() == 6 && w[1].find_first_not_of("0123456789") == std::string::npos) {
      steps.back().modes.push_back(std::stoll(w[1]));  // a cyclic symmetry model's: the nodal diameter first
      steps.back().eigenvalues.push_back(std::stod(w[2]));
      steps.back().cycles.push_back(std::stod(w[4]));
    } else if (in == In::masses && w.size() == 7 && w[0] == "TOTAL") {
      steps.back().total = numbers(w, 1);
    } else if (in == In::masses && w.size() == 7) {
      ++steps.back().mass_rows;
      steps.back().mass_modes.push_back(std::stoll(w[0]));
      steps.back().masses.push_back(numbers(w, 1));
    } else if (in == In::reference && w.size() == 6) {
      steps.back().reference = numbers(w, 0);
      in = In::nothing;
    }
  }
  return steps;
}

struct Deck {
  const char *path;  // in the source tree
  const char *name;
  // What the deck is for, as its report prints it: its frequency steps, the first step's modes below
  // 1 Hz (rigid-body modes) and its directions without mass (total effective mass 0).
  int steps;
  int rigid_modes;
  int massless;
};

void PrintTo(const Deck &deck, std::ostream *out) { *out << deck.path; }

class CalculixDeck : public ::testing::TestWithParam<Deck> {};

}  // namespace

TEST_P(CalculixDeck, FiguresAsTheSolverPrintsThem) {
  if (!ccx_found()) {
    if (ccx_required()) FAIL() << "ccx is not on the PATH, and MODALYX_REQUIRE_CCX=1 asks for these tests";
    GTEST_SKIP() << "ccx is not on the PATH: the CalculiX decks are not run (apt-get install calculix-ccx)";
  }
  const Deck &deck = GetParam();
  ScratchDir dir;
  write_file(dir / (std::string(deck.name) + ".inp"), read_file(source_path(deck.path)));
  std::string command = "cd '" + dir.path + "' && OMP_NUM_THREADS=1 ccx -i " + deck.name + " > ccx.log 2>&1";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  RecordProperty("ccx_seconds", std::to_string(took.count()));
  ASSERT_EQ(0, status) << read_file(dir / "ccx.log");
  std::string dat = read_file(dir / (std::string(deck.name) + ".dat"));
  std::vector<PrintedStep> printed = printed_steps(dat);
  ASSERT_FALSE(printed.empty()) << dat;
  EXPECT_EQ(ReportKind::calculix, report_kind(dat));

  for (int step = 1; step <= static_cast<int>(printed.size()); ++step) {
    const PrintedStep &p = printed[static_cast<std::size_t>(step - 1)];
    std::string where = std::string(deck.name) + " step " + std::to_string(step);
    ForeignReport r = read_calculix_report(dat, step);
    EXPECT_EQ(static_cast<int>(printed.size()), r.steps) << where;
    EXPECT_TRUE(r.read_to_end) << where;
    EXPECT_TRUE(r.step_found) << where;
    EXPECT_FALSE(r.cut) << where;

    // Every row of the eigenvalue table, at its frequency as printed; a negative eigenvalue at 0 Hz.
    ASSERT_EQ(p.modes.size(), r.modes.size()) << where;
    ASSERT_EQ(static_cast<std::size_t>(p.mass_rows), r.modes.size()) << where;
    for (std::size_t i = 0; i < p.modes.size(); ++i) {
      EXPECT_EQ(p.modes[i], r.modes[i].mode) << where;
      EXPECT_EQ(p.eigenvalues[i], r.modes[i].eigenvalue) << where << " mode " << p.modes[i];
      EXPECT_EQ(p.eigenvalues[i] < 0 ? 0.0 : p.cycles[i], r.modes[i].hz) << where << " mode " << p.modes[i];
    }

    // Each direction's share: the TOTAL row over the total effective mass, to the printed precision
    // (seven digits: 1e-4 of a per cent); none where the report gives the direction no mass.
    ASSERT_EQ(6u, p.total.size()) << where;
    ASSERT_EQ(6u, p.reference.size()) << where;
    for (int k = 0; k < FOREIGN_COLUMNS; ++k) {
      auto c = static_cast<std::size_t>(k);
      EXPECT_EQ(p.total[c], (*r.sums)[c]) << where;
      EXPECT_EQ(p.reference[c], (*r.reference)[c]) << where;
      std::optional<double> share = modal_share(r, k);
      if (p.reference[c] > 0) {
        ASSERT_TRUE(share) << where << " column " << k;
        EXPECT_NEAR(p.total[c] / p.reference[c] * 100, *share, 1e-4) << where << " column " << k;
      } else {
        EXPECT_FALSE(share) << where << " column " << k;
      }
    }
  }
  int rigid = 0;
  for (double hz : printed[0].cycles) rigid += hz < 1 ? 1 : 0;
  int massless = 0;
  for (double mass : printed[0].reference) massless += mass == 0 ? 1 : 0;
  EXPECT_EQ(deck.steps, static_cast<int>(printed.size()));
  EXPECT_EQ(deck.rigid_modes, rigid);
  EXPECT_EQ(deck.massless, massless);

  ForeignReport beyond = read_calculix_report(dat, static_cast<int>(printed.size()) + 1);
  EXPECT_FALSE(beyond.step_found);
  EXPECT_EQ(static_cast<int>(printed.size()), beyond.steps);

  // The program on the report: each direction's share and criterion mode from the solver's own
  // lines (the TOTAL row over the total effective mass; the first mode from which the running sum
  // of the printed rows stays at 90 % or more), frequencies as printed, rigid-body modes near zero.
  const PrintedStep &p = printed[0];
  const std::string report = std::string(deck.name) + ".dat";
  RunOptions options;
  options.arguments = {"--check", "--summary-only", "--format", "json", report};
  RunResult run = run_program(dir.path, "", options);
  Json record = parse_json(run.output);
  EXPECT_EQ("CalculiX", record["solver"].text) << run.output;
  EXPECT_EQ(p.cycles.front() < 0 ? 0.0 : p.cycles.front(), record["first_hz"].value);
  EXPECT_EQ(p.cycles.back(), record["last_hz"].value);
  bool short_of = false;
  for (int k = 0; k < 3; ++k) {
    auto c = static_cast<std::size_t>(k);
    const Json &d = record["directions"]["T" + std::to_string(k + 1)];
    if (!(p.reference[c] > 0)) {
      EXPECT_EQ(Json::null, d["percent"].kind) << deck.name << " T" << k + 1;
      short_of = true;
      continue;
    }
    double share = p.total[c] / p.reference[c] * 100;
    EXPECT_NEAR(share, d["percent"].value, 0.01) << deck.name << " T" << k + 1;
    std::optional<long long> crossing;
    double sum = 0;
    for (std::size_t i = 0; i < p.masses.size(); ++i) {
      sum += p.masses[i][c];
      if (sum / p.reference[c] * 100 < 90)
        crossing.reset();
      else if (!crossing)
        crossing = p.mass_modes[i];
    }
    if (share < 90) crossing.reset();
    short_of = short_of || !crossing;
    if (crossing)
      EXPECT_EQ(*crossing, static_cast<long long>(d["criterion_mode"].value)) << deck.name << " T" << k + 1;
    else
      EXPECT_EQ(Json::null, d["criterion_mode"].kind) << deck.name << " T" << k + 1;
  }
  EXPECT_EQ(short_of ? 3 : 0, run.status) << run.error;
  if (deck.rigid_modes > 0)
    EXPECT_EQ(static_cast<std::size_t>(deck.rigid_modes), record["near_zero_modes"]["modes"].items.size())
        << run.output;
  else
    EXPECT_EQ(Json::null, record["near_zero_modes"].kind) << run.output;
  bool step_note = false;
  for (const Json &note : record["notes"].items)
    step_note = step_note || note.text.find("the report holds 2 frequency steps") != std::string::npos;
  EXPECT_EQ(deck.steps == 2, step_note) << run.output;

  // Its files: modal_mass.csv in place of the seven files.
  options.arguments = {"-o", "out", report};
  RunResult files = run_program(dir.path, "", options);
  EXPECT_TRUE(files.status == 0) << files.error;
  std::string folder = dir / ("out/" + std::string(deck.name));
  EXPECT_TRUE(file_exists(folder + "/modal_mass.csv"));
  for (const char *name : OUTPUT_NAMES) EXPECT_FALSE(file_exists(folder + "/" + name)) << name;
}

// A real comparison: the preloaded beam against the unloaded one pairs every main mode.
TEST(CalculixRuns, PreloadedBeamAgainstTheUnloadedOne) {
  if (!ccx_found()) {
    if (ccx_required()) FAIL() << "ccx is not on the PATH, and MODALYX_REQUIRE_CCX=1 asks for these tests";
    GTEST_SKIP() << "ccx is not on the PATH: the CalculiX decks are not run (apt-get install calculix-ccx)";
  }
  ScratchDir dir;
  for (const char *name : {"beam_unloaded", "beam_preload"}) {
    write_file(dir / (std::string(name) + ".inp"), read_file(source_path(std::string("tests/decks/") + name + ".inp")));
    std::string command = "cd '" + dir.path + "' && OMP_NUM_THREADS=1 ccx -i " + name + " > ccx.log 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << read_file(dir / "ccx.log");
  }
  RunOptions options;
  options.arguments = {"--summary-only", "--format", "json", "--baseline", "beam_unloaded.dat", "beam_preload.dat"};
  RunResult run = run_program(dir.path, "", options);
  ASSERT_EQ(0, run.status) << run.error;
  Json record = parse_json(run.output);
  const Json &base = record["baseline"];
  std::set<long long> paired;
  for (const Json &pair : base["pairs"].items) paired.insert(static_cast<long long>(pair["mode"].value));
  std::size_t mains = 0;
  for (int k = 1; k <= 3; ++k)
    for (const Json &main : record["directions"]["T" + std::to_string(k)]["main_modes"].items) {
      ++mains;
      EXPECT_EQ(1u, paired.count(static_cast<long long>(main["mode"].value))) << "T" << k << " " << main["mode"].value;
    }
  EXPECT_GT(mains, 0u);
  EXPECT_TRUE(base["new_modes"].items.empty()) << run.output;
}

namespace {

// Runs ccx on the deck tests/decks/NAME.inp in dir; the failure, with the solver's log, when it fails.
::testing::AssertionResult run_deck(const ScratchDir &dir, const std::string &name) {
  write_file(dir / (name + ".inp"), read_file(source_path("tests/decks/" + name + ".inp")));
  std::string command = "cd '" + dir.path + "' && OMP_NUM_THREADS=1 ccx -i " + name + " > ccx.log 2>&1";
  if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << read_file(dir / "ccx.log");
}

#define SKIP_WITHOUT_CCX()                                                                                   \
  if (!ccx_found()) {                                                                                        \
    if (ccx_required()) FAIL() << "ccx is not on the PATH, and MODALYX_REQUIRE_CCX=1 asks for these tests";  \
    GTEST_SKIP() << "ccx is not on the PATH: the CalculiX decks are not run (apt-get install calculix-ccx)"; \
  }

std::vector<std::string> notes_of(const Json &record) {
  std::vector<std::string> notes;
  for (const Json &note : record["notes"].items) notes.push_back(note.text);
  return notes;
}

bool has_note(const std::vector<std::string> &notes, const std::string &part) {
  for (const std::string &note : notes)
    if (note.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// A complex frequency step prints no effective masses: asked for, it is refused for what it is, not
// as a report that ends inside its eigenvalue table or holds no normal-modes section.
TEST(CalculixRuns, ComplexFrequencyStep) {
  SKIP_WITHOUT_CCX();
  ScratchDir dir;
  ASSERT_TRUE(run_deck(dir, "beam_complex"));
  std::vector<PrintedStep> printed = printed_steps(read_file(dir / "beam_complex.dat"));
  ASSERT_EQ(2u, printed.size());
  EXPECT_TRUE(printed[1].modes.empty());  // its rows have no eigenvalue: the mode and three numbers

  RunOptions options;
  options.arguments = {"--summary-only", "--step", "2", "beam_complex.dat"};
  RunResult run = run_program(dir.path, "", options);
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.error.find("step 2 is a complex frequency step")) << run.error;
  EXPECT_EQ(std::string::npos, run.error.find("no section")) << run.error;
  EXPECT_EQ(std::string::npos, run.output.find("ends inside")) << run.output;

  options.arguments = {"--summary-only", "--format", "json", "beam_complex.dat"};
  run = run_program(dir.path, "", options);
  EXPECT_EQ(0, run.status) << run.error;
  EXPECT_EQ(static_cast<double>(printed[0].modes.size()), parse_json(run.output)["modes"].value);
}

// With a frequency range the eigenvalue table leaves out the modes outside it, which the other
// tables list: a note names them, as the modes whose frequency is unknown. A range without modes
// leaves the table empty.
TEST(CalculixRuns, ModesOutsideTheFrequencyRange) {
  SKIP_WITHOUT_CCX();
  ScratchDir dir;
  ASSERT_TRUE(run_deck(dir, "beam_band"));
  std::vector<PrintedStep> printed = printed_steps(read_file(dir / "beam_band.dat"));
  ASSERT_EQ(2u, printed.size());
  for (int step = 1; step <= 2; ++step) {
    const PrintedStep &p = printed[static_cast<std::size_t>(step - 1)];
    // The modes of the effective-mass table without an eigenvalue row: here the first ones.
    std::size_t left_out = 0;
    for (long long mode : p.mass_modes)
      if (std::find(p.modes.begin(), p.modes.end(), mode) == p.modes.end()) ++left_out;
    ASSERT_GT(left_out, 0u) << step;
    ASSERT_EQ(static_cast<long long>(left_out), p.mass_modes[left_out - 1]) << step;
    std::string list = left_out == 1 ? "mode 1 has" : "modes 1-" + std::to_string(left_out) + " have";

    RunOptions options;
    options.arguments = {"--summary-only", "--format", "json", "--step", std::to_string(step), "beam_band.dat"};
    RunResult run = run_program(dir.path, "", options);
    EXPECT_EQ(0, run.status) << run.error;
    Json record = parse_json(run.output);
    EXPECT_EQ(static_cast<double>(p.mass_rows), record["modes"].value);
    std::vector<std::string> notes = notes_of(record);
    EXPECT_TRUE(has_note(notes, list + " no row in the eigenvalue table")) << run.output;
  }
}

// When the eigenvalue solver fails, CalculiX still prints its tables, all zeros: a note says so,
// beside the modes at 0 Hz.
TEST(CalculixRuns, ZerosOfAFailedEigenvalueSolve) {
  SKIP_WITHOUT_CCX();
  ScratchDir dir;
  ASSERT_TRUE(run_deck(dir, "brick_too_many_modes"));
  std::vector<PrintedStep> printed = printed_steps(read_file(dir / "brick_too_many_modes.dat"));
  ASSERT_EQ(1u, printed.size());
  for (double eigenvalue : printed[0].eigenvalues) ASSERT_EQ(0.0, eigenvalue);
  for (double total : printed[0].total) ASSERT_EQ(0.0, total);

  RunOptions options;
  options.arguments = {"--check", "--summary-only", "--format", "json", "brick_too_many_modes.dat"};
  RunResult run = run_program(dir.path, "", options);
  EXPECT_EQ(3, run.status) << run.error;
  EXPECT_TRUE(has_note(notes_of(parse_json(run.output)), "the eigenvalue solver found no modes")) << run.output;
}

// A cyclic symmetry model prints the tables once per nodal diameter, the diameter in front of each
// eigenvalue row: each diameter is read as a step, at its frequencies, and a note says which it is.
TEST(CalculixRuns, CyclicSymmetryNodalDiameters) {
  SKIP_WITHOUT_CCX();
  ScratchDir dir;
  ASSERT_TRUE(run_deck(dir, "sector_cyclic"));
  std::vector<PrintedStep> printed = printed_steps(read_file(dir / "sector_cyclic.dat"));
  ASSERT_EQ(3u, printed.size());
  for (int step = 1; step <= 3; ++step) {
    const PrintedStep &p = printed[static_cast<std::size_t>(step - 1)];
    ASSERT_FALSE(p.modes.empty());
    RunOptions options;
    options.arguments = {"--summary-only", "--format", "json", "--step", std::to_string(step), "sector_cyclic.dat"};
    RunResult run = run_program(dir.path, "", options);
    EXPECT_EQ(0, run.status) << run.error;
    Json record = parse_json(run.output);
    EXPECT_EQ(static_cast<double>(p.modes.size()), record["modes"].value);
    EXPECT_EQ(p.cycles.front(), record["first_hz"].value) << run.output;
    EXPECT_EQ(p.cycles.back(), record["last_hz"].value) << run.output;
    std::vector<std::string> notes = notes_of(record);
    EXPECT_TRUE(has_note(notes, "nodal diameter " + std::to_string(step - 1) + " of a cyclic symmetry model"))
        << run.output;
    EXPECT_FALSE(has_note(notes, "ends")) << run.output;
    EXPECT_NEAR(p.total[1] / p.reference[1] * 100, record["directions"]["T2"]["percent"].value, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, CalculixDeck,
                         ::testing::Values(Deck{"tests/decks/cantilever_solid.inp", "cantilever_solid", 1, 0, 0},
                                           Deck{"tests/decks/free_block.inp", "free_block", 1, 6, 0},
                                           Deck{"tests/decks/plate_two_steps.inp", "plate_two_steps", 2, 0, 0},
                                           Deck{"tests/decks/spring_mass.inp", "spring_mass", 1, 0, 3},
                                           Deck{"tests/decks/beam_unloaded.inp", "beam_unloaded", 1, 0, 0},
                                           Deck{"tests/decks/beam_preload.inp", "beam_preload", 1, 0, 0},
                                           Deck{"tests/decks/frame_si.inp", "frame_si", 1, 0, 0},
                                           Deck{"examples/angle-bracket.inp", "angle_bracket", 1, 0, 0}),
                         [](const ::testing::TestParamInfo<Deck> &info) { return std::string(info.param.name); });
