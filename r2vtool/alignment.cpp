// Alignment promotion: short arc owners closed into circles, nodes opened into
// junctions, junction references lifted from owned pieces to their owners,
// owned pieces removed (after the dash search when asked), each owner left
// referenced exactly as its ends require, and owner types made primitive.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstruct.h"
#include "r2vtool/r2valign.h"

namespace {

constexpr const char* kSource = "r2vtool/source/r2vsnap";
constexpr int kListLimit = 1024;

vrRecord* ownerIn(vrRecord* r, int slot) {
  if (!vrTypeIn(r, VR_MASK_PRIMITIVES)) return nullptr;
  vrLine* l = vrAsLine(r);
  if (vrIsExtended(r)) return slot == 0 ? l->own.x.owner : nullptr;
  return l->own.owners[slot];
}

// Calls visit(record) on every record of the type in every object; the next
// record is taken first, so visit may retype or delete the one it is given.
template <class Visit>
void eachOfType(int type, Visit visit) {
  for (vrRecord* object = V_Get_root()->next; object != nullptr; object = object->next) {
    for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr;) {
      vrRecord* next = r->next;
      visit(r);
      r = next;
    }
  }
}

void closeShortArcOwners() {
  eachOfType(VR_JOINED_ARC, [](vrRecord* r) {
    vrLine* arc = vrAsLine(r);
    int32_t sx, sy, ex, ey;
    vrGetEnds(arc, sx, sy, ex, ey);
    double open = std::atan2(double(ey) - arc->centreY, double(ex) - arc->centreX) -
                  std::atan2(double(sy) - arc->centreY, double(sx) - arc->centreX);
    while (open < 0) open += 2 * std::numbers::pi;
    double radius = arc->shape.radius;
    if (vrIsExtended(arc)) radius /= 1024;
    if (radius * open > 100) return;
    if (vrIsExtended(arc)) {
      arc->ends.x.endX = arc->ends.x.startX;
      arc->ends.x.endY = arc->ends.x.startY;
    } else {
      arc->ends.c.endX = arc->ends.c.startX;
      arc->ends.c.endY = arc->ends.c.startY;
    }
    arc->endJunction = arc->startJunction;
    V_Set_record_type(arc, VR_JOINED_CIRCLE);
  });
}

bool listed(vrRecord* const* list, int count, vrRecord* r) {
  for (int i = 0; i < count; ++i)
    if (list[i] == r) return true;
  return false;
}

void liftReferences(vrRecord* junction) {
  vrRecord* lines[kListLimit];
  vrRecord* owners[kListLimit];
  int lineCount = 0;
  const int refs = V_Ref_count(junction);
  for (int i = 0; i < refs; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr || ownerIn(r, 0) == nullptr || listed(lines, lineCount, r)) continue;
    if (lineCount == kListLimit) {
      vrLogError(kSource, 256, VR_LEVEL_FATAL, VR_ERR_INVALID,
                 "promote alignments line list overflow", nullptr, 0);
      break;
    }
    lines[lineCount++] = r;
  }
  int ownerCount = 0;
  bool full = false;
  for (int i = 0; i < lineCount; ++i) {
    V_Remove_topo_references(junction, lines[i]);
    for (int slot = 0; slot < 4 && !full; ++slot) {
      vrRecord* owner = ownerIn(lines[i], slot);
      if (owner == nullptr || listed(owners, ownerCount, owner)) continue;
      if (ownerCount == kListLimit) {
        vrLogError(kSource, 291, VR_LEVEL_FATAL, VR_ERR_INVALID,
                   "promote alignments owner list overflow", nullptr, 0);
        full = true;
        break;
      }
      owners[ownerCount++] = owner;
    }
  }
  for (int i = 0; i < ownerCount; ++i) {
    const vrLinkRecord* o = vrAsLink(owners[i]);
    const bool oneEnd = (o->startJunction == junction) != (o->endJunction == junction);
    for (int n = oneEnd ? 1 : 2; n > 0; --n) V_Add_topo_ref(junction, owners[i]);
  }
}

int referencesTo(vrRecord* junction, vrRecord* record) {
  int n = 0;
  const int refs = V_Ref_count(junction);
  for (int i = 0; i < refs; ++i) n += V_Get_topo_ref(junction, i) == record;
  return n;
}

