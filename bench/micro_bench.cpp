// Micro-benchmarks of the search primitive (block and plain) and of the number forms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "driver/file_slots.h"
#include "extract/line_scan.h"
#include "extract/number_forms.h"

namespace {

// About 12 MB of element output with page headings, and no marker.
std::FILE *sample_report() {
  // Built once, on the first call, by a static initialiser: every later call returns the same open
  // temporary file, so each benchmark searches the same bytes.
  static std::FILE *report = [] {
    std::FILE *f = std::tmpfile();
    char line[200];
    for (int e = 1; e <= 100000; ++e) {
      // Every 50th element puts a three-line page heading before its row, so the file holds 2000
      // headings among 100000 rows.
      if (e % 50 == 0) std::fputs(" \n   12/11/26  10:14  NE/NASTRAN VERSION 9.2  PAGE 1\n \n", f);
      std::snprintf(line, sizeof line, "      %8d   CQUAD4   %13.6E  %13.6E  %13.6E  %13.6E  %13.6E  %13.6E\n", e,
                    e * 0.001, -e * 0.0007, e * 0.0003, 1.5, -2.25, e * 0.01);
      std::fputs(line, f);
    }
    return f;
  }();
  return report;
}

// Sets the shared search state for one benchmark, then restores the defaults (block search on,
// widest width) so that the next benchmark starts from them.
void search(benchmark::State &state, bool block, modalyx::SearchWidth width = modalyx::widest_search_width()) {
  modalyx::reset_line_scan();
  modalyx::file_slots[modalyx::SLOT_INPUT] = sample_report();
  modalyx::block_search = block;
  // use_search_width returns the width it actually took; a different one means the width asked for
  // is missing here, so the benchmark is skipped rather than timing another width.
  if (modalyx::use_search_width(width) != width) {
    state.SkipWithError("this processor lacks the width");
    return;
  }
  for (auto _ : state) {
    modalyx::reset_line_scan();  // forget the earlier walk, or the search would go straight to its end
    modalyx::rewind_input();
    modalyx::scan_count = 0;
    // The sample holds no such marker, so each search walks the whole file.
    benchmark::DoNotOptimize(modalyx::find_line_with("E F F E C T I V E", 2000000));
  }
  // Seeking to the end makes ftell give the file's size in bytes; multiplied by the iteration
  // count, this gives the reported throughput.
  std::fseek(sample_report(), 0, SEEK_END);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * std::ftell(sample_report()));
  modalyx::file_slots[modalyx::SLOT_INPUT] = nullptr;
  modalyx::block_search = true;
  modalyx::use_search_width(modalyx::widest_search_width());
}

void BM_BlockSearch(benchmark::State &state) { search(state, true); }
// Each width of the block search's loops over bytes, forced.
void BM_BlockSearchPortable(benchmark::State &state) { search(state, true, modalyx::SearchWidth::portable); }
void BM_BlockSearchSSE2(benchmark::State &state) { search(state, true, modalyx::SearchWidth::sse2); }
void BM_BlockSearchAVX2(benchmark::State &state) { search(state, true, modalyx::SearchWidth::avx2); }
void BM_PlainSearch(benchmark::State &state) { search(state, false); }

void BM_FormatFixed(benchmark::State &state) {
  char out[modalyx::FORM_SIZE];
  double v = 123.456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(modalyx::format_fixed(out, v, 10, 4));
    // Each turn formats a slightly different value rather than one constant.
    v += 0.001;
  }
}

void BM_FormatExp(benchmark::State &state) {
  char out[modalyx::FORM_SIZE];
  double v = 1.23456e-7;
  for (auto _ : state) {
    benchmark::DoNotOptimize(modalyx::format_exp(out, v * 386, 10, 4));
    v *= 1.0001;
  }
}

void BM_ReadNumber(benchmark::State &state) {
  double v = 0;
  // The same text is read on every turn; the number is followed by other text.
  for (auto _ : state) benchmark::DoNotOptimize(modalyx::read_number("  -1.234567E-03 rest", &v, true));
}

}  // namespace

// Each function is registered here, and BENCHMARK_MAIN supplies the main that runs them.
BENCHMARK(BM_BlockSearch);
BENCHMARK(BM_BlockSearchPortable);
BENCHMARK(BM_BlockSearchSSE2);
BENCHMARK(BM_BlockSearchAVX2);
BENCHMARK(BM_PlainSearch);
BENCHMARK(BM_FormatFixed);
BENCHMARK(BM_FormatExp);
BENCHMARK(BM_ReadNumber);
BENCHMARK_MAIN();
