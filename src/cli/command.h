// The command-line form, for scripts: modalyx [OPTION]... REPORT... (--help lists the options).
#pragma once

namespace modalyx {

// args[0] is the program. Returns the exit status.
int run_command(int count, char **args);

}  // namespace modalyx
