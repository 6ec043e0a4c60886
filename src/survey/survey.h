// The survey of one report for the command-line form: what the passes found, told to it as they
// read (listener.h), and the figures worked out once from that (the share of each direction's mass
// that the modes carry, where the criterion is reached, the modes that carry most). The seven files
// are not read back: the figures count every row of the report's tables, whatever the files' limits.
//
//   SurveyReader reader;
//   reader.reset(settings);  pass_listener = &reader;  ...the passes...
//   Survey survey = reader.finish();
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/mass_row.h"
#include "common/units.h"
#include "extract/listener.h"
#include "survey/compare.h"
#include "survey/participation_rows.h"

namespace modalyx {

constexpr int LISTED_ROWS = 20000;  // effective-mass rows listed in the table and the plot
constexpr int MAIN_MODES = 5;       // main modes listed per direction at most
constexpr int DIRECTIONS = 3;       // T1, T2, T3 against the mass summary's X, Y, Z

// What the user asked the figures to be judged by.
struct SurveySettings {
  double criterion = 90;                                      // per cent of each direction's mass
  std::array<bool, DIRECTIONS> directions{true, true, true};  // the directions the check counts and the plot draws
  std::optional<double> max_hz;                               // the band of interest's upper end, when given
  // Keep what the comparison with another run needs (Survey::compare): the participation rows and
  // all six masses of every row. Off for ordinary runs, whose memory it would only grow.
  bool compare = false;
  bool check = false;  // the summary ends with the verdict of the chosen directions
  // The model's unit system (--units); nothing: this solver's reports are taken as in-lbf-s, as
  // always, and another solver's masses are given as printed, their unit unknown.
  std::optional<UnitSystem> units;
};

// One row of the effective-mass table as listed: its mode, frequency (NaN when unknown), the six
// masses as the report prints them and the running share of each direction's mass (NaN when that
// share is unknown or no finite number).
struct SurveyRow {
  long long mode = 0;
  double hz = 0;
  std::array<std::string, MASS_VALUES> masses;
  std::array<double, DIRECTIONS> share{};
};

// A mode that carries much of a direction's mass.
struct MainMode {
  long long mode = 0;
  double hz = 0;  // NaN when the eigenvalue table has no row for it
  double percent = 0;
};

// The first row at which a direction's running share reaches the criterion.
struct Crossing {
  long long mode = 0;
  double hz = 0;        // NaN when unknown
  double percent = 0;   // the running share there
  std::size_t row = 0;  // its index among every row of the table; listed when below LISTED_ROWS
};

struct Direction {
  bool known = false;     // a share could be worked out
  std::string why;        // else: why not ("no mass summary")
  double percent = 0;     // of the direction's mass carried by every row; NaN when unknown
  double mass_lbm = 0;    // the direction's mass in pounds mass; NaN when unknown or too large
  double mass_kg = 0;     // and in kilograms; NaN when unknown
  double mass = 0;        // in the model's own unit, as printed; NaN when unknown
  std::string mass_word;  // the mass as the report prints it; empty when there is none
  std::optional<Crossing> criterion;
  std::vector<MainMode> main;

  // Whether the criterion is reached: nothing when there is no share to judge.
  std::optional<bool> reached() const;
};

// The near-zero modes (near_zero.h): rigid-body modes or a mechanism, which the plot leaves off its
// axis and the summary names.
struct NearZero {
  std::vector<long long> modes;              // ascending
  double below_hz = 0;                       // a round bound above them; 0 when all are at or below 0 Hz
  double first_above_hz = 0;                 // the lowest frequency of the other modes; NaN when none
  std::array<double, DIRECTIONS> percent{};  // of each direction's mass they carry; NaN without a share
};

struct Survey {
  bool finished = false;    // the passes ran and finish() worked out the figures
  double criterion = 90;    // per cent of each direction's mass the modes should carry
  SurveySettings settings;  // what the figures were asked for, the criterion among them
  std::array<Seen, SECTIONS> sections{};
  long long eigen_rows = 0;  // rows of the eigenvalue table
  double first_hz = 0;       // the first row's frequency and the last's; NaN without rows
  double last_hz = 0;
  long long mem_rows = 0;             // rows of the effective-mass table, every one counted
  double mass_lbm = 0;                // the total mass (the Z row's) in pounds mass; NaN when unknown or too large
  double mass_kg = 0;                 // and in kilograms; NaN when unknown
  double mass = 0;                    // in the model's own unit, as printed; NaN when unknown
  std::string mass_word;              // the total mass as the report prints it; empty when unknown
  std::string mass_unit;              // the model's mass unit ("kg", "lbf*s^2/in"); empty when unknown
  std::string solver = "NE/Nastran";  // who printed the report
  std::array<Direction, DIRECTIONS> directions;
  // The near-zero modes; none when no mode is near-zero.
  std::optional<NearZero> near_zero;
  std::vector<SurveyRow> rows;     // the first LISTED_ROWS rows, in table order
  std::vector<std::string> notes;  // plain-word lines: sections not found, files that lack rows
  long long band_rows = 0;         // with a band: the effective-mass rows at or below its upper end
  // With a band above the last mode extracted: that mode's frequency, where the computed modes end.
  std::optional<double> band_unextracted;
  std::optional<CompareRun> compare;  // the run as the comparison sees it, when settings.compare

