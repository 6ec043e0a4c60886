// Where each report's files go: the folder plan of the command-line form, made from the report paths
// alone (nothing is looked up on disk), as pure functions of the paths and the system's path rules.
//
// A report's NAME is its file name without its last extension (the whole file name when that leaves
// nothing, "." or ".."). Reports whose NAMEs would be one folder are told apart, step by step:
//  1. each of them that has a parent folder left takes one more in front ("run1/model");
//  2. when none has, each that has an extension keeps it, and takes its parents again as in 1;
//  3. when nothing of the path is left, all but the first given get a number ("model.out-2").
// Reports that meet by their longer NAMEs are told apart the same way, whatever NAMEs they began with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace modalyx {

// A path worked out lexically: "." and empty parts dropped, "x/.." undone.
struct ReportPath {
  std::string root;                // "", "/", or with a drive "C:" or "C:/"
  std::size_t ups = 0;             // ".." in front, which no NAME takes
  std::vector<std::string> parts;  // the folders, then the file name; empty for ".", "..", "/"
};

ReportPath split_report_path(std::string_view path, const path_rules &rules);

// Equal for two paths that are the same report: the same path once worked out, compared as the
// file system compares names.
std::string report_key(const ReportPath &path, const path_rules &rules);

// Equal for two folder names that are one folder on the file system.
std::string folder_key(std::string_view name, const path_rules &rules);

// A name as a folder of its own: under Windows' names without trailing dots and blanks ("_" when
// nothing is left), and a device name (con, nul, com1, also "con.out") with "_" after its word.
std::string folder_name(std::string_view name, const path_rules &rules);

// The NAME from a file name: without its last extension unless extension, as a folder name.
std::string base_name(std::string_view file_name, bool extension, const path_rules &rules);

struct FolderPlan {
  std::vector<std::string> names;          // each report's NAME, parts joined by '/': "model", "run1/model"
  std::vector<std::string> folders;        // DIR/NAME, ./NAME, or "" for the current folder
  std::optional<std::size_t> named_twice;  // a report given again, by its first place; nothing planned then
};

// Every report's NAME and folder. Without DIR, one report goes into the current folder and several
// into ./NAME.
FolderPlan plan_folders(const std::vector<std::string> &reports, const std::optional<std::string> &output_dir,
                        const path_rules &rules);

// --tree: each report's folder is DIR (or "." without one) + the report's folder relative to root +
// its NAME, whatever other reports are in the run, so that a study that grows, or is run in parts,
// keeps its folders. Paths are worked out lexically: relative ones from cwd, which like root is a
// full path. Reports of one folder whose NAMEs meet are told apart as plan_folders does. A report
// outside root is given in outside (nothing planned then).
struct TreePlan {
  FolderPlan plan;
  std::optional<std::size_t> outside;
};
TreePlan plan_tree(const std::vector<std::string> &reports, const std::optional<std::string> &output_dir,
                   const std::string &root, const std::string &cwd, const path_rules &rules);

}  // namespace modalyx
