// The study page of --html: its table read back against the JSON records of the same run, nothing
// on it that reaches outside the page, names shown as text, the overlay's bound, and the page
// written whole or not at all.
#include "survey/study_page.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/named_file.h"
#include "json_reader.h"
#include "support.h"
#include "xml_reader.h"

using namespace testing_support;

namespace {

const std::string DASH = "\xe2\x80\x94";  // what the page shows for an unknown figure
const std::string EVIL = "<img src=x onerror=alert(1)>.out";

// The page as a tree: the HTML is well-formed XML too, but for its document type.
Element page_tree(const std::string &page) {
  const std::string doctype = "<!DOCTYPE html>\n";
  EXPECT_EQ(0u, page.find(doctype));
  return parse_xml(page.substr(page.find(doctype) == 0 ? doctype.size() : 0));
}

const Element *find_id(const Element &e, const std::string &id) {
  if (e.attribute("id") == id) return &e;
  for (const Element &child : e.children)
    if (const Element *found = find_id(child, id)) return found;
  return nullptr;
}

const Element &child(const Element &e, const std::string &name) {
  for (const Element &c : e.children)
    if (c.name == name) return c;
  throw std::runtime_error("no " + name + " in " + e.name);
}

// The table's rows as maps from each column's key to its cell.
std::vector<std::map<std::string, Element>> table_rows(const Element &root) {
  const Element *table = find_id(root, "reports");
  if (table == nullptr) throw std::runtime_error("no table");
  std::vector<std::string> keys;
  for (const Element &th : child(child(*table, "thead"), "tr").children) keys.push_back(th.attribute("data-key"));
  std::vector<std::map<std::string, Element>> rows;
  for (const Element &tr : child(*table, "tbody").children) {
    EXPECT_EQ(keys.size(), tr.children.size());
    std::map<std::string, Element> row;
    for (std::size_t i = 0; i < keys.size() && i < tr.children.size(); ++i) row[keys[i]] = tr.children[i];
    rows.push_back(row);
  }
  return rows;
}

// A cell holds the record's number exactly (data-v), or shows a dash for null.
void expect_number(const Element &cell, const Json &value, const std::string &what) {
  if (value.kind == Json::null) {
    EXPECT_EQ("", cell.attribute("data-v")) << what;
    EXPECT_EQ(DASH, cell.text) << what;
  } else {
    ASSERT_NE("", cell.attribute("data-v")) << what;
    EXPECT_EQ(value.value, std::stod(cell.attribute("data-v"))) << what;
  }
}

std::string verdict_word(const Json &reached) {
  return reached.kind == Json::null ? "no share" : reached.flag ? "reached" : "short";
}

RunResult run(const ScratchDir &dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return run_program(dir.path, "", options);
}

// The names in the folder; on Windows the folder's hidden lock file stays, as after any run.
std::set<std::string> entries(const ScratchDir &dir) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path))
    names.insert(entry.path().filename().string());
#ifdef _WIN32
  names.erase(".modalyx");
#endif
  return names;
}

std::string example() { return read_file(source_path("examples/bracket.out")); }
std::string stiff() { return read_file(source_path("examples/bracket-stiff.out")); }

}  // namespace

