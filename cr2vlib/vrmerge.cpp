// Merging blobs and collapsing links between two junctions into one junction.
#include <cstdint>
#include <initializer_list>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

bool isDotOrPolygon(const vrFillItem* item) {
  return item != nullptr && (item->kind == 512 || item->kind == 768);
}

struct Rename {
  vrRecord* from;
  vrRecord* to;
  void operator()(vrRecord*& field) const {
    if (field == from) field = to;
  }
};

// A rename of many junctions at once, asked of the caller per field.
struct Renames {
  vrRecord* (*rename)(vrRecord*, void*);
  void* context;
  void operator()(vrRecord*& field) const {
    if (field != nullptr) field = rename(field, context);
  }
};

// Every junction field of a reference that names a renamed junction names
// its new one.
template <class R>
void renameFields(vrRecord* q, const R& rename) {
  int type = vrType(q);
  if (type == VR_CROSSOVER) {
    rename(vrAsCrossover(q)->blob);
    return;
  }
  if (!vrTypeIn(q, VR_MASK_LINKS)) return;
  vrLinkRecord* link = vrAsLink(q);
  rename(link->startJunction);
  rename(link->endJunction);
  if (type == VR_CURVE) {
    for (vrLine* end : {vrAsCurve(q)->line1, vrAsCurve(q)->line2})
      if (end != nullptr) rename(end->endJunction);
    return;
  }
  if (!vrTypeIn(q, VR_MASK_PRIMITIVES) || vrIsExtended(q)) return;
  for (vrRecord* owner : vrAsLine(q)->own.owners) {
    if (owner == nullptr) break;
    rename(vrAsLink(owner)->startJunction);
    rename(vrAsLink(owner)->endJunction);
  }
}

template <class R>
void visitRenaming(vrRecord* q, void* context) {
  renameFields(q, *static_cast<const R*>(context));
}

// Which references of the merged blob can hold a field naming the released
// junction; None leaves the renaming, and the released record, to the caller.
enum class Walk { Both, ReleasedOnly, None };

vrFillItem** endOf(vrFillItem** list) {
  while (*list != nullptr) list = &(*list)->next;
  return list;
}

// ends, when not null, tells where the fill lists end as far as known and
// is left with where the joined list ends.
bool mergeBlobs(vrRecord* first, vrRecord* second, Walk walk, vrFillEnds* ends = nullptr) {
  if (first == second) return false;
  if (vrType(first) == VR_NODE) V_Node_to_blob(first);
  if (vrType(second) == VR_NODE) V_Node_to_blob(second);
  vrJunction* a = vrAsJunction(first);
  vrJunction* b = vrAsJunction(second);
  int na = a->refCount;
  int nb = b->refCount;
  if (int64_t(na) + nb > VR_MAX_BLOB_REFS) vrStoreError("Error: V_Merge_blobs(): too many references");
  if (!vrTakeRefs(a, b)) return false;
  int spare = a->spareCount + b->spareCount;
  a->spareCount = int16_t(spare > INT16_MAX ? INT16_MAX : spare < INT16_MIN ? INT16_MIN : spare);
  Rename rename{second, first};
  if (walk == Walk::Both) vrVisitRefs(first, 0, na, visitRenaming<Rename>, &rename);
  if (walk != Walk::None) vrVisitRefs(first, na, na + nb, visitRenaming<Rename>, &rename);
  if (b->width > a->width) a->width = b->width;
  a->centreX = int32_t((int64_t(a->centreX) + b->centreX) / 2);
  a->centreY = int32_t((int64_t(a->centreY) + b->centreY) / 2);
  a->pixelCount = vrAddPixels(a->pixelCount, b->pixelCount);
  if (isDotOrPolygon(a->fills) != isDotOrPolygon(b->fills)) {
    vrFillItem* other = isDotOrPolygon(a->fills) ? b->fills : a->fills;
    for (vrFillItem* item = other; item != nullptr; item = item->next)
      item->kind = item->kind == 1280 ? 768 : 512;
  }
  vrFillItem** tail = ends != nullptr && ends->a != nullptr ? ends->a : endOf(&a->fills);
  *tail = b->fills;
  if (ends != nullptr)
    ends->a = b->fills == nullptr ? tail : ends->b != nullptr ? ends->b : endOf(&b->fills);
  b->fills = nullptr;
  if (walk != Walk::None) V_Delete_record(second);
  return true;
}

}  // namespace

