// The record buffer of the summaries.
#include "survey/record.h"

#include <array>
#include <cstdarg>
#include <cstring>

#include "extract/number_forms.h"

namespace modalyx {
namespace {

std::array<char, RECORD_SIZE> record;  // the record so far, zero-terminated
std::size_t record_length = 0;

void mark_cut() {
  constexpr char ellipsis[] = "...";
  record_length = record.size() - sizeof ellipsis;
  std::memcpy(record.data() + record_length, ellipsis, sizeof ellipsis);
  record_length += sizeof ellipsis - 1;
}

}  // namespace

void record_clear() {
  record_length = 0;
  record[0] = '\0';
}

void record_put(const char *text) {
  std::size_t length = std::strlen(text);
  if (record_length + length >= record.size()) {
    mark_cut();
    return;
  }
  std::memcpy(record.data() + record_length, text, length + 1);
  record_length += length;
}

// A printf form, checked by the format attribute of its declaration.
void record_printf(const char *format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list arguments;
  va_start(arguments, format);
  std::size_t room = record.size() - record_length;
  int n = std::vsnprintf(record.data() + record_length, room, format, arguments);
  va_end(arguments);
  if (n < 0 || static_cast<std::size_t>(n) >= room)
    mark_cut();
  else
    record_length += static_cast<std::size_t>(n);
}

void record_fixed(double value, int decimals) {
  char number[FORM_SIZE];
  format_fixed(number, value, 0, decimals);
  record_put(number);
}

bool record_write(std::FILE *f) {
  // Whatever stdio holds goes first, so that the record leaves in one write of its own.
  if (std::fflush(f) != 0) return false;
  bool written = std::fwrite(record.data(), 1, record_length, f) == record_length;
  return std::fflush(f) == 0 && written;
}

}  // namespace modalyx
