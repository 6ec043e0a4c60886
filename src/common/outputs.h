// The files a report's run writes into its folder. This room includes nothing of the program's own,
// so that every other room may include it.
#pragma once

#include <array>

namespace modalyx {

// The seven files of the passes, in the order of their slots 1 to 7, then the per-mode table and
// the plot that the command-line form adds when asked, and the table and plot of the comparison
// with a baseline.
constexpr int PASS_OUTPUTS = 7;
constexpr int ALL_OUTPUTS = 11;
constexpr int OUTPUT_TABLE = 7;          // index of "modal_mass.csv"
constexpr int OUTPUT_PLOT = 8;           // index of "modal_mass.svg"
constexpr int OUTPUT_COMPARE_TABLE = 9;  // index of "compare.csv"
constexpr int OUTPUT_COMPARE_PLOT = 10;  // index of "compare.svg"
inline constexpr std::array<const char *, ALL_OUTPUTS> OUTPUT_FILES = {
    "fn.out",         "mass.out",       "mem.out",        "pf.out",      "fn_mem.out", "fn_mem_u.out",
    "fn_mem_386.out", "modal_mass.csv", "modal_mass.svg", "compare.csv", "compare.svg"};

// The program's own files in a folder it writes into all begin with OWN_FILES_PREFIX: its lock and
// record, and a set's temporaries, the new files and the earlier ones set aside while renaming.
inline constexpr const char *OWN_FILES_PREFIX = ".modalyx";
inline constexpr const char *NEW_FILE_PREFIX = ".modalyx-new-";
inline constexpr const char *OLD_FILE_PREFIX = ".modalyx-old-";

}  // namespace modalyx
