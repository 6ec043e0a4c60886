/*
 * Turns survey figures into the strings that the text, plot and record writers share: numbers in
 * shortest or fixed form, mass phrases chosen by unit system and solver, and the sentences for the
 * heading, near-zero modes, directions, comparisons and the check verdict. Most sentences are
 * built from shortest and fixed, and shown_share widens the decimals so that a printed share never
 * disagrees with the verdict. The functions only read the Survey and keep no state of their own,
 * so they can be called in any order.
 */
#include "survey/forms.h"

#include <cmath>
#include <cstdlib>

#include "common/number_forms.h"
#include "common/paths.h"

namespace modalyx {

std::string shortest(double value) {
  char number[32];
  // format_shortest returns the count of characters written, and the string is built from exactly
  // that count.
  int n = format_shortest(number, sizeof number, value);
  return std::string(number, static_cast<std::size_t>(n));
}

std::string fixed(double value, int decimals) {
  char number[FORM_SIZE];
  int n = format_fixed(number, value, 0, decimals);
  return std::string(number, static_cast<std::size_t>(n));
}

// Starts at one decimal and adds one at a time until the text, parsed back, falls on the same side
// of the criterion as the true share. For example, 89.96 against 90 gives "90.0", which would read
// as reached, so two decimals give "89.96".
std::string shown_share(double percent, double criterion) {
  std::string text = fixed(percent, 1);
  // A non-finite share has no verdict to protect, so it keeps the one-decimal form.
  if (!std::isfinite(percent)) return text;
  bool reached = percent >= criterion;
  // 17 significant digits tell any two doubles apart; past them no decimal helps.
  for (int decimals = 2; decimals <= 20; ++decimals) {
    bool shown_reached = std::strtod(text.c_str(), nullptr) >= criterion;
    if (shown_reached == reached) break;
    text = fixed(percent, decimals);
  }
  return text;
}

std::string mass_phrase(double lbm, std::string_view word) {
  // The report's own word is used only when the pounds-mass figure is not finite and a word
  // exists.
  if (std::isfinite(lbm) || word.empty()) return fixed(lbm, 3) + " lbm";
  return std::string(word) + " in the report's unit";
}

std::string mass_phrase(const Survey &s, double lbm, double mass, std::string_view word) {
  // With no --units, or with in/lbf/s, masses stay in pounds mass. Any other unit system shows a
  // finite mass to four significant digits with s.mass_unit.
  bool own_units = !s.settings.units || *s.settings.units == UnitSystem::in_lbf_s;
  if (!own_units && std::isfinite(mass)) {
    char number[32];
    std::snprintf(number, sizeof number, "%.4g", mass);
    return std::string(number) + " " + s.mass_unit;
  }
  // Another solver's word without a chosen unit system cannot be given a unit, so it is marked as
  // unknown.
  if (s.solver != "NE/Nastran" && !s.settings.units && !word.empty()) return std::string(word) + " (unit unknown)";
  return mass_phrase(lbm, word);
}

namespace {

// ", total mass 7.721 lbm": the end of the heading's figures.
std::string total_mass_phrase(const Survey &s) {
  // The mass counts as unknown only when neither a finite pounds-mass figure nor a word exists.
  if (std::isfinite(s.mass_lbm) || !s.mass_word.empty())
    return ", total mass " + mass_phrase(s, s.mass_lbm, s.mass, s.mass_word);
  return ", total mass unknown";
}

}  // namespace

std::string figures_sentence(const Survey &s) {
  std::string text = std::to_string(s.eigen_rows) + (s.eigen_rows == 1 ? " mode" : " modes");
  // The frequency range is added only when there is at least one mode and both ends are finite.
  if (s.eigen_rows > 0 && std::isfinite(s.first_hz) && std::isfinite(s.last_hz))
    text += ", " + fixed(s.first_hz, 2) + " to " + fixed(s.last_hz, 2) + " Hz";
  return text + total_mass_phrase(s);
}

std::string plot_figures_sentence(const Survey &s) {
  // Without near-zero modes, the plot uses the same heading figures as the text summary.
  if (!s.near_zero) return figures_sentence(s);
  const NearZero &z = *s.near_zero;
  std::string text = std::to_string(s.eigen_rows) + (s.eigen_rows == 1 ? " mode (" : " modes (") +
                     std::to_string(z.modes.size()) + " near-zero)";
  // The elastic range is given only when some mode lies above the near-zero bound.
  if (std::isfinite(z.first_above_hz)) {
    text += ", first elastic mode at " + fixed(z.first_above_hz, 2) + " Hz";
    if (std::isfinite(s.last_hz)) text += ", last at " + fixed(s.last_hz, 2) + " Hz";
  }
  return text + total_mass_phrase(s);
}

std::string near_zero_sentence(const Survey &s) {
  if (!s.near_zero) return "";
  const NearZero &z = *s.near_zero;
  // Runs of consecutive modes as "1-6", the runs apart by ", ".
  std::string list;
  // Groups consecutive mode numbers, so 1,2,3,5 becomes "1-3, 5". A run grows only while each next
  // number is its predecessor plus one.
  for (std::size_t i = 0; i < z.modes.size();) {
    std::size_t j = i;
    while (j + 1 < z.modes.size() && z.modes[j + 1] == z.modes[j] + 1) ++j;
    if (!list.empty()) list += ", ";
    list += std::to_string(z.modes[i]);
    if (j > i) list += "-" + std::to_string(z.modes[j]);
    i = j + 1;
  }
  std::string text = (z.modes.size() == 1 ? "mode " : "modes ") + list;
  // The bound has one significant digit: "0.0007" reads better than "7e-04", down to a millionth.
  std::string bound = shortest(z.below_hz);
  if (z.below_hz >= 1e-6 && z.below_hz < 1)
    bound = fixed(z.below_hz, -static_cast<int>(std::floor(std::log10(z.below_hz))));
  text += z.below_hz > 0 ? " below " + bound + " Hz" : " at or below 0 Hz";
  text += ": rigid-body modes or a mechanism";
  std::string carried;
  for (int k = 0; k < DIRECTIONS; ++k) {
    double percent = z.percent[static_cast<std::size_t>(k)];
    // A direction with an unknown share is left out of the "carry" list.
    if (std::isnan(percent)) continue;
    carried += (carried.empty() ? "T" : ", T") + std::to_string(k + 1) + " " + fixed(percent, 1) + " %";
  }
  if (!carried.empty()) text += "; " + std::string(z.modes.size() == 1 ? "it carries " : "they carry ") + carried;
  return text;
}

std::string near_zero_share_sentence(const Survey &s, int k) {
  auto i = static_cast<std::size_t>(k);
  // The negated comparison also yields empty for a NaN share. k picks the letter X, Y or Z for 0,
  // 1 or 2.
  if (!s.near_zero || !s.settings.directions[i] || !(s.near_zero->percent[i] > 50)) return "";
  return "T" + std::to_string(k + 1) + ": the near-zero modes carry " + fixed(s.near_zero->percent[i], 1) +
         " % of the " + "XYZ"[k] + " mass, so the criterion says little about its elastic modes";
}

std::string direction_sentence(const Survey &s, int k) {
  const Direction &d = s.directions[static_cast<std::size_t>(k)];
  if (!d.known) return "no percentage: " + d.why;
  std::string text = shown_share(d.percent, s.criterion) + " % of " + mass_phrase(s, d.mass_lbm, d.mass, d.mass_word) +
                     ", " + shortest(s.criterion) + " %";
  if (d.criterion) {
    text += " at mode " + std::to_string(d.criterion->mode);
    if (std::isfinite(d.criterion->hz)) text += " (" + fixed(d.criterion->hz, 2) + " Hz)";
  } else {
    text += " not reached";
  }
  return text;
}

namespace {

// "at mode 17, 915.70 Hz" for the report, "mode 15, 880.10 Hz" for the base.
std::string crossing_phrase(const Direction &d, bool base) {
  if (!d.known) return "unknown";
  if (!d.criterion) return "not reached";
  std::string text = (base ? "mode " : "at mode ") + std::to_string(d.criterion->mode);
  if (std::isfinite(d.criterion->hz)) text += ", " + fixed(d.criterion->hz, 2) + " Hz";
  return text;
}

}  // namespace

std::string compared_direction_sentence(const Survey &s, const Survey &base, int k) {
  const Direction &d = s.directions[static_cast<std::size_t>(k)];
  const Direction &b = base.directions[static_cast<std::size_t>(k)];
  std::string text = d.known ? shown_share(d.percent, s.criterion) + " %" : "no percentage: " + d.why;
  // The base's share is judged against the report's own criterion, so both sides are shown by one
  // rule.
  text += " (base " + (b.known ? shown_share(b.percent, s.criterion) + " %" : "no percentage: " + b.why) + ")";
  // The crossing part is added only when at least one side has a percentage.
  if (d.known || b.known)
    text +=
        ", " + shortest(s.criterion) + " % " + crossing_phrase(d, false) + " (base " + crossing_phrase(b, true) + ")";
  return text;
}

std::string signed_percent(double percent) {
  std::string text = fixed(percent, 1);
  // A finite value that is not negative gets a "+", so 3.46 gives "+3.5 %".
  if (std::isfinite(percent) && text[0] != '-') text = "+" + text;
  return text + " %";
}

std::string check_sentence(const Survey &s) {
  std::string failures;
  bool incomplete = false;
  for (int k = 0; k < DIRECTIONS; ++k) {
    const Direction &d = s.directions[static_cast<std::size_t>(k)];
    // A verdict that is false or unknown counts as a failure. Only unchosen directions and reached
    // ones are skipped.
    if (!s.settings.directions[static_cast<std::size_t>(k)] || d.reached() == true) continue;
    failures += failures.empty() ? "T" : ", T";
    failures += std::to_string(k + 1);
    if (d.known)
      failures += " " + shown_share(d.percent, s.criterion) + " % < " + shortest(s.criterion) + " %";
    else
      failures += " no percentage (" + d.why + ")";
    // The band note is appended once, after the list, if any known failing share may lack
    // uncomputed modes.
    incomplete = incomplete || (d.known && s.band_unextracted);
  }
  // A share short of the criterion may lack the modes of a band that were never computed.
  if (incomplete)
    failures += "; no modes extracted between " + fixed(*s.band_unextracted, 2) + " and " +
                shortest(*s.settings.max_hz) + " Hz";
  return failures.empty() ? "check passed" : "check failed: " + failures;
}

std::string record_folder(std::string_view folder, char separator) {
  // An empty folder stands for the current one and is written as ".".
  return folder.empty() ? "." : with_separator(folder, separator == '\\', '/');
}

}  // namespace modalyx
