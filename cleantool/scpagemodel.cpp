// The page model's life: the analysis heap it lives in, its size class and
// transposition, its levels and buffers, and its release, which turns a
// transposed picture back.
#include <algorithm>

#include "cleantool/pageclean.h"
#include "cleantool/pageedges.h"
#include "cr2vlib/ogmm.h"
#include "korvane/mirror.h"

namespace {

// One heap serves one page model at a time: scPageAlloc draws from it and freePage destroys it
// whole. A second model made while one is alive would lose its memory with the first release.
HeapHandle analysisHeap = nullptr;
bool objectPass = false;
bool keepInside = false;
rastGCRecord pageGC{1, 1};

// The size class is the number of these limits that the page's longer side exceeds in whole
// inches: 12 inches passes 9 alone and gives 1, 17 inches gives 2.
constexpr uint32_t kSizeLimits[] = {9, 15, 20, 31, 40};

// The analysis heap is made for each page and goes with its model.
bool openAnalysisHeap() {
  if (analysisHeap == nullptr) analysisHeap = AllocNamedHeap(0, "Despeckle");
  return analysisHeap != nullptr;
}

}  // namespace

void* scPageAlloc(uint64_t count, uint64_t size) {
  // Dividing first catches a product that would wrap and yield too small a block. The memory comes
  // zeroed, which newPage relies on for the lists, counts and origin it does not set.
  if (analysisHeap == nullptr || (size != 0 && count > SIZE_MAX / size)) return nullptr;
  return HeapAlloc(analysisHeap, HEAP_ZERO_MEMORY, size_t(count * size));
}

bool scObjectPass() { return objectPass; }
bool scKeepInside() { return keepInside; }

// Takes over the grabbed levels whatever the outcome: they are freed here, freed by newPage, or
// end up in the model.
scPage* createPage(TPicture* picture, int32_t flags, scLevel* grabbed) {
  if (picture == nullptr || !ogmmReady() || !openAnalysisHeap()) {
    freeLevelChain(grabbed);
    return nullptr;
  }
  ogmmReset();
  if (grabbed != nullptr && grabbed->image != picture) {
    freeLevelChain(grabbed);
    grabbed = nullptr;
  }
  const uint32_t dpi = uint32_t(scPageDpi(picture));
  const uint32_t inches = std::max(picture->rows, picture->columns) / dpi;
  int32_t sizeClass = 0;
  for (uint32_t limit : kSizeLimits) sizeClass += inches > limit ? 1 : 0;
  bool transposed = false;
  // Class 1 covers 10 to 15 whole inches; a landscape page of that size is worked turned. Levels
  // grabbed before the turn hold coordinates of the old orientation, so they go first.
  if (sizeClass == 1 && picture->columns > picture->rows) {
    freeLevelChain(grabbed);
    grabbed = nullptr;
    rastUndoAbandonImage(picture);
    if (MirrorDiagonalTPicture(picture) == 0) return nullptr;
    transposed = true;
  }
  scPage* page = newPage(picture, flags, grabbed);
  if (page == nullptr) {
    // The clean-up inside newPage cannot turn the picture back, because the transposed flag is set
    // after it returns; the turn is undone here.
    if (transposed) MirrorDiagonalTPicture(picture);
    return nullptr;
  }
  page->transposed = transposed ? 1 : 0;
  page->sizeClass = sizeClass;
  page->mpRatioLimit = 75;
  return page;
}

scPage* newPage(TPicture* picture, int32_t flags, scLevel* grabbed) {
  auto* page = picture != nullptr && openAnalysisHeap()
                   ? static_cast<scPage*>(scPageAlloc(1, sizeof(scPage)))
                   : nullptr;
  if (page == nullptr) {
    freeLevelChain(grabbed);
    return nullptr;
  }
  page->textSelect = (flags & kDespeckleTextSelect) != 0 ? 1 : 0;
  page->textOnly = (flags & kDespeckleTextOnly) != 0 ? 1 : 0;
  // The object pass implies keeping inside and switches strict noise off, whatever the other flag
  // bits say.
  objectPass = (flags & kDespeckleObjectPass) != 0;
  keepInside = objectPass || (flags & kDespeckleKeepInside) != 0;
  page->strictNoise = !objectPass && (flags & kDespeckleStrictNoise) != 0 ? 1 : 0;
  page->image = picture;
  const int32_t dpi = scPageDpi(picture);
  page->dpi = dpi;
  // 300 dpi gives 10 pixels and 120 dpi the floor of 5; strict noise lifts the 6 of 200 dpi to 10.
  page->minSize = int32_t(std::max(dpi / 30.0, 5.0));
  if (page->strictNoise != 0) page->minSize = std::max(page->minSize, 10);
  page->histogramSize = dpi;
  page->bigSize = int32_t(dpi * 0.75);
  page->smoothWidth = int32_t(std::max(dpi / 100.0, 2.0));
  page->width = int32_t(picture->columns);
  page->height = int32_t(picture->rows);
  page->xmax = page->width - 1;
  page->ymax = page->height - 1;
  // The whole page until the border step measures the content.
  page->contentBox[2] = page->xmax;
  page->contentBox[3] = page->ymax;
  page->gc = &pageGC;
  page->levels = grabbed != nullptr ? grabbed : newLevelChain(picture, objectPass ? 0 : 1, 0);
  const bool levelsReady = grabbed == nullptr || objectPass || addLevel(grabbed, 1, 0) != nullptr;
  page->histogram = static_cast<int32_t*>(scPageAlloc(2 * uint64_t(dpi), sizeof(int32_t)));
  page->histogramWork = static_cast<int32_t*>(scPageAlloc(2 * uint64_t(dpi), sizeof(int32_t)));
  // Zero on a page narrower than 8 pixels, so a null buffer is accepted below; row chaining
  // allocates one at its first push.
  page->chainCapacity = page->width / 8;
  page->chainBuffer = static_cast<scObject**>(scPageAlloc(uint64_t(page->chainCapacity), sizeof(scObject*)));
  if (page->levels == nullptr || !levelsReady || page->histogram == nullptr || page->histogramWork == nullptr ||
      (page->chainBuffer == nullptr && page->chainCapacity > 0)) {
    freePage(page);
    return nullptr;
  }
  page->objects = page->levels->objects;
  page->objectCount = page->levels->count;
  page->objectArray = page->levels->array;
  return page;
}

void freePage(scPage* page) {
  ogmmFreePool(0);
  TPicture* turnBack = nullptr;
  if (page != nullptr) {
    // Edge objects still out of the page go back before their records go.
    freeEdgeSet(page);
    page->edgeSet = nullptr;
    if (page->levels != nullptr) freeLevelChain(page->levels);
    if (page->rowLevels != nullptr) freeLevelChain(page->rowLevels);
    freeGrid(&page->grid);
    // The page record lives in the heap destroyed below, so the picture pointer is copied out of
    // it first.
    if (page->transposed != 0) turnBack = page->image;
    freePickPool();
  }
  FreeNamedHeap(analysisHeap);
  analysisHeap = nullptr;
  ogmmDestroy();
  // Turned back last, with the analysis memory already returned; the caller
  // tells a picture that stayed transposed by its shape.
  if (turnBack != nullptr) MirrorDiagonalTPicture(turnBack);
}
