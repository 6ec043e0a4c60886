// The summary as JSON Lines (one object per report and line) and as CSV rows: the same figures as
// the text, numbers in the shortest form that reads back as the same double, unknown as null in
// JSON and as an empty field in CSV.
#include <cmath>
#include <cstring>

#include "extract/number_forms.h"
#include "survey/record.h"
#include "survey/summaries.h"
#include "survey/survey.h"

namespace modalyx {
namespace {

// The length of the UTF-8 sequence at p when it is a valid one, else 0.
int utf8_length(const unsigned char *p) {
  int n = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || (n == 2 && p[0] < 0xC2) || (n == 4 && p[0] > 0xF4)) return 0;
  for (int i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF are no valid UTF-8.
  if (n == 3 && ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0))) return 0;
  if (n == 4 && ((p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] >= 0x90))) return 0;
  return n;
}

// A JSON string. A byte that is no part of valid UTF-8 is taken as the Latin-1 letter of that
// value, so that a name in a legacy code page still reads as JSON and mostly as it was meant.
void json_string(const char *text) {
  record_put("\"");
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    int n = utf8_length(p);
    char piece[8] = {};
    if (*p == '"' || *p == '\\') {
      piece[0] = '\\';
      piece[1] = static_cast<char>(*p);
      n = 1;
    } else if (*p == '\n') {
      std::memcpy(piece, "\\n", 3);
    } else if (*p == '\t') {
      std::memcpy(piece, "\\t", 3);
    } else if (*p < 0x20 || *p == 0x7F || n == 0) {
      std::snprintf(piece, sizeof piece, "\\u%04x", *p);
      n = 1;
    } else {
      std::memcpy(piece, p, static_cast<std::size_t>(n));
    }
    record_put(piece);
    p += n;
  }
  record_put("\"");
}

void json_number(double value) {
  if (!std::isfinite(value)) {
    record_put("null");
    return;
  }
  char number[32];
  format_shortest(number, sizeof number, value);
  record_put(number);
}

void json_direction(int k) {
  const direction_figures &d = directions[static_cast<std::size_t>(k)];
  record_printf("\"T%d\":{\"percent\":", k + 1);
  json_number(d.percent);
  record_put(",\"mass_lbm\":");
  json_number(d.mass_lbm);
  record_put(",\"criterion_mode\":");
  if (d.criterion_mode != 0)
    record_printf("%lld", d.criterion_mode);
  else
    record_put("null");
  record_put(",\"criterion_hz\":");
  json_number(d.criterion_hz);
  record_put(",\"main_modes\":[");
  for (int i = 0; i < d.main_count; ++i) {
    const main_mode &m = d.main[static_cast<std::size_t>(i)];
    record_printf("%s{\"mode\":%lld,\"hz\":", i > 0 ? "," : "", m.mode);
    json_number(m.hz);
    record_put(",\"percent\":");
    json_number(m.percent);
    record_put("}");
  }
  record_put("]}");
}

// A CSV field, quoted when it holds a comma, a quote or a line end (quotes doubled).
void csv_text(const char *text) {
  if (std::strpbrk(text, ",\"\r\n") == nullptr) {
    record_put(text);
    return;
  }
  record_put("\"");
  for (const char *p = text; *p != '\0'; ++p) {
    const char one[2] = {*p, '\0'};
    record_put(*p == '"' ? "\"\"" : one);
  }
  record_put("\"");
}

void csv_number(double value) {
  record_put(",");
  if (!std::isfinite(value)) return;
  char number[32];
  format_shortest(number, sizeof number, value);
  record_put(number);
}

void csv_whole(long long value, bool known) {
  record_put(",");
  if (known) record_printf("%lld", value);
}

}  // namespace

void json_summary(const char *report, const char *folder, const char *status) {
  constexpr double NONE = NAN;
  bool done = survey_done;
  record_put("{\"report\":");
  json_string(report);
  record_put(",\"folder\":");
  json_string(*folder != '\0' ? folder : ".");
  record_printf(",\"status\":\"%s\",\"modes\":", status);
  if (done)
    record_printf("%lld,\"effective_mass_rows\":%lld", eigen_rows, mem_rows);
  else
    record_put("null,\"effective_mass_rows\":null");
  record_put(",\"first_hz\":");
  json_number(done ? first_hz : NONE);
  record_put(",\"last_hz\":");
  json_number(done ? last_hz : NONE);
  record_put(",\"mass_lbm\":");
  json_number(done ? mass_lbm : NONE);
  record_put(",\"criterion_percent\":");
  json_number(criterion);
  record_put(",\"directions\":");
  if (done) {
    record_put("{");
    for (int k = 0; k < DIRECTIONS; ++k) {
      if (k > 0) record_put(",");
      json_direction(k);
    }
    record_put("}");
  } else {
    record_put("null");
  }
  record_put(",\"notes\":[");
  for (int i = 0; done && i < note_count; ++i) {
    if (i > 0) record_put(",");
    json_string(notes[static_cast<std::size_t>(i)].data());
  }
  record_put("]}\n");
}

void csv_header() {
  record_put("report,folder,status,modes,effective_mass_rows,first_hz,last_hz,mass_lbm,criterion_percent");
  for (int k = 1; k <= DIRECTIONS; ++k) record_printf(",t%d_percent,t%d_criterion_mode,t%d_criterion_hz", k, k, k);
  record_put("\n");
}

void csv_summary(const char *report, const char *folder, const char *status) {
  constexpr double NONE = NAN;
  bool done = survey_done;
  csv_text(report);
  record_put(",");
  csv_text(*folder != '\0' ? folder : ".");
  record_printf(",%s", status);
  csv_whole(eigen_rows, done);
  csv_whole(mem_rows, done);
  csv_number(done ? first_hz : NONE);
  csv_number(done ? last_hz : NONE);
  csv_number(done ? mass_lbm : NONE);
  csv_number(criterion);
  for (const direction_figures &d : directions) {
    csv_number(done ? d.percent : NONE);
    csv_whole(d.criterion_mode, done && d.criterion_mode != 0);
    csv_number(done ? d.criterion_hz : NONE);
  }
  record_put("\n");
}

}  // namespace modalyx
