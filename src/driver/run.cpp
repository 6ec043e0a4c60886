// The run sequence: banner, dialogue, opening every file, the passes in their order, closing,
// the output list and the key wait.
#include "driver/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/file_slots.h"
#include "driver/output_set.h"
#include "extract/extract.h"
#include "extract/foreign_passes.h"
#include "extract/line_scan.h"
#include "extract/number_forms.h"
#include "platform/platform.h"
#include "tables/mass_tables.h"

namespace modalyx {
namespace {

void say_name(const char *before, const char *name, const char *after) {
  say(before);
  say(name);
  say(after);
}

// A message about a failure, with a name in it.
void tell(const char *before, const char *name, const char *after) { tell_text(std::string(before) + name + after); }

// A name that does not fit its buffer.
void tell_too_long(const char *name) {
  if (command_form)
    tell_reason(name, std::strerror(ENAMETOOLONG));
  else
    std::fprintf(messages, " File name too long: more than %d characters \n", NAME_SIZE - 1);
}

// Reads the report's name from standard input into file_names[SLOT_INPUT]: one word, or a name in
// double or single quotes as "Copy as path" and terminals paste it, blanks included. A quote not
// closed on its line is part of the word as typed, so the failure shows what was typed. False when
// the name is longer than a typed name may be.
bool read_report_name() {
  auto &name = file_names[SLOT_INPUT];
  int c = 0;
  do c = std::getchar();
  while (c != EOF && is_space(c));
  std::size_t n = 0;
  bool fits = true;
  auto keep = [&](int byte) {
    if (n < NAME_SIZE - 1)
      name[n++] = static_cast<char>(byte);
    else
      fits = false;
  };
  if (c == '"' || c == '\'') {
    const int quote = c;
    bool blank_seen = false;  // where the first word would end had the quote not been closed
    std::size_t word = 0;
    bool word_fits = true;
    for (c = std::getchar(); c != EOF && c != quote && c != '\n' && c != '\r'; c = std::getchar()) {
      if (is_space(c) && !blank_seen) {
        blank_seen = true;
        word = n;
        word_fits = fits;
      }
      keep(c);
    }
    if (c != quote) {
      if (blank_seen) {
        n = word;
        fits = word_fits;
      }
      // The quote itself leads the word.
      fits = fits && n < NAME_SIZE - 1;
      if (!fits) n = NAME_SIZE - 2;
      std::memmove(name.data() + 1, name.data(), n++);
      name[0] = static_cast<char>(quote);
    }
    name[n] = '\0';
    return fits;
  }
  // A name pasted with a shell's backslash escapes ("my\\ runs/wing\\ model.out", as some terminals
  // paste a dropped file) reads as the shell would read it; where a backslash separates folders it
  // stays one.
  const bool escapes = !host_path_rules().backslash_separates;
  for (; c != EOF && !is_space(c); c = std::getchar()) {
    if (c == '\\' && escapes) {
      c = std::getchar();
      if (c == EOF || c == '\n') break;
    }
    keep(c);
  }
  name[n] = '\0';
  return fits;
}

// Creating an output truncates it: none of the seven names may lead to the report itself (a report
// named "mem.out" in the output folder, or a link to it). Checked before any output is touched.
bool report_is_safe() {
  for (int i = SLOT_FN; i <= SLOT_FN_MEM_386; ++i) {
    if (!same_file(file_slots[SLOT_INPUT], file_names[i].data())) continue;
    tell(" The report ", file_names[SLOT_INPUT].data(), "");
    tell(" would be overwritten by the output file ", file_names[i].data(), ": no file written \n");
    return false;
  }
  return true;
}

}  // namespace

namespace {
int standard_output_error = 0;  // why a write to standard output failed first; 0 when none did
}  // namespace

void note_standard_output(bool failed) {
  if (standard_output_error == 0 && (failed || std::ferror(stdout) != 0))
    standard_output_error = errno != 0 ? errno : EIO;
}

int finish(int status) {
  // Told on standard error in both forms: the dialogue's messages go to the very stream that failed.
  errno = 0;
  if (std::fflush(stdout) != 0) note_standard_output();
  if (std::ferror(stdout) != 0 || standard_output_error != 0) {
    const char *reason = std::strerror(standard_output_error != 0 ? standard_output_error : EIO);
    if (command_form)
      std::fprintf(stderr, "modalyx: standard output: %s\n", reason);
    else
      std::fprintf(stderr, "modalyx: failed to write standard output: %s\n", reason);
    return 1;
  }
  return status;
}

namespace {

// Opens the report named in file_names[SLOT_INPUT] (unless slot 0 holds it already) and, when
// files are kept, the seven outputs in folder (the current folder when empty); runs the passes
// and closes every file. The outputs are written as a set (output_set.h): into the caller's set
// when it began one, else into a set of its own in folder. A set of the run's own is renamed into
// place at the end unless a failure was reported; the caller's is left open for its extras. False
// when a file did not open or an output is the report itself (told); then no pass ran.
bool run_passes(const char *folder, bool keep_files) {
  if (file_slots[SLOT_INPUT] == nullptr) file_slots[SLOT_INPUT] = open_report(file_names[SLOT_INPUT].data());
  for (int i = SLOT_FN; keep_files && i <= SLOT_FN_MEM_386; ++i) {
    auto &name = file_names[i];
    const char *output = OUTPUT_NAMES[i - SLOT_FN];
    int length = std::snprintf(name.data(), sizeof name, "%s", join_path(folder, output).c_str());
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) {
      tell_too_long(folder);
      close_slot(SLOT_INPUT);
      return false;
    }
  }

