// The folder plan of the command-line form, as pure functions: each system's rules tried on any.
#include "cli/plan.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/options.h"

using namespace modalyx;

namespace {

std::string fold_ascii(std::string_view name) {
  std::string folded(name);
  for (char &c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

const path_rules POSIX = {false, false, false, nullptr};
const path_rules WINDOWS = {true, true, true, fold_ascii};

std::vector<std::string> names_of(const std::vector<std::string> &reports, const path_rules &rules) {
  FolderPlan plan = plan_folders(reports, std::string("out"), rules);
  EXPECT_FALSE(plan.named_twice.has_value());
  return plan.names;
}

// The NAME's folder parts, each by its key: two NAMEs are one folder when these are equal.
std::string name_key(const std::string &name, const path_rules &rules) {
  std::string key;
  for (std::size_t from = 0;;) {
    std::size_t to = name.find('/', from);
    key += folder_key(name.substr(from, to - from), rules) + '\n';
    if (to == std::string::npos) return key;
    from = to + 1;
  }
}

}  // namespace

TEST(Plan, NamesTellReportsApartByTheDocumentedSteps) {
  struct Case {
    const path_rules *rules;
    std::vector<std::string> reports;
    std::vector<std::string> names;
  } cases[] = {
      {&POSIX, {"run1/model.out", "run2/model.out"}, {"run1/model", "run2/model"}},
      {&POSIX, {"a/x/model.out", "b/x/model.out", "run3/model.out"}, {"a/x/model", "b/x/model", "run3/model"}},
      {&POSIX, {"run1/model.out", "model.out"}, {"run1/model", "model"}},
      {&POSIX, {"a/model.out", "a/model.dat"}, {"model.out", "model.dat"}},
      // NAMEs made longer meet a third report's NAME: it is told apart the same way.
      {&POSIX, {"a/model.out", "a/model.dat", "model.out.txt"}, {"a/model.out", "model.dat", "model.out"}},
      {&POSIX, {".out", "..out", "...out", "x/"}, {".out", "..out", "...out", "x"}},
      {&POSIX, {"./a/../b/./r.out", "c/r.out"}, {"b/r", "c/r"}},
      // Nothing of the path tells them apart: all but the first given get a number.
      {&POSIX, {".", ".."}, {"_", "_-2"}},
      {&POSIX, {"../model.out", "model.out"}, {"model.out", "model.out-2"}},
      {&POSIX, {"x/model.out", "/x/model.out", "../x/model.out"}, {"x/model.out", "x/model.out-2", "x/model.out-3"}},
      {&POSIX, {"a/Wing.out", "b/wing.out", "con.out", "wing..out"}, {"Wing", "wing", "con", "wing."}},
      // Windows: case, trailing dots and blanks, devices, backslashes and drives.
      {&WINDOWS, {"run1\\Wing.out", "run2/wing.out"}, {"run1/Wing", "run2/wing"}},
      {&WINDOWS, {"wing.out", "wing..out"}, {"wing.out", "wing..out"}},
      {&WINDOWS, {"wing..out"}, {"wing"}},
      {&WINDOWS, {"x .out", "X.dat"}, {"x .out", "X.dat"}},
      {&WINDOWS,
       {"con.out", "NUL.txt.out", "lpt1", "aux .x.out", "com10.out", "COM\xc2\xb9.out", "cons.out", "com0.out",
        "CONIN$.out", "conout$.x.out"},
       {"con_", "NUL_.txt", "lpt1_", "aux_ .x", "com10", "COM\xc2\xb9_", "cons", "com0_", "CONIN$_", "conout$_.x"}},
      {&WINDOWS, {"aux\\model.out", "b\\model.out"}, {"aux_/model", "b/model"}},
      {&WINDOWS, {"con.out", "con_.out"}, {"con_.out", "con_.out-2"}},
      {&WINDOWS, {"C:\\a\\model.out", "D:a\\model.out"}, {"a/model.out", "a/model.out-2"}},
      {&WINDOWS, {"...", ". .out"}, {"_", ". .out"}},
  };
  for (const Case &c : cases) {
    std::string given;
    for (const std::string &r : c.reports) given += r + " ";
    EXPECT_EQ(c.names, names_of(c.reports, *c.rules)) << given << (c.rules == &WINDOWS ? "(Windows)" : "");
  }
}

TEST(Plan, OnlyTheSamePathOnceWorkedOutIsTheSameReport) {
  struct Case {
    const path_rules *rules;
    std::vector<std::string> reports;
    std::optional<std::size_t> twice;
  } cases[] = {
      {&POSIX, {"r.out", "./r.out"}, 0},
      {&POSIX, {"x.out", "a/../r.out", "r.out"}, 1},
      {&POSIX, {"/r.out", "/../r.out"}, 0},
      {&POSIX, {".", ".."}, std::nullopt},
      {&POSIX, {"R.out", "r.out"}, std::nullopt},
      {&POSIX, {"r.out", "/r.out"}, std::nullopt},
      {&POSIX, {std::string(4100, 'a') + ".out", std::string(4100, 'a') + ".dat"}, std::nullopt},
      {&WINDOWS, {"a\\R.out", "A/r.out."}, 0},
      {&WINDOWS, {"c:\\r.out", "C:/r.out"}, 0},
      {&WINDOWS, {"C:r.out", "C:\\r.out"}, std::nullopt},
  };
  for (const Case &c : cases) {
    FolderPlan plan = plan_folders(c.reports, std::nullopt, *c.rules);
    EXPECT_EQ(c.twice, plan.named_twice) << c.reports[0] << " " << c.reports[1];
    if (!plan.named_twice) {
      EXPECT_EQ(c.reports.size(), plan.folders.size());
    }
  }
}

TEST(Plan, FoldersFollowDirAndTheNumberOfReports) {
  EXPECT_EQ(std::vector<std::string>{""}, plan_folders({"a/r.out"}, std::nullopt, POSIX).folders);
  EXPECT_EQ((std::vector<std::string>{"./r", "./s"}), plan_folders({"a/r.out", "s.out"}, std::nullopt, POSIX).folders);
  EXPECT_EQ(std::vector<std::string>{"out/r"}, plan_folders({"a/r.out"}, std::string("out"), POSIX).folders);
  EXPECT_EQ(std::vector<std::string>{"/r"}, plan_folders({"a/r.out"}, std::string("/"), POSIX).folders);
  EXPECT_EQ(std::vector<std::string>{"C:\\r"}, plan_folders({"a/r.out"}, std::string("C:\\"), WINDOWS).folders);

  // -o DIR loses its trailing separators, but a root keeps its own.
  struct Case {
    const path_rules *rules;
    const char *given;
    const char *dir;
  } dirs[] = {{&POSIX, "out//", "out"},   {&POSIX, "/", "/"},     {&POSIX, "//", "/"},     {&POSIX, "a\\", "a\\"},
              {&WINDOWS, "C:\\", "C:\\"}, {&WINDOWS, "C:", "C:"}, {&WINDOWS, "a\\/", "a"}, {&WINDOWS, "\\\\", "\\"}};
  for (const Case &c : dirs) {
    const char *args[] = {"modalyx", "-o", c.given, "r.out"};
    CommandLine line = read_command_line(4, args, *c.rules);
    ASSERT_EQ(CommandLine::Action::run, line.action) << c.given;
    EXPECT_EQ(c.dir, line.options.output_dir.value_or("(none)")) << c.given;
  }
}

// Random sets of paths built from awkward parts: every plan gives each report a folder of its own
// under the file system's comparison, inside DIR, made from its own path's parts.
TEST(Plan, EveryPlanGivesDistinctFoldersInsideDirMadeFromThePath) {
  const std::vector<std::string> parts = {"a",         "A",         "b",           "a.",     "a ",
                                          "model.out", "model.dat", "Model.out",   "model",  "model.out.txt",
                                          "con",       "con.out",   "Nul",         "con_",   "..",
                                          ".",         "",          "x.y.z",       "...",    ".out",
                                          "_",         "_-2",       "model.out-2", "lpt9.x", "é.out"};
  const std::vector<std::string> roots = {"", "", "", "/", "C:", "c:\\", "D:/"};
  std::mt19937 random(20261213);
  for (int round = 0; round < 3000; ++round) {
    const path_rules &rules = round % 2 == 0 ? POSIX : WINDOWS;
    std::vector<std::string> reports(1 + random() % 12);
    for (std::string &path : reports) {
      path = roots[random() % roots.size()];
      for (std::size_t depth = random() % 5; depth-- > 0;) {
        path += parts[random() % parts.size()];
        if (depth > 0) path += rules.backslash_separates && random() % 2 == 0 ? "\\" : "/";
      }
    }
    std::string given;
    for (const std::string &r : reports) given += "[" + r + "] ";
    FolderPlan plan = plan_folders(reports, std::string("DIR"), rules);

    std::set<std::string> report_keys;
    bool repeated = false;
    for (const std::string &r : reports)
      repeated = !report_keys.insert(report_key(split_report_path(r, rules), rules)).second || repeated;
    ASSERT_EQ(repeated, plan.named_twice.has_value()) << given;
    if (repeated) continue;

    std::set<std::string> folders;
    for (std::size_t r = 0; r < reports.size(); ++r) {
      const std::string &name = plan.names[r];
      EXPECT_EQ("DIR/" + name, plan.folders[r]);
      EXPECT_TRUE(folders.insert(name_key(name, rules)).second) << given << "share " << name;

      // Inside DIR: parts that are real folder names, never a root, "." or "..".
      std::vector<std::string> pieces;
      for (std::size_t from = 0;;) {
        std::size_t to = name.find('/', from);
        pieces.push_back(name.substr(from, to - from));
        if (to == std::string::npos) break;
        from = to + 1;
      }
      for (const std::string &piece : pieces) {
        if (rules.backslash_separates) {
          EXPECT_EQ(std::string::npos, piece.find('\\')) << given << name;
        }
        EXPECT_FALSE(piece.empty() || piece == "." || piece == "..") << given << name;
        if (rules.windows_names) {
          EXPECT_EQ(piece, folder_name(piece, rules)) << given << name;  // no trailing dot, no device
        }
      }

      // Made from the path: its file name with or without the extension, perhaps numbered, behind
      // as many of its own parent folders as it took.
      ReportPath path = split_report_path(reports[r], rules);
      std::string file = path.parts.empty() ? "" : path.parts.back();
      std::string last = pieces.back();
      std::string stem = base_name(file, false, rules);
      std::string whole = base_name(file, true, rules);
      bool numbered = false;
      for (const std::string &base : {stem, whole})
        if (last.size() > base.size() + 1 && last.compare(0, base.size() + 1, base + "-") == 0 &&
            last.find_first_not_of("0123456789", base.size() + 1) == std::string::npos)
          numbered = true;
      EXPECT_TRUE(last == stem || last == whole || numbered) << given << name;
      ASSERT_LE(pieces.size() - 1, path.parts.empty() ? 0 : path.parts.size() - 1) << given << name;
      for (std::size_t k = 1; k < pieces.size(); ++k)
        EXPECT_EQ(folder_name(path.parts[path.parts.size() - 1 - k], rules), pieces[pieces.size() - 1 - k])
            << given << name;
    }
  }
}

// 480 paths of 4,000 characters that differ only in their first folder: the plan is near-linear in
// the paths' length (the plan by sorting rebuilt NAMEs at each level took minutes).
TEST(Plan, LongPathsSharingADeepSuffixArePlannedQuickly) {
  std::vector<std::string> reports;
  for (int i = 0; i < 480; ++i) {
    std::string path = "d" + std::to_string(1000 + i) + "/";
    while (path.size() + 2 + 9 <= 4000) path += "a/";
    reports.push_back(path + "model.out");
  }
  // Time on the processor, not on the clock: a busy machine must not fail a check of the growth.
  std::clock_t start = std::clock();
  FolderPlan plan = plan_folders(reports, std::string("out"), POSIX);
  double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  ASSERT_EQ(480u, plan.names.size());
  EXPECT_EQ(reports[7].substr(0, reports[7].size() - 4), plan.names[7]);
  EXPECT_LT(seconds, 20.0);
}

#ifdef _WIN32
// The system's own case folding, beyond ASCII, with Windows' trailing dots and blanks.
TEST(Plan, HostRulesFoldCaseAsWindowsDoes) {
  path_rules host = host_path_rules();
  EXPECT_EQ(folder_key("Wing", host), folder_key("wING. .", host));
  EXPECT_EQ(folder_key("\xc3\x89t\xc3\xa9", host), folder_key("\xc3\xa9T\xc3\x89", host));  // Été, éTÉ
  EXPECT_NE(folder_key("wing", host), folder_key("wings", host));
}
#endif

// --tree: the folder follows the report's place under the root, relative or full, whatever else is
// in the run; a report outside the root is named; one folder's NAMEs that meet are told apart.
TEST(TreePlan, FoldersFollowThePlaceUnderTheRoot) {
  const std::string cwd = "/home/u/study";
  TreePlan tree = plan_tree({"runs/a/model.out", "/home/u/study/runs/b/model.out", "./runs/a/model.dat", "top.out"},
                            std::string("out"), ".", cwd, POSIX);
  ASSERT_FALSE(tree.outside.has_value());
  EXPECT_EQ((std::vector<std::string>{"out/runs/a/model.out", "out/runs/b/model", "out/runs/a/model.dat", "out/top"}),
            tree.plan.folders);
  EXPECT_EQ(std::vector<std::string>{"./runs/a/model"},
            plan_tree({"runs/a/model.out"}, std::nullopt, ".", cwd, POSIX).plan.folders);
  EXPECT_EQ(std::vector<std::string>{"out/a/model"},
            plan_tree({"runs/a/model.out"}, std::string("out"), "runs", cwd, POSIX).plan.folders);
  EXPECT_EQ(1u, plan_tree({"runs/a/m.out", "../other/m.out"}, std::string("out"), ".", cwd, POSIX).outside);
  EXPECT_EQ(0u, plan_tree({"runs/a/m.out"}, std::string("out"), "runs/b", cwd, POSIX).outside);
  EXPECT_EQ(0u, plan_tree({"runs/a/m.out", "runs/./a/m.out"}, std::string("out"), ".", cwd, POSIX).plan.named_twice);
  // Windows: folders compared without case, a drive's root, devices made safe.
  TreePlan windows = plan_tree({"Runs\\A\\model.out", "runs\\a\\MODEL.dat", "C:\\s\\con\\m.out"}, std::string("out"),
                               "C:\\s", "C:\\s", WINDOWS);
  ASSERT_FALSE(windows.outside.has_value());
  EXPECT_EQ((std::vector<std::string>{"out/Runs/A/model.out", "out/Runs/A/MODEL.dat", "out/con_/m"}),
            windows.plan.folders);
}
