// The study on one page (--html FILE): every report of a run in one self-contained HTML page, with
// a header (how many reports, criterion, band, directions, the batch's verdict), a table of one row
// per report, the failed reports with their reasons, and per chosen direction the running shares of
// every report overlaid on one frequency axis. The page keeps per report only what it shows: its
// row's figures and its curves reduced to their steps, never the whole survey.
//
//   StudyPage page(settings, check);
//   page.set_baseline(name, base_survey);          // with --baseline
//   page.add(survey, subject);                     // per report, as its record is written
//   std::string html = page.html(verdict_text);
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "survey/forms.h"
#include "survey/survey.h"

namespace modalyx {

// The overlay draws the curves of the first MOST_CURVES reports of each direction and says how many
// it shows: past that the page would grow past a few megabytes and draw slowly.
constexpr std::size_t MOST_CURVES = 1000;

// A running share reduced to what a drawing of it can show: the rows where it moved by at least
// CURVE_SHARE_STEP per cent of the direction's mass since the last row kept (the rows between add
// their mass there), the last row, and every row without a place on a frequency axis (a near-zero
// mode, no frequency), whose share the line begins with.
constexpr double CURVE_SHARE_STEP = 0.05;
struct CurvePoint {
  float hz;  // NaN: no place on a frequency axis
  float share;
};
using StudyCurve = std::vector<CurvePoint>;

// A direction of one report as the table shows it.
struct StudyDirection {
  bool known = false;
  std::string why;     // no share: why not
  double percent = 0;  // of the direction's mass (the band's, with --max-hz)
  long long mode = 0;  // where the criterion is reached; 0 when it is not
  double hz = 0;       // its frequency; NaN when unknown or not reached
  std::optional<bool> reached;
  // Against the baseline's same direction: the change of share in points of per cent and of the
  // criterion's frequency in Hz; NaN when either is unknown.
  double share_change = 0;
  double hz_change = 0;
  double base_hz = 0;  // the baseline's criterion frequency, for the change in per cent
};

// One report's row of the table and its curves.
struct StudyEntry {
  std::string report;
  bool has_folder = false;
  std::string folder;  // as the records give it ("/" between folders)
  std::string status;  // "ok", "no_sections" or "failed"
  std::string reason;  // why it failed; empty when it did not
  bool figures = false;
  std::string solver;
  long long modes = 0;
  double first_hz = 0;
  double last_hz = 0;
  double mass_lbm = 0;
  std::string mass;  // as the summary shows it, with its unit
  std::optional<bool> reached;
  std::array<StudyDirection, DIRECTIONS> directions;
  std::size_t near_zero = 0;                  // how many modes are near-zero
  std::string near_zero_text;                 // "modes 1-6 below 0.0007 Hz"; empty when none
  bool compared = false;                      // the baseline's figures stand beside the report's
  std::array<StudyCurve, DIRECTIONS> curves;  // of the directions drawn, of the first MOST_CURVES reports
};

class StudyPage {
 public:
  // The settings every report of the run is judged by; check: the run is a gate (--check), and
  // the header gives the batch's verdict.
  StudyPage(const SurveySettings &settings, bool check);

  // The baseline every report is compared with: drawn bold in every overlay.
  void set_baseline(const std::string &name, const Survey &base);

  // A report, as its record says it (subject: its name, folder, status and reason).
  void add(const Survey &s, const Subject &subject);

  // The whole page; verdict: the batch's verdict of --check as the summary gives it (empty
  // without --check).
  std::string html(const std::string &verdict) const;

  std::size_t size() const { return entries_.size(); }

 private:
  SurveySettings settings_;
  bool check_ = false;
  std::optional<std::string> baseline_;
  std::array<StudyCurve, DIRECTIONS> baseline_curves_;
  std::vector<StudyEntry> entries_;
  std::array<std::size_t, DIRECTIONS> curves_{};  // curves kept per direction
};

// The running share of direction k of the survey, reduced as StudyCurve says.
StudyCurve study_curve(const Survey &s, int k);

}  // namespace modalyx