// One run writes its JSON records and its page: each row of the page's table says what its record
// says, for reports that were read, held no section, failed to open, and beside a baseline.
TEST(StudyPage, TableEqualsTheRecords) {
  ScratchDir dir;
  write_file(dir / "base.out", example());
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  write_file(dir / "a/model.out", stiff());
  write_file(dir / "b/model.out", example());
  write_file(dir / "junk.out", "no report here\n");
  const std::vector<std::string> reports = {"a/model.out", "b/model.out", "junk.out", "missing.out", EVIL};
  std::vector<std::string> arguments = {"--format",   "json",     "--check",      "--criterion", "92.5",
                                        "--baseline", "base.out", "--directions", "T1,T3",       "--html",
                                        "page.html",  "-o",       "out"};
  arguments.insert(arguments.end(), reports.begin(), reports.end());
  RunResult result = run(dir, arguments);
  EXPECT_EQ(1, result.status) << result.error;
  std::vector<Json> records;
  for (std::size_t at = 0; at < result.output.size();) {
    std::size_t end = result.output.find('\n', at);
    records.push_back(parse_json(result.output.substr(at, end - at)));
    at = end + 1;
  }
  ASSERT_EQ(reports.size(), records.size());

  const std::string page = read_output(dir / "page.html");
  Element root = page_tree(page);
  std::vector<std::map<std::string, Element>> rows = table_rows(root);
  ASSERT_EQ(records.size(), rows.size());
  EXPECT_EQ(0u, rows[0].count("t2_percent"));  // only the chosen directions
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json &r = records[i];
    auto &row = rows[i];
    const std::string what = r["report"].text;
    EXPECT_EQ(r["report"].text, row["report"].text);
    EXPECT_EQ(r["folder"].kind == Json::null ? DASH : r["folder"].text, row["folder"].text) << what;
    EXPECT_EQ(r["status"].text, row["status"].attribute("data-v")) << what;
    if (r["status"].text == "failed") {
      for (const char *key : {"modes", "mass", "t1_percent", "t3_share_change"}) EXPECT_EQ(DASH, row[key].text) << what;
      continue;
    }
    expect_number(row["modes"], r["modes"], what);
    expect_number(row["first_hz"], r["first_hz"], what);
    expect_number(row["last_hz"], r["last_hz"], what);
    expect_number(row["mass"], r["mass_lbm"], what);
    EXPECT_EQ(verdict_word(r["criterion_reached"]), row["criterion_reached"].text) << what;
    std::size_t near_zero = r["near_zero_modes"].kind == Json::null ? 0 : r["near_zero_modes"]["modes"].items.size();
    EXPECT_EQ(std::to_string(near_zero), row["near_zero_modes"].attribute("data-v")) << what;
    for (const char *t : {"T1", "T3"}) {
      const std::string k = std::string(t) == "T1" ? "t1" : "t3";
      const Json &d = r["directions"][t];
      expect_number(row[k + "_percent"], d["percent"], what + " " + t);
      if (d["criterion_mode"].kind != Json::null) {
        EXPECT_EQ(std::to_string(static_cast<long long>(d["criterion_mode"].value)),
                  row[k + "_criterion"].attribute("data-mode"));
        expect_number(row[k + "_criterion"], d["criterion_hz"], what + " " + t);
      }
      EXPECT_EQ(verdict_word(d["criterion_reached"]), row[k + "_reached"].text) << what << " " << t;
      // Against the baseline: the report's figure less the base's.
      const Json &base = r["baseline"];
      const Element &share_change = row[k + "_share_change"];
      const Element &hz_change = row[k + "_hz_change"];
      if (base.kind == Json::null || d["percent"].kind == Json::null) {
        EXPECT_EQ("", share_change.attribute("data-v")) << what;
        continue;
      }
      const Json &b = base["directions"][t];
      EXPECT_EQ(d["percent"].value - b["percent"].value, std::stod(share_change.attribute("data-v"))) << what;
      if (d["criterion_hz"].kind == Json::null || b["criterion_hz"].kind == Json::null)
        EXPECT_EQ("", hz_change.attribute("data-v")) << what;
      else
        EXPECT_EQ(d["criterion_hz"].value - b["criterion_hz"].value, std::stod(hz_change.attribute("data-v"))) << what;
    }
  }
  // The bracket against itself; the stiffened bracket reaches 92.5 % in T3, the base does not.
  EXPECT_EQ("+0.00 Hz (+0.0 %)", rows[1]["t1_hz_change"].text);
  EXPECT_EQ("+0.0", rows[1]["t1_share_change"].text);
  EXPECT_EQ(DASH, rows[0]["t3_hz_change"].text);
  EXPECT_EQ("reached", rows[0]["t3_reached"].text);
  EXPECT_EQ("short", rows[1]["t3_reached"].text);

  // The failed reports with their reasons, the name shown as text.
  const Element *failed = find_id(root, "failed");
  ASSERT_NE(nullptr, failed);
  ASSERT_EQ(3u, failed->children.size());
  EXPECT_EQ("junk.out", failed->children[0].children[0].text);
  EXPECT_NE(std::string::npos, failed->children[0].children[1].text.find("no section of a normal-modes report"));
  EXPECT_EQ(EVIL, failed->children[2].children[0].text);
  EXPECT_EQ(std::string::npos, page.find("<img"));
  // The header: the counts, the criterion, the directions, the baseline and the batch's verdict.
  EXPECT_EQ("Directions: T1, T3", find_id(root, "directions")->text);
  EXPECT_EQ("base.out", child(*find_id(root, "baseline"), "span").text);
  EXPECT_EQ(
      0u, find_id(root, "verdict")
              ->text.find(
                  "check failed: 1 of 5 reports short (T3 in 1); 3 failed to read\n  b/model.out: T3 91.8 % < 92.5 %"))
      << find_id(root, "verdict")->text;
  EXPECT_EQ("1 reaches the criterion in every chosen direction, 1 falls short or has no share, 3 failed to read.",
            find_id(root, "counts")->text);
  // One curve per report read in each chosen direction, named by its tooltip, and the baseline bold.
  const Element *overlay = find_id(root, "overlay-t3");
  ASSERT_NE(nullptr, overlay);
  std::vector<std::string> titles;
  for (const Element &g : overlay->children)
    if (g.attribute("class") == "curves")
      for (const Element &path : g.children) titles.push_back(child(path, "title").text);
  EXPECT_EQ((std::vector<std::string>{"a/model.out", "b/model.out"}), titles);
  EXPECT_EQ(nullptr, find_id(root, "overlay-t2"));
  EXPECT_NE(std::string::npos, page.find("<path class=\"base\" d=\"M"));
  // The band where the criterion decides is stretched, and the legend says so.
  std::vector<std::string> stretch;
  for (const Element &e : overlay->children)
    if (e.attribute("class") == "stretch") stretch.push_back(e.text);
  EXPECT_EQ((std::vector<std::string>{"share axis: 80 to 100 % (shaded) drawn 4 times taller than the rest"}), stretch);
}

