#include "extract/calculix_report.h"

#include "extract/foreign_tables.h"

namespace modalyx {
namespace {

// Eigenvalue rows: mode, eigenvalue, rad/time, cycles/time, imaginary part. The other tables' rows
// hold the mode and the six values.
constexpr ReportLayout CALCULIX = {
    ReportKind::calculix,
    {CALCULIX_EIGEN_TITLE, CALCULIX_FACTOR_TITLE, CALCULIX_MASS_TITLE, CALCULIX_REFERENCE_TITLE},
    1,
    4,
    2,
    0,
    MassEnd::total_row};

}  // namespace

ForeignReport read_calculix_report(std::FILE *in, int step) {
  ReportLines lines(in);
  return read_foreign_report(lines, CALCULIX, step);
}

ForeignReport read_calculix_report(std::string_view text, int step) {
  ReportLines lines(text);
  return read_foreign_report(lines, CALCULIX, step);
}

}  // namespace modalyx
