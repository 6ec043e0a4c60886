/*
 * Builds one report's ordered list of extra files and their writers from the options and the
 * report's kind.
 */
#include "cli/extras.h"

#include "common/outputs.h"
#include "survey/writers.h"

namespace modalyx {

std::vector<ExtraFile> extra_files(const Options &options, ReportKind kind) {
  std::vector<ExtraFile> files;
  // Any kind but this solver's own always gets the table.
  if (options.table || kind != ReportKind::own) files.push_back({OUTPUT_TABLE, write_table});
  if (options.plot) files.push_back({OUTPUT_PLOT, write_plot});
  if (options.baseline && options.table)
    files.push_back({OUTPUT_COMPARE_TABLE, options.all_modes ? write_compare_every_mode : write_compare_table});
  if (options.baseline && options.plot) files.push_back({OUTPUT_COMPARE_PLOT, write_compare_plot});
  return files;
}

// Any kind other than own forces the table on, so the calculix kind yields the widest list.
std::vector<ExtraFile> any_extra_files(const Options &options) { return extra_files(options, ReportKind::calculix); }

}  // namespace modalyx
