#include "cli/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/extras.h"
#include "cli/failure.h"
#include "cli/folders.h"
#include "cli/input.h"
#include "cli/name_list.h"
#include "cli/plan.h"
#include "cli/safety.h"
#include "cli/verdict.h"
#include "common/paths.h"
#include "common/terminal.h"
#include "driver/file_slots.h"
#include "driver/named_file.h"
#include "driver/run.h"
#include "extract/foreign_passes.h"
#include "platform/platform.h"
#include "survey/baseline.h"
#include "survey/study_page.h"
#include "survey/survey.h"
#include "survey/writers.h"

namespace modalyx {
namespace {

constexpr const char *STANDARD_INPUT = "-";  // the report name that stands for standard input
constexpr const char *STDIN_NAME = "stdin";  // its NAME unless --stdin-name gives one
constexpr const char *PIPE_RECORD = "pipe";  // the record of a report read from an unnamed pipe
constexpr const char *NO_SECTIONS = "no section of a normal-modes report found (another solver's report?)";
constexpr const char *DEVICE_AT_PAGE = "a device, not a file: the page is not written there";

// A record on standard output with one write of its own, so that records of runs side by side
// into one pipe never interleave. On a terminal a CSV or JSON record shows its controls (a name
// may hold an escape sequence), as the text summary does; to a file or a pipe it stays exact.
void write_record(const std::string &record, Form form) {
  static const bool terminal = stdout_is_console();
  const std::string shown = terminal && form != Form::text ? visible_controls(record) : std::string();
  const std::string &out = shown.empty() ? record : shown;
  errno = 0;
  if (!write_at_once(stdout, out.data(), out.size())) note_standard_output(true);
}

// What tells this run's records apart from any other's: the moment it started and a random number.
std::string run_stamp() {
  static const std::string stamp = std::to_string(std::time(nullptr)) + "-" + std::to_string(std::random_device{}());
  return stamp;
}

class Batch {
 public:
  Batch(Options given, bool dropped_onto_program) : options(std::move(given)), dropped(dropped_onto_program) {}
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;
  ~Batch() { spare_from_clean_up(nullptr); }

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
      std::fprintf(stderr, "modalyx: %s\n", problem.c_str());
      return finish(1);
    }
    take_too_long_names();
    if (options.reports.empty() && too_long.empty()) return usage_error("no report given");
    // A report named like a killed run's copy of a piped report is no such copy.
    spare_from_clean_up([this] {
      std::vector<file_id> reports;
      auto spare = [&reports](const std::string &name) {
        if (name == STANDARD_INPUT) return;
        // The entry, and the file a link there leads to.
        for (auto identify : {identify_entry, identify_file}) {
          file_id id{};
          if (identify(name.c_str(), &id)) reports.push_back(id);
        }
      };
      std::for_each(options.reports.begin(), options.reports.end(), spare);
      if (options.baseline) spare(*options.baseline);
      return reports;
    });
    if (options.stdin_name && std::none_of(options.reports.begin(), options.reports.end(), [](const std::string &r) {
          return r == STANDARD_INPUT || names_a_pipe(r.c_str());
        }))
      return usage_error("--stdin-name names a report read from a pipe: none is given");
    for (int i = 0; options.baseline && i < report_count(); ++i)
      if (is_baseline(i)) return usage_error("the baseline given again as a report: " + shown_name(report_path(i)));

