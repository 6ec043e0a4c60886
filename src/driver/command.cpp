// The command-line form, for scripts: modalyx [-o DIR] [--format F] [--criterion PCT] [--table] [--plot]
// [--replace] REPORT...
// Each report goes through the same passes as in the dialogue and gets the same seven files; instead
// of the echo lines, one summary per report says what was found and how much of the structure's
// mass the modes carry in each direction. Every output path of the whole command line is planned,
// and checked against every report, before any folder or file is made.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/file_slots.h"
#include "driver/output_set.h"
#include "driver/platform.h"
#include "driver/run.h"
#include "extract/number_forms.h"
#include "survey/record.h"
#include "survey/summaries.h"
#include "survey/survey.h"

namespace modalyx {
namespace {

constexpr int STATUS_USAGE = 2;            // an unknown option, a missing value, no report
constexpr int MOST_REPORTS = 1 << 17;      // reports of one command line
constexpr int MOST_PARTS = PATH_SIZE / 2;  // folders of one path at most ("a/b/c...")

constexpr const char *USAGE =
    "usage: modalyx [-o DIR] [--format text|csv|json] [--criterion PCT] [--table] [--plot] [--replace]\n"
    "               REPORT...\n"
    "       modalyx --help | --version\n"
    "       modalyx            (no arguments: the dialogue)\n"
    "\n"
    "Reads each NE/Nastran SOL SEMODES report and writes fn.out, pf.out, mem.out, mass.out,\n"
    "fn_mem.out, fn_mem_u.out and fn_mem_386.out, then prints a summary of the report.\n"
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
    "      --table           also write modal_mass.csv: per mode its frequency, six effective\n"
    "                        masses and the cumulative share of each direction's mass\n"
    "      --plot            also write modal_mass.svg: the cumulative effective mass against\n"
    "                        frequency, with the criterion\n"
    "      --replace         take over folders under -o that hold another report's files\n"
    "  -h, --help            this text\n"
    "      --version         the program's name and version\n"
    "      --                ends the options (for a report whose name begins with -)\n"
    "\n"
    "Exit status: 0 every report read and every file written; 1 a report or a file failed, or a\n"
    "report holds none of the sections (the others are still done); 2 a usage error.\n";

std::array<char, PATH_SIZE> output_dir{};  // the folder given with -o, without trailing separators
bool output_dir_given = false;
enum class Form { text, csv, json };
Form form = Form::text;   // of the summary on standard output
bool with_table = false;  // "modal_mass.csv" beside the seven files
bool with_plot = false;   // "modal_mass.svg" beside them

// --replace: a folder holding another report's files is taken over.
bool replace_taken = false;

constexpr const char *TABLE_NAME = "modal_mass.csv";
constexpr const char *PLOT_NAME = "modal_mass.svg";
char **reports = nullptr;  // the reports, reports[0] to reports[report_count - 1], as given
int report_count = 0;

// How each report's NAME is made: how many parent folders stand in front of it, and whether it
// keeps its extension (two reports that differ only there).
std::array<std::uint16_t, MOST_REPORTS> parents_kept{};
std::array<bool, MOST_REPORTS> keeps_extension{};
std::array<int, MOST_REPORTS> order{};  // report indexes, sorted by NAME

// The reports that exist, by identity, sorted: an output may lead to none of them.
struct report_identity {
  file_id id;
  int report;
};
std::array<report_identity, MOST_REPORTS> identities{};
int identity_count = 0;

// "%s" of several parts into a fixed buffer; false when they do not fit.
bool join(std::array<char, PATH_SIZE> &out, const char *a, const char *b = "", const char *c = "") {
  int n = std::snprintf(out.data(), sizeof out, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<std::size_t>(n) < sizeof out;
}

int usage_error(const char *what, const char *detail) {
  std::fprintf(messages, "modalyx: %s%s\nTry 'modalyx --help' for more information.\n", what, detail);
  return finish(STATUS_USAGE);
}

bool is_separator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

// The parts of a path as given, in order, as offsets into it: "." and ".." are worked out (a ".."
// above the path's first part is dropped), empty parts too. The NAME is made from the path alone.
struct path_parts {
  std::array<char, PATH_SIZE> text;
  std::array<std::uint16_t, MOST_PARTS> start;
  std::array<std::uint16_t, MOST_PARTS> length;
  int count;
};
path_parts parts_a;
path_parts parts_b;

void split_path(int report, path_parts &parts) {
  parts.count = 0;
  join(parts.text, reports[report]);
  const char *text = parts.text.data();
  std::size_t i = 0;
#ifdef _WIN32
  if (text[0] != '\0' && text[1] == ':') i = 2;  // a drive is no folder a NAME could take
#endif
  while (text[i] != '\0') {
    while (is_separator(text[i])) ++i;
    std::size_t from = i;
    while (text[i] != '\0' && !is_separator(text[i])) ++i;
    std::size_t n = i - from;
    if (n == 0 || (n == 1 && text[from] == '.')) continue;
    if (n == 2 && text[from] == '.' && text[from + 1] == '.') {
      if (parts.count > 0) --parts.count;
      continue;
    }
    if (parts.count >= MOST_PARTS) continue;
    parts.start[static_cast<std::size_t>(parts.count)] = static_cast<std::uint16_t>(from);
    parts.length[static_cast<std::size_t>(parts.count++)] = static_cast<std::uint16_t>(n);
  }
}

// The length of a file name without its last extension; the whole name when that leaves nothing,
// "." or "..", which would be no folder of its own.
std::size_t stem_length(const char *name, std::size_t length) {
  const char *dot = nullptr;
  for (std::size_t i = 0; i < length; ++i)
    if (name[i] == '.') dot = name + i;
  if (dot == nullptr) return length;
  auto stem = static_cast<std::size_t>(dot - name);
  bool no_folder = stem == 0 || (stem == 1 && name[0] == '.') || (stem == 2 && name[0] == '.' && name[1] == '.');
  return no_folder ? length : stem;
}

// The report's NAME with up to `kept` parent folders in front, and with or without its extension:
// "model", "run1/model". Returns its length; *all_parents tells whether every parent folder is in it.
std::size_t name_of(int report, int kept, bool extension, path_parts &parts, char *out, std::size_t size,
                    bool *all_parents) {
  split_path(report, parts);
  std::size_t used = 0;
  out[0] = '\0';
  *all_parents = true;
  if (parts.count == 0) return 0;
  int last = parts.count - 1;
  kept = std::min(kept, last);
  *all_parents = kept == last;
  for (int p = last - kept; p <= last; ++p) {
    const char *part = parts.text.data() + parts.start[static_cast<std::size_t>(p)];
    std::size_t n = parts.length[static_cast<std::size_t>(p)];
    if (p == last && !extension) n = stem_length(part, n);
    if (used + n + 2 > size) break;
    if (p != last - kept) out[used++] = '/';
    std::memcpy(out + used, part, n);
    used += n;
    out[used] = '\0';
  }
  return used;
}

// The NAME the report has been given.
std::size_t chosen_name(int report, path_parts &parts, char *out, std::size_t size) {
  bool all = false;
  auto r = static_cast<std::size_t>(report);
  return name_of(report, parents_kept[r], keeps_extension[r], parts, out, size, &all);
}

std::array<char, PATH_SIZE> name_a;
std::array<char, PATH_SIZE> name_b;

// Two reports by the NAMEs they have been given.
int compare_reports(int a, int b) {
  std::size_t na = chosen_name(a, parts_a, name_a.data(), sizeof name_a);
  std::size_t nb = chosen_name(b, parts_b, name_b.data(), sizeof name_b);
  return compare_names(name_a.data(), na, name_b.data(), nb);
}

bool name_before(int a, int b) { return compare_reports(a, b) < 0; }

// Two reports by the NAMEs they would have with `probe_kept` parents, with or without extension.
int probe_kept = 0;
bool probe_extension = false;

int compare_probes(int a, int b) {
  bool all = false;
  std::size_t na = name_of(a, probe_kept, probe_extension, parts_a, name_a.data(), sizeof name_a, &all);
  std::size_t nb = name_of(b, probe_kept, probe_extension, parts_b, name_b.data(), sizeof name_b, &all);
  return compare_names(name_a.data(), na, name_b.data(), nb);
}

bool probe_before(int a, int b) { return compare_probes(a, b) < 0; }

std::array<bool, MOST_REPORTS> settled{};  // the report's NAME differs from the others' already

// Gives each of the reports order[from] to order[to - 1], all of one NAME, as few parent folders
// in front as make its NAME differ from the others'; the extension too when nothing else does.
// False when even that does not tell two of them apart: a report named twice.
bool tell_apart(int from, int to) {
  for (int i = from; i < to; ++i) settled[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = false;
  int open = to - from;
  for (int extension = 0; extension < 2 && open > 0; ++extension) {
    probe_extension = extension == 1;
    for (probe_kept = 0; probe_kept < MOST_PARTS && open > 0; ++probe_kept) {
      std::sort(order.begin() + from, order.begin() + to, probe_before);
      bool all_parents = true;
      for (int i = from; i < to; ++i) {
        int r = order[static_cast<std::size_t>(i)];
        auto index = static_cast<std::size_t>(r);
        if (settled[index]) continue;
        bool alone = (i == from || compare_probes(r, order[static_cast<std::size_t>(i) - 1]) != 0) &&
                     (i + 1 == to || compare_probes(r, order[static_cast<std::size_t>(i) + 1]) != 0);
        bool exhausted = false;
        name_of(r, probe_kept, probe_extension, parts_a, name_a.data(), sizeof name_a, &exhausted);
        if (alone) {
          settled[index] = true;
          parents_kept[index] = static_cast<std::uint16_t>(probe_kept);
          keeps_extension[index] = probe_extension;
          --open;
        } else {
          all_parents = all_parents && exhausted;
        }
      }
      if (all_parents) break;
    }
  }
  return open == 0;
}

// The folder of the report's files: DIR/NAME, ./NAME, or "" for the current folder.
bool folder_of(int report, std::array<char, PATH_SIZE> &folder) {
  if (!output_dir_given && report_count == 1) return join(folder, "");
  std::array<char, PATH_SIZE> name{};
  chosen_name(report, parts_a, name.data(), sizeof name);
  const char *dir = output_dir_given ? output_dir.data() : ".";
  return join(folder, dir, is_separator(dir[std::strlen(dir) - 1]) ? "" : "/", name.data());
}

// Chooses every report's NAME; a usage error (status) when two reports cannot be told apart.
int plan_folders() {
  for (int i = 0; i < report_count; ++i) {
    order[static_cast<std::size_t>(i)] = i;
    parents_kept[static_cast<std::size_t>(i)] = 0;
    keeps_extension[static_cast<std::size_t>(i)] = false;
  }
  if (report_count == 1) return 0;
  std::sort(order.begin(), order.begin() + report_count, name_before);
  for (int from = 0; from < report_count;) {
    int to = from + 1;
    while (to < report_count &&
           compare_reports(order[static_cast<std::size_t>(from)], order[static_cast<std::size_t>(to)]) == 0)
      ++to;
    if (to - from > 1 && !tell_apart(from, to))
      return usage_error("report named twice: ", reports[order[static_cast<std::size_t>(from)]]);
    from = to;
  }
  // NAMEs made longer must not meet another report's NAME either.
  std::sort(order.begin(), order.begin() + report_count, name_before);
  for (int i = 1; i < report_count; ++i) {
    int a = order[static_cast<std::size_t>(i) - 1];
    int b = order[static_cast<std::size_t>(i)];
    if (compare_reports(a, b) == 0) {
      std::array<char, std::size_t{2} * PATH_SIZE> reason{};
      std::snprintf(reason.data(), sizeof reason, "would share the folder %s with %s", name_a.data(), reports[a]);
      tell_reason(reports[b], reason.data());
      return finish(STATUS_USAGE);
    }
  }
  return 0;
}

bool identity_before(const report_identity &a, const report_identity &b) {
  if (a.id.volume != b.id.volume) return a.id.volume < b.id.volume;
  return a.id.index < b.id.index;
}

// Creating an output truncates it: no output path of any report may lead to a report. Every clash
// is told; false when there was one.
bool reports_are_safe() {
  identity_count = 0;
  for (int i = 0; i < report_count; ++i) {
    report_identity &entry = identities[static_cast<std::size_t>(identity_count)];
    if (!identify_file(reports[i], &entry.id)) continue;
    entry.report = i;
    ++identity_count;
  }
  std::sort(identities.begin(), identities.begin() + identity_count, identity_before);
  bool safe = true;
  std::array<char, PATH_SIZE> folder{};
  std::array<char, PATH_SIZE> output{};
  for (int owner = 0; owner < report_count; ++owner) {
    if (!folder_of(owner, folder)) continue;  // told when its turn comes
    // A report without an extension, its files going into ./NAME beside it: the folder would be
    // the report itself.
    report_identity in_the_way{};
    if (folder[0] != '\0' && identify_file(folder.data(), &in_the_way.id) &&
        std::binary_search(identities.begin(), identities.begin() + identity_count, in_the_way, identity_before)) {
      std::array<char, std::size_t{2} * PATH_SIZE> reason{};
      std::snprintf(reason.data(), sizeof reason, "the folder %s for its files is a report (give -o DIR)",
                    folder.data());
      tell_reason(reports[owner], reason.data());
      safe = false;
      continue;
    }
    for (const char *name : {OUTPUT_NAMES[0], OUTPUT_NAMES[1], OUTPUT_NAMES[2], OUTPUT_NAMES[3], OUTPUT_NAMES[4],
                             OUTPUT_NAMES[5], OUTPUT_NAMES[6], TABLE_NAME, PLOT_NAME}) {
      if ((name == TABLE_NAME && !with_table) || (name == PLOT_NAME && !with_plot)) continue;
      report_identity probe{};
      bool fits = folder[0] != '\0' ? join(output, folder.data(), "/", name) : join(output, name);
      // The output replaces the entry of its name, a link there included, never what a link leads to.
      if (!fits || !identify_entry(output.data(), &probe.id)) continue;
      auto hit = std::lower_bound(identities.begin(), identities.begin() + identity_count, probe, identity_before);
      for (; hit != identities.begin() + identity_count && !identity_before(probe, *hit); ++hit) {
        std::array<char, std::size_t{3} * PATH_SIZE> reason{};
        std::snprintf(reason.data(), sizeof reason, "would be overwritten by %s, an output file of %s", output.data(),
                      reports[owner]);
        tell_reason(reports[hit->report], reason.data());
        safe = false;
      }
    }
  }
  return safe;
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

// Opens the report's folder: DIR (made when missing, and may be a link), then each folder of NAME
// below it, made when missing and entered relative to the one above, never through a link. A
// link or a file in the place of one fails the report before anything is written.
bool make_folders(const char *path, folder_handle *folder) {
  const char *base = output_dir_given ? output_dir.data() : *path != '\0' ? "." : "";
  if (output_dir_given && !make_base(base)) return false;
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

// Locks the report's folder and, under -o, checks and records which report its files are of.
bool begin_folder_set(const char *report, const char *shown, folder_handle &folder) {
  std::array<char, PATH_SIZE> record{};
  if (output_dir_given && !canonical_path(report, record)) join(record, report);
  const char *owner = nullptr;
  const char *name = *shown != '\0' ? shown : ".";
  set_start start = begin_set(folder, shown, output_dir_given ? record.data() : nullptr, replace_taken, &owner);
  if (start == set_start::busy) {
    tell_reason(name, "being written by another run");
  } else if (start == set_start::taken) {
    std::array<char, std::size_t{2} * PATH_SIZE> reason{};
    std::snprintf(reason.data(), reason.size(),
                  "holds the files of %s; give both reports to one run, another -o, or --replace", owner);
    tell_reason(name, reason.data());
  } else if (start == set_start::failed) {
    std::array<char, PATH_SIZE + 16> lock{};
    std::snprintf(lock.data(), lock.size(), "%s/%s", name, LOCK_FILE);
    tell_reason(lock.data(), failure_reason());
  }
  return start == set_start::begun;
}

// The report's summary in the form asked for, with one write. A report that failed has a record
// only in CSV and JSON, where every report has one.
void summarise(const char *report, const char *folder, const char *status) {
  record_clear();
  if (form == Form::text && survey_done)
    text_summary(report, folder);
  else if (form == Form::json)
    json_summary(report, folder, status);
  else if (form == Form::csv)
    csv_summary(report, folder, status);
  record_write(stdout);
}

// The passes, the survey and the extra files of one report whose files go into folder. False
// when anything failed.
bool run_report(const char *report, const char *folder) {
  std::array<char, PATH_SIZE> &name = file_names[SLOT_INPUT];
  if (!join(name, report)) {
    tell_reason(report, std::strerror(ENAMETOOLONG));
    return false;
  }
  // The folder is made only for a report that opens.
  file_slots[SLOT_INPUT] = open_report(name.data());
  if (file_slots[SLOT_INPUT] == nullptr) {
    tell_failure("open", report);
    return false;
  }
  folder_handle handle;
  if (!make_folders(folder, &handle) || !begin_folder_set(report, folder, handle)) {
    close_slot(SLOT_INPUT);
    return false;
  }
  // The report's files, the table and the plot included, are renamed into place together.
  bool written = run_passes(folder);
  if (written) {
    survey_finish();
    written = (!with_table || write_table(folder)) && (!with_plot || write_plot(report, folder));
  }
  return end_set(written && !run_failed) && written;
}

// One report: its files and its summary. False when anything failed.
bool process(const char *report, const char *folder) {
  reset_run_state();
  bool ok = run_report(report, folder);
  bool none = ok && no_sections();
  summarise(report, folder, !ok ? "failed" : none ? "no_sections" : "ok");
  if (none) tell_reason(report, "no section of a normal-modes report found (another solver's report?)");
  return ok && !none;
}

// The criterion: a number above 0 and at most 100, read whole.
bool take_criterion(const char *text) {
  double value = 0;
  const char *end = read_number(text, &value, false);
  if (end == nullptr || *end != '\0' || is_space(*text) || !(value > 0 && value <= 100)) return false;
  criterion = value;
  return true;
}

bool take_form(const char *text) {
  if (std::strcmp(text, "text") == 0)
    form = Form::text;
  else if (std::strcmp(text, "csv") == 0)
    form = Form::csv;
  else if (std::strcmp(text, "json") == 0)
    form = Form::json;
  else
    return false;
  return true;
}

// An option with a value, as "--name VALUE" or "--name=VALUE": the value, or nullptr when arg is
// not this option. *missing is set when the value is missing.
const char *option_value(const char *name, int count, char **args, int *i, bool *missing) {
  const char *arg = args[*i];
  std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return nullptr;
  if (arg[n] == '=') return arg + n + 1;
  if (arg[n] != '\0') return nullptr;
  if (*i + 1 >= count) {
    *missing = true;
    return arg;
  }
  return args[++*i];
}

// Takes the folder of -o; false when it is empty or does not fit.
bool take_output_dir(const char *dir) {
  if (*dir == '\0' || !join(output_dir, dir)) return false;
  for (std::size_t n = std::strlen(output_dir.data()); n > 1 && is_separator(output_dir[n - 1]); --n)
    output_dir[n - 1] = '\0';
  output_dir_given = true;
  return true;
}

}  // namespace

int run_command(int count, char **args) {
  setup_console();
  console = nullptr;
  messages = stderr;
  command_form = true;
  survey_reads_on = true;

  // Options anywhere until "--"; the reports are gathered in args[1] to args[report_count], in order.
  bool options = true;
  report_count = 0;
  output_dir_given = false;
  for (int i = 1; i < count; ++i) {
    const char *arg = args[i];
    bool missing = false;
    const char *value = nullptr;
    if (options && (value = option_value("--format", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing form after ", arg);
      if (!take_form(value)) return usage_error("unknown summary form (text, csv or json): ", value);
    } else if (options && (value = option_value("--criterion", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing percentage after ", arg);
      if (!take_criterion(value)) return usage_error("criterion above 0 and at most 100 expected: ", value);
    } else if (options && std::strcmp(arg, "--table") == 0) {
      with_table = true;
    } else if (options && std::strcmp(arg, "--plot") == 0) {
      with_plot = true;
    } else if (options && std::strcmp(arg, "--replace") == 0) {
      replace_taken = true;
    } else if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
      std::fputs(USAGE, stdout);
      return finish(0);
    } else if (options && std::strcmp(arg, "--version") == 0) {
      std::puts("modalyx " MODALYX_VERSION);
      return finish(0);
    } else if (options && (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output-dir") == 0)) {
      if (i + 1 >= count) return usage_error("missing folder after ", arg);
      if (!take_output_dir(args[++i])) return usage_error("unusable folder: ", args[i]);
    } else if (options && std::strncmp(arg, "--output-dir=", 13) == 0) {
      if (!take_output_dir(arg + 13)) return usage_error("unusable folder: ", arg + 13);
    } else if (options && std::strncmp(arg, "-o", 2) == 0) {
      if (!take_output_dir(arg + 2)) return usage_error("unusable folder: ", arg + 2);
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      return usage_error("unknown option: ", arg);
    } else {
      if (report_count >= MOST_REPORTS) return usage_error("too many reports for one run", "");
      args[++report_count] = args[i];
    }
  }
  if (report_count == 0) return usage_error("no report given", "");
  reports = args + 1;

  int status = plan_folders();
  if (status != 0) return status;
  if (!reports_are_safe()) return finish(1);

  if (form == Form::csv) {
    record_clear();
    csv_header();
    record_write(stdout);
  }
  bool failed = false;
  std::array<char, PATH_SIZE> folder{};
  for (int i = 0; i < report_count; ++i) {
    if (!folder_of(i, folder)) {
      tell_reason(reports[i], std::strerror(ENAMETOOLONG));
      reset_run_state();
      summarise(reports[i], "", "failed");
      failed = true;
      continue;
    }
    if (!process(reports[i], folder.data())) failed = true;
  }
  reset_run_state();
  return finish(failed ? 1 : 0);
}

}  // namespace modalyx
