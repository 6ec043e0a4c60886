/*
 * Turns report paths into output folders from the text of the paths alone. Each path is split
 * lexically into a root, a count of leading "..", and parts, and then keyed so that a report given
 * twice stops the plan at once. Every report starts with a NAME taken from its file name. Namer
 * turns parts and NAMEs into integers, and a doubly linked list per NAME, threaded through the
 * reports, tracks which reports hold it. Rounds widen every shared NAME together, first by a
 * parent folder, then by the extension, then by a number. plan_tree groups reports by their folder
 * under a root and plans each group with plan_folders.
 */
#include "cli/plan.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <unordered_map>

#include "common/paths.h"

namespace modalyx {
namespace {

// Strips the trailing dots and blanks, which Windows drops from names: "model. ." gives "model",
// and "..." gives nothing.
std::string_view without_trailing_dots_and_blanks(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// ASCII only: other bytes, UTF-8 ones included, pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows takes these words for devices whatever follows them after a dot: con, prn, aux, nul,
// conin$, conout$, com0 to com9 and lpt0 to lpt9 (with the superscript digits 1 to 3 too).
bool is_device(std::string_view word) {
  std::string w;
  for (char c : word) w += lower(c);
  if (w == "con" || w == "prn" || w == "aux" || w == "nul" || w == "conin$" || w == "conout$") return true;
  // At least one byte must follow "com" or "lpt", and the rest must then be exactly one digit or
  // one of the three two-byte forms below.
  if (w.size() < 4 || (w.compare(0, 3, "com") != 0 && w.compare(0, 3, "lpt") != 0)) return false;
  std::string_view digit = std::string_view(w).substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xc2\xb9" || digit == "\xc2\xb2" ||
         digit == "\xc2\xb3";
}

// The parts of every report, with each part and NAME numbered by its folder key, so that the plan
// compares numbers: a NAME is numbered by its innermost part and then by the NAME one part shorter.
struct Namer {
  const path_rules &rules;
  std::unordered_map<std::string, int> parts;
  std::unordered_map<std::uint64_t, int> names;

  int part(const std::string &display) {
    // emplace keeps an existing id, or gives the next one, which is the map's size before
    // insertion; keys that fold to one, as "Model" and "model" under case folding, share an id.
    return parts.emplace(folder_key(display, rules), static_cast<int>(parts.size())).first->second;
  }
  // The NAME made of `outer` in front of the NAME `inner` (-1: none).
  int name(int inner, int outer) {
    // inner + 1 fills the high half, so -1 becomes 0, and outer fills the low half: inner -1 with
    // outer 5 is key 5, and inner 0 with outer 5 is 2^32 + 5. Two NAMEs get one id exactly when
    // they are built from the same chain of part ids.
    std::uint64_t key = (static_cast<std::uint64_t>(inner + 1) << 32) | static_cast<std::uint32_t>(outer);
    return names.emplace(key, static_cast<int>(names.size())).first->second;
  }
};

// One report on its way through the steps of the plan.
struct Candidate {
  std::vector<std::string> parents;  // as folder names, the nearest first
  std::vector<int> parent_ids;
  std::string last[2];  // the NAME without and with its extension
  int last_id[2] = {0, 0};
  bool has_extension = false;  // the two differ as folders
  int variant = 0;             // 1 once the extension is kept
  std::size_t kept = 0;        // parents in front
  std::size_t number = 0;      // 0, or the number after the name
  int name = 0;

  bool parents_left() const { return kept < parents.size(); }
  bool extension_left() const { return variant == 0 && has_extension; }
  // With number 2, "model.out" becomes "model.out-2".
  std::string innermost() const { return number == 0 ? last[variant] : last[variant] + "-" + std::to_string(number); }
};

enum class Step { parent, extension, number };

}  // namespace

ReportPath split_report_path(std::string_view path, const path_rules &rules) {
  ReportPath out;
  std::size_t i = 0;
  // Traced with drive letters and backslash separating: "C:\a\..\b.out" gives root "C:/" and parts
  // {"b.out"}, while "C:x" gives root "C:", which is not absolute.
  if (rules.drive_letters && path.size() >= 2 && path[1] == ':') {
    out.root = std::string(path.substr(0, 2));
    i = 2;
  }
  if (i < path.size() && separates(path[i], rules.backslash_separates)) out.root += '/';
  bool absolute = !out.root.empty() && out.root.back() == '/';
  while (i < path.size()) {
    while (i < path.size() && separates(path[i], rules.backslash_separates)) ++i;
    std::size_t from = i;
    while (i < path.size() && !separates(path[i], rules.backslash_separates)) ++i;
    std::string_view part = path.substr(from, i - from);
    if (part.empty() || part == ".") continue;
    // ".." undoes one part; with none left, it counts in ups only on a relative path: "../x" has
    // ups 1, and "/.." has none.
    if (part == "..") {
      if (!out.parts.empty())
        out.parts.pop_back();
      else if (!absolute)
        ++out.ups;
      continue;
    }
    out.parts.emplace_back(part);
  }
  return out;
}

std::string folder_key(std::string_view name, const path_rules &rules) {
  if (rules.windows_names) name = without_trailing_dots_and_blanks(name);
  // Without fold_case, names are compared byte for byte.
  return rules.fold_case != nullptr ? rules.fold_case(name) : std::string(name);
}

std::string report_key(const ReportPath &path, const path_rules &rules) {
  std::string key;
  for (char c : path.root) key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;  // the drive
  // The ups are part of the key, so "../m.out" and "m.out" stay two reports, while "a/./b" and
  // "a/b" share one key.
  key += '\n' + std::to_string(path.ups) + '\n';
  for (const std::string &part : path.parts) key += folder_key(part, rules) + '/';
  return key;
}

std::string folder_name(std::string_view name, const path_rules &rules) {
  if (!rules.windows_names) return std::string(name);
  std::string folder(without_trailing_dots_and_blanks(name));
  if (folder.empty()) return "_";
  // The device word ends at the first dot, less any blanks before it: "con.out" becomes
  // "con_.out", and "nul .txt" becomes "nul_ .txt".
  std::size_t word = std::min(folder.find('.'), folder.size());
  while (word > 0 && folder[word - 1] == ' ') --word;
  if (is_device(std::string_view(folder).substr(0, word))) folder.insert(word, "_");
  return folder;
}

std::string base_name(std::string_view file_name, bool extension, const path_rules &rules) {
  if (file_name.empty()) return "_";  // ".", "..", "/": no file name, nor files to write
  std::string_view name = file_name;
  std::size_t dot = file_name.rfind('.');
  // The stem is cut off only when something beyond dots and blanks is left: ".bashrc" and "...out"
  // keep the whole name, while "model.out" gives "model".
  if (!extension && dot != std::string_view::npos) {
    std::string_view stem = file_name.substr(0, dot);
    if (rules.windows_names) stem = without_trailing_dots_and_blanks(stem);
    if (!stem.empty() && stem != "." && stem != "..") name = file_name.substr(0, dot);
  }
  return folder_name(name, rules);
}

FolderPlan plan_folders(const std::vector<std::string> &reports, const std::optional<std::string> &output_dir,
                        const path_rules &rules) {
  FolderPlan plan;
  std::vector<ReportPath> paths;
  paths.reserve(reports.size());
  std::unordered_map<std::string, std::size_t> given;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    paths.push_back(split_report_path(reports[r], rules));
    // A report whose key was met before stops the plan: named_twice holds its first place, and
    // names and folders stay empty.
    auto place = given.emplace(report_key(paths.back(), rules), r);
    if (!place.second) {
      plan.named_twice = place.first->second;
      return plan;
    }
  }

