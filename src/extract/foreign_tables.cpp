#include "extract/foreign_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "common/number_forms.h"

namespace modalyx {
namespace {

// Blanks as the reports pad their lines: blank, tab and carriage return.
bool is_pad(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const char *skip_blanks(const char *p) {
  while (*p != '\0' && is_space(*p)) ++p;
  return p;
}

}  // namespace

ReportLines::ReportLines(std::FILE *in) : in_(in), data_(block_.data()) {}

ReportLines::ReportLines(std::string_view text) : data_(text.data()), end_(text.size()) {}

bool ReportLines::fill() {
  if (in_ == nullptr || ended_) return false;
  std::size_t got = std::fread(block_.data(), 1, block_.size(), in_);
  if (got == 0) {
    ended_ = true;
    failed_ = std::ferror(in_) != 0;
    return false;
  }
  pos_ = 0;
  end_ = got;
  return true;
}

bool ReportLines::next() {
  if (kept_) {
    kept_ = false;
    return number_ > 0;
  }
  std::size_t length = 0;
  bool any = false;
  cut_short_ = false;
  terminated_ = false;
  for (;;) {
    if (pos_ == end_ && !fill()) break;
    any = true;
    const char *from = data_ + pos_;
    const auto *feed = static_cast<const char *>(std::memchr(from, '\n', end_ - pos_));
    std::size_t span = feed != nullptr ? static_cast<std::size_t>(feed - from) : end_ - pos_;
    std::size_t room = line_.size() - 1 - length;
    std::size_t take = span < room ? span : room;
    std::memcpy(line_.data() + length, from, take);
    length += take;
    for (std::size_t i = take; i < span && !cut_short_; ++i) cut_short_ = !is_pad(from[i]);
    pos_ += span;
    if (feed != nullptr) {
      ++pos_;
      terminated_ = true;
      break;
    }
  }
  if (!any) {
    line_[0] = '\0';
    return false;
  }
  while (length > 0 && line_[length - 1] == '\r') --length;
  line_[length] = '\0';
  ++number_;
  return true;
}

bool blank_line(const char *line) { return *skip_blanks(line) == '\0'; }

bool is_title_line(const char *line, const char *title) {
  const char *p = skip_blanks(line);
  std::size_t n = std::strlen(title);
  return std::strncmp(p, title, n) == 0 && blank_line(p + n);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number as the solvers print it: read_number's forms, and also Fortran's form of an exponent past
// 99, three digits with its sign but without the letter ("1.234567-101"). Returns the end, or nullptr.
const char *read_value(const char *s, double *value) {
  const char *start = skip_blanks(s);
  const char *end = read_number(start, value, false);
  if (end == nullptr || (*end != '+' && *end != '-')) return end;
  if (!(is_digit(end[1]) && is_digit(end[2]) && is_digit(end[3]) && ends_word(end + 4))) return end;
  auto length = static_cast<std::size_t>(end - start);
  std::string_view mantissa(start, length);
  if (mantissa.find('.') == std::string_view::npos || mantissa.find_first_of("eE") != std::string_view::npos)
    return end;
  std::array<char, FOREIGN_LINE_SIZE + 8> text{};
  if (length + 5 >= text.size()) return end;
  std::memcpy(text.data(), start, length);
  text[length] = 'E';
  std::memcpy(text.data() + length + 1, end, 4);
  read_number(text.data(), value, false);
  return end + 4;
}

}  // namespace

bool read_row(const char *line, const char *label, int wholes, long long *whole, int numbers, double *value) {
  const char *p = skip_blanks(line);
  if (label != nullptr) {
    std::size_t n = std::strlen(label);
    if (std::strncmp(p, label, n) != 0) return false;
    p += n;
  }
  for (int i = 0; i < wholes; ++i) {
    p = read_whole(p, &whole[i]);
    if (!ends_word(p)) return false;
  }
  for (int i = 0; i < numbers; ++i) {
    p = read_value(p, &value[i]);
    if (!ends_word(p) || !std::isfinite(value[i])) return false;
  }
  return blank_line(p);
}

namespace {

constexpr int MOST_NUMBERS = 8;  // numbers of the widest row read: MYSTRAN's cycles and six values

// One row of the eigenvalue table.
struct EigenRow {
  long long mode;
  double eigenvalue;
  double hz;
};

// One row of the participation or effective-mass table.
struct ColumnsRow {
  long long mode;
  double hz;  // the row's own frequency (MYSTRAN prints one); NaN without
  ForeignColumns values;
};

// The step's tables as read, before they are joined by mode.
struct StepTables {
  std::vector<EigenRow> eigen;
  std::vector<ColumnsRow> factors;
  std::vector<ColumnsRow> masses;
  std::array<int, FOREIGN_COLUMNS> value_ends{};  // where the summary rows' values end, for the shares
  bool value_ends_known = false;
};

constexpr const char *SUM_LABEL = "Sum all modes:";
constexpr const char *TOTAL_MASS_LABEL = "Total model mass:";
constexpr const char *PERCENT_LABEL = "Modes % of total mass";

// The table whose title the line is, or -1.
int title_of(const ReportLayout &layout, const ReportLines &lines) {
  if (lines.cut_short()) return -1;
  for (int t = 0; t < FOREIGN_TABLES; ++t) {
    const char *title = layout.titles[static_cast<std::size_t>(t)];
    if (title != nullptr && is_title_line(lines.text(), title)) return t;
  }
  return -1;
}

// A line of nothing but dashes and blanks, with dashes: the rule above MYSTRAN's sums.
bool rule_line(const char *line) {
  bool dash = false;
  for (const char *p = line; *p != '\0'; ++p) {
    if (*p == '-')
      dash = true;
    else if (*p != ' ' && *p != '\t')
      return false;
  }
  return dash;
}

// The columns where the six values after label end, in a row that read_row has accepted.
void value_ends(const char *line, const char *label, std::array<int, FOREIGN_COLUMNS> &ends) {
  const char *p = std::strstr(line, label) + std::strlen(label);
  for (int &end : ends) {
    while (is_space(*p)) ++p;
    while (*p != '\0' && !is_space(*p)) ++p;
    end = static_cast<int>(p - line);
  }
}

// MYSTRAN's shares: after the label and its colon, words "<number>%" each ending where one of the
// columns' values end; a column without mass has none. Nothing is taken from a row that has a word of
// another form or one that stands under no column.
void read_percent_row(const char *line, const StepTables &tables, ForeignReport &report) {
  if (!tables.value_ends_known) return;
  const char *p = std::strstr(line, PERCENT_LABEL);
  p = p == nullptr ? nullptr : std::strchr(p, ':');
  if (p == nullptr) return;
  std::array<std::optional<double>, FOREIGN_COLUMNS> percent{};
  for (++p;;) {
    while (is_space(*p)) ++p;
    if (*p == '\0') break;
    double value = 0;
    const char *end = read_number(p, &value, false);
    if (end == nullptr || *end != '%' || !ends_word(end + 1) || !std::isfinite(value)) return;
    int column = -1;
    for (int k = 0; k < FOREIGN_COLUMNS; ++k)
      if (tables.value_ends[static_cast<std::size_t>(k)] == end + 1 - line) column = k;
    if (column < 0 || percent[static_cast<std::size_t>(column)]) return;
    percent[static_cast<std::size_t>(column)] = value;
    p = end + 1;
  }
  report.percent = percent;
}

// Reads one table after its title line. The lines before its first row are headings; the table
// ends at its end line (a blank line after the rows; the effective-mass table's sums; the one row of
// the reference). A title before any row ends it empty; the report's end, the bound, a row out of
// order or another line ends it as cut, and the first such cut is kept in the report.
class TableReader {
 public:
  TableReader(ReportLines &lines, const ReportLayout &layout, StepTables &tables, ForeignReport &report)
      : lines_(lines), layout_(layout), tables_(tables), report_(report) {}

