// The three tables joining each mode's frequency with its effective masses.
#pragma once

#include <array>

namespace modalyx {

constexpr double G_TABLE = 386.0;  // factor applied to effective masses in two of the tables
// Reads of "mem.out" at most. The effective-mass pass writes the title's piece and at most 501
// pieces after it (MEM_LINES in effective_mass.cpp, and the one that passes it), each as at most
// two lines, so a whole table takes at most 1,004 reads; the bound, about four times that, never
// cuts a table and keeps a name that leads to an endless device (a link to /dev/zero) from holding
// the run.
constexpr int MEM_READ_LIMIT = 4096;

constexpr int MASS_VALUES = 6;  // effective masses per row

// One effective-mass row: the mode number and the values of its six columns.
struct mass_row {
  long long m;
  std::array<double, MASS_VALUES> x;
};

// True when line is a row of the effective-mass table: it holds "E+" or "E-" and no upper-case T
// (the title, the "TOTAL" row), and reads as a whole number and six numbers (exponent letter E or
// e), each to the end of its word. A value that stops early ("6.0D-02", "1.5E-", "5.0E-02-6.0E-02",
// a mode "5.000000E-01") makes it no row.
bool read_mass_row(const char *line, mass_row *row);

// Re-reads "mem.out" and writes "fn_mem.out", "fn_mem_u.out" and "fn_mem_386.out".
void build_mass_tables();

}  // namespace modalyx
