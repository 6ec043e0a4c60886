// The survey of one report for the command-line form: what the passes found, fed to it as they
// read, and the figures worked out once from that (the share of each direction's mass that the
// modes carry, where the criterion is reached, the modes that carry most). The seven files are not
// read back: the figures count every row of the report's tables, whatever the files' limits.
#pragma once

#include <array>
#include <cstdio>

namespace modalyx {

constexpr int SURVEY_MODES = 20000;  // effective-mass rows and frequencies kept for the table and the plot
constexpr int MAIN_MODES = 5;        // main modes listed per direction at most
constexpr int DIRECTIONS = 3;        // T1, T2, T3 against the mass summary's X, Y, Z
constexpr int MASS_COLUMNS = 6;      // effective masses per row: T1 T2 T3 R1 R2 R3
constexpr int MASS_WORD_SIZE = 20;   // a mass as the report prints it, kept for the table
constexpr int MOST_NOTES = 12;       // plain-word lines of one summary
constexpr int NOTE_SIZE = 160;

// The four sections, in the order of the passes.
constexpr int SECTION_EIGEN = 0;
constexpr int SECTION_PF = 1;
constexpr int SECTION_MEM = 2;
constexpr int SECTION_MASS = 3;
constexpr int SECTIONS = 4;

// How the search for a section ended.
enum class Seen {
  found,
  report_end,  // read to the end of the report without it
  bound,       // the search's bound was reached first
  cut,         // found, but the report ends inside it (the mass summary)
};

// ---- Fed by the passes ----

extern bool survey_reads_on;  // the effective-mass pass reads on past its copy for the survey

// The section's search ended; bound is the search's bound in lines.
void survey_section(int section, Seen seen, long bound);
// One row of the eigenvalue table, in order.
void survey_eigen_row(double frequency);
// A line of the effective-mass table after its title; copied tells whether it went to "mem.out".
void survey_mem_line(const char *line, bool copied);
// A direction's mass from the mass summary, in the report's units; known is false when its line
// has no second word of its own.
void survey_direction_mass(int direction, bool known, double mass);
// The participation copy stopped at its limit; the effective-mass copy stopped at its limit.
void survey_pf_cut();
void survey_mem_cut();

// Forgets the report, for the next one.
void reset_survey();

// ---- The figures, after survey_finish ----

// A mode that carries much of a direction's mass.
struct main_mode {
  long long mode;
  double hz;       // NaN when the eigenvalue table has no row for it
  double percent;  // of the direction's mass
};

struct direction_figures {
  bool known;                // a percentage could be worked out
  char why[NOTE_SIZE];       // else: why not ("no mass summary")
  double percent;            // of the direction's mass carried by every row; NaN when unknown
  double mass_lbm;           // the direction's mass in pounds mass; NaN when unknown
  long long criterion_mode;  // the first mode at which the criterion is reached; 0 when not
  double criterion_hz;       // its frequency; NaN when unknown
  bool criterion_past_kept;  // reached only after the rows kept (its mode is not known)
  int main_count;
  std::array<main_mode, MAIN_MODES> main;
};

extern double criterion;  // per cent of each direction's mass the modes should carry; 90 unless set

extern std::array<Seen, SECTIONS> section_seen;
extern long long eigen_rows;  // rows of the eigenvalue table
extern double first_hz;       // the first row's frequency and the last's; NaN without rows
extern double last_hz;
extern long long mem_rows;  // rows of the effective-mass table, every one
extern bool mass_known;     // the mass summary's last line gave the total mass
extern double mass_lbm;     // the total mass in pounds mass; NaN when unknown
extern std::array<direction_figures, DIRECTIONS> directions;

// Rows kept, in table order: mode number, the six masses as printed and as values, the frequency
// (NaN when unknown) and the running share of each direction's mass (NaN when that is unknown).
extern int kept_rows;
extern std::array<long long, SURVEY_MODES> kept_mode;
extern std::array<std::array<std::array<char, MASS_WORD_SIZE>, MASS_COLUMNS>, SURVEY_MODES> kept_words;
extern std::array<double, SURVEY_MODES> kept_hz;
extern std::array<std::array<double, DIRECTIONS>, SURVEY_MODES> kept_cumulative;

// The summary's plain-word lines: sections not found, copies cut, counts that differ.
extern int note_count;
extern std::array<std::array<char, NOTE_SIZE>, MOST_NOTES> notes;

// survey_finish has run for this report (the passes ran).
extern bool survey_done;

// True when none of the four sections was found: no report of this kind.
bool no_sections();

// Works out the figures from what was fed.
void survey_finish();

// The frequency of mode m (the m-th row of the eigenvalue table) when known, else NaN.
double mode_hz(long long m);

}  // namespace modalyx
