// The command line read into one value: the options in any order until "--", the reports as given.
#include "cli/options.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "common/outputs.h"
#include "common/paths.h"
#include "common/terminal.h"
#include "extract/number_forms.h"

namespace modalyx {
namespace {

// The criterion: a number above 0 and at most 100, read whole.
bool take_criterion(const char *text, double *criterion) {
  // The whole text must be the number: a leading blank is refused below, and any trailing text
  // through *end. The negated range test also refuses NaN, since every comparison with NaN is
  // false: "100" passes, while "0", "100.5" and " 50" fail.
  double value = 0;
  const char *end = read_number(text, &value, false);
  if (end == nullptr || *end != '\0' || is_space(*text) || !(value > 0 && value <= 100)) return false;
  *criterion = value;
  return true;
}

// A frequency: a positive finite number, read whole.
bool take_hz(const char *text, std::optional<double> *hz) {
  double value = 0;
  const char *end = read_number(text, &value, false);
  // As in take_criterion, but with no upper bound; isfinite refuses infinity, and NaN already
  // fails value > 0.
  if (end == nullptr || *end != '\0' || is_space(*text) || !(value > 0 && std::isfinite(value))) return false;
  *hz = value;
  return true;
}

// "T1,T3": a non-empty list of directions, each named once or more, in any case.
bool take_directions(const char *text, std::array<bool, 3> *directions) {
  // Filled apart from *directions, which is written only once the whole text is read, so a refused
  // list leaves the earlier value in place.
  std::array<bool, 3> chosen{};
  const char *p = text;
  do {
    // Each entry is T or t, a digit 1 to 3, then a comma or the end, and a comma followed by the
    // end is refused: "t1,T3" passes, while "T1,", "T4", "T12" and "" fail. Because of the order
    // of the && and || tests, no byte past the terminator is read.
    if ((p[0] != 'T' && p[0] != 't') || p[1] < '1' || p[1] > '3' || (p[2] != ',' && p[2] != '\0') ||
        (p[2] == ',' && p[3] == '\0'))
      return false;
    chosen[static_cast<std::size_t>(p[1] - '1')] = true;
    // Steps past the comma or onto the terminator: "T1,T3" steps 3, then 2, and ends.
    p += p[2] == ',' ? 3 : 2;
  } while (*p != '\0');
  *directions = chosen;
  return true;
}

// A frequency step: a whole number from 1, read whole.
bool take_step(const char *text, int *step) {
  long value = 0;
  const char *p = text;
  // Stops once value passes 1000000, so it never overflows: for "99999999" it stops at the eighth
  // digit with value 9999999, and the test below refuses both the leftover digit and the size.
  // Signs and blanks leave p at text and are refused.
  for (; *p >= '0' && *p <= '9' && value <= 1000000; ++p) value = value * 10 + (*p - '0');
  if (p == text || *p != '\0' || value < 1 || value > 1000000) return false;
  *step = static_cast<int>(value);
  return true;
}

bool take_form(const char *text, Form *form) {
  // An exact, case-sensitive match: "CSV" is refused.
  if (std::strcmp(text, "text") == 0)
    *form = Form::text;
  else if (std::strcmp(text, "csv") == 0)
    *form = Form::csv;
  else if (std::strcmp(text, "json") == 0)
    *form = Form::json;
  else
    return false;
  return true;
}

// An option with a value, as "--name VALUE" or "--name=VALUE": the value, or nullptr when arg is
// not this option. *missing is set when the value is missing.
const char *option_value(const char *name, int count, const char *const *args, int *i, bool *missing) {
  const char *arg = args[*i];
  std::size_t n = std::strlen(name);
  // The byte after the name must be '=' or the end, so "--step" does not match "--steps".
  if (std::strncmp(arg, name, n) != 0) return nullptr;
  // "--format=" yields an empty value, which each caller judges for itself.
  if (arg[n] == '=') return arg + n + 1;
  if (arg[n] != '\0') return nullptr;
  // When the name is the last argument, the argument itself is returned so the caller's branch is
  // still taken, and *missing tells that branch to refuse it.
  if (*i + 1 >= count) {
    *missing = true;
    return arg;
  }
  // Advances the caller's index, so the loop does not read the value again as a report.
  return args[++*i];
}

// A name that is one file name: no separator, no drive, not "." or "..".
bool plain_name(const char *name, const path_rules &rules) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // With drive letters, a second byte ':' as in "C:x" counts as a drive and is refused.
  if (rules.drive_letters && name[0] != '\0' && name[1] == ':') return false;
  for (const char *p = name; *p != '\0'; ++p)
    if (separates(*p, rules.backslash_separates)) return false;
  return true;
}

// The page's file: a path whose last part is a file name, not "-" (the page is no record for standard
// output), ".", "..", a folder's trailing separator, or a name of the program's own files (".modalyx...").
bool page_name(const char *path, const path_rules &rules) {
  std::string_view name(path);
  // cut ends just past the last separator: "out/page.html" leaves "page.html", while "out/" leaves
  // nothing and is refused.
  std::size_t cut = name.size();
  while (cut > 0 && !separates(name[cut - 1], rules.backslash_separates)) --cut;
  // With no separator at all, a drive prefix is cut too: "C:page.html" leaves "page.html".
  if (cut == 0 && rules.drive_letters && name.size() >= 2 && name[1] == ':') cut = 2;
  name.remove_prefix(cut);
  // rfind with position 0 is a starts-with test.
  return !name.empty() && name != "-" && name != "." && name != ".." && name.rfind(OWN_FILES_PREFIX, 0) != 0;
}

// The folder of -o without trailing separators, but a root ("/", "C:\") keeps its own: "C:" alone
// would be the drive's current folder. Nothing when it is empty.
std::optional<std::string> output_folder(const char *dir, const path_rules &rules) {
  std::string folder(dir);
  if (folder.empty()) return std::nullopt;
  // root counts the bytes that must stay: the drive's two, then one separator.
  std::size_t root = rules.drive_letters && folder.size() >= 2 && folder[1] == ':' ? 2 : 0;
  if (root < folder.size() && separates(folder[root], rules.backslash_separates)) ++root;
  // Traced: "C:\" with backslash separating gives root 3 and stays whole, "out//" loses both
  // slashes, and "//" keeps one.
  while (folder.size() > root && folder.size() > 1 && separates(folder.back(), rules.backslash_separates))
    folder.pop_back();
  return folder;
}

CommandLine usage_error(std::string what, const char *detail) {
  CommandLine line;
  line.action = CommandLine::Action::usage_error;
  line.error = std::move(what) + shown_name(detail);
  return line;
}

CommandLine just(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

}  // namespace

CommandLine read_command_line(int count, const char *const *args, const path_rules &rules) {
  CommandLine line;
  Options &o = line.options;
  // Cleared by "--": every later argument, even "-x", is then a report.
  bool options = true;
  for (int i = 1; i < count; ++i) {
    const char *arg = args[i];
    bool missing = false;
    const char *value = nullptr;
    const char *dir = nullptr;  // the value of -o in any of its spellings
    if (options && (value = option_value("--format", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing form after ", arg);
      if (!take_form(value, &o.form)) return usage_error("unknown summary form (text, csv or json): ", value);
    } else if (options && (value = option_value("--criterion", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing percentage after ", arg);
      if (!take_criterion(value, &o.criterion))
        return usage_error("criterion above 0 and at most 100 expected: ", value);
    } else if (options && (value = option_value("--max-hz", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing frequency after ", arg);
      if (!take_hz(value, &o.max_hz)) return usage_error("frequency above 0 Hz expected: ", value);
    } else if (options && (value = option_value("--directions", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing directions after ", arg);
      if (!take_directions(value, &o.directions))
        return usage_error("directions T1, T2, T3 separated by commas expected: ", value);
    } else if (options && (value = option_value("--files-from", count, args, &i, &missing)) != nullptr) {
      // An empty value, as from "--files-from=", counts as missing.
      if (missing || *value == '\0') return usage_error("missing file after ", arg);
      // Each --files-from adds a list, while the other value options keep the last value given.
      o.files_from.emplace_back(value);
    } else if (options && (value = option_value("--stdin-name", count, args, &i, &missing)) != nullptr) {
      if (missing || *value == '\0') return usage_error("missing name after ", arg);
      if (!plain_name(value, rules)) return usage_error("a file name without folders expected: ", value);
      o.stdin_name = value;
    } else if (options && (value = option_value("--baseline", count, args, &i, &missing)) != nullptr) {
      if (missing || *value == '\0') return usage_error("missing report after ", arg);
      o.baseline = value;
    } else if (options && (value = option_value("--units", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing unit system after ", arg);
      // A name that unit_system_named gives no system for leaves units empty and is refused.
      if (!(o.units = unit_system_named(value)))
        return usage_error("unit system in-lbf-s, ft-lbf-s, m-N-s or mm-N-s expected: ", value);
    } else if (options && (value = option_value("--step", count, args, &i, &missing)) != nullptr) {
      if (missing) return usage_error("missing step after ", arg);
      if (!take_step(value, &o.step)) return usage_error("a step number from 1 expected: ", value);
    } else if (options && (value = option_value("--html", count, args, &i, &missing)) != nullptr) {
      if (missing || *value == '\0') return usage_error("missing file after ", arg);
      if (!page_name(value, rules)) return usage_error("a file name for the page expected: ", value);
      o.html = value;
    } else if (options && (value = option_value("--tree-root", count, args, &i, &missing)) != nullptr) {
      if (missing || *value == '\0') return usage_error("missing folder after ", arg);
      // --tree-root also turns --tree on.
      o.tree = true;
      o.tree_root = value;
    } else if (options && std::strcmp(arg, "--tree") == 0) {
      o.tree = true;
    } else if (options && std::strcmp(arg, "--replace") == 0) {
      o.replace = true;
    } else if (options && std::strcmp(arg, "--check") == 0) {
      o.check = true;
    } else if (options && (std::strcmp(arg, "--null") == 0 || std::strcmp(arg, "-0") == 0)) {
      o.null_separated = true;
    } else if (options && std::strcmp(arg, "--summary-only") == 0) {
      o.summary_only = true;
    } else if (options && std::strcmp(arg, "--all-modes") == 0) {
      o.all_modes = true;
    } else if (options && std::strcmp(arg, "--table") == 0) {
      o.table = true;
    } else if (options && std::strcmp(arg, "--plot") == 0) {
      o.plot = true;
    } else if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
      return just(CommandLine::Action::help);
    } else if (options && std::strcmp(arg, "--version") == 0) {
      return just(CommandLine::Action::version);
    } else if (options && (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output-dir") == 0)) {
      // The next argument is taken as the folder whatever it holds, even one starting with '-'.
      if (i + 1 >= count) return usage_error("missing folder after ", arg);
      dir = args[++i];
    } else if (options && std::strncmp(arg, "--output-dir=", 13) == 0) {
      dir = arg + 13;
    } else if (options && std::strncmp(arg, "-o", 2) == 0) {
      dir = arg + 2;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      return usage_error("unknown option: ", arg);
    } else {
      o.reports.emplace_back(arg);
    }
    // dir comes from any spelling of -o; output_folder refuses an empty one, as from
    // "--output-dir=".
    if (dir != nullptr && !(o.output_dir = output_folder(dir, rules))) return usage_error("unusable folder: ", dir);
  }
  // These checks run after the loop, so they hold whatever order the options came in.
  if (o.summary_only && (o.table || o.plot))
    return usage_error("--summary-only makes no file: it cannot go with ", o.table ? "--table" : "--plot");
  // Reports may all come from lists: with --files-from, no report on the line is needed.
  if (o.reports.empty() && o.files_from.empty()) return usage_error("no report given", "");
  // An option that could do nothing is a mistake to tell, not to ignore.
  if (o.null_separated && o.files_from.empty())
    return usage_error("-0 separates the names of a list: give --files-from", "");
  if (o.all_modes && !(o.baseline && o.table))
    return usage_error("--all-modes lists every mode in compare.csv: give --baseline and --table", "");
  return line;
}

}  // namespace modalyx
