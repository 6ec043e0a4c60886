// Sequences of searches, reads and rewinds on one report, traced step by step: the means by which the
// tests and the fuzz target compare the block search with the plain search.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "extract/line_scan.h"

namespace testing_support {

// One step: a search from a fresh count (as a pass starts) or going on with the count, a read, or
// a rewind.
struct Step {
  enum Kind { search_fresh, search_on, read, rewind } kind;
  int marker;  // index in SEARCHED_MARKERS
  long bound;
};

constexpr int SEARCHED_COUNT = 5;
extern const char *const SEARCHED_MARKERS[SEARCHED_COUNT];  // the four titles and a marker of its own

// Runs the steps on the report at path with the given search (the block search of the given
// width), reads of read_size bytes and checkpoints every checkpoint_step turns; one line per step:
// its result, scan_count, the end flag, where the piece in line_buf starts and the piece itself.
std::string run_steps(const std::string &path, const std::vector<Step> &steps, bool block, std::size_t read_size,
                      long checkpoint_step, modalyx::SearchWidth width = modalyx::widest_search_width());

// The widths of the block search this processor can run, narrowest first, and their names.
std::vector<modalyx::SearchWidth> search_widths();
const char *width_name(modalyx::SearchWidth width);

}  // namespace testing_support
