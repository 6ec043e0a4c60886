// The study page: one HTML document, well-formed as XML too, that needs nothing outside itself. Its
// styles and the small script that sorts the table are inline, its plots are inline SVG, and its
// policy forbids the browser to load anything (a name that slipped through would still fetch
// nothing). Every name and reason is escaped as text.
#include "survey/study_page.h"

#include <algorithm>
#include <cmath>

#include "survey/baseline.h"
#include "survey/svg_forms.h"

namespace modalyx {
namespace {

// Written as a numeric character reference rather than a named entity, so that the page still
// parses as XML, where only the few predefined entities are known.
constexpr const char *UNKNOWN = "&#8212;";  // an em dash where a figure is unknown

// The overlay of one direction: a plot area with the axes' labels below and left, a legend of two
// lines under it (the keys; what the share axis stretches).
constexpr int WIDTH = 960;
// Leaves room under the plot for the frequency labels and the legend: the keys sit at BOTTOM + 78
// = 454 and the stretch sentence at 474, ten pixels above the lower edge.
constexpr int HEIGHT = 484;
// The plot area runs from LEFT to RIGHT (868 pixels) and from TOP to BOTTOM (360 pixels); an axis
// fraction of 0.5 lands at x 506 and y 196.
constexpr double LEFT = 72;
constexpr double RIGHT = 940;
constexpr double TOP = 16;
constexpr double BOTTOM = 376;

// The classes o and s carry the colours of "reached" and "short" for table cells and curve strokes
// alike; r makes every curve half transparent until hovered, and k keeps the legend's sample lines
// opaque. The aria-sort arrows show the state that SCRIPT sets on a clicked heading.
constexpr const char *STYLE =
    "body{font-family:sans-serif;margin:20px 24px;color:#1a1a1a;background:#ffffff}"
    "h1{font-size:22px;margin:0 0 6px}h2{font-size:17px;margin:22px 0 6px}"
    "ul.facts{margin:4px 0 8px;padding-left:20px}#counts{font-weight:bold}"
    "#verdict{font-size:13px;background:#f6f6f6;padding:6px 8px;border-left:4px solid #888888;"
    "white-space:pre-wrap}#verdict.failed{border-color:#d55e00}#verdict.passed{border-color:#009e73}"
    "table{border-collapse:collapse;font-size:13px}"
    "th,td{border:1px solid #cccccc;padding:2px 6px;text-align:right;white-space:nowrap}"
    "th{background:#eeeeee;cursor:pointer;position:sticky;top:0}"
    "th[aria-sort=ascending]::after{content:\" \\25B2\"}th[aria-sort=descending]::after{content:\" \\25BC\"}"
    ".t{text-align:left}tr.failed td{background:#fdeee8}"
    "td.s{color:#a33600;font-weight:bold}td.o{color:#005a8c}"
    ".wide{overflow-x:auto}svg{max-width:100%;height:auto}"
    ".r{fill:none;stroke-width:1;opacity:.5}.r:hover{opacity:1;stroke-width:2.5}"
    ".k{opacity:1}.o{stroke:#0072b2}.s{stroke:#d55e00}.base{fill:none;stroke:#000000;stroke-width:3}"
    "p.note{font-size:13px;color:#8a1c00}";

// Sorts the table by the column whose heading is clicked (again: the other way); numbers by their
// value, the unknown last. Written without the characters that markup would read.
constexpr const char *SCRIPT =
    "(function () {\n"
    "  var table = document.getElementById('reports');\n"
    "  if (!table) return;\n"
    "  var heads = table.tHead.rows[0].cells, body = table.tBodies[0];\n"
    "  Array.prototype.forEach.call(heads, function (th) {\n"
    "    th.tabIndex = 0;\n"
    "    function sort() {\n"
    "      var column = th.cellIndex, numeric = th.getAttribute('data-n') === '1';\n"
    "      var down = th.getAttribute('aria-sort') === 'ascending';\n"
    "      Array.prototype.forEach.call(heads, function (other) { other.removeAttribute('aria-sort'); });\n"
    "      th.setAttribute('aria-sort', down ? 'descending' : 'ascending');\n"
    "      function key(row) {\n"
    "        var cell = row.cells[column];\n"
    "        return numeric ? parseFloat(cell.getAttribute('data-v')) : cell.textContent;\n"
    "      }\n"
    "      var rows = Array.prototype.slice.call(body.rows);\n"
    "      rows.sort(function (a, b) {\n"
    "        var x = key(a), y = key(b);\n"
    "        if (numeric) {\n"
    "          if (isNaN(x) || isNaN(y)) return isNaN(x) - isNaN(y);\n"
    "          return down ? y - x : x - y;\n"
    "        }\n"
    "        return down ? y.localeCompare(x) : x.localeCompare(y);\n"
    "      });\n"
    "      rows.forEach(function (row) { body.appendChild(row); });\n"
    "    }\n"
    "    th.addEventListener('click', sort);\n"
    "    th.addEventListener('keydown', function (e) { if (e.key === 'Enter') sort(); });\n"
    "  });\n"
    "})();\n";

// Text as HTML (and XML) character data or a quoted attribute value.
void put_text(std::string &sink, std::string_view raw) { put_svg_text(sink, raw); }

// k counts from zero, so direction 0 is named "T1".
std::string direction_name(int k) { return "T" + std::to_string(k + 1); }

// A number as a data-v attribute, for sorting and for reading back: the shortest exact form.
void put_value(std::string &sink, double value) {
  // A value that is not finite gets no data-v at all; the script then reads NaN from the missing
  // attribute and sorts the row after every number.
  if (!std::isfinite(value)) return;
  sink += " data-v=\"" + shortest(value) + "\"";
}

// A cell of a number: its value exact in data-v, its text as shown; the unknown as a dash.
void put_number_cell(std::string &sink, double value, const std::string &shown) {
  // The shown text is used only for a finite value, so callers may pass any text, even an empty
  // one, for an unknown figure and still get the dash.
  sink += "<td";
  put_value(sink, value);
  sink += ">";
  if (std::isfinite(value))
    put_text(sink, shown);
  else
    sink += UNKNOWN;
  sink += "</td>";
}

// Marks gains with "+" so that a change reads as signed: 2.5 with one decimal becomes "+2.5".
// Non-finite values keep their text unchanged, and the check on isfinite comes first, so an empty
// text is never read.
std::string signed_fixed(double value, int decimals) {
  std::string text = fixed(value, decimals);
  return std::isfinite(value) && text[0] != '-' ? "+" + text : text;
}

// "reached", "short" or "no share" in words, with its class for the colour that repeats them.
void put_verdict_cell(std::string &sink, std::optional<bool> reached, const std::string &why) {
  // An empty optional means the direction has no share; its reason, when there is one, becomes the
  // tooltip. The data-v word keeps the verdict readable when the table is read back.
  if (!reached) {
    sink += "<td class=\"t\" data-v=\"no share\"";
    if (!why.empty()) {
      sink += " title=\"";
      put_text(sink, why);
      sink += "\"";
    }
    sink += ">no share</td>";
  } else if (*reached) {
    // The class o gives the cell the colour of the reached curves.
    sink += "<td class=\"t o\" data-v=\"reached\">reached</td>";
  } else {
    // The class s gives the cell the colour of the curves that fall short.
    sink += "<td class=\"t s\" data-v=\"short\">short</td>";
  }
}

// One column of the table: its key (which the tests read the table by), its heading and whether it
// sorts by number.
struct Column {
  // Written as the heading's data-key attribute.
  std::string key;
  std::string heading;
  // When true the heading gets data-n="1", which makes the script sort the column by the cells'
  // data-v values instead of their text.
  bool numeric;
  std::string title;  // what the heading means, as its tooltip
};

// The overlay's axes and how a curve is placed on them.
struct Overlay {
  // The frequency axis; a point it does not place is drawn as unplaced.
  FrequencyAxis x;
  ShareAxis y;
  // Rounds to whole pixels so that neighbouring points on one pixel can merge into one step.
  double x_of(double hz) const { return std::round(LEFT + x.at(hz) * (RIGHT - LEFT)); }
  // Subtracted from BOTTOM because SVG's y grows downward: 0 % sits low and larger shares rise.
  double y_of(double percent) const { return std::round(BOTTOM - y.at(percent) * (BOTTOM - TOP)); }

