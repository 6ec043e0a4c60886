// The forms every writer of the survey shares, each written once: numbers, the phrases and
// sentences of the summary and the plot, names in records, and the one signature of a writer.
#pragma once

#include <string>
#include <string_view>

#include "survey/survey.h"

namespace modalyx {

struct BaselineView;

// What a record says about its report beside the figures.
struct Subject {
  std::string_view report;  // the report's name as given
  bool has_folder = true;   // false when no folder was made for its files
  std::string_view folder;  // the folder of its files; empty for the current folder
  std::string_view status;  // "ok", "no_sections" or "failed"
  std::string_view reason;  // the first failure's reason; empty when none
  // The report's comparison with the baseline (baseline.h): set for every record of a run with a
  // baseline, null otherwise, when the records are as they always were.
  const BaselineView *baseline = nullptr;
  // The separator of folders on this system: '/', or Windows' '\\' (where '/' separates too). The
  // summary and the records alike write the folder with "/" on every system.
  char separator = '/';
  // The name of a report read from standard input ("stdin", or --stdin-name's), or from a pipe that
  // --stdin-name names; empty for a report read from a file of its own.
  std::string_view name{};
};

// Every writer appends its whole output for one report to sink, which the caller writes at once.
using Writer = void (*)(const Survey &, const Subject &, std::string &sink);

// The shortest form that reads back as the same double ("0.1", "1e-05"), "." as decimal point.
std::string shortest(double value);

// Fixed point with the given decimals, rounding half away from zero on 17 digits.
std::string fixed(double value, int decimals);

// A share in per cent with one decimal, or more when one would show a share below the criterion
// as reaching it, or one at or above it as falling short: the printed share never contradicts the
// verdict.
std::string shown_share(double percent, double criterion);

// A mass as a summary shows it: "7.721 lbm", or the report's own word with its unit when the mass
// is too large to show in pounds mass.
std::string mass_phrase(double lbm, std::string_view word);
// A mass of the report as the summaries give it: in pounds mass for this solver's reports, as
// always, or in the unit system's mass unit (--units), or as another solver printed it when its
// unit is not known.
std::string mass_phrase(const Survey &s, double lbm, double mass, std::string_view word);

// "4 modes, 0.50 to 40.00 Hz, total mass 7.721 lbm": the heading's figures, in the text summary
// and the plot alike.
std::string figures_sentence(const Survey &s);

// The same figures as the plots give them: with near-zero modes, which the plots leave off their
// axis, the first elastic mode's frequency in place of the first mode's: "12 modes (6 near-zero),
// first elastic mode at 12.00 Hz, last at 1500.00 Hz, total mass 3.000 lbm".
std::string plot_figures_sentence(const Survey &s);

// "modes 1-6 below 0.0007 Hz: rigid-body modes or a mechanism; they carry T1 0.4 %, T2 0.3 %, T3 0.0 %":
// the near-zero modes in the text summary and the plot alike; empty when there are none.
std::string near_zero_sentence(const Survey &s);

// "T1: the near-zero modes carry 99.6 % of the X mass, so the criterion says little about its elastic
// modes", when they carry more than half of a chosen direction's mass; else empty.
std::string near_zero_share_sentence(const Survey &s, int k);

// "95.0 % of 7.721 lbm, 90 % at mode 3 (20.00 Hz)", or "no percentage: <why>": a direction in the
// text summary and the plot's legend alike.
std::string direction_sentence(const Survey &s, int k);

// "92.7 % (base 90.1 %), 90 % at mode 17, 915.70 Hz (base mode 15, 880.10 Hz)": a direction of
// the report beside the same of its base, in the text summary and the comparison plot alike.
std::string compared_direction_sentence(const Survey &s, const Survey &base, int k);

// "-3.5 %": a change in per cent with its sign and one decimal.
std::string signed_percent(double percent);

// "check passed", or "check failed: T3 84.9 % < 90 %, T1 no percentage (no mass summary)": the
// verdict on the chosen directions.
std::string check_sentence(const Survey &s);

// The folder as the summary and the records give it: "." for the current folder, "/" between
// folders on every platform (the system's own separator turned into "/", so that a folder joined
// from "runs\\out" and "r" is one form, "runs/out/r").
std::string record_folder(std::string_view folder, char separator);

}  // namespace modalyx