  void read(ForeignTable table) {
    table_ = table;
    started_ = false;
    summary_ = false;
    last_mode_ = 0;
    for (long taken = 0;; ++taken) {
      if (taken == FOREIGN_TABLE_LINES) return cut(CutReason::line_bound);
      if (!lines_.next()) return cut(lines_.failed() ? CutReason::read_failed : CutReason::report_ended);
      if (title_of(layout_, lines_) >= 0) {
        lines_.keep();
        if (started_) cut(CutReason::unexpected_line);
        return;
      }
      if (!lines_.terminated()) return cut(CutReason::report_ended);
      Step step = take_line();
      if (step == Step::done) return;
      if (step == Step::wrong) return cut(CutReason::unexpected_line);
      if (step == Step::disorder) return cut(CutReason::out_of_order);
    }
  }

 private:
  enum class Step { go_on, done, wrong, disorder };

  void cut(CutReason why) {
    if (!report_.cut) report_.cut = ForeignCut{table_, why, lines_.number()};
  }

  // A row's mode must be above the row before's.
  Step add_mode(long long mode) {
    if (started_ && mode <= last_mode_) return Step::disorder;
    started_ = true;
    last_mode_ = mode;
    return Step::go_on;
  }

  Step take_line() {
    const char *line = lines_.text();
    if (lines_.cut_short()) return Step::wrong;
    switch (table_) {
      case ForeignTable::eigenvalues:
        return eigen_line(line);
      case ForeignTable::participation:
        return columns_line(line, tables_.factors);
      case ForeignTable::effective_mass:
        return mass_line(line);
      case ForeignTable::reference:
        break;
    }
    ForeignColumns values{};
    if (!read_row(line, nullptr, 0, nullptr, FOREIGN_COLUMNS, values.data())) return other_line(line);
    report_.reference = values;
    return Step::done;
  }

