// Database passes over the current root: merging short flat arcs between
// blobs, and turning owner records back into plain records at the end of
// desegmentation.
#include <cstdint>
#include <initializer_list>

#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrrefdrop.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr uint16_t kShortLink = 10;
constexpr int kCrowdedBlob = 50;

// Widening before multiplying keeps the product in 64 bits. A link of width 3 with 8 pixels weighs
// 24.
uint64_t weight(const vrRecord* r) { return uint64_t(r->width) * r->pixelCount; }

// Direction does not matter. The type test must come first, because a junction's references need
// not be links and q is read as one right after.
bool joins(vrRecord* q, vrRecord* a, vrRecord* b) {
  if (!vrTypeIn(q, VR_MASK_LINKS)) return false;
  vrLinkRecord* l = vrAsLink(q);
  return (l->startJunction == a && l->endJunction == b) ||
         (l->startJunction == b && l->endJunction == a);
}

vrRecord* polylineOf(vrRecord* r) {
  if (vrType(r) == VR_CURVE) return vrAsCurve(r)->polyline;
  return vrTypeIn(r, VR_MASK_LINE_LIKE) ? vrAsLine(r)->polyline : nullptr;
}

// Answers null for an extended or non-primitive record as well as for an empty slot, so callers
// can test one result. The caller keeps k within 0 to 3.
vrRecord* ownerSlot(vrRecord* r, int k) {
  if (!vrTypeIn(r, VR_MASK_PRIMITIVES) || vrIsExtended(r)) return nullptr;
  return vrAsLine(r)->own.owners[k];
}

// Keeps the top four flag bits and drops the other twelve: 0x3A05 becomes 0x3000.
void clearMarks(vrRecord* r) {
  r->flags &= 0xF000;
  r->readMark = 0;
}

// A short loop on one blob is absorbed into it. A link between two blobs collapses them only if a
// second short link q joins the same pair; both weights then go to a, and b is merged into it.
void mergeShortLink(vrRecord* p, vrRefDropper& refs) {
  vrLinkRecord* l = vrAsLink(p);
  vrRecord* a = l->startJunction;
  vrRecord* b = l->endJunction;
  if (a == nullptr || b == nullptr) return;
  if (a == b) {
    if (vrType(a) != VR_BLOB) return;
    refs.remove(a, p);
    a->pixelCount = vrAddPixels(a->pixelCount, weight(p));
    V_Delete_record(p);
    return;
  }
  if (vrType(a) != VR_BLOB || vrType(b) != VR_BLOB) return;
  // Only a is tested, since only its references are scanned below. A count of 49 still passes, 50
  // does not.
  if (refs.count(a) >= kCrowdedBlob) return;
  refs.settle(a);
  vrRecord* q = nullptr;
  for (int i = 0; i < vrAsJunction(a)->refCount && q == nullptr; ++i) {
    vrRecord* r = V_Get_topo_ref(a, i);
    // p comes from the flat arc list, but its partner may be any link type that VR_MASK_LINKS
    // admits.
    if (r != p && r != nullptr && r->pixelCount <= kShortLink && joins(r, a, b)) q = r;
  }
  if (q == nullptr) return;
  // Both ends give up p and q while the two records still exist; deletion comes last.
  for (vrRecord* j : {a, b}) {
    refs.remove(j, p);
    refs.remove(j, q);
  }
  // The weights must be read before p and q are deleted. Widths 3 and 2 with 8 and 10 pixels add
  // 24 + 20 = 44.
  a->pixelCount = vrAddPixels(a->pixelCount, weight(q) + weight(p));
  refs.merge(a, b);
  V_Delete_record(p);
  V_Delete_record(q);
}

}  // namespace

void V_Merge_short_links() {
  vrRefDropper refs;
  V_Select_records(uint16_t(1u << VR_FLATARC), 0);
  for (vrRecord* p = V_Next_record(); p != nullptr; p = V_Next_record())
    if (p->pixelCount <= kShortLink) mergeShortLink(p, refs);
  V_End_selection();
  refs.settleAll();
}

void V_Lift_references_to_owners(vrRecord* junction) {
  // The count is taken once, so references appended in the loop are not visited. With two
  // references, the first owned by A and B, slot 0 becomes A, B is appended, and the loop still
  // ends after i = 1.
  int n = V_Ref_count(junction);
  for (int i = 0; i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr || ownerSlot(r, 0) == nullptr) continue;
    V_Set_topo_ref(junction, i, ownerSlot(r, 0));
    for (int k = 1; k < 4 && ownerSlot(r, k) != nullptr; ++k)
      if (vrType(junction) == VR_BLOB) V_Add_topo_ref(junction, ownerSlot(r, k));
  }
}

