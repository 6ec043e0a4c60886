// The forms of one report's summary, each written over the one set of figures of survey.h after
// survey_finish. Each makes its record whole (record.h) before it is written.
#pragma once

namespace modalyx {

// The text summary: a heading line, the notes, one line per direction.
void text_summary(const char *report, const char *folder);

}  // namespace modalyx
