// Number reading and the fixed output forms.
#include "common/number_forms.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace modalyx {
namespace {

constexpr int SIG_DIGITS = 17;         // enough to tell every double from its neighbours
constexpr int NUMBER_COPY_SIZE = 512;  // a number span longer than any line the program reads

// Numbers of at most EXACT_DIGITS digits are below 2^53, and the powers of ten up to 10^22 are
// doubles exactly: such a number times or over such a power is rounded once.
constexpr int EXACT_DIGITS = 15;
constexpr long MOST_EXACT_POWER = 22;
constexpr std::array<double, MOST_EXACT_POWER + 1> EXACT_POWERS = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Adds one unit at the last of the n digits; returns true when the carry ran out of the first.
bool round_up(char *digits, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

int pad_left(char *out, const char *body, int length, int width) {
  int pad = width > length ? width - length : 0;
  std::memset(out, ' ', static_cast<std::size_t>(pad));
  std::memcpy(out + pad, body, static_cast<std::size_t>(length));
  out[pad + length] = '\0';
  return pad + length;
}

// "inf", "-inf" or "nan", as the C library prints them.
int format_special(char *out, double value, int width) {
  const char *text = std::isnan(value) ? "nan" : std::signbit(value) ? "-inf" : "inf";
  return pad_left(out, text, static_cast<int>(std::strlen(text)), width);
}

}  // namespace

void decimal_digits(double value, char digits[17], int *exponent) {
  std::memset(digits, '0', SIG_DIGITS);
  *exponent = 0;
  double a = std::fabs(value);
  if (a == 0 || !std::isfinite(a)) return;
  // "d.dddddddddddddddde+XX", correctly rounded: the digits, then the exponent.
  std::array<char, 40> text{};
  auto written =
      std::to_chars(text.data(), text.data() + text.size(), a, std::chars_format::scientific, SIG_DIGITS - 1);
  digits[0] = text[0];
  std::memcpy(digits + 1, text.data() + 2, SIG_DIGITS - 1);
  const char *e = text.data() + 2 + (SIG_DIGITS - 1);  // at the 'e'
  const char *sign = e + 1;
  std::from_chars(sign + 1, written.ptr, *exponent);
  if (*sign == '-') *exponent = -*exponent;
}

int format_fixed(char *out, double value, int width, int decimals) {
  if (!std::isfinite(value)) return format_special(out, value, width);
  char d[SIG_DIGITS];
  int x = 0;
  decimal_digits(value, d, &x);
  if (value == 0) x = 0;

  // Digits for the places 10^hi down to 10^-decimals, plus one spare place in front for a carry.
  int hi = x > 0 ? x : 0;
  int count = hi + 1 + decimals;
  if (count > FORM_SIZE - 8) count = FORM_SIZE - 8;  // cannot happen for a double and four decimals
  char places[FORM_SIZE];
  places[0] = '0';
  for (int k = 0; k < count; ++k) {
    int i = x - (hi - k);  // index in d of the place 10^(hi-k)
    places[k + 1] = (value != 0 && i >= 0 && i < SIG_DIGITS) ? d[i] : '0';
  }
  int first_dropped = x - (hi - count);  // index in d of the place just below the last kept
  if (value != 0 && first_dropped >= 0 && first_dropped < SIG_DIGITS && d[first_dropped] >= '5')
    round_up(places, count + 1);

  char body[FORM_SIZE];
  int n = 0;
  if (std::signbit(value)) body[n++] = '-';
  int int_digits = hi + 1;
  int start = places[0] == '0' ? 1 : 0;  // the spare place shows only when a carry reached it
  for (int k = start; k <= int_digits; ++k) body[n++] = places[k];
  if (decimals > 0) {
    body[n++] = '.';
    for (int k = int_digits + 1; k <= count; ++k) body[n++] = places[k];
  }
  return pad_left(out, body, n, width);
}

int format_exp(char *out, double value, int width, int decimals) {
  if (!std::isfinite(value)) return format_special(out, value, width);
  char d[SIG_DIGITS];
  int x = 0;
  decimal_digits(value, d, &x);
  int sig = std::min(decimals + 1, SIG_DIGITS);  // digits shown
  bool dropped_half = sig < SIG_DIGITS && d[sig] >= '5';
  if (dropped_half && round_up(d, sig)) {
    d[0] = '1';
    ++x;
  }

  char body[FORM_SIZE];
  int n = 0;
  if (std::signbit(value)) body[n++] = '-';
  body[n++] = d[0];
  if (decimals > 0) body[n++] = '.';
  for (int k = 1; k <= decimals; ++k) body[n++] = k < sig ? d[k] : '0';
  body[n++] = 'e';
  body[n++] = x < 0 ? '-' : '+';
  int ax = x < 0 ? -x : x;
  body[n++] = static_cast<char>('0' + ax / 100);
  body[n++] = static_cast<char>('0' + ax / 10 % 10);
  body[n++] = static_cast<char>('0' + ax % 10);
  return pad_left(out, body, n, width);
}

int format_whole(char *out, long long value) {
  char *end = std::to_chars(out, out + FORM_SIZE - 1, value).ptr;
  *end = '\0';
  return static_cast<int>(end - out);
}

namespace {

// The number at the start of s (after white space), each byte taken through at(p): the bytes of a
// text that ends in a zero, or of a word of a given length. read_number tells the rules.
template <class At>
const char *scan_number(const char *s, At at, double *value, bool fortran_exponent) {
  const char *p = s;
  while (is_space(at(p))) ++p;
  bool negative = at(p) == '-';
  if (at(p) == '+' || at(p) == '-') ++p;
  const char *mantissa = p;
  int leading = 0;  // order of magnitude of the first non-zero digit, as a place
  bool seen_nonzero = false;
  int int_digits = 0;
  std::uint64_t digits = 0;  // the digits as one whole number, while they are few enough
  for (; is_digit(at(p)); ++p, ++int_digits) {
    if (*p != '0' && !seen_nonzero) seen_nonzero = true;
    if (seen_nonzero) ++leading;
    if (int_digits < EXACT_DIGITS) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  int frac_digits = 0;
  if (at(p) == '.') {
    for (++p; is_digit(at(p)); ++p, ++frac_digits) {
      if (!seen_nonzero) {
        if (*p != '0')
          seen_nonzero = true;
        else
          --leading;
      }
      if (int_digits + frac_digits < EXACT_DIGITS) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
  }
  if (int_digits + frac_digits == 0) return nullptr;
  const char *end = p;
  long exponent = 0;
  bool fortran = false;
  char letter = at(p);
  if (letter == 'E' || letter == 'e' || (fortran_exponent && (letter == 'D' || letter == 'd'))) {
    const char *q = p + 1;
    bool exp_negative = at(q) == '-';
    if (at(q) == '+' || at(q) == '-') ++q;
    if (is_digit(at(q))) {
      for (; is_digit(at(q)); ++q) exponent = exponent < 100000 ? exponent * 10 + (*q - '0') : exponent;
      if (exp_negative) exponent = -exponent;
      fortran = letter == 'D' || letter == 'd';
      end = q;
    }
  }

  // Few digits and a small power of ten, as report numbers mostly are: both are doubles exactly,
  // so one multiplication or division, rounded once, gives the correctly rounded value, the one
  // the standard conversion below gives, at a fraction of its cost.
  // (Only where arithmetic on doubles is done in doubles, not in wider registers.)
#if FLT_EVAL_METHOD == 0
  long scale = exponent - frac_digits;
  if (int_digits + frac_digits <= EXACT_DIGITS && scale >= -MOST_EXACT_POWER && scale <= MOST_EXACT_POWER) {
    auto m = static_cast<double>(digits);
    double v = scale < 0 ? m / EXACT_POWERS[static_cast<std::size_t>(-scale)]
                         : m * EXACT_POWERS[static_cast<std::size_t>(scale)];
    *value = negative ? -v : v;
    return end;
  }
#endif

  // The span is a plain decimal number now; the standard conversion rounds it correctly and
  // never looks at locale, hex or "inf". Only a D exponent needs a copy with the letter changed.
  std::array<char, NUMBER_COPY_SIZE> copy{};
  const char *first = mantissa;
  const char *last = end;
  if (fortran) {
    auto length = static_cast<std::size_t>(end - mantissa);
    if (length >= copy.size()) length = copy.size() - 1;  // longer than any line read here
    std::memcpy(copy.data(), mantissa, length);
    for (std::size_t i = 0; i < length; ++i)
      if (copy[i] == 'D' || copy[i] == 'd') copy[i] = 'e';
    first = copy.data();
    last = copy.data() + length;
  }
  double v = 0;
  auto result = std::from_chars(first, last, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range)
    v = seen_nonzero && leading - 1 + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  *value = negative ? -v : v;
  return end;
}

}  // namespace

const char *read_number(const char *s, double *value, bool fortran_exponent) {
  return scan_number(
      s, [](const char *p) { return *p; }, value, fortran_exponent);
}

bool read_word_number(std::string_view word, double *value) {
  const char *end = word.data() + word.size();
  double read = 0;
  const char *stop = scan_number(
      word.data(), [end](const char *p) { return p < end ? *p : '\0'; }, &read, false);
  if (word.empty() || is_space(word.front()) || stop != end) return false;
  *value = read;
  return true;
}

double word_number(const char *word) {
  double v = 0;
  return read_number(word, &v, true) != nullptr ? v : 0.0;
}

const char *read_whole(const char *s, long long *value) {
  const char *p = s;
  while (is_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!is_digit(*p)) return nullptr;
  constexpr long long most = std::numeric_limits<long long>::max();
  long long v = 0;
  for (; is_digit(*p); ++p) {
    int digit = *p - '0';
    v = v > (most - digit) / 10 ? most : v * 10 + digit;
  }
  *value = negative ? -v : v;
  return p;
}

int format_shortest(char *out, std::size_t size, double value) {
  if (size == 0) return 0;
  auto written = std::to_chars(out, out + size - 1, value);
  std::size_t length = written.ec == std::errc() ? static_cast<std::size_t>(written.ptr - out) : 0;
  out[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace modalyx