  // A line that is neither a row nor the table's end: a heading before the first row (which never
  // starts with a number, so that a row of another form is not passed over), else out of place.
  Step other_line(const char *line) const {
    if (started_) return Step::wrong;
    char c = *skip_blanks(line);
    bool number = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    return number ? Step::wrong : Step::go_on;
  }

  Step eigen_line(const char *line) {
    std::array<long long, 2> whole{};
    std::array<double, MOST_NUMBERS> v{};
    auto add_row = [&](long long mode) {
      Step step = add_mode(mode);
      if (step != Step::go_on) return step;
      double hz = v[0] < 0 ? 0.0 : v[static_cast<std::size_t>(layout_.eigen_hz)];
      tables_.eigen.push_back(EigenRow{mode, v[0], hz});
      return step;
    };
    if (read_row(line, nullptr, layout_.eigen_wholes, whole.data(), layout_.eigen_numbers, v.data()))
      return add_row(whole[0]);
    bool calculix = layout_.solver == ReportKind::calculix;
    if (calculix && read_row(line, nullptr, 2, whole.data(), layout_.eigen_numbers, v.data())) {
      if (!started_) report_.nodal_diameter = whole[0];
      if (report_.nodal_diameter != whole[0]) return Step::wrong;
      return add_row(whole[1]);
    }
    if (!started_ && calculix && read_row(line, nullptr, 1, whole.data(), 3, v.data())) {
      report_.complex_step = true;
      return Step::wrong;
    }
    return end_by_blank(line);
  }

  Step end_by_blank(const char *line) const {
    if (started_ && blank_line(line)) return Step::done;
    return other_line(line);
  }

  // A row of the mode, the layout's numbers before the six values, and the six values.
  bool columns_row(const char *line, std::vector<ColumnsRow> &rows, Step *step) {
    long long mode = 0;
    std::array<double, MOST_NUMBERS> v{};
    int before = layout_.cycles_before;
    if (!read_row(line, nullptr, 1, &mode, before + FOREIGN_COLUMNS, v.data())) return false;
    *step = summary_ ? Step::wrong : add_mode(mode);
    if (*step != Step::go_on) return true;
    ColumnsRow row{mode, before > 0 ? v[0] : std::numeric_limits<double>::quiet_NaN(), {}};
    std::copy(v.begin() + before, v.begin() + before + FOREIGN_COLUMNS, row.values.begin());
    rows.push_back(row);
    return true;
  }

  Step columns_line(const char *line, std::vector<ColumnsRow> &rows) {
    Step step = Step::go_on;
    if (columns_row(line, rows, &step)) return step;
    return end_by_blank(line);
  }

  Step mass_line(const char *line) {
    Step step = Step::go_on;
    if (columns_row(line, tables_.masses, &step)) return step;
    ForeignColumns values{};
    if (layout_.mass_end == MassEnd::total_row) {
      if (read_row(line, "TOTAL", 0, nullptr, FOREIGN_COLUMNS, values.data())) {
        report_.sums = values;
        return Step::done;
      }
      return other_line(line);
    }
    if (read_row(line, SUM_LABEL, 0, nullptr, FOREIGN_COLUMNS, values.data())) {
      report_.sums = values;
      return summary(line, SUM_LABEL);
    }
    if (read_row(line, TOTAL_MASS_LABEL, 0, nullptr, FOREIGN_COLUMNS, values.data())) {
      report_.reference = values;
      return summary(line, TOTAL_MASS_LABEL);
    }
    if (std::strncmp(line + std::strspn(line, " \t"), PERCENT_LABEL, std::strlen(PERCENT_LABEL)) == 0) {
      if (!summary_) return Step::wrong;
      read_percent_row(line, tables_, report_);
      return Step::done;
    }
    if (started_ && !summary_ && rule_line(line)) return Step::go_on;
    return other_line(line);
  }

  Step summary(const char *line, const char *label) {
    started_ = true;
    summary_ = true;
    value_ends(line, label, tables_.value_ends);
    tables_.value_ends_known = true;
    return Step::go_on;
  }

