// The text summary:
//   bracket.out: 20 modes, 12.50 to 1250.00 Hz, total mass 10.000 lbm, files in out/bracket
//     T1  92.7 % of 10.000 lbm, 90 % at mode 17 (842.50 Hz)
//         main modes 1 (12.50 Hz, 60.1 %), 4 (75.30 Hz, 18.2 %)
#include <cmath>

#include "extract/number_forms.h"
#include "survey/record.h"
#include "survey/summaries.h"
#include "survey/survey.h"

namespace modalyx {
namespace {

void put_criterion() {
  char number[32];
  format_shortest(number, sizeof number, criterion);
  record_printf("%s %%", number);
}

void put_direction(int k) {
  const direction_figures &d = directions[static_cast<std::size_t>(k)];
  record_printf("  T%d  ", k + 1);
  if (!d.known) {
    record_printf("no percentage: %s\n", d.why);
    return;
  }
  record_fixed(d.percent, 1);
  record_put(" % of ");
  record_fixed(d.mass_lbm, 3);
  record_put(" lbm, ");
  put_criterion();
  if (d.criterion_mode != 0) {
    record_printf(" at mode %lld", d.criterion_mode);
    if (!std::isnan(d.criterion_hz)) {
      record_put(" (");
      record_fixed(d.criterion_hz, 2);
      record_put(" Hz)");
    }
  } else if (d.criterion_past_kept) {
    record_printf(" reached past the first %d rows", SURVEY_MODES);
  } else {
    record_put(" not reached");
  }
  record_put("\n");
  for (int i = 0; i < d.main_count; ++i) {
    const main_mode &m = d.main[static_cast<std::size_t>(i)];
    record_printf("%s%lld (", i == 0 ? "      main modes " : ", ", m.mode);
    if (!std::isnan(m.hz)) {
      record_fixed(m.hz, 2);
      record_put(" Hz, ");
    }
    record_fixed(m.percent, 1);
    record_put(" %)");
  }
  if (d.main_count > 0) record_put("\n");
}

}  // namespace

void text_summary(const char *report, const char *folder) {
  record_printf("%s: %lld modes, ", report, eigen_rows);
  if (eigen_rows > 0) {
    record_fixed(first_hz, 2);
    record_put(" to ");
    record_fixed(last_hz, 2);
    record_put(" Hz, ");
  }
  if (mass_known) {
    record_put("total mass ");
    record_fixed(mass_lbm, 3);
    record_put(" lbm, ");
  } else {
    record_put("total mass unknown, ");
  }
  record_printf("files in %s\n", *folder != '\0' ? folder : ".");
  for (int i = 0; i < note_count; ++i) record_printf("  %s\n", notes[static_cast<std::size_t>(i)].data());
  for (int k = 0; k < DIRECTIONS; ++k) put_direction(k);
}

}  // namespace modalyx
