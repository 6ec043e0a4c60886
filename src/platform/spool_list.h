// The files and folders that spool and make_scratch_folder made, in one list that both systems'
// platform files share; each system removes a file and watches its signals in its own way.
// Inside the platform only.
#pragma once

#include <string>

namespace modalyx {
namespace spool_list {

// Adds path to the list, so that it is removed at the latest when the program ends or a signal ends
// it; held is a descriptor kept open (and locked) for as long as the file is there, or -1.
void enlist(const std::string &path, int held = -1);

// Removes every file of the list that is still there. Safe to call from a signal handler.
void remove_all();

// Each system's own: removes the file or the empty folder path; lets go of a held descriptor; puts
// remove_all on the signals that would end the program.
bool erase(const char *path);
void let_go(int held);
void watch_signals();

}  // namespace spool_list
}  // namespace modalyx