  say("\n");
  // The dialogue's files are written as a set too, in the current folder; a caller that began a
  // set of its own ends it itself, after its own files.
  bool own_set = false;
  const bool caller_set = set_active();
  const int last = keep_files ? SLOT_FN_MEM_386 : SLOT_INPUT;
  for (int i = SLOT_INPUT; i <= last; ++i) {
    if (i == SLOT_FN && !set_active()) {
      folder_handle here;
      const char *owner = nullptr;
      own_set = open_folder(folder, &here) && begin_set(here, folder, nullptr, false, &owner) == set_start::begun;
      if (!own_set) {
        tell_failure("open", file_names[i].data());
        close_slot(SLOT_INPUT);
        return false;
      }
    }
    if (i != SLOT_INPUT) file_slots[i] = create_output(i - SLOT_FN);
    if (file_slots[i] == nullptr) {
      tell_file_failure("open", file_names[i].data());
      for (int k = SLOT_INPUT; k < i; ++k) close_slot(k);
      end_set(false);
      return false;
    }
    say_name(" File: ", file_names[i].data(), " opened. \n");
    // A caller that began the set checked every output against every report before it made anything
    // (and the set replaces entries by renaming, never writing through a name): only the dialogue's
    // own set looks here.
    if (i == SLOT_INPUT && keep_files && !caller_set && !report_is_safe()) {
      close_slot(SLOT_INPUT);
      return false;
    }
  }

  say("\n ref 1 \n\n");
  extract_eigenvalues();
  say("\n ref 2 \n\n");
  extract_participation();
  say("\n ref 3 \n\n");
  extract_effective_mass();
  say("\n ref 4 \n\n");
  extract_total_mass();
  note_later_tables();

  for (int i = SLOT_INPUT; i <= SLOT_PF; ++i) close_slot(i);
  // Without files the joined tables have nothing to read back and no file to go to.
  if (keep_files) build_mass_tables();
  for (int i = SLOT_FN_MEM; i <= SLOT_FN_MEM_386; ++i) close_slot(i);
  if (own_set && !end_set(!run_failed)) run_failed = true;
  return true;
}

// Returns the passes' state to its start, so that they can run again in one process. A set the
// caller began is left to the run.
void reset_passes() {
  reset_file_slots();
  reset_line_scan();
  reset_extract();
}

// One further file of the report, written whole into its set; false when it could not be (told).
bool write_extra(const char *folder, const ExtraOutput &extra) {
  std::array<char, PATH_SIZE> path{};
  std::FILE *f = open_in_folder(folder, OUTPUT_FILES[static_cast<std::size_t>(extra.output)], path);
  if (f == nullptr) return false;
  put_bytes(f, extra.content.data(), extra.content.size());
  return close_in_folder(f, path.data());
}

// Another solver's report, read by its reader for the listener; false when it could not be read,
// holds no such step or the step is a complex frequency step (told).
bool read_foreign_report(const PassRequest &request) {
  errno = 0;
  ForeignRun read = read_foreign(request.report, request.kind, request.step, request.listener);
  const char *name = file_names[SLOT_INPUT].data();
  if (read.read_failed) {
    tell_reason(name, errno != 0 ? failure_reason() : std::strerror(EIO));
  } else if (!read.step_found) {
    std::string steps = read.steps == 1 ? "1 frequency step" : std::to_string(read.steps) + " frequency steps";
    tell_reason(name, ("holds " + steps + ": there is no step " + std::to_string(request.step)).c_str());
  } else if (read.complex_step) {
    tell_reason(name, ("step " + std::to_string(request.step) +
                       " is a complex frequency step, which prints no effective masses (--step K chooses another)")
                          .c_str());
  }
  close_slot(SLOT_INPUT);
  return !read.read_failed && read.step_found && !read.complex_step;
}

}  // namespace

