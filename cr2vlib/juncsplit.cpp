// New junctions at the meeting points of one junction, split points on the
// lines cut there, and the replacement of the old junction by the new ones.
#include <initializer_list>

#include "cr2vlib/juncstate.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

int jpErrorKind = 0;
vrRecord* jpSuspect = nullptr;

namespace {

// References of a junction can be null, so the null test belongs here and callers need none.
bool isLink(vrRecord* r) { return r != nullptr && vrTypeIn(r, VR_MASK_LINKS); }

// The count carries meaning: one reference stands for a line that ends at the junction, two for a
// line that runs through it or closes there.
int timesReferenced(vrRecord* junction, vrRecord* record) {
  int n = 0;
  for (int i = 0; i < V_Ref_count(junction); ++i)
    if (V_Get_topo_ref(junction, i) == record) ++n;
  return n;
}

// Either line may be null, which gives a junction with a single reference. On failure nothing has
// been linked and null is returned.
vrRecord* junctionAt(vrPoint p, uint16_t width, vrRecord* a, vrRecord* b) {
  vrRecord* k = new_junction(p);
  if (k == nullptr) return nullptr;
  k->width = width;
  for (vrRecord* r : {a, b})
    if (r != nullptr) V_Add_topo_ref(k, r);
  return k;
}

// The piece shares the geometry of its line, while its ends, junctions and list links are left for
// the caller to fill in.
vrRecord* makePiece(vrRecord* line, int kind) {
  vrLine* piece = vrAsLine(V_Create_record(uint16_t(kind)));
  if (piece == nullptr) return nullptr;
  vrLine* l = vrAsLine(line);
  piece->flags |= VR_FLAG_EXTENDED;
  piece->centreX = l->centreX;
  piece->centreY = l->centreY;
  piece->shape = l->shape;
  return piece;
}

// Closes a full circle at one point with a junction of its own.
void closeCircleAt(vrRecord* circle, vrRecord* junction) {
  vrLine* c = vrAsLine(circle);
  vrPoint on;
  vrPoint start = jpEndAt(circle, junction);
  if (Nearest_point_on_circle(start, {c->centreX, c->centreY}, c->shape.radius, &on) == 0)
    on = start;
  // This junction bypasses new_junction and goes straight into the object's list, so
  // replace_junction does not see it among the made ones. The circle must therefore be pointed at
  // it right here.
  vrRecord* k = V_Create_record(VR_BLOB);
  if (k == nullptr) return;
  k->flags |= VR_FLAG_EXTENDED | JP_MADE;
  k->width = circle->width;
  vrAsJunction(k)->centreX = on.x;
  vrAsJunction(k)->centreY = on.y;
  // Two references, because the circle both starts and ends at this point.
  V_Add_topo_ref(k, circle);
  V_Add_topo_ref(k, circle);
  jpLinkToIterObject(k);
  c->startJunction = c->endJunction = k;
  c->ends.x = {on.x, on.y, on.x, on.y};
}

}  // namespace

// The record's own prev and next are overwritten, so a caller walking a list must read the next
// record first, as replace_junction does. Without an object under treatment the current object is
// used.
void jpLinkToIterObject(vrRecord* record) {
  vrRecord* object = jp.object != nullptr ? jp.object : V_Get_current_object();
  vrRecord*& head = vrListHead(object, vrType(record));
  record->prev = nullptr;
  record->next = head;
  if (head != nullptr) head->prev = record;
  head = record;
  record->holder = object;
}

// The junction stays on the working list and outside the object until replace_junction moves it
// there.
vrRecord* new_junction(vrPoint p) {
  vrRecord* k = V_Create_record(VR_BLOB);
  if (k == nullptr) return nullptr;
  k->flags |= VR_FLAG_EXTENDED | JP_MADE;
  vrAsJunction(k)->centreX = p.x;
  vrAsJunction(k)->centreY = p.y;
  k->next = jp.made;
  if (jp.made != nullptr) jp.made->prev = k;
  jp.made = k;
  return k;
}

