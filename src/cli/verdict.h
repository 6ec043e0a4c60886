// The verdict of --check over a whole batch: how many reports fall short, in which directions, and
// which they are, so that a CI log says what failed whatever the records' form.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace modalyx {

class BatchVerdict {
 public:
  // A report whose figures were worked out (its survey), or one that failed to be read.
  void add(const std::string &report, const Survey &survey);
  void add_failed();

  // "check passed: 220 reports", or "check failed: 130 of 220 reports short (T1 in 97, T2 in 41);
  // 2 failed to read" and the short reports, one a line, up to SHOWN_SHORT.
  std::string text() const;

  static constexpr std::size_t SHOWN_SHORT = 20;

 private:
  int reports_ = 0;
  int failed_ = 0;
  int short_ = 0;
  std::array<int, DIRECTIONS> short_in_{};
  std::vector<std::string> shown_;  // the first short reports, each with its directions and shares
};

}  // namespace modalyx
