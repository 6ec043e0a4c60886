// The block search must give what the plain line-by-line search gives, byte for byte: every output
// file and the console, on fixtures, real reports, the fuzz corpus, generated and crafted reports,
// with each width of its loops over bytes that the processor has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/file_slots.h"
#include "driver/run.h"
#include "extract/line_scan.h"
#include "extract/report_input.h"
#include "extract/wide_scan.h"
#include "report_generator.h"
#include "search_steps.h"
#include "support.h"

using namespace testing_support;

namespace {

// Console and outputs of the passes on one report, run in this process.
std::string run_in_process(const std::string &report, bool block,
                           modalyx::SearchWidth width = modalyx::widest_search_width()) {
  ScratchDir dir;
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path);
  modalyx::block_search = block;
  modalyx::use_search_width(width);
  modalyx::PassRequest request;
  request.name = report;
  testing::internal::CaptureStdout();
  modalyx::run_report_passes(request);
  std::fflush(stdout);
  std::string all = testing::internal::GetCapturedStdout();
  for (const char *name : OUTPUT_NAMES) all += std::string("\n=== ") + name + "\n" + read_file(name);
  std::filesystem::current_path(here);
  modalyx::block_search = true;
  modalyx::use_search_width(modalyx::widest_search_width());
  return all;
}

void expect_same(const std::string &report) {
  std::string plain = run_in_process(report, false);
  for (modalyx::SearchWidth width : search_widths())
    EXPECT_EQ(plain, run_in_process(report, true, width)) << report << ", " << width_name(width);
}

std::vector<std::string> files_in(const std::string &folder) {
  std::vector<std::string> files;
  if (std::filesystem::is_directory(folder))
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md") files.push_back(entry.path().string());
  return files;
}

}  // namespace

TEST(BlockSearch, SameAsPlainOnStoredReports) {
  std::vector<std::string> reports = {source_path("examples/bracket.out")};
  for (const char *folder : {"tests/reports", "fuzz/corpus", "tests/fixtures/fuzz"})
    for (const std::string &file : files_in(source_path(folder))) reports.push_back(file);
  for (const std::string &report : reports) expect_same(report);
}

TEST(BlockSearch, SameAsPlainOnGeneratedReports) {
  ScratchDir dir;
  const ReportShape shapes[] = {
      {3000, 55, false, "MEPF", '\0', 0, 11},  // over a megabyte: lines cross block boundaries
      {200, 40, true, "FPEM", '\0', 0, 12},   {50, 20, false, "MPF", '\0', 0, 13},
      {80, 30, false, "EFPM", 'P', 40, 14},   {80, 0, true, "MEPF", 'M', 2, 15},
  };
  for (const ReportShape &shape : shapes) {
    write_file(dir / "r.out", generate_report(shape).text);
    expect_same(dir / "r.out");
  }
}

// Lines of 198 to 399 characters across the end of the first block, with a title in them.
TEST(BlockSearch, SameAsPlainOnLongLinesAtTheBlockEnd) {
  ScratchDir dir;
  for (std::size_t length : {198, 199, 200, 398, 399}) {
    for (std::size_t before = length - 3; before <= length + 3; ++before) {
      std::string report;
      while (report.size() + 120 < modalyx::BLOCK_CAPACITY - before) report += std::string(119, '-') + "\n";
      report += std::string(modalyx::BLOCK_CAPACITY - before - report.size() - 1, '=') + "\n";
      std::string line = std::string(length, '.');
      line.replace(length > 199 ? 199 - 7 : length - 17, 17, "E F F E C T I V E");
      report += line + "\n" + line + "\n CENTER OF MASS\n";
      write_file(dir / "r.out", report);
      expect_same(dir / "r.out");
    }
  }
}

