// The summary as JSON Lines and as CSV rows.
#include "survey/record.h"
#include "survey/summaries.h"
#include "survey/survey.h"

namespace modalyx {

void json_summary(const char *report, const char *folder, const char *status) {
  (void)report;
  (void)folder;
  (void)status;
}

void csv_header() {}

void csv_summary(const char *report, const char *folder, const char *status) {
  (void)report;
  (void)folder;
  (void)status;
}

}  // namespace modalyx