// Returns the most recent junction within a pixel, which need not be the nearest. The squares are
// formed in doubles to avoid overflow: offsets of 600 and 800 give 1000000, below 1024 * 1024 =
// 1048576, and match.
vrRecord* jpMadeJunctionNear(vrPoint p) {
  for (vrRecord* k = jp.made; k != nullptr; k = k->next) {
    const vrPoint c = jpCentre(k);
    const double dx = double(c.x) - p.x, dy = double(c.y) - p.y;
    if (dx * dx + dy * dy <= 1024.0 * 1024.0) return k;
  }
  return nullptr;
}

// The line still points at the old junction afterwards; replace_junction moves its end over,
// recognising it by the single reference.
vrRecord* detach_end(vrRecord* junction, vrRecord* line) {
  return junctionAt(jpEndAt(line, junction), line->width, line, nullptr);
}

vrRecord* new_junction_pair(vrPoint p, vrRecord* a, vrRecord* b) { return junctionAt(p, 0, a, b); }

void add_split_point(vrRecord* record, vrRecord* at) {
  vrLine* l = vrAsLine(record);
  // The first cut of a full circle makes no piece: it only fixes where the circle starts and ends.
  // The mark sends the next cut on to the piece list below.
  if (vrType(record) == VR_CIRCLE && l->own.x.splitKind == 0 && l->own.x.circleJunctionMark == 0) {
    vrPoint c = jpCentre(at);
    l->ends.x = {c.x, c.y, c.x, c.y};
    l->startJunction = l->endJunction = at;
    l->own.x.circleJunctionMark = 1;
    return;
  }
  int type = vrType(record);
  int kind = type == VR_LINE ? 1 : (type == VR_ARC || type == VR_CIRCLE) ? 3 : 2;
  // The first cut also creates a sentinel at the record's start, with the record itself in both
  // junction fields. It stays at the tail of the list.
  if (l->own.x.splitKind == 0) {
    vrLine* sentinel = vrAsLine(makePiece(record, kind));
    if (sentinel == nullptr) return;
    sentinel->startJunction = sentinel->endJunction = record;
    sentinel->ends.x = {l->ends.x.startX, l->ends.x.startY, l->ends.x.startX, l->ends.x.startY};
    // From here on the owner field holds the head of the piece list, and a nonzero splitKind is
    // what tells this use.
    l->own.x.owner = sentinel;
    l->own.x.splitKind = uint16_t(kind);
  }
  vrLine* piece = vrAsLine(makePiece(record, l->own.x.splitKind));
  if (piece == nullptr) return;
  vrPoint c = jpCentre(at);
  // A new piece holds just the cut point, as both its ends. Cuts at k1 and then k2 give the list
  // k2, k1, sentinel: latest first, not in order along the line.
  piece->ends.x = {c.x, c.y, c.x, c.y};
  piece->startJunction = piece->endJunction = at;
  vrRecord* head = l->own.x.owner;
  piece->next = head;
  head->prev = piece;
  l->own.x.owner = piece;
}

// Looks for the latest made junction where the record ends, adds the second reference that turns
// ending into passing through, and cuts the record there. Without such a junction nothing happens.
void add_split_point_once(vrRecord* record) {
  for (vrRecord* k = jp.made; k != nullptr; k = k->next) {
    if (timesReferenced(k, record) != 1) continue;
    V_Add_topo_ref(k, record);
    add_split_point(record, k);
    return;
  }
}

