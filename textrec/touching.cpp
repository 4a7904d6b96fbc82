// The splitter's switch, entry and data loading. Reference patterns are not
// built yet: the splitter finds no positions, so no blob is cut, and loading
// only checks that the reference file can be read.
#include "textrec/touching.h"

#include <cstdio>

#include "textrec/textengine.h"

namespace {

int32_t splittingOn = 0;

}  // namespace

int32_t findSplitPositions(const touchBitmap*, int32_t*, int32_t) { return 0; }

int32_t touchSplittingEnabled() { return splittingOn; }

int32_t textTouchInit(const char*, const char* referenceFile) {
  if (!referenceFile || !referenceFile[0]) {
    splittingOn = 0;
    return 1;
  }
  FILE* f = std::fopen(referenceFile, "r");
  if (!f) return 1;
  std::fclose(f);
  splittingOn = 1;
  return 0;
}
