// The closing key wait, with a real pseudo-terminal as the program's controlling terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

using namespace testing_support;

namespace {

struct Terminal {
  int master = -1;
  int slave = -1;  // the test's own view of the terminal, to read its mode
  std::string slave_name;
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave_name = ptsname(master);
    slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    close(slave);
    close(master);
  }
  tcflag_t local_modes() const {
    struct termios t {};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
  // Bytes the terminal shows, read without waiting.
  std::string shown() const {
    std::string text;
    char chunk[256];
    while (poll(std::array<pollfd, 1>{{{master, POLLIN, 0}}}.data(), 1, 50) > 0) {
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }
};

// Every catchable signal whose default action ends the process, the real-time ones included.
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGABRT, SIGSEGV,
                              SIGFPE,  SIGILL,    SIGBUS,  SIGTRAP, SIGSYS};
#ifdef __linux__
  signals.insert(signals.end(), {SIGIO, SIGPWR});
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#endif
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
#endif
  return signals;
}

// The process's next change of state among those `options` ask for; a process that shows none
// within ten seconds is killed, so that no test leaves it behind.
int next_status(pid_t pid, int options = 0) {
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(pid, &status, options | WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

// Whether the terminal's mode shows `modes` of ICANON and ECHO within five seconds.
bool mode_becomes(const Terminal &terminal, tcflag_t modes) {
  for (int i = 0; i < 500; ++i) {
    if ((terminal.local_modes() & (ICANON | ECHO)) == modes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

enum class Group { Orphaned, Job };

// Starts the program with the terminal as its controlling terminal and output to a file, and waits
// until it has put the terminal into its key-wait mode. The signal `ignored`, when not 0, is ignored
// by the caller; every other one has its default action. The program leads a session of its own, so
// its process group is orphaned and the kernel discards stop signals to it; as a Job, a helper pair
// gives the group a member whose parent is in another group of the session, as a shell's job has.
pid_t start_waiting(const Terminal &terminal, const ScratchDir &dir, int ignored = 0, Group group = Group::Orphaned) {
  write_file(dir / "r.out", "nothing\n");
  write_file(dir / "input", "r.out\n");
  // Under the sanitizers the runtime handles faults itself, so SIGSEGV, SIGBUS and SIGFPE would lack
  // their default action at start and a fault sent with kill would end in the runtime's report; the
  // runtime leaves them alone here.
  const char *asan = std::getenv("ASAN_OPTIONS");
  std::string sanitizer_options = std::string(asan != nullptr ? asan : "") +
                                  ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
    struct rlimit no_core {};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("ASAN_OPTIONS", sanitizer_options.c_str(), 1);
    setsid();
    int tty = open(terminal.slave_name.c_str(), O_RDWR);
    ioctl(tty, TIOCSCTTY, 0);
    if (group == Group::Job) {
      pid_t leader = getpid();
      int ready[2];
      if (pipe(ready) != 0) _exit(127);
      if (fork() == 0) {
        setpgid(0, 0);
        if (fork() == 0) {
          setpgid(0, leader);
          close(ready[1]);
          pause();  // ended by the hang-up its group gets when the session's leader ends
          _exit(0);
        }
        close(ready[1]);
        wait(nullptr);
        _exit(0);
      }
      close(ready[1]);
      char end = 0;
      if (read(ready[0], &end, 1) != 0) _exit(127);  // until the member has joined
      close(ready[0]);
    }
    int in = open((dir / "input").c_str(), O_RDONLY);
    int out = open((dir / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tty < 0 || in < 0 || out < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    close(tty);
    execl(MODALYX_EXE, MODALYX_EXE, static_cast<char *>(nullptr));
    _exit(127);
  }
  mode_becomes(terminal, 0);
  return pid;
}

}  // namespace

TEST(KeyWait, OneKeyWithoutEchoAndTheModeComesBack) {
  Terminal terminal;
  ScratchDir dir;
  ASSERT_NE(0u, terminal.local_modes() & ECHO);
  pid_t pid = start_waiting(terminal, dir);
  EXPECT_EQ(0u, terminal.local_modes() & (ICANON | ECHO));
  ASSERT_EQ(1, write(terminal.master, "x", 1));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("", terminal.shown());  // the key was not echoed
  EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO));
  EXPECT_NE(std::string::npos, read_file(dir / "console").find("press any key to continue \n"));
}

namespace {

bool still_running(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

int exit_status_after_key(const Terminal &terminal, pid_t pid) {
  if (write(terminal.master, "x", 1) != 1) return -2;
  int status = next_status(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The name and two presses of Enter typed ahead at the terminal do not end the wait.
TEST(KeyWait, KeysTypedAheadAreDropped) {
  Terminal terminal;
  ScratchDir dir;
  ASSERT_EQ(9, write(terminal.master, "r.out\n\n\nx", 9));
  pid_t pid = start_waiting(terminal, dir);
  EXPECT_TRUE(still_running(pid));
  EXPECT_EQ(0, exit_status_after_key(terminal, pid));
}

TEST(KeyWait, SignalIgnoredByTheCallerStaysIgnored) {
  for (int sig : {SIGINT, SIGHUP}) {
    Terminal terminal;
    ScratchDir dir;
    pid_t pid = start_waiting(terminal, dir, sig);
    kill(pid, sig);
    EXPECT_TRUE(still_running(pid)) << sig;
    EXPECT_EQ(0u, terminal.local_modes() & (ICANON | ECHO)) << sig;
    EXPECT_EQ(0, exit_status_after_key(terminal, pid)) << sig;
    EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO)) << sig;
  }
}

TEST(KeyWait, ModeComesBackWhenInterrupted) {
  for (int sig : ending_signals()) {
    Terminal terminal;
    ScratchDir dir;
    pid_t pid = start_waiting(terminal, dir);
    EXPECT_EQ(0u, terminal.local_modes() & (ICANON | ECHO)) << sig;
    kill(pid, sig);
    int status = next_status(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO)) << sig;
  }
}

// A stop gives the shell the terminal as it was; once continued, the wait goes on in its own mode.
// In an orphaned group the kernel discards the stop, and the wait goes straight on.
TEST(KeyWait, StopRestoresTheModeAndContinuingTakesTheWaitsModeAgain) {
  struct Case {
    int sig;
    Group group;
  };
  for (Case c : {Case{SIGTSTP, Group::Job}, Case{SIGTTIN, Group::Job}, Case{SIGTTOU, Group::Job},
                 Case{SIGTSTP, Group::Orphaned}}) {
    Terminal terminal;
    ScratchDir dir;
    pid_t pid = start_waiting(terminal, dir, 0, c.group);
    EXPECT_EQ(0u, terminal.local_modes() & (ICANON | ECHO)) << c.sig;
    kill(pid, c.sig);
    if (c.group == Group::Job) {
      int status = next_status(pid, WUNTRACED);
      ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == c.sig) << c.sig;
      EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO)) << c.sig;
      kill(pid, SIGCONT);
    }
    EXPECT_TRUE(mode_becomes(terminal, 0)) << c.sig;
    EXPECT_TRUE(still_running(pid)) << c.sig;
    EXPECT_EQ(0, exit_status_after_key(terminal, pid)) << c.sig;
    EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO)) << c.sig;
  }
}