// Text dense in the titles' first two bytes (the search's linear way), with titles behind zero
// bytes at and after a piece's start, across piece boundaries, and whole.
TEST(BlockSearch, SameAsPlainWhenDenseInFalseCandidates) {
  ScratchDir dir;
  std::string dense;
  while (dense.size() < 2000) dense += "R E P E C E M A ";
  const std::vector<Step> steps = {
      {Step::search_fresh, 0, 100000}, {Step::search_on, 1, 100000}, {Step::rewind, 0, 0},
      {Step::search_fresh, 2, 100000}, {Step::rewind, 0, 0},         {Step::search_fresh, 3, 100000}};
  for (const char *title : {modalyx::EIGEN_TITLE, modalyx::PF_TITLE, modalyx::MEM_TITLE, modalyx::MASS_MARKER}) {
    for (std::size_t zero : {std::size_t{0}, std::size_t{1}, std::size_t{198}, std::size_t{199}, std::size_t{200}}) {
      std::string behind_zero = dense.substr(0, 600);
      behind_zero[zero] = '\0';
      behind_zero.replace(zero + 1, std::strlen(title), title);
      behind_zero.replace(zero + 40, std::strlen(title), title);
      behind_zero.replace((zero / 199 + 1) * 199, std::strlen(title), title);  // the next piece sees it
      std::string across = dense.substr(0, 600);
      across.replace(199 - 3, std::strlen(title), title);
      std::string whole = dense.substr(0, 300);
      whole.replace(250, std::strlen(title), title);
      std::string report;
      for (int i = 0; i < 40; ++i) report += dense.substr(0, 100 + static_cast<std::size_t>(i) * 37) + "\n";
      report += behind_zero + "\n" + across + "\n" + dense + "\n" + whole + "\n" + dense + "\n";
      write_file(dir / "r.out", report);
      expect_same(dir / "r.out");
      for (std::size_t read_size : {std::size_t{97}, modalyx::BLOCK_CAPACITY})
        for (modalyx::SearchWidth width : search_widths())
          EXPECT_EQ(run_steps(dir / "r.out", steps, false, read_size, 7),
                    run_steps(dir / "r.out", steps, true, read_size, 7, width))
              << title << ", zero at " << zero << ", " << width_name(width);
    }
  }
}

// Titles three pieces either side of the real bounds, 1,000,000 and 2,000,000 turns.
TEST(BlockSearch, SameStateAtTheBounds) {
  ScratchDir dir;
  const std::vector<Step> steps = {{Step::search_fresh, 2, 1000000},
                                   {Step::rewind, 0, 0},
                                   {Step::search_fresh, 3, 2000000},
                                   {Step::rewind, 0, 0},
                                   {Step::search_fresh, 2, 1000000},
                                   {Step::search_on, 1, 1000000},
                                   {Step::rewind, 0, 0},
                                   {Step::search_fresh, 3, 2000000}};
  for (long shift : {-3L, -1L, 0L, 1L, 3L}) {
    std::string report;
    report.reserve(4200000);
    for (long piece = 0; piece < 2000010; ++piece) {
      if (piece == 999999 + shift)
        report += "E F F E C T I V E\n";
      else if (piece == 1999999 + shift)
        report += "CENTER OF MASS\n";
      else
        report += " \n";
    }
    report += "P A R T\n";
    write_file(dir / "r.out", report);
    std::string plain = run_steps(dir / "r.out", steps, false, modalyx::BLOCK_CAPACITY, 1000000);
    for (modalyx::SearchWidth width : search_widths())
      EXPECT_EQ(plain, run_steps(dir / "r.out", steps, true, modalyx::BLOCK_CAPACITY, 1000000, width))
          << "shift " << shift << ", " << width_name(width);
  }
}

// Markers next to the 199-character piece boundaries and zero bytes, and lines longer than a block.
TEST(BlockSearch, SameAsPlainOnCraftedReports) {
  const std::string eigen = "R E A L   E I G E N V A L U E S";
  const std::string tail = "\n \n MODE CYCLES\n NUMBER\n 1 1.0 2.0 1.0E+01\n MAX\n P A R T\n h\n 1 E\n \n";
  std::vector<std::string> reports = {
      std::string(190, ' ') + eigen + tail,                 // split by the boundary: not found
      std::string(199, ' ') + eigen + tail,                 // starts the second piece
      std::string(199 - eigen.size(), ' ') + eigen + tail,  // ends the first piece
      std::string(398, '-') + eigen + "  E F F E C T I V E" + tail,
      std::string("ab\0", 3) + eigen + tail + std::string("x\0P A R T\n", 10),  // after a zero byte
      std::string(600000, 'x') + "\n" + eigen + tail,                           // a line longer than a block
      std::string(262143, 'y') + "\n" + eigen + tail,                           // a line ending at the block's end
      std::string(3000000, 'z') + eigen,                                        // no line feed at all
      std::string(199 * 5000, 'w') + eigen + tail,  // a long line ending on a piece boundary
      eigen + tail + " CENTER OF MASS",             // marker on the last line, no line feed
      eigen,                                        // the title is the whole report
      "",
  };
  ScratchDir dir;
  for (const std::string &report : reports) {
    write_file(dir / "r.out", report);
    expect_same(dir / "r.out");
  }
}

