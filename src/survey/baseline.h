// A report compared with a baseline run: the base's survey, the pairing of both runs' main modes
// (compare.h) and what the writers show of it, worked out once per report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "survey/compare.h"
#include "survey/survey.h"

namespace modalyx {

// The run every report is compared with: its name as given and its survey, read with
// SurveySettings::compare.
struct Baseline {
  std::string report;
  Survey survey;
};

// How a main mode of either run stands in the comparison.
enum class Partnered {
  paired,
  added,       // a main mode of the report without a partner: "new"
  gone,        // a main mode of the base without a partner
  not_paired,  // near-zero or at or below 0 Hz in its run: it takes no part
  no_basis,    // a run lacks the tables that pairing reads: no mode could be paired
};

// One main mode of either run in a direction, beside its partner when it has one. Frequencies and
// shares are NaN where unknown or where the side is empty.
struct CompareRow {
  int direction = 0;  // 0 to 2 for T1 to T3
  std::optional<long long> base_mode;
  double base_hz = 0;
  double base_percent = 0;  // of the base's own mass in the direction
  std::optional<long long> mode;
  double hz = 0;
  double percent = 0;  // of the report's own mass in the direction
  Partnered partnered = Partnered::paired;
  double frequency_change_percent = 0;  // when paired
  double likeness = 0;                  // when paired
};

// One mode of either run in the table of every mode (compare.csv with --all-modes), beside its
// partner when it has one. Frequencies and shares are NaN where unknown or where the side is empty.
struct ModeRow {
  std::optional<long long> mode;  // the report's
  double hz = 0;
  std::array<double, COMPARE_DIRECTIONS> percent{};  // of the report's own mass in each direction
  std::optional<long long> base_mode;
  double base_hz = 0;
  std::array<double, COMPARE_DIRECTIONS> base_percent{};
  // paired; added or gone for a mode without a partner; not_paired for a near-zero one (or at or
  // below 0 Hz); no_basis when a run lacks the tables that pairing reads.
  Partnered partnered = Partnered::paired;
  double frequency_change_percent = 0;  // when paired
  double likeness = 0;                  // when paired
  // The chosen directions in which either side is a main mode of its run.
  std::array<bool, COMPARE_DIRECTIONS> main{};
};

// What a record of a report says about its baseline.
struct BaselineView {
  const Baseline *base = nullptr;
  bool compared = false;  // both runs' figures were there to compare
  Comparison comparison;
  // Per chosen direction in order: the report's main modes (largest share first), then the base's
  // main modes not yet shown.
  std::vector<CompareRow> rows;
  std::vector<std::string> notes;  // that the two runs' masses differ
};

constexpr double MASS_DIFFERENCE = 1.0;  // per cent between the runs' masses that a note tells

// The report's comparison with base. Nothing is compared when either survey lacks what
// SurveySettings::compare keeps.
BaselineView compare_with(const Baseline &base, const Survey &report);

// Every mode of both runs (compare.h: pair_every_mode), the pairs of the main modes among them as
// view has them, by the report's mode number; a mode of the base without a partner stands where its
// own number would among the report's, after a report's mode of that number. Empty when nothing
// was compared.
std::vector<ModeRow> every_mode(const BaselineView &view, const Survey &report);

}  // namespace modalyx