// Nothing on the page reaches outside it: no element that loads, no attribute that names another
// place, no address; the policy forbids loading anything all the same.
TEST(StudyPage, NoExternalReference) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  write_file(dir / "s.out", stiff());
  ASSERT_EQ(1, run(dir, {"--summary-only", "--baseline", "r.out", "--html", "page.html", "s.out", EVIL}).status);
  const std::string page = read_output(dir / "page.html");
  for (const char *part : {"http:", "https:", "//", "url(", "@import", "file:"})
    EXPECT_EQ(std::string::npos, page.find(part)) << part;
  EXPECT_NE(std::string::npos, page.find("content=\"default-src 'none';"));
  std::vector<const Element *> all;
  Element root = page_tree(page);
  std::vector<const Element *> stack = {&root};
  const std::set<std::string> loading = {"img",   "link", "iframe", "object", "embed",  "base", "form",
                                         "image", "use",  "audio",  "video",  "source", "frame"};
  while (!stack.empty()) {
    const Element *e = stack.back();
    stack.pop_back();
    EXPECT_EQ(0u, loading.count(e->name)) << e->name;
    for (const auto &[name, value] : e->attributes) {
      EXPECT_TRUE(name != "src" && name != "href" && name != "xlink:href" && name != "action" &&
                  name.rfind("on", 0) != 0)
          << e->name << " " << name << "=" << value;
    }
    for (const Element &c : e->children) stack.push_back(&c);
  }
}

