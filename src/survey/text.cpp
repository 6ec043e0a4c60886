// The text summary:
//   bracket.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm, files in out/bracket
//     T1  92.7 % of 10.000 lbm, 90 % at mode 17 (842.50 Hz)
//         main modes 1 (12.50 Hz, 60.1 %), 4 (75.30 Hz, 18.2 %)
#include <cmath>

#include "common/terminal.h"
#include "survey/writers.h"

namespace modalyx {

void write_text(const Survey &s, const Subject &subject, std::string &sink) {
  if (!s.finished) return;
  // Names reach a terminal: one with control characters or bytes that are no UTF-8 is quoted.
  sink += shown_name(subject.report) + ": " + figures_sentence(s);
  if (subject.has_folder)
    sink += ", files in " + shown_name(subject.folder.empty() ? std::string_view(".") : subject.folder);
  sink += "\n";
  for (const std::string &note : s.notes) sink += "  " + note + "\n";
  for (int k = 0; k < DIRECTIONS; ++k) {
    const Direction &d = s.directions[static_cast<std::size_t>(k)];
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
