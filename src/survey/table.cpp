// The per-mode table "modal_mass.csv": one row per listed row of the effective-mass table, with the
// mode's number (as read: "007" is 7), its frequency, its six masses exactly as the report prints
// them and the running share of each direction's mass. Unknown numbers are empty fields; numbers
// use "." whatever the locale.
#include <cmath>

#include "common/text_forms.h"
#include "survey/writers.h"

namespace modalyx {

void write_table(const Survey &s, const Subject &, std::string &sink) {
  sink += "mode,frequency_hz,t1,t2,t3,r1,r2,r3,t1_cum_pct,t2_cum_pct,t3_cum_pct\n";
  for (const SurveyRow &row : s.rows) {
    sink += std::to_string(row.mode) + ",";
    if (std::isfinite(row.hz)) sink += shortest(row.hz);
    for (const std::string &word : row.masses) {
      sink += ",";
      append_csv_field(sink, readable_utf8(word));
    }
    for (double share : row.share) {
      sink += ",";
      if (std::isfinite(share)) sink += shortest(share);
    }
    sink += "\n";
  }
}

}  // namespace modalyx
