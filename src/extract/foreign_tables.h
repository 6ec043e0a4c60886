// The lines and tables of another solver's report as its readers see them. A line is kept up to its
// first FOREIGN_LINE_SIZE - 1 characters in a fixed buffer, whatever its length; the report is read
// in blocks of a fixed size, so that nothing grows with what a line holds. The tables of a frequency
// step are read by one routine for every solver, told by a layout where their forms differ.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "extract/foreign_report.h"

namespace modalyx {

class ReportLines {
 public:
  explicit ReportLines(std::FILE *in);          // read from where in stands
  explicit ReportLines(std::string_view text);  // the text must outlive the reader
  ReportLines(const ReportLines &) = delete;
  ReportLines &operator=(const ReportLines &) = delete;

  // Reads the next line: true with it in text(), false at the end of the report or on a read error.
  bool next();
  // The next call of next() gives the current line again.
  void keep() { kept_ = true; }

  // The current line without its line feed and carriage return, cut to FOREIGN_LINE_SIZE - 1
  // characters and ended by a zero (a zero byte in the line ends it early).
  const char *text() const { return line_.data(); }
  // The line has more than that: something other than blanks beyond the characters kept.
  bool cut_short() const { return cut_short_; }
  // The line ended with a line feed (the report's last line may not, when the report was cut).
  bool terminated() const { return terminated_; }
  long long number() const { return number_; }  // of the current line, from 1
  bool failed() const { return failed_; }       // a read error ended the input

 private:
  bool fill();  // more bytes into the block; false at the end or on an error

  std::FILE *in_ = nullptr;
  std::array<char, std::size_t{1} << 16> block_{};
  const char *data_ = nullptr;  // the bytes not yet looked at are [pos_, end_)
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::array<char, FOREIGN_LINE_SIZE> line_{};
  bool cut_short_ = false;
  bool terminated_ = false;
  bool kept_ = false;
  bool ended_ = false;
  bool failed_ = false;
  long long number_ = 0;
};

// True when line holds title and nothing else but blanks around it.
bool is_title_line(const char *line, const char *title);

// Reads a row of `wholes` whole numbers followed by `numbers` finite decimal numbers (also in
// Fortran's form of an exponent past 99, "1.234567-101"), each a word of its own, and nothing else: the whole numbers
// into whole[], the others into value[]. When label is given, the row starts with it (after blanks) and the words
// follow it.
bool read_row(const char *line, const char *label, int wholes, long long *whole, int numbers, double *value);

// The line holds nothing but blanks.
bool blank_line(const char *line);

// How the effective-mass table ends.
enum class MassEnd {
  total_row,        // CalculiX: "TOTAL" and six sums
  mystran_summary,  // MYSTRAN: a rule, "Sum all modes:", "Total model mass:", "Modes % of total mass*:"
};

// Where one solver's tables differ.
struct ReportLayout {
  ReportKind solver;
  // The tables' titles, each alone on its line; nullptr for a table the solver does not print.
  std::array<const char *, FOREIGN_TABLES> titles;
  int eigen_wholes;   // whole numbers in front of an eigenvalue row: the mode (and an extraction order)
  int eigen_numbers;  // the numbers after them, the eigenvalue first
  int eigen_hz;       // the index among those of the frequency in cycles per unit time
  int cycles_before;  // numbers between the mode and the six values of the other tables (a frequency)
  MassEnd mass_end;
};

// Reads the report's frequency steps and the tables of the chosen one (1-based) from lines.
ForeignReport read_foreign_report(ReportLines &lines, const ReportLayout &layout, int step);

}  // namespace modalyx
