// Names and report bytes on the terminal: quoted names in messages, visible control characters in
// the dialogue's echo when standard output is a terminal, the bytes as they are elsewhere.
#include "common/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#endif

using namespace testing_support;
using modalyx::shown_name;
using modalyx::visible_controls;

TEST(ShownName, PlainNamesStayAndOthersAreQuotedForTheShell) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"run 3/model.out", "run 3/model.out"},  // blanks and quotes alone are no danger
      {"it's.out", "it's.out"},                //
      {"la\xc3\xa9.out", "la\xc3\xa9.out"},    // UTF-8 stays
      {"x\x1b]52;c;aGk=\a.out", "'x'$'\\033'']52;c;aGk='$'\\a''.out'"},
      {"a\nb", "'a'$'\\n''b'"},                       // a line feed cannot forge a line
      {"\tlead", "''$'\\t''lead'"},                   //
      {"it's\x7f", "'it'\\''s'$'\\177'"},             // DEL, and a quote inside the quoted form
      {"lat\xe9.out", "'lat'$'\\351''.out'"},         // not UTF-8: the byte in octal
      {"c1\xc2\x9b[31m", "'c1'$'\\302\\233''[31m'"},  // a C1 control as UTF-8
      {"end\xe2\x82", "'end'$'\\342\\202'"},          // a cut sequence at the end
  };
  for (const Case &c : cases) EXPECT_EQ(c.shown, shown_name(c.name)) << c.name;
}

TEST(VisibleControls, ControlsShownAsCatDoesAndLineEndsKept) {
  EXPECT_EQ("^[]0;title^G line\r\n\tx\f", visible_controls("\x1b]0;title\a line\r\n\tx\f"));
  EXPECT_EQ("^@^?M-^[ caf\xc3\xa9 \xff", visible_controls(std::string("\0\x7f\xc2\x9b caf\xc3\xa9 \xff", 12)));
  EXPECT_EQ("M-^[", visible_controls("\x9b"));  // a lone C1 byte, which some terminals act on
  // One line, as a reason in a message: a line end in it cannot forge the next message.
  EXPECT_EQ("gone^Jmodalyx: x.out: ok^M^I^[[2J",
            visible_controls("gone\nmodalyx: x.out: ok\r\t\x1b[2J", modalyx::line_ends::shown));
}

#ifndef _WIN32
namespace {

const char *const HOSTILE_REPORT =
    "                                              R E A L   E I G E N V A L U E S\n"
    "   MODE    EXTRACTION      EIGENVALUE            RADIANS             CYCLES            GENERALIZED\n"
    "    NO.       ORDER                                                                       MASS\n"
    "        1         1        6.168503E+03        7.853982E+01        1.250000E+01        1.000000E+00\n"
    " MAX\n"
    " \x1b]0;pwned\a CENTER OF MASS\n"
    " X 1.0E+00\n"
    " Y 1.0E+00\n"
    " Z 1.0E+00\n"
    " Z 1.0E+00\n";

// What the program shows on a pseudo-terminal as its standard output, run in dir with the given
// arguments (none: the dialogue) and standard input from the file input there.
std::string shown_on_terminal(const ScratchDir &dir, const std::vector<std::string> &arguments) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return "no terminal";
  grantpt(master);
  unlockpt(master);
  std::string slave = ptsname(master);
  std::vector<char *> argv{const_cast<char *>(MODALYX_EXE)};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the key wait ends at once
    int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
    int in = open((dir / "input").c_str(), O_RDONLY);
    if (tty < 0 || in < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(tty, 1);
    execv(MODALYX_EXE, argv.data());
    _exit(127);
  }
  std::string shown;
  std::array<char, 4096> chunk{};
  while (poll(std::array<pollfd, 1>{{{master, POLLIN, 2000}}}.data(), 1, 2000) > 0) {
    ssize_t n = read(master, chunk.data(), chunk.size());
    if (n <= 0) break;
    shown.append(chunk.data(), static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return shown;
}

}  // namespace

// The report's own escape sequence reaches a terminal as ^[, and a file as it is.
TEST(VisibleControls, DialogueEchoOnATerminalShowsControlsAndAFileKeepsThem) {
  ScratchDir dir;
  write_file(dir / "r.out", HOSTILE_REPORT);
  write_file(dir / "input", "r.out\n");
  std::string shown = shown_on_terminal(dir, {});
  EXPECT_NE(std::string::npos, shown.find("^[]0;pwned^G CENTER OF MASS")) << shown;
  EXPECT_EQ(std::string::npos, shown.find('\x1b'));

  RunResult piped = run_program(dir.path, "r.out\n");
  EXPECT_NE(std::string::npos, piped.output.find("\x1b]0;pwned\a CENTER OF MASS"));
}

// CSV and JSON records name the report as it is: to a terminal its controls are shown, not sent;
// to a pipe the record stays exact.
TEST(VisibleControls, RecordsOnATerminalShowControlsAndPipedOnesAreExact) {
  ScratchDir dir;
  const std::string name = "x\x1b]0;pwned\x07\xc2\x9b.out";
  write_file(dir / name, HOSTILE_REPORT);
  write_file(dir / "input", "");
  for (const char *form : {"csv", "json"}) {
    std::string shown = shown_on_terminal(dir, {"--summary-only", "--format", form, name});
    // JSON escapes C0 controls itself; a C1 control is valid UTF-8 in a JSON string.
    const char *expected = std::string(form) == "csv" ? "x^[]0;pwned^GM-^[.out" : "x\\u001b]0;pwned\\u0007M-^[.out";
    EXPECT_NE(std::string::npos, shown.find(expected)) << form << ": " << shown;
    EXPECT_EQ(std::string::npos, shown.find('\x1b')) << form;
    EXPECT_EQ(std::string::npos, shown.find("\xc2\x9b")) << form;
    RunOptions options;
    options.arguments = {"--summary-only", "--format", form, name};
    RunResult piped = run_program(dir.path, "", options);
    EXPECT_NE(std::string::npos, piped.output.find("\xc2\x9b")) << form;
  }
}

TEST(ShownName, CommandLineMessagesQuoteAHostileName) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"x\x1b]52;c;aGk=\a.out"};
  RunResult result = run_program(dir.path, "", options);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("modalyx: 'x'$'\\033'']52;c;aGk='$'\\a''.out': No such file or directory\n", result.error);
}
#endif
