// The forms of one report's summary, each written over the one set of figures of survey.h after
// survey_finish. Each makes its record whole (record.h) before it is written.
#pragma once

namespace modalyx {

// The text summary: a heading line, the notes, one line per direction.
void text_summary(const char *report, const char *folder);

// One JSON object on one line (JSON Lines).
void json_summary(const char *report, const char *folder, const char *status);

// The CSV header line, and one CSV row per report.
void csv_header();
void csv_summary(const char *report, const char *folder, const char *status);

// The per-mode table "modal_mass.csv" in folder (the current folder when empty). False when it
// could not be written (told as every other file failure).
bool write_table(const char *folder);

// The modal mass plot "modal_mass.svg" in folder, titled with the report's name. False when it
// could not be written.
bool write_plot(const char *report, const char *folder);

}  // namespace modalyx
