// After the passes, for a listener: the tables of a further subcase. The passes read the first
// eigenvalue, participation and effective-mass table and stop; a report of several subcases
// prints a set of tables for each, which would otherwise go unread without a word.
#include <climits>
#include <string>

#include "common/number_forms.h"
#include "extract/extract.h"
#include "extract/line_scan.h"
#include "extract/listener.h"

namespace modalyx {
namespace {

constexpr long WHOLE_REPORT = LONG_MAX;  // a further subcase may stand anywhere after the first
constexpr int FIRST_ROW_REACH = 8;       // lines after a title within which its first row stands

// What follows a title in line_buf: the table's first row, another title, or neither.
enum class After { first_mode, later_mode, title, nothing };

// A table row starts with its mode number, then a number (a page heading, "1    BRACKET ...", has
// none in word 2); *mode is that number.
bool table_row(long long *mode) {
  const char *p = line_buf.data();
  while (is_space(*p)) ++p;
  const char *end = read_whole(p, mode);
  if (!ends_word(end)) return false;
  while (is_space(*end)) ++end;
  double value = 0;
  return read_number(end, &value, true) != nullptr;
}

// A table that starts at mode 1 is a table of its own; a page of a long table goes on from a later
// mode, whether or not its title says "(CONTINUED)". With headed, as the eigenvalue pass reads a
// table, only one whose second and third lines hold "CYCLES" and "NUMBER" counts: a table of
// another layout is none that pass would read.
After look_after_title(const char *title, bool headed) {
  for (int i = 0; i < FIRST_ROW_REACH && read_line(); ++i) {
    if (has_marker(title)) return After::title;
    if (headed && ((i == 1 && !has_marker("CYCLES")) || (i == 2 && !has_marker("NUMBER")))) return After::nothing;
    long long mode = 0;
    if ((has_marker("E+") || has_marker("E-")) && table_row(&mode))
      return mode == 1 ? After::first_mode : After::later_mode;
  }
  return After::nothing;
}

// The tables under the title in the whole report: titles whose first row is mode 1 (for the
// eigenvalue title, under the headings its pass reads by).
int count_tables(const char *title, bool headed = false) {
  rewind_input();
  scan_count = 0;
  int tables = 0;
  bool at_title = find_line_with(title, WHOLE_REPORT);
  while (at_title) {
    bool continued = has_marker("(CONTINUED)");
    After after = look_after_title(title, headed);
    if (after == After::first_mode && !continued) ++tables;
    // At the end of the report the search would meet the last line, a title, again and again.
    at_title = after == After::title || (!input_ended() && find_line_with(title, WHOLE_REPORT));
  }
  return tables;
}

void note_tables(int tables, const char *kind) {
  if (tables < 2) return;
  pass_listener->note(
      ("the report holds " + std::to_string(tables) + " " + kind + " tables (one per subcase); only the first was read")
          .c_str());
}

}  // namespace

void note_later_tables() {
  if (pass_listener == nullptr) return;
  // Each subcase prints its eigenvalue table: the whole report is searched once for those, and
  // for the other two titles only when there is a further subcase.
  int eigen = count_tables(EIGEN_TITLE, true);
  note_tables(eigen, "eigenvalue");
  if (eigen > 1) {
    note_tables(count_tables(PF_TITLE), "participation factor");
    note_tables(count_tables(MEM_TITLE), "effective mass");
  }
  rewind_input();
}

}  // namespace modalyx
