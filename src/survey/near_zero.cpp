// The near-zero modes of a run.
#include "survey/near_zero.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "common/number_forms.h"

namespace modalyx {

namespace {

// The least d * 10^e above hz (d from 1 to 9), read from its decimal form so that it is the
// double nearest that decimal and prints as it; hz itself when none is finite.
double round_bound_above(double hz) {
  int e = static_cast<int>(std::floor(std::log10(hz)));
  for (int exponent = e - 1; exponent <= e + 1; ++exponent) {
    for (int d = 1; d <= 9; ++d) {
      char text[32];
      std::snprintf(text, sizeof text, "%de%d", d, exponent);
      double bound = std::strtod(text, nullptr);
      if (bound > hz && std::isfinite(bound)) return bound;
    }
  }
  return hz;
}

}  // namespace

NearZeroModes find_near_zero(const std::vector<ModeFrequency> &modes) {
  std::vector<ModeFrequency> known;
  for (const ModeFrequency &m : modes) {
    if (!std::isnan(m.hz)) known.push_back(m);
  }
  std::stable_sort(known.begin(), known.end(),
                   [](const ModeFrequency &a, const ModeFrequency &b) { return a.hz < b.hz; });

  // Everything at or below 0 Hz, then, among the lowest, up to the highest gap.
  std::size_t count = 0;
  while (count < known.size() && known[count].hz <= 0) ++count;
  std::size_t lowest = std::min(known.size(), static_cast<std::size_t>(NEAR_ZERO_LOWEST));
  for (std::size_t i = 0; i + 1 < lowest; ++i) {
    double low = known[i].hz;
    if (low > 0 && known[i + 1].hz > NEAR_ZERO_GAP * low) count = std::max(count, i + 1);
  }

  NearZeroModes out{{}, NONE, NONE};
  for (std::size_t i = 0; i < count; ++i) out.modes.push_back(known[i].mode);
  std::sort(out.modes.begin(), out.modes.end());
  if (count > 0) {
    double highest = known[count - 1].hz;
    out.below_hz = highest > 0 ? round_bound_above(highest) : 0.0;
  }
  if (count < known.size()) out.first_above_hz = known[count].hz;
  return out;
}

}  // namespace modalyx
