/*
 * Creates scratch folders, reads and writes whole files in binary, and runs the built program as a
 * child process with its standard streams redirected, returning its status, standard output and
 * standard error. run_program first writes the given input to a temporary file of its own. On
 * POSIX, run_posix forks and applies the RunOptions in the child before exec. The parent then
 * drains a pipe for standard output, while standard error goes to a temporary file that is read
 * after the wait. On Windows all three streams are temporary files. run_report and full_transcript
 * both walk OUTPUT_NAMES, so collected files and expected console lines share one order.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

// The slot order here fixes the order of the "opened" lines in full_transcript and the keys that
// run_report fills.
const char *const OUTPUT_NAMES[7] = {"fn.out",     "mass.out",     "mem.out",       "pf.out",
                                     "fn_mem.out", "fn_mem_u.out", "fn_mem_386.out"};

namespace {

// A name under the temporary folder that nothing else uses yet.
std::filesystem::path unique_path(const char *prefix) {
  // Static, so it is seeded once and each call draws the next number instead of reseeding.
  static std::mt19937_64 random(std::random_device{}());
  for (;;) {
    // This only tests that the name is free and creates nothing, so two callers could draw the
    // same free name.
    auto path = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (!std::filesystem::exists(path)) return path;
  }
}

}  // namespace

// Retries while create_directory returns false, which covers a name that another process took
// after unique_path checked it.
ScratchDir::ScratchDir() {
  std::filesystem::path folder = unique_path("modalyx-test-");
  while (!std::filesystem::create_directory(folder)) folder = unique_path("modalyx-test-");
  path = folder.string();
}

ScratchDir::~ScratchDir() {
  // The error code keeps the destructor from throwing; a folder that cannot be removed is simply
  // left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Binary mode keeps CR LF bytes as written; a file that cannot be opened yields an empty string
// because no characters are inserted.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// symlink_status makes a dangling symbolic link count as existing.
bool file_exists(const std::string &path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

void write_file_u8(const std::string &dir, const std::string &name, const std::string &text) {
  std::ofstream out(std::filesystem::u8path(dir) / std::filesystem::u8path(name), std::ios::binary);
  out << text;
}

bool file_exists_u8(const std::string &dir, const std::string &name) {
  return std::filesystem::exists(std::filesystem::u8path(dir) / std::filesystem::u8path(name));
}

std::string from_text_mode(std::string text) {
#ifdef _WIN32
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
#else
  return text;
#endif
}

std::string read_output(const std::string &path) { return from_text_mode(read_file(path)); }

#ifdef _WIN32

RunResult run_program(const std::string &dir, const std::string &input, const RunOptions &options) {
  std::string input_path = unique_path("modalyx-stdin-").string();
  std::string output_path = unique_path("modalyx-stdout-").string();
  std::string error_path = unique_path("modalyx-stderr-").string();
  write_file(input_path, input);
  // The third member, TRUE, makes the three handles inheritable, which CreateProcessW needs
  // because bInheritHandles is also TRUE.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in = CreateFileA(input_path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileA(output_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileA(error_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  std::string command = std::string("\"") + MODALYX_EXE + "\"";
  for (const std::string &argument : options.arguments) command += " \"" + argument + "\"";
  // Arguments and folder in UTF-8, given to the program as the UTF-16 command line.
  std::wstring wide_command = std::filesystem::u8path(command).wstring();
  std::wstring wide_dir = std::filesystem::u8path(dir).wstring();
  RunResult result;
  // Without a console of its own, as in a script: the key wait ends at once.
  if (CreateProcessW(nullptr, wide_command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, wide_dir.c_str(),
                     &start, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // If CreateProcessW fails, status keeps its default of -1 and output and error are read from
    // the empty files.
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The parent's handles are closed before the files are read back and removed.
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  result.output = read_output(output_path);
  result.error = read_output(error_path);
  std::remove(input_path.c_str());
  std::remove(output_path.c_str());
  std::remove(error_path.c_str());
  return result;
}

#else

namespace {

RunResult run_posix(const std::string &dir, const std::string &input_path, const RunOptions &options,
                    unsigned long long address_space) {
  std::string error_path = unique_path("modalyx-stderr-").string();
  std::vector<char *> argv{const_cast<char *>(MODALYX_EXE)};
  for (const std::string &argument : options.arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  if (options.reader_gone) close(out[0]);  // before the program starts, so that its first write fails
  pid_t pid = fork();
  if (pid == 0) {
    // Without a session of its own, the child would keep the terminal that the tests run from.
    setsid();
    int in = open(input_path.c_str(), O_RDONLY);
    int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // putenv stores the pointer itself, so the entries must outlive exec; the forked copy of
    // options does.
    for (const std::string &entry : options.environment) putenv(const_cast<char *>(entry.c_str()));
    if (address_space > 0 && !ADDRESS_SANITIZER) {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = address_space;
      // Exit codes 125, 126 and 127 mark setup failures in the child, apart from the program's own
      // statuses.
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    // The group is changed first, because after setuid the process could no longer change it.
    if (options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    // chdir runs after any drop to nobody, so an unprivileged run needs a folder that nobody may
    // enter.
    if (in < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    if (options.file_size_limit >= 0) {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
      // A write past this limit raises SIGXFSZ, which by default ends the program, and the status
      // then reads -1.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    // Only the parent may hold the read end; otherwise the program would never see its reader go
    // away.
    if (!options.reader_gone) close(out[0]);
    execv(MODALYX_EXE, argv.data());
    _exit(127);
  }
  // Without this close the parent's read would never see end of file, because the parent itself
  // would still hold a writer.
  close(out[1]);
  RunResult result;
  char chunk[65536];
  if (!options.reader_gone) {
    // Output is drained before waitpid; a child that filled the pipe would otherwise block
    // forever.
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
      result.output.append(chunk, static_cast<std::size_t>(n));
    close(out[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Standard error is read only after the wait, when the child has finished writing it.
  result.error = read_file(error_path);
  std::remove(error_path.c_str());
  return result;
}

}  // namespace

RunResult run_program(const std::string &dir, const std::string &input, const RunOptions &options) {
  // Standard input comes from a file of its own beside the folder, so parallel tests never share one.
  std::string input_path = unique_path("modalyx-stdin-").string();
  write_file(input_path, input);
  // An address space of 0 means no limit is set.
  RunResult result = run_posix(dir, input_path, options, 0);
  std::remove(input_path.c_str());
  return result;
}

// The caller's input file is used in place and is never removed, so a device such as /dev/zero
// works.
RunResult run_program_limited(const std::string &dir, const std::string &input_path,
                              const std::vector<std::string> &arguments, unsigned long long address_space) {
  RunOptions options;
  options.arguments = arguments;
  return run_posix(dir, input_path, options, address_space);
}

#endif

std::string banner() {
  return "\n\n modalyx  ver 1.6    August 17, 2007"
         "\n\n by the modalyx developers  \n Email: modalyx@example.org \n"
         "\n\n The input file is a NE/Nastran output file \n"
         " from a SOL SEMODES analysis. \n"
         "\n\n Enter the *.out filename \n";
}

std::string full_transcript(const std::string &report_name, const std::string &passes) {
  std::string t = banner() + "\n File: " + report_name + " opened. \n";
  for (const char *name : OUTPUT_NAMES) t += std::string(" File: ") + name + " opened. \n";
  t += passes;
  t += "\n Output Files \n";
  for (const char *name : OUTPUT_NAMES) t += std::string("\n ") + name + " ";
  t += "\n\n press any key to continue \n";
  return t;
}

Outcome run_report(const std::string &report) {
  ScratchDir dir;
  write_file(dir / "r.out", report);
  RunResult r = run_program(dir.path, "r.out\n");
  Outcome o;
  o.status = r.status;
  o.console = r.output;
  // An output file that was not written reads as "(missing)", so tests can compare every slot.
  for (const char *name : OUTPUT_NAMES) o.files[name] = file_exists(dir / name) ? read_output(dir / name) : "(missing)";
  return o;
}

int occurrences(const std::string &text, const std::string &part) {
  int n = 0;
  // The search resumes one byte past each match, so overlapping matches count: "aa" occurs twice
  // in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// MODALYX_SOURCE_DIR is supplied by the build; paths are joined with "/" on every platform.
std::string source_path(const std::string &relative) { return std::string(MODALYX_SOURCE_DIR) + "/" + relative; }

}  // namespace testing_support
