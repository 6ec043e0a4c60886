// The CalculiX report (.dat): for each *FREQUENCY step, "E I G E N V A L U E   O U T P U T" (mode,
// eigenvalue, then the frequency's real part in rad and in cycles per unit time and its imaginary
// part), "P A R T I C I P A T I O N   F A C T O R S" and "E F F E C T I V E   M O D A L   M A S S"
// (mode and six values, the latter closed by a TOTAL row), then "T O T A L   E F F E C T I V E   M A S S"
// (one row of six: the mass of the model's free part in each direction). A static step prints none
// of these; several frequency steps print them one after the other, with nothing else between steps.
// With a lower bound on the frequencies the eigenvalue table leaves out the modes below it, which the
// other tables still list. A *COMPLEX FREQUENCY step prints the same eigenvalue title over rows of a
// mode and three numbers, and no effective masses: it counts as a step, which is not read (the report
// says that it is a complex one). A cyclic symmetry model prints the tables once per nodal diameter,
// each eigenvalue table's rows with the diameter in front of the mode: each counts as a step.
#pragma once

#include <cstdio>
#include <string_view>

#include "extract/foreign_report.h"

namespace modalyx {

constexpr const char *CALCULIX_EIGEN_TITLE = "E I G E N V A L U E   O U T P U T";
constexpr const char *CALCULIX_FACTOR_TITLE = "P A R T I C I P A T I O N   F A C T O R S";
constexpr const char *CALCULIX_MASS_TITLE = "E F F E C T I V E   M O D A L   M A S S";
constexpr const char *CALCULIX_REFERENCE_TITLE = "T O T A L   E F F E C T I V E   M A S S";

// Reads the whole report from in (from where it stands): the count of frequency steps and the
// tables of the step-th (1-based).
ForeignReport read_calculix_report(std::FILE *in, int step = 1);
ForeignReport read_calculix_report(std::string_view text, int step = 1);

}  // namespace modalyx
