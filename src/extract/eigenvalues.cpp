// First pass: the real eigenvalue table, one line per mode to "fn.out" and the console.
#include <array>
#include <cstddef>
#include <cstdio>

#include "driver/file_slots.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/listener.h"
#include "extract/number_forms.h"

namespace modalyx {

std::array<double, FREQ_CAPACITY> freq_table{};
int freq_count = 0;

namespace {

constexpr long EIGEN_BOUND = 2000000;  // turns of the title search

bool eigen_done = false;  // the table has been read; the search runs only until then

// A data row starts with a mode number, and each of its words 2 to 4 that it has begins with a
// number. Page headings ("1    STAGE-2 ADAPTER FREE-FREE ... PAGE 5", the carriage-control 1 in
// column one) and eigenvector lines ("1      G    8.404282E-01 ...") hold "E-" and a first whole
// number too, but no number in word 2; a heading "1    2 BAY PRE-STRESSED ..." none in word 3.
// The line's words are read once: a row's first four are stored as split_words(4) stores them
// (the frequency is the fourth, the mode's label the first), a line that is no row stores nothing.
bool split_data_row() {
  constexpr int ROW_WORDS = 4;
  struct Word {
    const char *at;
    std::size_t length;
    double value;
  };
  std::array<Word, ROW_WORDS> words{};
  const char *p = line_buf.data();
  while (is_space(*p)) ++p;
  long long mode = 0;
  const char *end = read_whole(p, &mode);
  if (!ends_word(end)) return false;
  words[0] = {p, static_cast<std::size_t>(end - p), word_number(p)};
  int count = 1;
  for (p = end; count < ROW_WORDS; ++count) {
    while (is_space(*p)) ++p;
    if (*p == '\0') break;  // a short row stays a row
    double value = 0;
    if (read_number(p, &value, true) == nullptr) return false;
    const char *word = p;
    while (*p != '\0' && !is_space(*p)) ++p;
    words[static_cast<std::size_t>(count)] = {word, static_cast<std::size_t>(p - word), value};
  }
  for (int i = 0; i < count; ++i) {
    const Word &w = words[static_cast<std::size_t>(i)];
    store_word(i, w.at, w.length, w.value);
  }
  return true;
}

void write_row(double frequency) {
  char number[FORM_SIZE];
  format_fixed(number, frequency, 8, 2);
  put_slot(SLOT_FN, token_buf[0].data());
  put_slot(SLOT_FN, " \t ");
  put_slot(SLOT_FN, number);
  put_slot(SLOT_FN, " \n");
  say(token_buf[0].data());
  say("  ");
  say(number);
  say(" \n");
}

// Reads data rows up to the "MAX" line, or to the end of the report, which ends the table too.
void read_rows() {
  bool told_full = false;
  while (read_line() && !has_marker("MAX")) {
    if ((!has_marker("E+") && !has_marker("E-")) || !split_data_row()) continue;
    write_row(token_value[3]);
    if (pass_listener != nullptr) pass_listener->eigen_row(token_value[3]);
    if (freq_count < FREQ_CAPACITY) {
      freq_table[freq_count++] = token_value[3];
    } else if (!told_full) {
      told_full = true;
      if (pass_listener != nullptr) pass_listener->frequencies_full(FREQ_CAPACITY);
      say("\n more than 2000 modes: modes past 2000 will have no frequency in the joined tables \n");
    }
  }
}

}  // namespace

void extract_eigenvalues() {
  scan_count = 0;
  while (!eigen_done) {
    if (!find_line_with(EIGEN_TITLE, EIGEN_BOUND)) {
      if (pass_listener != nullptr)
        pass_listener->section(SECTION_EIGEN, input_ended() ? Seen::report_end : Seen::bound, EIGEN_BOUND);
      return;
    }
    read_line();  // the line after the title is not looked at
    read_line();
    if (has_marker("CYCLES")) {
      read_line();
      if (has_marker("NUMBER")) {
        if (pass_listener != nullptr) pass_listener->section(SECTION_EIGEN, Seen::found, EIGEN_BOUND);
        read_rows();
        eigen_done = true;
        close_slot(SLOT_FN);
        return;
      }
    }
    ++scan_count;
    // At the end of the report every later turn would meet the same last line and fail alike.
    if (scan_count >= EIGEN_BOUND || input_ended()) {
      if (pass_listener != nullptr)
        pass_listener->section(SECTION_EIGEN, input_ended() ? Seen::report_end : Seen::bound, EIGEN_BOUND);
      return;
    }
  }
}

void reset_extract() {
  freq_table.fill(0.0);
  freq_count = 0;
  eigen_done = false;
}

}  // namespace modalyx
