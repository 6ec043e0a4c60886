// One row of the effective-mass table, as the joined tables and the survey both read it, and the
// factor that turns the report's mass unit into pounds mass.
#pragma once

#include <array>

namespace modalyx {

constexpr double G_TOTAL = 386.04;  // the report's mass unit times this gives pounds mass
constexpr int MASS_VALUES = 6;      // effective masses per row

// One effective-mass row: the mode number and the values of its six columns.
struct mass_row {
  long long m;
  std::array<double, MASS_VALUES> x;
};

// Where each of a row's six values stands in its line, as the report prints it: value k is the
// bytes [begin[k], end[k]).
struct mass_row_words {
  std::array<const char *, MASS_VALUES> begin;
  std::array<const char *, MASS_VALUES> end;
};

// True when line is a row of the effective-mass table: it holds "E+" or "E-" and no upper-case T
// (the title, the "TOTAL" row), and reads as a whole number and six numbers (exponent letter E or
// e), each to the end of its word. A value that stops early ("6.0D-02", "1.5E-", "5.0E-02-6.0E-02",
// a mode "5.000000E-01") makes it no row.
bool read_mass_row(const char *line, mass_row *row);
// The same, and where the row's values stand in line (words may be nullptr).
bool read_mass_row(const char *line, mass_row *row, mass_row_words *words);

}  // namespace modalyx
