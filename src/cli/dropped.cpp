/*
 * Gathers how the program was started from the platform layer, then judges from those facts alone
 * whether reports were dropped onto it in Explorer. this_launch fills a launch_facts once, and
 * dropped_onto_program only reads it.
 */
#include "cli/dropped.h"

#include <string_view>

#include "common/paths.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

// Windows names its programs in any case ("Explorer.EXE"); a full path is cut to its last part.
bool is_explorer(std::string_view program) {
  // The file name is compared letter by letter with only A to Z lowered by hand, so the locale
  // plays no part: "EXPLORER.EXE" matches, and "explorer.exe.bak" fails on its length.
  std::string_view name = last_part(program, true);
  const std::string_view explorer = "explorer.exe";
  if (name.size() != explorer.size()) return false;
  for (std::size_t i = 0; i < explorer.size(); ++i) {
    char c = name[i];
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
