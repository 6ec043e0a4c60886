#include "extract/foreign_report.h"

#include <cmath>

#include "extract/calculix_report.h"
#include "extract/foreign_tables.h"
#include "extract/mystran_report.h"

namespace modalyx {
namespace {

ReportKind kind_of(ReportLines &lines) {
  for (long looked = 0; looked < FOREIGN_SEARCH_LINES && lines.next(); ++looked) {
    if (lines.cut_short()) continue;
    if (is_title_line(lines.text(), CALCULIX_EIGEN_TITLE)) return ReportKind::calculix;
    if (is_title_line(lines.text(), MYSTRAN_MASS_TITLE)) return ReportKind::mystran;
  }
  return ReportKind::own;
}

}  // namespace

ReportKind report_kind(std::string_view text) {
  ReportLines lines(text);
  return kind_of(lines);
}

ReportKind report_kind(std::FILE *in) {
  ReportLines lines(in);
  return kind_of(lines);
}

std::optional<double> modal_share(const ForeignReport &report, int column) {
  if (column < 0 || column >= FOREIGN_COLUMNS || !report.reference) return std::nullopt;
  if (!report.found[static_cast<std::size_t>(ForeignTable::effective_mass)]) return std::nullopt;
  if (report.cut && report.cut->table == ForeignTable::effective_mass) return std::nullopt;
  auto k = static_cast<std::size_t>(column);
  double reference = (*report.reference)[k];
  if (!(reference > 0) || !std::isfinite(reference)) return std::nullopt;
  double sum = 0;
  for (const ForeignMode &mode : report.modes) {
    if (!mode.masses) return std::nullopt;
    sum += (*mode.masses)[k];
  }
  return sum / reference * 100;
}

}  // namespace modalyx
