// What the program removes on its way out, in lists that both systems' platform files share: the
// copies that spool made, and the clean-ups that run when an interrupt ends the program. Each
// system removes a file and watches its interrupts in its own way. Inside the platform only.
#pragma once

#include <cstdint>
#include <string>

namespace modalyx {
namespace spool_list {

// Adds path to the list, so that it is removed at the latest when the program ends or an interrupt
// ends it; held is what keeps other runs from taking it for a killed run's copy while it is there
// (a locked descriptor, on Windows a handle), or -1.
void enlist(const std::string &path, std::intptr_t held = -1);

// Removes every file of the list that is still there. Safe to call from a signal handler.
void remove_all();

// Each system's own: removes the file and lets go of what held it (held may be -1); true when the
// file is gone. Where the system allows it (POSIX) the file goes while it is still held, so that no
// moment leaves it unheld and there; Windows cannot remove a file held open, and lets go first.
bool erase_held(const char *path, std::intptr_t held);

}  // namespace spool_list

namespace interrupt_clean_ups {

// Adds cleanup to those that run when an interrupt ends the program; false when it was there.
bool add(void (*cleanup)());

// Runs every clean-up added, in the order they were added. Safe to call from a signal handler.
void run_all();

}  // namespace interrupt_clean_ups
}  // namespace modalyx
