// plain_search REPORT: the whole sequence of passes on REPORT with the plain line-by-line search
// (one piece read and tested per turn), writing the seven files in the current folder; the
// reference that the program's own search is timed against.
#include <cstdio>

#include "driver/file_slots.h"
#include "driver/run.h"
#include "extract/line_scan.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: plain_search REPORT\n", stderr);
    return 2;
  }
  modalyx::block_search = false;
  modalyx::PassRequest request;
  request.name = argv[1];
  return modalyx::run_report_passes(request).ran ? 0 : 1;
}
