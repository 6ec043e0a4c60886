// Which mode of one run is which mode of another. Without mode shapes a pair is a best guess, made
// from what the tables give: the frequencies and how each mode moves the structure's mass (its six
// participation factors, or the roots of its six effective masses where the report has no row).
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace modalyx {

constexpr int COMPARE_COLUMNS = 6;     // T1 T2 T3 R1 R2 R3
constexpr int COMPARE_DIRECTIONS = 3;  // T1 T2 T3: the directions that have main modes

constexpr double PAIR_FREQUENCY_FACTOR = 1.5;  // a partner's frequency is within this factor
constexpr double PAIR_LIKENESS = 0.9;          // the least likeness of a pair

using ModeColumns = std::array<double, COMPARE_COLUMNS>;

// One mode of a run as the comparison sees it.
struct CompareMode {
  long long mode = 0;
  double hz = 0;                             // NaN when the eigenvalue table has no row for it
  std::optional<ModeColumns> participation;  // signed factors; none when the table has no row for it
  ModeColumns effective_mass{};              // NaN where the effective-mass table has none
};

// One run: its modes (in any order; the first of a repeated mode number counts), the TOTAL row of
// its effective-mass table (NaN where missing), its main modes per direction and its near-zero
// modes (near_zero.h).
struct CompareRun {
  std::vector<CompareMode> modes;
  ModeColumns totals{};
  std::array<std::vector<long long>, COMPARE_DIRECTIONS> main_modes;
  std::vector<long long> near_zero;
  std::array<double, COMPARE_DIRECTIONS> mass{};  // the mass summary's X, Y, Z masses; NaN when unknown
};

struct ModePair {
  long long base_mode;
  long long mode;
  double base_hz;
  double hz;
  double frequency_change_percent;  // of the report's mode against the base's: 100 (hz - base_hz) / base_hz
  double likeness;                  // 0 to 1
};

struct Comparison {
  std::vector<ModePair> pairs;        // by the report's mode number
  std::vector<long long> new_modes;   // the report's main modes without a partner, ascending
  std::vector<long long> gone_modes;  // the base's main modes without a partner, ascending
};

// How alike two modes are, from 0 to 1: 1 - min(|u - v|², |u + v|²) / (|u|² + |v|²), where u and v are
// the two modes' vectors of six (T1 T2 T3 R1 R2 R3), each value the root of the mode's effective
// mass in that column divided by the root of the column's total in its own run, so that rotations
// in other units do not outweigh translations and |u|² is the share of the run's effective mass the
// mode carries. It is 1 only for equal vectors and falls with a difference of magnitude as well as
// of direction: a mode carrying 0.4 % and one carrying 65.8 % of the same direction are far apart.
// When both modes have participation factors their signs sign the values, and the sign the solver
// gave a whole mode changes nothing (the lesser of |u - v| and |u + v|); else the roots stand
// unsigned on both sides. A column whose total is not a positive number in either run, or whose
// value is not a number on either side, is left out; no column left, or a vector of zeros, gives
// 0. Never NaN.
double mode_likeness(const CompareMode &a, const ModeColumns &a_totals, const CompareMode &b,
                     const ModeColumns &b_totals);

// True when mode is one of modes (a run's near-zero modes, new or gone modes): lists of a few.
bool among(const std::vector<long long> &modes, long long mode);

// Pairs the main modes (in the chosen directions) of both runs. Each looks for a partner among all
// modes of the other run above 0 Hz and not near-zero, within PAIR_FREQUENCY_FACTOR in frequency,
// of likeness at least PAIR_LIKENESS. Pairs are taken one to one: highest likeness first (to nine
// decimals, so that round-off decides nothing), then the smaller frequency change (in per cent,
// either sign), then the lower mode number of the report, then of the base. A main mode that is
// near-zero in its own run, or at or below 0 Hz, takes no part (the near-zero note speaks for it);
// one of unknown frequency has no partner.
Comparison compare_runs(const CompareRun &base, const CompareRun &report,
                        const std::array<bool, COMPARE_DIRECTIONS> &directions = {true, true, true});

// Every mode of both runs paired as far as the rules go: the pairs of main (compare_runs) kept, then
// the other modes of either run above 0 Hz and not near-zero paired among those left by the same
// rules and order. By the report's mode number.
std::vector<ModePair> pair_every_mode(const CompareRun &base, const CompareRun &report, const Comparison &main);

}  // namespace modalyx
