// The per-mode table "modal_mass.csv": one row per row of the effective-mass table kept by the
// survey, with the mode's frequency, its six masses as the report prints them and the running share
// of each direction's mass. Unknown numbers are empty fields; numbers use "." whatever the locale.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "driver/file_slots.h"
#include "extract/number_forms.h"
#include "survey/summaries.h"
#include "survey/survey.h"

namespace modalyx {
namespace {

constexpr const char *TABLE_HEADER = "mode,frequency_hz,t1,t2,t3,r1,r2,r3,t1_cum_pct,t2_cum_pct,t3_cum_pct\n";

// A number in its shortest form, or an empty field when it is unknown.
void put_number(std::FILE *f, double value) {
  if (!std::isfinite(value)) return;
  char number[32];
  format_shortest(number, sizeof number, value);
  std::fputs(number, f);
}

// A word as the report prints it, quoted as CSV requires should it hold a comma or a quote.
void put_word(std::FILE *f, const char *word) {
  if (std::strpbrk(word, ",\"") == nullptr) {
    std::fputs(word, f);
    return;
  }
  std::fputc('"', f);
  for (const char *p = word; *p != '\0'; ++p) {
    if (*p == '"') std::fputc('"', f);
    std::fputc(*p, f);
  }
  std::fputc('"', f);
}

}  // namespace

bool write_table(const char *folder) {
  std::array<char, PATH_SIZE> path{};
  std::FILE *f = open_in_folder(folder, "modal_mass.csv", path);
  if (f == nullptr) return false;
  std::fputs(TABLE_HEADER, f);
  for (int row = 0; row < kept_rows; ++row) {
    auto r = static_cast<std::size_t>(row);
    std::fprintf(f, "%lld,", kept_mode[r]);
    put_number(f, kept_hz[r]);
    for (const auto &word : kept_words[r]) {
      std::fputc(',', f);
      put_word(f, word.data());
    }
    for (double share : kept_cumulative[r]) {
      std::fputc(',', f);
      put_number(f, share);
    }
    std::fputc('\n', f);
  }
  return close_in_folder(f, path.data());
}

}  // namespace modalyx
