// The survey's state, what the passes feed it, and the arithmetic of its figures, done once.
#include "survey/survey.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "extract/extract.h"
#include "extract/number_forms.h"
#include "tables/mass_tables.h"

namespace modalyx {

bool survey_reads_on = false;
bool survey_done = false;
double criterion = 90.0;

std::array<Seen, SECTIONS> section_seen{};
long long eigen_rows = 0;
double first_hz = 0;
double last_hz = 0;
long long mem_rows = 0;
bool mass_known = false;
double mass_lbm = 0;
std::array<direction_figures, DIRECTIONS> directions{};

int kept_rows = 0;
std::array<long long, SURVEY_MODES> kept_mode{};
std::array<std::array<std::array<char, MASS_WORD_SIZE>, MASS_COLUMNS>, SURVEY_MODES> kept_words{};
std::array<double, SURVEY_MODES> kept_hz{};
std::array<std::array<double, DIRECTIONS>, SURVEY_MODES> kept_cumulative{};

int note_count = 0;
std::array<std::array<char, NOTE_SIZE>, MOST_NOTES> notes{};

namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
constexpr double MAIN_SHARE = 10.0;  // per cent of a direction's mass that makes a mode a main mode
constexpr const char *AXES = "XYZ";  // the mass summary's directions of T1, T2 and T3

std::array<long, SECTIONS> section_bound{};
std::array<double, SURVEY_MODES> eigen_hz{};  // frequencies of the first eigenvalue rows
std::array<double, DIRECTIONS> mass_sum{};    // every row's T1, T2, T3 summed
std::array<double, DIRECTIONS> summary_mass{};
std::array<bool, DIRECTIONS> summary_known{};
// The largest masses of each direction over every row, largest first, for the main modes.
std::array<std::array<long long, MAIN_MODES>, DIRECTIONS> top_mode{};
std::array<std::array<double, MAIN_MODES>, DIRECTIONS> top_mass{};
std::array<int, DIRECTIONS> top_count{};
bool pf_cut = false;
bool mem_cut = false;
long long copied_rows = 0;  // rows that went to "mem.out"
long long copied_first = 0;
long long copied_last = 0;

void keep_top(int k, long long mode, double mass) {
  auto &modes = top_mode[static_cast<std::size_t>(k)];
  auto &masses = top_mass[static_cast<std::size_t>(k)];
  int &count = top_count[static_cast<std::size_t>(k)];
  int at = count;
  while (at > 0 && masses[static_cast<std::size_t>(at - 1)] < mass) --at;
  if (at >= MAIN_MODES) return;
  for (int i = (count < MAIN_MODES ? count : MAIN_MODES - 1); i > at; --i) {
    modes[static_cast<std::size_t>(i)] = modes[static_cast<std::size_t>(i - 1)];
    masses[static_cast<std::size_t>(i)] = masses[static_cast<std::size_t>(i - 1)];
  }
  modes[static_cast<std::size_t>(at)] = mode;
  masses[static_cast<std::size_t>(at)] = mass;
  if (count < MAIN_MODES) ++count;
}

// The word of the row in its first size - 1 characters; a longer word as its value's shortest form.
void keep_words(const char *line, const mass_row &row,
                std::array<std::array<char, MASS_WORD_SIZE>, MASS_COLUMNS> &out) {
  const char *p = line;
  for (int word = 0; word <= MASS_COLUMNS; ++word) {
    while (is_space(*p)) ++p;
    const char *start = p;
    while (*p != '\0' && !is_space(*p)) ++p;
    if (word == 0) continue;
    auto &kept = out[static_cast<std::size_t>(word - 1)];
    auto length = static_cast<std::size_t>(p - start);
    if (length < kept.size()) {
      std::memcpy(kept.data(), start, length);
      kept[length] = '\0';
    } else {
      format_shortest(kept.data(), kept.size(), row.x[static_cast<std::size_t>(word - 1)]);
    }
  }
}

void add_note(const char *text) {
  if (note_count >= MOST_NOTES) return;
  auto &note = notes[static_cast<std::size_t>(note_count++)];
  std::snprintf(note.data(), note.size(), "%s", text);
}

// "1,000,000": a bound as the notes say it.
void grouped(char *out, std::size_t size, long value) {
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%ld", value);
  std::size_t at = 0;
  for (int i = 0; i < n && at + 1 < size; ++i) {
    if (i > 0 && (n - i) % 3 == 0 && at + 2 < size) out[at++] = ',';
    out[at++] = digits[i];
  }
  out[at] = '\0';
}

// "no mass summary found", "no eigenvalue table found in the first 2,000,000 lines".
void note_section(int section, const char *what, const char *before, const char *after) {
  Seen seen = section_seen[static_cast<std::size_t>(section)];
  if (seen == Seen::found) return;
  std::array<char, NOTE_SIZE> text{};
  if (seen == Seen::cut) {
    std::snprintf(text.data(), text.size(), "the report ends inside the %s", what);
  } else if (seen == Seen::bound) {
    char bound[32];
    grouped(bound, sizeof bound, section_bound[static_cast<std::size_t>(section)]);
    std::snprintf(text.data(), text.size(), "no %s found %s%s lines%s", what, before, bound, after);
  } else {
    std::snprintf(text.data(), text.size(), "no %s found", what);
  }
  add_note(text.data());
}

void work_out_direction(int k) {
  auto index = static_cast<std::size_t>(k);
  direction_figures &d = directions[index];
  d = direction_figures{};
  d.percent = d.mass_lbm = d.criterion_hz = NONE;
  char axis = AXES[k];
  bool mem = section_seen[SECTION_MEM] == Seen::found;
  bool summary = section_seen[SECTION_MASS] == Seen::found;
  if (summary && summary_known[index]) d.mass_lbm = summary_mass[index] * G_TOTAL;
  if (!mem && !summary) {
    std::snprintf(d.why, sizeof d.why, "no effective-mass table and no mass summary");
  } else if (!mem) {
    std::snprintf(d.why, sizeof d.why, "no effective-mass table");
  } else if (!summary) {
    std::snprintf(d.why, sizeof d.why, "no mass summary");
  } else if (!summary_known[index]) {
    std::snprintf(d.why, sizeof d.why, "the mass summary has no %c mass", axis);
  } else if (!std::isfinite(summary_mass[index])) {
    std::snprintf(d.why, sizeof d.why, "the %c mass is no finite number", axis);
  } else if (!std::isfinite(mass_sum[index])) {
    std::snprintf(d.why, sizeof d.why, "the T%d effective masses add up to no finite number", k + 1);
  } else if (!(summary_mass[index] > 0)) {
    char number[FORM_SIZE];
    format_fixed(number, d.mass_lbm, 0, 3);
    std::snprintf(d.why, sizeof d.why, "the %c mass is %.60s lbm", axis, number);
  } else {
    d.known = true;
  }
  if (!d.known) {
    for (int row = 0; row < kept_rows; ++row) kept_cumulative[static_cast<std::size_t>(row)][index] = NONE;
    return;
  }

  double mass = summary_mass[index];
  d.percent = 100.0 * mass_sum[index] / mass;
  for (int row = 0; row < kept_rows; ++row) {
    auto r = static_cast<std::size_t>(row);
    double sum = kept_cumulative[r][index];
    kept_cumulative[r][index] = 100.0 * sum / mass;
    if (d.criterion_mode == 0 && 100.0 * sum >= criterion * mass) {
      d.criterion_mode = kept_mode[r];
      d.criterion_hz = kept_hz[r];
    }
  }
  if (d.criterion_mode == 0 && mem_rows > kept_rows && 100.0 * mass_sum[index] >= criterion * mass)
    d.criterion_past_kept = true;

  for (int i = 0; i < top_count[index]; ++i) {
    double share = 100.0 * top_mass[index][static_cast<std::size_t>(i)] / mass;
    if (i > 0 && share < MAIN_SHARE) break;
    long long mode = top_mode[index][static_cast<std::size_t>(i)];
    d.main[static_cast<std::size_t>(d.main_count++)] = {mode, mode_hz(mode), share};
  }
}

}  // namespace

