// The files a report gets beside the seven, one list of name and writer built per report from the
// options: the safety check looks at their names and the run writes them, from the same list.
#pragma once

#include <vector>

#include "cli/options.h"
#include "extract/foreign_report.h"
#include "survey/forms.h"

namespace modalyx {

struct ExtraFile {
  int output;     // its index in OUTPUT_FILES, where its name is spelled
  Writer writer;  // what writes it from the report's survey
};

// modal_mass.csv with --table, modal_mass.svg with --plot, and with --baseline compare.csv (of every
// mode with --all-modes) and compare.svg beside them, in that order. Another solver's report gets
// none of the seven files of this solver's: its modal_mass.csv takes their place, asked for or not.
std::vector<ExtraFile> extra_files(const Options &options, ReportKind kind);

// Every file a report of any kind may get beside the seven: what the check that no output
// overwrites a report looks at before any report is opened.
std::vector<ExtraFile> any_extra_files(const Options &options);

}  // namespace modalyx