  // The curve as steps in whole pixels, so that the path stays short; steps on one pixel merge.
  std::string path(const StudyCurve &curve) const {
    // A point with no frequency, or one the axis cannot place, keeps its share but is marked
    // unplaced with x 0.
    std::vector<StepPoint> points;
    points.reserve(curve.size());
    for (const CurvePoint &p : curve) {
      bool placed = !std::isnan(p.hz) && x.places(p.hz);
      points.push_back(StepPoint{placed, placed ? x_of(p.hz) : 0, y_of(p.share)});
    }
    // step_line starts the line at LEFT on the 0 % level; only its path text is kept.
    return step_line(points, LEFT, y_of(0)).path;
  }
};

}  // namespace

// Builds the curve of direction k from the survey rows, dropping unknown shares and thinning
// points whose share barely moves, so a page of many reports stays small.
StudyCurve study_curve(const Survey &s, int k) {
  StudyCurve curve;
  auto i = static_cast<std::size_t>(k);
  std::size_t last = s.rows.size();
  while (last > 0 && !std::isfinite(s.rows[last - 1].share[i])) --last;
  // NaN makes the first difference NaN, which compares false, so the first finite share is always
  // kept.
  double kept = NAN;
  for (std::size_t row = 0; row < last; ++row) {
    const SurveyRow &r = s.rows[row];
    double share = r.share[i];
    if (!std::isfinite(share)) continue;
    // Rows at an unusable frequency and near-zero modes get no x, and they are never thinned away:
    // with a step larger than 0.02, shares 40.0, 40.02 and 45.0 on placeable rows keep only 40.0
    // and 45.0.
    bool placeable = usable_hz(r.hz) && !(s.near_zero && among(s.near_zero->modes, r.mode));
    if (placeable && row + 1 < last && std::fabs(share - kept) < CURVE_SHARE_STEP) continue;
    // A share far beyond any axis (a corrupt mass) is drawn at the axis' end all the same: within
    // FAR_PERCENT, it fits a float.
    share = std::clamp(share, -FAR_PERCENT, FAR_PERCENT);
    // Stored as floats to halve each curve's size; a NaN frequency marks a point the overlay
    // leaves unplaced.
    curve.push_back(CurvePoint{placeable ? static_cast<float>(r.hz) : NAN, static_cast<float>(share)});
    kept = share;
  }
  // Curves are held for every report until the page is written, so spare capacity is released
  // here.
  curve.shrink_to_fit();
  return curve;
}

StudyPage::StudyPage(const SurveySettings &settings, bool check) : settings_(settings), check_(check) {}

// Only chosen directions that the baseline knows get a curve; the others stay empty, and their
// overlays then draw no baseline line.
void StudyPage::set_baseline(const std::string &name, const Survey &base) {
  baseline_ = name;
  for (int k = 0; k < DIRECTIONS; ++k)
    if (settings_.directions[static_cast<std::size_t>(k)] && base.directions[static_cast<std::size_t>(k)].known)
      baseline_curves_[static_cast<std::size_t>(k)] = study_curve(base, k);
}

// Copies what the page needs from one report into an entry; entries are written in the order
// added.
void StudyPage::add(const Survey &s, const Subject &subject) {
  StudyEntry e;
  e.report = std::string(subject.report);
  e.has_folder = subject.has_folder;
  if (subject.has_folder) e.folder = record_folder(subject.folder, subject.separator);
  e.status = std::string(subject.status);
  e.reason = std::string(subject.reason);
  // As in the records: a failed report's figures are not to be trusted.
  e.figures = s.finished && subject.status != "failed";
  if (e.figures) {
    e.solver = s.solver;
    e.modes = s.eigen_rows;
    e.first_hz = s.first_hz;
    e.last_hz = s.last_hz;
    e.mass_lbm = s.mass_lbm;
    // Without a number or a word for the mass, e.mass stays empty and its cell shows the dash.
    if (std::isfinite(s.mass_lbm) || !s.mass_word.empty()) e.mass = mass_phrase(s, s.mass_lbm, s.mass, s.mass_word);
    e.reached = s.criterion_reached();
    if (s.near_zero) {
      e.near_zero = s.near_zero->modes.size();
      e.near_zero_text = near_zero_sentence(s);
    }
    const Survey *base = nullptr;
    // Changes are filled only when the comparison was made and the baseline's survey is present;
    // e.compared then tells the table to show them.
    if (subject.baseline != nullptr && subject.baseline->compared && subject.baseline->base != nullptr) {
      base = &subject.baseline->base->survey;
      e.compared = true;
    }
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      const Direction &d = s.directions[i];
      StudyDirection &out = e.directions[i];
      out.known = d.known;
      out.why = d.why;
      out.percent = d.percent;
      out.mode = d.criterion ? d.criterion->mode : 0;
      out.hz = d.criterion ? d.criterion->hz : NAN;
      out.reached = d.reached();
      // NaN by default, so each change cell shows a dash unless both sides supply a figure.
      out.share_change = out.hz_change = out.base_hz = NAN;
      if (base != nullptr) {
        const Direction &b = base->directions[i];
        // A change is the report's figure less the baseline's: 92.5 % against 90.0 % gives 2.5
        // points.
        if (d.known && b.known) out.share_change = d.percent - b.percent;
        out.base_hz = b.criterion ? b.criterion->hz : NAN;
        if (d.criterion && b.criterion) out.hz_change = d.criterion->hz - b.criterion->hz;
      }
      // Each direction draws at most MOST_CURVES curves, taken from the first reports added with a
      // known share; the overlay's note then tells how many were left out.
      if (settings_.directions[i] && d.known && curves_[i] < MOST_CURVES) {
        e.curves[i] = study_curve(s, k);
        ++curves_[i];
      }
    }
  }
  entries_.push_back(std::move(e));
}

