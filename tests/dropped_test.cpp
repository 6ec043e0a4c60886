// Telling reports dropped onto the program in Explorer from every other start.
#include "cli/dropped.h"

#include <gtest/gtest.h>

using modalyx::dropped_onto_program;
using modalyx::launch_facts;

TEST(Dropped, OnlyExplorersOwnConsoleWithNothingChosen) {
  struct Case {
    const char *what;
    launch_facts facts;
    bool dropped;
  };
  const Case cases[] = {
      {"dropped", {1, "explorer.exe", false, true}, true},
      {"name in another case, with its folder", {1, "C:\\Windows\\Explorer.EXE", false, true}, true},
      {"typed at a console", {2, "cmd.exe", false, true}, false},
      {"console shared with another program", {2, "explorer.exe", false, true}, false},
      {"no console", {0, "explorer.exe", false, true}, false},
      {"a scheduler's own console", {1, "svchost.exe", false, true}, false},
      {"parent unknown, as under Wine from a terminal", {1, "", false, true}, false},
      {"a program of a similar name", {1, "myexplorer.exe", false, true}, false},
      {"output folder given", {1, "explorer.exe", true, true}, false},
      {"output redirected", {1, "explorer.exe", false, false}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(c.dropped, dropped_onto_program(c.facts)) << c.what;
}

// What each system tells of a start from a terminal, a script or a test runner is no drop: POSIX
// has no console count and no parent's name; Windows' console of cmd, PowerShell, a service or
// CTest is shared or not Explorer's.
TEST(Dropped, OrdinaryStartsOnEverySystem) {
  const launch_facts ordinary[] = {
      {0, "", false, true},                                // POSIX, at a terminal
      {0, "", false, false},                               // POSIX, in a pipe
      {2, "C:\\Windows\\System32\\cmd.exe", false, true},  // typed into cmd
      {3, "powershell.exe", false, true},                  //
      {1, "ctest.exe", false, false},                      // a test runner's own console
      {1, "C:/Windows/explorer.exe/x.exe", false, true},   // Explorer's name as a folder only
  };
  for (const launch_facts &facts : ordinary)
    EXPECT_FALSE(dropped_onto_program(facts)) << facts.console_processes << " " << facts.parent_program;
  EXPECT_TRUE(dropped_onto_program({1, "C:/Windows/explorer.exe", false, true}));  // either separator
}

#ifdef _WIN32
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support.h"

namespace {

// This test program plays Explorer and the program dropped on: under MODALYX_DROP_ROLE it starts
// MODALYX_DROP_CHILD in a console of its own ("launch"), or writes what it sees of its start to
// MODALYX_DROP_FACTS ("facts"), and ends before any test runs.
struct DropRole {
  DropRole() {
    const char *role = std::getenv("MODALYX_DROP_ROLE");
    if (role == nullptr) return;
    if (std::string(role) == "launch") {
      std::string command = std::string("\"") + std::getenv("MODALYX_DROP_CHILD") + "\"";
      SetEnvironmentVariableA("MODALYX_DROP_ROLE", "facts");
      STARTUPINFOA start{};
      start.cb = sizeof start;
      PROCESS_INFORMATION process{};
      if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                          &start, &process))
        ExitProcess(2);
      WaitForSingleObject(process.hProcess, INFINITE);
      ExitProcess(0);
    }
    modalyx::launch_facts facts = modalyx::this_launch(false);
    std::FILE *out = std::fopen(std::getenv("MODALYX_DROP_FACTS"), "w");
    std::fprintf(out, "%d %d %d %s", facts.console_processes, facts.output_on_console ? 1 : 0,
                 dropped_onto_program(facts) ? 1 : 0, facts.parent_program.c_str());
    std::fclose(out);
    ExitProcess(0);
  }
} drop_role;

}  // namespace

// A copy of this program named explorer.exe starts it in a new console, as Explorer does for a drop;
// a copy of any other name does not count. Wine without a display gives the new console no screen,
// so that its output is no console and only the parent is seen.
TEST(Dropped, StartedByExplorerInANewConsole) {
  testing_support::ScratchDir dir;
  std::array<char, MAX_PATH> self{};
  ASSERT_NE(0u, GetModuleFileNameA(nullptr, self.data(), MAX_PATH));
  SetEnvironmentVariableA("MODALYX_DROP_CHILD", self.data());
  SetEnvironmentVariableA("MODALYX_DROP_FACTS", (dir / "facts").c_str());
  bool had_a_screen = true;
  for (const char *launcher : {"explorer.exe", "Other.exe"}) {
    std::filesystem::copy_file(self.data(), dir / launcher);
    std::string command = "\"" + dir / launcher + "\"";
    SetEnvironmentVariableA("MODALYX_DROP_ROLE", "launch");
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                               &start, &process));
    SetEnvironmentVariableA("MODALYX_DROP_ROLE", nullptr);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    std::ifstream facts(dir / "facts");
    int processes = -1, on_console = -1, dropped = -1;
    std::string parent;
    facts >> processes >> on_console >> dropped >> parent;
    EXPECT_EQ(1, processes) << launcher;
    EXPECT_EQ(launcher, parent);
    EXPECT_EQ(on_console == 1 && std::string(launcher) == "explorer.exe", dropped == 1) << launcher;
    had_a_screen = had_a_screen && on_console == 1;
  }
  SetEnvironmentVariableA("MODALYX_DROP_CHILD", nullptr);
  SetEnvironmentVariableA("MODALYX_DROP_FACTS", nullptr);
  if (!had_a_screen) GTEST_SKIP() << "the new console had no screen (Wine without a display): parent checked only";
}
#endif
