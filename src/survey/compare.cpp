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

namespace {

// The candidate pairs of two runs and their taking, one to one, in one order for every caller.
class Pairing {
 public:
  Pairing(const CompareRun &base, const CompareRun &report)
      : base_(base),
        report_(report),
        base_index_(by_number(base)),
        report_index_(by_number(report)),
        base_taken_(base.modes.size(), false),
        report_taken_(report.modes.size(), false) {}

  const std::map<long long, std::size_t> &base_index() const { return base_index_; }
  const std::map<long long, std::size_t> &report_index() const { return report_index_; }

  // Offers base mode b with report mode r (indices): a candidate when both may stand in a pair,
  // their frequencies are within PAIR_FREQUENCY_FACTOR and they are alike enough.
  void consider(std::size_t b, std::size_t r) {
    const CompareMode &bm = base_.modes[b];
    const CompareMode &rm = report_.modes[r];
    if (!within_factor(bm.hz, rm.hz) || !pairable(base_, bm) || !pairable(report_, rm)) return;
    if (base_index_.at(bm.mode) != b || report_index_.at(rm.mode) != r) return;  // a repeated number
    double likeness = mode_likeness(bm, base_.totals, rm, report_.totals);
    if (likeness < PAIR_LIKENESS) return;
    ModePair pair{bm.mode, rm.mode, bm.hz, rm.hz, change_percent(bm.hz, rm.hz), likeness};
    order_.push_back(Candidate{b, r, pair, std::llround(likeness * 1e9)});
  }

  // Marks a pair taken already, so that neither of its modes is taken again.
  void taken(const ModePair &pair) {
    base_taken_[base_index_.at(pair.base_mode)] = true;
    report_taken_[report_index_.at(pair.mode)] = true;
  }
  bool base_taken(std::size_t b) const { return base_taken_[b]; }
  bool report_taken(std::size_t r) const { return report_taken_[r]; }

  // Takes the candidates one to one: highest likeness first (to nine decimals), then the smaller
  // frequency change, then the lower mode number of the report, then of the base. Appends them to
  // pairs, which is then by the report's mode number.
  void take(std::vector<ModePair> &pairs) {
    std::sort(order_.begin(), order_.end(), [](const Candidate &x, const Candidate &y) {
      if (x.likeness_key != y.likeness_key) return x.likeness_key > y.likeness_key;
      double dx = std::fabs(x.pair.frequency_change_percent);
      double dy = std::fabs(y.pair.frequency_change_percent);
      if (dx != dy) return dx < dy;
      if (x.pair.mode != y.pair.mode) return x.pair.mode < y.pair.mode;
      return x.pair.base_mode < y.pair.base_mode;
    });
    for (const Candidate &c : order_) {
      if (base_taken_[c.base] || report_taken_[c.report]) continue;
      base_taken_[c.base] = report_taken_[c.report] = true;
      pairs.push_back(c.pair);
    }
    order_.clear();
    std::sort(pairs.begin(), pairs.end(), [](const ModePair &x, const ModePair &y) {
      return x.mode != y.mode ? x.mode < y.mode : x.base_mode < y.base_mode;
    });
  }

 private:
  const CompareRun &base_;
  const CompareRun &report_;
  std::map<long long, std::size_t> base_index_;
  std::map<long long, std::size_t> report_index_;
  std::vector<bool> base_taken_;
  std::vector<bool> report_taken_;
  std::vector<Candidate> order_;
};

}  // namespace

Comparison compare_runs(const CompareRun &base, const CompareRun &report,
                        const std::array<bool, COMPARE_DIRECTIONS> &directions) {
  Comparison out;
  Pairing pairing(base, report);
  std::vector<std::size_t> base_seekers = seekers(base, pairing.base_index(), directions, out.gone_modes);
  std::vector<std::size_t> report_seekers = seekers(report, pairing.report_index(), directions, out.new_modes);

  for (std::size_t b : base_seekers) {
    for (std::size_t r = 0; r < report.modes.size(); ++r) pairing.consider(b, r);
  }
  std::vector<bool> base_seeks(base.modes.size(), false);
  for (std::size_t b : base_seekers) base_seeks[b] = true;
  for (std::size_t r : report_seekers) {
    for (std::size_t b = 0; b < base.modes.size(); ++b) {
      if (!base_seeks[b]) pairing.consider(b, r);  // else looked at from the base's side
    }
  }
  pairing.take(out.pairs);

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

std::vector<ModePair> pair_every_mode(const CompareRun &base, const CompareRun &report, const Comparison &main) {
  Pairing pairing(base, report);
  std::vector<ModePair> pairs = main.pairs;
  for (const ModePair &pair : pairs) pairing.taken(pair);
  // The report's modes by frequency, so that each base mode looks only at those within reach.
  std::vector<std::size_t> by_hz;
  for (std::size_t r = 0; r < report.modes.size(); ++r)
    if (!pairing.report_taken(r) && pairable(report, report.modes[r])) by_hz.push_back(r);
  std::sort(by_hz.begin(), by_hz.end(),
            [&](std::size_t x, std::size_t y) { return report.modes[x].hz < report.modes[y].hz; });
  for (std::size_t b = 0; b < base.modes.size(); ++b) {
    const CompareMode &bm = base.modes[b];
    if (pairing.base_taken(b) || !pairable(base, bm)) continue;
    // A little wider than the factor, which consider() checks as compare_runs does.
    double reach = PAIR_FREQUENCY_FACTOR * (1 + 1e-9);
    auto from = std::lower_bound(by_hz.begin(), by_hz.end(), bm.hz / reach,
                                 [&](std::size_t r, double hz) { return report.modes[r].hz < hz; });
    for (auto at = from; at != by_hz.end() && report.modes[*at].hz <= bm.hz * reach; ++at) pairing.consider(b, *at);
  }
  pairing.take(pairs);
  return pairs;
}

}  // namespace modalyx