  Namer namer{rules, {}, {}};
  // NAMEs the plan may make at most, but for numbers
  std::size_t steps =
      std::accumulate(paths.begin(), paths.end(), std::size_t{0},
                      [](std::size_t n, const ReportPath &path) { return n + 2 * path.parts.size() + 2; });
  namer.names.reserve(steps);
  std::vector<Candidate> all(reports.size());
  // The reports that hold each NAME, as a list through the reports themselves: each holds one.
  std::vector<int> first;    // by NAME: a report that holds it, or -1
  std::vector<int> holders;  // by NAME: how many hold it
  std::vector<int> next(reports.size(), -1);
  std::vector<int> previous(reports.size(), -1);
  auto hold = [&](std::size_t r) {
    auto n = static_cast<std::size_t>(all[r].name);
    // NAMEs can be made after these vectors were sized, so they grow to cover every NAME made so
    // far.
    if (first.size() <= n) {
      first.resize(namer.names.size(), -1);
      holders.resize(namer.names.size(), 0);
    }
    previous[r] = -1;
    next[r] = first[n];
    if (first[n] >= 0) previous[static_cast<std::size_t>(first[n])] = static_cast<int>(r);
    first[n] = static_cast<int>(r);
    ++holders[n];
  };
  auto let_go = [&](std::size_t r) {
    // Reads all[r].name, so it must run before a move changes that field.
    auto n = static_cast<std::size_t>(all[r].name);
    if (previous[r] >= 0)
      next[static_cast<std::size_t>(previous[r])] = next[r];
    else
      first[n] = next[r];
    if (next[r] >= 0) previous[static_cast<std::size_t>(next[r])] = previous[r];
    --holders[n];
  };
  for (std::size_t r = 0; r < reports.size(); ++r) {
    Candidate &c = all[r];
    const std::vector<std::string> &parts = paths[r].parts;
    std::string file = parts.empty() ? std::string() : parts.back();
    // p runs from the file's index down to 1, taking parts[p - 1]: {"a","b","m.out"} gives parents
    // {"b","a"}, nearest first.
    for (std::size_t p = parts.size(); p-- > 1;) {
      c.parents.push_back(folder_name(parts[p - 1], rules));
      c.parent_ids.push_back(namer.part(c.parents.back()));
    }
    for (int v = 0; v < 2; ++v) {
      c.last[v] = base_name(file, v == 1, rules);
      c.last_id[v] = namer.part(c.last[v]);
    }
    // A file without a dot yields the same part twice, so it has no extension step.
    c.has_extension = c.last_id[0] != c.last_id[1];
    c.name = namer.name(-1, c.last_id[0]);
    hold(r);
  }