namespace {

// The page being written into its sink.
class Writing {
 public:
  // Holds references only, so a Writing must not outlive the call to html that makes it.
  Writing(const SurveySettings &settings, bool check, const std::optional<std::string> &baseline,
          const std::array<StudyCurve, DIRECTIONS> &baseline_curves, const std::vector<StudyEntry> &entries,
          std::string &sink)
      : settings_(settings),
        check_(check),
        baseline_(baseline),
        baseline_curves_(baseline_curves),
        entries_(entries),
        out_(sink) {}

  // The script comes last in the body, so the table exists when it runs and looks it up.
  void write(const std::string &verdict) {
    // About a kilobyte per report and a kilobyte per curve drawn.
    out_.reserve(out_.size() + 8192 + entries_.size() * 1024 * (1 + chosen()));
    // The policy's default-src 'none' stops every fetch; only the inline style and script are
    // allowed to run.
    out_ +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<meta name=\"generator\" "
        "content=\"modalyx\"/>\n<title>";
    out_ += "Study of " + reports_phrase(entries_.size());
    out_ += "</title>\n<style>";
    out_ += STYLE;
    out_ += "</style>\n</head>\n<body>\n";
    put_header(verdict);
    put_table();
    put_failed();
    for (int k = 0; k < DIRECTIONS; ++k)
      if (settings_.directions[static_cast<std::size_t>(k)]) put_overlay(k);
    out_ += "<script>\n";
    out_ += SCRIPT;
    out_ += "</script>\n</body>\n</html>\n";
  }