    // The same report twice is refused whatever the run makes: its summary would be given twice.
    if (std::optional<std::string> outside = plan_reports())
      return usage_error("a report outside the tree's root " + shown_name(tree_root()) + ": " + shown_name(*outside));
    if (plan.named_twice)
      return usage_error("report named twice: " + shown_name(report_path(static_cast<int>(*plan.named_twice))));
    if (options.summary_only) bases.assign(options.reports.size(), std::string());
    // A report not there yet has no identity for the check below; should an earlier report's
    // output appear at its name, that file is this run's own and no report.
    absent.assign(options.reports.size(), false);
    for (int i = 0; !options.summary_only && i < report_count(); ++i) {
      file_id id{};
      absent[static_cast<std::size_t>(i)] = !from_standard_input(i) && !identify_entry(report_path(i), &id);
    }
    if ((!options.summary_only || options.html) &&
        !reports_are_safe(SafetyCheck{options.reports, plan.folders, bases, options.baseline, any_extra_files(options),
                                      options.html, !options.summary_only}))
      return finish(1);
    if (options.html && !page_can_be_written()) return finish(1);
    if (options.html) page.emplace(survey_settings(), options.check);

    if (options.form == Form::csv) write_record(csv_header(options.baseline.has_value()), options.form);
    bool failed = !too_long.empty();
    bool short_of = false;
    for (const std::string &name : too_long) {
      // The record keeps the name as given; the message shows it cut.
      clear_figures();
      failure = Failure{name, std::strerror(ENAMETOOLONG)};
      tell_reason(name.c_str(), failure.reason.c_str());  // shown cut
      summarise(name.c_str(), "", false, "failed");
      verdict.add_failed();
    }
    if (options.baseline && !read_baseline()) {
      // Without its baseline no report can be what was asked: each fails, for the reason told once.
      for (int i = 0; i < report_count(); ++i) {
        clear_figures();
        failure = baseline_failure;
        summarise(report_path(i), "", false, "failed");
        verdict.add_failed();
      }
      tell_verdict();
      write_page();
      return finish(1);
    }
    if (page && options.baseline) page->set_baseline(*options.baseline, baseline.survey);
    for (int i = 0; i < report_count(); ++i)
      if (!process(i, &short_of)) failed = true;
    tell_verdict();
    if (!write_page()) failed = true;
    return finish(failed ? 1 : options.check && short_of ? STATUS_CHECK : 0);
  }

 private:
  int report_count() const { return static_cast<int>(options.reports.size()); }
  const char *report_path(int report) const { return options.reports[static_cast<std::size_t>(report)].c_str(); }
  bool from_standard_input(int report) const {
    return options.reports[static_cast<std::size_t>(report)] == STANDARD_INPUT;
  }
  std::string stdin_name() const { return options.stdin_name ? *options.stdin_name : STDIN_NAME; }

  // The report's summary in the form asked for, with one write. A report that failed has a record
  // only in CSV and JSON, where every report has one, saying why it failed.
  void summarise(const char *report, const std::string &folder, bool has_folder, const char *status) {
    std::string reason = failure.empty() ? std::string() : failure.for_report(report);
    Subject subject{report,
                    has_folder,
                    folder,
                    status,
                    std::strcmp(status, "failed") == 0 ? std::string_view(reason) : std::string_view(),
                    options.baseline ? &compared : nullptr,
                    separator_for(host_path_rules().backslash_separates),
                    piped_name};
    std::string record;
    Writer writer = options.form == Form::json ? write_json : options.form == Form::csv ? write_csv : write_text;
    writer(survey, subject, record);
    write_record(record, options.form);
    if (page) {
      // The page's list of failed reports says why a report held no section, too.
      if (std::strcmp(status, "no_sections") == 0) subject.reason = NO_SECTIONS;
      page->add(survey, subject);
    }
  }

  // Before any report is read: the page's folder opens and no folder stands at its name (told).
  bool page_can_be_written() {
    NamedFileFailure problem;
    if (named_file_place(*options.html, &problem)) return true;
    errno = problem.error;
    tell_reason(problem.name.c_str(), problem.error == ENODEV ? DEVICE_AT_PAGE : failure_reason());
    return false;
  }

