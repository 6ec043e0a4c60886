// The rows of the participation factor table, a line at a time.
#include "survey/participation_rows.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

namespace modalyx {

namespace {

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// The length of a run of digits at s[at].
std::size_t digits(std::string_view s, std::size_t at) {
  std::size_t n = 0;
  while (at + n < s.size() && digit(s[at + n])) ++n;
  return n;
}

// True when word is a whole number: decimal digits and nothing else.
bool whole_number(std::string_view word) { return !word.empty() && digits(word, 0) == word.size(); }

// The value of a word that is wholly a decimal number; false for anything else ("1.5E-",
// "6.0D-02", "inf", "0x10", "5.0E-02-6.0E-02"). Beyond the range of double: an infinity or a zero
// with the number's sign, as the effective-mass rows read it.
bool read_full_number(std::string_view word, double *value) {
  std::size_t at = 0;
  bool negative = false;
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) negative = word[at++] == '-';
  std::size_t start = at;
  std::size_t whole = digits(word, at);
  at += whole;
  std::size_t fraction = 0;
  if (at < word.size() && word[at] == '.') fraction = digits(word, ++at), at += fraction;
  if (whole + fraction == 0) return false;
  std::size_t mantissa_end = at;
  if (at < word.size() && (word[at] == 'E' || word[at] == 'e')) {
    ++at;
    if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
    std::size_t exponent = digits(word, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  if (at != word.size()) return false;
  const char *first = word.data() + start;
  const char *last = word.data() + word.size();
  double v = 0;
  auto result = std::from_chars(first, last, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // The mantissa alone is in range; its exponent tells an overflow from an underflow.
    double mantissa = 0;
    std::from_chars(first, word.data() + mantissa_end, mantissa, std::chars_format::fixed);
    bool exponent_negative = mantissa_end + 1 < word.size() && word[mantissa_end + 1] == '-';
    v = mantissa == 0 || exponent_negative ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  *value = negative ? -v : v;
  return true;
}

// The next word of line from at on, or an empty view at the end.
std::string_view next_word(std::string_view line, std::size_t &at) {
  while (at < line.size() && blank(line[at])) ++at;
  std::size_t start = at;
  while (at < line.size() && !blank(line[at])) ++at;
  return line.substr(start, at - start);
}

}  // namespace

bool read_participation_row(std::string_view line, ParticipationRow *row) {
  ParticipationRow read{};
  std::size_t at = 0;
  std::string_view word = next_word(line, at);
  if (!whole_number(word)) return false;
  auto result = std::from_chars(word.data(), word.data() + word.size(), read.mode);
  if (result.ec != std::errc()) return false;  // beyond long long: no mode number
  for (double &factor : read.factors) {
    if (!read_full_number(next_word(line, at), &factor)) return false;
  }
  if (!next_word(line, at).empty()) return false;
  if (row != nullptr) *row = read;
  return true;
}

bool begins_as_row(std::string_view line) {
  std::size_t at = 0;
  std::string_view word = next_word(line, at);
  double value = 0;
  return whole_number(word) && read_full_number(next_word(line, at), &value);
}

bool has_spaced_title(std::string_view line) {
  constexpr std::size_t LETTERS = 4;
  for (std::size_t at = 0; at + 2 * LETTERS - 1 <= line.size(); ++at) {
    if (at > 0 && !blank(line[at - 1])) continue;
    std::size_t n = 0;
    while (n < LETTERS && capital(line[at + 2 * n]) && (at + 2 * n + 1 == line.size() || blank(line[at + 2 * n + 1])) &&
           (n + 1 == LETTERS || line[at + 2 * n + 1] == ' '))
      ++n;
    if (n == LETTERS) return true;
  }
  return false;
}

FedLine ParticipationReader::feed(std::string_view line) {
  FedLine fed{ParticipationLine::outside, {}, false};
  switch (state_) {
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
  if (state_ == State::reading && lines_ >= PARTICIPATION_LINES) {
    state_ = State::ended;
    at_bound_ = true;
  }
  fed.table_ended = state_ == State::ended;
  return fed;
}

}  // namespace modalyx
