// A report's files as a set in its folder: whole or absent, never mixed between runs, never
// written through a link, whatever stands at the outputs' names or interrupts the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const char *const ALL_NAMES[] = {"fn.out",       "mass.out",       "mem.out",        "pf.out",        "fn_mem.out",
                                 "fn_mem_u.out", "fn_mem_386.out", "modal_mass.csv", "modal_mass.svg"};

std::string example() { return read_file(source_path("examples/bracket.out")); }

RunResult run_with(const std::string &dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return run_program(dir, "", options);
}

// The outputs in a folder, by name; a missing one reads as "(missing)".
std::map<std::string, std::string> outputs_in(const std::string &folder) {
  std::map<std::string, std::string> files;
  for (const char *name : ALL_NAMES)
    files[name] = file_exists(folder + "/" + name) ? read_file(folder + "/" + name) : "(missing)";
  return files;
}

// Temporaries of the set writer left anywhere below the folder.
std::vector<std::string> temporaries_below(const std::string &folder) {
  std::vector<std::string> left;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".modalyx-", 0) == 0) left.push_back(entry.path().string());
  }
  return left;
}

// The folder of a finished run of r.out, with outputs that say which run wrote them.
void plant_earlier_set(const std::string &folder) {
  fs::create_directories(folder);
  for (const char *name : ALL_NAMES) write_file(folder + "/" + name, std::string("earlier ") + name + "\n");
}

void expect_earlier_set(const std::string &folder, const std::string &what) {
  for (const char *name : ALL_NAMES)
    EXPECT_EQ(std::string("earlier ") + name + "\n", read_file(folder + "/" + name)) << what << ": " << name;
}

}  // namespace

// A target that cannot be replaced fails the set before anything is renamed: every earlier file
// stays, the message names the file, and no temporary is left.
TEST(OutputSet, TargetThatCannotBeReplacedKeepsTheEarlierFiles) {
  for (const char *blocked : {"pf.out", "modal_mass.svg"}) {
    ScratchDir dir;
    write_file(dir / "r.out", example());
    plant_earlier_set(dir / "out/r");
    fs::remove(dir / ("out/r/" + std::string(blocked)));
    fs::create_directories(dir / ("out/r/" + std::string(blocked) + "/inside"));
    RunResult r = run_with(dir.path, {"-o", "out", "--table", "--plot", "r.out"});
    EXPECT_EQ(1, r.status) << blocked;
    EXPECT_EQ("modalyx: out/r/" + std::string(blocked) + ": Is a directory; the earlier files were kept\n", r.error);
    for (const char *name : ALL_NAMES) {
      if (std::string(name) == blocked) continue;
      EXPECT_EQ(std::string("earlier ") + name + "\n", read_file(dir / ("out/r/" + std::string(name)))) << name;
    }
    EXPECT_EQ(std::vector<std::string>{}, temporaries_below(dir.path)) << blocked;
  }
}

#ifdef MODALYX_READ_FAILURE_SHIM
// A rename that fails half way through the set puts back what the earlier renames replaced: the
// folder holds its earlier set, or nothing when it held none. Every step of the put-back, the
// record's included, is tried on a fake folder (output_set_fake_test.cpp); here the whole program
// on a real one: its message, its summary and its status.
TEST(OutputSet, FailedRenamePutsBackTheEarlierFiles) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  plant_earlier_set(dir / "out/r");
  RunOptions options;
  options.environment = {"LD_PRELOAD=" MODALYX_READ_FAILURE_SHIM, "MODALYX_FAIL_RENAME_TO=fn_mem_u.out"};
  options.arguments = {"-o", "out", "--table", "--plot", "r.out"};
  RunResult r = run_program(dir.path, "", options);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("modalyx: out/r/fn_mem_u.out: Device or resource busy; the earlier files were kept\n", r.error);
  // Its files were not written, so the text summary says nothing of figures or folder; as when
  // the set failed before the passes ran, the message alone tells it.
  EXPECT_EQ("", r.output);
  expect_earlier_set(dir / "out/r", "rename failed");
  EXPECT_EQ(std::vector<std::string>{}, temporaries_below(dir.path));

  options.arguments = {"-o", "fresh", "r.out"};
  EXPECT_EQ(1, run_program(dir.path, "", options).status);
  for (const char *name : ALL_NAMES) EXPECT_FALSE(file_exists(dir / ("fresh/r/" + std::string(name)))) << name;
}
#endif