  // With --html, the study page of every report, after the records and the verdict, whole or not
  // at all. False when it could not be written (told).
  bool write_page() {
    if (!page) return true;
    NamedFileFailure problem;
    if (write_named_file(*options.html, page->html(options.check ? verdict.text() : std::string()), &problem))
      return true;
    errno = problem.error;
    tell_reason(problem.name.c_str(), problem.error == EWOULDBLOCK ? "being written by another run"
                                      : problem.error == ENODEV    ? DEVICE_AT_PAGE
                                                                   : failure_reason());
    return false;
  }

  // What the figures of every report are judged by.
  SurveySettings survey_settings() const {
    SurveySettings settings;
    settings.criterion = options.criterion;
    settings.directions = options.directions;
    settings.max_hz = options.max_hz;
    settings.check = options.check;
    settings.compare = options.baseline.has_value();
    settings.units = options.units;
    return settings;
  }

  // The record under -o of which report a folder's files are: its full path; "stdin" and its name
  // for a report read from standard input, or from a pipe when --stdin-name names it; for an
  // unnamed pipe a record no later report matches, so that its files are never taken for another's.
  // Empty without -o, where folders record nothing; nothing when the full path cannot be worked out
  // (told): a relative path would name another report from another folder.
  std::optional<std::string> record_of(int report, const ReportInput &input) {
    if (!options.output_dir) return std::string();
    if (from_standard_input(report) || (input.copied() && options.stdin_name))
      return std::string(STDIN_NAME) + " " + stdin_name();
    if (input.copied()) return std::string(PIPE_RECORD) + " " + report_path(report) + " " + run_stamp();
    std::array<char, PATH_SIZE> path{};
    if (canonical_path(report_path(report), path)) return std::string(path.data());
    tell(failure, report_path(report),
         std::string("its full path cannot be worked out (") + failure_reason() +
             "), so its folder could not record it: nothing written; give a shorter path");
    return std::nullopt;
  }

  // The figures of the report whose passes ran, once: for its extra files, or after its run.
  void take_figures() {
    if (survey.finished) return;
    survey = survey_reader.finish();
    if (options.baseline) compared = compare_with(baseline, survey);
  }

  // The report's extra files, made from its figures.
  std::vector<ExtraOutput> extra_outputs(const char *report, const std::string &folder, ReportKind kind) {
    take_figures();
    Subject subject{report,
                    true,
                    folder,
                    "ok",
                    "",
                    options.baseline ? &compared : nullptr,
                    separator_for(host_path_rules().backslash_separates),
                    piped_name};
    std::vector<ExtraOutput> outputs;
    for (const ExtraFile &extra : extra_files(options, kind)) {
      outputs.push_back(ExtraOutput{extra.output, {}});
      extra.writer(survey, subject, outputs.back().content);
    }
    return outputs;
  }

  // The passes, the survey and the extra files of one report whose files go into folder. False
  // when anything failed.
  bool run_report(int report, const std::string &base, const std::string &folder, bool *folder_made) {
    ReportInput input;
    const bool piped = from_standard_input(report);
    const std::string shown = piped ? "standard input" : report_path(report);
    if (!input.open(report_path(report), piped, options.summary_only ? nullptr : base.c_str(),
                    options.output_dir.has_value(), shown, failure))
      return false;
    if (input.copied() && options.stdin_name) piped_name = *options.stdin_name;
    std::optional<ReportKind> kind = input.kind(failure, shown);
    if (!kind) return false;
    survey.solver = solver_name(*kind);
    folder_handle handle;
    if (!options.summary_only) {
      std::optional<std::string> record = record_of(report, input);
      if (!record || !make_folders(base, options.output_dir.has_value(), folder, &handle, failure)) return false;
      if (!begin_folder_set(handle, folder, options.output_dir ? record->c_str() : nullptr, options.replace, failure))
        return false;
      *folder_made = true;
    }
    survey_reader.reset(survey_settings());
    PassRequest request;
    request.report = input.take();
    request.name = report_path(report);
    request.folder = folder;
    request.listener = &survey_reader;
    request.keep_files = !options.summary_only;
    request.kind = *kind;
    request.step = options.step;
    const char *name = report_path(report);
    ReportKind read_as = *kind;
    request.extras = [this, name, &folder, read_as] { return extra_outputs(name, folder, read_as); };
    PassResult result = run_report_passes(request);
    if (result.ran) take_figures();
    if (result.failed && failure.empty()) failure = Failure{result.file, result.reason};
    return !result.failed;
  }

