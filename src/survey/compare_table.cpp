// The table "compare.csv": per chosen direction, one row per main mode of either run, beside its
// partner in the other run; the fields of a side without a mode, and the change and likeness of a
// mode without a partner, are empty. Numbers in the shortest form that reads back as the same
// double, "." as decimal point.
#include <cmath>

#include "survey/baseline.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

void number(std::string &sink, double value) {
  sink += ",";
  if (std::isfinite(value)) sink += shortest(value);
}

void mode(std::string &sink, const std::optional<long long> &m) {
  sink += ",";
  if (m) sink += std::to_string(*m);
}

}  // namespace

void write_compare_table(const Survey &, const Subject &subject, std::string &sink) {
  if (subject.baseline == nullptr) return;
  sink += "direction,base_mode,base_hz,base_percent,mode,hz,percent,frequency_change_percent,likeness\n";
  for (const CompareRow &row : subject.baseline->rows) {
    sink += "T" + std::to_string(row.direction + 1);
    mode(sink, row.base_mode);
    number(sink, row.base_hz);
    number(sink, row.base_percent);
    mode(sink, row.mode);
    number(sink, row.hz);
    number(sink, row.percent);
    bool paired = row.partnered == Partnered::paired;
    number(sink, paired ? row.frequency_change_percent : NAN);
    number(sink, paired ? row.likeness : NAN);
    sink += "\n";
  }
}

}  // namespace modalyx