  // In rounds, every NAME held by several reports at the round's start takes its step at once, so
  // that the plan does not depend on the order of the NAMEs.
  std::vector<int> shared;
  std::vector<char> queued;
  auto look_again = [&](int name) {
    auto n = static_cast<std::size_t>(name);
    if (queued.size() <= n) queued.resize(namer.names.size(), 0);
    if (queued[n] == 0 && holders[n] > 1) {
      queued[n] = 1;
      shared.push_back(name);
    }
  };
  // queued keeps a NAME from entering shared twice in one round.
  for (std::size_t n = 0; n < holders.size(); ++n) look_again(static_cast<int>(n));
  struct Move {
    std::size_t report;
    Step step;
    std::size_t number;
  };
  std::vector<Move> moves;
  std::vector<std::size_t> here;
  while (!shared.empty()) {
    moves.clear();
    // All moves of a round are chosen before any is applied, so each shared NAME steps from the
    // round's start, whatever its place in shared.
    for (int name : shared) {
      auto n = static_cast<std::size_t>(name);
      queued[n] = 0;
      here.clear();
      for (int r = first[n]; r >= 0; r = next[static_cast<std::size_t>(r)]) here.push_back(static_cast<std::size_t>(r));
      // A NAME queued in the last round may have lost holders since, and one holder needs no step.
      if (here.size() < 2) continue;
      bool parents = std::any_of(here.begin(), here.end(), [&](std::size_t r) { return all[r].parents_left(); });
      bool extension = std::any_of(here.begin(), here.end(), [&](std::size_t r) { return all[r].extension_left(); });
      // Parents come first: if any holder has one left, only the holders that do take one, and the
      // others keep their NAME, so "run1/m.out" and "m.out" end as "run1/m" and "m". Otherwise
      // only the holders with an extension switch to it.
      if (parents || extension) {
        for (std::size_t r : here)
          if (parents ? all[r].parents_left() : all[r].extension_left())
            moves.push_back({r, parents ? Step::parent : Step::extension, 0});
      } else {
        // Sorted by the place given, the first keeps its NAME and the j-th other gets max(number,
        // 1) + j: three bare "model"s end as "model", "model-2" and "model-3".
        std::sort(here.begin(), here.end());
        for (std::size_t j = 1; j < here.size(); ++j)
          moves.push_back({here[j], Step::number, std::max<std::size_t>(all[here[j]].number, 1) + j});
      }
    }
    shared.clear();
    for (const Move &m : moves) {
      Candidate &c = all[m.report];
      int before = c.name;
      let_go(m.report);
      if (m.step == Step::parent) {
        c.name = namer.name(c.name, c.parent_ids[c.kept++]);
      } else if (m.step == Step::extension) {
        c.variant = 1;
        // Keeping the extension starts the parents over: the NAME is again the full file name
        // alone.
        c.kept = 0;
        c.name = namer.name(-1, c.last_id[1]);
      } else {
        c.number = m.number;
        c.name = namer.name(-1, namer.part(c.innermost()));
        // A number goes on the innermost part, and the kept parents are put back around it in the
        // same order.
        for (std::size_t k = 0; k < c.kept; ++k) c.name = namer.name(c.name, c.parent_ids[k]);
      }
      hold(m.report);
      // Both the new NAME, which may now be shared, and the old one, which may still be shared,
      // are looked at again.
      look_again(c.name);
      look_again(before);
    }
  }

