// Reading numbers from report words and writing them in the program's fixed output forms.
// The forms are computed here, not by the C library, so that they are the same on every platform:
// rounding is half away from zero on the number's 17-significant-digit decimal form, and exponents
// have three digits.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace modalyx {

constexpr int FORM_SIZE = 400;  // room for any double in any form used here, with the zero

// A figure that is not known (no such row, no finite share): NaN, which every form prints as
// unknown ("null" in JSON, an empty CSV field).
constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

// White space as the C locale has it: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// True when p ends a word: white space or the end of the text follows. False for nullptr, so that
// ends_word(read_number(...)) tells whether a whole word read as a number.
constexpr bool ends_word(const char *p) { return p != nullptr && (*p == '\0' || is_space(*p)); }

// Reads a decimal number at the start of s (after white space): optional sign, digits with an
// optional fraction, and an optional exponent (E or e, and D or d when fortran_exponent is set).
// Returns the end of the number, or nullptr when s does not start with one. Overflow gives an
// infinity and underflow a zero, with the number's sign.
const char *read_number(const char *s, double *value, bool fortran_exponent);

// The value of a word that is wholly a decimal number as read_number reads it, without D exponents
// and without white space around it; false for anything else ("1.5E-", "6.0D-02", "inf", "0x10",
// "5.0E-02-6.0E-02"). The word need not end in a zero.
bool read_word_number(std::string_view word, double *value);

// The next word of text from at on, at moved past it; an empty view at the end. Words are apart by
// white space (is_space).
inline std::string_view next_word(std::string_view text, std::size_t &at) {
  while (at < text.size() && is_space(text[at])) ++at;
  std::size_t start = at;
  while (at < text.size() && !is_space(text[at])) ++at;
  return text.substr(start, at - start);
}

// The numeric value of a report word: the longest leading decimal number (exponent letters E, e,
// D, d), or 0 when the word does not begin with one.
double word_number(const char *word);

// Reads a whole number (optional sign, decimal digits) at the start of s after white space;
// values beyond the range of long long are clamped to it. Returns the end, or nullptr.
const char *read_whole(const char *s, long long *value);

// "%<width>.<decimals>lf": fixed point. Returns the length written to out (FORM_SIZE bytes).
int format_fixed(char *out, double value, int width, int decimals);

// "%<width>.<decimals>e" with a three-digit exponent: 3.8600e+000.
int format_exp(char *out, double value, int width, int decimals);

// The shortest decimal form that reads back as the same double ("0.1", "1e-05", "386.04"), with
// "." as the decimal point whatever the locale; "nan", "inf", "-inf" as they are. At most size - 1
// characters (size of 32 holds any double). Returns the length written.
int format_shortest(char *out, std::size_t size, double value);

// "%ld".
int format_whole(char *out, long long value);

// The 17 significant decimal digits of |value| (correctly rounded) and the decimal exponent of
// the first: |value| is about d0.d1d2...d16 times ten to the exponent. Zero gives all zeros and 0.
void decimal_digits(double value, char digits[17], int *exponent);

}  // namespace modalyx
