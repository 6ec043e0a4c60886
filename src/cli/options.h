// The command line of the command-line form, read into one value before anything is done.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/platform.h"

namespace modalyx {

constexpr int MOST_REPORTS = 1 << 17;  // reports of one command line

// The summary's form on standard output.
enum class Form { text, csv, json };

struct Options {
  std::optional<std::string> output_dir;  // -o DIR, without trailing separators (a root keeps its own)
  Form form = Form::text;
  double criterion = 90;             // per cent of each direction's mass the modes should carry
  bool table = false;                // modal_mass.csv beside the seven files
  bool plot = false;                 // modal_mass.svg beside them
  std::vector<std::string> reports;  // as given, in order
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
