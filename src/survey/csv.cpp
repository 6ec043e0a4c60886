// The summary as CSV rows: the same figures as JSON, unknown as an empty field; every field valid
// UTF-8 (the same readable text as JSON), quoted only when it must be.
#include <cmath>
#include <optional>

#include "common/text_forms.h"
#include "survey/baseline.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

void number(std::string &sink, double value) {
  sink += ",";
  if (std::isfinite(value)) sink += shortest(value);
}

void text(std::string &sink, std::string_view value) {
  sink += ",";
  append_csv_field(sink, readable_utf8(value));
}

// "t1_percent,t1_criterion_mode,t1_criterion_hz,..." with the given prefix.
std::string direction_columns(const char *prefix) {
  std::string header;
  for (int k = 1; k <= DIRECTIONS; ++k) {
    std::string t = prefix + std::string("t") + std::to_string(k);
    for (const char *column : {"_percent", "_criterion_mode", "_criterion_hz"})
      header.append(",").append(t).append(column);
  }
  return header;
}

void direction_fields(std::string &sink, const Survey &s, bool figures) {
  for (const Direction &d : s.directions) {
    number(sink, figures ? d.percent : NAN);
    sink += ",";
    if (figures && d.criterion) sink += std::to_string(d.criterion->mode);
    number(sink, figures && d.criterion ? d.criterion->hz : NAN);
  }
}

}  // namespace

std::string csv_header(bool baseline) {
  std::string header =
      "report,folder,status,modes,effective_mass_rows,first_hz,last_hz,mass_lbm,criterion_percent,criterion_reached";
  header += direction_columns("") + ",near_zero_modes,reason";
  // The base's columns come last, so that the ordinary columns keep their places.
  if (baseline) header += direction_columns("base_");
  // Columns added later come last, so that a reader by position keeps working.
  header += ",solver,mass_kg,mass_unit,name";
  return header + "\n";
}

void write_csv(const Survey &s, const Subject &subject, std::string &sink) {
  bool figures = s.finished && subject.status != "failed";
  append_csv_field(sink, readable_utf8(subject.report));
  if (subject.has_folder)
    text(sink, record_folder(subject.folder, subject.separator));
  else
    sink += ",";
  text(sink, subject.status);
  sink += ",";
  if (figures) sink += std::to_string(s.eigen_rows);
  sink += ",";
  if (figures) sink += std::to_string(s.mem_rows);
  number(sink, figures ? s.first_hz : NAN);
  number(sink, figures ? s.last_hz : NAN);
  number(sink, figures ? s.mass_lbm : NAN);
  number(sink, s.criterion);
  sink += ",";
  std::optional<bool> reached = figures ? s.criterion_reached() : std::nullopt;
  if (reached) sink += *reached ? "true" : "false";
  direction_fields(sink, s, figures);
  sink += ",";
  if (figures) sink += std::to_string(s.near_zero ? s.near_zero->modes.size() : 0);
  text(sink, subject.reason);
  if (subject.baseline != nullptr) {
    const BaselineView &view = *subject.baseline;
    direction_fields(sink, figures && view.compared ? view.base->survey : s, figures && view.compared);
  }
  text(sink, figures ? s.solver : std::string());
  number(sink, figures ? s.mass_kg : NAN);
  text(sink, figures ? s.mass_unit : std::string());
  text(sink, readable_utf8(subject.name));
  sink += "\n";
}

}  // namespace modalyx
