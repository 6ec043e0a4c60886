// Comparing two runs: the pairing of their modes, the near-zero modes, and the rows of the
// participation factor table read over pages. The example pair (the bracket and the bracket with a
// gusset) is read as the comparison will read it and must pair its two swapped modes crosswise.
#include "survey/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "survey/near_zero.h"
#include "survey/participation_rows.h"

using namespace modalyx;
using namespace testing_support;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A mode whose effective masses are the squares of its participation factors.
CompareMode mode_of(long long mode, double hz, ModeColumns factors) {
  CompareMode m;
  m.mode = mode;
  m.hz = hz;
  m.participation = factors;
  for (std::size_t c = 0; c < factors.size(); ++c) m.effective_mass[c] = factors[c] * factors[c];
  return m;
}

// A run of these modes, its totals the sums of their effective masses.
CompareRun run_of(std::vector<CompareMode> modes, std::array<std::vector<long long>, COMPARE_DIRECTIONS> main) {
  CompareRun run;
  run.modes = std::move(modes);
  run.main_modes = std::move(main);
  for (const CompareMode &m : run.modes) {
    for (std::size_t c = 0; c < run.totals.size(); ++c) run.totals[c] += m.effective_mass[c];
  }
  return run;
}

// Pairs as "base->mode" in order, for one-line expectations.
std::string pairs_of(const Comparison &c) {
  std::string out;
  for (const ModePair &p : c.pairs)
    out += (out.empty() ? "" : " ") + std::to_string(p.base_mode) + "->" + std::to_string(p.mode);
  return out;
}

// A bending mode in X, one in Y, one in Z and a torsion about X.
constexpr ModeColumns BEND_X = {0.80, 0.02, 0.01, 0.01, 0.30, 0.02};
constexpr ModeColumns BEND_Y = {0.03, 0.75, 0.02, 0.25, 0.01, 0.40};
constexpr ModeColumns BEND_Z = {0.01, 0.02, 0.70, 0.02, 0.35, 0.01};
constexpr ModeColumns TWIST = {0.02, 0.01, 0.03, 0.60, 0.02, 0.01};

TEST(ComparePairs, ModesThatSwapOrderArePairedCrosswise) {
  CompareRun base = run_of({mode_of(1, 10, BEND_X), mode_of(2, 12, BEND_Y), mode_of(3, 30, TWIST)}, {{{1}, {2}, {}}});
  // Stiffened in X: the X mode climbs above the Y mode; a solver may print a row with its sign flipped.
  ModeColumns flipped = BEND_X;
  for (double &f : flipped) f = -f;
  CompareRun report =
      run_of({mode_of(1, 12.6, BEND_Y), mode_of(2, 14.0, flipped), mode_of(3, 31, TWIST)}, {{{2}, {1}, {}}});
  Comparison c = compare_runs(base, report);
  EXPECT_EQ("2->1 1->2", pairs_of(c));
  EXPECT_TRUE(c.new_modes.empty());
  EXPECT_TRUE(c.gone_modes.empty());
  ASSERT_EQ(2u, c.pairs.size());
  EXPECT_NEAR(1.0, c.pairs[1].likeness, 1e-12);
  EXPECT_NEAR(40.0, c.pairs[1].frequency_change_percent, 1e-9);
  EXPECT_DOUBLE_EQ(10.0, c.pairs[1].base_hz);
  EXPECT_DOUBLE_EQ(14.0, c.pairs[1].hz);
}

TEST(ComparePairs, FrequencyChangeIsTheReportsAgainstTheBase) {
  std::vector<CompareMode> lower = {mode_of(1, 100, BEND_X), mode_of(2, 200, BEND_Y), mode_of(3, 400, BEND_Z)};
  std::vector<CompareMode> higher = lower;
  for (CompareMode &m : higher) m.hz *= 1.05;
  std::array<std::vector<long long>, COMPARE_DIRECTIONS> main = {{{1}, {2}, {3}}};
  struct Case {
    const std::vector<CompareMode> &base, &report;
    double percent;
  };
  for (const Case &k : {Case{lower, higher, 5.0}, Case{higher, lower, -4.761904761904762}}) {
    Comparison c = compare_runs(run_of(k.base, main), run_of(k.report, main));
    ASSERT_EQ("1->1 2->2 3->3", pairs_of(c));
    for (const ModePair &p : c.pairs) EXPECT_NEAR(k.percent, p.frequency_change_percent, 1e-9);
  }
}

