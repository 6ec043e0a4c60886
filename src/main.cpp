// modalyx: extracts the modal tables of an NE/Nastran SOL SEMODES report into seven text files.
// Without arguments it holds the dialogue; with arguments it is the command-line form for scripts.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli/command.h"
#include "common/terminal.h"
#include "driver/run.h"
#include "platform/platform.h"

namespace {

// What escaped the run, told in the program's one form of a failure: "modalyx: NAME: reason" with
// the report being read as NAME, or "modalyx: reason" when no report was open. Standard output
// is flushed first, so that the summaries printed before stand whole above the message.
int tell_escaped(const char *reason) noexcept {
  std::fflush(stdout);
  std::fputs("modalyx: ", stderr);
  try {
    if (const char *report = modalyx::report_in_progress())
      std::fputs((modalyx::shown_name(report) + ": ").c_str(), stderr);
    std::fputs(modalyx::visible_controls(reason, modalyx::line_ends::shown).c_str(), stderr);
  } catch (...) {
    std::fputs(reason, stderr);  // no memory even for the name: the reason alone
  }
  std::fputs("\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  // Before any file is opened: a closed standard stream would hand its number to an output.
  modalyx::open_standard_streams();
  char **args = nullptr;
  int count = modalyx::program_arguments(argc, argv, &args);
  // Returning, not ending in terminate(), also removes the copy of a piped report (atexit); a
  // report's temporaries are removed by the next run into its folder.
  try {
    return count > 1 ? modalyx::run_command(count, args) : modalyx::run();
  } catch (const std::bad_alloc &) {
    return tell_escaped("out of memory");
  } catch (const std::exception &failure) {
    return tell_escaped(failure.what());
  } catch (...) {
    return tell_escaped("an unexpected failure");
  }
}
