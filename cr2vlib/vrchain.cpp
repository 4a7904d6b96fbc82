// Owner slots, shared junctions, orientation, curve points and the list
// links of polylines and linestyles.
#include <cstdint>
#include <initializer_list>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

// Answers who owns a primitive and which junctions records share, and gives indexed access to
// curve points and chain members. An extended record has a single owner slot, others have four, so
// the ownership functions branch on that first. V_Owner_passes_junction counts with V_Has_owner,
// the point functions go through pointSlot, and the member functions through memberLink.
int V_Has_owner(vrRecord* record, vrRecord* owner) {
  if (!vrTypeIn(record, VR_MASK_PRIMITIVES) || owner == nullptr) return 0;
  vrLine* line = vrAsLine(record);
  if (vrIsExtended(record)) return line->own.x.owner == owner;
  for (vrRecord* o : line->own.owners)
    if (o == owner) return 1;
  return 0;
}

void V_Remove_owner(vrRecord* record, vrRecord* owner) {
  if (!vrTypeIn(record, VR_MASK_PRIMITIVES)) return;
  vrLine* line = vrAsLine(record);
  if (vrIsExtended(record)) {
    if (line->own.x.owner == owner) line->own.x.owner = nullptr;
    return;
  }
  vrRecord** slots = line->own.owners;
  int kept = 0;
  // Packs the remaining owners to the front: removing A from A, B, A, C leaves B, C and two nulls.
  // A null owner removes nothing.
  for (int k = 0; k < 4; ++k)
    if (slots[k] != owner || owner == nullptr) slots[kept++] = slots[k];
  for (int k = kept; k < 4; ++k) slots[k] = nullptr;
  // Because the slots are packed, an empty first slot means no owner is left. The merge marks go
  // only if something was removed and no polyline holds the line.
  if (kept < 4 && slots[0] == nullptr && line->polyline == nullptr)
    record->flags = uint16_t(record->flags & ~VR_FLAG_MERGE_MARKS);
}

// Tells whether the owner runs through the junction: it does not end there, yet at least two
// references at the junction belong to it.
int V_Owner_passes_junction(vrRecord* owner, vrRecord* junction) {
  if (vrIsExtended(owner)) return 0;
  vrLinkRecord* o = vrAsLink(owner);
  if (o->startJunction == junction || o->endJunction == junction) return 0;
  int n = V_Ref_count(junction);
  int holding = 0;
  for (int i = 0; i < n; ++i)
    if (V_Has_owner(V_Get_topo_ref(junction, i), owner) && ++holding >= 2) return 1;
  return 0;
}

int V_Share_junction(vrRecord* a, vrRecord* b) {
  vrLinkRecord* la = vrAsLink(a);
  vrLinkRecord* lb = vrAsLink(b);
  // Ends without a junction are skipped, so two open ends do not count as shared.
  for (vrRecord* j : {la->startJunction, la->endJunction})
    if (j != nullptr && (j == lb->startJunction || j == lb->endJunction)) return 1;
  return 0;
}

int V_Get_basic_line_type(vrRecord* record) {
  switch (vrType(record)) {
    case VR_LINE:
    case VR_FLATARC:
    case VR_JOINED_LINE:
    case VR_JOINED_FLATARC:
      return 1;
    case VR_ARC:
    case VR_CIRCLE:
    case VR_JOINED_ARC:
    case VR_JOINED_CIRCLE:
      return 6;
    case VR_CURVE:
    case VR_POLYLINE:
    case VR_CROSSOVER:
    case VR_CONNECTOR:
      return 9;
    default:
      vrStoreError("Error: V_Get_basic_line_type(): default case");
  }
}