 private:
  const SurveySettings &settings_;
  bool check_;
  const std::optional<std::string> &baseline_;
  const std::array<StudyCurve, DIRECTIONS> &baseline_curves_;
  const std::vector<StudyEntry> &entries_;
  std::string &out_;

  // The number of directions switched on in the settings.
  int chosen() const {
    return static_cast<int>(std::count(settings_.directions.begin(), settings_.directions.end(), true));
  }

  // One report reads "1 report"; zero and many take the plural.
  static std::string reports_phrase(std::size_t n) { return std::to_string(n) + (n == 1 ? " report" : " reports"); }

  // With the first and third directions chosen this gives "T1, T3".
  std::string chosen_directions() const {
    std::string text;
    for (int k = 0; k < DIRECTIONS; ++k)
      if (settings_.directions[static_cast<std::size_t>(k)]) text += (text.empty() ? "" : ", ") + direction_name(k);
    return text;
  }

  // Any status but "ok" counts as failed, a "no sections found" report included; passed needs a
  // reached verdict that is present and true, and the rest fall short or have no share. Of 10
  // entries with 2 not ok and 5 reached, 3 are short.
  void put_header(const std::string &verdict) {
    std::size_t failed = 0;
    std::size_t passed = 0;
    for (const StudyEntry &e : entries_) {
      if (e.status != "ok")
        ++failed;
      else if (e.reached == true)
        ++passed;
    }
    std::size_t short_of = entries_.size() - failed - passed;
    out_ += "<h1>Study of " + reports_phrase(entries_.size()) + "</h1>\n<ul class=\"facts\">\n";
    out_ +=
        "<li id=\"criterion\">Criterion: " + shortest(settings_.criterion) + " % of each direction&apos;s mass</li>\n";
    out_ += "<li id=\"band\">Band: ";
    // Without max_hz every mode is in the band.
    out_ += settings_.max_hz ? "the modes up to " + shortest(*settings_.max_hz) + " Hz" : std::string("every mode");
    out_ += "</li>\n<li id=\"directions\">Directions: " + chosen_directions() + "</li>\n";
    if (baseline_) {
      out_ += "<li id=\"baseline\">Baseline: <span class=\"name\">";
      put_text(out_, *baseline_);
      out_ += "</span> (changes are the report&apos;s figure less the baseline&apos;s)</li>\n";
    }
    out_ += "</ul>\n<p id=\"counts\">";
    out_ += std::to_string(passed) + (passed == 1 ? " reaches" : " reach") +
            " the criterion in every chosen direction, " + std::to_string(short_of) +
            (short_of == 1 ? " falls short or has no share, " : " fall short or have no share, ") +
            std::to_string(failed) + " failed to read.</p>\n";
    if (check_) {
      // The class follows the verdict's first 12 characters; a verdict shorter than that is marked
      // failed.
      bool ok = verdict.compare(0, 12, "check passed") == 0;
      out_ += ok ? "<pre id=\"verdict\" class=\"passed\">" : "<pre id=\"verdict\" class=\"failed\">";
      // Line by line: a line feed is the one control character the verdict holds on purpose.
      for (std::size_t at = 0; at < verdict.size();) {
        std::size_t end = verdict.find('\n', at);
        if (end == std::string::npos) end = verdict.size();
        put_text(out_, std::string_view(verdict).substr(at, end - at));
        if (end < verdict.size()) out_ += "\n";
        at = end + 1;
      }
      out_ += "</pre>\n";
    }
  }

