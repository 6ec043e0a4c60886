#include "survey/svg_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_forms.h"
#include "common/text_forms.h"

namespace modalyx {

namespace {

constexpr const char *PREFIXES[] = {"", " k", " M", " G", " T"};

std::string fixed_form(double value, int decimals) {
  char number[FORM_SIZE];
  format_fixed(number, value, 0, decimals);
  return number;
}

}  // namespace

std::string decade_label(int power) {
  if (power < 0) return fixed_form(std::pow(10.0, power), -power);
  int group = std::min(power / 3, 4);
  return fixed_form(std::pow(10.0, power - 3 * group), 0) + PREFIXES[group];
}

std::string linear_tick_label(double hz, double low, double high, double step, int decimals) {
  double most = std::fmax(std::fabs(low), std::fabs(high));
  int group = most >= 1000 ? std::min(static_cast<int>(std::floor(std::log10(most) / 3)), 4) : 0;
  if (group == 0 || hz == 0) return fixed_form(hz, hz == 0 ? 0 : decimals);
  double unit = std::pow(10.0, 3 * group);
  int unit_decimals = -static_cast<int>(std::floor(std::log10(step / unit) + 1e-9));
  return fixed_form(hz / unit, unit_decimals > 0 ? unit_decimals : 0) + PREFIXES[group];
}

void put_svg_coordinate(std::string &sink, double value) {
  auto tenths = static_cast<long>(std::lround(value * 10));
  if (tenths < 0) {
    sink += "-";
    tenths = -tenths;
  }
  sink += std::to_string(tenths / 10);
  if (tenths % 10 != 0) sink += "." + std::to_string(tenths % 10);
}

void put_svg_text(std::string &sink, std::string_view raw) {
  constexpr const char *REPLACEMENT = "\xef\xbf\xbd";
  std::string text = readable_utf8(raw);
  for (std::size_t at = 0; at < text.size();) {
    auto c = static_cast<unsigned char>(text[at]);
    std::size_t n = utf8_length(text, at);
    if (c == '&')
      sink += "&amp;";
    else if (c == '<')
      sink += "&lt;";
    else if (c == '>')
      sink += "&gt;";
    else if (c == '"')
      sink += "&quot;";
    else if (c == '\'')
      sink += "&apos;";
    else if (c < 0x20 || c == 0x7f || text.compare(at, n, "\xef\xbf\xbe") == 0 ||
             text.compare(at, n, "\xef\xbf\xbf") == 0)
      sink += REPLACEMENT;
    else
      sink.append(text, at, n);
    at += n;
  }
}

FrequencyAxis frequency_axis(double low, double high, double low_positive) {
  FrequencyAxis axis;
  axis.log = std::isfinite(low_positive) && high / low_positive >= 10;
  if (axis.log) {
    axis.low = std::pow(10.0, std::floor(std::log10(low_positive)));
    axis.high = std::pow(10.0, std::ceil(std::log10(high)));
    return axis;
  }
  if (!std::isfinite(low)) {
    low = 0;
    high = 1;
  } else if (!(high - low > 1e-9 * std::fabs(high))) {
    double half = low != 0 ? std::fabs(low) * 0.1 : 1;
    low -= half;
    high += half;
  }
  axis.step = nice_axis_step(high - low, 8, &axis.decimals);
  axis.low = std::floor(low / axis.step) * axis.step;
  axis.high = std::ceil(high / axis.step) * axis.step;
  if (!(axis.high > axis.low)) axis.high = axis.low + axis.step;
  return axis;
}

double nice_axis_step(double span, int parts, int *decimals) {
  double rough = span / parts;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {2.0, 5.0, 10.0})
    if (step < rough) step = power * factor;
  int digits = -static_cast<int>(std::floor(std::log10(step) + 1e-9));
  *decimals = digits > 0 ? digits : 0;
  return step;
}

}  // namespace modalyx
