/*
 * Recognises an effective-mass table row and reads its mode number and six values, optionally
 * recording where each value stands in the line.
 */
#include "common/mass_row.h"

#include <cstddef>
#include <cstring>

#include "common/number_forms.h"

namespace modalyx {

bool read_mass_row(const char *line, mass_row *row) { return read_mass_row(line, row, nullptr); }

bool read_mass_row(const char *line, mass_row *row, mass_row_words *words) {
  // A cheap test on the whole line rejects most lines before any number is read.
  if (std::strstr(line, "E+") == nullptr && std::strstr(line, "E-") == nullptr) return false;
  if (std::strchr(line, 'T') != nullptr) return false;
  const char *p = read_whole(line, &row->m);
  if (!ends_word(p)) return false;
  for (std::size_t k = 0; k < MASS_VALUES; ++k) {
    while (is_space(*p)) ++p;
    const char *begin = p;
    p = read_number(p, &row->x[k], false);
    if (!ends_word(p)) return false;
    if (words != nullptr) {
      words->begin[k] = begin;
      words->end[k] = p;
    }
  }
  return true;
}

}  // namespace modalyx