  // The order here must match the cells put_row writes, since headings and cells are paired by
  // position; the first four columns are the ones a row without figures fills itself.
  std::vector<Column> columns() const {
    std::vector<Column> list = {
        {"report", "Report", false, "the report as named on the command line"},
        {"folder", "Folder", false, "the folder of its files"},
        {"solver", "Solver", false, "the solver that wrote the report"},
        {"status", "Status", false, "ok, no sections found, or failed (see below)"},
        {"modes", "Modes", true, "rows of the eigenvalue table"},
        {"first_hz", "First Hz", true, "the first mode's frequency"},
        {"last_hz", "Last Hz", true, "the last mode's frequency"},
        {"mass", "Mass", true, "the total mass"},
        {"criterion_reached", "Criterion", false, "reached in every chosen direction, or short"},
    };
    for (int k = 0; k < DIRECTIONS; ++k) {
      if (!settings_.directions[static_cast<std::size_t>(k)]) continue;
      std::string t = direction_name(k);
      std::string key = "t" + std::to_string(k + 1);
      list.push_back({key + "_percent", t + " share", true, "per cent of the direction's mass the modes carry"});
      list.push_back(
          {key + "_criterion", t + " at", true, "the mode at which the criterion is reached, and its frequency"});
      list.push_back({key + "_reached", t, false, "the criterion reached or short"});
    }
    list.push_back({"near_zero_modes", "Near-zero", true, "modes at or near 0 Hz: rigid-body modes or a mechanism"});
    // The change columns exist only with a baseline, matching the early end of put_row.
    if (baseline_) {
      for (int k = 0; k < DIRECTIONS; ++k) {
        if (!settings_.directions[static_cast<std::size_t>(k)]) continue;
        std::string t = direction_name(k);
        std::string key = "t" + std::to_string(k + 1);
        list.push_back(
            {key + "_share_change", t + " share change", true, "the share less the baseline's, in points of per cent"});
        list.push_back({key + "_hz_change", t + " at change", true,
                        "the criterion's frequency less the baseline's, in Hz and per cent"});
      }
    }
    return list;
  }

  void put_table() {
    out_ += "<h2>Reports</h2>\n<div class=\"wide\">\n<table id=\"reports\">\n<thead><tr>";
    for (const Column &c : columns()) {
      out_ += "<th data-key=\"" + c.key + "\"";
      out_ += c.numeric ? " data-n=\"1\"" : " class=\"t\"";
      out_ += " title=\"";
      put_text(out_, c.title);
      out_ += "\">";
      put_text(out_, c.heading);
      out_ += "</th>";
    }
    out_ += "</tr></thead>\n<tbody>\n";
    for (const StudyEntry &e : entries_) put_row(e);
    out_ += "</tbody>\n</table>\n</div>\n";
  }

  void put_text_cell(std::string_view text) {
    out_ += "<td class=\"t\">";
    put_text(out_, text);
    out_ += "</td>";
  }

