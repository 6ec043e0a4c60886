// The writers of the survey, one file each behind one signature (forms.h: Writer): each appends
// its whole output for one report to the sink, and the caller writes the sink at once, so that a
// record is never cut and records of runs side by side never interleave.
#pragma once

#include <string>

#include "survey/forms.h"

namespace modalyx {

// The text summary: a heading line, the notes, one line per direction. A report without figures
// (it failed) has none.
void write_text(const Survey &s, const Subject &subject, std::string &sink);

// One JSON object on one line (JSON Lines).
void write_json(const Survey &s, const Subject &subject, std::string &sink);

// One CSV row; csv_header() is the line before the first.
void write_csv(const Survey &s, const Subject &subject, std::string &sink);
std::string csv_header();

// The per-mode table "modal_mass.csv".
void write_table(const Survey &s, const Subject &subject, std::string &sink);

// The modal mass plot "modal_mass.svg", titled with the report's name.
void write_plot(const Survey &s, const Subject &subject, std::string &sink);

}  // namespace modalyx
