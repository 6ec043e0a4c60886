// The report's layout where more than one room reads it: the passes that copy its tables and the
// survey that reads them again for its figures and notes. The passes' own search marks stay theirs.
#pragma once

namespace modalyx {

// The participation factor table's title holds these letters, spaced as the solver prints titles
// ("M O D A L   P A R T I C I P A T I O N   F A C T O R S"), on its first page and on the next.
constexpr const char *PARTICIPATION_TITLE = "P A R T";

// "pf.out" holds at most this many rows of the participation factor table.
constexpr int PF_COPY_ROWS = 501;

}  // namespace modalyx
