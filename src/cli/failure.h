// The first failure of the report in progress: what its record gives as the reason it failed.
#pragma once

#include <string>

namespace modalyx {

struct Failure {
  std::string name;    // the file or folder it concerns
  std::string reason;  // the system's reason, or the program's words

  bool empty() const { return reason.empty(); }
  // "name: reason", or the reason alone when the name is the report's own.
  std::string for_report(const std::string &report) const { return name == report ? reason : name + ": " + reason; }
};

// Tells a failure in the command line's one form, "modalyx: NAME: reason", and keeps it in first
// when first holds none yet.
void tell(Failure &first, const std::string &name, const std::string &reason);

// A usage error: one line and the pointer to --help; the exit status of a usage error.
int usage_error(const std::string &text);

constexpr int STATUS_USAGE = 2;  // an unknown option, a missing value, no report
constexpr int STATUS_CHECK = 3;  // --check: a chosen direction falls short

}  // namespace modalyx
