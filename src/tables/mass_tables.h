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

// The rows the tables were written from, in order, for the command-line form's summary: each mode
// number and its first three effective masses (T1, T2, T3) as the report gives them.
extern int joined_count;
extern std::array<long long, MEM_READ_LIMIT> joined_modes;
extern std::array<std::array<double, 3>, MEM_READ_LIMIT> joined_masses;

// Re-reads "mem.out" and writes "fn_mem.out", "fn_mem_u.out" and "fn_mem_386.out".
void build_mass_tables();

}  // namespace modalyx
