// What the passes tell whoever listens as they read: the interface is the passes' own, defined
// below everything that implements it (the survey), so that the passes know nothing of their
// listeners. The dialogue has no listener; the command-line form's run of one report passes its
// survey in with the request.
#pragma once

#include <array>

namespace modalyx {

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

class PassListener {
 public:
  virtual ~PassListener() = default;
  // The section's search ended; bound is the search's bound in lines.
  virtual void section(int section, Seen seen, long bound) = 0;
  // One row of the eigenvalue table, in order.
  virtual void eigen_row(double frequency) = 0;
  // The eigenvalue table has more rows than the joined tables keep frequencies for (capacity).
  virtual void frequencies_full(int capacity) = 0;
  // A line of the participation table went to "pf.out" (a row, or a page heading the copy took
  // along); the copy stopped at its limit.
  virtual void pf_line_copied(const char *line) = 0;
  virtual void pf_cut() = 0;
  // The participation table's title line and every line after it, also past the copy's end, while
  // wants_pf_lines() holds: the comparison of runs reads the table over its pages. The pass
  // rewinds afterwards as it always does, so that what the files get does not change.
  virtual void pf_line(const char *) {}
  virtual bool wants_pf_lines() const { return false; }
  // A line of the effective-mass table after its title, its "TOTAL" line included; copied tells
  // whether it went to "mem.out".
  virtual void mem_line(const char *line, bool copied) = 0;
  // The copy of the effective-mass table stopped at its limit; the count of its rows past the copy
  // stopped at the bound of lines after the title.
  virtual void mem_cut() = 0;
  virtual void mem_bound(long lines) = 0;
  // A line of the mass summary, from its "CENTER OF MASS" line on.
  virtual void mass_line(const char *line) = 0;
  // True while the survey still looks for a direction's row of the mass summary.
  virtual bool wants_mass_lines() const = 0;

  // Told by a reader of another solver's report (foreign_passes.h), which reads whole rows where
  // the passes read lines: which solver printed it, a row of the participation factors, the
  // masses each column (T1 to R3) is measured against, and what the report says beside its
  // tables (how many frequency steps it holds, where it ended).
  virtual void solver(const char * /*name*/) {}
  virtual void pf_row(long long /*mode*/, const std::array<double, 6> & /*factors*/) {}
  virtual void reference_masses(const std::array<double, 6> & /*masses*/) {}
  virtual void note(const char * /*text*/) {}
};

// The listener the passes tell while a report is read; nullptr when none listens. Set and cleared
// by the run of one report only.
extern PassListener *pass_listener;

}  // namespace modalyx
