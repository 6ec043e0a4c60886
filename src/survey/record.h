// One report's record on standard output, made whole in a fixed buffer before one write, so that
// runs started side by side into one pipe never interleave inside a record.
#pragma once

#include <cstddef>
#include <cstdio>

namespace modalyx {

constexpr std::size_t RECORD_SIZE = std::size_t{1} << 17;  // far more than any summary needs

// Empties the record.
void record_clear();

// Appends text; what does not fit is dropped and the record ends in "...".
void record_put(const char *text);

// Appends a printf form.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void record_printf(const char *format, ...);

// Appends a number in the fixed form "%.<decimals>f" of the output files (rounding half away from
// zero on 17 digits, the same on every platform).
void record_fixed(double value, int decimals);

// Writes the record to f with one write and flushes f; false when the write failed.
bool record_write(std::FILE *f);

}  // namespace modalyx