namespace {

// Lines of 0 to 5000 characters with zero bytes and carriage returns; titles whole, cut short, at
// and across the 199-character boundary of a piece.
std::string random_report(std::mt19937 &random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Some reports are dense in the first two bytes of the titles, which sends the search its linear way.
  const std::string filler = pick(3) == 0 ? "R E P E C E M A " : "x1.5E+00 TV";
  std::string text;
  int lines = pick(120);
  for (int i = 0; i < lines; ++i) {
    int length = pick(10) == 0 ? pick(5000) : pick(10) == 0 ? 197 + pick(5) : pick(130);
    std::string line;
    while (static_cast<int>(line.size()) < length)
      line += filler[static_cast<std::size_t>(pick(static_cast<int>(filler.size())))];
    if (pick(3) == 0) {
      std::string marker = SEARCHED_MARKERS[pick(SEARCHED_COUNT)];
      if (pick(4) == 0) marker.resize(static_cast<std::size_t>(pick(static_cast<int>(marker.size()))));
      std::size_t at = pick(2) == 0 ? static_cast<std::size_t>(199 - pick(static_cast<int>(marker.size()) + 2))
                                    : static_cast<std::size_t>(pick(length + 1));
      if (at > line.size()) at = line.size();
      line.insert(at, marker);
    }
    if (pick(20) == 0) line.insert(static_cast<std::size_t>(pick(static_cast<int>(line.size()) + 1)), 1, '\0');
    if (pick(10) == 0) line += '\r';
    text += line;
    if (i + 1 < lines || pick(2) == 0) text += '\n';
  }
  return text;
}

std::vector<Step> random_steps(std::mt19937 &random, bool passes_order) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<Step> steps;
  if (passes_order) {
    // As a run does: eigenvalues from the top, participation on from there, then the effective
    // masses and the mass summary each from the top.
    long small = 1 + pick(400);
    steps = {{Step::search_fresh, 0, 2 * small},
             {Step::read, 0, 0},
             {Step::read, 0, 0},
             {Step::search_on, 0, 2 * small},
             {Step::search_fresh, 1, small},
             {Step::read, 0, 0},
             {Step::rewind, 0, 0},
             {Step::search_fresh, 2, small},
             {Step::read, 0, 0},
             {Step::rewind, 0, 0},
             {Step::search_fresh, 3, 2 * small}};
    return steps;
  }
  int count = 5 + pick(40);
  for (int i = 0; i < count; ++i) {
    int kind = pick(10);
    steps.push_back({kind < 4   ? Step::search_fresh
                     : kind < 5 ? Step::search_on
                     : kind < 8 ? Step::read
                                : Step::rewind,
                     pick(SEARCHED_COUNT), 1 + pick(pick(2) == 0 ? 20 : 600)});
  }
  return steps;
}

}  // namespace

// The block search and the plain search given the same steps, with small reads and checkpoints so
// that block ends, checkpoints and the record's frontier fall everywhere.
TEST(BlockSearch, SameStateAfterEveryStep) {
  ScratchDir dir;
  std::mt19937 random(20261211);
  for (int report = 0; report < 400; ++report) {
    write_file(dir / "r.out", random_report(random));
    for (bool passes_order : {true, false}) {
      std::vector<Step> steps = random_steps(random, passes_order);
      for (std::size_t read_size : {std::size_t{97}, std::size_t{1021}, std::size_t{4099}}) {
        long step = report % 2 == 0 ? 7 : 1000000;
        std::string plain = run_steps(dir / "r.out", steps, false, read_size, step);
        for (modalyx::SearchWidth width : search_widths())
          ASSERT_EQ(plain, run_steps(dir / "r.out", steps, true, read_size, step, width))
              << "report " << report << ", read size " << read_size << ", checkpoints " << step << ", "
              << width_name(width);
      }
    }
  }
}

