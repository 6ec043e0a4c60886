// modalyx: extracts the modal tables of an NE/Nastran SOL SEMODES report into seven text files.
// Without arguments it holds the dialogue; with arguments it is the command-line form for scripts.
#include "cli/command.h"
#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  // Before any file is opened: a closed standard stream would hand its number to an output.
  modalyx::open_standard_streams();
  char **args = nullptr;
  int count = modalyx::program_arguments(argc, argv, &args);
  return count > 1 ? modalyx::run_command(count, args) : modalyx::run();
}