// Swaps the ends unless (px, py) lies on the positive side of the line from a to b. For an arc the
// centre must lie on the same side as that point instead. With a (0,0), b (10,0) and p (5,5) the
// test gives -50, so a line is swapped.
void V_Orient_record(vrRecord* record, int32_t px, int32_t py, int32_t ax, int32_t ay,
                     int32_t bx, int32_t by) {
  auto positive = [&](int64_t x, int64_t y) {
    return (x - ax) * (int64_t(by) - ay) - (y - ay) * (int64_t(bx) - ax) > 0;
  };
  bool s = positive(px, py);
  if (vrType(record) == VR_ARC) {
    vrLine* arc = vrAsLine(record);
    if (positive(arc->centreX, arc->centreY) == s) return;
  } else if (s) {
    return;
  }
  vrLinkRecord* l = vrAsLink(record);
  vrRecord* j = l->startJunction;
  l->startJunction = l->endJunction;
  l->endJunction = j;
  if (vrIsExtended(record))
    l->ends.x = {l->ends.x.endX, l->ends.x.endY, l->ends.x.startX, l->ends.x.startY};
  else
    l->ends.c = {l->ends.c.endX, l->ends.c.endY, l->ends.c.startX, l->ends.c.startY};
}

// Gives null for a negative n or when the list is shorter than that.
vrPointChunk* V_Get_lnpoints_chunk(vrCurve* curve, int32_t n) {
  vrPointChunk* chunk = n >= 0 ? curve->points : nullptr;
  for (; chunk != nullptr && n > 0; --n) chunk = chunk->forward;
  return chunk;
}

namespace {

uint32_t* pointSlot(vrCurve* curve, int32_t index, int fromStart, const char* text) {
  // Counting from the end, index 0 of 10 points becomes 9. The range is checked after this, so it
  // covers both directions.
  if (!fromStart) index = curve->pointCount - 1 - index;
  vrPointChunk* chunk =
      index >= 0 && index < curve->pointCount
          ? V_Get_lnpoints_chunk(curve, index / VR_CHUNK_POINTS) : nullptr;
  if (chunk == nullptr) vrStoreError(text);
  return &chunk->points[index % VR_CHUNK_POINTS];
}

vrListLink* memberLink(vrRecord* chain, int32_t n, bool reverse) {
  vrListLink* link = vrAsChain(chain)->members;
  if (link == nullptr || n < 0) return nullptr;
  // Reverse takes one step more, so n = 0 gives the link before the first, the last one in a ring.
  // The steps do not test for null, so n must stay within the linked members.
  for (int32_t k = reverse ? -1 : 0; k < n; ++k) link = reverse ? link->prev : link->next;
  return link;
}

int forwardBit(vrListLink* link) {
  if (link == nullptr || link->member == nullptr) return 0;
  vrRecord* m = link->member;
  // Curves and line-like members keep the direction bit in their own list link; for other types
  // the chain's link is read. A missing link or member gives 0.
  vrListLink* own = vrType(m) == VR_CURVE                ? vrAsCurve(m)->listLink
                    : vrTypeIn(m, VR_MASK_LINE_LIKE)     ? vrAsLine(m)->listLink
                                                         : link;
  return own != nullptr ? int(own->forward & 1u) : 0;
}

}  // namespace

uint32_t V_Get_lnpoints_pnt(vrCurve* curve, int32_t index, int fromStart) {
  return *pointSlot(curve, index, fromStart, "V_Get_lnpoints_pnt()");
}

void V_Set_lnpoints_pnt(vrCurve* curve, int32_t index, int fromStart, uint32_t point) {
  *pointSlot(curve, index, fromStart, "V_Set_lnpoints_pnt()") = point;
}

vrRecord* V_Get_listlink_member(vrRecord* chain, int32_t n) {
  vrListLink* link = memberLink(chain, n, false);
  return link != nullptr ? link->member : nullptr;
}

vrRecord* V_Get_listlink_member_reverse(vrRecord* chain, int32_t n) {
  vrListLink* link = memberLink(chain, n, true);
  return link != nullptr ? link->member : nullptr;
}

int V_Get_member_forward(vrRecord* chain, int32_t n) {
  return forwardBit(memberLink(chain, n, false));
}

int V_Get_member_forward_reverse(vrRecord* chain, int32_t n) {
  return forwardBit(memberLink(chain, n, true));
}

uint16_t V_Mark_record(vrRecord* record) {
  record->flags |= VR_FLAG_MARKED;
  // Returns the mark itself, not the record's resulting flags.
  return VR_FLAG_MARKED;
}

void V_Internal_error(const char* text) { Err_Rtn(text, 57); }
