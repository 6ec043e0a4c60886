// The help text of the command-line form (--help).
#pragma once

namespace modalyx {

extern const char *const USAGE;

}  // namespace modalyx