TEST(ComparePairs, UnlikeOrDistantModesAreNewAndGone) {
  // The report's mode 1 moves the structure half in X, half in Y: likeness 12/17 with the X mode.
  ModeColumns mixed = {0.6, 0.6, 0, 0, 0, 0};
  ModeColumns x = {0.8, 0, 0, 0, 0, 0};
  CompareMode far_y = mode_of(2, 100, BEND_Y);  // out of reach, for the totals of every column
  CompareRun base = run_of({mode_of(1, 10, x), far_y}, {{{1}, {}, {}}});
  Comparison c = compare_runs(base, run_of({mode_of(1, 10, mixed), far_y}, {{{1}, {1}, {}}}));
  EXPECT_EQ("", pairs_of(c));
  EXPECT_EQ(std::vector<long long>{1}, c.new_modes);
  EXPECT_EQ(std::vector<long long>{1}, c.gone_modes);
  ModeColumns ones = {1, 1, 1, 1, 1, 1};
  EXPECT_NEAR(12.0 / 17, mode_likeness(base.modes[0], ones, mode_of(1, 10, mixed), ones), 1e-12);

  // Within a factor of 1.5 in frequency, either way, and no further.
  for (double hz : {15.0, 10.0 / 1.5}) {
    EXPECT_EQ("1->1", pairs_of(compare_runs(base, run_of({mode_of(1, hz, x), far_y}, {{{1}, {}, {}}})))) << hz;
  }
  for (double hz : {15.01, 6.66}) {
    Comparison far = compare_runs(base, run_of({mode_of(1, hz, x), far_y}, {{{1}, {}, {}}}));
    EXPECT_EQ("", pairs_of(far)) << hz;
    EXPECT_EQ(std::vector<long long>{1}, far.new_modes) << hz;
  }

  // Only the chosen directions' main modes look for partners.
  CompareRun y_only = run_of({mode_of(1, 10, BEND_Y)}, {{{}, {1}, {}}});
  Comparison unchosen = compare_runs(y_only, run_of({mode_of(1, 30, BEND_Y)}, {{{}, {1}, {}}}), {true, false, true});
  EXPECT_TRUE(unchosen.new_modes.empty());
  EXPECT_TRUE(unchosen.gone_modes.empty());
}

// Likeness weighs the mass a mode carries as well as how it moves the structure: alike in shape
// but carrying 0.4 % and 65.8 % of the direction's mass, two modes are far apart, and when such a
// pair swaps order between the runs each mode is paired with the one that carries its mass.
TEST(ComparePairs, LikenessWeighsMassSoSwappedSmallAndLargeModesAreNotPaired) {
  ModeColumns ones = {1, 1, 1, 1, 1, 1};
  auto x_mode = [](long long mode, double hz, double share) {
    return mode_of(mode, hz, {std::sqrt(share), 0, 0, 0, 0, 0});
  };
  struct Case {
    const char *what;
    CompareMode a, b;
    double likeness;
  };
  ModeColumns half_x = {std::sqrt(0.3), 0, 0, 0, 0, 0};
  ModeColumns half_x_minus = {-std::sqrt(0.3), 0, 0, 0, 0, 0};
  ModeColumns x_and_y = {std::sqrt(0.15), std::sqrt(0.15), 0, 0, 0, 0};
  const Case cases[] = {
      {"equal", x_mode(1, 10, 0.658), x_mode(1, 10, 0.658), 1.0},
      {"the sign of a whole mode", mode_of(1, 10, half_x), mode_of(1, 10, half_x_minus), 1.0},
      // 1 - (sqrt(0.658) - sqrt(0.004))² / (0.658 + 0.004)
      {"0.4 % and 65.8 %", x_mode(1, 10, 0.004), x_mode(1, 10, 0.658),
       1 - std::pow(std::sqrt(0.658) - std::sqrt(0.004), 2) / 0.662},
      {"twice the mass", x_mode(1, 10, 0.2), x_mode(1, 10, 0.4), 2 * std::sqrt(2.0) / 3},
      {"the same mass, moved half to Y", mode_of(1, 10, half_x), mode_of(1, 10, x_and_y), std::sqrt(0.5)},
  };
  for (const Case &k : cases) EXPECT_NEAR(k.likeness, mode_likeness(k.a, ones, k.b, ones), 1e-12) << k.what;

  // Two X modes 1 Hz apart that swap their masses: each finds the one that carries its mass.
  CompareMode far = mode_of(9, 500, {0.1, 0.9, 0.9, 0.9, 0.9, 0.9});
  CompareRun base = run_of({x_mode(1, 10, 0.658), x_mode(2, 11, 0.004), far}, {{{1}, {}, {}}});
  CompareRun report = run_of({x_mode(1, 10, 0.004), x_mode(2, 11, 0.658), far}, {{{2}, {}, {}}});
  EXPECT_LT(mode_likeness(base.modes[0], base.totals, report.modes[0], report.totals), 0.2);
  Comparison c = compare_runs(base, report);
  EXPECT_EQ("1->2", pairs_of(c));
  EXPECT_TRUE(c.new_modes.empty());
  EXPECT_TRUE(c.gone_modes.empty());
  // Main modes of a size in one run and small in the other: no partner.
  CompareRun shrunk = run_of({x_mode(1, 10, 0.004), x_mode(2, 30, 0.658), far}, {{{2}, {}, {}}});
  c = compare_runs(base, shrunk);
  EXPECT_EQ("", pairs_of(c));
  EXPECT_EQ(std::vector<long long>{1}, c.gone_modes);
  EXPECT_EQ(std::vector<long long>{2}, c.new_modes);
}

