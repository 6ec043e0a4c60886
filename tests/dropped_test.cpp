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

// The test runs under CTest (under Wine for Windows), never from Explorer.
TEST(Dropped, ThisRunIsNoDrop) {
  launch_facts facts = modalyx::this_launch(false);
  EXPECT_FALSE(dropped_onto_program(facts)) << facts.console_processes << " " << facts.parent_program;
#ifndef _WIN32
  EXPECT_EQ(0, facts.console_processes);
  EXPECT_EQ("", facts.parent_program);
#endif
}
