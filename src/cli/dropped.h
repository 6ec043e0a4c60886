// Whether the program was started by dropping reports onto it in Windows' Explorer: then there is
// no console to read the summary in afterwards and no folder the user chose.
#pragma once

#include <string>

namespace modalyx {

// What tells a dropped report from a command typed at a console.
struct launch_facts {
  int console_processes = 0;   // processes sharing the console; 1 when it was made for this one
  std::string parent_program;  // the starting program's file name, "explorer.exe" for a drop
  bool output_folder_given = false;
  bool output_on_console = false;  // standard output and standard error both to the console
};

// The facts of this start, output_folder_given as the command line says.
launch_facts this_launch(bool output_folder_given);

// True for reports dropped onto the program: a console of its own, started by Explorer, no output
// folder given and nothing redirected. Each report's files then go into a folder beside it named
// after it, and the program waits for a key before its console closes. A program with a console of
// its own started otherwise (by a scheduler, or under Wine from a terminal) must not wait.
bool dropped_onto_program(const launch_facts &facts);

}  // namespace modalyx
