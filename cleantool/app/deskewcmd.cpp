// imgclean deskew: measures the page's skew, prints it in degrees and writes
// the straightened page.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "cleantool/app/cleanio.h"
#include "cleantool/deskew.h"
#include "korvane/rasterror.h"

// Measures and removes the skew of one page. Arguments and output format are settled before the
// scratch heap is made and the page read; the page is then straightened in place by Deskew and
// written. Whether Deskew failed is known only from rastLastError, which is cleared just before
// the call.
int DeskewCommand(int argc, char** argv) {
  CleanFiles files;
  if (cleanParse(argc, argv, files, nullptr, nullptr) != 0) return CLEAN_EXIT_USAGE;
  const rioFormatId format = cleanOutputFormat(files.in, files.out);
  if (format == 0) return CLEAN_EXIT_USAGE;
  const CleanScratch scratch;
  if (!scratch.ready()) {
    std::fprintf(stderr, "imgclean: not enough memory\n");
    return CLEAN_EXIT_FAILED;
  }
  ProgramBarStart("imgclean deskew");
  int readFailure = CLEAN_EXIT_USAGE;
  TPicture* page = cleanReadPage(files.in, files.dpi, &readFailure);
  if (page == nullptr) return readFailure;
  ProgramBarShow(20);
  double angle = 0.0;
  rastLastError = RAST_OK;
  Deskew(page, &angle);
  if (rastLastError != RAST_OK) {
    ProgramBarEnd();
    FreeTPicture(page);
    std::fprintf(stderr, "imgclean deskew: %s: %s\n", files.in.c_str(),
                 rastLastError == RAST_ERR_NOMEM ? "not enough memory to straighten the page" : "straightening failed");
    return CLEAN_EXIT_FAILED;
  }
  ProgramBarShow(90);
  const bool written = cleanWritePage(page, files.out, format);
  ProgramBarEnd();
  FreeTPicture(page);
  if (!written) return CLEAN_EXIT_NOT_WRITTEN;
  // Deskew gives radians: 0.01 prints as 0.5730. This comes after the write, so a failed run
  // prints no angle.
  std::printf("%.4f\n", angle * 180 / std::numbers::pi);
  return CLEAN_EXIT_DONE;
}
