// The command-line form, for scripts: modalyx [OPTION]... REPORT... (--help lists the options).
// Each report goes through the same passes as in the dialogue and gets the same seven files; instead
// of the echo lines, one summary per report says what was found and how much of the structure's
// mass the modes carry in each direction. Every output path of the whole command line is planned,
// and checked against every report, before any folder or file is made.
#include "cli/command.h"

#include <cstdio>
#include <utility>

#include "cli/batch.h"
#include "cli/dropped.h"
#include "cli/failure.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "driver/run.h"
#include "platform/platform.h"

namespace modalyx {

int run_command(int count, char **args) {
  setup_console();
  set_voice(Voice::command);

  CommandLine line = read_command_line(count, args, host_path_rules());
  if (line.action == CommandLine::Action::help) {
    std::fputs(USAGE, stdout);
    return finish(0);
  }
  if (line.action == CommandLine::Action::version) {
    std::puts("modalyx " MODALYX_VERSION);
    return finish(0);
  }
  // Reports dropped onto the program in Explorer: their console closes when the program ends, so it
  // waits for a key first, whatever the end.
  bool dropped = dropped_onto_program(this_launch(line.options.output_dir.has_value()));
  int status = line.action == CommandLine::Action::usage_error ? usage_error(line.error)
                                                               : run_batch(std::move(line.options), dropped);
  if (dropped) {
    std::fputs("\n press any key to continue \n", stdout);
    std::fflush(stdout);
    wait_for_key();
  }
  return status;
}

}  // namespace modalyx
