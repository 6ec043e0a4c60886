// Fourth pass: the mass summary from "CENTER OF MASS" on, and the total mass in pounds mass.
#include <cstdio>

#include "driver/file_slots.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/listener.h"
#include "extract/number_forms.h"

namespace modalyx {
namespace {

constexpr long MASS_BOUND = 2000000;  // turns of the marker search
constexpr int MASS_LINES = 5;         // the marker line and the four after it
constexpr int MASS_EXTRA_LINES = 16;  // line pieces the survey may read past them

}  // namespace

void extract_total_mass() {
  scan_count = 0;
  if (!find_line_with(MASS_MARKER, MASS_BOUND)) {
    if (pass_listener != nullptr)
      pass_listener->section(SECTION_MASS, input_ended() ? Seen::report_end : Seen::bound, MASS_BOUND);
    say("\n\n");
    return;
  }
  for (int i = 1; i < MASS_LINES; ++i) {
    if (pass_listener != nullptr) pass_listener->mass_line(line_buf.data());
    show_line();
    echo_line(SLOT_MASS);
    if (!read_line()) {
      if (pass_listener != nullptr) pass_listener->section(SECTION_MASS, Seen::cut, MASS_BOUND);
      say("\n\n mass not found: the report ends inside the mass summary \n\n");
      return;
    }
  }
  show_line();
  echo_line(SLOT_MASS);
  // The fifth line gives the total mass: its second word as the split leaves it (an earlier
  // line's when it has none). The survey reads the direction rows by their labels instead.
  if (pass_listener != nullptr) {
    pass_listener->mass_line(line_buf.data());
    pass_listener->section(SECTION_MASS, Seen::found, MASS_BOUND);
  }
  split_words(5);
  double total_mass = token_value[1] * G_TOTAL;

  char number[FORM_SIZE];
  format_fixed(number, total_mass, 12, 3);
  for (std::FILE *f : {console, file_slots[SLOT_MASS]}) {
    if (f == nullptr) continue;
    std::fputs("\n\n mass = ", f);
    std::fputs(number, f);
    std::fputs(" lbm\n", f);
  }
  say("\n\n");
  // A line longer than a piece shifts the rows past the five lines of the file: the survey may read
  // on, a few lines, for the rows it still lacks. The files are written by then.
  for (int extra = 0;
       extra < MASS_EXTRA_LINES && pass_listener != nullptr && pass_listener->wants_mass_lines() && read_line();
       ++extra)
    pass_listener->mass_line(line_buf.data());
}

}  // namespace modalyx
