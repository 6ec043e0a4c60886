#include "extract/foreign_passes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "extract/calculix_report.h"
#include "extract/mystran_report.h"

namespace modalyx {
namespace {

// A table's name in a note.
const char *table_name(ForeignTable table) {
  switch (table) {
    case ForeignTable::eigenvalues:
      return "eigenvalue table";
    case ForeignTable::participation:
      return "participation factor table";
    case ForeignTable::effective_mass:
      return "effective-mass table";
    case ForeignTable::reference:
      return "total effective mass";
  }
  return "table";
}

const char *cut_reason(CutReason why) {
  switch (why) {
    case CutReason::report_ended:
      return "the report ends there";
    case CutReason::line_bound:
      return "it runs past 1,000,000 lines";
    case CutReason::read_failed:
      return "the report could not be read further";
    case CutReason::out_of_order:
      return "a mode number there is not above the one before";
    case CutReason::unexpected_line:
      return "a line there is no row";
  }
  return "";
}

// "mode 4" or "modes 1-3, 7": runs of consecutive modes as "1-3".
std::string mode_list(const std::vector<long long> &modes) {
  std::string list;
  for (std::size_t i = 0; i < modes.size();) {
    std::size_t j = i;
    while (j + 1 < modes.size() && modes[j + 1] == modes[j] + 1) ++j;
    list += (list.empty() ? "" : ", ") + std::to_string(modes[i]);
    if (j > i) list += "-" + std::to_string(modes[j]);
    i = j + 1;
  }
  return (modes.size() == 1 ? "mode " : "modes ") + list;
}

// Notes on the modes' frequencies: modes that the other tables list but the eigenvalue table leaves
// out (CalculiX prints only the modes within the step's frequency range there), and a step whose
// every eigenvalue and effective mass is 0 (what CalculiX prints when its eigenvalue solver fails).
void frequency_notes(const ForeignReport &report, PassListener &l) {
  bool eigen_whole = report.found[static_cast<std::size_t>(ForeignTable::eigenvalues)] &&
                     !(report.cut && report.cut->table == ForeignTable::eigenvalues);
  std::vector<long long> left_out;
  bool all_zero = !report.modes.empty();
  for (const ForeignMode &mode : report.modes) {
    if (std::isnan(mode.eigenvalue)) left_out.push_back(mode.mode);
    all_zero = all_zero && mode.eigenvalue == 0;
    if (mode.masses)
      for (double mass : *mode.masses) all_zero = all_zero && mass == 0;
  }
  if (eigen_whole && !left_out.empty())
    l.note((mode_list(left_out) + (left_out.size() == 1 ? " has" : " have") + " no row in the eigenvalue table" +
            (report.solver == ReportKind::calculix ? " (outside the step's frequency range)" : "") + ": " +
            (left_out.size() == 1 ? "its frequency is" : "their frequencies are") + " unknown")
               .c_str());
  if (all_zero)
    l.note(
        "every eigenvalue and effective mass of the step is 0: the eigenvalue solver found no modes (the "
        "solver's log may say why)");
}

// A row of six values as this solver's effective-mass table prints one, so that the survey reads
// and lists it as it does theirs: the mode, then each value in exponent form with ten digits.
std::string mass_line(const char *lead, const ForeignColumns &values) {
  std::string line = lead;
  char number[40];
  for (double value : values) {
    std::snprintf(number, sizeof number, "  %.9E", value);
    line += number;
  }
  return line + "\n";
}

}  // namespace

const char *solver_name(ReportKind kind) {
  switch (kind) {
    case ReportKind::calculix:
      return "CalculiX";
    case ReportKind::mystran:
      return "MYSTRAN";
    case ReportKind::own:
      break;
  }
  return "NE/Nastran";
}

ForeignRun read_foreign(std::FILE *in, ReportKind kind, int step, PassListener *listener) {
  ForeignReport report = kind == ReportKind::mystran ? read_mystran_report(in, step) : read_calculix_report(in, step);
  ForeignRun run{report.steps, report.step_found, report.complex_step, report.read_failed};
  if (listener == nullptr || !report.step_found || report.complex_step) return run;
  PassListener &l = *listener;
  l.solver(solver_name(kind));
  auto seen = [&](ForeignTable table) {
    if (!report.found[static_cast<std::size_t>(table)]) return Seen::report_end;
    return report.cut && report.cut->table == table ? Seen::cut : Seen::found;
  };

  // The frequencies by mode number, 1 up: the survey finds a mode's frequency at its number.
  l.section(SECTION_EIGEN, seen(ForeignTable::eigenvalues), 0);
  long long last = report.modes.empty() ? 0 : report.modes.back().mode;
  std::size_t at = 0;
  for (long long mode = 1; mode <= last && mode <= 1000000; ++mode) {
    while (at < report.modes.size() && report.modes[at].mode < mode) ++at;
    bool here = at < report.modes.size() && report.modes[at].mode == mode;
    l.eigen_row(here ? report.modes[at].hz : std::nan(""));
  }

  l.section(SECTION_PF, seen(ForeignTable::participation), 0);
  for (const ForeignMode &mode : report.modes)
    if (mode.factors) l.pf_row(mode.mode, *mode.factors);

  // The effective-mass rows, and the report's own sums after them; a table cut short gives no
  // share (no reference is told), but its rows are listed.
  Seen mem = seen(ForeignTable::effective_mass);
  l.section(SECTION_MEM, mem == Seen::cut ? Seen::found : mem, 0);
  auto tell_line = [&](const std::string &text) {
    MemLine line{text.c_str(), false, false, mass_row{}, mass_row_words{}};
    line.is_row = read_mass_row(line.text, &line.row, &line.words);
    l.mem_line(line);
  };
  for (const ForeignMode &mode : report.modes)
    if (mode.masses) tell_line(mass_line(std::to_string(mode.mode).c_str(), *mode.masses));
  if (report.sums) tell_line(mass_line("TOTAL", *report.sums));

  bool whole = !report.cut ||
               (report.cut->table != ForeignTable::effective_mass && report.cut->table != ForeignTable::reference);
  l.section(SECTION_MASS, report.reference && whole ? Seen::found : Seen::report_end, 0);
  if (report.reference && whole) l.reference_masses(*report.reference);

  if (report.nodal_diameter)
    l.note(("the step's tables are those of nodal diameter " + std::to_string(*report.nodal_diameter) +
            " of a cyclic symmetry model, which prints each diameter's as a step of its own")
               .c_str());
  if (report.steps > 1 || (report.step > 1 && report.step_found))
    l.note(("the report holds " + std::to_string(report.steps) + " frequency steps; step " +
            std::to_string(report.step) + " was read" + (report.step == 1 ? " (--step K chooses one)" : ""))
               .c_str());
  if (report.wtmass && *report.wtmass != 1) {
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.6g", *report.wtmass);
    l.note((std::string("the report's masses are in the units of its mass input, which PARAM WTMASS ") + factor +
            " scales for the solution: in the model's units the masses are " + factor + " times those shown")
               .c_str());
  }
  frequency_notes(report, l);
  if (report.cut)
    l.note(("the report's " + std::string(table_name(report.cut->table)) + " ends at line " +
            std::to_string(report.cut->line) + ": " + cut_reason(report.cut->why))
               .c_str());
  return run;
}

}  // namespace modalyx