void survey_section(int section, Seen seen, long bound) {
  section_seen[static_cast<std::size_t>(section)] = seen;
  section_bound[static_cast<std::size_t>(section)] = bound;
}

void survey_eigen_row(double frequency) {
  if (eigen_rows == 0) first_hz = frequency;
  last_hz = frequency;
  if (eigen_rows < SURVEY_MODES) eigen_hz[static_cast<std::size_t>(eigen_rows)] = frequency;
  ++eigen_rows;
}

void survey_mem_line(const char *line, bool copied) {
  mass_row row{};
  if (!read_mass_row(line, &row)) return;
  ++mem_rows;
  if (copied) {
    if (copied_rows++ == 0) copied_first = row.m;
    copied_last = row.m;
  }
  for (int k = 0; k < DIRECTIONS; ++k) {
    mass_sum[static_cast<std::size_t>(k)] += row.x[static_cast<std::size_t>(k)];
    keep_top(k, row.m, row.x[static_cast<std::size_t>(k)]);
  }
  if (kept_rows >= SURVEY_MODES) return;
  auto r = static_cast<std::size_t>(kept_rows++);
  kept_mode[r] = row.m;
  keep_words(line, row, kept_words[r]);
  kept_cumulative[r] = mass_sum;  // the running sums, made shares once the masses are known
}