  // True when none of the four sections was found, whole or cut by the report's end: no report of
  // this kind.
  bool no_sections() const;
  // Whether every chosen direction reaches the criterion: false when one falls short, else nothing
  // when one has no share.
  std::optional<bool> criterion_reached() const;
};

// Listens to the passes of one report and works out its Survey.
class SurveyReader final : public PassListener {
 public:
  // Forgets the report, for the next one, and sets what its figures are judged by.
  void reset(const SurveySettings &settings);
  // The figures of what was told since reset. The listed rows move into them: once per reset.
  Survey finish();

  void section(int section, Seen seen, long bound) override;
  void eigen_row(double frequency) override;
  void frequencies_full(int capacity) override;
  void pf_line_copied(const char *line) override;
  void pf_cut() override;
  void pf_line(const char *line) override;
  bool wants_pf_lines() const override;
  void mem_line(const MemLine &line) override;
  void mem_cut() override;
  void mem_bound(long lines) override;
  void mass_line(const char *line) override;
  bool wants_mass_lines() const override;
  void solver(const char *name) override;
  void pf_row(long long mode, const std::array<double, 6> &factors) override;
  void reference_masses(const std::array<double, 6> &masses) override;
  void note(const char *text) override;

 private:
  // Every row's mode and T1 to T3 masses, for the crossing whatever the rows listed.
  struct Counted {
    long long mode;
    std::array<double, DIRECTIONS> mass;
  };
  // A direction's row of the mass summary.
  struct MassRow {
    bool seen = false;
    bool in_file = false;  // among the five lines that "mass.out" holds
    bool known = false;    // it has a number as its second word
    double mass = 0;
    std::string word;
  };

  void add_near_zero(Survey &s) const;  // after the directions: it needs their shares
  void work_out_direction(int k, Survey &s) const;
  // A mode's mass in a direction, for the main modes.
  struct Top {
    long long mode;
    double mass;
  };
  std::vector<Top> main_modes(std::size_t k) const;
  double mode_hz(long long m) const;  // the m-th row's frequency, NaN when unknown
  bool in_band(long long m) const;    // the mode counts: no band, or its frequency is known and within
  void add_section_notes(Survey &s) const;
  void add_file_notes(Survey &s) const;
  CompareRun compare_run(const Survey &s) const;
  void add_band_notes(Survey &s) const;

  // A mass in pounds mass and kilograms, by the units asked for and the report's solver.
  void convert(double mass, double *lbm, double *kg) const;
  bool foreign() const { return solver_ != "NE/Nastran"; }

  std::string solver_ = "NE/Nastran";
  std::vector<std::string> reader_notes_;  // told by a reader of another solver's report
  std::optional<ModeColumns> reference_;   // and the masses each of its columns is measured against
  double criterion_ = 90;
  SurveySettings settings_;
  std::array<Seen, SECTIONS> seen_{};
  std::array<long, SECTIONS> bound_{};
  std::vector<double> eigen_hz_;  // the frequencies of the first rows of the eigenvalue table
  long long eigen_rows_ = 0;
  double first_hz_ = 0;
  double last_hz_ = 0;
  int frequency_capacity_ = 0;  // the joined tables' frequencies, when the table has more rows
  long long pf_rows_ = 0;
  bool pf_cut_ = false;
  bool mem_cut_ = false;
  long mem_bound_ = 0;  // the count of rows stopped at this many lines after the title
  // In blocks, not one array: a table of a million rows is neither copied nor touched twice as
  // it grows.
  std::deque<Counted> counted_;
  std::vector<SurveyRow> listed_;
  std::array<double, DIRECTIONS> mass_sum_{};
  long long copied_rows_ = 0;  // rows that went to "mem.out"
  std::vector<long long> copied_modes_;
  bool axis_line_seen_ = false;  // the mass summary's "MASS AXIS SYSTEM" line
  int mass_lines_ = 0;
  std::array<MassRow, DIRECTIONS> mass_rows_;
  // Kept for the comparison only (settings_.compare).
  ParticipationReader pf_reader_;
  std::vector<ParticipationRow> pf_read_;    // every row of the participation table, in table order
  std::vector<ModeColumns> counted_masses_;  // the six masses of each counted row
  std::optional<ModeColumns> mem_totals_;    // the effective-mass table's TOTAL row
};

}  // namespace modalyx
