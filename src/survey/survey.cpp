// What the passes tell the survey, and the arithmetic of its figures, done once.
#include "survey/survey.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "common/number_forms.h"
#include "common/report_layout.h"
#include "survey/forms.h"
#include "survey/near_zero.h"

namespace modalyx {
namespace {

constexpr double MAIN_SHARE = 10.0;              // per cent of a direction's mass that makes a mode a main mode
constexpr long long KEPT_FREQUENCIES = 1000000;  // eigenvalue rows whose frequency is kept, as many as rows counted
constexpr const char *AXES = "XYZ";              // the mass summary's directions of T1, T2 and T3
constexpr int FILE_MASS_LINES = 5;               // the lines of the mass summary that "mass.out" holds

// The first count words of a line.
std::vector<std::string> words_of(std::string_view line, std::size_t count) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (std::string_view word = next_word(line, at); !word.empty() && words.size() < count; word = next_word(line, at))
    words.emplace_back(word);
  return words;
}

// "1,000,000": a bound as the notes say it.
std::string grouped(long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

constexpr std::size_t NEGATIVE_NAMED = 5;  // negative masses named in their note; the others counted

// "negative T1 effective masses at modes 2, 4": the rows that take a running share back; the
// first NEGATIVE_NAMED of count by their modes.
std::string negative_note(int k, const std::vector<long long> &first, long long count) {
  std::string text =
      "negative T" + std::to_string(k + 1) + (count == 1 ? " effective mass at mode " : " effective masses at modes ");
  for (std::size_t i = 0; i < first.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(first[i]);
  if (count > static_cast<long long>(first.size()))
    text += " and " + std::to_string(count - static_cast<long long>(first.size())) + " more";
  return text;
}

// The share of mass that sum is, in per cent: divided first, so that masses near the top of the
// double range do not overflow on the way.
double share_of(double sum, double mass) { return sum / mass * 100.0; }

}  // namespace

std::optional<bool> Direction::reached() const {
  if (!known) return std::nullopt;
  return criterion.has_value();
}

std::optional<bool> Survey::criterion_reached() const {
  bool unknown = false;
  for (std::size_t k = 0; k < DIRECTIONS; ++k) {
    if (!settings.directions[k]) continue;
    std::optional<bool> one = directions[k].reached();
    if (!one)
      unknown = true;
    else if (!*one)
      return false;
  }
  if (unknown) return std::nullopt;
  return true;
}

bool Survey::no_sections() const {
  return std::none_of(sections.begin(), sections.end(),
                      [](Seen seen) { return seen == Seen::found || seen == Seen::cut; });
}

void SurveyReader::reset(const SurveySettings &settings) {
  *this = SurveyReader{};
  settings_ = settings;
  criterion_ = settings.criterion;
  seen_.fill(Seen::report_end);
}

void SurveyReader::section(int section, Seen seen, long bound) {
  seen_[static_cast<std::size_t>(section)] = seen;
  bound_[static_cast<std::size_t>(section)] = bound;
}

void SurveyReader::eigen_row(double frequency) {
  if (eigen_rows_ == 0) first_hz_ = frequency;
  last_hz_ = frequency;
  if (eigen_rows_ < KEPT_FREQUENCIES) eigen_hz_.push_back(frequency);
  ++eigen_rows_;
}

void SurveyReader::frequencies_full(int capacity) { frequency_capacity_ = capacity; }

// A page heading copied along ("1    BRACKET ... PAGE 9") is no row of the file.
void SurveyReader::pf_line_copied(const char *line) {
  if (begins_as_row(line)) ++pf_rows_;
}
void SurveyReader::pf_cut() { pf_cut_ = true; }
void SurveyReader::mem_cut() { mem_cut_ = true; }
void SurveyReader::mem_bound(long lines) { mem_bound_ = lines; }

void SurveyReader::pf_line(const char *line) {
  FedLine fed = pf_reader_.feed(line);
  if (fed.kind == ParticipationLine::row) pf_read_.push_back(fed.row);
}

bool SurveyReader::wants_pf_lines() const { return settings_.compare && !pf_reader_.ended(); }

// The pass read the line once: a row comes with its mode, masses and where they stand.
void SurveyReader::mem_line(const MemLine &line) {
  if (!line.is_row) {
    // The TOTAL row: "TOTAL" and the six sums; a word that is no number is NaN.
    if (!settings_.compare || mem_totals_) return;
    std::vector<std::string> words = words_of(line.text, MASS_VALUES + 1);
    if (words.empty() || words[0] != "TOTAL") return;
    ModeColumns totals;
    for (std::size_t c = 0; c < totals.size(); ++c) {
      double value = NONE;
      if (c + 1 < words.size() && !ends_word(read_number(words[c + 1].c_str(), &value, false))) value = NONE;
      totals[c] = value;
    }
    mem_totals_ = totals;
    return;
  }
  const mass_row &row = line.row;
  if (counted_.empty()) {
    // A row per mode, as a rule: room for as many rows as the eigenvalue table had, so that a run
    // of many modes does not spend its time growing the tables.
    auto expected = static_cast<std::size_t>(std::min(eigen_rows_, KEPT_FREQUENCIES));
    listed_.reserve(std::min(expected, static_cast<std::size_t>(LISTED_ROWS)));
    if (settings_.compare) counted_masses_.reserve(expected);
  }
  if (settings_.compare) counted_masses_.push_back(row.x);
  if (line.copied) {
    ++copied_rows_;
    copied_modes_.push_back(row.m);
  }
  counted_.push_back(Counted{row.m, {row.x[0], row.x[1], row.x[2]}});
  // The eigenvalue pass came first: the band is known for every row here.
  bool counts = in_band(row.m);
  for (std::size_t k = 0; counts && k < DIRECTIONS; ++k) mass_sum_[k] += row.x[k];
  if (listed_.size() >= static_cast<std::size_t>(LISTED_ROWS)) return;
  SurveyRow listed;
  listed.mode = row.m;
  // The six words exactly as the report prints them, whatever their length.
  for (std::size_t i = 0; i < MASS_VALUES; ++i) listed.masses[i].assign(line.words.begin[i], line.words.end[i]);
  listed_.push_back(std::move(listed));
}

void SurveyReader::mass_line(const char *line) {
  int index = mass_lines_++;
  if (std::strstr(line, "MASS AXIS SYSTEM") != nullptr) {
    axis_line_seen_ = true;
    return;
  }
  if (!axis_line_seen_) return;
  std::vector<std::string> words = words_of(line, 2);
  if (words.empty() || words[0].size() != 1) return;
  const char *axis = std::strchr(AXES, words[0][0]);
  if (axis == nullptr || words[0][0] == '\0') return;
  MassRow &row = mass_rows_[static_cast<std::size_t>(axis - AXES)];
  if (row.seen) return;
  row.seen = true;
  row.in_file = index < FILE_MASS_LINES;
  if (words.size() < 2) return;
  double value = 0;
  if (!ends_word(read_number(words[1].c_str(), &value, false))) return;
  row.known = true;
  row.mass = value;
  row.word = words[1];
}

void SurveyReader::solver(const char *name) { solver_ = name; }

void SurveyReader::pf_row(long long mode, const std::array<double, 6> &factors) {
  if (settings_.compare) pf_read_.push_back(ParticipationRow{mode, factors});
}

void SurveyReader::reference_masses(const std::array<double, 6> &masses) {
  axis_line_seen_ = true;
  reference_ = masses;
  for (std::size_t k = 0; k < DIRECTIONS; ++k) {
    MassRow &row = mass_rows_[k];
    row.seen = row.in_file = row.known = true;
    row.mass = masses[k];
    row.word = shortest(masses[k]);
  }
}

void SurveyReader::note(const char *text) { reader_notes_.emplace_back(text); }

void SurveyReader::convert(double mass, double *lbm, double *kg) const {
  *lbm = *kg = NONE;
  if (!std::isfinite(mass)) return;
  if (!settings_.units && foreign()) return;  // another solver's unit is not known
  UnitSystem system = settings_.units.value_or(UnitSystem::in_lbf_s);
  const UnitInfo &unit = unit_info(system);
  *kg = mass * unit.kg;
  // This solver's own figure: the report's mass unit times 386.04, as the mass summary's file says.
  *lbm = system == UnitSystem::in_lbf_s ? mass * G_TOTAL : *kg / KG_PER_LBM;
  if (!std::isfinite(*kg)) *kg = NONE;
  if (!std::isfinite(*lbm)) *lbm = NONE;
}

bool SurveyReader::wants_mass_lines() const {
  return axis_line_seen_ && std::any_of(mass_rows_.begin(), mass_rows_.end(), [](const MassRow &r) { return !r.seen; });
}

void SurveyReader::add_section_notes(Survey &s) const {
  struct Named {
    const char *what;
    const char *before;
    const char *after;
  };
  const std::array<Named, SECTIONS> named = {{{"eigenvalue table", "in the first ", ""},
                                              {"participation factor table", "in the ", " after the eigenvalue table"},
                                              {"effective-mass table", "in the first ", ""},
                                              {"mass summary", "in the first ", ""}}};
  for (std::size_t i = 0; i < SECTIONS; ++i) {
    const Named &n = named[i];
    if (seen_[i] == Seen::cut)
      s.notes.push_back(std::string("the report ends inside the ") + n.what);
    else if (seen_[i] == Seen::bound)
      s.notes.push_back(std::string("no ") + n.what + " found " + n.before + grouped(bound_[i]) + " lines" + n.after);
    else if (seen_[i] == Seen::report_end)
      s.notes.push_back(std::string("no ") + n.what + " found");
  }
}

// One note per file that lacks rows, saying what it holds.
void SurveyReader::add_file_notes(Survey &s) const {
  bool eigen = seen_[SECTION_EIGEN] == Seen::found;
  bool mem = seen_[SECTION_MEM] == Seen::found;
  std::string m = std::to_string(s.mem_rows);
  if (seen_[SECTION_PF] == Seen::found) {
    if (pf_cut_)
      s.notes.push_back("pf.out: the copy stopped at its limit of " + std::to_string(PF_COPY_ROWS) + " rows");
    else if (eigen && pf_rows_ < eigen_rows_)
      s.notes.push_back("pf.out holds " + std::to_string(pf_rows_) + " rows for " + std::to_string(eigen_rows_) +
                        " modes: the participation factor table stops at a line that is no row");
  }
  if (mem && mem_cut_) {
    if (copied_modes_.empty())
      s.notes.push_back("mem.out holds none of the " + m + " modes");
    else
      s.notes.push_back("mem.out holds modes " + std::to_string(copied_modes_.front()) + " to " +
                        std::to_string(copied_modes_.back()) + " of " + m);
  }
  if (mem) {
    // The joined tables take the rows of "mem.out" in order up to the first mode that has no
    // frequency kept for it; rows below mode 1 are passed over.
    long long limit = std::min<long long>(eigen_rows_, frequency_capacity_ > 0 ? frequency_capacity_ : eigen_rows_);
    long long joined = 0;
    long long first = 0;
    long long last = 0;
    bool stopped_at_capacity = false;
    for (long long mode : copied_modes_) {
      if (mode > limit) {
        stopped_at_capacity = frequency_capacity_ > 0 && mode > frequency_capacity_;
        break;
      }
      if (mode < 1) continue;
      if (joined++ == 0) first = mode;
      last = mode;
    }
    if (joined < s.mem_rows) {
      std::string text = joined == 0 ? "the joined tables hold none of the " + m + " modes"
                                     : "the joined tables hold modes " + std::to_string(first) + " to " +
                                           std::to_string(last) + " of " + m;
      if (stopped_at_capacity) text += ": frequencies are kept for " + std::to_string(frequency_capacity_) + " modes";
      s.notes.push_back(text);
    }
  }
  for (std::size_t k = 0; k < DIRECTIONS; ++k) {
    const MassRow &row = mass_rows_[k];
    if (seen_[SECTION_MASS] != Seen::found) break;
    if (row.seen && !row.in_file)
      s.notes.push_back(std::string("mass.out lacks the mass summary's ") + AXES[k] + " row");
  }
  if (s.mem_rows > LISTED_ROWS)
    s.notes.push_back("modes past row " + std::to_string(LISTED_ROWS) + " are counted but not listed");
  if (mem_bound_ > 0)
    s.notes.push_back("the effective-mass rows were counted in the first " + grouped(mem_bound_) +
                      " lines after its title only: no TOTAL line there");
}

// How many of the effective-mass rows the band counts, and how many it cannot judge.
void SurveyReader::add_band_notes(Survey &s) const {
  long long unknown = 0;
  for (const Counted &row : counted_) {
    if (in_band(row.mode))
      ++s.band_rows;
    else if (!std::isfinite(mode_hz(row.mode)))
      ++unknown;
  }
  s.notes.push_back("modes up to " + shortest(*settings_.max_hz) + " Hz: " + std::to_string(s.band_rows) + " of " +
                    std::to_string(s.mem_rows));
  // A band past the last mode extracted: the modes above it were never computed, so the band's
  // check cannot pass on them.
  if (eigen_rows_ > 0 && std::isfinite(last_hz_) && last_hz_ < *settings_.max_hz) {
    s.band_unextracted = last_hz_;
    s.notes.push_back("modes between " + fixed(last_hz_, 2) + " and " + shortest(*settings_.max_hz) +
                      " Hz were not extracted: the band's check is incomplete");
  }
  if (unknown > 0)
    s.notes.push_back(std::to_string(unknown) + (unknown == 1 ? " mode has" : " modes have") +
                      " no known frequency and " + (unknown == 1 ? "is" : "are") + " not counted in the band");
}

// The near-zero modes among those whose frequency is kept, the share of each direction's mass they
// carry (every row of theirs counted), and the notes that name them.
void SurveyReader::add_near_zero(Survey &s) const {
  std::vector<ModeFrequency> frequencies;
  frequencies.reserve(eigen_hz_.size());
  for (std::size_t i = 0; i < eigen_hz_.size(); ++i)
    frequencies.push_back(ModeFrequency{static_cast<long long>(i) + 1, eigen_hz_[i]});
  NearZeroModes found = find_near_zero(frequencies);
  if (found.modes.empty()) return;
  NearZero z;
  z.modes = found.modes;
  z.below_hz = found.below_hz;
  z.first_above_hz = found.first_above_hz;
  for (std::size_t k = 0; k < DIRECTIONS; ++k) {
    z.percent[k] = NONE;
    if (!s.directions[k].known) continue;
    double sum = 0;
    for (const Counted &row : counted_)
      if (std::binary_search(z.modes.begin(), z.modes.end(), row.mode)) sum += row.mass[k];
    double share = share_of(sum, mass_rows_[k].mass);
    if (std::isfinite(share)) z.percent[k] = share;
  }
  s.near_zero = z;
  s.notes.push_back(near_zero_sentence(s));
  for (int k = 0; k < DIRECTIONS; ++k) {
    std::string share_note = near_zero_share_sentence(s, k);
    if (!share_note.empty()) s.notes.push_back(share_note);
  }
}

void SurveyReader::work_out_direction(int k, Survey &s) const {
  auto index = static_cast<std::size_t>(k);
  Direction &d = s.directions[index];
  d.percent = d.mass_lbm = NONE;
  char axis = AXES[k];
  bool mem = seen_[SECTION_MEM] == Seen::found;
  bool summary = seen_[SECTION_MASS] == Seen::found;
  const MassRow &row = mass_rows_[index];
  bool mass_known = summary && row.known;
  double mass = row.mass;
  d.mass_kg = d.mass = NONE;
  if (mass_known) {
    d.mass_word = row.word;
    d.mass = mass;
    convert(mass, &d.mass_lbm, &d.mass_kg);
    if (std::isfinite(mass) && !std::isfinite(d.mass_lbm) && (settings_.units || !foreign())) {
      d.mass_lbm = NONE;
      s.notes.push_back(std::string("the ") + axis + " mass " + row.word +
                        " is too large to show in lbm: it is shown in the report's unit");
    }
  }
  // Another solver's report measures each direction against a mass of its own, not a summary.
  const char *summary_name = foreign() ? "total mass to measure against" : "mass summary";
  if (!mem && !summary) {
    d.why = std::string("no effective-mass table and no ") + summary_name;
  } else if (!mem) {
    d.why = "no effective-mass table";
  } else if (!summary) {
    d.why = std::string("no ") + summary_name;
  } else if (!row.seen) {
    d.why = std::string("the mass summary has no ") + axis + " row";
  } else if (!row.known) {
    d.why = std::string("the mass summary has no ") + axis + " mass";
  } else if (!std::isfinite(mass)) {
    d.why = std::string("the ") + axis + " mass is no finite number";
  } else if (!std::isfinite(mass_sum_[index])) {
    d.why = "the T" + std::to_string(k + 1) + " effective masses add up to no finite number";
  } else if (!(mass > 0)) {
    d.why = std::string("the ") + axis + " mass is " + mass_phrase(s, d.mass_lbm, d.mass, d.mass_word);
  } else if (!std::isfinite(share_of(mass_sum_[index], mass))) {
    d.why = "the T" + std::to_string(k + 1) + " share of the " + axis + " mass is no finite number";
  } else {
    d.known = true;
  }
  if (!d.known) {
    for (SurveyRow &r : s.rows) r.share[index] = NONE;
    return;
  }

  // One rule everywhere: the running share is sum / mass * 100, summed in table order. The
  // criterion is reached when the final share, a finite number, is at least the criterion, at the
  // first row from which the running share stays at or above it: with a negative mass (round-off)
  // a share may reach the criterion and fall below it again. Without one this is the first row
  // whose share reaches the criterion.
  d.percent = share_of(mass_sum_[index], mass);
  double sum = 0;
  // The rows' running shares count every row, as the table lists them; the figures of a band count
  // only the modes within it.
  double band_sum = 0;
  std::optional<Crossing> from;     // the first row of the last run of rows at or above the criterion
  std::vector<long long> negative;  // the first NEGATIVE_NAMED
  long long negatives = 0;
  for (std::size_t i = 0; i < counted_.size(); ++i) {
    sum += counted_[i].mass[index];
    double share = share_of(sum, mass);
    if (!std::isfinite(share)) share = NONE;
    if (i < s.rows.size()) s.rows[i].share[index] = share;
    if (!in_band(counted_[i].mode)) continue;
    if (counted_[i].mass[index] < 0 && negatives++ < static_cast<long long>(NEGATIVE_NAMED))
      negative.push_back(counted_[i].mode);
    band_sum += counted_[i].mass[index];
    share = share_of(band_sum, mass);
    if (!(std::isfinite(share) && share >= s.criterion)) {
      from.reset();
    } else if (!from) {
      long long mode = counted_[i].mode;
      from = Crossing{mode, mode_hz(mode), share, i};
    }
  }
  if (from && d.percent >= s.criterion) d.criterion = from;
  if (negatives > 0) s.notes.push_back(negative_note(k, negative, negatives));

  for (const Top &top : main_modes(index)) {
    double share = share_of(top.mass, mass);
    if (!(std::isfinite(share) && share > 0) || (!d.main.empty() && share < MAIN_SHARE)) break;
    d.main.push_back(MainMode{top.mode, mode_hz(top.mode), share});
  }
}

// Each mode's mass in the direction over its rows within the band, the largest MAIN_MODES, largest
// first; of equal masses the mode of the first row first. A mode the table lists more than once
// counts once, with the sum of its rows, as the running share counts them.
std::vector<SurveyReader::Top> SurveyReader::main_modes(std::size_t k) const {
  std::vector<Top> top;
  auto offer = [&top](const Top &mode) {
    auto at = std::find_if(top.begin(), top.end(), [&](const Top &t) { return t.mass < mode.mass; });
    if (at - top.begin() >= MAIN_MODES) return;
    top.insert(at, mode);
    if (top.size() > static_cast<std::size_t>(MAIN_MODES)) top.pop_back();
  };
  // Modes in ascending order, as reports print them, are each one row.
  bool ascending = std::adjacent_find(counted_.begin(), counted_.end(), [](const Counted &a, const Counted &b) {
                     return a.mode >= b.mode;
                   }) == counted_.end();
  std::vector<Top> modes;                            // else each mode's sum, in the order of first rows
  std::unordered_map<long long, std::size_t> place;  // by mode
  for (const Counted &row : counted_) {
    if (!in_band(row.mode)) continue;
    if (ascending) {
      offer(Top{row.mode, row.mass[k]});
      continue;
    }
    auto found = place.emplace(row.mode, modes.size());
    if (found.second)
      modes.push_back(Top{row.mode, row.mass[k]});
    else
      modes[found.first->second].mass += row.mass[k];
  }
  for (const Top &mode : modes) offer(mode);
  return top;
}

bool SurveyReader::in_band(long long m) const {
  if (!settings_.max_hz) return true;
  double hz = mode_hz(m);
  return std::isfinite(hz) && hz <= *settings_.max_hz;
}

double SurveyReader::mode_hz(long long m) const {
  if (m < 1 || m > static_cast<long long>(eigen_hz_.size())) return NONE;
  return eigen_hz_[static_cast<std::size_t>(m - 1)];
}

Survey SurveyReader::finish() {
  Survey s;
  s.finished = true;
  s.criterion = criterion_;
  s.settings = settings_;
  s.sections = seen_;
  s.eigen_rows = eigen_rows_;
  s.first_hz = eigen_rows_ > 0 ? first_hz_ : NONE;
  s.last_hz = eigen_rows_ > 0 ? last_hz_ : NONE;
  s.mem_rows = static_cast<long long>(counted_.size());
  s.rows = std::move(listed_);
  listed_.clear();
  for (SurveyRow &row : s.rows) row.hz = mode_hz(row.mode);

  add_section_notes(s);
  const MassRow &z = mass_rows_[2];
  bool summary = seen_[SECTION_MASS] == Seen::found;
  s.solver = solver_;
  s.mass_lbm = s.mass_kg = s.mass = NONE;
  if (settings_.units || !foreign()) s.mass_unit = unit_info(settings_.units.value_or(UnitSystem::in_lbf_s)).mass_unit;
  if (summary && z.known) {
    s.mass_word = z.word;
    s.mass = z.mass;
    convert(z.mass, &s.mass_lbm, &s.mass_kg);
  }
  s.notes.insert(s.notes.end(), reader_notes_.begin(), reader_notes_.end());
  if (!foreign() && settings_.units && *settings_.units != UnitSystem::in_lbf_s)
    s.notes.emplace_back("mass.out, fn_mem_u.out and fn_mem_386.out assume inch, pound-force, second units");
  if (summary && z.seen && !z.known) s.notes.emplace_back("the mass summary's last line has no mass");
  if (summary && !axis_line_seen_) s.notes.emplace_back("the mass summary has no MASS AXIS SYSTEM line");
  for (std::size_t k = 0; summary && axis_line_seen_ && k < DIRECTIONS; ++k)
    if (!mass_rows_[k].seen) s.notes.push_back(std::string("the mass summary has no ") + AXES[k] + " row");
  // A title found without a row under it is likely a text that merely holds the words.
  if (seen_[SECTION_EIGEN] == Seen::found && eigen_rows_ == 0) s.notes.emplace_back("the eigenvalue table has no rows");
  if (seen_[SECTION_MEM] == Seen::found && s.mem_rows == 0)
    s.notes.emplace_back("the effective-mass table has no rows");
  if (seen_[SECTION_EIGEN] == Seen::found && seen_[SECTION_MEM] == Seen::found && eigen_rows_ != s.mem_rows)
    s.notes.push_back(std::to_string(eigen_rows_) + " eigenvalue rows, " + std::to_string(s.mem_rows) +
                      " effective-mass rows");
  // The files whose rows the notes count are this solver's: another's report gets none of them.
  if (!foreign()) add_file_notes(s);
  if (settings_.max_hz) add_band_notes(s);
  for (int k = 0; k < DIRECTIONS; ++k) work_out_direction(k, s);
  add_near_zero(s);
  if (settings_.compare) s.compare = compare_run(s);
  return s;
}

// Each mode once: those of the effective-mass table in its order (the first row of a number
// counts), then those only the participation table has.
CompareRun SurveyReader::compare_run(const Survey &s) const {
  CompareRun run;
  std::map<long long, std::size_t> by_mode;  // index into run.modes
  for (std::size_t i = 0; i < counted_.size(); ++i) {
    if (!by_mode.emplace(counted_[i].mode, run.modes.size()).second) continue;
    CompareMode m;
    m.mode = counted_[i].mode;
    m.hz = mode_hz(m.mode);
    m.effective_mass = counted_masses_[i];
    run.modes.push_back(m);
  }
  for (const ParticipationRow &row : pf_read_) {
    auto found = by_mode.find(row.mode);
    if (found == by_mode.end()) {
      found = by_mode.emplace(row.mode, run.modes.size()).first;
      CompareMode m;
      m.mode = row.mode;
      m.hz = mode_hz(m.mode);
      m.effective_mass.fill(NONE);
      run.modes.push_back(m);
    }
    CompareMode &m = run.modes[found->second];
    if (!m.participation) m.participation = row.factors;
  }
  run.totals.fill(NONE);
  if (mem_totals_) run.totals = *mem_totals_;
  // Another solver gives the mass each column is measured against: a direction the modes hardly
  // move has a TOTAL near zero, which would make its round-off weigh as much as the others.
  if (reference_) run.totals = *reference_;
  for (std::size_t k = 0; k < DIRECTIONS; ++k) {
    for (const MainMode &main : s.directions[k].main) run.main_modes[k].push_back(main.mode);
    const MassRow &row = mass_rows_[k];
    run.mass[k] = seen_[SECTION_MASS] == Seen::found && row.known ? row.mass : NONE;
  }
  // The modes the survey found near zero: one rule for the plot, the notes and the pairing.
  if (s.near_zero) run.near_zero = s.near_zero->modes;
  return run;
}

}  // namespace modalyx
