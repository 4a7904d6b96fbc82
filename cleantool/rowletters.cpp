// Letters back from the speck step: thin-stroke letters of small text in a
// noise patch have the ink and shape of speckle, but one that stands on a
// text row's base line is the row's, as is the dot above it. Real specks
// taken back this way are judged again by the row cleaning, which knows the
// row's dots.
#include <algorithm>
#include <cstdlib>

#include "cleantool/scrows.h"

namespace {

struct Box {
  int32_t xmin, ymin, xmax, ymax;
};

// The object's box in the row's orientation.
Box inRow(const scRow* row, const scObject* o) {
  const bool swap = (o->transposed != 0) != (row->transposed != 0);
  return swap ? Box{o->ymin, o->xmin, o->ymax, o->xmax} : Box{o->xmin, o->ymin, o->xmax, o->ymax};
}

bool standsOnBaseLine(const scRow* row, const Box& b, int32_t slack) {
  const int32_t least = std::max(2, row->charHeight / 6);
  if (b.xmax - b.xmin + 1 < least || b.ymax - b.ymin + 1 < least) return false;
  return std::abs(b.ymax - row->baseLine) <= slack && b.ymin >= row->ymin && b.xmin >= row->xmin &&
         b.xmax <= row->xmax + row->charHeight;
}

// A dot above a member of x-height (an i or a j) standing on the base line.
bool dotAboveStem(const scRow* row, const Box& b, int32_t slack) {
  const int32_t least = std::max(2, row->charHeight / 6);
  if (b.xmax - b.xmin + 1 < least || b.ymax - b.ymin + 1 < least) return false;
  if (b.ymax >= row->baseLine - row->charHeight / 2 || b.ymin < row->ymin - slack ||
      2 * (b.ymax - b.ymin + 1) > row->charHeight)
    return false;
  for (const scObject* m = row->members; m != nullptr; m = m->next)
    if (m->xmin <= b.xmax && m->xmax >= b.xmin && std::abs(m->ymax - row->baseLine) <= slack &&
        m->ymin >= row->topLine - slack)
      return true;
  return false;
}

bool reclaimInRow(scPage* page, scRow* row) {
  if (row->charHeight <= 0) return true;
  scQuery* q = newQuery(&page->queries);
  if (q == nullptr) return false;
  const bool t = row->transposed != 0;
  const int32_t slack = std::max(2, row->charHeight / 4);
  const int found = queryGrid(&page->grid, t ? row->ymin : row->xmin, t ? row->xmin : row->ymin,
                              t ? row->ymax : row->xmax, t ? row->xmax : row->ymax, 0, q, 0, 64);
  if (found != 0) {
    // Letters first, so that the dots find their stems among the members.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t i = 0; i < q->count; ++i) {
        scObject* o = q->items[i];
        if (o->objClass != 64) continue;
        const Box b = inRow(row, o);
        if (pass == 0 ? standsOnBaseLine(row, b, slack) : dotAboveStem(row, b, slack)) addRowMember(page, row, o);
      }
  }
  releaseQuery(q);
  return found != 0;
}

}  // namespace

int reclaimRowLetters(scPage* page) {
  if (page == nullptr) return 0;
  for (int32_t i = 0; i < page->rowCount && page->rowArray != nullptr; ++i)
    if (!reclaimInRow(page, page->rowArray[i])) return 0;
  return 1;
}