// --summary-only makes no file but the page; an output that would overwrite a report (the page
// named as one) stops the run before anything is made, and so does a page whose folder is missing.
TEST(StudyPage, TheOnlyFileOfSummaryOnlyAndNoReportOverwritten) {
  ScratchDir dir;
  write_file(dir / "r.out", example());
  RunResult made = run(dir, {"--summary-only", "--html", "study.html", "r.out"});
  EXPECT_EQ(0, made.status) << made.error;
  EXPECT_EQ((std::set<std::string>{"r.out", "study.html"}), entries(dir));

  RunResult clash = run(dir, {"--html", "r.out", "-o", "out", "r.out"});
  EXPECT_EQ(1, clash.status);
  EXPECT_NE(std::string::npos, clash.error.find("modalyx: r.out: would be overwritten by r.out, the study page"))
      << clash.error;
  EXPECT_EQ(example(), read_file(dir / "r.out"));
  EXPECT_FALSE(file_exists(dir / "out"));

  RunResult nowhere = run(dir, {"--html", "no/such/page.html", "-o", "out", "r.out"});
  EXPECT_EQ(1, nowhere.status);
  EXPECT_NE(std::string::npos, nowhere.error.find("modalyx: no/such: ")) << nowhere.error;
  EXPECT_FALSE(file_exists(dir / "out"));

  for (const char *name : {"-", "pages/", ".modalyx-new-page", "."}) {
    RunResult usage = run(dir, {"--html", name, "r.out"});
    EXPECT_EQ(2, usage.status) << name;
    EXPECT_NE(std::string::npos, usage.error.find("a file name for the page expected")) << usage.error;
  }
}

namespace {

// The system's folder calls, but for a rename or a file's content that can be made to fail.
class FailingFolder : public modalyx::folder_system {
 public:
  bool fail_rename = false;
  bool fail_write = false;
  modalyx::folder_system &host = modalyx::host_folder_system();

  bool lock_folder(modalyx::folder_handle *folder, const char *name) override { return host.lock_folder(folder, name); }
  void close_folder(modalyx::folder_handle *folder) override { host.close_folder(folder); }
  void drop_lock_file(const modalyx::folder_handle &folder, const char *name) override {
    host.drop_lock_file(folder, name);
  }
  bool read_lock_file(const modalyx::folder_handle &folder, char *text, std::size_t size) override {
    return host.read_lock_file(folder, text, size);
  }
  bool write_lock_file(const modalyx::folder_handle &folder, const char *text) override {
    return host.write_lock_file(folder, text);
  }
  bool folder_has_prefix(const modalyx::folder_handle &folder, const char *prefix) override {
    return host.folder_has_prefix(folder, prefix);
  }
  int look_at_entry(const modalyx::folder_handle &folder, const char *name, bool *exists) override {
    return host.look_at_entry(folder, name, exists);
  }
  std::FILE *create_in_folder(const modalyx::folder_handle &folder, const char *name) override {
    std::FILE *f = host.create_in_folder(folder, name);
    if (f == nullptr || !fail_write) return f;
    // Whatever is written is lost: the file is closed under the writer, whose writes then fail.
    std::fclose(f);
    return std::fopen(kept_name_.c_str(), "r");
  }
  std::FILE *read_in_folder(const modalyx::folder_handle &folder, const char *name) override {
    return host.read_in_folder(folder, name);
  }
  bool rename_in_folder(const modalyx::folder_handle &folder, const char *from, const char *to) override {
    if (fail_rename) {
      errno = EACCES;
      return false;
    }
    return host.rename_in_folder(folder, from, to);
  }
  bool remove_in_folder(const modalyx::folder_handle &folder, const char *name) override {
    return host.remove_in_folder(folder, name);
  }
  void watch_interrupts(void (*cleanup)()) override { host.watch_interrupts(cleanup); }
  void hold_interrupts(bool hold) override { host.hold_interrupts(hold); }

  std::string kept_name_;  // a file opened for reading in place of the temporary
};

}  // namespace

