// Fourth pass: the mass summary from "CENTER OF MASS" on, and the total mass in pounds mass.
#include <cstdio>

#include "driver/file_slots.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/number_forms.h"

namespace modalyx {

double total_mass = 0;
std::array<double, 3> direction_mass{};
std::array<bool, 3> direction_known{};
bool mass_found = false;

namespace {

constexpr long MASS_BOUND = 2000000;  // turns of the marker search
constexpr int MASS_LINES = 5;         // the marker line and the four after it

}  // namespace

void extract_total_mass() {
  scan_count = 0;
  if (!find_line_with(MASS_MARKER, MASS_BOUND)) {
    say("\n\n");
    return;
  }
  for (int i = 1; i < MASS_LINES; ++i) {
    // Lines 3 and 4 are the X and Y rows; their masses are read without disturbing token_buf.
    if (i >= 3) direction_known[i - 3] = word_value(2, &direction_mass[i - 3]);
    show_line();
    echo_line(SLOT_MASS);
    if (!read_line()) {
      say("\n\n mass not found: the report ends inside the mass summary \n\n");
      return;
    }
  }
  show_line();
  echo_line(SLOT_MASS);
  split_words(5);
  total_mass = token_value[1] * G_TOTAL;
  mass_found = true;
  direction_mass[2] = token_value[1];  // the Z row is the one the total mass comes from
  direction_known[2] = true;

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
