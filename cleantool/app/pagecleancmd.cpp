// imgclean despeckle: straightens and cleans the page as the flags select and
// writes the result.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cleantool/app/cleanio.h"
#include "cleantool/pageclean.h"
#include "korvane/rasterror.h"

namespace {

// Reads one page, cleans it as a set of flags selects and writes it out. cleanParse calls
// flagsOption for options it does not handle itself, passing the flags variable of
// DespeckleCommand through the untyped state pointer. The page is then read, run through Despeckle
// and written, with rastLastError telling whether the cleaning worked.
int flagsOption(int argc, char** argv, int i, void* state) {
  if (std::strcmp(argv[i], "--flags") != 0) return 0;
  char* end = nullptr;
  // Base 0 takes hex and octal too: 0x10 is 16. The upper limit 31 is all the flags added, 1 + 2 +
  // 4 + 8 + 16.
  const long flags = i + 1 < argc ? std::strtol(argv[i + 1], &end, 0) : -1;
  if (end == nullptr || end == argv[i + 1] || *end != '\0' || flags < 0 || flags > 31) {
    std::fprintf(stderr, "imgclean despeckle: --flags wants a number from 0 to 31\n");
    return -1;
  }
  *static_cast<int32_t*>(state) = int32_t(flags);
  return 2;
}

}  // namespace

int DespeckleCommand(int argc, char** argv) {
  CleanFiles files;
  int32_t flags = 0;
  if (cleanParse(argc, argv, files, flagsOption, &flags) != 0) return CLEAN_EXIT_USAGE;
  const rioFormatId format = cleanOutputFormat(files.in, files.out);
  if (format == 0) return CLEAN_EXIT_USAGE;
  const CleanScratch scratch;
  if (!scratch.ready()) {
    std::fprintf(stderr, "imgclean: not enough memory\n");
    return CLEAN_EXIT_FAILED;
  }
  ProgramBarStart("imgclean despeckle");
  int readFailure = CLEAN_EXIT_USAGE;
  TPicture* page = cleanReadPage(files.in, files.dpi, &readFailure);
  if (page == nullptr) return readFailure;
  ProgramBarShow(20);
  rastLastError = RAST_OK;
  // The returned page replaces the one passed in; it is the one written and freed below.
  page = Despeckle(page, nullptr, flags);
  if (rastLastError != RAST_OK) {
    ProgramBarEnd();
    FreeTPicture(page);
    std::fprintf(stderr, "imgclean despeckle: %s: %s\n", files.in.c_str(),
                 rastLastError == RAST_ERR_NOMEM ? "not enough memory to clean the page" : "cleaning failed");
    return CLEAN_EXIT_FAILED;
  }
  ProgramBarShow(90);
  const bool written = cleanWritePage(page, files.out, format);
  ProgramBarEnd();
  FreeTPicture(page);
  return written ? CLEAN_EXIT_DONE : CLEAN_EXIT_NOT_WRITTEN;
}