void setReferences(vrRecord* junction, vrRecord* owner, int wanted) {
  if (junction == nullptr || vrType(junction) != VR_BLOB) return;
  if (referencesTo(junction, owner) == wanted) return;
  V_Remove_topo_references(junction, owner);
  for (int n = 0; n < wanted; ++n) V_Add_topo_ref(junction, owner);
}

void ownersToPrimitives() {
  V_Owners_to_primitives(VR_JOINED_LINE, VR_LINE);
  V_Owners_to_primitives(VR_JOINED_FLATARC, VR_FLATARC);
  V_Owners_to_primitives(VR_JOINED_ARC, VR_ARC);
  V_Owners_to_primitives(VR_JOINED_CIRCLE, VR_CIRCLE);
}

}  // namespace

void r2vDeleteOwnedRecords() {
  for (int type : {VR_LINE, VR_FLATARC, VR_ARC, VR_CIRCLE})
    eachOfType(type, [](vrRecord* r) {
      if (ownerIn(r, 0) != nullptr) V_Delete_record(r);
    });
}

void r2vPromoteAlignments(int alignByOwner) {
  closeShortArcOwners();
  eachOfType(VR_NODE, [](vrRecord* node) { V_Node_to_blob(node); });
  eachOfType(VR_BLOB, liftReferences);
  if (alignByOwner)
    r2vFindDashes();
  else
    r2vDeleteOwnedRecords();
  for (int type : {VR_JOINED_LINE, VR_JOINED_FLATARC, VR_JOINED_ARC, VR_JOINED_CIRCLE})
    eachOfType(type, [](vrRecord* r) {
      vrLinkRecord* o = vrAsLink(r);
      if (o->startJunction == o->endJunction) {
        setReferences(o->startJunction, r, 2);
      } else {
        setReferences(o->startJunction, r, 1);
        setReferences(o->endJunction, r, 1);
      }
    });
  ownersToPrimitives();
}

namespace {

bool isOwnerRecord(const vrRecord* r) {
  return r != nullptr && vrTypeIn(r, VR_MASK_OWNERS) && (r->flags & VR_FLAG_MERGE_MARKS) == 0;
}

// Pieces whose owner is about to go become drawing lines of their own again:
// merge marks cleared and the owner reference dropped, so that delivery,
// which takes only records merged into nothing, sees them.
void releasePieces() {
  for (int type : {VR_LINE, VR_FLATARC, VR_ARC, VR_CIRCLE})
    eachOfType(type, [](vrRecord* r) {
      if ((r->flags & VR_FLAG_MERGE_MARKS) == 0) return;
      auto* piece = static_cast<vrLine*>(r);
      bool released = false;
      if (vrIsExtended(r)) {
        if (isOwnerRecord(piece->own.x.owner)) {
          piece->own.x.owner = nullptr;
          released = true;
        }
      } else {
        for (vrRecord*& owner : piece->own.owners)
          if (isOwnerRecord(owner)) {
            owner = nullptr;
            released = true;
          }
      }
      if (released) r->flags &= uint16_t(~VR_FLAG_MERGE_MARKS);
    });
}

}  // namespace

void r2vComposeSegments(int composedSegments) {
  if (composedSegments == 0) releasePieces();
  for (int type : {VR_LINE, VR_FLATARC, VR_ARC, VR_JOINED_LINE, VR_CIRCLE, VR_JOINED_FLATARC,
                   VR_JOINED_ARC, VR_JOINED_CIRCLE})
    eachOfType(type, [composedSegments](vrRecord* r) {
      // Composed: the pieces merged into owners go. Not composed: the owners
      // go and their pieces stay; a record that was never merged and owns
      // nothing is a drawing line either way and stays.
      const bool marked = (r->flags & VR_FLAG_MERGE_MARKS) != 0;
      const bool owner = vrTypeIn(r, VR_MASK_OWNERS);
      if (composedSegments != 0 ? marked : (!marked && owner)) V_Delete_record(r);
    });
  V_Retype_list(VR_FLATARC, VR_LINE);
  V_Retype_list(VR_JOINED_LINE, VR_LINE);
  V_Retype_list(VR_JOINED_FLATARC, VR_LINE);
  V_Retype_list(VR_JOINED_ARC, VR_ARC);
  V_Retype_list(VR_JOINED_CIRCLE, VR_CIRCLE);
}