// During junction processing a junction may reference a line that only
// passes it, and a split line's ends may name a junction that no longer
// references it, so a's references are read too.
void V_Merge_blobs(vrRecord* first, vrRecord* second) { mergeBlobs(first, second, Walk::Both); }

int vrMergeBlobsKeepingNames(vrRecord* a, vrRecord* b, vrFillEnds* ends) {
  return mergeBlobs(a, b, Walk::None, ends);
}

void vrRenameJunctions(vrRecord* blob, vrRecord* (*rename)(vrRecord*, void*), void* context) {
  Renames renames{rename, context};
  vrVisitRefs(blob, 0, V_Ref_count(blob), visitRenaming<Renames>, &renames);
}

namespace {

// Takes the link out of both junctions (made blobs), adds its pixels to the
// start junction and merges the end junction into it. Collapses work on the
// compact records of the line stages, where a field names a junction only
// while the junction references the record it belongs to (a link's ends; a
// curve's end lines, ending where the curve does; a crossover's blob) or one
// of its pieces ending there (an owner's ends): only the released junction's
// references can name it, which spares reading a page-wide blob per collapse.
void collapse(vrRecord* link) {
  vrLinkRecord* l = vrAsLink(link);
  for (vrRecord* j : {l->startJunction, l->endJunction})
    if (vrType(j) == VR_NODE) V_Node_to_blob(j);
  V_Remove_topo_references(l->startJunction, link);
  if (l->endJunction != l->startJunction) V_Remove_topo_references(l->endJunction, link);
  vrJunction* start = vrAsJunction(l->startJunction);
  start->pixelCount = vrAddPixels(start->pixelCount, uint64_t(l->width) * l->pixelCount);
  mergeBlobs(l->startJunction, l->endJunction, Walk::ReleasedOnly);
  V_Delete_record(link);
}

}  // namespace

void V_Collapse_link(vrRecord* link) { collapse(link); }

void V_Collapse_fat_link(vrRecord* link) {
  vrLine* l = vrAsLine(link);
  vrRecord* owners[4];
  for (int k = 0; k < 4; ++k) owners[k] = vrIsExtended(link) ? nullptr : l->own.owners[k];
  const vrCompactEnds& le = l->ends.c;
  for (vrRecord* owner : owners) {
    if (owner == nullptr) break;
    const vrCompactEnds& oe = vrAsLink(owner)->ends.c;
    bool oStartIsLStart = oe.startX == le.startX && oe.startY == le.startY;
    bool oStartIsLEnd = oe.startX == le.endX && oe.startY == le.endY;
    bool oEndIsLStart = oe.endX == le.startX && oe.endY == le.startY;
    bool oEndIsLEnd = oe.endX == le.endX && oe.endY == le.endY;
    // An owner spanning just the link, either way round, goes with it: left
    // alone it would keep the end junction the collapse releases.
    bool drop = (oStartIsLStart && oEndIsLEnd) || (oStartIsLEnd && oEndIsLStart);
    bool moveStart = false;
    vrRecord* side;
    if (drop) {
      side = l->startJunction;
    } else if (oStartIsLStart || oStartIsLEnd) {
      side = oStartIsLStart ? l->endJunction : l->startJunction;
      moveStart = true;
    } else if (oEndIsLStart || oEndIsLEnd) {
      side = oEndIsLStart ? l->endJunction : l->startJunction;
    } else {
      continue;
    }
    int n = V_Ref_count(side);
    for (int i = 0; i < n; ++i) {
      vrRecord* r = V_Get_topo_ref(side, i);
      if (r == nullptr || !vrTypeIn(r, VR_MASK_PRIMITIVES) || !V_Has_owner(r, owner)) continue;
      if (drop) {
        V_Remove_owner(r, owner);
        continue;
      }
      vrLinkRecord* rl = vrAsLink(r);
      if (r == link || rl->startJunction == rl->endJunction) continue;
      bool atStart = rl->startJunction == side;
      uint16_t px = atStart ? rl->ends.c.startX : rl->ends.c.endX;
      uint16_t py = atStart ? rl->ends.c.startY : rl->ends.c.endY;
      vrLinkRecord* o = vrAsLink(owner);
      if (moveStart) {
        o->startJunction = side;
        o->ends.c.startX = px;
        o->ends.c.startY = py;
      } else {
        o->endJunction = side;
        o->ends.c.endX = px;
        o->ends.c.endY = py;
      }
    }
    if (drop) {
      if (V_Has_owner(link, owner)) V_Remove_owner(link, owner);
      V_Delete_record(owner);
    }
  }
  collapse(link);
}