  for (std::size_t r = 0; r < reports.size(); ++r) {
    const Candidate &c = all[r];
    std::string name;
    // Kept parents go outermost first: keeping 2 of {"b","a"} with "m" gives "a/b/m".
    for (std::size_t k = c.kept; k-- > 0;) name += c.parents[k] + '/';
    name += c.innermost();
    std::string folder;
    if (output_dir) {
      folder = *output_dir;
      // No '/' is added after a folder that already ends in a separator, as a kept root such as
      // "/" does.
      if (folder.empty() || !separates(folder.back(), rules.backslash_separates)) folder += '/';
      folder += name;
    } else if (reports.size() > 1) {
      folder = "./" + name;
    }
    plan.names.push_back(std::move(name));
    plan.folders.push_back(std::move(folder));
  }
  return plan;
}

namespace {

// The path as a full one, lexically: a relative path joined to cwd, then "." and ".." worked out.
ReportPath full_path(const std::string &path, const std::string &cwd, const path_rules &rules) {
  ReportPath split = split_report_path(path, rules);
  // A path with any root, even a drive alone as in "C:x", is taken as it stands and is not joined
  // to cwd.
  if (!split.root.empty()) return split;
  ReportPath full = split_report_path(cwd, rules);
  // ups climb out of cwd but never past its root: "../x" from "/home/u" gives "/home/x".
  for (std::size_t up = 0; up < split.ups && !full.parts.empty(); ++up) full.parts.pop_back();
  full.parts.insert(full.parts.end(), split.parts.begin(), split.parts.end());
  return full;
}

}  // namespace

TreePlan plan_tree(const std::vector<std::string> &reports, const std::optional<std::string> &output_dir,
                   const std::string &root, const std::string &cwd, const path_rules &rules) {
  TreePlan tree;
  const ReportPath base = full_path(root, cwd, rules);
  const std::string dir = output_dir ? *output_dir : std::string(".");
  // The reports by the folder they lie in under root, in the order first met.
  std::vector<std::string> folders;
  std::vector<std::string> keys;
  std::vector<std::vector<std::size_t>> members;
  std::vector<std::string> files(reports.size());
  for (std::size_t r = 0; r < reports.size(); ++r) {
    ReportPath path = full_path(reports[r], cwd, rules);
    // The report needs strictly more parts than root: it must be a file below root, not root
    // itself.
    bool inside = folder_key(path.root, rules) == folder_key(base.root, rules) && path.parts.size() > base.parts.size();
    for (std::size_t k = 0; inside && k < base.parts.size(); ++k)
      inside = folder_key(path.parts[k], rules) == folder_key(base.parts[k], rules);
    if (!inside) {
      tree.outside = r;
      return tree;
    }
    std::string folder = dir;
    std::string key;
    // The parts between root and the file name give both the shown folder and the key that groups
    // are matched by.
    for (std::size_t k = base.parts.size(); k + 1 < path.parts.size(); ++k) {
      if (folder.empty() || !separates(folder.back(), rules.backslash_separates)) folder += '/';
      folder += folder_name(path.parts[k], rules);
      key += folder_key(path.parts[k], rules) + '\n';
    }
    files[r] = path.parts.back();
    // A linear search keeps the groups in the order first met.
    auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end()) {
      keys.push_back(key);
      folders.push_back(folder);
      members.emplace_back();
      at = keys.end() - 1;
    }
    members[static_cast<std::size_t>(at - keys.begin())].push_back(r);
  }
  tree.plan.names.resize(reports.size());
  tree.plan.folders.resize(reports.size());
  for (std::size_t g = 0; g < members.size(); ++g) {
    std::vector<std::string> group(members[g].size());
    std::transform(members[g].begin(), members[g].end(), group.begin(), [&files](std::size_t r) { return files[r]; });
    // Passing the group's folder as output_dir gives even a lone report folder/NAME.
    FolderPlan part = plan_folders(group, folders[g], rules);
    if (part.named_twice) {
      // A duplicate in one group is recorded as that report's place in the whole run, keeping only
      // the first one found, and the other groups are still planned; that group's names and
      // folders stay empty.
      if (!tree.plan.named_twice) tree.plan.named_twice = members[g][*part.named_twice];
      continue;
    }
    for (std::size_t k = 0; k < members[g].size(); ++k) {
      tree.plan.names[members[g][k]] = part.names[k];
      tree.plan.folders[members[g][k]] = part.folders[k];
    }
  }
  return tree;
}

}  // namespace modalyx