// Where the wide loops split their work: chunks of 64 bytes, loaded 16 or 32 at a time, with the
// candidate's second byte and the anchor looked for in the next load or the next chunk, and
// batches of chunks that hold candidates, which the walk notes with where it stood at each. A
// marker whole, behind a zero byte, cut to its first two bytes, after a batch of rows holding a
// false candidate each, and line feeds (after short and long lines) just before, on and after
// those edges, in the first region of a block and in one that starts behind a found marker.
TEST(BlockSearch, SameOnEveryWidthAcrossChunkEdges) {
  ScratchDir dir;
  const std::vector<Step> steps = {{Step::search_fresh, 0, 100000}, {Step::search_on, 1, 100000},
                                   {Step::search_on, 2, 100000},    {Step::rewind, 0, 0},
                                   {Step::search_fresh, 3, 100000}, {Step::read, 0, 0},
                                   {Step::search_on, 4, 100000},    {Step::rewind, 0, 0},
                                   {Step::search_fresh, 2, 100000}, {Step::rewind, 0, 0},
                                   {Step::search_fresh, 4, 3},      {Step::search_on, 1, 5}};
  enum Variant { whole, behind_zero, first_two_bytes, feed_before, long_line_before, after_candidate_rows };
  std::string candidate_rows;  // 64-byte rows, each with an anchor and a false candidate
  for (int row = 0; row < modalyx::MOST_CANDIDATE_CHUNKS; ++row) candidate_rows += "E T" + std::string(60, 'x') + "\n";
  const std::size_t edges[] = {0, 1, 15, 16, 17, 30, 31, 32, 33, 62, 63, 64, 65, 95, 96, 127, 128, 129};
  // Plain text; text dense in the titles' first two bytes; the same with their rarer bytes, which
  // the quick first look cannot pass over.
  for (const char *filler : {"x", "R E P E C E M A ", "E T R V P T CE "}) {
    auto fill = [&](std::size_t length) {
      std::string text;
      while (text.size() < length) text += filler;
      text.resize(length);
      return text;
    };
    for (const char *marker : SEARCHED_MARKERS) {
      for (Variant variant :
           {whole, behind_zero, first_two_bytes, feed_before, long_line_before, after_candidate_rows}) {
        for (std::size_t at : edges) {
          std::string line = fill(at);  // the marker's text starts at `at` from the line's start
          switch (variant) {
            case whole:
              line += marker;
              break;
            case behind_zero:
              line += marker;
              line[at > 0 ? at - 1 : 0] = '\0';
              break;
            case first_two_bytes:
              line += std::string(marker, 2) + "~" + fill(40) + marker;
              break;
            case feed_before:
              if (at > 0) line[at - 1] = '\n';
              line += marker;
              break;
            case long_line_before:
              line = fill(256 + at) + "\n" + fill(at) + marker;
              break;
            case after_candidate_rows:
              line = candidate_rows + fill(at) + marker;
              break;
          }
          line += fill(30) + "\n";
          // The same line again, so that a second region starts behind the first found marker.
          std::string report = line + line;
          for (const char *title : SEARCHED_MARKERS) report += std::string(title) + "\n";
          write_file(dir / "r.out", report);
          // Short reads with close checkpoints cut the walk often; whole blocks let it run long.
          for (std::size_t read_size : {std::size_t{150}, modalyx::BLOCK_CAPACITY}) {
            long checkpoints = read_size < modalyx::BLOCK_CAPACITY ? 7 : 1000000;
            std::string plain = run_steps(dir / "r.out", steps, false, read_size, checkpoints);
            for (modalyx::SearchWidth width : search_widths())
              ASSERT_EQ(plain, run_steps(dir / "r.out", steps, true, read_size, checkpoints, width))
                  << marker << ", variant " << variant << " at " << at << ", filler \"" << filler << "\", read size "
                  << read_size << ", " << width_name(width);
          }
        }
      }
    }
  }
}

// A test forces each width; one the processor lacks gives the widest it has, never a crash.
TEST(BlockSearch, WidthsAreForcedWithinWhatTheProcessorHas) {
  modalyx::SearchWidth widest = modalyx::widest_search_width();
  EXPECT_EQ(modalyx::SearchWidth::portable, modalyx::use_search_width(modalyx::SearchWidth::portable));
  EXPECT_EQ(widest, modalyx::use_search_width(modalyx::SearchWidth::avx2));
#if defined(__x86_64__)
  EXPECT_EQ(modalyx::SearchWidth::sse2, modalyx::use_search_width(modalyx::SearchWidth::sse2));
  EXPECT_LE(modalyx::SearchWidth::sse2, widest);  // every x86-64 processor has SSE2
#endif
  modalyx::use_search_width(widest);
  RecordProperty("widest", width_name(widest));
}