// The first pass cuts through records where they cross each other. The second gives junctions to
// their ends at the old junction, so that replace_junction can move those ends.
void split_through_records(vrRecord* junction) {
  for (int a = 0; a < jp.throughCount; ++a) {
    for (int b = a + 1; b < jp.throughCount; ++b) {
      vrRecord* i = jp.through[a];
      vrRecord* j = jp.through[b];
      bool ci = vrType(i) == VR_CROSSOVER, cj = vrType(j) == VR_CROSSOVER;
      // For a crossover the intersection call puts the part that was hit here, and that part is
      // cut instead of the crossover.
      vrRecord* hitI = i;
      vrRecord* hitJ = j;
      vrPoint p;
      int found;
      if (ci && cj)
        found = crossover_crossover_intersect(junction, i, j, &p, &hitI, &hitJ);
      else if (ci)
        found = isLink(j) && record_crossover_intersect(junction, j, i, &p, &hitI);
      else if (cj)
        found = isLink(i) && record_crossover_intersect(junction, i, j, &p, &hitJ);
      else
        found = isLink(i) && isLink(j) && record_intersect(junction, i, j, &p) != 0 &&
                Point_in_record_extent(p, i) && Point_in_record_extent(p, j);
      if (!found || !jpInRange(p)) continue;
      vrRecord* k = new_junction(p);
      if (k == nullptr) continue;
      // Both records run on past the crossing, so each is referenced twice.
      for (vrRecord* r : {hitI, hitI, hitJ, hitJ}) V_Add_topo_ref(k, r);
      add_split_point(hitI, k);
      add_split_point(hitJ, k);
      i->flags |= JP_ADOPTED;
      j->flags |= JP_ADOPTED;
    }
  }
  for (int a = 0; a < jp.throughCount; ++a) {
    vrRecord* r = jp.through[a];
    if (vrType(r) == VR_CROSSOVER) {
      vrCrossover* c = vrAsCrossover(r);
      for (vrRecord* link : {c->link1, c->link2}) {
        if (!isLink(link)) continue;
        vrLinkRecord* l = vrAsLink(link);
        // A link with both ends here gets two junctions; replace_junction tells them apart by
        // their coordinates.
        if (l->startJunction == junction)
          junctionAt({l->ends.x.startX, l->ends.x.startY}, link->width, link, nullptr);
        if (l->endJunction == junction)
          junctionAt({l->ends.x.endX, l->ends.x.endY}, link->width, link, nullptr);
      }
      continue;
    }
    if (!isLink(r)) continue;
    vrLinkRecord* l = vrAsLink(r);
    // This leaves only records that both start and end here. A circle cut in the first pass
    // already points at its new junction and is skipped.
    if (l->startJunction != junction || l->endJunction != junction) continue;
    int type = vrType(r);
    if (type == VR_CIRCLE ||
        (type == VR_JOINED_CIRCLE && vrAsLine(r)->own.x.circleJunctionMark == 0)) {
      closeCircleAt(r, junction);
    } else {
      junctionAt({l->ends.x.startX, l->ends.x.startY}, r->width, r, nullptr);
      junctionAt({l->ends.x.endX, l->ends.x.endY}, r->width, r, nullptr);
    }
    r->flags |= JP_ADOPTED;
  }
}

void junctions_from_table(vrRecord* junction) {
  for (int i = 0; i < jp.tableCount; ++i) {
    const jpEntry& e = jp.table[i];
    // An entry without a partner has no line to cut at its point.
    if (e.other == nullptr) continue;
    vrRecord* k = new_junction(e.point);
    if (k == nullptr) continue;
    // The partner passes through and the line ends, hence two references against one.
    for (vrRecord* r : {e.other, e.other, e.line}) V_Add_topo_ref(k, r);
    add_split_point(e.other, k);
    e.other->flags |= JP_ADOPTED;
  }
  // The old junction may be deleted in this call, so it must not be used afterwards.
  replace_junction(junction);
}

void resolve_two_end_lines(vrRecord* junction, vrRecord* a, vrRecord* b) {
  vrPoint ea = jpEndAt(a, junction), eb = jpEndAt(b, junction);
  // Ends that agree exactly let the junction stay and move to their point; otherwise each line
  // gets a junction of its own.
  if (ea.x == eb.x && ea.y == eb.y) {
    vrAsJunction(junction)->centreX = ea.x;
    vrAsJunction(junction)->centreY = ea.y;
    junction->width = 10;
    return;
  }
  detach_end(junction, a);
  detach_end(junction, b);
  replace_junction(junction);
}

