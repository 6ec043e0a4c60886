// The table "compare.csv": per chosen direction, one row per main mode of either run, beside its
// partner in the other run; the fields of a side without a mode, and the change and likeness of a
// mode without a partner, are empty. With --all-modes, one row per mode of either run instead.
// Numbers in the shortest form that reads back as the same double, "." as decimal point.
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

namespace {

const char *status_word(Partnered partnered) {
  switch (partnered) {
    case Partnered::paired:
      return "paired";
    case Partnered::added:
      return "new";
    case Partnered::gone:
      return "gone";
    case Partnered::not_paired:
      return "near-zero";
    case Partnered::no_basis:
      break;
  }
  return "not paired";
}

}  // namespace

void write_compare_every_mode(const Survey &s, const Subject &subject, std::string &sink) {
  if (subject.baseline == nullptr) return;
  sink +=
      "mode,hz,base_mode,base_hz,frequency_change_percent,likeness,status,t1_percent,t2_percent,t3_percent,"
      "base_t1_percent,base_t2_percent,base_t3_percent,main\n";
  for (const ModeRow &row : every_mode(*subject.baseline, s)) {
    if (row.mode) sink += std::to_string(*row.mode);
    number(sink, row.hz);
    mode(sink, row.base_mode);
    number(sink, row.base_hz);
    number(sink, row.frequency_change_percent);
    number(sink, row.likeness);
    sink += ",";
    sink += status_word(row.partnered);
    for (double percent : row.percent) number(sink, percent);
    for (double percent : row.base_percent) number(sink, percent);
    sink += ",";
    std::string main;
    for (std::size_t k = 0; k < row.main.size(); ++k)
      if (row.main[k]) main += (main.empty() ? "T" : " T") + std::to_string(k + 1);
    sink += main + "\n";
  }
}

}  // namespace modalyx
