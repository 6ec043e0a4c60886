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

// One CSV row; csv_header() is the line before the first. With a baseline (Subject::baseline set
// for every row) the base's columns follow the ordinary ones: csv_header(true).
void write_csv(const Survey &s, const Subject &subject, std::string &sink);
std::string csv_header(bool baseline = false);

// The per-mode table "modal_mass.csv".
void write_table(const Survey &s, const Subject &subject, std::string &sink);

// The modal mass plot "modal_mass.svg", titled with the report's name.
void write_plot(const Survey &s, const Subject &subject, std::string &sink);

// With a baseline (Subject::baseline; nothing without one): the table "compare.csv", one row per
// main mode of either run and direction beside its partner, and the plot "compare.svg", both runs'
// running shares on one frequency axis per direction with arrows from each base mode to its partner.
void write_compare_table(const Survey &s, const Subject &subject, std::string &sink);
// "compare.csv" with --all-modes: one row per mode of either run (baseline.h: every_mode), with its
// partner, frequency change, likeness and status, its share of each direction's mass in both runs
// and the directions in which it is a main mode.
void write_compare_every_mode(const Survey &s, const Subject &subject, std::string &sink);
void write_compare_plot(const Survey &s, const Subject &subject, std::string &sink);

}  // namespace modalyx
