// imgclean deskew: measures the page's skew, prints it in degrees and writes
// the straightened page.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "cleantool/app/cleanio.h"
#include "cleantool/deskew.h"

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
  cleanProgressStart("imgclean deskew");
  TPicture* page = cleanReadPage(files.in, files.dpi);
  if (page == nullptr) return CLEAN_EXIT_USAGE;
  cleanProgress(20);
  double angle = 0.0;
  Deskew(page, &angle);
  cleanProgress(90);
  const bool written = cleanWritePage(page, files.out, format);
  cleanProgressEnd();
  FreeTPicture(page);
  if (!written) return CLEAN_EXIT_NOT_WRITTEN;
  std::printf("%.4f\n", angle * 180 / std::numbers::pi);
  return CLEAN_EXIT_DONE;
}
