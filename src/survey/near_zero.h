// The near-zero modes of a run: rigid-body modes or a mechanism, printed at or about 0 Hz. They
// carry mass like any other mode, but on a log frequency axis they would crowd out the rest, and
// no elastic mode of another run is their like.
#pragma once

#include <vector>

namespace modalyx {

constexpr int NEAR_ZERO_LOWEST = 12;      // the lowest modes in which a gap is looked for
constexpr double NEAR_ZERO_GAP = 1000.0;  // a gap: the next frequency more than this factor higher

struct ModeFrequency {
  long long mode;
  double hz;  // NaN when unknown: such a mode is neither near-zero nor counted among the lowest
};

struct NearZeroModes {
  std::vector<long long> modes;  // ascending; empty when none
  // A round bound above every near-zero mode, for "modes 1-6 below 0.0007 Hz": the least number of
  // one significant digit (0.0007, 0.002, 30) above the highest of them; 0 when all are at or below
  // 0 Hz ("at or below 0 Hz"); NaN when there are none.
  double below_hz;
  double first_above_hz;  // the lowest frequency of the other modes, where a plot's axis starts; NaN when none
};

// The modes at or below 0 Hz, and those below the highest gap of more than NEAR_ZERO_GAP between
// consecutive frequencies (in ascending order) among the NEAR_ZERO_LOWEST lowest modes. "Highest"
// is the gap at the highest frequency, so that below it nothing is left that a lower gap set apart.
NearZeroModes find_near_zero(const std::vector<ModeFrequency> &modes);

}  // namespace modalyx
