/*
 * Tells which solver printed a report by scanning at most FOREIGN_SEARCH_LINES lines for the first
 * that holds nothing but a CalculiX or MYSTRAN title, and turns a read report into per-column mass
 * shares. recognise_report first checks a peek of the report's start, scans the whole stream only
 * when that peek is full and lacks the own solver's heading, then rewinds the stream.
 */
#include "extract/foreign_report.h"

#include <cmath>
#include <string>

#include "extract/calculix_report.h"
#include "extract/foreign_tables.h"
#include "extract/mystran_report.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

ReportKind kind_of(ReportLines &lines) {
  for (long looked = 0; looked < FOREIGN_SEARCH_LINES && lines.next(); ++looked) {
    // A cut-short line holds more than a title, so it is skipped.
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

std::optional<ReportKind> recognise_report(std::FILE *in) {
  std::string peek(RECOGNISE_PEEK, '\0');
  // A report shorter than the peek leaves peek holding all of it, so no second scan is needed.
  peek.resize(std::fread(peek.data(), 1, peek.size(), in));
  ReportKind kind = report_kind(std::string_view(peek));
  // A report of this program's own solver says so on its first page's heading.
  if (kind == ReportKind::own && peek.size() == RECOGNISE_PEEK && peek.find("NE/NASTRAN") == std::string::npos &&
      seek_report(in, 0))
    kind = report_kind(in);
  // Clears the end-of-file and error flags the reads may have set.
  std::clearerr(in);
  if (!seek_report(in, 0)) return std::nullopt;
  return kind;
}

std::optional<double> modal_share(const ForeignReport &report, int column) {
  if (column < 0 || column >= FOREIGN_COLUMNS || !report.reference) return std::nullopt;
  if (!report.found[static_cast<std::size_t>(ForeignTable::effective_mass)]) return std::nullopt;
  if (report.cut && report.cut->table == ForeignTable::effective_mass) return std::nullopt;
  auto k = static_cast<std::size_t>(column);
  double reference = (*report.reference)[k];
  // Zero or NaN yields nothing instead of a division; masses summing to 45 against 50 give 90.
  if (!(reference > 0) || !std::isfinite(reference)) return std::nullopt;
  double sum = 0;
  for (const ForeignMode &mode : report.modes) {
    // One mode without masses would leave the sum short, so no share is given.
    if (!mode.masses) return std::nullopt;
    sum += (*mode.masses)[k];
  }
  return sum / reference * 100;
}

}  // namespace modalyx
