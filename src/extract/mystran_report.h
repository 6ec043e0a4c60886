// The MYSTRAN report (.f06) of an eigenvalue run that asked for MEFFMASS (and MPFACTOR):
// "R E A L   E I G E N V A L U E S" (mode, extraction order, eigenvalue, radians, cycles,
// generalized mass and stiffness), "M O D A L   P A R T I C I P A T I O N   F A C T O R S" and
// "E F F E C T I V E   M O D A L   M A S S E S   O R   W E I G H T S" (mode, cycles and six values),
// the latter closed by a rule, "Sum all modes:", "Total model mass:" (the masses the modes are
// measured against) and "Modes % of total mass*:" (a share under each column that has mass).
#pragma once

#include <cstdio>
#include <string_view>

#include "extract/foreign_report.h"

namespace modalyx {

constexpr const char *MYSTRAN_EIGEN_TITLE = "R E A L   E I G E N V A L U E S";
constexpr const char *MYSTRAN_FACTOR_TITLE = "M O D A L   P A R T I C I P A T I O N   F A C T O R S";
constexpr const char *MYSTRAN_MASS_TITLE = "E F F E C T I V E   M O D A L   M A S S E S   O R   W E I G H T S";

// Reads the whole report from in (from where it stands): the count of eigenvalue tables and the
// tables that follow the step-th (1-based).
ForeignReport read_mystran_report(std::FILE *in, int step = 1);
ForeignReport read_mystran_report(std::string_view text, int step = 1);

}  // namespace modalyx
