// Reports of other solvers' normal-modes runs, read whole into plain values: which solver printed
// the report, how many frequency steps it holds, and per mode of the step read its frequency, its
// participation factors and its effective masses, with the masses the report measures them against.
// The readers (calculix_report.h, mystran_report.h) share nothing with the passes over this
// program's own solver's report: they read lines of their own, within bounds of the same kind (a
// line's first FOREIGN_LINE_SIZE - 1 characters, FOREIGN_TABLE_LINES lines per table,
// FOREIGN_SEARCH_LINES lines to find the next title), and keep nothing that grows beyond them.
#pragma once

#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace modalyx {

// Who printed a report, told by its content.
enum class ReportKind {
  own,       // anything else: the passes over this program's own solver's report take it, as always
  calculix,  // a CalculiX .dat: "E I G E N V A L U E   O U T P U T"
  mystran,   // a MYSTRAN .f06: "E F F E C T I V E   M O D A L   M A S S E S   O R   W E I G H T S"
};

constexpr int FOREIGN_COLUMNS = 6;              // T1 T2 T3 R1 R2 R3 (CalculiX: X, Y, Z, then the rotations)
constexpr int FOREIGN_LINE_SIZE = 200;          // a line's first 199 characters are looked at, and the zero
constexpr long FOREIGN_TABLE_LINES = 1000000;   // lines a table may take after its title
constexpr long FOREIGN_SEARCH_LINES = 2000000;  // lines looked at for the next title

using ForeignColumns = std::array<double, FOREIGN_COLUMNS>;

// The tables of one frequency step, in the order the solvers print them.
enum class ForeignTable {
  eigenvalues,     // mode, eigenvalue, frequency
  participation,   // mode and six participation factors
  effective_mass,  // mode and six effective masses, then the report's sums (and MYSTRAN's reference)
  reference,       // CalculiX's "T O T A L   E F F E C T I V E   M A S S": one row of six
};
constexpr int FOREIGN_TABLES = 4;

// Why a table ended before its last line.
enum class CutReason {
  report_ended,     // the report ended (or its last line had no line feed)
  line_bound,       // FOREIGN_TABLE_LINES lines after the title
  read_failed,      // a read error
  out_of_order,     // a row whose mode number is not above the row before's
  unexpected_line,  // a line that is neither a row nor the table's end
};

struct ForeignCut {
  ForeignTable table = ForeignTable::eigenvalues;
  CutReason why = CutReason::report_ended;
  long long line = 0;  // the number (1-based) of the last line read: where the table ended
};

struct ForeignMode {
  long long mode = 0;
  // Cycles per unit time as printed; 0 for a negative eigenvalue (a mode at 0 Hz, as every
  // rigid-body mode); NaN when no table of the step gives the mode's frequency.
  double hz = std::numeric_limits<double>::quiet_NaN();
  // As printed; NaN when the eigenvalue table has no row for the mode.
  double eigenvalue = std::numeric_limits<double>::quiet_NaN();
  std::optional<ForeignColumns> factors;  // participation factors, when the table has the mode
  std::optional<ForeignColumns> masses;   // effective masses, when the table has the mode
};

struct ForeignReport {
  ReportKind solver = ReportKind::own;
  int steps = 0;             // frequency steps seen (a step is an eigenvalue table)
  bool read_to_end = false;  // the whole report was read: steps counts them all
  int step = 1;              // the step asked for, 1-based
  bool step_found = false;   // the report holds it; else the rest is empty
  // CalculiX: the step is a complex frequency step, whose eigenvalue rows hold the mode and three
  // numbers (no eigenvalue), and which prints no effective masses.
  bool complex_step = false;
  // CalculiX, cyclic symmetry: each nodal diameter prints its own eigenvalue table, with the
  // diameter in front of each row's mode; the step's diameter.
  std::optional<long long> nodal_diameter;
  std::array<bool, FOREIGN_TABLES> found{};  // the step's tables whose title was seen
  std::vector<ForeignMode> modes;            // the step's modes, ascending, from all its tables
  // The masses each direction is measured against: CalculiX's total effective mass, MYSTRAN's
  // "Total model mass:"; nothing when the report does not give them whole.
  std::optional<ForeignColumns> reference;
  // The report's own sums of the effective masses: CalculiX's TOTAL row, MYSTRAN's "Sum all modes:".
  std::optional<ForeignColumns> sums;
  // MYSTRAN's own "Modes % of total mass", per column; nothing where it prints none (a column
  // without mass) and for CalculiX, which prints no share.
  std::array<std::optional<double>, FOREIGN_COLUMNS> percent{};
  // MYSTRAN: PARAM WTMASS as the report's echo of its input gives it (the first). Its masses are in
  // the units of the mass input, which this factor scales for the solution.
  std::optional<double> wtmass;
  std::optional<ForeignCut> cut;  // the first table of the step that ended before its last line
  long long lines = 0;            // lines read
  bool read_failed = false;       // a read error ended the reading
};

// Who printed the report whose text (or first bytes) this is: the first line, among at most
// FOREIGN_SEARCH_LINES, that holds nothing but one solver's title tells it; none tells ReportKind::own.
ReportKind report_kind(std::string_view text);
// The same for the report read from in, from where it stands; in is left wherever the look stopped.
ReportKind report_kind(std::FILE *in);

// Who printed the report open in in, told cheaply where the report's start tells it: a solver's
// title in its first RECOGNISE_PEEK bytes, or this program's own solver's page heading there
// ("NE/NASTRAN"), which spares a long report a second read; otherwise report_kind over the report.
// in is left at the report's start; nothing, with errno, when it cannot be put back there.
std::optional<ReportKind> recognise_report(std::FILE *in);
constexpr std::size_t RECOGNISE_PEEK = std::size_t{1} << 20;

// The share of column k's reference mass that the step's modes carry, in per cent: the sum of the
// modes' effective masses over the reference. Nothing when there is no reference for the column
// (none given whole, or not above zero), when the effective-mass table ended before its last line,
// or when a mode lacks its masses.
std::optional<double> modal_share(const ForeignReport &report, int column);

}  // namespace modalyx
