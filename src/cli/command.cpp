// The command-line form, for scripts: modalyx [OPTION]... REPORT... (--help lists the options).
// Each report goes through the same passes as in the dialogue and gets the same seven files; instead
// of the echo lines, one summary per report says what was found and how much of the structure's
// mass the modes carry in each direction. Every output path of the whole command line is planned,
// and checked against every report, before any folder or file is made.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/dropped.h"
#include "cli/name_list.h"
#include "cli/options.h"
#include "cli/plan.h"
#include "common/terminal.h"
#include "driver/file_slots.h"
#include "driver/output_set.h"
#include "driver/run.h"
#include "platform/platform.h"
#include "survey/baseline.h"
#include "survey/survey.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

constexpr int STATUS_USAGE = 2;  // an unknown option, a missing value, no report

constexpr const char *USAGE =
    "usage: modalyx [OPTION]... REPORT...\n"
    "       modalyx [OPTION]... --files-from LIST [REPORT]...\n"
    "       modalyx --help | --version\n"
    "       modalyx            (no arguments: the dialogue)\n"
    "\n"
    "Reads each NE/Nastran SOL SEMODES report and writes fn.out, pf.out, mem.out, mass.out,\n"
    "fn_mem.out, fn_mem_u.out and fn_mem_386.out, then prints a summary of the report: how much\n"
    "of the structure's mass the modes carry in each direction. A REPORT '-' is read from\n"
    "standard input (its NAME is stdin, or --stdin-name's); a report given by a path that\n"
    "cannot be read twice (a FIFO, <(zcat r.gz)) is copied first too, its NAME from its path.\n"
    "\n"
    "Where the files go:\n"
    "  with -o DIR, into DIR/NAME (created when missing), also for a single report;\n"
    "  without -o, one report into the current folder, several into ./NAME.\n"
    "NAME is the report's file name without its last extension (the whole file name when that\n"
    "leaves nothing, '.' or '..'). Reports of the same NAME each take as few of their parent\n"
    "folders in front as make the NAME differ from the others': run1/model.out and\n"
    "run2/model.out go into DIR/run1/model and DIR/run2/model; when only the extensions differ,\n"
    "the extension stays. Names are compared as the file system compares them. A report named\n"
    "twice is a usage error. Before anything is made, every output path is checked against\n"
    "every report: an output that would overwrite a report stops the run (status 1).\n"
    "NAMEs made longer that meet another report's NAME are told apart the same way; reports\n"
    "that even their whole path cannot tell apart (model.out, ../model.out) get a number:\n"
    "model.out-2. On Windows, case and trailing dots and blanks are ignored (a NAME drops\n"
    "them), and a device name (con, prn, aux, nul, conin$, conout$, com0-com9, lpt0-lpt9,\n"
    "also con.txt) gets '_' after its word: con_. Reports dropped onto the program in Explorer\n"
    "get their files in a folder NAME beside each report, and the window waits for a key\n"
    "before it closes.\n"
    "\n"
    "What a run guarantees about its files: a report's files are written under temporary\n"
    "dot-names in its folder and renamed into place only when all of them were written; on any\n"
    "failure or interrupt the folder keeps its earlier files. A run locks each folder while it\n"
    "writes there (another run into it fails that report), writes nothing through a link, and\n"
    "with -o records in DIR/NAME/.modalyx which report the files came from: another report's\n"
    "files there are not replaced without --replace.\n"
    "\n"
    "  -o, --output-dir DIR  the folder for the output files (also -oDIR, --output-dir=DIR)\n"
    "      --format FORM     the summary as text (the default), csv (a header, then one row per\n"
    "                        report) or json (one object per report and line)\n"
    "      --criterion PCT   the share of each direction's mass the modes should carry, above 0\n"
    "                        and at most 100 (default 90)\n"
    "      --check           end with status 3 when a chosen direction of a report has no share\n"
    "                        or falls short of the criterion; each summary ends with the verdict\n"
    "      --directions LIST the directions the check counts, the plots draw and a comparison\n"
    "                        pairs by: T1, T2, T3 or any of them separated by commas (default\n"
    "                        T1,T2,T3)\n"
    "      --max-hz HZ       count only modes at or below HZ (a positive number) in the shares,\n"
    "                        the criterion and the main modes; a mode of unknown frequency is not\n"
    "                        counted\n"
    "      --table           also write modal_mass.csv: per mode its frequency, six effective\n"
    "                        masses and the cumulative share of each direction's mass\n"
    "      --plot            also write modal_mass.svg: the cumulative effective mass against\n"
    "                        frequency, with the criterion\n"
    "      --baseline BASE   compare each report with the report BASE (its files are not\n"
    "                        written): the shares and criterion of both, and their main modes\n"
    "                        paired; with --table and --plot also compare.csv and compare.svg\n"
    "      --files-from LIST read report names from the file LIST ('-': standard input), one a\n"
    "                        line; they join the REPORTs in one run (a list holds at most\n"
    "                        256 MiB; a longer one fails the run)\n"
    "  -0, --null            the names in LIST are separated by NUL bytes (find -print0)\n"
    "      --summary-only    print the summaries and make no folder or file\n"
    "      --stdin-name NAME the name of the report read from standard input (default stdin)\n"
    "      --replace         take over folders under -o that hold another report's files\n"
    "  -h, --help            this text\n"
    "      --version         the program's name and version\n"
    "      --                ends the options (for a report whose name begins with -)\n"
    "\n"
    "Exit status: 0 every report read and every file written; 1 a report or a file failed, a\n"
    "report holds none of the sections, or its folder was locked by another run or holds\n"
    "another report's files (the other reports are still done); 2 a usage error; 3 with\n"
    "--check, every report done but a chosen direction of one has no share or falls short.\n";