const char *report_in_progress() { return file_slots[SLOT_INPUT] != nullptr ? file_names[SLOT_INPUT].data() : nullptr; }

void set_voice(Voice voice) {
  command_form = voice == Voice::command;
  console = command_form ? nullptr : stdout;
  messages = command_form ? stderr : stdout;
}

PassResult run_report_passes(const PassRequest &request) {
  reset_passes();
  PassResult result;
  file_slots[SLOT_INPUT] = request.report;
  int length = std::snprintf(file_names[SLOT_INPUT].data(), sizeof file_names[SLOT_INPUT], "%s", request.name.c_str());
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof file_names[SLOT_INPUT]) {
    tell_too_long(request.name.c_str());
    close_slot(SLOT_INPUT);
  } else if (request.kind != ReportKind::own) {
    result.ran = read_foreign_report(request);
  } else if (request.step > 1) {
    // The passes read the first subcase alone: a later step asked for is none they can give.
    tell_reason(file_names[SLOT_INPUT].data(), ("--step " + std::to_string(request.step) +
                                                " chooses a CalculiX or MYSTRAN report's step: this report is "
                                                "read from its first subcase alone")
                                                   .c_str());
    close_slot(SLOT_INPUT);
  } else {
    pass_listener = request.listener;
    result.ran = run_passes(request.folder.c_str(), request.keep_files);
    pass_listener = nullptr;
  }
  bool kept = result.ran && !run_failed;
  if (kept && request.keep_files && set_active() && request.extras) {
    const std::vector<ExtraOutput> extras = request.extras();
    // The first that fails ends the set: the rest would only be removed again.
    if (!std::all_of(extras.begin(), extras.end(),
                     [&](const ExtraOutput &extra) { return write_extra(request.folder.c_str(), extra); }))
      run_failed = true;
    kept = !run_failed;
  }
  // The files, the extras included, are renamed into place together.
  if (set_active() && !end_set(kept)) run_failed = true;
  result.failed = !result.ran || run_failed;
  result.file = first_failure_name;
  result.reason = first_failure_reason;
  reset_passes();
  return result;
}

namespace {

// The dialogue ends early with status 1. A console the system made for this program alone (a double
// click on Windows) closes with it: the message waits there for a key to be read.
int failed_dialogue() {
  if (console_process_count() == 1) {
    say("\n\n press any key to continue \n");
    std::fflush(stdout);
    wait_for_key();
  }
  return finish(1);
}

}  // namespace

int run() {
  setup_console();
  say("\n\n modalyx  ver 1.6    August 17, 2007");
  say("\n\n by the modalyx developers  \n Email: modalyx@example.org \n");
  say("\n\n The input file is a NE/Nastran output file \n");
  say(" from a SOL SEMODES analysis. \n");
  say("\n\n Enter the *.out filename \n");

  if (!read_report_name()) {
    tell_too_long("");
    return failed_dialogue();
  }
  if (!run_passes("", true)) return failed_dialogue();

  say("\n Output Files \n");
  for (int i = SLOT_FN; i <= SLOT_FN_MEM_386; ++i) say_name("\n ", file_names[i].data(), " ");
  say("\n\n press any key to continue \n");
  errno = 0;
  if (std::fflush(stdout) != 0) note_standard_output();
  wait_for_key();
  return finish(run_failed ? 1 : 0);
}

}  // namespace modalyx