void survey_direction_mass(int direction, bool known, double mass) {
  summary_known[static_cast<std::size_t>(direction)] = known;
  summary_mass[static_cast<std::size_t>(direction)] = known ? mass : 0;
}

void survey_pf_cut() { pf_cut = true; }
void survey_mem_cut() { mem_cut = true; }

double mode_hz(long long m) {
  if (m < 1 || m > eigen_rows || m > SURVEY_MODES) return NONE;
  return eigen_hz[static_cast<std::size_t>(m - 1)];
}

bool no_sections() {
  return std::none_of(section_seen.begin(), section_seen.end(), [](Seen seen) { return seen == Seen::found; });
}

void survey_finish() {
  survey_done = true;
  note_count = 0;
  note_section(SECTION_EIGEN, "eigenvalue table", "in the first ", "");
  note_section(SECTION_PF, "participation factor table", "in the ", " after the eigenvalue table");
  note_section(SECTION_MEM, "effective-mass table", "in the first ", "");
  note_section(SECTION_MASS, "mass summary", "in the first ", "");
  mass_known = section_seen[SECTION_MASS] == Seen::found && summary_known[2];
  mass_lbm = mass_known ? summary_mass[2] * G_TOTAL : NONE;
  if (section_seen[SECTION_MASS] == Seen::found && !summary_known[2])
    add_note("the mass summary's last line has no mass");
  if (eigen_rows == 0) first_hz = last_hz = NONE;
  // A title found without a row under it is likely a text that merely holds the words.
  if (section_seen[SECTION_EIGEN] == Seen::found && eigen_rows == 0) add_note("the eigenvalue table has no rows");
  if (section_seen[SECTION_MEM] == Seen::found && mem_rows == 0) add_note("the effective-mass table has no rows");

  std::array<char, NOTE_SIZE> text{};
  if (section_seen[SECTION_EIGEN] == Seen::found && section_seen[SECTION_MEM] == Seen::found &&
      eigen_rows != mem_rows) {
    std::snprintf(text.data(), text.size(), "%lld eigenvalue rows, %lld effective-mass rows", eigen_rows, mem_rows);
    add_note(text.data());
  }
  if (eigen_rows > FREQ_CAPACITY) {
    std::snprintf(text.data(), text.size(), "more than %d modes: the joined tables stop at mode %d", FREQ_CAPACITY,
                  FREQ_CAPACITY);
    add_note(text.data());
  }
  if (pf_cut) add_note("pf.out: the copy stopped at its limit of 501 rows");
  if (mem_cut) {
    if (copied_rows > 0)
      std::snprintf(text.data(), text.size(), "mem.out and the joined tables hold modes %lld to %lld of %lld",
                    copied_first, copied_last, mem_rows);
    else
      std::snprintf(text.data(), text.size(), "mem.out and the joined tables hold none of the %lld modes", mem_rows);
    add_note(text.data());
  }
  if (mem_rows > SURVEY_MODES) {
    std::snprintf(text.data(), text.size(), "modes past row %d are counted but not listed", SURVEY_MODES);
    add_note(text.data());
  }

  for (int row = 0; row < kept_rows; ++row)
    kept_hz[static_cast<std::size_t>(row)] = mode_hz(kept_mode[static_cast<std::size_t>(row)]);
  for (int k = 0; k < DIRECTIONS; ++k) work_out_direction(k);
}

void reset_survey() {
  survey_done = false;
  section_seen.fill(Seen::report_end);
  section_bound.fill(0);
  eigen_rows = mem_rows = 0;
  first_hz = last_hz = 0;
  mass_known = false;
  mass_lbm = 0;
  mass_sum.fill(0.0);
  summary_mass.fill(0.0);
  summary_known.fill(false);
  top_count.fill(0);
  pf_cut = mem_cut = false;
  copied_rows = copied_first = copied_last = 0;
  kept_rows = 0;
  note_count = 0;
}

}  // namespace modalyx