  void put_row(const StudyEntry &e) {
    out_ += e.status == "ok" ? "<tr>" : "<tr class=\"failed\">";
    put_text_cell(e.report);
    if (e.has_folder)
      put_text_cell(e.folder);
    else
      out_ += std::string("<td class=\"t\">") + UNKNOWN + "</td>";
    if (!e.figures) {
      // Nothing of a failed report's figures: one cell says so across the rest of the row.
      out_ += "<td class=\"t\"></td><td class=\"t\" data-v=\"failed\">failed</td>";
      // Four cells are written already: report, folder, the empty solver and "failed". With three
      // directions and no baseline, 9 + 9 + 1 = 19 columns leave 15 dashes.
      std::size_t rest = columns().size() - 4;
      for (std::size_t i = 0; i < rest; ++i) out_ += std::string("<td>") + UNKNOWN + "</td>";
      out_ += "</tr>\n";
      return;
    }
    // A report without any section is no known solver's.
    put_text_cell(e.status == "ok" ? std::string_view(e.solver) : std::string_view());
    // data-v keeps the raw status while the text says "ok" or "no sections found".
    out_ += "<td class=\"t\" data-v=\"" + e.status + "\">" +
            (e.status == "ok" ? std::string("ok") : std::string("no sections found")) + "</td>";
    put_number_cell(out_, static_cast<double>(e.modes), std::to_string(e.modes));
    put_number_cell(out_, e.first_hz, fixed(e.first_hz, 2));
    put_number_cell(out_, e.last_hz, fixed(e.last_hz, 2));
    // The mass sorts by its value in pounds while the cell shows the phrase.
    out_ += "<td";
    put_value(out_, e.mass_lbm);
    out_ += ">";
    if (e.mass.empty())
      out_ += UNKNOWN;
    else
      put_text(out_, e.mass);
    out_ += "</td>";
    put_verdict_cell(out_, e.reached, "");
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      if (!settings_.directions[i]) continue;
      const StudyDirection &d = e.directions[i];
      if (d.known)
        put_number_cell(out_, d.percent, shown_share(d.percent, settings_.criterion) + " %");
      else
        put_number_cell(out_, NAN, "");
      // Mode 0 means no criterion mode: a known share then shows "not reached", an unknown one the
      // dash.
      if (d.mode != 0) {
        // The mode number goes into data-mode, and data-v holds the frequency the column sorts by.
        out_ += "<td data-mode=\"" + std::to_string(d.mode) + "\"";
        put_value(out_, d.hz);
        out_ += ">mode " + std::to_string(d.mode);
        if (std::isfinite(d.hz)) out_ += ", " + fixed(d.hz, 2) + " Hz";
        out_ += "</td>";
      } else {
        out_ += d.known ? "<td>not reached</td>" : std::string("<td>") + UNKNOWN + "</td>";
      }
      put_verdict_cell(out_, d.reached, d.why);
    }
    // data-v always holds the count so the column sorts numerically, while a count of 0 reads
    // "none".
    out_ += "<td data-v=\"" + std::to_string(e.near_zero) + "\"";
    if (!e.near_zero_text.empty()) {
      out_ += " title=\"";
      put_text(out_, e.near_zero_text);
      out_ += "\"";
    }
    out_ += ">" + (e.near_zero == 0 ? std::string("none") : std::to_string(e.near_zero)) + "</td>";
    if (!baseline_) {
      out_ += "</tr>\n";
      return;
    }
    for (int k = 0; k < DIRECTIONS; ++k) {
      auto i = static_cast<std::size_t>(k);
      if (!settings_.directions[i]) continue;
      const StudyDirection &d = e.directions[i];
      // Without a comparison each cell gets NaN and shows the dash, whatever text was built.
      bool compared = e.compared;
      put_number_cell(out_, compared ? d.share_change : NAN, signed_fixed(d.share_change, 1));
      std::string change = signed_fixed(d.hz_change, 2) + " Hz";
      // The per cent needs a finite, non-zero baseline frequency: a change of 1.5 Hz from 30 Hz
      // adds 5 %.
      if (std::isfinite(d.base_hz) && d.base_hz != 0)
        change += " (" + signed_percent(100 * d.hz_change / d.base_hz) + ")";
      put_number_cell(out_, compared ? d.hz_change : NAN, change);
    }
    out_ += "</tr>\n";
  }