  // With --check, the verdict over every report after the records: in text the summary's last
  // block, of a batch (one report's own check line says it all); in CSV and JSON on standard
  // error, so that standard output stays records alone.
  void tell_verdict() {
    if (!options.check) return;
    if (options.form != Form::text) {
      std::fputs(verdict.text().c_str(), stderr);
    } else if (report_count() > 1) {
      write_record(verdict.text(), options.form);
    }
  }

  // A survey without figures, for a report that failed before its passes ran.
  Survey empty_survey() const {
    Survey s;
    s.criterion = options.criterion;
    s.settings = survey_settings();
    return s;
  }

  // Before a report: no figures yet, nothing compared with the baseline, no failure.
  void clear_figures() {
    survey = empty_survey();
    compared = BaselineView{};
    compared.base = &baseline;
    failure = Failure{};
    piped_name.clear();
  }

  // One report: its files and its summary. False when anything failed; *short_of set when its
  // figures fail the check.
  bool process(int report, bool *short_of) {
    clear_figures();
    if (from_standard_input(report)) piped_name = stdin_name();
    const std::string &folder = plan.folders[static_cast<std::size_t>(report)];
    // A report refused before it is opened: it fails the run and counts in the verdict as failed.
    auto refuse = [&](const char *reason) {
      tell(failure, report_path(report), reason);
      summarise(report_path(report), "", false, "failed");
      verdict.add_failed();
      return false;
    };
    if (!options.summary_only && folder.size() >= static_cast<std::size_t>(PATH_SIZE))
      return refuse(std::strerror(ENAMETOOLONG));
    file_id id{};
    if (absent[static_cast<std::size_t>(report)] && identify_entry(report_path(report), &id))
      return refuse("made during the run, by this run's outputs or another program: not read");
    bool folder_made = false;
    bool ok = run_report(report, bases[static_cast<std::size_t>(report)], folder, &folder_made);
    bool none = ok && survey.no_sections();
    summarise(report_path(report), options.summary_only ? std::string() : folder, folder_made,
              !ok    ? "failed"
              : none ? "no_sections"
                     : "ok");
    if (none) tell(failure, report_path(report), NO_SECTIONS);
    if (ok && !none)
      verdict.add(report_path(report), survey);
    else
      verdict.add_failed();
    if (ok && !none && survey.criterion_reached() != true) *short_of = true;
    return ok && !none;
  }

  // Reads BASE once, before the reports, as a report is read under --summary-only: nothing of its
  // passes is written. False when it could not be read (told once).
  bool read_baseline() {
    baseline = Baseline{*options.baseline, empty_survey()};
    // Its messages say that it is the baseline: every report fails for it.
    const std::string shown = "baseline " + *options.baseline;
    ReportInput input;
    if (!input.open(*options.baseline, *options.baseline == STANDARD_INPUT, nullptr, false, shown, baseline_failure))
      return false;
    std::optional<ReportKind> kind = input.kind(baseline_failure, shown);
    if (!kind) return false;
    survey_reader.reset(survey_settings());
    PassRequest request;
    request.kind = *kind;
    request.step = options.step;
    request.report = input.take();
    request.name = shown;
    request.listener = &survey_reader;
    request.keep_files = false;
    PassResult result = run_report_passes(request);
    if (result.failed) {
      if (baseline_failure.empty()) baseline_failure = Failure{result.file, result.reason};
      return false;
    }
    baseline.survey = survey_reader.finish();
    if (baseline.survey.no_sections()) {
      tell(baseline_failure, shown, NO_SECTIONS);
      return false;
    }
    return true;
  }