void V_Remove_loop_junction(vrRecord* junction) {
  vrJunction* j = vrAsJunction(junction);
  // A blob qualifies only with exactly two references and no fills. Both references must then be
  // the same non-null record.
  bool candidate = vrType(junction) == VR_NODE ||
                   (vrType(junction) == VR_BLOB && j->refCount == 2 && j->fills == nullptr);
  if (!candidate || j->refs[0] != j->refs[1] || j->refs[0] == nullptr) return;
  vrRecord* r = j->refs[0];
  int type = vrType(r);
  bool joined = type == VR_JOINED_LINE || type == VR_JOINED_FLATARC || type == VR_JOINED_ARC;
  // A joined circle may also start and end at this junction; then the junction is kept.
  bool passingCircle = type == VR_JOINED_CIRCLE && vrAsLink(r)->startJunction != junction &&
                       vrAsLink(r)->endJunction != junction;
  if (joined || passingCircle) V_Delete_record(junction);
}

void V_Owners_to_primitives(int ownerType, int primitiveType) {
  V_Select_records(uint16_t(1u << ownerType), 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    r->readMark = 0;
    // The merge marks join the cleared bits only for a record outside a polyline.
    uint16_t keep = polylineOf(r) != nullptr ? uint16_t(~VR_FLAG_RESETTABLE)
                                             : uint16_t(~(VR_FLAG_RESETTABLE | VR_FLAG_MERGE_MARKS));
    r->flags &= keep;
  }
  V_End_selection();
  V_Retype_list(ownerType, primitiveType);
}

// Junctions are redirected first, while primitives still hold their owner slots. Then merged
// primitives are deleted, and last the owner records take over the primitive types, so the
// deletion pass cannot meet them.
void V_Finish_deseg_object() {
  V_Select_records(uint16_t(1u << VR_BLOB), 0);
  for (vrRecord* j = V_Next_record(); j != nullptr; j = V_Next_record()) {
    clearMarks(j);
    V_Lift_references_to_owners(j);
    V_Remove_loop_junction(j);
  }
  V_Select_records(uint16_t(1u << VR_NODE), 0);
  for (vrRecord* j = V_Next_record(); j != nullptr; j = V_Next_record()) {
    clearMarks(j);
    for (vrRecord* r : {vrAsJunction(j)->refs[0], vrAsJunction(j)->refs[1]}) {
      // A second owner means the node would need a further reference. It must become a blob before
      // the lift, which appends extra owners only to blobs.
      if (r != nullptr && vrType(r) != VR_CURVE && ownerSlot(r, 1) != nullptr) {
        V_Node_to_blob(j);
        break;
      }
    }
    V_Lift_references_to_owners(j);
    V_Remove_loop_junction(j);
  }
  V_Select_records(uint16_t(1u << VR_CROSSOVER), 0);
  for (vrRecord* c = V_Next_record(); c != nullptr; c = V_Next_record()) {
    clearMarks(c);
    vrLine* intvec = vrAsCrossover(c)->intvec;
    if (intvec == nullptr) continue;
    for (vrRecord* node : {intvec->startJunction, intvec->endJunction})
      if (node != nullptr) V_Lift_references_to_owners(node);
  }
  // 94 is 64 + 16 + 8 + 4 + 2, so the mask selects the types numbered 1 to 4 and 6.
  V_Select_records(94, 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    // A record with merge marks survives only as part of a polyline.
    if ((r->flags & VR_FLAG_MERGE_MARKS) && polylineOf(r) == nullptr) {
      V_Delete_record(r);
    } else {
      r->readMark = 0;
      r->flags &= uint16_t(~VR_FLAG_RESETTABLE);
    }
  }
  V_End_selection();
  V_Owners_to_primitives(VR_JOINED_LINE, VR_LINE);
  V_Owners_to_primitives(VR_JOINED_FLATARC, VR_FLATARC);
  V_Owners_to_primitives(VR_JOINED_ARC, VR_ARC);
  V_Owners_to_primitives(VR_JOINED_CIRCLE, VR_CIRCLE);
}
