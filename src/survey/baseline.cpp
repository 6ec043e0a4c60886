// The comparison of a report with its baseline as the writers show it.
#include "survey/baseline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "common/number_forms.h"
#include "survey/forms.h"

namespace modalyx {
namespace {

const CompareMode *find_mode(const CompareRun &run, long long mode) {
  auto at = std::find_if(run.modes.begin(), run.modes.end(), [&](const CompareMode &m) { return m.mode == mode; });
  return at == run.modes.end() ? nullptr : &*at;
}

// The partner of a mode of the report (base_side false) or of the base in the pairs, if any.
std::optional<long long> partner_of(const Comparison &c, long long mode, bool base_side) {
  auto at = std::find_if(c.pairs.begin(), c.pairs.end(),
                         [&](const ModePair &p) { return (base_side ? p.base_mode : p.mode) == mode; });
  if (at == c.pairs.end()) return std::nullopt;
  return base_side ? at->mode : at->base_mode;
}

// A mode's frequency and its share of the run's own mass in direction k.
void mode_figures(const CompareRun &run, long long mode, std::size_t k, double *hz, double *percent) {
  *hz = *percent = NONE;
  const CompareMode *m = find_mode(run, mode);
  if (m == nullptr) return;
  *hz = m->hz;
  double share = m->effective_mass[k] / run.mass[k] * 100.0;
  if (std::isfinite(share)) *percent = share;
}

// True when the run has what pairing reads: modes of its effective-mass or participation table and
// a TOTAL row to weigh their columns by.
bool pairing_basis(const CompareRun &run) {
  return !run.modes.empty() && std::any_of(run.totals.begin(), run.totals.end(),
                                           [](double total) { return total > 0 && std::isfinite(total); });
}

// The runs' basis for pairing, as compare_with judges it.
bool both_have_basis(const CompareRun &b, const CompareRun &r) { return pairing_basis(b) && pairing_basis(r); }

// A mode's frequency and its shares of the run's own mass in every direction.
void every_figure(const CompareRun &run, const CompareMode &m, double *hz,
                  std::array<double, COMPARE_DIRECTIONS> *percent) {
  *hz = m.hz;
  for (std::size_t k = 0; k < COMPARE_DIRECTIONS; ++k) {
    double share = m.effective_mass[k] / run.mass[k] * 100.0;
    (*percent)[k] = std::isfinite(share) ? share : NONE;
  }
}

// How a mode without a partner stands: near-zero or at or below 0 Hz, it takes no part.
Partnered unpaired(const CompareRun &run, const CompareMode &m, Partnered otherwise) {
  bool at_or_below_zero = std::isfinite(m.hz) && m.hz <= 0;
  return at_or_below_zero || among(run.near_zero, m.mode) ? Partnered::not_paired : otherwise;
}

}  // namespace

BaselineView compare_with(const Baseline &base, const Survey &report) {
  BaselineView view;
  view.base = &base;
  if (!base.survey.finished || !report.finished || !base.survey.compare || !report.compare) return view;
  view.compared = true;
  const CompareRun &b = *base.survey.compare;
  const CompareRun &r = *report.compare;
  std::array<bool, COMPARE_DIRECTIONS> chosen = report.settings.directions;
  view.comparison = compare_runs(b, r, chosen);
  // Without the tables pairing reads, every main mode would be called new or gone: say instead that
  // none could be paired.
  bool basis = both_have_basis(b, r);
  if (!basis) {
    view.comparison = Comparison{};
    view.notes.push_back(std::string("no mode could be paired: the ") + (pairing_basis(b) ? "report" : "base") +
                         " has no effective-mass table with a TOTAL row");
  }
  const Comparison &c = view.comparison;

  for (std::size_t k = 0; k < COMPARE_DIRECTIONS; ++k) {
    if (!chosen[k]) continue;
    auto add = [&](std::optional<long long> base_mode, std::optional<long long> mode) {
      CompareRow row;
      row.direction = static_cast<int>(k);
      row.base_mode = base_mode;
      row.mode = mode;
      row.base_hz = row.base_percent = row.hz = row.percent = NONE;
      if (base_mode) mode_figures(b, *base_mode, k, &row.base_hz, &row.base_percent);
      if (mode) mode_figures(r, *mode, k, &row.hz, &row.percent);
      row.frequency_change_percent = row.likeness = NONE;
      if (!basis) {
        row.partnered = Partnered::no_basis;
      } else if (base_mode && mode) {
        auto pair = std::find_if(c.pairs.begin(), c.pairs.end(),
                                 [&](const ModePair &p) { return p.base_mode == *base_mode && p.mode == *mode; });
        if (pair != c.pairs.end()) {
          row.frequency_change_percent = pair->frequency_change_percent;
          row.likeness = pair->likeness;
        }
      } else if (mode) {
        row.partnered = among(c.new_modes, *mode) ? Partnered::added : Partnered::not_paired;
      } else {
        row.partnered = among(c.gone_modes, *base_mode) ? Partnered::gone : Partnered::not_paired;
      }
      view.rows.push_back(row);
    };
    for (long long mode : r.main_modes[k]) add(partner_of(c, mode, false), mode);
    for (long long base_mode : b.main_modes[k]) {
      bool shown = std::any_of(view.rows.begin(), view.rows.end(), [&](const CompareRow &row) {
        return row.direction == static_cast<int>(k) && row.base_mode == base_mode;
      });
      if (!shown) add(base_mode, partner_of(c, base_mode, true));
    }
  }

  // Each run's shares are of its own mass: a different mass makes them speak of different things.
  double mass = r.mass[2];
  double base_mass = b.mass[2];
  double difference = (mass - base_mass) / base_mass * 100.0;
  // Another solver's mass without --units is in a unit unknown: it is no figure to set against a
  // mass whose unit is known.
  bool one_unit_unknown = report.mass_unit.empty() != base.survey.mass_unit.empty();
  if (one_unit_unknown && std::isfinite(difference) && base_mass > 0) {
    view.notes.push_back("the total masses are not compared, one being in a unit unknown (" +
                         mass_phrase(report, report.mass_lbm, report.mass, report.mass_word) + ", base " +
                         mass_phrase(base.survey, base.survey.mass_lbm, base.survey.mass, base.survey.mass_word) +
                         "): each run's shares are of its own mass");
  } else if (std::isfinite(difference) && base_mass > 0 && std::fabs(difference) > MASS_DIFFERENCE) {
    view.notes.push_back("the total mass differs from the base's by " + std::string(difference > 0 ? "+" : "") +
                         fixed(difference, 1) + " % (" +
                         mass_phrase(report, report.mass_lbm, report.mass, report.mass_word) + ", base " +
                         mass_phrase(base.survey, base.survey.mass_lbm, base.survey.mass, base.survey.mass_word) +
                         "): each run's shares are of its own mass");
  }
  return view;
}

std::vector<ModeRow> every_mode(const BaselineView &view, const Survey &report) {
  std::vector<ModeRow> rows;
  if (!view.compared) return rows;
  const CompareRun &b = *view.base->survey.compare;
  const CompareRun &r = *report.compare;
  bool basis = both_have_basis(b, r);
  std::vector<ModePair> pairs = basis ? pair_every_mode(b, r, view.comparison) : std::vector<ModePair>{};
  std::map<long long, const ModePair *> by_mode;
  std::map<long long, const ModePair *> by_base_mode;
  for (const ModePair &p : pairs) {
    by_mode.emplace(p.mode, &p);
    by_base_mode.emplace(p.base_mode, &p);
  }
  std::map<long long, const CompareMode *> base_modes;  // the first of each number
  for (const CompareMode &m : b.modes) base_modes.emplace(m.mode, &m);
  const std::array<bool, COMPARE_DIRECTIONS> &chosen = report.settings.directions;
  auto start = [&](ModeRow &row) {
    row.hz = row.base_hz = row.frequency_change_percent = row.likeness = NONE;
    row.percent.fill(NONE);
    row.base_percent.fill(NONE);
  };
  auto mark_main = [&](ModeRow &row) {
    for (std::size_t k = 0; k < COMPARE_DIRECTIONS; ++k)
      row.main[k] = chosen[k] && ((row.mode && among(r.main_modes[k], *row.mode)) ||
                                  (row.base_mode && among(b.main_modes[k], *row.base_mode)));
  };
  std::set<long long> seen;  // the report's mode numbers, each once
  for (const CompareMode &m : r.modes) {
    if (!seen.insert(m.mode).second) continue;
    ModeRow row;
    start(row);
    row.mode = m.mode;
    every_figure(r, m, &row.hz, &row.percent);
    auto pair = by_mode.find(m.mode);
    if (pair != by_mode.end()) {
      row.base_mode = pair->second->base_mode;
      every_figure(b, *base_modes.at(pair->second->base_mode), &row.base_hz, &row.base_percent);
      row.frequency_change_percent = pair->second->frequency_change_percent;
      row.likeness = pair->second->likeness;
    } else {
      row.partnered = basis ? unpaired(r, m, Partnered::added) : Partnered::no_basis;
    }
    mark_main(row);
    rows.push_back(row);
  }
  for (const auto &[number, m] : base_modes) {
    if (by_base_mode.count(number) != 0) continue;
    ModeRow row;
    start(row);
    row.base_mode = number;
    every_figure(b, *m, &row.base_hz, &row.base_percent);
    row.partnered = basis ? unpaired(b, *m, Partnered::gone) : Partnered::no_basis;
    mark_main(row);
    rows.push_back(row);
  }
  // By the report's mode, a base mode alone by its own number, after the report's mode of that number.
  std::stable_sort(rows.begin(), rows.end(), [](const ModeRow &x, const ModeRow &y) {
    long long kx = x.mode ? *x.mode : *x.base_mode;
    long long ky = y.mode ? *y.mode : *y.base_mode;
    if (kx != ky) return kx < ky;
    return x.mode.has_value() && !y.mode.has_value();
  });
  return rows;
}

}  // namespace modalyx
