// Reduction levels: the page grabbed at full, half, quarter ... resolution,
// each level's objects converted to full-resolution coordinates, and the
// level statistics that tell text pages from graphics.
#include <algorithm>
#include <cmath>

#include "cleantool/boxmask.h"
#include "cleantool/sclevel.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/rowaccess.h"
#include "rastapi/rastapi.h"

namespace {

// Accepts any level of the chain, so callers need not hold on to the first one. Null gives null.
scLevel* firstLevel(scLevel* any) {
  while (any != nullptr && any->prev != nullptr) any = any->prev;
  return any;
}

// Drops the grabbed objects but keeps the image. The pointers are cleared so that the level can be
// grabbed again or freed afterwards without releasing the set twice.
void releaseGrab(scLevel* level) {
  scFreeObjectSet(level->set);
  heap_free(level->array);
  level->set = nullptr;
  level->array = nullptr;
  level->objects = level->bigObjects = nullptr;
  level->count = 0;
}

void freeLevel(scLevel* level) {
  if (level == nullptr) return;
  releaseGrab(level);
  if (level->level != 0 && level->image != nullptr) rastFreeImage(level->image);  // row levels drop theirs early
  heap_free(level);
}

// The mask of quarter resolution: the boxes of character-sized objects, so
// that a text line's boxes run together once reduced. Boxes are drawn in the
// coordinates of the level they come from.
TPicture* reducedCharacterMask(const scLevel* p, int32_t rowShift, int32_t columnShift) {
  if (p->image == nullptr) return nullptr;
  auto* boxes = static_cast<scBox*>(heap_alloc(uint64_t(std::max(p->count, 1)) * sizeof(scBox)));
  if (boxes == nullptr) return nullptr;
  const int32_t limit = int32_t(scPageDpi(p->image) * 0.5);
  // Object boxes are in full-resolution coordinates and must be shifted back to this image's
  // pixels. A direction that was not reduced is not shifted.
  const int sx = p->type == 2 ? 0 : p->level, sy = p->type == 1 ? 0 : p->level;
  const int32_t columns = int32_t(p->image->columns), rows = int32_t(p->image->rows);
  int32_t count = 0;
  for (int32_t i = 0; i < p->count; ++i) {
    const scObject* o = p->array[i];
    if (o->objClass != 0) continue;
    if (!((9 < o->height && o->height < limit) || (9 < o->width && o->width < limit))) continue;
    if (o->xmin < 0 || o->ymin < 0) continue;  // only boxes starting inside the level are drawn
    boxes[count++] = {o->xmin >> sx, o->ymin >> sy, std::min<int32_t>(o->xmax >> sx, columns - 1),
                      std::min<int32_t>(o->ymax >> sy, rows - 1)};
  }
  TPicture* reduced = reducedBoxMask(p->image, boxes, count, rowShift, columnShift);
  heap_free(boxes);
  return reduced;
}

}  // namespace

int32_t scPageDpi(const TPicture* picture) {
  // A resolution that truncates to 0 is as missing as none; a huge one is
  // held where the vectoriser's 16-bit resolution ends.
  const double dpi = std::trunc(vrPageDpi(picture != nullptr ? picture->columnDPI : 0.0));
  return dpi < 1 ? int32_t(VR_DEFAULT_DPI) : int32_t(std::min(dpi, 32767.0));
}

int grabLevel(scLevel* level, int32_t type) {
  if (level == nullptr || level->image == nullptr) return 0;
  // The old objects go before the new grab, so a failure leaves the level empty and not with stale
  // objects.
  releaseGrab(level);
  level->type = type;
  scObjectSet* set = grabImageObjects(level->image);
  if (set == nullptr) return 0;
  auto* array = static_cast<scObject**>(heap_alloc(uint64_t(set->count) * sizeof(scObject*)));
  if (array == nullptr) {
    scFreeObjectSet(set);
    return 0;
  }
  const int sx = type == 2 ? 0 : level->level, sy = type == 1 ? 0 : level->level;
  int32_t i = 0;
  for (scObject* o = set->objects; o != nullptr; o = o->next) {
    array[i++] = o;
    if (level->level == 0) continue;
    o->xmin = int32_t(int64_t(o->xmin) << sx);
    // A reduced pixel stands for a block of full pixels, so the right edge is the last pixel of
    // its block. At level 2, xmin 10 and xmax 12 become 40 and 51, and the width is 12.
    o->xmax = int32_t(((int64_t(o->xmax) + 1) << sx) - 1);
    o->ymin = int32_t(int64_t(o->ymin) << sy);
    o->ymax = int32_t(((int64_t(o->ymax) + 1) << sy) - 1);
    // The mass grows by the pixels in a block: at level 2 reduced both ways, 5 becomes 80. It is
    // capped where 32 bits end.
    o->mass = int32_t(std::min<int64_t>(int64_t(o->mass) << (sx + sy), INT32_MAX));
    o->width = o->xmax - o->xmin + 1;
    o->height = o->ymax - o->ymin + 1;
  }
  // The level takes over the set only after both allocations succeeded, so it never holds a set
  // without its array.
  level->set = set;
  level->count = set->count;
  level->objects = set->objects;
  level->array = array;
  return 1;
}

