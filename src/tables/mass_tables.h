// The three tables joining each mode's frequency with its effective masses.
#pragma once

#include <array>

#include "common/mass_row.h"  // the row rule, shared with the survey

namespace modalyx {

constexpr double G_TABLE = 386.0;  // factor applied to effective masses in two of the tables
// Reads of "mem.out" at most. The effective-mass pass writes the title's piece and at most 501
// pieces after it (MEM_LINES in effective_mass.cpp, and the one that passes it), each as at most
// two lines, so a whole table takes at most 1,004 reads; the bound, about four times that, never
// cuts a table and keeps a name that leads to an endless device (a link to /dev/zero) from holding
// the run.
constexpr int MEM_READ_LIMIT = 4096;

// Re-reads "mem.out" and writes "fn_mem.out", "fn_mem_u.out" and "fn_mem_386.out".
void build_mass_tables();

}  // namespace modalyx
