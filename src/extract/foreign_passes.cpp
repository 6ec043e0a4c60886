#include "extract/foreign_passes.h"

#include <cmath>
#include <string>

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

  if (report.steps > 1 || (report.step > 1 && report.step_found))
    l.note(("the report holds " + std::to_string(report.steps) + " frequency steps; step " +
            std::to_string(report.step) + " was read" + (report.step == 1 ? " (--step K chooses one)" : ""))
               .c_str());
  if (report.cut)
    l.note(("the report's " + std::string(table_name(report.cut->table)) + " ends at line " +
            std::to_string(report.cut->line) + ": " + cut_reason(report.cut->why))
               .c_str());
  return run;
}

}  // namespace modalyx
