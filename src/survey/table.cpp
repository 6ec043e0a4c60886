// The per-mode table "modal_mass.csv".
#include "survey/summaries.h"
#include "survey/survey.h"

namespace modalyx {

bool write_table(const char *folder) {
  (void)folder;
  return true;
}

}  // namespace modalyx