  ReportLines &lines_;
  const ReportLayout &layout_;
  StepTables &tables_;
  ForeignReport &report_;
  ForeignTable table_ = ForeignTable::eigenvalues;
  bool started_ = false;  // a row (or a sum) has been read
  bool summary_ = false;  // MYSTRAN's sums have begun: no more rows
  long long last_mode_ = 0;
};

// The step's modes: every mode number of its tables, ascending, each with what the tables give.
std::vector<ForeignMode> join_by_mode(const StepTables &t) {
  std::vector<ForeignMode> modes;
  std::size_t e = 0;
  std::size_t f = 0;
  std::size_t m = 0;
  for (;;) {
    long long next = 0;
    bool any = false;
    auto consider = [&](bool has, long long mode) {
      if (has && (!any || mode < next)) {
        next = mode;
        any = true;
      }
    };
    consider(e < t.eigen.size(), e < t.eigen.size() ? t.eigen[e].mode : 0);
    consider(f < t.factors.size(), f < t.factors.size() ? t.factors[f].mode : 0);
    consider(m < t.masses.size(), m < t.masses.size() ? t.masses[m].mode : 0);
    if (!any) break;
    ForeignMode mode;
    mode.mode = next;
    if (m < t.masses.size() && t.masses[m].mode == next) {
      mode.masses = t.masses[m].values;
      mode.hz = t.masses[m].hz;
      ++m;
    }
    if (f < t.factors.size() && t.factors[f].mode == next) {
      mode.factors = t.factors[f].values;
      if (std::isnan(mode.hz)) mode.hz = t.factors[f].hz;
      ++f;
    }
    if (e < t.eigen.size() && t.eigen[e].mode == next) {
      mode.eigenvalue = t.eigen[e].eigenvalue;
      mode.hz = t.eigen[e].hz;
      ++e;
    }
    modes.push_back(mode);
  }
  return modes;
}

// An echoed input line "PARAM WTMASS <value>" (fields apart by blanks or commas, a large-field
// "PARAM*" too): its value, finite and above 0, in the input's number forms ("2.591-3" as well).
std::optional<double> wtmass_param(const char *line) {
  std::array<std::string_view, 3> field;
  std::string_view text(line);
  std::size_t at = 0;
  for (std::string_view &f : field) {
    at = text.find_first_not_of(" \t,", at);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = std::min(text.find_first_of(" \t,", at), text.size());
    f = text.substr(at, end - at);
    at = end;
  }
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == y;
           });
  };
  if (!(same(field[0], "PARAM") || same(field[0], "PARAM*")) || !same(field[1], "WTMASS")) return std::nullopt;
  std::array<char, FOREIGN_LINE_SIZE + 2> number{};
  std::memcpy(number.data(), field[2].data(), field[2].size());
  double value = 0;
  const char *end = read_number(number.data(), &value, true);
  if (end != nullptr && (*end == '+' || *end == '-') && is_digit(end[1]) && field[2].size() + 2 < number.size()) {
    // The input's exponent without its letter: read again with it.
    auto sign = static_cast<std::size_t>(end - number.data());
    std::memmove(number.data() + sign + 1, number.data() + sign, field[2].size() - sign + 1);
    number[sign] = 'E';
    end = read_number(number.data(), &value, true);
  }
  if (end == nullptr || *end != '\0' || !std::isfinite(value) || !(value > 0)) return std::nullopt;
  return value;
}

}  // namespace

ForeignReport read_foreign_report(ReportLines &lines, const ReportLayout &layout, int step) {
  ForeignReport report;
  report.solver = layout.solver;
  report.step = step;
  StepTables tables;
  TableReader reader(lines, layout, tables, report);
  bool in_step = false;
  bool bound = false;
  for (long since = 0; lines.next();) {
    int table = title_of(layout, lines);
    auto index = static_cast<std::size_t>(table);
    if (layout.solver == ReportKind::mystran && !report.wtmass && !lines.cut_short())
      report.wtmass = wtmass_param(lines.text());
    if (table == static_cast<int>(ForeignTable::eigenvalues)) {
      ++report.steps;
      in_step = report.steps == step;
    }
    if (table >= 0 && in_step && !report.found[index]) {
      report.step_found = true;
      report.found[index] = true;
      reader.read(static_cast<ForeignTable>(table));
      since = 0;
      continue;
    }
    if (table == static_cast<int>(ForeignTable::eigenvalues)) {
      since = 0;
      continue;
    }
    if (++since == FOREIGN_SEARCH_LINES) {
      bound = true;
      break;
    }
  }
  report.read_failed = lines.failed();
  report.read_to_end = !bound && !report.read_failed;
  report.lines = lines.number();
  report.modes = join_by_mode(tables);
  return report;
}

}  // namespace modalyx
