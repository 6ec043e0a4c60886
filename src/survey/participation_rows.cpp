// The rows of the participation factor table, a line at a time.
#include "survey/participation_rows.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

#include "common/number_forms.h"

namespace modalyx {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// True when word is a whole number: decimal digits and nothing else.
bool whole_number(std::string_view word) { return !word.empty() && std::all_of(word.begin(), word.end(), digit); }

}  // namespace

// The line is parsed into a local row, so *row is written only when the whole line passes; on any
// failure the caller's row is left untouched.
bool read_participation_row(std::string_view line, ParticipationRow *row) {
  ParticipationRow read{};
  std::size_t at = 0;
  std::string_view word = next_word(line, at);
  // The whole-number check must come first: from_chars would accept a leading minus, and would
  // also stop at a dot, taking "12.5" as 12.
  if (!whole_number(word)) return false;
  auto result = std::from_chars(word.data(), word.data() + word.size(), read.mode);
  if (result.ec != std::errc()) return false;  // beyond long long: no mode number
  for (double &factor : read.factors) {
    if (!read_word_number(next_word(line, at), &factor)) return false;
  }
  // An eighth word means the line is not a row.
  if (!next_word(line, at).empty()) return false;
  if (row != nullptr) *row = read;
  return true;
}

bool begins_as_row(std::string_view line) {
  std::size_t at = 0;
  std::string_view word = next_word(line, at);
  double value = 0;
  // Only the first two words are checked, so a line such as "3 1.0 x" still begins as a row.
  return whole_number(word) && read_word_number(next_word(line, at), &value);
}

bool has_spaced_title(std::string_view line) {
  constexpr std::size_t LETTERS = 4;
  // The bound keeps line[at + 6], the fourth letter, in range. Inner gaps must be exactly ' '. The
  // fourth letter may be followed by any space or by the end of the line. A fifth letter is never
  // examined.
  for (std::size_t at = 0; at + 2 * LETTERS - 1 <= line.size(); ++at) {
    if (at > 0 && !is_space(line[at - 1])) continue;
    std::size_t n = 0;
    while (n < LETTERS && capital(line[at + 2 * n]) &&
           (at + 2 * n + 1 == line.size() || is_space(line[at + 2 * n + 1])) &&
           (n + 1 == LETTERS || line[at + 2 * n + 1] == ' '))
      ++n;
    if (n == LETTERS) return true;
  }
  return false;
}

FedLine ParticipationReader::feed(std::string_view line) {
  FedLine fed{ParticipationLine::outside, {}, false};
  switch (state_) {
    // Once the table has ended, every line is reported as outside with table_ended false, so the
    // end is reported only once.
    case State::ended:
      return fed;
    case State::searching:
      if (line.find(PARTICIPATION_TITLE) != std::string_view::npos) {
        state_ = State::reading;
        fed.kind = ParticipationLine::title;
      }
      return fed;
    case State::reading:
      break;
  }
  ++lines_;
  if (line.find(PARTICIPATION_TITLE) != std::string_view::npos) {
    fed.kind = ParticipationLine::title;
  } else if (has_spaced_title(line)) {
    fed.kind = ParticipationLine::next_title;
    state_ = State::ended;
  } else if (read_participation_row(line, &fed.row)) {
    fed.kind = ParticipationLine::row;
    ++rows_;
  } else {
    fed.kind = ParticipationLine::other;
  }
  // The line that reaches the bound keeps its kind. at_bound_ is set only if a next title has not
  // already ended the table.
  if (state_ == State::reading && lines_ >= PARTICIPATION_LINES) {
    state_ = State::ended;
    at_bound_ = true;
  }
  fed.table_ended = state_ == State::ended;
  return fed;
}

}  // namespace modalyx
