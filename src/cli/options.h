// The command line of the command-line form, read into one value before anything is done.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/units.h"
#include "platform/platform.h"

namespace modalyx {

// The summary's form on standard output.
enum class Form { text, csv, json };

struct Options {
  std::optional<std::string> output_dir;  // -o DIR, without trailing separators (a root keeps its own)
  Form form = Form::text;
  double criterion = 90;             // per cent of each direction's mass the modes should carry
  bool table = false;                // modal_mass.csv beside the seven files
  bool plot = false;                 // modal_mass.svg beside them
  std::vector<std::string> reports;  // as given, in order

  bool check = false;                                // --check: status 3 when a chosen direction falls short
  std::array<bool, 3> directions{true, true, true};  // --directions: T1, T2, T3 counted by the check
  std::optional<double> max_hz;                      // --max-hz: the band of interest's upper end
  std::vector<std::string> files_from;               // --files-from FILE ("-": standard input), in order
  bool null_separated = false;                       // --null, -0: those lists are NUL-separated
  bool summary_only = false;                         // --summary-only: no folder or file is made
  std::optional<std::string> stdin_name;             // --stdin-name NAME for the report read from "-"
  std::optional<std::string> baseline;               // --baseline BASE: each report compared with it
  bool all_modes = false;                            // --all-modes: compare.csv lists every mode
  bool replace = false;                  // --replace: a folder under -o holding another report's files is taken over
  std::optional<UnitSystem> units;       // --units: the model's unit system
  int step = 1;                          // --step K: the frequency step read from a report that holds several
  bool tree = false;                     // --tree: each report's folder follows its place under the root
  std::optional<std::string> tree_root;  // --tree-root ROOT: the root of --tree, else the current folder
  std::optional<std::string> html;       // --html FILE: the study page of every report, written as FILE
};

// What the command line asks for: a run with its options, the help, the version, or nothing but a
// usage error, whose text (without "modalyx: " and the pointer to --help) is in error.
struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::run;
  Options options;
  std::string error;
};

// Reads args[1] to args[count - 1]: options anywhere until "--", the rest reports. A path's
// separators and root are those of rules.
CommandLine read_command_line(int count, const char *const *args, const path_rules &rules);

}  // namespace modalyx
