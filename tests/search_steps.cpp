/*
 * Runs a scripted sequence of searches, reads and rewinds on one report and records the scanner's
 * visible state after each step as text, so different search settings can be compared line for
 * line. run_steps sets every search setting and opens the input before the first step, then
 * restores the defaults and closes the slots. search_widths and width_name list and name the
 * widths this processor supports.
 */
#include "search_steps.h"

#include <cstdio>

#include "driver/file_slots.h"
#include "extract/line_scan.h"
#include "extract/report_input.h"

namespace testing_support {

// The last entry, at index 4, is a marker separate from the four titles.
const char *const SEARCHED_MARKERS[SEARCHED_COUNT] = {modalyx::EIGEN_TITLE, modalyx::PF_TITLE, modalyx::MEM_TITLE,
                                                      modalyx::MASS_MARKER, "MARK"};

std::string run_steps(const std::string &path, const std::vector<Step> &steps, bool block, std::size_t read_size,
                      long checkpoint_step, modalyx::SearchWidth width) {
  // Resetting first keeps one run's state out of the next run's trace.
  modalyx::reset_file_slots();
  modalyx::reset_line_scan();
  modalyx::block_search = block;
  modalyx::use_search_width(width);
  modalyx::read_size = read_size;
  modalyx::checkpoint_step = checkpoint_step;
  modalyx::file_slots[modalyx::SLOT_INPUT] = std::fopen(path.c_str(), "rb");
  std::string trace;
  for (const Step &step : steps) {
    int result = 0;
    switch (step.kind) {
      case Step::search_fresh:
        // A fresh search zeroes scan_count, as a pass starts; search_on keeps counting.
        modalyx::scan_count = 0;
        result = modalyx::find_line_with(SEARCHED_MARKERS[step.marker], step.bound);
        break;
      case Step::search_on:
        result = modalyx::find_line_with(SEARCHED_MARKERS[step.marker], step.bound);
        break;
      case Step::read:
        result = modalyx::read_line();
        break;
      case Step::rewind:
        modalyx::rewind_input();
        break;
    }
    // A rewind leaves result at 0, so its line shows only the state after rewinding.
    trace += std::to_string(result) + " " + std::to_string(modalyx::scan_count) + " " +
             std::to_string(modalyx::input_ended()) + " " + std::to_string(modalyx::line_start) + " [" +
             modalyx::line_buf.data() + "]\n";
  }
  // Restores the defaults: block search at the widest width, full-block reads and checkpoints
  // every 1000000 steps.
  modalyx::block_search = true;
  modalyx::use_search_width(modalyx::widest_search_width());
  modalyx::read_size = modalyx::BLOCK_CAPACITY;
  modalyx::checkpoint_step = 1000000;
  modalyx::reset_file_slots();
  return trace;
}

std::vector<modalyx::SearchWidth> search_widths() {
  std::vector<modalyx::SearchWidth> widths;
  for (auto width : {modalyx::SearchWidth::portable, modalyx::SearchWidth::sse2, modalyx::SearchWidth::avx2})
    if (width <= modalyx::widest_search_width()) widths.push_back(width);
  return widths;
}

const char *width_name(modalyx::SearchWidth width) {
  switch (width) {
    case modalyx::SearchWidth::portable:
      return "portable";
    case modalyx::SearchWidth::sse2:
      return "SSE2";
    case modalyx::SearchWidth::avx2:
      return "AVX2";
  }
  return "?";
}

}  // namespace testing_support
