// Fourth pass: the mass summary from "CENTER OF MASS" on, and the total mass in pounds mass.
#include <cstdio>

#include "driver/file_slots.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/number_forms.h"
#include "survey/survey.h"

namespace modalyx {
namespace {

constexpr long MASS_BOUND = 2000000;  // turns of the marker search
constexpr int MASS_LINES = 5;         // the marker line and the four after it

}  // namespace

void extract_total_mass() {
  scan_count = 0;
  if (!find_line_with(MASS_MARKER, MASS_BOUND)) {
    survey_section(SECTION_MASS, input_ended() ? Seen::report_end : Seen::bound, MASS_BOUND);
    say("\n\n");
    return;
  }
  double mass = 0;
  for (int i = 1; i < MASS_LINES; ++i) {
    // Lines 3 and 4 are the X and Y rows; their masses are read without disturbing token_buf.
    if (i >= 3) {
      bool known = word_value(2, &mass);
      survey_direction_mass(i - 3, known, mass);
    }
    show_line();
    echo_line(SLOT_MASS);
    if (!read_line()) {
      survey_section(SECTION_MASS, Seen::cut, MASS_BOUND);
      say("\n\n mass not found: the report ends inside the mass summary \n\n");
      return;
    }
  }
  show_line();
  echo_line(SLOT_MASS);
  // The Z row gives the total mass. The file takes its second word as the split leaves it (an
  // earlier line's when it has none); the survey only a word of its own.
  bool known = word_value(2, &mass);
  survey_direction_mass(2, known, mass);
  survey_section(SECTION_MASS, Seen::found, MASS_BOUND);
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
}

}  // namespace modalyx
