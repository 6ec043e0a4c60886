// libFuzzer target: the whole sequence of passes on an arbitrary report, in a scratch folder, then
// the survey and every writer over it. Beyond what the sanitizers catch, it checks the promises
// that hold for any report: each JSON line parses, each CSV row has the header's field count, each
// plot is well-formed XML, whatever the report and its name.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/text_forms.h"
#include "driver/file_slots.h"
#include "driver/run.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/report_input.h"
#include "json_reader.h"
#include "search_steps.h"
#include "survey/baseline.h"
#include "survey/survey.h"
#include "survey/writers.h"
#include "xml_reader.h"

namespace {

long long file_size(const char *name) {
  struct stat st {};
  return stat(name, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

long long line_count(const char *name) {
  std::FILE *f = std::fopen(name, "rb");
  if (f == nullptr) return -1;
  long long lines = 0;
  for (int c; (c = std::getc(f)) != EOF;) lines += c == '\n';
  std::fclose(f);
  return lines;
}

std::string slurp(const char *name) {
  std::string text;
  if (std::FILE *f = std::fopen(name, "rb")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
  }
  return text;
}

// Runs the passes with the given search (the block search of the given width), reads and
// checkpoints; returns the console and every output.
std::string run_once(bool block, modalyx::SearchWidth width = modalyx::widest_search_width(),
                     std::size_t read_size = modalyx::BLOCK_CAPACITY, long checkpoint_step = 1000000) {
  if (std::freopen("console.txt", "w", stdout) == nullptr) std::abort();
  modalyx::block_search = block;
  modalyx::use_search_width(width);
  modalyx::read_size = read_size;
  modalyx::checkpoint_step = checkpoint_step;
  modalyx::PassRequest request;
  request.name = "report.out";
  modalyx::PassResult result = modalyx::run_report_passes(request);
  std::fflush(stdout);
  if (!result.ran || result.failed) std::abort();
  modalyx::read_size = modalyx::BLOCK_CAPACITY;
  modalyx::checkpoint_step = 1000000;
  modalyx::use_search_width(modalyx::widest_search_width());
  std::string all = slurp("console.txt");
  for (int output = 0; output < modalyx::PASS_OUTPUTS; ++output) {
    const char *name = modalyx::OUTPUT_FILES[static_cast<std::size_t>(output)];
    all += std::string("\n=== ") + name + "\n" + slurp(name);
  }
  return all;
}

[[noreturn]] void fail(const char *what, const char *width = nullptr);

// The passes once more with the survey listening, and every writer over its figures for a few
// names: plain, and made of the report's own first bytes (quotes, commas, line ends, control
// characters, bytes that are no UTF-8), for each status a record may carry.
void check_writers(const std::uint8_t *data, std::size_t size) {
  if (std::freopen("console.txt", "w", stdout) == nullptr) std::abort();
  modalyx::SurveyReader reader;
  modalyx::SurveySettings settings;
  settings.criterion = size > 0 ? 1 + data[0] % 100 : 90;
  // The report's own bytes choose the directions, a band and the check, so that each writer meets
  // them all; the comparison's rows are kept.
  if (size > 1 && data[1] % 8 != 0) settings.directions = {(data[1] & 1) != 0, (data[1] & 2) != 0, (data[1] & 4) != 0};
  if (size > 2 && data[2] % 4 != 0) settings.max_hz = std::pow(10.0, data[2] % 7);
  settings.check = size > 3 && data[3] % 2 != 0;
  settings.compare = true;
  reader.reset(settings);
  modalyx::PassRequest request;
  request.name = "report.out";
  request.listener = &reader;
  bool opened = modalyx::run_report_passes(request).ran;
  std::fflush(stdout);
  if (!opened) std::abort();
  const modalyx::Survey survey = reader.finish();
  // The report compared with itself: every mode has its like, and every writer of the comparison runs.
  const modalyx::Baseline base{"base.out", survey};
  const modalyx::BaselineView view = modalyx::compare_with(base, survey);
  const std::string bytes(reinterpret_cast<const char *>(data), size < 64 ? size : 64);
  const std::string plain = "report.out";
  for (const std::string &name : {plain, bytes, "\"=a,b\"\r\n\xff\xc3" + bytes}) {
    for (const char *status : {"ok", "no_sections", "failed"}) {
      for (const modalyx::BaselineView *compared : {static_cast<const modalyx::BaselineView *>(nullptr), &view}) {
        modalyx::Subject subject{name,    *status != 'f', name, status, *status == 'f' ? std::string_view(bytes) : "",
                                 compared};
        std::string json;
        modalyx::write_json(survey, subject, json);
        if (json.empty() || json.back() != '\n' || json.find('\n') + 1 != json.size())
          fail("a JSON record is no one line");
        try {
          testing_support::Json record = testing_support::parse_json(json.substr(0, json.size() - 1));
          if (record["report"].kind != testing_support::Json::string) fail("a JSON record without its report");
        } catch (const std::exception &e) {
          std::fprintf(stderr, "%s\n", e.what());
          fail("a JSON record does not parse");
        }
        std::string csv = modalyx::csv_header(compared != nullptr);
        modalyx::write_csv(survey, subject, csv);
        if (!modalyx::is_utf8(json) || !modalyx::is_utf8(csv)) fail("a record that is no valid UTF-8");
        auto rows = testing_support::parse_csv(csv);
        if (rows.size() != 2 || rows[1].size() != rows[0].size()) fail("a CSV row without the header's field count");
        std::string text;
        modalyx::write_text(survey, subject, text);
        if (!text.empty() && text.back() != '\n') fail("a text summary that does not end its line");
      }
    }
  }
  std::string table;
  modalyx::Subject subject{bytes, true, "", "ok", ""};
  modalyx::write_table(survey, subject, table);
  auto rows = testing_support::parse_csv(table);
  if (rows.size() != survey.rows.size() + 1) fail("the table's rows are not the survey's");
  for (const auto &row : rows)
    if (row.size() != rows[0].size()) fail("a table row without the header's field count");
  std::string plot;
  modalyx::write_plot(survey, subject, plot);
  try {
    testing_support::parse_xml(plot);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    fail("the plot is no well-formed XML");
  }
  subject.baseline = &view;
  std::string compare_table;
  modalyx::write_compare_table(survey, subject, compare_table);
  auto compare_rows = testing_support::parse_csv(compare_table);
  for (const auto &row : compare_rows)
    if (row.size() != compare_rows[0].size()) fail("a compare.csv row without the header's field count");
  std::string compare_plot;
  modalyx::write_compare_plot(survey, subject, compare_plot);
  try {
    testing_support::parse_xml(compare_plot);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    fail("the comparison plot is no well-formed XML");
  }
}

void fail(const char *what, const char *width) {
  std::fprintf(stderr, "modalyx fuzz check failed: %s%s%s\n", what, width != nullptr ? ", width " : "",
               width != nullptr ? width : "");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char folder[] = "/tmp/modalyx-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) fail("no scratch folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::FILE *report = std::fopen("report.out", "wb");
  if (report == nullptr || std::fwrite(data, 1, size, report) != size || std::fclose(report) != 0)
    fail("report not written");

  // The line-by-line search is the reference; the block search must give the same bytes, with every
  // width of its loops over bytes that this processor has.
  std::string plain = run_once(false);
  long long plain_reads = modalyx::line_reads;
  const std::vector<modalyx::SearchWidth> widths = testing_support::search_widths();
  for (modalyx::SearchWidth width : widths) {
    const char *name = testing_support::width_name(width);
    if (plain != run_once(true, width)) fail("block search differs from the plain search", name);
    // Small reads and close checkpoints put block ends and checkpoints everywhere.
    if (plain != run_once(true, width, 97, 7))
      fail("block search with small reads differs from the plain search", name);
  }

  // The report's first bytes, read as a program of searches, reads and rewinds with small bounds.
  std::vector<testing_support::Step> steps;
  for (std::size_t i = 0; i + 1 < size && i < 48; i += 2) {
    auto kind = static_cast<testing_support::Step::Kind>(data[i] & 3);
    steps.push_back({kind, (data[i] >> 2) % testing_support::SEARCHED_COUNT, 1 + data[i + 1] % 64});
  }
  std::string plain_steps = testing_support::run_steps("report.out", steps, false, 97, 7);
  for (modalyx::SearchWidth width : widths)
    if (plain_steps != testing_support::run_steps("report.out", steps, true, 97, 7, width))
      fail("block search differs from the plain search in a sequence of steps", testing_support::width_name(width));

  // Each pass reads the report at most once, plus a few hundred lines at a section's end.
  auto n = static_cast<long long>(size);
  if (plain_reads > 4 * (n + 2) + 2100) fail("too many reads for the report's size");
  if (modalyx::freq_count > modalyx::FREQ_CAPACITY) fail("freq_count beyond its capacity");
  for (int output = 0; output < modalyx::PASS_OUTPUTS; ++output) {
    const char *name = modalyx::OUTPUT_FILES[static_cast<std::size_t>(output)];
    // A number of a few bytes can print as 300 digits, so the bound is generous but proportional.
    if (file_size(name) > 400 * (n + 1) + 4096) fail(name);
  }
  long long rows = line_count("fn_mem.out");
  if (rows != line_count("fn_mem_u.out") || rows != line_count("fn_mem_386.out")) fail("joined tables differ in lines");
  check_writers(data, size);
  return 0;
}
