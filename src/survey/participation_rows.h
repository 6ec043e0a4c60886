// The rows of the participation factor table, read for the survey and the comparison of two runs
// one line at a time, so that a pass that reads the report anyway can feed it. Unlike the copy to
// "pf.out", which stops at the first line without an "E", the table is read over page headings and
// titles repeated on each page, to the next section's title.
#pragma once

#include <array>
#include <string_view>

#include "common/report_layout.h"

namespace modalyx {

constexpr long PARTICIPATION_LINES = 1000000;  // lines after the title at most

struct ParticipationRow {
  long long mode;
  std::array<double, 6> factors;  // T1 T2 T3 R1 R2 R3
};

enum class ParticipationLine {
  outside,     // before the title, or after the table ended
  title,       // the title, or the title repeated over a following page
  row,         // a row of the table
  other,       // a line of the table that is no row: headings, page headings, blanks, words
  next_title,  // the next section's title: the table ended before this line
};

struct FedLine {
  ParticipationLine kind;
  ParticipationRow row;  // when kind is row
  bool table_ended;      // the table ended at or before this line (told once, on this line)
};

// True when line is a row: exactly seven words, the first a whole number (decimal digits) and the
// others numbers in full (an optional sign, digits with an optional fraction, an optional exponent
// with E or e), each word wholly a number. row gets the values when given.
bool read_participation_row(std::string_view line, ParticipationRow *row);

// True when line begins as a row of the table does: a whole number, then a number in full. A page
// heading's carriage-control "1" is followed by a title, not a number.
bool begins_as_row(std::string_view line);

// True when line holds a letter-spaced title: four or more capital letters in a row, each
// standing alone and one blank apart ("R E A L", "M O D A L").
bool has_spaced_title(std::string_view line);

// Reads the table a line at a time: it looks for the title in every line fed, then takes the rows
// that follow, skipping what is no row, until the next section's title or PARTICIPATION_LINES
// lines after the title. Its search for the title has no bound of its own: the feeding pass's.
class ParticipationReader {
 public:
  FedLine feed(std::string_view line);

  bool found() const { return state_ != State::searching; }
  bool ended() const { return state_ == State::ended; }
  bool ended_at_bound() const { return at_bound_; }  // the table ran to PARTICIPATION_LINES
  long long rows() const { return rows_; }

 private:
  enum class State { searching, reading, ended };
  State state_ = State::searching;
  long lines_ = 0;  // lines fed after the title
  long long rows_ = 0;
  bool at_bound_ = false;
};

}  // namespace modalyx
