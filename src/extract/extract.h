// The four passes over the report, run by the driver in this order.
#pragma once

#include <array>

namespace modalyx {

constexpr int FREQ_CAPACITY = 2000;  // natural frequencies kept for the joined tables
constexpr double G_TOTAL = 386.04;   // the report's mass unit times this gives pounds mass

// Natural frequencies in the order of the eigenvalue table's rows: entry k is the (k+1)-th row.
extern std::array<double, FREQ_CAPACITY> freq_table;
// Entries of freq_table filled.
extern int freq_count;

// What the passes found, for the command-line form's summary; the dialogue does not use them.
extern bool eigen_found;                      // the eigenvalue table's headings were found
extern long mode_rows;                        // its data rows, also those past FREQ_CAPACITY
extern double first_frequency;                // the frequency of its first data row
extern double last_frequency;                 // and of its last
extern bool pf_found;                         // the participation factor title was found
extern bool mem_found;                        // the effective mass title was found
extern bool mass_found;                       // the mass summary's five lines were read
extern double total_mass;                     // pounds mass, as the mass line shows it
extern std::array<double, 3> direction_mass;  // the mass summary's X, Y and Z masses, report units
extern std::array<bool, 3> direction_known;   // whether each had its number

// The real eigenvalue table: "fn.out", the console and freq_table; closes "fn.out".
void extract_eigenvalues();
// The participation factor table, from where the eigenvalue pass stopped: "pf.out" and the console.
void extract_participation();
// The effective mass table, title to its "TOTAL" line: "mem.out".
void extract_effective_mass();
// The mass summary and the total mass in pounds mass: "mass.out" and the console.
void extract_total_mass();

// Empties freq_table and the passes' own state, so that the passes can run again in one process.
void reset_extract();

}  // namespace modalyx