  // True when the report is the baseline: the same name, or the same file.
  bool is_baseline(int report) const {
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

  // Takes every report named longer than a path may be out of the run, to be refused at once: it
  // names no file, and a name of megabytes would cost its length at every step of the run.
  void take_too_long_names() {
    auto too_long_name = [](const std::string &name) { return name.size() >= LONGEST_PATH; };
    auto kept = std::stable_partition(options.reports.begin(), options.reports.end(),
                                      [&](const std::string &name) { return !too_long_name(name); });
    std::move(kept, options.reports.end(), std::back_inserter(too_long));
    options.reports.erase(kept, options.reports.end());
  }

  // The root of --tree as given, the current folder by default.
  std::string tree_root() const { return options.tree_root ? *options.tree_root : std::string("."); }

  // Plans every report's folder: one plan over every report, one that follows each report's place
  // under the root (--tree), or, for reports dropped onto the program, one per folder that holds
  // reports, each report's files beside it. With --tree, a report outside the root is returned.
  std::optional<std::string> plan_reports() {
    std::vector<std::string> planned = options.reports;
    for (std::string &name : planned)
      if (name == STANDARD_INPUT) name = options.tree ? join_path(tree_root(), stdin_name()) : stdin_name();
    bases.assign(planned.size(), options.output_dir ? *options.output_dir : std::string());
    if (options.tree) {
      std::array<char, PATH_SIZE> here{};
      if (!canonical_path(".", here)) here[0] = '\0';
      TreePlan tree = plan_tree(planned, options.output_dir, tree_root(), here.data(), host_path_rules());
      if (tree.outside) return options.reports[*tree.outside];
      plan = std::move(tree.plan);
      if (!options.output_dir) bases.assign(planned.size(), ".");
      return std::nullopt;
    }
    if (!dropped) {
      plan = plan_folders(planned, options.output_dir, host_path_rules());
      for (std::size_t i = 0; i < planned.size() && !plan.named_twice; ++i)
        if (!options.output_dir && !plan.folders[i].empty()) bases[i] = ".";
      return std::nullopt;
    }
    plan = FolderPlan{};
    plan.names.resize(planned.size());
    plan.folders.resize(planned.size());
    std::vector<std::string> parents(planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      std::size_t cut = planned[i].size();
      while (cut > 0 && !separates(planned[i][cut - 1], host_path_rules().backslash_separates)) --cut;
      parents[i] = cut == 0 ? "." : planned[i].substr(0, cut == 1 ? 1 : cut - 1);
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
    return std::nullopt;
  }

  // The command line as read and the folders planned for it.
  Options options;
  FolderPlan plan;
  // Each report's base folder: DIR, "." or "" as below; beside the report for a dropped one.
  std::vector<std::string> bases;
  std::vector<bool> absent;  // each report: no entry at its name when the run began (files written)
  bool dropped = false;      // reports dropped onto the program in Explorer
  bool standard_input_used = false;
  std::vector<std::string> too_long;  // the reports named longer than a path may be
  SurveyReader survey_reader;         // listens to the passes of the report in progress
  Survey survey;                      // the figures of the last report whose passes ran
  Failure failure;                    // the first failure of the report in progress
  std::string piped_name;             // its name when it is read from standard input or a named pipe
  Baseline baseline;                  // --baseline: the run every report is compared with, read once
  Failure baseline_failure;           // why the baseline could not be read
  BaselineView compared;              // the report in progress beside the baseline
  BatchVerdict verdict;               // --check over every report
  std::optional<StudyPage> page;      // --html: every report's row and curves
};

}  // namespace

int run_batch(Options options, bool dropped) {
  Batch batch(std::move(options), dropped);
  return batch.run();
}

}  // namespace modalyx