// A link planted at an output is replaced, never followed; a linked folder below DIR, or a file
// there, fails the report and nothing is written through it. DIR itself may be a link.
TEST(OutputSet, NothingIsWrittenThroughALink) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  write_file(dir / "victim", "not yours\n");
  fs::create_directories(dir / "out/r");
  fs::create_symlink(dir / "victim", dir / "out/r/mass.out");
  RunResult planted = run_with(dir.path, {"-o", "out", "r.out"});
  EXPECT_EQ(0, planted.status) << planted.error;
  EXPECT_EQ("not yours\n", read_file(dir / "victim"));
  EXPECT_FALSE(fs::is_symlink(dir / "out/r/mass.out"));
  EXPECT_NE(std::string::npos, read_file(dir / "out/r/mass.out").find(" mass = "));

  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "linked/run1");
  fs::create_symlink(dir / "elsewhere", dir / "linked/r");
  fs::create_directories(dir / "run1");
  fs::create_directories(dir / "run2");
  write_file(dir / "run1/model.out", example());
  write_file(dir / "run2/model.out", example());
  fs::create_symlink(dir / "elsewhere", dir / "linked/run2");
  fs::create_directories(dir / "filed");
  write_file(dir / "filed/r", "a file where the folder goes\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"-o", "linked", "r.out"}, "modalyx: linked/r: a link or a file, not a folder: nothing written there\n"},
      {{"-o", "linked", "run1/model.out", "run2/model.out"},
       "modalyx: linked/run2: a link or a file, not a folder: nothing written there\n"},
      {{"-o", "filed", "r.out"}, "modalyx: filed/r: a link or a file, not a folder: nothing written there\n"},
  };
  for (const Case &c : cases) {
    RunResult r = run_with(dir.path, c.arguments);
    EXPECT_EQ(1, r.status) << c.error;
    EXPECT_EQ(c.error, r.error);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << c.error;
  }
  EXPECT_TRUE(file_exists(dir / "linked/run1/model/fn.out"));  // the other report of the batch is done

  fs::create_symlink(dir / "out", dir / "alias");
  RunResult through_dir = run_with(dir.path, {"-o", "alias", "r.out"});
  EXPECT_EQ(0, through_dir.status) << through_dir.error;
}

// A FIFO planted as an output is never opened (it would hang the run): the rename replaces it.
TEST(OutputSet, FifoAtAnOutputDoesNotHang) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  fs::create_directories(dir / "out/r");
  ASSERT_EQ(0, mkfifo((dir / "out/r/fn.out").c_str(), 0600));
  RunResult r = run_with(dir.path, {"-o", "out", "r.out"});
  EXPECT_EQ(0, r.status) << r.error;
  EXPECT_TRUE(fs::is_regular_file(dir / "out/r/fn.out"));
}

// A folder being written by another run is left alone, whoever holds it.
TEST(OutputSet, LockedFolderIsLeftAlone) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  plant_earlier_set(dir / "out/r");
  int fd = open((dir / "out/r/.modalyx").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, flock(fd, LOCK_EX));
  RunResult r = run_with(dir.path, {"-o", "out", "r.out"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("modalyx: out/r: being written by another run\n", r.error);
  expect_earlier_set(dir / "out/r", "locked");
  // Without -o too: the current folder is locked the same way.
  write_file(dir / "out/r/r.out", example());
  RunResult here = run_with(dir / "out/r", {"r.out"});
  EXPECT_EQ(1, here.status);
  EXPECT_EQ("modalyx: .: being written by another run\n", here.error);
  close(fd);
  EXPECT_EQ(0, run_with(dir.path, {"-o", "out", "r.out"}).status);
}

// Under -o a folder records its report: another report's run into it is refused, the same
// report's run replaces its files, --replace takes the folder over.
TEST(OutputSet, FolderHoldsTheFilesOfOneReport) {
  ScratchDir dir;
  fs::create_directories(dir / "run1");
  fs::create_directories(dir / "run2");
  write_file(dir / "run1/model.out", example());
  write_file(dir / "run2/model.out", example());
  std::string first = fs::canonical(dir / "run1/model.out").string();
  ASSERT_EQ(0, run_with(dir.path, {"-o", "out", "run1/model.out"}).status);
  EXPECT_EQ(first + "\n", read_file(dir / "out/model/.modalyx"));
  std::map<std::string, std::string> files = outputs_in(dir / "out/model");

  RunResult clash = run_with(dir.path, {"-o", "out", "run2/model.out"});
  EXPECT_EQ(1, clash.status);
  EXPECT_EQ(
      "modalyx: out/model: holds the files of " + first + "; give both reports to one run, another -o, or --replace\n",
      clash.error);
  EXPECT_EQ(files, outputs_in(dir / "out/model"));

  RunResult again = run_with(dir.path, {"-o", "out", "./run1/../run1/model.out"});
  EXPECT_EQ(0, again.status) << again.error;
  RunResult taken = run_with(dir.path, {"--replace", "-o", "out", "run2/model.out"});
  EXPECT_EQ(0, taken.status) << taken.error;
  EXPECT_EQ(fs::canonical(dir / "run2/model.out").string() + "\n", read_file(dir / "out/model/.modalyx"));
}

// Temporaries of a killed run are removed by the next run into that folder; an earlier file it
// had set aside and not yet replaced goes back to its name.
TEST(OutputSet, KilledRunsTemporariesAreRemoved) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  fs::create_directories(dir / "out/r");
  write_file(dir / "out/r/.modalyx-new-fn.out", "half a fil");
  write_file(dir / "out/r/.modalyx-new-modal_mass.svg", "<svg");
  write_file(dir / "out/r/.modalyx-old-pf.out", "earlier pf.out\n");
  write_file(dir / "out/r/.modalyx-old-mem.out", "earlier mem.out\n");
  write_file(dir / "out/r/mem.out", "a later mem.out\n");
  write_file(dir / "out/r/.modalyx-other", "not ours to remove\n");
  // A run that fails before its renames shows what the clearing alone did.
  fs::create_directories(dir / "out/r/fn_mem.out");
  EXPECT_EQ(1, run_with(dir.path, {"-o", "out", "r.out"}).status);
  EXPECT_EQ("earlier pf.out\n", read_file(dir / "out/r/pf.out"));
  EXPECT_EQ("a later mem.out\n", read_file(dir / "out/r/mem.out"));
  EXPECT_EQ(std::vector<std::string>{dir / "out/r/.modalyx-other"}, temporaries_below(dir.path));
}

