// The page analysis in its order: level statistics, the object grid with its
// small-object counts, the judging steps, and the removal of what they judged
// to be noise (or, in the text modes, of the text or of all but the text).
#include <algorithm>

#include "cleantool/pageclean.h"
#include "cleantool/ftab.h"
#include "cleantool/pageedges.h"
#include "cleantool/rowclean.h"
#include "cleantool/sclayout.h"
#include "cleantool/scnoise.h"
#include "cleantool/scrows.h"
#include "korvane/rowaccess.h"

namespace {

// Classes the removal erases; 66 and every other class stays.
bool erasable(uint8_t objClass) { return objClass == 0 || objClass == 2 || objClass == 64; }

bool insideActiveArea(const scPage* page, const scObject* o) {
  return o->xmin >= page->xmin && o->xmax <= page->xmax && o->ymin >= page->ymin &&
         o->ymax <= page->ymax;
}

// A one-pixel-thin object is its box: cleared row by row without a fill.
bool erase(TPicture* picture, scObject* o) {
  if (o->transposed != 0) transposeObject(o);
  if (o->width == 1 || o->height == 1) {
    for (int32_t y = o->ymin; y <= o->ymax; ++y)
      if (FillSpanTPicture(picture, uint32_t(y), o->xmin, o->xmax, 0) == 0) return false;
    return true;
  }
  return eraseObject(nullptr, picture, o) != 0;
}

bool removeNoise(scPage* page, TPicture* picture) {
  bool written = true;
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    if (!erasable(o->objClass)) continue;
    if (o->transposed != 0) transposeObject(o);
    if (scKeepInside() && insideActiveArea(page, o)) continue;
    written = erase(picture, o) && written;
  }
  return written;
}

bool selectText(scPage* page, TPicture* picture) {
  // Rows leave the page's list for their regions; the array keeps them all
  // (the list stands alone only when the array could not be made).
  const auto mark = [](scRow* row) {
    for (scObject* o = row->members; o != nullptr; o = o->next) o->objClass = 1;
  };
  if (page->rowArray != nullptr) {
    for (int32_t i = 0; i < page->rowCount; ++i) mark(page->rowArray[i]);
  } else {
    for (scRow* row = page->rows; row != nullptr; row = row->next) mark(row);
  }
  bool written = true;
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    // Selection takes the text away; text only keeps nothing else.
    const bool text = o->objClass == 1;
    if (page->textSelect != 0 ? text : !text) written = erase(picture, o) && written;
  }
  return written;
}

}  // namespace

void selectTextObjects(scPage* page) {
  if (page != nullptr) selectText(page, page->image);
}

int analyzePage(scPage* page, TPicture* picture, [[maybe_unused]] int32_t pageNumber) {
  if (page == nullptr || picture == nullptr || page->levels == nullptr) return 0;
  scLevel* level0 = page->levels;
  levelStatistics(level0, 0);
  page->graphicsPage = level0->graphics;
  if (!scObjectPass()) {
    const int32_t least = page->dpi / 64 + 1;
    contentBoxOfObjects(level0->objects, page->width, page->height, least, least, page->contentBox);
    if (buildGrid(level0, 0, 1, std::max(page->xmax, page->ymax), &page->grid) == 0) return 0;
    findPictures(page);
    countNoise(page);
    classifyNoise(page, 1);
    // Lines of small objects are marked to stay before rows are looked for.
    if (page->textOnly == 0 && page->textSelect == 0) {
      load_net_def();
      run_ftab_h(page);
      run_ftab_v(page);
    }
    // Rows lost to a memory failure would leave their text unclassified, and
    // the removal erases the unclassified: nothing is erased then.
    if (detectRows(page) == 0 || reclaimRowLetters(page) == 0) return 0;
    if (buildRegions(page) == 0) return 0;
    if (!scKeepInside()) clean_rows(page);
    if (buildColumns(page) == 0 || findMargins(page) == 0) return 0;
  }
  classifyBorderObjects(page);
  if (page->textOnly != 0 || page->textSelect != 0) return selectText(page, picture) ? 1 : 0;
  return removeNoise(page, picture) ? 1 : 0;
}