void replace_junction(vrRecord* junction) {
  vrJunction* old = vrAsJunction(junction);
  if (jp.made == nullptr) {
    // A junction that a line still ends at is kept, whatever its kind: deleting
    // it would leave that line pointing at freed memory.
    bool stillUsed = false;
    for (int i = 0; i < V_Ref_count(junction); ++i) {
      vrRecord* r = V_Get_topo_ref(junction, i);
      stillUsed = stillUsed || (isLink(r) && (vrAsLink(r)->startJunction == junction ||
                                              vrAsLink(r)->endJunction == junction));
    }
    // A blob that still holds fills is kept even when no line ends at it.
    if (!stillUsed && (vrType(junction) == VR_NODE || old->fills == nullptr)) {
      V_Delete_record(junction);
      return;
    }
    if (vrType(junction) == VR_BLOB)
      for (int i = 0; i < jp.throughCount; ++i) V_Remove_topo_references(junction, jp.through[i]);
    return;
  }
  // A line still ending here that no new junction took gets one of its own,
  // so that nothing points at the junction once it is gone.
  for (int i = 0; i < V_Ref_count(junction); ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr || !vrTypeIn(r, VR_MASK_LINE_LIKE)) continue;
    if (vrAsLink(r)->startJunction != junction && vrAsLink(r)->endJunction != junction) continue;
    bool taken = false;
    for (vrRecord* k = jp.made; k != nullptr && !taken; k = k->next)
      taken = timesReferenced(k, r) > 0;
    if (!taken) detach_end(junction, r);
  }
  if (vrType(junction) == VR_BLOB) {
    // The fills pass to the latest made junction and are cleared here, so that only one record
    // holds them when the old junction is deleted.
    vrAsJunction(jp.made)->fills = old->fills;
    old->fills = nullptr;
  }
  for (vrRecord* k = jp.made; k != nullptr; k = k->next) {
    vrPoint c = jpCentre(k);
    bool touched = false;
    for (int i = 0; i < V_Ref_count(k); ++i) {
      vrRecord* r = V_Get_topo_ref(k, i);
      // Records referenced twice pass through the new junction, so their end pointers are left
      // alone.
      if (!isLink(r) || timesReferenced(k, r) != 1) continue;
      vrLinkRecord* l = vrAsLink(r);
      if (l->startJunction != junction && l->endJunction != junction) continue;
      touched = true;
      // When both ends are at the old junction, the start moves only if its coordinates equal the
      // new centre; otherwise the end does.
      if (l->startJunction == junction &&
          (l->endJunction != junction || (l->ends.x.startX == c.x && l->ends.x.startY == c.y))) {
        l->startJunction = k;
        continue;
      }
      l->endJunction = k;
      // The start field can hold a curve instead of a junction. The curve keeps its own junction
      // pointers, which must follow the line's end.
      if (l->startJunction != nullptr && vrType(l->startJunction) == VR_CURVE) {
        vrCurve* curve = vrAsCurve(l->startJunction);
        if (curve->line1 == r) curve->startJunction = k;
        if (curve->line2 == r) curve->endJunction = k;
      }
    }
    // This replaces the width given at creation, but only where a line end was moved over.
    if (touched) k->width = 10;
  }
  // Checks, before the old junction is deleted, that no link referenced by the new ones still ends
  // at it.
  for (vrRecord* k = jp.made; k != nullptr; k = k->next) {
    for (int i = 0; i < V_Ref_count(k); ++i) {
      vrRecord* r = V_Get_topo_ref(k, i);
      if (isLink(r) &&
          (vrAsLink(r)->startJunction == junction || vrAsLink(r)->endJunction == junction)) {
        jpErrorKind = 2;
        jpSuspect = junction;
        Err_Rtn("juncproc in replace_junction", 59);
      }
    }
  }
  for (vrRecord* k = jp.made; k != nullptr;) {
    // Linking into the object overwrites next, so it is read first.
    vrRecord* next = k->next;
    jpLinkToIterObject(k);
    k = next;
  }
  // The working list must be empty for the next junction, since its records now belong to the
  // object's list.
  jp.made = nullptr;
  V_Delete_record(junction);
}
