#include "common/mass_row.h"

#include <cstring>

#include "common/number_forms.h"

namespace modalyx {

bool read_mass_row(const char *line, mass_row *row) {
  if (std::strstr(line, "E+") == nullptr && std::strstr(line, "E-") == nullptr) return false;
  if (std::strchr(line, 'T') != nullptr) return false;
  const char *p = read_whole(line, &row->m);
  if (!ends_word(p)) return false;
  for (double &value : row->x) {
    p = read_number(p, &value, false);
    if (!ends_word(p)) return false;
  }
  return true;
}

}  // namespace modalyx