// A shell sets its own mode while a job is stopped by SIGSTOP, which cannot be caught; continued,
// the wait takes its mode again.
TEST(KeyWait, ContinuedAfterAnUncaughtStopTakesTheWaitsModeAgain) {
  Terminal terminal;
  ScratchDir dir;
  pid_t pid = start_waiting(terminal, dir, 0, Group::Job);
  kill(pid, SIGSTOP);
  int status = next_status(pid, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  struct termios shell {};
  tcgetattr(terminal.slave, &shell);
  shell.c_lflag |= ICANON | ECHO;
  tcsetattr(terminal.slave, TCSANOW, &shell);
  kill(pid, SIGCONT);
  EXPECT_TRUE(mode_becomes(terminal, 0));
  EXPECT_EQ(0, exit_status_after_key(terminal, pid));
  EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO));
}

// The command-line form never waits, even with a terminal at hand.
TEST(KeyWait, CommandLineFormDoesNotWait) {
  Terminal terminal;
  ScratchDir dir;
  write_file(dir / "r.out", "nothing\n");
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int tty = open(terminal.slave_name.c_str(), O_RDWR);
    ioctl(tty, TIOCSCTTY, 0);
    int out = open((dir / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tty < 0 || out < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
    dup2(tty, 0);
    dup2(out, 1);
    execl(MODALYX_EXE, MODALYX_EXE, "r.out", static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(WIFEXITED(status)) << "still waiting";
  EXPECT_EQ(1, WEXITSTATUS(status));  // a report without any section is a failure
  EXPECT_EQ(ICANON | ECHO, terminal.local_modes() & (ICANON | ECHO));
  EXPECT_EQ(0u, read_file(dir / "console").find("r.out: 0 modes"));
}
