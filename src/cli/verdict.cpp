/*
 * Gathers a batch's --check outcome: add and add_failed count each report as it is done, add also
 * tallying short reports per direction and keeping the first SHOWN_SHORT lines, and text turns the
 * totals into the verdict.
 */
#include "cli/verdict.h"

#include "common/terminal.h"
#include "survey/forms.h"

namespace modalyx {

void BatchVerdict::add(const std::string &report, const Survey &survey) {
  ++reports_;
  // Any result other than true counts the report as short.
  if (survey.criterion_reached() == true) return;
  ++short_;
  // Only the directions switched on in the report's settings are tallied.
  for (int k = 0; k < DIRECTIONS; ++k)
    if (survey.settings.directions[static_cast<std::size_t>(k)] &&
        survey.directions[static_cast<std::size_t>(k)].reached() != true)
      ++short_in_[static_cast<std::size_t>(k)];
  if (shown_.size() < SHOWN_SHORT) {
    // The report's own check line names its short directions and their shares.
    const std::string check = check_sentence(survey);
    // The lead is dropped so that each kept line reads as the report's name and then its short
    // directions.
    const std::string lead = "check failed: ";
    shown_.push_back(shown_name(report) + ": " +
                     (check.compare(0, lead.size(), lead) == 0 ? check.substr(lead.size()) : check));
  }
}

void BatchVerdict::add_failed() {
  ++reports_;
  ++failed_;
}

std::string BatchVerdict::text() const {
  auto reports = [](int n) { return std::to_string(n) + (n == 1 ? " report" : " reports"); };
  if (short_ == 0 && failed_ == 0) return "check passed: " + reports(reports_) + "\n";
  std::string out = "check failed: ";
  if (short_ > 0) {
    out += std::to_string(short_) + " of " + reports(reports_) + " short (";
    bool first = true;
    for (int k = 0; k < DIRECTIONS; ++k) {
      int n = short_in_[static_cast<std::size_t>(k)];
      if (n == 0) continue;
      // Directions show as T1, T2 and so on, so short_in_ of {97, 41, 0} gives "T1 in 97, T2 in
      // 41".
      out += (first ? "T" : ", T") + std::to_string(k + 1) + " in " + std::to_string(n);
      first = false;
    }
    out += ")";
  }
  if (failed_ > 0)
    out += short_ > 0 ? "; " + std::to_string(failed_) + " failed to read"
                      : std::to_string(failed_) + " of " + reports(reports_) + " failed to read";
  out += "\n";
  for (const std::string &line : shown_) out += "  " + line + "\n";
  if (short_ > static_cast<int>(shown_.size()))
    out += "  ... and " + std::to_string(short_ - static_cast<int>(shown_.size())) + " more\n";
  return out;
}

}  // namespace modalyx
