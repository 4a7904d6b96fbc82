// Selection by size. Noise and, when small objects are dropped, the small
// ones go in a first pass; the second moves the remaining small objects to
// the small set, to be vectorised or kept as they are.
#include "cr2vlib/vrobjsch.h"

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

// Sorts the objects of a set by the size of their bounding boxes and returns a record that names
// two sets. The given set itself becomes the large one and shrinks in place as unlink takes
// objects out. The small set is newly allocated and receives its objects through Tail, which keeps
// their order. Dropped objects are freed at once.
constexpr const char* kSource = "cr2vlib/source/vrobjsch";

// Clearing the object's own links matters: VrFreeObjects follows next and would otherwise free the
// rest of the list too.
void unlink(VrObjectSet* set, VrObject* object) {
  if (object->prev != nullptr) object->prev->next = object->next;
  else set->objects = object->next;
  if (object->next != nullptr) object->next->prev = object->prev;
  object->prev = object->next = nullptr;
  --set->count;
}

struct Tail {
  VrObject** head;
  VrObject* last = nullptr;

  void append(VrObject* object) {
    object->prev = last;
    object->next = nullptr;
    if (last != nullptr) last->next = object;
    else *head = object;
    last = object;
  }
};

// Both sides must lie in the range, limits included: with 5 and 20, a box of 30 by 6 is outside.
bool within(int64_t w, int64_t h, int32_t low, int32_t high) {
  return w <= high && h <= high && w >= low && h >= low;
}

}  // namespace

vrObjectSelection* vrSelectObjectsBySize(VrObjectSet* set, const vrRecogParam* param) {
  auto* selection = static_cast<vrObjectSelection*>(ogmmCalloc(1, sizeof(vrObjectSelection)));
  if (selection == nullptr)
    vrLogError(kSource, 62, VR_LEVEL_FATAL, VR_ERR_NOMEM, "vrobjsch - Insufficient memory",
               nullptr, 0);
  auto* small = static_cast<VrObjectSet*>(ogmmCalloc(1, sizeof(VrObjectSet)));
  if (small == nullptr) {
    ogmmFree(selection);
    vrLogError(kSource, 67, VR_LEVEL_FATAL, VR_ERR_NOMEM, "vrobjsch - Insufficient memory",
               nullptr, 0);
  }
  selection->firstColumn = small->firstColumn = set->firstColumn;
  selection->lastColumn = small->lastColumn = set->lastColumn;
  selection->firstRow = small->firstRow = set->firstRow;
  selection->lastRow = small->lastRow = set->lastRow;
  selection->dpi = small->dpi = set->dpi;
  selection->large = set;
  selection->small = small;

  for (VrObject* o = set->objects; o != nullptr;) {
    // Read first, because the object may be freed or lose its links below.
    VrObject* next = o->next;
    const int64_t w = int64_t(o->maxColumn) - o->minColumn + 1;
    const int64_t h = int64_t(o->lastRow) - o->firstRow + 1;
    if (o->pixels < 4 || within(w, h, param->noiseMin, param->noiseMax) ||
        (param->smallObjectMode == 0 && within(w, h, param->smallMin, param->smallMax))) {
      unlink(set, o);
      VrFreeObjects(o);
    }
    o = next;
  }

  Tail vectorise{&small->objects}, keep{&small->keep};
  for (VrObject* o = set->objects; o != nullptr;) {
    VrObject* next = o->next;
    const int64_t w = int64_t(o->maxColumn) - o->minColumn + 1;
    const int64_t h = int64_t(o->lastRow) - o->firstRow + 1;
    // Only the upper limit is tested: with limits 5 and 50, a stroke of 30 by 2 is taken here
    // although within refuses it.
    if (w <= param->smallMax && h <= param->smallMax) {
      unlink(set, o);
      ++small->count;
      if (param->smallObjectMode == 1) keep.append(o);
      else if (param->smallObjectMode == 2) vectorise.append(o);
      else VrFreeObjects(o);
    }
    o = next;
  }
  return selection;
}

void vrFreeObjectSelection(vrObjectSelection* selection) { ogmmFree(selection); }
