/*
 * tell keeps a report's first failure and passes each one on to tell_reason; usage_error prints to
 * standard error and ends with the usage status.
 */
#include "cli/failure.h"

#include <cstdio>

#include "driver/file_slots.h"
#include "driver/run.h"

namespace modalyx {

void tell(Failure &first, const std::string &name, const std::string &reason) {
  // An empty reason is still told but never kept, since Failure::empty tests only the reason.
  if (first.empty() && !reason.empty()) first = Failure{name, reason};
  tell_reason(name.c_str(), reason.c_str());
}

int usage_error(const std::string &text) {
  std::fprintf(stderr, "modalyx: %s\nTry 'modalyx --help' for more information.\n", text.c_str());
  return finish(STATUS_USAGE);
}

}  // namespace modalyx