  // Lists every entry whose status is not "ok", in the order added; an empty reason reads
  // "failed".
  void put_failed() {
    std::size_t failed = static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const StudyEntry &e) { return e.status != "ok"; }));
    if (failed == 0) return;
    out_ += "<h2>Failed reports (" + std::to_string(failed) + ")</h2>\n<ul id=\"failed\">\n";
    for (const StudyEntry &e : entries_) {
      if (e.status == "ok") continue;
      out_ += "<li><span class=\"name\">";
      put_text(out_, e.report);
      out_ += "</span>: <span class=\"reason\">";
      put_text(out_, e.reason.empty() ? std::string_view("failed") : std::string_view(e.reason));
      out_ += "</span></li>\n";
    }
    out_ += "</ul>\n";
  }

  // The axes that take in every curve drawn of the direction, the baseline's included, and the
  // band's end when it lies past them.
  Overlay overlay_for(int k) const {
    auto i = static_cast<std::size_t>(k);
    // Shares are taken from every point, unplaced ones included, while frequencies come only from
    // placed points; low_positive keeps the least frequency at or above LEAST_LOG_HZ.
    double low = INFINITY;
    double high = -INFINITY;
    double low_positive = INFINITY;
    double lowest = INFINITY;
    double highest = -INFINITY;
    auto take = [&](const StudyCurve &curve) {
      for (const CurvePoint &p : curve) {
        lowest = std::fmin(lowest, p.share);
        highest = std::fmax(highest, p.share);
        if (std::isnan(p.hz)) continue;
        low = std::fmin(low, p.hz);
        high = std::fmax(high, p.hz);
        if (p.hz >= LEAST_LOG_HZ) low_positive = std::fmin(low_positive, p.hz);
      }
    };
    for (const StudyEntry &e : entries_) take(e.curves[i]);
    take(baseline_curves_[i]);
    // With curves ending at 180 Hz and a band to 200 Hz, the axis widens to 200 so the band's line
    // lands inside the plot.
    if (settings_.max_hz && usable_hz(*settings_.max_hz) && std::isfinite(high) && *settings_.max_hz > high)
      high = *settings_.max_hz;
    Overlay overlay;
    overlay.x = frequency_axis(low, high, low_positive);
    overlay.y = share_axis(lowest, highest, 10, settings_.criterion);
    return overlay;
  }

  void put_overlay(int k) {
    auto i = static_cast<std::size_t>(k);
    const std::string t = direction_name(k);
    // with_share counts reports that have a share in this direction, drawn those that got a curve;
    // the two differ only when MOST_CURVES was reached.
    std::size_t with_share = 0;
    std::size_t drawn = 0;
    for (const StudyEntry &e : entries_) {
      if (e.figures && e.directions[i].known) ++with_share;
      if (!e.curves[i].empty()) ++drawn;
    }
    // The heading's id is t1, t2, or t3 for any later k.
    out_ += "<h2 id=\"" +
            std::string(k == 0   ? "t1"
                        : k == 1 ? "t2"
                                 : "t3") +
            "\">" + t + ": cumulative effective mass of every report</h2>\n";
    // With neither a report's curve nor a baseline curve, a note takes the plot's place and
    // nothing else of the overlay is written.
    if (drawn == 0 && baseline_curves_[i].empty()) {
      out_ += "<p class=\"note\">No report has a " + t + " share to draw.</p>\n";
      return;
    }
    Overlay o = overlay_for(k);
    out_ += "<svg class=\"overlay\" id=\"overlay-t" + std::to_string(k + 1) + "\" width=\"" + std::to_string(WIDTH) +
            "\" height=\"" + std::to_string(HEIGHT) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) + " " +
            std::to_string(HEIGHT) + "\" font-family=\"sans-serif\" fill=\"#1a1a1a\" role=\"img\" aria-label=\"";
    out_ += t + " cumulative effective mass against frequency\">\n";
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    put_axes(o);
    out_ += "<g class=\"curves\">\n";
    for (const StudyEntry &e : entries_) {
      if (e.curves[i].empty()) continue;
      const std::string path = o.path(e.curves[i]);
      // A curve can still give an empty path, and then it is left out.
      if (path.empty()) continue;
      std::optional<bool> reached = e.directions[i].reached;
      // Only a present, true verdict colours a curve as reached; "short" and "no share" both take
      // the short colour.
      out_ += reached == true ? "<path class=\"r o\" d=\"" : "<path class=\"r s\" d=\"";
      out_ += path;
      out_ += "\"><title>";
      put_text(out_, e.report);
      out_ += "</title></path>\n";
    }
    out_ += "</g>\n";
    if (!baseline_curves_[i].empty()) {
      // A baseline curve exists only after set_baseline, which also sets the name read here; it is
      // drawn after the reports' curves, so it lies above them.
      out_ += "<path class=\"base\" d=\"" + o.path(baseline_curves_[i]) + "\"><title>baseline ";
      put_text(out_, *baseline_);
      out_ += "</title></path>\n";
    }
    put_criterion_and_band(o);
    put_legend(o);
    out_ += "</svg>\n";
    out_ += "<p class=\"shown\">";
    // The reports left out are the later ones, because add gave curves first come, first served.
    if (drawn < with_share)
      out_ += "The curves of the first " + std::to_string(drawn) + " of the " + std::to_string(with_share) +
              " reports with a " + t + " share are shown.";
    else
      out_ += std::to_string(drawn) + (drawn == 1 ? " curve" : " curves") + " shown, one per report with a " + t +
              " share.";
    out_ += " Hover over a line for its report.</p>\n";
  }

  void put_axes(const Overlay &o) {
    out_ += "<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
    // Grid lines reach five pixels below the plot so they double as tick marks for the frequency
    // labels.
    for (double hz : o.x.ticks()) {
      double x = LEFT + (RIGHT - LEFT) * o.x.at(hz);
      put_svg_line(out_, x, TOP, x, BOTTOM + 5);
    }
    out_ += "</g>\n";
    put_frequency_labels(out_, o.x, LEFT, RIGHT, BOTTOM);
    put_share_ticks(out_, o.y, LEFT, RIGHT, TOP, BOTTOM, 12);
    out_ += "<text transform=\"translate(18 ";
    put_svg_coordinate(out_, (TOP + BOTTOM) / 2);
    out_ +=
        ") rotate(-90)\" font-size=\"13\" text-anchor=\"middle\">Cumulative effective mass (% of the "
        "direction&apos;s mass)</text>\n";
    // The frame comes after the grid so it lies over the grid lines' ends.
    out_ += "<rect x=\"";
    put_svg_coordinate(out_, LEFT);
    out_ += "\" y=\"";
    put_svg_coordinate(out_, TOP);
    out_ += "\" width=\"";
    put_svg_coordinate(out_, RIGHT - LEFT);
    out_ += "\" height=\"";
    put_svg_coordinate(out_, BOTTOM - TOP);
    out_ += "\" fill=\"none\" stroke=\"#4d4d4d\" stroke-width=\"1\"/>\n";
  }

  void put_criterion_and_band(const Overlay &o) {
    // Not rounded, unlike the curves' points.
    double y = BOTTOM - o.y.at(settings_.criterion) * (BOTTOM - TOP);
    put_svg_line(out_, LEFT, y, RIGHT, y,
                 "class=\"criterion\" stroke=\"#333333\" stroke-width=\"1.5\" stroke-dasharray=\"8 3 2 3\"");
    // At the low end, as the plot of one run has it: every curve ends near the criterion on the right.
    open_svg_text(out_, LEFT + 6, y - 5, "font-size=\"12\" fill=\"#333333\"");
    out_ += "criterion " + shortest(settings_.criterion) + " %</text>\n";
    // The band's line is drawn only when the axis places max_hz and it falls within the plot,
    // allowing 0.05 pixel either side for rounding.
    if (!settings_.max_hz || !o.x.places(*settings_.max_hz)) return;
    double x = LEFT + o.x.at(*settings_.max_hz) * (RIGHT - LEFT);
    if (x < LEFT - 0.05 || x > RIGHT + 0.05) return;
    put_svg_line(out_, x, TOP, x, BOTTOM,
                 "class=\"band\" stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"6 3\"");
    out_ += "<text transform=\"translate(";
    put_svg_coordinate(out_, x - 5);
    out_ += " ";
    put_svg_coordinate(out_, TOP + 6);
    out_ += ") rotate(-90)\" font-size=\"12\" text-anchor=\"end\" fill=\"#333333\">band up to " +
            shortest(*settings_.max_hz) + " Hz</text>\n";
  }

  // The legend under the frequency axis' title: what the lines' colours and strokes mean, and below
  // them how the share axis is stretched, as the plot of one run says it.
  void put_legend(const Overlay &o) {
    // Keys run left to right on one line, each moving x by 38 + 7 pixels per character + 24:
    // "falls short" moves it 139 pixels.
    double y = BOTTOM + 78;
    double x = LEFT;
    auto key = [&](const char *attributes, const std::string &text) {
      out_ += "<path ";
      out_ += attributes;
      out_ += " d=\"M";
      put_svg_coordinate(out_, x);
      out_ += " ";
      put_svg_coordinate(out_, y - 4);
      out_ += "h32\"/>\n";
      open_svg_text(out_, x + 38, y, "font-size=\"12\"");
      put_text(out_, text);
      out_ += "</text>\n";
      x += 38 + 7.0 * static_cast<double>(text.size()) + 24;
    };
    key("class=\"r o k\"", "reaches the criterion");
    key("class=\"r s k\"", "falls short");
    // The baseline key shows whenever a baseline is named, even in a direction without a baseline
    // curve; the band key whenever max_hz is set.
    if (baseline_) key("class=\"base\"", "baseline");
    key("fill=\"none\" stroke=\"#333333\" stroke-width=\"1.5\" stroke-dasharray=\"8 3 2 3\"", "criterion");
    if (settings_.max_hz) key("fill=\"none\" stroke=\"#333333\" stroke-width=\"1.3\" stroke-dasharray=\"6 3\"", "band");
    const std::string stretch = stretch_sentence(o.y);
    // An empty sentence means the share axis is not stretched, and no second line is written.
    if (stretch.empty()) return;
    open_svg_text(out_, LEFT, y + 20, "class=\"stretch\" font-size=\"12\"");
    put_text(out_, "share axis: " + stretch);
    out_ += "</text>\n";
  }
};

}  // namespace

// Writes the whole page into a fresh string on each call; the page's figures come only from what
// add and set_baseline collected before.
std::string StudyPage::html(const std::string &verdict) const {
  std::string page;
  Writing(settings_, check_, baseline_, baseline_curves_, entries_, page).write(verdict);
  return page;
}

}  // namespace modalyx
