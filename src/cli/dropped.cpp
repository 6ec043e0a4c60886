#include "cli/dropped.h"

#include "platform/platform.h"

namespace modalyx {
namespace {

// Windows names its programs in any case ("Explorer.EXE"); a full path is cut to its last part.
bool is_explorer(const std::string &program) {
  std::string::size_type start = program.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  const std::string explorer = "explorer.exe";
  if (program.size() - start != explorer.size()) return false;
  for (std::string::size_type i = 0; i < explorer.size(); ++i) {
    char c = program[start + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != explorer[i]) return false;
  }
  return true;
}

}  // namespace

launch_facts this_launch(bool output_folder_given) {
  launch_facts facts;
  facts.console_processes = console_process_count();
  facts.parent_program = parent_program();
  facts.output_folder_given = output_folder_given;
  facts.output_on_console = output_on_console();
  return facts;
}

bool dropped_onto_program(const launch_facts &facts) {
  return facts.console_processes == 1 && is_explorer(facts.parent_program) && !facts.output_folder_given &&
         facts.output_on_console;
}

}  // namespace modalyx
