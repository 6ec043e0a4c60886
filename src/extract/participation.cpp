// Second pass: the participation factor table, from where the eigenvalue pass stopped.
#include <cstdio>

#include "driver/file_slots.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/listener.h"
#include "extract/number_forms.h"

namespace modalyx {
namespace {

constexpr long PF_BOUND = 1000000;  // turns of the title search
constexpr long PF_ROWS = 500;       // the last row number copied; rows are counted from 0

}  // namespace

void extract_participation() {
  say("\n in pf \n");
  scan_count = 0;
  if (!find_line_with(PF_TITLE, PF_BOUND)) {
    if (pass_listener != nullptr)
      pass_listener->section(SECTION_PF, input_ended() ? Seen::report_end : Seen::bound, PF_BOUND);
  } else {
    if (pass_listener != nullptr) pass_listener->section(SECTION_PF, Seen::found, PF_BOUND);
    bool listening = pass_listener != nullptr && pass_listener->wants_pf_lines();
    if (listening) pass_listener->pf_line(line_buf.data());
    show_line();
    echo_line(SLOT_PF);
    // The column heading is not copied.
    if (read_line() && listening) pass_listener->pf_line(line_buf.data());
    for (long jj = 0; jj <= PF_ROWS; ++jj) {
      // The end of the report ends the table: the last line is never copied again.
      if (!read_line()) break;
      if (listening) pass_listener->pf_line(line_buf.data());
      char count[FORM_SIZE];
      format_whole(count, jj);
      say(" jj=");
      say(count);
      say("\n");
      if (!has_marker("E")) break;
      echo_line(SLOT_PF);
      if (pass_listener != nullptr) pass_listener->pf_line_copied(line_buf.data());
      show_line();
      if (jj == PF_ROWS) {
        // The table may go on: say once that the file holds only its first rows.
        say("\n pf.out: the copy stopped at its limit of 501 rows \n");
        if (pass_listener != nullptr) pass_listener->pf_cut();
      }
    }
    // The listener reads the table on over its pages, past the line that ended the copy.
    while (listening && pass_listener->wants_pf_lines() && read_line()) pass_listener->pf_line(line_buf.data());
  }
  rewind_input();
}

}  // namespace modalyx