// Standard descriptors closed at the start are opened on the null device: no file of the run
// takes their place, so nothing meant for the console lands in one.
TEST(OutputSet, ClosedStandardDescriptors) {
  ScratchDir dir;
  write_file(dir / "r1.out", example());
  write_file(dir / "r2.out", example());
  fs::create_directories(dir / "here/pf.out");  // a message while the files are open
  write_file(dir / "here/r.out", example());
  std::string closed = " <&- >&- 2>&-";
  std::string batch =
      "cd '" + dir.path + "' && '" + MODALYX_EXE + "' -o out --table --format json missing.out r1.out r2.out" + closed;
  std::string single = "cd '" + (dir / "here") + "' && '" + MODALYX_EXE + "' r.out" + closed;
  EXPECT_NE(0, std::system(batch.c_str()));
  EXPECT_NE(0, std::system(single.c_str()));
  ASSERT_EQ(0, run_with(dir.path, {"-o", "normal", "--table", "r1.out"}).status);
  for (const char *report : {"r1", "r2"}) {
    EXPECT_EQ(outputs_in(dir / "normal/r1"), outputs_in(dir / ("out/" + std::string(report)))) << report;
    EXPECT_EQ(fs::canonical(dir / (std::string(report) + ".out")).string() + "\n",
              read_file(dir / ("out/" + std::string(report) + "/.modalyx")));
  }
  for (const auto &entry : fs::recursive_directory_iterator(dir.path)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(std::string::npos, read_file(entry.path().string()).find("modalyx:")) << entry.path();
  }
}