TEST(ComparePairs, OneToOneByLikenessThenFrequencyChangeThenModeNumber) {
  // Two base modes equally like the report's main mode: the smaller change wins, the other is free.
  CompareRun base = run_of({mode_of(1, 95, BEND_X), mode_of(2, 104, BEND_X)}, {{{}, {}, {}}});
  Comparison c = compare_runs(base, run_of({mode_of(1, 100, BEND_X)}, {{{1}, {}, {}}}));
  EXPECT_EQ("2->1", pairs_of(c));
  // The same change: the lower mode number.
  base.modes[0].hz = 104;
  c = compare_runs(base, run_of({mode_of(1, 100, BEND_X)}, {{{1}, {}, {}}}));
  EXPECT_EQ("1->1", pairs_of(c));
  // A likelier partner beats a nearer one, and a mode taken once is not taken again.
  // (A far mode that moves every column keeps the totals of the two runs alike.)
  CompareMode far = mode_of(9, 1000, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  ModeColumns almost_x = {0.8, 0.1, 0, 0, 0.3, 0};
  CompareRun report = run_of({mode_of(1, 100, almost_x), mode_of(2, 120, BEND_X), far}, {{{1, 2}, {}, {}}});
  CompareRun one = run_of({mode_of(1, 100, BEND_X), far}, {{{1}, {}, {}}});
  double likeness = mode_likeness(one.modes[0], one.totals, report.modes[0], report.totals);
  ASSERT_TRUE(likeness >= PAIR_LIKENESS && likeness < 0.99) << likeness;
  c = compare_runs(one, report);
  EXPECT_EQ("1->2", pairs_of(c));
  EXPECT_EQ(std::vector<long long>{1}, c.new_modes);
}

TEST(ComparePairs, RunsInOtherUnitsCompareAlike) {
  // The report prints every effective mass 386 times larger (weight units) and its rotations in
  // other units again: divided by each run's own totals the modes are the same.
  CompareRun base = run_of({mode_of(1, 10, BEND_X), mode_of(2, 20, BEND_Y)}, {{{1}, {2}, {}}});
  CompareRun report = base;
  for (CompareMode &m : report.modes) {
    for (std::size_t c = 0; c < COMPARE_COLUMNS; ++c) {
      double scale = std::sqrt(386.0) * (c >= 3 ? 1000.0 : 1.0);
      (*m.participation)[c] *= scale;
      m.effective_mass[c] *= scale * scale;
    }
  }
  report = run_of(report.modes, report.main_modes);
  Comparison c = compare_runs(base, report);
  ASSERT_EQ("1->1 2->2", pairs_of(c));
  for (const ModePair &p : c.pairs) EXPECT_NEAR(1.0, p.likeness, 1e-12);
}

TEST(ComparePairs, BadTotalsAndMissingRowsNeverGiveNaN) {
  CompareMode x = mode_of(1, 10, BEND_X);
  CompareMode x_without_row = x;
  x_without_row.participation.reset();
  CompareMode no_masses = x_without_row;
  no_masses.effective_mass.fill(NaN);
  CompareMode huge = mode_of(1, 10, {1e200, 1e-200, 0, 0, 0, 0});
  CompareMode bad_factors = x;
  *bad_factors.participation = {NaN, INF, -INF, 0.01, 0.3, 0.02};
  ModeColumns good = {1, 1, 1, 1, 1, 1};
  ModeColumns zero{};
  ModeColumns nan_totals = {NaN, NaN, NaN, NaN, NaN, NaN};
  ModeColumns mixed_totals = {0, NaN, INF, -1, 1, 1};
  struct Case {
    const char *what;
    const CompareMode &a;
    ModeColumns a_totals;
    const CompareMode &b;
    ModeColumns b_totals;
    double likeness;  // NaN: any number from 0 to 1
  };
  const Case cases[] = {
      {"missing row on one side: both from the effective masses", x, good, x_without_row, good, 1.0},
      {"no effective masses either", x, good, no_masses, good, 0.0},
      {"zero totals", x, zero, x, zero, 0.0},
      {"NaN totals", x, nan_totals, x, good, 0.0},
      {"only R2 and R3 usable", x, mixed_totals, x, good, 1.0},
      {"values beyond squaring", huge, good, huge, good, 1.0},
      {"factors not numbers", bad_factors, good, x, good, NaN},
      {"zero vector", mode_of(1, 10, {}), good, x, good, 0.0},
  };
  for (const Case &k : cases) {
    double l = mode_likeness(k.a, k.a_totals, k.b, k.b_totals);
    ASSERT_FALSE(std::isnan(l)) << k.what;
    if (std::isnan(k.likeness)) {
      EXPECT_TRUE(l >= 0 && l <= 1) << k.what << ": " << l;
    } else {
      EXPECT_NEAR(k.likeness, l, 1e-12) << k.what;
    }
  }

  // Whole runs without totals or rows: nothing pairs, nothing breaks.
  CompareRun base = run_of({x_without_row, mode_of(2, 20, BEND_Y)}, {{{1}, {2}, {}}});
  base.totals = nan_totals;
  CompareRun report = run_of({no_masses, mode_of(2, 21, BEND_Y), mode_of(7, NaN, BEND_Z)}, {{{1}, {2}, {7, 9}}});
  report.totals = zero;
  Comparison c = compare_runs(base, report);
  EXPECT_EQ("", pairs_of(c));
  EXPECT_EQ((std::vector<long long>{1, 2, 7, 9}), c.new_modes);  // 9 has no row at all
  EXPECT_EQ((std::vector<long long>{1, 2}), c.gone_modes);
}

TEST(ComparePairs, NearZeroModesTakeNoPart) {
  // A free-free run: its rigid-body modes carry the mass and are main modes, but neither pair nor
  // count as new or gone; no elastic mode takes one of them as a partner.
  ModeColumns rigid_x = {1, 0, 0, 0, 0, 0};
  CompareRun base =
      run_of({mode_of(1, 0.0, rigid_x), mode_of(2, 2e-4, rigid_x), mode_of(3, 40, BEND_X)}, {{{1, 2, 3}, {}, {}}});
  base.near_zero = {1, 2};
  CompareRun report =
      run_of({mode_of(1, -1e-5, rigid_x), mode_of(2, 3e-4, rigid_x), mode_of(3, 42, BEND_X)}, {{{1, 2, 3}, {}, {}}});
  report.near_zero = {1, 2};
  Comparison c = compare_runs(base, report);
  EXPECT_EQ("3->3", pairs_of(c));
  EXPECT_TRUE(c.new_modes.empty());
  EXPECT_TRUE(c.gone_modes.empty());
}

// ---- Near-zero modes ----

TEST(NearZero, ModesBelowTheHighestGapAmongTheTwelveLowest) {
  auto frequencies = [](std::vector<double> hz) {
    std::vector<ModeFrequency> modes;
    for (std::size_t i = 0; i < hz.size(); ++i) modes.push_back({static_cast<long long>(i + 1), hz[i]});
    return modes;
  };
  std::vector<double> twelve_then_gap;
  for (int i = 1; i <= 12; ++i) twelve_then_gap.push_back(i);
  twelve_then_gap.push_back(20000);
  std::vector<double> eleven_then_gap(11, 1e-4);
  eleven_then_gap.push_back(5);
  struct Case {
    const char *what;
    std::vector<double> hz;
    std::vector<long long> modes;
    double below_hz;
    double first_above_hz;
  };
  const Case cases[] = {
      {"free-free", {1e-5, 3e-5, 1e-4, 2e-4, 4e-4, 6.5e-4, 12, 30}, {1, 2, 3, 4, 5, 6}, 0.0007, 12},
      {"bound strictly above", {1e-3, 12}, {1}, 0.002, 12},
      {"no gap", {12.5, 31.25, 48.06}, {}, NaN, 12.5},
      {"gap above the twelve lowest", twelve_then_gap, {}, NaN, 1},
      {"gap at the twelfth", eleven_then_gap, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0.0002, 5},
      {"at and below 0 Hz", {0, -0.5, 0, 15, 40}, {1, 2, 3}, 0, 15},
      {"at or below 0 Hz, then a gap", {-1e-3, 0, 3e-5, 15}, {1, 2, 3}, 4e-5, 15},
      {"the highest of two gaps", {1e-9, 2e-5, 3e-5, 50}, {1, 2, 3}, 4e-5, 50},
      {"a factor of 1000 is no gap", {0.01, 10, 20}, {}, NaN, 0.01},
      {"order and unknown frequencies", {30, NaN, 2e-4, 12, 1e-5}, {3, 5}, 0.0003, 12},
      {"all near zero", {0, 0}, {1, 2}, 0, NaN},
      {"no modes", {}, {}, NaN, NaN},
  };
  for (const Case &k : cases) {
    NearZeroModes n = find_near_zero(frequencies(k.hz));
    EXPECT_EQ(k.modes, n.modes) << k.what;
    if (std::isnan(k.below_hz)) {
      EXPECT_TRUE(std::isnan(n.below_hz)) << k.what << ": " << n.below_hz;
    } else {
      EXPECT_EQ(k.below_hz, n.below_hz) << k.what;  // the double of that decimal, exactly
    }
    if (std::isnan(k.first_above_hz)) {
      EXPECT_TRUE(std::isnan(n.first_above_hz)) << k.what;
    } else {
      EXPECT_EQ(k.first_above_hz, n.first_above_hz) << k.what;
    }
  }
}

// ---- The participation factor table's rows ----

TEST(ParticipationRows, RowsAreSevenWordsEachWhollyANumber) {
  struct Case {
    const char *line;
    bool row;
  };
  const Case cases[] = {
      {"      1  -1.60947E-03   1.26832E-01   1.97119E-03  -2.38723E-03  -1.43956E-03   2.20092E-01", true},
      {"2 1 -2 +3 .5 5. 6e-1\r\n", true},
      {"3 1.0E+999 -1.0E-999 0 0 0 0", true},
      {"   MODE       T1            T2            T3            R1            R2            R3", false},
      {"4 1 2 3 4 5", false},                         // five numbers
      {"5 1 2 3 4 5 6 7", false},                     // eight numbers: another layout (a CYCLES column)
      {"6 1.5E- 2 3 4 5 6", false},                   // an exponent without digits
      {"7 6.0D-02 2 3 4 5 6", false},                 // the exponent letter of Fortran
      {"8 5.0E-02-6.0E-02 2 3 4 5 6", false},         // two numbers run together
      {"9 inf nan 0x10 4 5 6", false},                // no decimal numbers
      {"5.000000E-01 1 2 3 4 5 6", false},            // the first word no whole number
      {"-10 1 2 3 4 5 6", false},                     // nor is a signed one
      {"99999999999999999999 1 2 3 4 5 6", false},    // beyond any mode number
      {"1    BRACKET ASSEMBLY   PAGE     6", false},  // a page heading
      {"", false},
  };
  for (const Case &k : cases) EXPECT_EQ(k.row, read_participation_row(k.line, nullptr)) << k.line;

  ParticipationRow row{};
  ASSERT_TRUE(read_participation_row("2 1 -2 +3 .5 5. 6e-1\r\n", &row));
  EXPECT_EQ(2, row.mode);
  EXPECT_EQ((std::array<double, 6>{1, -2, 3, 0.5, 5, 0.6}), row.factors);
  ASSERT_TRUE(read_participation_row("3 1.0E+999 -1.0E-999 0 0 0 0", &row));
  EXPECT_EQ(INF, row.factors[0]);
  EXPECT_EQ(0.0, row.factors[1]);
  EXPECT_TRUE(std::signbit(row.factors[1]));

  EXPECT_TRUE(has_spaced_title("                   R E A L   E I G E N V A L U E S"));
  EXPECT_TRUE(has_spaced_title("   O U T P U T   F R O M"));
  EXPECT_FALSE(has_spaced_title("   MODE       T1            T2            T3"));
  EXPECT_FALSE(has_spaced_title("   A B C   DEF"));
  EXPECT_FALSE(has_spaced_title("1    BRACKET ASSEMBLY, CANTILEVERED AT THE BASE  PAGE 5"));
}

TEST(ParticipationRows, ReadOverPagesToTheNextSectionsTitle) {
  const std::vector<std::string> report = {
      "                                              R E A L   E I G E N V A L U E S",
      "       1      6.168503E+03        7.853982E+01        1.250000E+01        1.000000E+00        6.168503E+03",
      "       1      1.0 2.0 3.0 4.0 5.0 6.0",  // a row's shape, before the title
      "                         M O D A L   P A R T I C I P A T I O N   F A C T O R S",
      "   MODE       T1            T2            T3            R1            R2            R3",
      "      1  -1.60947E-03   1.26832E-01   1.97119E-03  -2.38723E-03  -1.43956E-03   2.20092E-01",
      "      2   2.78769E-03   1.13807E-03  -1.28858E-01  -7.19778E-04   2.33789E-01  -2.03584E-03",
      " ",
      "1    BRACKET ASSEMBLY, CANTILEVERED AT THE BASE     DECEMBER 11, 2026  NE/NASTRAN  9.2     PAGE     6",
      " ",
      "                         M O D A L   P A R T I C I P A T I O N   F A C T O R S   (CONTINUED)",
      "   MODE       T1            T2            T3            R1            R2            R3",
      "      3   3.21894E-03  -3.77455E-03  -2.27614E-03   1.91791E-01  -1.24669E-03   1.76309E-03",
      "      4   1.0E-02  2.0E-02  3.0E-02  4.0E-02  5.0E-02",
      "     20   3.77455E-03  -2.27614E-03   3.01105E-03   1.01792E-03  -2.15933E-03  -1.24669E-03\r\n",
      "   MAX. RESIDUAL =  1.0E-10",
      "                         M O D A L   E F F E C T I V E   M A S S",
      "      1   2.59040E-06   1.60864E-02   3.88560E-06   5.69888E-06   2.07232E-06   4.84405E-02",
  };
  using L = ParticipationLine;
  const std::vector<L> kinds = {L::outside, L::outside, L::outside, L::title, L::other,      L::row,
                                L::row,     L::other,   L::other,   L::other, L::title,      L::other,
                                L::row,     L::other,   L::row,     L::other, L::next_title, L::outside};
  ParticipationReader reader;
  std::vector<long long> modes;
  std::vector<double> first_factors;
  int ended_on = -1;
  for (std::size_t i = 0; i < report.size(); ++i) {
    FedLine fed = reader.feed(report[i]);
    EXPECT_EQ(kinds[i], fed.kind) << "line " << i << ": " << report[i];
    if (fed.kind == L::row) {
      modes.push_back(fed.row.mode);
      first_factors.push_back(fed.row.factors[0]);
    }
    if (fed.table_ended && ended_on < 0) ended_on = static_cast<int>(i);
  }
  EXPECT_EQ((std::vector<long long>{1, 2, 3, 20}), modes);
  EXPECT_EQ((std::vector<double>{-1.60947E-03, 2.78769E-03, 3.21894E-03, 3.77455E-03}), first_factors);
  EXPECT_EQ(16, ended_on);
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(reader.ended_at_bound());
  EXPECT_EQ(4, reader.rows());

  // Without a next title the table ends 1,000,000 lines after its title, that line included.
  ParticipationReader endless;
  endless.feed("M O D A L   P A R T I C I P A T I O N");
  for (long i = 1; i < PARTICIPATION_LINES; ++i) ASSERT_FALSE(endless.feed(" ").table_ended);
  FedLine last = endless.feed("9 1 2 3 4 5 6");
  EXPECT_EQ(L::row, last.kind);
  EXPECT_TRUE(last.table_ended);
  EXPECT_EQ(L::outside, endless.feed("10 1 2 3 4 5 6").kind);
  EXPECT_TRUE(endless.ended_at_bound());
}

// ---- The example pair ----

// A run as the comparison will see it, read from a report with the participation reader and, for
// the rest, the plain rows of the eigenvalue and effective-mass tables; main modes carry 10 % or
// more of a direction's mass.
CompareRun read_example(const std::string &name) {
  std::istringstream in(read_file(source_path("examples/" + name)));
  CompareRun run;
  ParticipationReader pf;
  std::string line;
  bool eigen = false;
  bool mem = false;
  std::vector<ParticipationRow> factors;
  while (std::getline(in, line)) {
    FedLine fed = pf.feed(line);
    if (fed.kind == ParticipationLine::row) factors.push_back(fed.row);
    if (line.find("R E A L") != std::string::npos) eigen = true;
    if (line.find("E F F E C T I V E") != std::string::npos) eigen = false, mem = true;
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    ParticipationRow row{};
    if (eigen && w.size() == 6 && w[0].find_first_not_of("0123456789") == std::string::npos) {
      CompareMode m;
      m.mode = std::stoll(w[0]);
      m.hz = std::stod(w[3]);
      run.modes.push_back(m);
    } else if (mem && read_participation_row(line, &row)) {
      for (CompareMode &m : run.modes) {
        if (m.mode == row.mode) m.effective_mass = row.factors;
      }
    } else if (mem && !w.empty() && w[0] == "TOTAL") {
      for (std::size_t c = 0; c < COMPARE_COLUMNS; ++c) run.totals[c] = std::stod(w[c + 1]);
    }
  }
  for (const ParticipationRow &row : factors) {
    for (CompareMode &m : run.modes) {
      if (m.mode == row.mode) m.participation = row.factors;
    }
  }
  const double mass = 2.5904e-2;
  for (const CompareMode &m : run.modes) {
    for (std::size_t k = 0; k < COMPARE_DIRECTIONS; ++k) {
      if (m.effective_mass[k] >= 0.1 * mass) run.main_modes[k].push_back(m.mode);
    }
  }
  return run;
}

TEST(ComparePairs, TheExamplePairsItsSwappedModesCrosswise) {
  CompareRun base = read_example("bracket.out");
  CompareRun stiff = read_example("bracket-stiff.out");
  ASSERT_EQ(20u, base.modes.size());
  ASSERT_EQ(20u, stiff.modes.size());
  for (const CompareRun *run : {&base, &stiff}) {
    for (const CompareMode &m : run->modes) ASSERT_TRUE(m.participation.has_value()) << m.mode;
  }
  Comparison c = compare_runs(base, stiff);
  // The first bending mode in X (base 4) climbs past the second in Y (base 5).
  EXPECT_EQ("1->1 2->2 5->4 4->5 6->6 11->11", pairs_of(c));
  EXPECT_TRUE(c.new_modes.empty());
  EXPECT_TRUE(c.gone_modes.empty());
  for (const ModePair &p : c.pairs) EXPECT_GT(p.likeness, 0.95) << p.base_mode << "->" << p.mode;
  ASSERT_EQ(6u, c.pairs.size());
  EXPECT_NEAR(100.0 * (109.8 - 77.3) / 77.3, c.pairs[3].frequency_change_percent, 1e-4);
}

}  // namespace
