// imgclean uncurve: straightens the curved page edges of a book page scanned
// near its binding and writes the result. The page's border analysis says
// which way its gutter runs; the border objects it takes out are put back
// before the page is stretched.
#include <cstdio>

#include "cleantool/app/cleanio.h"
#include "cleantool/pageclean.h"
#include "cleantool/pageedges.h"
#include "cleantool/uncurve.h"
#include "cleantool/uncurvegutter.h"
#include "cr2vlib/ogmm.h"

namespace {

// The page model and the object memory it is built in, released in order.
struct PageModel {
  bool memory = VYR_initOGMMPool() != 0;
  scPage* page = nullptr;
  ~PageModel() {
    freePage(page);
    if (memory) ogmmDestroy();
  }
};

}  // namespace

int UncurveCommand(int argc, char** argv) {
  CleanFiles files;
  if (cleanParse(argc, argv, files, nullptr, nullptr) != 0) return CLEAN_EXIT_USAGE;
  const rioFormatId format = cleanOutputFormat(files.in, files.out);
  if (format == 0) return CLEAN_EXIT_USAGE;
  int32_t setting = 1;
  char where[1024];
  const char* problem = nullptr;
  const int config = loadUncurveConfig(&setting, where, sizeof where, &problem);
  if (config == SC_CONFIG_BAD) {
    std::fprintf(stderr, "imgclean uncurve: %s %s; it should hold one integer, 0 to turn uncurving off\n",
                 where, problem);
    return CLEAN_EXIT_FAILED;
  }
  if (config == SC_CONFIG_READ && setting == 0) {
    std::fprintf(stderr, "imgclean uncurve: uncurving is turned off by %s (it holds 0)\n", where);
    return CLEAN_EXIT_FAILED;
  }
  const CleanScratch scratch;
  PageModel model;
  if (!scratch.ready() || !model.memory) {
    std::fprintf(stderr, "imgclean: not enough memory\n");
    return CLEAN_EXIT_FAILED;
  }
  ProgramBarStart("imgclean uncurve");
  int readFailure = CLEAN_EXIT_USAGE;
  TPicture* picture = cleanReadPage(files.in, files.dpi, &readFailure);
  if (picture == nullptr) return readFailure;
  ProgramBarShow(10);
  // A blank page has no model: a bare record with no border analysis.
  scPage bare{};
  bare.image = picture;
  model.page = createPage(picture, 0);
  scPage* page = model.page != nullptr ? model.page : &bare;
  if (model.page != nullptr) {
    findPageEdges(page, 1);
    freeEdgeSet(page);
  }
  ProgramBarShow(40);
  if (page->edgeFailure != 0) {
    ProgramBarEnd();
    std::fprintf(stderr, "imgclean: not enough memory\n");
    FreeTPicture(picture);
    return CLEAN_EXIT_FAILED;
  }
  const int selector = pageGutterKind(page) == 1 ? 0 : 2;
  uncurveImage(page, page->image, 1, selector, 1);
  uncurveImage(page, page->image, 2, selector, 1);
  const bool straightened = bordersUncurved != 0;
  freePage(model.page);  // turns a page analysed on its side back
  model.page = nullptr;
  ProgramBarShow(90);
  const bool written = cleanWritePage(picture, files.out, format);
  ProgramBarEnd();
  FreeTPicture(picture);
  if (!written) return CLEAN_EXIT_NOT_WRITTEN;
  if (!straightened) std::fprintf(stderr, "imgclean uncurve: %s: no border to straighten by; written unchanged\n",
                                  files.in.c_str());
  return CLEAN_EXIT_DONE;
}