// The page is whole or absent: a write or a rename that fails leaves what stood at its name as it
// was, and no temporary or lock; a killed run's temporary is removed by the next.
TEST(StudyPage, WrittenWholeOrAbsent) {
  ScratchDir dir;
  const std::string path = dir / "page.html";
  write_file(path, "earlier page");
  write_file(dir / "other", "x");
  FailingFolder calls;
  calls.kept_name_ = dir / "other";
  modalyx::NamedFileFailure failure;
  calls.fail_rename = true;
  EXPECT_FALSE(modalyx::write_named_file(path, "new page", &failure, calls));
  EXPECT_EQ(path, failure.name);
  EXPECT_EQ(EACCES, failure.error);
  calls.fail_rename = false;
  calls.fail_write = true;
  EXPECT_FALSE(modalyx::write_named_file(path, std::string(1 << 20, 'x'), &failure, calls));
  EXPECT_EQ(path, failure.name);
  EXPECT_EQ("earlier page", read_file(path));
  EXPECT_EQ((std::set<std::string>{"page.html", "other"}), entries(dir));

  write_file(dir / modalyx::NAMED_FILE_TEMPORARY, "left by a killed run");
  calls.fail_write = false;
  EXPECT_TRUE(modalyx::write_named_file(path, "new page\n", &failure, calls));
  EXPECT_EQ("new page\n", read_output(path));
  EXPECT_EQ((std::set<std::string>{"page.html", "other"}), entries(dir));

  // A folder at its name is never replaced.
  std::filesystem::create_directories(dir / "folder.html");
  EXPECT_FALSE(modalyx::write_named_file(dir / "folder.html", "page", &failure));
  EXPECT_EQ(EISDIR, failure.error);
  EXPECT_FALSE(modalyx::named_file_place(dir / "folder.html", &failure));
  EXPECT_TRUE(modalyx::named_file_place(dir / "new.html", &failure));
#ifndef _WIN32
  // A link at its name is replaced, never written through.
  std::filesystem::create_symlink("other", dir / "link.html");
  EXPECT_TRUE(modalyx::write_named_file(dir / "link.html", "page", &failure));
  EXPECT_EQ("x", read_file(dir / "other"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.html"));
  // A device at its name is never replaced (a run as root would put the page in place of it).
  EXPECT_FALSE(modalyx::named_file_place("/dev/null", &failure));
  EXPECT_EQ(ENODEV, failure.error);
#endif
}

namespace {

// A run of three modes whose shares in each direction end at `end` per cent.
modalyx::Survey small_run(double end) {
  modalyx::Survey s;
  s.finished = true;
  s.eigen_rows = 3;
  s.mem_rows = 3;
  s.first_hz = 10;
  s.last_hz = 1000;
  s.mass_lbm = 10;
  const double hz[] = {10, 100, 1000};
  for (int i = 0; i < 3; ++i) {
    modalyx::SurveyRow row;
    row.mode = i + 1;
    row.hz = hz[i];
    row.share = {end * (i + 1) / 3, end * (i + 1) / 3, end * (i + 1) / 3};
    s.rows.push_back(row);
  }
  for (modalyx::Direction &d : s.directions) {
    d.known = true;
    d.percent = end;
    d.mass_lbm = 10;
    if (end >= 90) d.criterion = modalyx::Crossing{3, 1000, end, 2};
  }
  return s;
}

}  // namespace

// Past MOST_CURVES reports the overlay keeps the first curves and says how many it shows; the table
// keeps every report. A curve keeps the rows where its share moves, and the last.
TEST(StudyPage, OverlayIsBounded) {
  modalyx::StudyPage page(modalyx::SurveySettings{}, false);
  const modalyx::Survey reached = small_run(95);
  for (std::size_t i = 0; i <= modalyx::MOST_CURVES; ++i) {
    std::string name = "r" + std::to_string(i) + ".out";
    page.add(reached, modalyx::Subject{name, false, "", "ok", "", nullptr, '/'});
  }
  std::string html = page.html("");
  Element root = page_tree(html);
  EXPECT_EQ(modalyx::MOST_CURVES + 1, table_rows(root).size());
  EXPECT_EQ(modalyx::MOST_CURVES, static_cast<std::size_t>(occurrences(html, "<title>r")) / 3);
  EXPECT_NE(std::string::npos,
            html.find("The curves of the first 1000 of the 1001 reports with a T2 share are shown."));

  modalyx::Survey flat = small_run(95);
  flat.rows[1].share = {31.68, 31.68, 31.68};  // within CURVE_SHARE_STEP of the first row
  modalyx::StudyCurve curve = modalyx::study_curve(flat, 0);
  ASSERT_EQ(2u, curve.size());
  EXPECT_EQ(10.0f, curve[0].hz);
  EXPECT_EQ(1000.0f, curve[1].hz);
}
