// Third pass: the effective mass table, title to "TOTAL" line, to "mem.out".
#include "common/mass_row.h"
#include "driver/file_slots.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/listener.h"

namespace modalyx {
namespace {

constexpr long MEM_BOUND = 1000000;  // turns of the title search
constexpr long MEM_LINES = 500;      // lines after the title are copied until this count is passed

// Tells the listener of the line in line_buf, read once, whether a row or not; true when it holds
// "TOTAL", which a row cannot.
bool tell_mem_line(bool copied) {
  MemLine line{line_buf.data(), copied, false, {}, {}};
  line.is_row = read_mass_row(line.text, &line.row, &line.words);
  pass_listener->mem_line(line);
  return !line.is_row && has_marker("TOTAL");
}

}  // namespace

void extract_effective_mass() {
  scan_count = 0;
  // "TOTAL" rows of earlier tables (part definitions, bulk data counts) are passed over: only the
  // "TOTAL" row after the title ends the copy.
  if (!find_line_with(MEM_TITLE, MEM_BOUND)) {
    if (pass_listener != nullptr)
      pass_listener->section(SECTION_MEM, input_ended() ? Seen::report_end : Seen::bound, MEM_BOUND);
  } else {
    if (pass_listener != nullptr) pass_listener->section(SECTION_MEM, Seen::found, MEM_BOUND);
    put_slot(SLOT_MEM, line_buf.data());
    put_slot(SLOT_MEM, " ");
    long copied = 0;
    while (read_line()) {
      echo_line(SLOT_MEM);
      if (pass_listener != nullptr) tell_mem_line(true);
      if (has_marker("TOTAL")) break;
      if (++copied > MEM_LINES) {
        say("\n mem.out: the copy stopped at its limit of 501 lines, before a TOTAL line \n");
        if (pass_listener != nullptr) pass_listener->mem_cut();
        break;
      }
    }
    // The survey counts every row of the table past the copy's limit, to its "TOTAL" line, but no
    // further than the title search's own bound of lines after the title, that line included: a
    // table without TOTAL followed by an endless stream must not hold the run.
    if (copied > MEM_LINES && pass_listener != nullptr) {
      long lines = copied;  // lines read after the title
      bool total = false;
      while (!total && lines < MEM_BOUND && read_line()) {
        ++lines;
        total = tell_mem_line(false);
      }
      if (!total && lines >= MEM_BOUND) pass_listener->mem_bound(MEM_BOUND);
    }
  }
  rewind_input();
}

}  // namespace modalyx