// SIGINT at any moment of a batch over a finished tree: every folder holds the earlier set or the
// whole new one, never a mix, and no temporary is left.
TEST(OutputSet, InterruptedBatchLeavesEveryFolderWhole) {
  constexpr int REPORTS = 150;
  ScratchDir dir;
  std::vector<std::string> arguments = {"-o", "out", "--table", "--plot"};
  for (int i = 0; i < REPORTS; ++i) {
    std::string name = "r" + std::to_string(i) + ".out";
    write_file(dir / name, " nothing of a normal-modes report\n");
    arguments.push_back(name);
  }
  // The plot's title names the report: each folder has sets of its own.
  auto sets_of = [&](const std::string &top) {
    std::vector<std::map<std::string, std::string>> sets;
    for (int i = 0; i < REPORTS; ++i) sets.push_back(outputs_in(dir / (top + "/r" + std::to_string(i))));
    return sets;
  };
  auto write_reports = [&](const std::string &text) {
    for (int i = 0; i < REPORTS; ++i) write_file(dir / ("r" + std::to_string(i) + ".out"), text);
  };
  const std::string nothing = " nothing of a normal-modes report\n";
  run_with(dir.path, arguments);  // the earlier sets: empty files (status 1, no sections)
  std::vector<std::map<std::string, std::string>> earlier = sets_of("out");
  write_reports(example());
  arguments[1] = "fresh";
  ASSERT_EQ(0, run_with(dir.path, arguments).status);
  arguments[1] = "out";
  std::vector<std::map<std::string, std::string>> later = sets_of("fresh");
  ASSERT_NE(earlier[0], later[0]);

  for (int delay_ms : {5, 40, 80}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char *> argv{const_cast<char *>(MODALYX_EXE)};
      for (std::string &a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(MODALYX_EXE, argv.data());
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delay_ms) * 1000);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::map<std::string, std::string>> now = sets_of("out");
    int whole_new = 0;
    for (int i = 0; i < REPORTS; ++i) {
      auto k = static_cast<std::size_t>(i);
      EXPECT_TRUE(now[k] == earlier[k] || now[k] == later[k]) << "report " << i << " after " << delay_ms << " ms";
      if (now[k] == later[k]) ++whole_new;
    }
    EXPECT_EQ(std::vector<std::string>{}, temporaries_below(dir.path)) << delay_ms;
    std::printf("SIGINT after %d ms: %s, %d of %d folders new, the others as before\n", delay_ms,
                WIFSIGNALED(status) ? "ended by the signal" : "finished first", whole_new, REPORTS);
    write_reports(nothing);
    run_with(dir.path, arguments);  // the earlier sets again
    write_reports(example());
  }
}

#ifdef MODALYX_INTERRUPT_SHIM
// INT, TERM or HUP at a chosen step of a run that holds a set's temporaries and a piped report's
// copy at once (standard input, a FIFO, a baseline read from standard input), a copy alone
// (--summary-only), or the lock file of the current folder (the dialogue, a run without -o): the
// signal ends the run, and the interrupted run itself leaves none of its own files behind.
TEST(OutputSet, InterruptLeavesNothingBehind) {
  struct Case {
    const char *what;
    std::vector<std::string> arguments;  // "fifo.out" is a FIFO that a writer feeds the report
    std::string input;
    const char *at;  // the signal comes once a file of a name beginning so is opened
    int signal;
    bool at_removal = false;  // instead: right before such a file is removed
  };
  const std::string report = example();
  const Case cases[] = {
      {"standard input", {"-o", "out", "-"}, report, ".modalyx-new-mem.out", SIGINT},
      {"a FIFO", {"-o", "out", "fifo.out"}, "", ".modalyx-new-fn.out", SIGHUP},
      {"a baseline from standard input",
       {"--baseline", "-", "-o", "out", "r.out"},
       report,
       ".modalyx-new-pf.out",
       SIGTERM},
      {"--summary-only", {"--summary-only", "-"}, report, ".modalyx-input-", SIGTERM},
      {"--summary-only and a baseline",
       {"--summary-only", "--baseline", "-", "r.out"},
       report,
       ".modalyx-input-",
       SIGHUP},
      {"the dialogue", {}, "r.out\n", ".modalyx-new-mem.out", SIGINT},
      {"without -o", {"r.out"}, "", ".modalyx-new-fn_mem.out", SIGTERM},
      {"the study page", {"--summary-only", "--html", "page.html", "r.out"}, "", ".modalyx-new-page", SIGINT},
      // The copy is removed while it is still held: no moment leaves it behind.
      {"removing the copy of standard input",
       {"--summary-only", "-", "r.out"},
       report,
       ".modalyx-input-",
       SIGTERM,
       true},
      {"removing the copy under -o", {"-o", "out", "-"}, report, ".modalyx-input-", SIGHUP, true},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    write_file(dir / "r.out", report);
    fs::create_directories(dir / "tmp");
    ASSERT_EQ(0, mkfifo((dir / "fifo.out").c_str(), 0600));
    std::fflush(nullptr);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Feeds the FIFO when the program opens it; a run that does not is ended below.
      int fd = open((dir / "fifo.out").c_str(), O_WRONLY);
      if (fd >= 0 && write(fd, report.data(), report.size()) < 0) _exit(1);
      _exit(0);
    }
    RunOptions options;
    options.arguments = c.arguments;
    options.environment = {"LD_PRELOAD=" MODALYX_INTERRUPT_SHIM, std::string("MODALYX_SIGNAL_AT=") + c.at,
                           "MODALYX_SIGNAL=" + std::to_string(c.signal), "TMPDIR=" + (dir / "tmp"),
                           std::string("MODALYX_SIGNAL_WHEN=") + (c.at_removal ? "remove" : "open")};
    RunResult r = run_program(dir.path, c.input, options);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(-1, r.status) << c.what << " (not ended by the signal): " << r.error;
    // Nothing at all of its own: no temporary, no copy, and no lock file that records nothing (a
    // folder whose set was written under -o keeps its record).
    std::vector<std::string> left;
    for (const auto &entry : fs::recursive_directory_iterator(dir.path)) {
      std::string name = entry.path().filename().string();
      if (name == ".modalyx" && fs::file_size(entry.path()) > 0) continue;
      if (name.rfind(".modalyx", 0) == 0) left.push_back(entry.path().string());
    }
    EXPECT_EQ(std::vector<std::string>{}, left) << c.what;
  }
}
#endif

