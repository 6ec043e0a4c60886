#include "cli/safety.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "common/outputs.h"
#include "common/terminal.h"
#include "driver/file_slots.h"
#include "driver/named_file.h"
#include "driver/output_set.h"
#include "platform/platform.h"

namespace modalyx {
namespace {

constexpr const char *STANDARD_INPUT = "-";

// A file that exists, by identity, and the report it is (-1 for the baseline).
struct Identity {
  file_id id;
  int report;
};

bool before(const Identity &a, const Identity &b) {
  if (a.id.volume != b.id.volume) return a.id.volume < b.id.volume;
  return a.id.index < b.id.index;
}

}  // namespace

bool reports_are_safe(const SafetyCheck &check) {
  std::vector<Identity> identities;
  const int count = static_cast<int>(check.reports.size());
  for (int i = 0; i < count; ++i) {
    Identity entry{};
    const std::string &report = check.reports[static_cast<std::size_t>(i)];
    if (report == STANDARD_INPUT || !identify_file(report.c_str(), &entry.id)) continue;
    entry.report = i;
    identities.push_back(entry);
  }
  // The baseline is read before any output is made, but no output may replace it either.
  Identity base{};
  if (check.baseline && *check.baseline != STANDARD_INPUT && identify_file(check.baseline->c_str(), &base.id)) {
    base.report = -1;
    identities.push_back(base);
  }
  std::sort(identities.begin(), identities.end(), before);
  auto name_of = [&](int report) -> const std::string & {
    return report < 0 ? *check.baseline : check.reports[static_cast<std::size_t>(report)];
  };

  // Every name a report's folder gets: its outputs, then the program's own files, which a set
  // writes, sets aside and cleans up.
  std::vector<std::string> names(OUTPUT_FILES.begin(), OUTPUT_FILES.begin() + PASS_OUTPUTS);
  names.reserve(PASS_OUTPUTS + check.extras.size() + 1 + 2 * OUTPUT_FILES.size());
  std::transform(check.extras.begin(), check.extras.end(), std::back_inserter(names), [](const ExtraFile &extra) {
    return std::string(OUTPUT_FILES[static_cast<std::size_t>(extra.output)]);
  });
  names.emplace_back(LOCK_FILE);
  for (const char *output : OUTPUT_FILES) {
    names.push_back(std::string(NEW_FILE_PREFIX) + output);
    names.push_back(std::string(OLD_FILE_PREFIX) + output);
  }

  // Each folder is looked at once: the folders of a batch share their base.
  std::map<std::string, std::optional<file_id>> looked;
  auto identity_of = [&looked](const std::string &folder) {
    auto [at, fresh] = looked.try_emplace(folder.empty() ? "." : folder);
    file_id id{};
    if (fresh && identify_file(at->first.c_str(), &id)) at->second = id;
    return at->second;
  };

  // The folders that hold a name of a report, worked out when a folder of the run exists: an
  // output replaces an entry, so a report can be replaced only through a folder that holds one of
  // its names. A report of one link is named in the folder of its full path alone; one of several
  // links, or whose folder cannot be told, may be named in any folder.
  std::vector<Identity> homes;
  bool anywhere = false;
  bool homes_known = false;
  auto may_hold_a_report = [&](const file_id &folder) {
    if (!homes_known) {
      for (const Identity &report : identities) {
        Identity home{};
        if (folder_of_only_name(name_of(report.report).c_str(), &home.id))
          homes.push_back(home);
        else
          anywhere = true;
      }
      std::sort(homes.begin(), homes.end(), before);
      homes_known = true;
    }
    return anywhere || std::binary_search(homes.begin(), homes.end(), Identity{folder, 0}, before);
  };

  bool safe = true;
  // A report named like the program's own files, in a folder the run writes into.
  std::vector<Identity> folders;
  for (int i = 0; check.report_files && i < count; ++i)
    for (const std::string *folder :
         {&check.folders[static_cast<std::size_t>(i)], &check.bases[static_cast<std::size_t>(i)]})
      if (std::optional<file_id> id = identity_of(*folder)) folders.push_back(Identity{*id, 0});
  std::string page_folder;
  std::string page_name;
  if (check.page && split_file_path(*check.page, &page_folder, &page_name)) {
    Identity entry{};
    if (identify_file(page_folder.empty() ? "." : page_folder.c_str(), &entry.id)) folders.push_back(entry);
    // The page replaces the entry of its name, a link there included.
    Identity probe{};
    if (identify_entry(check.page->c_str(), &probe.id)) {
      auto hit = std::lower_bound(identities.begin(), identities.end(), probe, before);
      for (; hit != identities.end() && !before(probe, *hit); ++hit) {
        tell_reason(name_of(hit->report).c_str(),
                    ("would be overwritten by " + shown_name(*check.page) + ", the study page").c_str());
        safe = false;
      }
    }
  }
  std::sort(folders.begin(), folders.end(), before);
  for (int i = 0; i < count; ++i) {
    const std::string &report = check.reports[static_cast<std::size_t>(i)];
    std::size_t cut = report.size();
    while (cut > 0 && !is_separator(report[cut - 1])) --cut;
    Identity parent{};
    if (report.compare(cut, std::strlen(OWN_FILES_PREFIX), OWN_FILES_PREFIX) != 0 ||
        !identify_file(cut == 0 ? "." : report.substr(0, cut).c_str(), &parent.id) ||
        !std::binary_search(folders.begin(), folders.end(), parent, before))
      continue;
    tell_reason(report.c_str(), ("named like the program's own files (" + std::string(OWN_FILES_PREFIX) +
                                 "...) in a folder its run writes into: nothing written; rename it")
                                    .c_str());
    safe = false;
  }
  if (!safe) return false;
  for (int owner = 0; check.report_files && owner < count; ++owner) {
    const std::string &folder = check.folders[static_cast<std::size_t>(owner)];
    // A folder not made yet holds nothing that an output could replace.
    std::optional<file_id> here = identity_of(folder);
    if (!here) continue;
    // A report without an extension, its files going into ./NAME beside it: the folder would be
    // the report itself.
    Identity in_the_way{*here, 0};
    if (!folder.empty() && std::binary_search(identities.begin(), identities.end(), in_the_way, before)) {
      tell_reason(name_of(owner).c_str(),
                  ("the folder " + shown_name(folder) + " for its files is a report (give -o DIR)").c_str());
      safe = false;
      continue;
    }
    if (!may_hold_a_report(*here)) continue;
    for (const std::string &name : names) {
      std::string path = join_path(folder, name);
      Identity probe{};
      // The output replaces the entry of its name, a link there included, never what a link leads to.
      if (!identify_entry(path.c_str(), &probe.id)) continue;
      auto hit = std::lower_bound(identities.begin(), identities.end(), probe, before);
      for (; hit != identities.end() && !before(probe, *hit); ++hit) {
        tell_reason(name_of(hit->report).c_str(), ("would be overwritten by " + shown_name(path) +
                                                   ", an output file of " + shown_name(name_of(owner)))
                                                      .c_str());
        safe = false;
      }
    }
  }
  return safe;
}

}  // namespace modalyx