// Without an exact match the walk stops at a neighbour, and which one depends on the start. In a
// chain of 0, 1 and 3, asking for 2 gives 3 from level 0 but 1 from level 3, so callers needing
// the exact level must check it.
scLevel* findLevel(scLevel* any, int32_t wanted) {
  if (any == nullptr || any->level == wanted) return any;
  if (any->level < wanted) {
    while (any->level < wanted && any->next != nullptr) any = any->next;
    return any;
  }
  while (any->level > wanted && any->prev != nullptr) any = any->prev;
  return any;
}

scLevel* addLevel(scLevel* any, int32_t wanted, int32_t type) {
  scLevel* p = firstLevel(any);
  // The range also keeps the shift in the factor below within an int.
  if (p == nullptr || wanted < 0 || wanted > 16) return nullptr;
  while (p->next != nullptr && p->next->level <= wanted) p = p->next;
  // An existing level is returned as it is, even when it was made with another type.
  if (p->level == wanted) return p;
  // The reduction is relative to the closest lower level: going from 1 to 3 scales by a quarter.
  const double factor = 1.0 / double(1 << (wanted - p->level));
  const double rowFactor = type == 1 ? 1.0 : factor, columnFactor = type == 2 ? 1.0 : factor;
  const int32_t shift = wanted - p->level;
  TPicture* reduced = wanted == 2 ? reducedCharacterMask(p, type == 1 ? 0 : shift, type == 2 ? 0 : shift)
                                  : rastScaleImage(p->image, rowFactor, columnFactor, 1);
  if (reduced == nullptr) return nullptr;
  auto* level = static_cast<scLevel*>(heap_alloc_zeroed(1, sizeof(scLevel)));
  if (level == nullptr) {
    rastFreeImage(reduced);
    return nullptr;
  }
  level->image = reduced;
  level->level = wanted;
  level->type = type;
  level->prev = p;
  level->next = p->next;
  if (p->next != nullptr) p->next->prev = level;
  p->next = level;
  grabLevel(level, type);  // a level whose grab fails stays, without objects
  return level;
}

scLevel* newLevelChain(TPicture* picture, int32_t wanted, int32_t type) {
  if (picture == nullptr) return nullptr;
  auto* first = static_cast<scLevel*>(heap_alloc_zeroed(1, sizeof(scLevel)));
  if (first == nullptr) return nullptr;
  first->image = picture;
  first->type = type;
  if (grabLevel(first, type) == 0 || (wanted > 0 && addLevel(first, wanted, type) == nullptr)) {
    // This frees the first level as well, but the picture stays with the caller because freeLevel
    // spares the image of level 0.
    freeLevelChain(first);
    return nullptr;
  }
  return first;
}

void freeLevelChain(scLevel* any) {
  scLevel* first = firstLevel(any);
  freeLevelsAbove(first);
  freeLevel(first);
}

void freeLevelsAbove(scLevel* above) {
  if (above == nullptr) return;
  scLevel* level = above->next;
  // The chain is cut before anything is freed, so the level that stays never points to a released
  // one.
  above->next = nullptr;
  while (level != nullptr) {
    scLevel* next = level->next;
    freeLevel(level);
    level = next;
  }
}

int levelStatistics(scLevel* any, int32_t wanted) {
  scLevel* level = findLevel(any, wanted);
  if (level == nullptr) return 0;
  const int32_t dpi = scPageDpi(any->image);
  // At 300 dpi e is 15, f is 30 and g is 150, half an inch.
  const int32_t e = dpi / 20, f = 2 * e, g = dpi / 2;
  int64_t graphicsMass = 0, textMass = 0;
  int32_t wide = 0, tall = 0, square = 0;
  for (int32_t i = 0; i < level->count; ++i) {
    const scObject* o = level->array[i];
    if (o->objClass != 0 && o->objClass != 16) continue;
    const int32_t lo = std::min(o->width, o->height), hi = std::max(o->width, o->height);
    if (o->width >= g || o->height >= g) {
      // Long or sparse large objects count as graphics. A compact, well filled one adds to neither
      // mass.
      if (hi / std::max(lo, 1) > 8 || int64_t(o->mass) < int64_t(o->width) * o->height / 2)
        graphicsMass += o->mass;
    } else if (lo >= e) {
      textMass += o->mass;
      // The sides must differ by more than e to give a direction: at e = 15, 80 x 60 is wide and
      // 75 x 60 is not.
      if (e + o->height < o->width) ++wide;
      else if (e + o->width < o->height) ++tall;
      else if (hi >= f) ++square;
    }
  }
  // Graphics win once their mass exceeds half the text's, 501 against 1000. An empty level gives
  // 0.
  level->graphics = textMass / 2 < graphicsMass ? 1 : 0;
  level->kind = 1;
  if (wanted == 2) {
    if (square > wide && square > tall) level->kind = 2;
    level->tallText = tall > wide ? 1 : 0;
  }
  return level->kind;
}
