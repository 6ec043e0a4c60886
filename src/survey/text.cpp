// The text summary:
//   bracket.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm, files in out/bracket
//     T1  92.7 % of 10.000 lbm, 90 % at mode 17 (842.50 Hz)
//         main modes 1 (12.50 Hz, 60.1 %), 4 (75.30 Hz, 18.2 %)
// With a baseline, each chosen direction says the figures of both runs and pairs their main modes:
//     T1  92.7 % (base 90.1 %), 90 % at mode 17, 915.70 Hz (base mode 15, 880.10 Hz)
//         mode 4 77.30 Hz 71.2 % <- base mode 4 80.10 Hz 70.9 % (-3.5 % in frequency, likeness 0.99)
#include <cmath>

#include "common/terminal.h"
#include "survey/baseline.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

// "mode 4 77.30 Hz 71.2 %"
std::string mode_phrase(const char *side, long long mode, double hz, double percent) {
  std::string text = std::string(side) + std::to_string(mode);
  if (std::isfinite(hz)) text += " " + fixed(hz, 2) + " Hz";
  if (std::isfinite(percent)) text += " " + fixed(percent, 1) + " %";
  return text;
}

std::string compare_line(const CompareRow &row) {
  std::string text = "      ";
  if (row.mode) text += mode_phrase("mode ", *row.mode, row.hz, row.percent);
  if (row.mode && row.base_mode) text += " <- ";
  if (row.base_mode) text += mode_phrase("base mode ", *row.base_mode, row.base_hz, row.base_percent);
  switch (row.partnered) {
    case Partnered::paired:
      text += " (" + signed_percent(row.frequency_change_percent) + " in frequency, likeness " +
              fixed(row.likeness, 2) + ")";
      break;
    case Partnered::added:
      text += " new";
      break;
    case Partnered::gone:
      text += " gone";
      break;
    case Partnered::not_paired:
      text += " not paired: near-zero";
      break;
    case Partnered::no_basis:
      text += " not paired";
      break;
  }
  return text + "\n";
}

}  // namespace

void write_text(const Survey &s, const Subject &subject, std::string &sink) {
  // A failed report is told on standard error alone: its figures are not to be trusted and its
  // files were not written, as JSON and CSV say with their nulls.
  if (!s.finished || subject.status == "failed") return;
  // Names reach a terminal: one with control characters or bytes that are no UTF-8 is quoted.
  sink += shown_name(subject.report);
  // A piped report is "-" or a pipe's path: its name tells it apart.
  if (!subject.name.empty()) sink += " (" + shown_name(subject.name) + ")";
  sink += ": " + figures_sentence(s);
  if (subject.has_folder) sink += ", files in " + shown_name(record_folder(subject.folder, subject.separator));
  sink += "\n";
  const BaselineView *view = subject.baseline;
  bool compared = view != nullptr && view->compared;
  if (compared)
    sink += "  compared with " + shown_name(view->base->report) + ": " + figures_sentence(view->base->survey) + "\n";
  for (const std::string &note : s.notes) sink += "  " + note + "\n";
  for (std::size_t i = 0; compared && i < view->notes.size(); ++i) sink += "  " + view->notes[i] + "\n";
  for (int k = 0; k < DIRECTIONS; ++k) {
    const Direction &d = s.directions[static_cast<std::size_t>(k)];
    if (compared && s.settings.directions[static_cast<std::size_t>(k)]) {
      sink += "  T" + std::to_string(k + 1) + "  " + compared_direction_sentence(s, view->base->survey, k) + "\n";
      for (const CompareRow &row : view->rows)
        if (row.direction == k) sink += compare_line(row);
      continue;
    }
    sink += "  T" + std::to_string(k + 1) + "  " + direction_sentence(s, k) + "\n";
    for (std::size_t i = 0; i < d.main.size(); ++i) {
      const MainMode &m = d.main[i];
      sink += (i == 0 ? "      main modes " : ", ") + std::to_string(m.mode) + " (";
      if (std::isfinite(m.hz)) sink += fixed(m.hz, 2) + " Hz, ";
      sink += fixed(m.percent, 1) + " %)";
    }
    if (!d.main.empty()) sink += "\n";
  }
  if (s.settings.check) sink += "  " + check_sentence(s) + "\n";
}

}  // namespace modalyx