// A file size limit (ulimit -f) makes a write fail with "File too large" instead of ending the
// program: that report's set fails whole, the folder keeps its earlier files, the batch goes on.
TEST(OutputSet, FileSizeLimitFailsTheSetNotTheBatch) {
  ScratchDir dir;
  write_file(dir / "r1.out", example());
  write_file(dir / "r2.out", example());
  plant_earlier_set(dir / "out/r1");
  RunOptions options;
  options.arguments = {"-o", "out", "r1.out", "r2.out"};
  options.file_size_limit = 1500;  // mem.out, pf.out and fn_mem_386.out are longer
  RunResult r = run_program(dir.path, "", options);
  EXPECT_EQ(1, r.status) << r.error;
  for (const char *report : {"r1", "r2"})
    EXPECT_NE(std::string::npos, r.error.find("modalyx: out/" + std::string(report) +
                                              "/mem.out: File too large; the earlier files were kept"))
        << r.error;
  expect_earlier_set(dir / "out/r1", "file size limit");
  EXPECT_FALSE(file_exists(dir / "out/r2/fn.out"));
  EXPECT_EQ(std::vector<std::string>{}, temporaries_below(dir.path));
}

// What stands at the lock file's name is told, and that nothing was written: a link, a FIFO, a
// folder, or a record that this user may only read (another user's) when it would have to change.
TEST(OutputSet, LockFileThatCannotBeTakenIsNamed) {
  struct Case {
    const char *what;
    void (*plant)(const std::string &lock, const std::string &victim);
    bool unprivileged;
    std::string error;
  };
  const Case cases[] = {
      {"a link", [](const std::string &lock, const std::string &victim) { fs::create_symlink(victim, lock); }, false,
       "modalyx: out/r/.modalyx: a link stands where the folder's lock file goes: nothing written there\n"},
      {"a FIFO", [](const std::string &lock, const std::string &) { mkfifo(lock.c_str(), 0600); }, false,
       "modalyx: out/r/.modalyx: a FIFO, socket or device stands where the folder's lock file goes: nothing "
       "written there\n"},
      {"a folder", [](const std::string &lock, const std::string &) { fs::create_directory(lock); }, false,
       "modalyx: out/r/.modalyx: a folder stands where the folder's lock file goes: nothing written there\n"},
      {"a read-only record",
       [](const std::string &lock, const std::string &) {
         // A folder shared with this user, whose files it may replace, all but the record.
         fs::path folder = fs::path(lock).parent_path();
         fs::permissions(folder, fs::perms::all);
         for (const char *name : ALL_NAMES)
           fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::group_write | fs::perms::others_read |
                                              fs::perms::others_write);
         write_file(lock, "/elsewhere/r.out\n");
         fs::permissions(lock, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       true,
       "modalyx: out/r/.modalyx: the folder's record of its report is read-only for this user, so it cannot "
       "record this one: nothing written\n"},
  };
  for (const Case &c : cases) {
    ScratchDir dir;
    write_file(dir / "r.out", example());
    write_file(dir / "victim", "not yours\n");
    plant_earlier_set(dir / "out/r");
    c.plant(dir / "out/r/.modalyx", dir / "victim");
    RunOptions options;
    options.arguments = {"--replace", "-o", "out", "r.out"};
    options.unprivileged = c.unprivileged;
    RunResult r = run_program(dir.path, "", options);
    EXPECT_EQ(1, r.status) << c.what;
    EXPECT_EQ(c.error, r.error) << c.what;
    expect_earlier_set(dir / "out/r", c.what);
    EXPECT_EQ("not yours\n", read_file(dir / "victim")) << c.what;
    EXPECT_EQ(std::vector<std::string>{}, temporaries_below(dir.path)) << c.what;
  }
}
