#include "extract/mystran_report.h"

#include "extract/foreign_tables.h"

namespace modalyx {
namespace {

// Eigenvalue rows: mode, extraction order, eigenvalue, radians, cycles, generalized mass and
// stiffness. The other tables' rows hold the mode, the cycles and the six values. No table of its
// own for the reference: "Total model mass:" closes the effective-mass table.
constexpr ReportLayout MYSTRAN = {
    ReportKind::mystran,     {MYSTRAN_EIGEN_TITLE, MYSTRAN_FACTOR_TITLE, MYSTRAN_MASS_TITLE, nullptr}, 2, 5, 2, 1,
    MassEnd::mystran_summary};

}  // namespace

ForeignReport read_mystran_report(std::FILE *in, int step) {
  ReportLines lines(in);
  return read_foreign_report(lines, MYSTRAN, step);
}

ForeignReport read_mystran_report(std::string_view text, int step) {
  ReportLines lines(text);
  return read_foreign_report(lines, MYSTRAN, step);
}

}  // namespace modalyx
