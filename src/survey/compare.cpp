// The pairing of the modes of a base run and a report.
#include "survey/compare.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

#include "common/number_forms.h"

namespace modalyx {

namespace {

// The root of an effective mass; a negative one (round-off about zero) carries none.
double root(double mass) {
  if (std::isnan(mass)) return NONE;
  return mass > 0 ? std::sqrt(mass) : 0.0;
}

bool usable_total(double total) { return std::isfinite(total) && total > 0; }

// A mode's value in column c: the root of its effective mass, which weighs it by the mass it
// carries whatever the eigenvectors' normalisation, signed as its participation factor when both
// modes have factors; the factor itself where the effective mass is no usable number.
double column_value(const CompareMode &m, std::size_t c, bool signed_factors) {
  double magnitude = root(m.effective_mass[c]);
  if (!signed_factors) return magnitude;
  double factor = (*m.participation)[c];
  if (!std::isfinite(factor)) return NONE;
  if (!std::isfinite(magnitude)) return factor;
  return std::copysign(magnitude, factor);
}

// A mode of a run by its number: the first row of that number.
std::map<long long, std::size_t> by_number(const CompareRun &run) {
  std::map<long long, std::size_t> index;
  for (std::size_t i = 0; i < run.modes.size(); ++i) index.emplace(run.modes[i].mode, i);
  return index;
}

// A mode that may stand in a pair: a frequency above 0 Hz and not near-zero in its run.
bool pairable(const CompareRun &run, const CompareMode &m) {
  return std::isfinite(m.hz) && m.hz > 0 && !among(run.near_zero, m.mode);
}

double change_percent(double base_hz, double hz) { return 100.0 * (hz - base_hz) / base_hz; }

bool within_factor(double a, double b) {
  double low = std::min(a, b);
  double high = std::max(a, b);
  return high <= PAIR_FREQUENCY_FACTOR * low;
}

struct Candidate {
  std::size_t base;    // index into the base's modes
  std::size_t report;  // index into the report's modes
  ModePair pair;
  long long likeness_key;  // likeness to nine decimals: round-off never decides between two equals
};

// The main modes of a run in the chosen directions that take part: each once, by index.
std::vector<std::size_t> seekers(const CompareRun &run, const std::map<long long, std::size_t> &index,
                                 const std::array<bool, COMPARE_DIRECTIONS> &directions,
                                 std::vector<long long> &unpaired) {
  std::vector<std::size_t> out;
  for (int k = 0; k < COMPARE_DIRECTIONS; ++k) {
    if (!directions[static_cast<std::size_t>(k)]) continue;
    for (long long mode : run.main_modes[static_cast<std::size_t>(k)]) {
      if (among(unpaired, mode)) continue;
      auto at = index.find(mode);
      if (at != index.end()) {
        const CompareMode &m = run.modes[at->second];
        bool at_or_below_zero = std::isfinite(m.hz) ? m.hz <= 0 : m.hz < 0;
        if (at_or_below_zero || among(run.near_zero, mode)) continue;
        out.push_back(at->second);
      }
      unpaired.push_back(mode);  // until a pair is taken
    }
  }
  return out;
}

}  // namespace

bool among(const std::vector<long long> &modes, long long mode) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

double mode_likeness(const CompareMode &a, const ModeColumns &a_totals, const CompareMode &b,
                     const ModeColumns &b_totals) {
  bool signed_factors = a.participation.has_value() && b.participation.has_value();
  ModeColumns u{};
  ModeColumns v{};
  double most = 0;
  for (std::size_t c = 0; c < u.size(); ++c) {
    if (!usable_total(a_totals[c]) || !usable_total(b_totals[c])) continue;
    double x = column_value(a, c, signed_factors) / std::sqrt(a_totals[c]);
    double y = column_value(b, c, signed_factors) / std::sqrt(b_totals[c]);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    u[c] = x;
    v[c] = y;
    most = std::max({most, std::fabs(x), std::fabs(y)});
  }
  if (most == 0) return 0;
  // Both scaled by one factor, so that no square overflows and their magnitudes still compare.
  double difference = 0;  // |u - v|²
  double sum = 0;         // |u + v|²
  double norms = 0;       // |u|² + |v|²
  for (std::size_t c = 0; c < u.size(); ++c) {
    double x = u[c] / most;
    double y = v[c] / most;
    difference += (x - y) * (x - y);
    sum += (x + y) * (x + y);
    norms += x * x + y * y;
  }
  return std::clamp(1 - std::min(difference, sum) / norms, 0.0, 1.0);
}

Comparison compare_runs(const CompareRun &base, const CompareRun &report,
                        const std::array<bool, COMPARE_DIRECTIONS> &directions) {
  Comparison out;
  auto base_index = by_number(base);
  auto report_index = by_number(report);
  std::vector<std::size_t> base_seekers = seekers(base, base_index, directions, out.gone_modes);
  std::vector<std::size_t> report_seekers = seekers(report, report_index, directions, out.new_modes);

  std::vector<Candidate> order;
  auto consider = [&](std::size_t b, std::size_t r) {
    const CompareMode &bm = base.modes[b];
    const CompareMode &rm = report.modes[r];
    if (!within_factor(bm.hz, rm.hz) || !pairable(base, bm) || !pairable(report, rm)) return;
    if (base_index.at(bm.mode) != b || report_index.at(rm.mode) != r) return;  // a repeated number
    double likeness = mode_likeness(bm, base.totals, rm, report.totals);
    if (likeness < PAIR_LIKENESS) return;
    ModePair pair{bm.mode, rm.mode, bm.hz, rm.hz, change_percent(bm.hz, rm.hz), likeness};
    order.push_back(Candidate{b, r, pair, std::llround(likeness * 1e9)});
  };
  for (std::size_t b : base_seekers) {
    for (std::size_t r = 0; r < report.modes.size(); ++r) consider(b, r);
  }
  std::vector<bool> base_seeks(base.modes.size(), false);
  for (std::size_t b : base_seekers) base_seeks[b] = true;
  for (std::size_t r : report_seekers) {
    for (std::size_t b = 0; b < base.modes.size(); ++b) {
      if (!base_seeks[b]) consider(b, r);  // else looked at from the base's side
    }
  }

  std::sort(order.begin(), order.end(), [](const Candidate &x, const Candidate &y) {
    if (x.likeness_key != y.likeness_key) return x.likeness_key > y.likeness_key;
    double dx = std::fabs(x.pair.frequency_change_percent);
    double dy = std::fabs(y.pair.frequency_change_percent);
    if (dx != dy) return dx < dy;
    if (x.pair.mode != y.pair.mode) return x.pair.mode < y.pair.mode;
    return x.pair.base_mode < y.pair.base_mode;
  });

  std::vector<bool> base_taken(base.modes.size(), false);
  std::vector<bool> report_taken(report.modes.size(), false);
  for (const Candidate &c : order) {
    if (base_taken[c.base] || report_taken[c.report]) continue;
    base_taken[c.base] = report_taken[c.report] = true;
    out.pairs.push_back(c.pair);
  }
  std::sort(out.pairs.begin(), out.pairs.end(), [](const ModePair &x, const ModePair &y) {
    return x.mode != y.mode ? x.mode < y.mode : x.base_mode < y.base_mode;
  });

  auto drop_paired = [](std::vector<long long> &unpaired, const std::vector<ModePair> &pairs, bool base_side) {
    unpaired.erase(std::remove_if(unpaired.begin(), unpaired.end(),
                                  [&](long long mode) {
                                    return std::any_of(pairs.begin(), pairs.end(), [&](const ModePair &p) {
                                      return (base_side ? p.base_mode : p.mode) == mode;
                                    });
                                  }),
                   unpaired.end());
    std::sort(unpaired.begin(), unpaired.end());
  };
  drop_paired(out.gone_modes, out.pairs, true);
  drop_paired(out.new_modes, out.pairs, false);
  return out;
}

}  // namespace modalyx