constexpr const char *TABLE_NAME = "modal_mass.csv";
constexpr const char *PLOT_NAME = "modal_mass.svg";
constexpr const char *COMPARE_TABLE_NAME = "compare.csv";
constexpr const char *COMPARE_PLOT_NAME = "compare.svg";
constexpr const char *STANDARD_INPUT = "-";  // the report name that stands for standard input
constexpr const char *STDIN_NAME = "stdin";  // its NAME unless --stdin-name gives one
constexpr int STATUS_CHECK = 3;              // --check: a chosen direction falls short

// The reports that exist, by identity, sorted: an output may lead to none of them.
struct report_identity {
  file_id id;
  int report;
};

// "%s" of several parts into a fixed buffer; false when they do not fit.
bool join(std::array<char, PATH_SIZE> &out, const char *a, const char *b = "", const char *c = "") {
  int n = std::snprintf(out.data(), sizeof out, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<std::size_t>(n) < sizeof out;
}

// A usage error: one line and the pointer to --help.
int usage_error(const std::string &text) {
  std::fprintf(messages, "modalyx: %s\nTry 'modalyx --help' for more information.\n", text.c_str());
  return finish(STATUS_USAGE);
}

bool identity_before(const report_identity &a, const report_identity &b) {
  if (a.id.volume != b.id.volume) return a.id.volume < b.id.volume;
  return a.id.index < b.id.index;
}

// Creates the folder and any missing folder above it, following links: the folder a user names
// may be one. A failure is told at the first folder that could not be made, with its reason, since
// that is where the user must look; a folder above that cannot be made but needs none (a drive, a
// share) is no failure.
bool make_base(const char *path) {
  std::array<char, PATH_SIZE> part{};
  std::array<char, PATH_SIZE> first_failed{};
  std::array<char, 256> reason{};
  if (!join(part, path)) return false;
  for (std::size_t i = 1; part[i] != '\0'; ++i) {
    if (!is_separator(part[i]) || is_separator(part[i - 1])) continue;
    char separator = part[i];
    part[i] = '\0';
    if (!make_folder(part.data()) && first_failed[0] == '\0') {
      join(first_failed, part.data());
      std::snprintf(reason.data(), sizeof reason, "%s", failure_reason());
    }
    part[i] = separator;
  }
  if (make_folder(part.data())) return true;
  if (first_failed[0] == '\0') {
    join(first_failed, part.data());
    std::snprintf(reason.data(), sizeof reason, "%s", failure_reason());
  }
  tell_reason(first_failed.data(), reason.data());
  return false;
}

// A record on standard output with one write of its own, so that records of runs side by side
// into one pipe never interleave.
void write_record(const std::string &record) {
  errno = 0;
  if (!write_at_once(stdout, record.data(), record.size())) note_standard_output(true);
}

// One output beyond the seven, written whole into folder; false when it could not be (told).
bool write_output(const char *folder, const char *name, const std::string &content) {
  std::array<char, PATH_SIZE> path{};
  std::FILE *f = open_in_folder(folder, name, path);
  if (f == nullptr) return false;
  std::fwrite(content.data(), 1, content.size(), f);
  return close_in_folder(f, path.data());
}

// A copy of the report made where it can be read from its start, for standard input and for a
// report that can be read only once (a pipe): the passes go through it more than once. It is made
// in the base folder, or the system's temporary folder under --summary-only.
class Spool {
 public:
  ~Spool() {
    if (!path_.empty()) remove_spool(path_);
  }
  // Opens the input into the input slot, spooled when it must be; false when it could not be
  // (told, naming it as shown, or as given). base is the folder to spool into, made when missing
  // when make is set (DIR under -o), or nullptr for the system's temporary folder.
  bool open(const char *given, bool standard_input, const char *base, bool make, const char *shown = nullptr) {
    if (shown == nullptr) shown = standard_input ? "standard input" : given;
    std::array<char, PATH_SIZE> &name = file_names[SLOT_INPUT];
    if (!join(name, given)) {
      tell_reason(shown, std::strerror(ENAMETOOLONG));
      return false;
    }
    std::string folder = base == nullptr ? std::string() : *base != '\0' ? base : ".";
    make = make && base != nullptr;
    if (standard_input) {
      if (make && !make_base(base)) return false;
      path_ = spool_standard_input(folder);
      if (path_.empty()) {
        tell_unspooled(shown, folder);
        return false;
      }
    } else {
      file_slots[SLOT_INPUT] = open_report(name.data());
      if (file_slots[SLOT_INPUT] == nullptr) {
        tell_failure("open", shown);
        return false;
      }
      if (!reads_once(file_slots[SLOT_INPUT])) return true;
      if (make && !make_base(base)) {
        close_slot(SLOT_INPUT);
        return false;
      }
      path_ = spool(file_slots[SLOT_INPUT], folder);
      close_slot(SLOT_INPUT);
      if (path_.empty()) {
        tell_unspooled(shown, folder);
        return false;
      }
    }
    file_slots[SLOT_INPUT] = open_report(path_.c_str());
    if (file_slots[SLOT_INPUT] == nullptr) {
      tell_failure("open", path_.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string path_;

  // The copy failed: reading the input or writing its copy, which the reason tells apart; the
  // folder is named, since it may be the one to blame.
  static void tell_unspooled(const char *input, const std::string &folder) {
    std::string reason = errno == EFBIG ? "longer than " + std::to_string(SPOOL_LIMIT >> 30) +
                                              " GiB, more than a report read once may be: give it as a file"
                                        : failure_reason();
    reason += " (copying it into " + shown_name(folder.empty() ? temporary_folder() : folder) + ")";
    tell_reason(input, reason.c_str());
  }
};

// One run of the command-line form over its reports: the command line, the folders planned for it
// and what the reports in turn leave for the next.
class Batch {
 public:
  Batch(Options given, bool dropped_onto_program) : options(std::move(given)), dropped(dropped_onto_program) {}

  // The run after the command line was read; its exit status.
  int run() {
    if (options.baseline && *options.baseline == STANDARD_INPUT) standard_input_used = true;
    for (const std::string &report : options.reports) {
      if (report != STANDARD_INPUT) continue;
      if (standard_input_used) return usage_error("standard input given twice: -");
      standard_input_used = true;
    }
    bool usage = false;
    std::string problem = read_lists(&usage);
    if (!problem.empty() && usage) return usage_error(problem);
    if (!problem.empty()) {
      std::fprintf(messages, "modalyx: %s\n", problem.c_str());
      return finish(1);
    }
    if (options.reports.empty()) return usage_error("no report given");
    for (int i = 0; options.baseline && i < report_count(); ++i)
      if (is_baseline(i)) return usage_error("the baseline given again as a report: " + shown_name(report_path(i)));

    // The same report twice is refused whatever the run makes: its summary would be given twice.
    plan_reports();
    if (plan.named_twice)
      return usage_error("report named twice: " + shown_name(report_path(static_cast<int>(*plan.named_twice))));
    if (options.summary_only) bases.assign(options.reports.size(), std::string());
    if (!options.summary_only && !reports_are_safe()) return finish(1);

    if (options.form == Form::csv) write_record(csv_header(options.baseline.has_value()));
    bool failed = false;
    bool short_of = false;
    // The passes of a summary without files and of the baseline write into a folder of the run's own.
    bool ready = true;
    if (options.summary_only || options.baseline) {
      scratch = make_scratch_folder();
      if (scratch.empty()) {
        std::string folder = temporary_folder();
        tell_reason(folder.c_str(), (std::string(failure_reason()) + " (the temporary folder)").c_str());
        ready = false;
      }
    }
    if (ready && options.baseline) ready = read_baseline();
    if (!ready) {
      // Without its temporary folder or its baseline no report can be what was asked: each fails, for
      // the reason told once.
      for (int i = 0; i < report_count(); ++i) {
        clear_figures();
        summarise(report_path(i), "", false, "failed");
      }
      failed = true;
    }
    for (int i = 0; ready && i < report_count(); ++i)
      if (!process(i, &short_of)) failed = true;
    reset_run_state();
    if (!scratch.empty()) remove_spool(scratch);
    return finish(failed ? 1 : options.check && short_of ? STATUS_CHECK : 0);
  }

 private:
  int report_count() { return static_cast<int>(options.reports.size()); }
  const char *report_path(int report) { return options.reports[static_cast<std::size_t>(report)].c_str(); }
  bool from_standard_input(int report) { return options.reports[static_cast<std::size_t>(report)] == STANDARD_INPUT; }
  const std::string &stdin_name() {
    static const std::string fallback = STDIN_NAME;
    return options.stdin_name ? *options.stdin_name : fallback;
  }

  // The folder of the report's files: DIR/NAME, ./NAME, or "" for the current folder; false when it
  // is too long for a path.
  bool folder_of(int report, std::array<char, PATH_SIZE> &folder) {
    return join(folder, plan.folders[static_cast<std::size_t>(report)].c_str());
  }

  // Creating an output truncates it: no output path of any report may lead to a report. Every clash
  // is told; false when there was one.
  bool reports_are_safe() {
    identities.clear();
    for (int i = 0; i < report_count(); ++i) {
      report_identity entry{};
      if (from_standard_input(i) || !identify_file(report_path(i), &entry.id)) continue;
      entry.report = i;
      identities.push_back(entry);
    }
    // The baseline is read before any output is made, but no output may replace it either.
    report_identity base{};
    if (options.baseline && *options.baseline != STANDARD_INPUT && identify_file(options.baseline->c_str(), &base.id)) {
      base.report = -1;
      identities.push_back(base);
    }
    std::sort(identities.begin(), identities.end(), identity_before);
    bool safe = true;
    std::array<char, PATH_SIZE> folder{};
    std::array<char, PATH_SIZE> output{};
    for (int owner = 0; owner < report_count(); ++owner) {
      if (!folder_of(owner, folder)) continue;  // told when its turn comes
      // A report without an extension, its files going into ./NAME beside it: the folder would be
      // the report itself.
      report_identity in_the_way{};
      if (folder[0] != '\0' && identify_file(folder.data(), &in_the_way.id) &&
          std::binary_search(identities.begin(), identities.end(), in_the_way, identity_before)) {
        std::array<char, std::size_t{2} * PATH_SIZE> reason{};
        std::snprintf(reason.data(), sizeof reason, "the folder %s for its files is a report (give -o DIR)",
                      shown_name(folder.data()).c_str());
        tell_reason(report_path(owner), reason.data());
        safe = false;
        continue;
      }
      for (const char *name :
           {OUTPUT_NAMES[0], OUTPUT_NAMES[1], OUTPUT_NAMES[2], OUTPUT_NAMES[3], OUTPUT_NAMES[4], OUTPUT_NAMES[5],
            OUTPUT_NAMES[6], TABLE_NAME, PLOT_NAME, COMPARE_TABLE_NAME, COMPARE_PLOT_NAME}) {
        if ((name == TABLE_NAME && !options.table) || (name == PLOT_NAME && !options.plot)) continue;
        if ((name == COMPARE_TABLE_NAME && !(options.table && options.baseline)) ||
            (name == COMPARE_PLOT_NAME && !(options.plot && options.baseline)))
          continue;
        report_identity probe{};
        bool fits = join(output, join_path(folder.data(), name).c_str());
        // The output replaces the entry of its name, a link there included, never what a link leads to.
        if (!fits || !identify_entry(output.data(), &probe.id)) continue;
        auto hit = std::lower_bound(identities.begin(), identities.end(), probe, identity_before);
        for (; hit != identities.end() && !identity_before(probe, *hit); ++hit) {
          std::array<char, std::size_t{3} * PATH_SIZE> reason{};
          std::snprintf(reason.data(), sizeof reason, "would be overwritten by %s, an output file of %s",
                        shown_name(output.data()).c_str(), shown_name(report_path(owner)).c_str());
          tell_reason(hit->report < 0 ? options.baseline->c_str() : report_path(hit->report), reason.data());
          safe = false;
        }
      }
    }
    return safe;
  }

  // Opens the report's folder: its base (DIR made when missing, and may be a link), then each folder
  // of NAME below it, made when missing and entered relative to the one above, never through a link.
  // A link or a file in the place of one fails the report before anything is written.
  bool make_folders(const char *base, const char *path, folder_handle *folder) {
    if (options.output_dir.has_value() && !make_base(base)) return false;
    if (!open_folder(base, folder)) {
      tell_reason(*base != '\0' ? base : ".", failure_reason());
      return false;
    }
    std::array<char, PATH_SIZE> shown{};
    join(shown, path);
    std::size_t at = std::strlen(base);
    while (shown[at] != '\0') {
      while (is_separator(shown[at])) ++at;
      std::size_t end = at;
      while (shown[end] != '\0' && !is_separator(shown[end])) ++end;
      if (end == at) break;
      char separator = shown[end];
      shown[end] = '\0';
      folder_handle below;
      bool entered = enter_folder(*folder, shown.data() + at, &below);
      close_folder(folder);
      if (!entered) {
        tell_reason(shown.data(),
                    errno == ENOTDIR ? "a link or a file, not a folder: nothing written there" : failure_reason());
        return false;
      }
      *folder = below;
      shown[end] = separator;
      at = end;
    }
    return true;
  }

  // Locks the report's folder and, under -o, checks and records which report its files are of: its
  // full path, or "stdin" and its name for a report read from standard input.
  bool begin_folder_set(int report, const char *shown, folder_handle &folder) {
    std::array<char, PATH_SIZE> record{};
    if (!options.output_dir.has_value())
      record[0] = '\0';
    else if (from_standard_input(report))
      join(record, STDIN_NAME, " ", stdin_name().c_str());
    else if (!canonical_path(report_path(report), record))
      join(record, report_path(report));
    const char *owner = nullptr;
    const char *name = *shown != '\0' ? shown : ".";
    set_start start =
        begin_set(folder, shown, options.output_dir.has_value() ? record.data() : nullptr, options.replace, &owner);
    if (start == set_start::busy) {
      tell_reason(name, "being written by another run");
    } else if (start == set_start::taken) {
      std::array<char, std::size_t{2} * PATH_SIZE> reason{};
      // A report read from standard input is recorded as "stdin NAME".
      std::string earlier = std::strncmp(owner, "stdin ", 6) == 0
                                ? "the report read from standard input as " + shown_name(owner + 6)
                                : shown_name(owner);
      std::snprintf(reason.data(), reason.size(),
                    "holds the files of %s; give both reports to one run, another -o, or --replace", earlier.c_str());
      tell_reason(name, reason.data());
    } else if (start == set_start::failed) {
      std::array<char, PATH_SIZE + 16> lock{};
      std::snprintf(lock.data(), lock.size(), "%s/%s", name, LOCK_FILE);
      tell_reason(lock.data(), failure_reason());
    }
    return start == set_start::begun;
  }

  // The report's summary in the form asked for, with one write. A report that failed has a record
  // only in CSV and JSON, where every report has one, saying why it failed.
  void summarise(const char *report, const char *folder, bool has_folder, const char *status) {
    std::string reason;
    if (!first_failure_reason.empty())
      reason = first_failure_name == report ? first_failure_reason : first_failure_name + ": " + first_failure_reason;
    Subject subject{report,
                    has_folder,
                    folder,
                    status,
                    std::strcmp(status, "failed") == 0 ? std::string_view(reason) : std::string_view(),
                    options.baseline ? &compared : nullptr,
                    host_path_rules().backslash_separates ? '\\' : '/'};
    std::string record;
    Writer writer = options.form == Form::json ? write_json : options.form == Form::csv ? write_csv : write_text;
    writer(survey, subject, record);
    write_record(record);
  }

  // What the figures of every report are judged by.
  SurveySettings survey_settings() {
    SurveySettings settings;
    settings.criterion = options.criterion;
    settings.directions = options.directions;
    settings.max_hz = options.max_hz;
    settings.check = options.check;
    settings.compare = options.baseline.has_value();
    return settings;
  }

  // The passes into the report's folder, under its lock; true when they ran.
  bool passes_into(int report, const char *base, const char *folder, bool *folder_made) {
    folder_handle handle;
    if (options.summary_only) {
      // The files are made in a folder of this run's own and never renamed into place.
      const char *owner = nullptr;
      if (!open_folder(scratch.c_str(), &handle) ||
          begin_set(handle, scratch.c_str(), nullptr, false, &owner) != set_start::begun) {
        tell_reason(scratch.c_str(), failure_reason());
        return false;
      }
    } else if (!make_folders(base, folder, &handle) || !begin_folder_set(report, folder, handle)) {
      return false;
    } else {
      *folder_made = true;
    }
    survey_reader.reset(survey_settings());
    pass_listener = &survey_reader;
    bool ran = run_passes(options.summary_only ? scratch.c_str() : folder);
    pass_listener = nullptr;
    return ran;
  }

  // The passes, the survey and the extra files of one report whose files go into folder. False
  // when anything failed.
  bool run_report(int report, const char *base, const char *folder, bool *folder_made) {
    Spool input;
    if (!input.open(report_path(report), from_standard_input(report), options.summary_only ? nullptr : base,
                    options.output_dir.has_value()))
      return false;
    if (!passes_into(report, base, folder, folder_made)) {
      close_slot(SLOT_INPUT);
      end_set(false);
      return false;
    }
    survey = survey_reader.finish();
    if (options.baseline) compared = compare_with(baseline, survey);
    if (options.summary_only) {
      end_set(false);
      return !run_failed;
    }
    bool written = true;
    Subject subject{report_path(report),
                    true,
                    folder,
                    "ok",
                    "",
                    options.baseline ? &compared : nullptr,
                    host_path_rules().backslash_separates ? '\\' : '/'};
    auto write_extra = [&](const char *name, Writer writer) {
      std::string content;
      writer(survey, subject, content);
      written = write_output(folder, name, content);
    };
    if (options.table) write_extra(TABLE_NAME, write_table);
    if (options.plot && written) write_extra(PLOT_NAME, write_plot);
    if (options.baseline && options.table && written) write_extra(COMPARE_TABLE_NAME, write_compare_table);
    if (options.baseline && options.plot && written) write_extra(COMPARE_PLOT_NAME, write_compare_plot);
    // The report's files, the table and the plot included, are renamed into place together.
    return end_set(written && !run_failed) && written;
  }

  // A survey without figures, for a report that failed before its passes ran.
  Survey empty_survey() {
    Survey s;
    s.criterion = options.criterion;
    s.settings = survey_settings();
    return s;
  }

  // Before a report: no figures yet, and nothing compared with the baseline.
  void clear_figures() {
    survey = empty_survey();
    compared = BaselineView{};
    compared.base = &baseline;
  }

  // One report: its files and its summary. False when anything failed; *short_of set when its
  // figures fail the check.
  bool process(int report, bool *short_of) {
    reset_run_state();
    clear_figures();
    std::array<char, PATH_SIZE> folder{};
    if (!options.summary_only && !folder_of(report, folder)) {
      tell_reason(report_path(report), std::strerror(ENAMETOOLONG));
      summarise(report_path(report), "", false, "failed");
      return false;
    }
    bool folder_made = false;
    bool ok = run_report(report, bases[static_cast<std::size_t>(report)].c_str(), folder.data(), &folder_made);
    bool none = ok && survey.no_sections();
    summarise(report_path(report), folder.data(), folder_made, !ok ? "failed" : none ? "no_sections" : "ok");
    if (none) tell_reason(report_path(report), "no section of a normal-modes report found (another solver's report?)");
    if (ok && !none && survey.criterion_reached() != true) *short_of = true;
    return ok && !none;
  }

  // Reads BASE once, before the reports, as a report is read under --summary-only: its passes write
  // into this run's scratch folder and nothing of theirs is kept. False when it could not be read
  // (told once).
  bool read_baseline() {
    reset_run_state();
    baseline = Baseline{*options.baseline, empty_survey()};
    const char *given = options.baseline->c_str();
    Spool input;
    // Its messages say that it is the baseline: every report fails for it.
    const std::string shown = "baseline " + *options.baseline;
    if (!input.open(given, *options.baseline == STANDARD_INPUT, nullptr, false, shown.c_str())) return false;
    folder_handle handle;
    const char *owner = nullptr;
    if (!open_folder(scratch.c_str(), &handle) ||
        begin_set(handle, scratch.c_str(), nullptr, false, &owner) != set_start::begun) {
      tell_reason(scratch.c_str(), failure_reason());
      close_slot(SLOT_INPUT);
      return false;
    }
    SurveySettings settings = survey_settings();
    survey_reader.reset(settings);
    pass_listener = &survey_reader;
    bool ran = run_passes(scratch.c_str());
    pass_listener = nullptr;
    if (!ran) close_slot(SLOT_INPUT);
    end_set(false);
    if (!ran || run_failed) return false;
    baseline.survey = survey_reader.finish();
    if (baseline.survey.no_sections()) {
      tell_reason(shown.c_str(), "no section of a normal-modes report found (another solver's report?)");
      return false;
    }
    return true;
  }

  // True when the report is the baseline: the same name, or the same file.
  bool is_baseline(int report) {
    const std::string &base = *options.baseline;
    if (options.reports[static_cast<std::size_t>(report)] == base) return true;
    if (from_standard_input(report) || base == STANDARD_INPUT) return false;
    file_id a{};
    file_id b{};
    return identify_file(report_path(report), &a) && identify_file(base.c_str(), &b) && a.volume == b.volume &&
           a.index == b.index;
  }

  // The reports named in the lists of --files-from, after those of the command line; an empty text
  // when they were read, else what to tell and whether it is a usage error.
  std::string read_lists(bool *usage) {
    *usage = false;
    for (const std::string &list : options.files_from) {
      bool from_input = list == STANDARD_INPUT;
      if (from_input && standard_input_used) {
        *usage = true;
        return "standard input given twice: " + list;
      }
      standard_input_used = standard_input_used || from_input;
      std::optional<std::string> bytes = read_whole(list);
      if (!bytes) return shown_name(from_input ? "standard input" : list) + ": " + failure_reason();
      name_list names =
          parse_name_list(*bytes, options.null_separated ? name_separator::nul : name_separator::line_feed);
      if (!names.problem.empty()) return shown_name(from_input ? "standard input" : list) + ": " + names.problem;
      for (std::string &name : names.names) {
        // A name from a list is a file's name: "-" there is a file called so.
        options.reports.push_back(name == STANDARD_INPUT ? std::string("./-") : std::move(name));
      }
    }
    return {};
  }

  // Plans every report's folder: one plan over every report, or, for reports dropped onto the
  // program, one per folder that holds reports, each report's files beside it.
  void plan_reports() {
    std::vector<std::string> planned = options.reports;
    for (std::string &name : planned)
      if (name == STANDARD_INPUT) name = stdin_name();
    bases.assign(planned.size(), options.output_dir ? *options.output_dir : std::string());
    if (!dropped) {
      plan = plan_folders(planned, options.output_dir, host_path_rules());
      for (std::size_t i = 0; i < planned.size() && !plan.named_twice; ++i)
        if (!options.output_dir && !plan.folders[i].empty()) bases[i] = ".";
      return;
    }
    plan = FolderPlan{};
    plan.names.resize(planned.size());
    plan.folders.resize(planned.size());
    std::vector<std::string> parents(planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      std::size_t cut = planned[i].find_last_of(host_path_rules().backslash_separates ? "/\\" : "/");
      parents[i] = cut == std::string::npos ? "." : planned[i].substr(0, cut == 0 ? 1 : cut);
    }
    std::vector<bool> done(planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      if (done[i]) continue;
      std::vector<std::size_t> group;
      std::vector<std::string> paths;
      for (std::size_t j = i; j < planned.size(); ++j) {
        if (done[j] || folder_key(parents[j], host_path_rules()) != folder_key(parents[i], host_path_rules())) continue;
        done[j] = true;
        group.push_back(j);
        paths.push_back(planned[j]);
      }
      FolderPlan part = plan_folders(paths, parents[i], host_path_rules());
      if (part.named_twice && !plan.named_twice) plan.named_twice = group[*part.named_twice];
      for (std::size_t k = 0; k < group.size() && !part.named_twice; ++k) {
        plan.names[group[k]] = part.names[k];
        plan.folders[group[k]] = part.folders[k];
        bases[group[k]] = parents[i];
      }
    }
  }

  // The command line as read and the folders planned for it.
  Options options;
  FolderPlan plan;
  // Each report's base folder: DIR, "." or "" as below; beside the report for a dropped one.
  std::vector<std::string> bases;
  bool dropped = false;  // reports dropped onto the program in Explorer
  std::string scratch;   // the run's own folder for passes whose files are not kept (--summary-only, the baseline)
  bool standard_input_used = false;
  std::vector<report_identity> identities;  // the reports that exist, by identity, sorted
  SurveyReader survey_reader;               // listens to the passes of the report in progress
  Survey survey;                            // the figures of the last report whose passes ran
  Baseline baseline;                        // --baseline: the run every report is compared with, read once
  BaselineView compared;                    // the report in progress beside the baseline
};

}  // namespace

int run_command(int count, char **args) {
  setup_console();
  console = nullptr;
  messages = stderr;
  command_form = true;

  CommandLine line = read_command_line(count, args, host_path_rules());
  if (line.action == CommandLine::Action::help) {
    std::fputs(USAGE, stdout);
    return finish(0);
  }
  if (line.action == CommandLine::Action::version) {
    std::puts("modalyx " MODALYX_VERSION);
    return finish(0);
  }
  // Reports dropped onto the program in Explorer: their console closes when the program ends, so it
  // waits for a key first, whatever the end.
  bool dropped = dropped_onto_program(this_launch(line.options.output_dir.has_value()));
  int status = 0;
  if (line.action == CommandLine::Action::usage_error) {
    status = usage_error(line.error);
  } else {
    Batch batch(std::move(line.options), dropped);
    status = batch.run();
  }
  if (dropped) {
    std::fputs("\n press any key to continue \n", stdout);
    std::fflush(stdout);
    wait_for_key();
  }
  return status;
}

}  // namespace modalyx
