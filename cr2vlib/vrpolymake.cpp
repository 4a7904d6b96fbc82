// Polyline records made from a chain: the ring of list links (earlier
// polylines spliced in whole), connectors across gaps, and crossovers with a
// bridge line where two members meet at a junction in different points.
// Everything a chain needs is taken before anything is changed, so a lack of
// memory leaves the database as it was.
#include <algorithm>
#include <vector>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrjointrefs.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr uint16_t kJointWidth = 10;  // two pixels

bool isPolyline(vrRecord* r) { return vrType(r) == VR_POLYLINE; }

// The member record at one end of a chain member: a polyline's ring end.
vrRecord* endMember(vrRecord* r, int atStart, int* memberAtStart) {
  *memberAtStart = atStart;
  if (!isPolyline(r)) return r;
  vrListLink* first = vrAsChain(r)->members;
  // A polyline without links stands for itself, with the caller's end unchanged.
  if (first == nullptr) return r;
  // The links form a ring, so the one before the first is the last.
  vrListLink* link = atStart ? first : first->prev;
  // The low bit tells whether the member runs with the ring. At the polyline's end (atStart 0), a
  // last link with bit 0 gives memberAtStart 1, because a member run backwards finishes at its own
  // start.
  const bool forward = (link->forward & 1u) != 0;
  *memberAtStart = atStart ? forward : !forward;
  return link->member;
}

// Takes the larger of the two axis distances, not the straight-line length, and holds it to
// 1..32767. From (0, 0) to (3, -7) gives 7, and two equal points give 1. The 64-bit difference
// cannot overflow for 32-bit coordinates.
uint16_t lengthOf(vrPoint a, vrPoint b) {
  const int64_t d = std::max(std::llabs(int64_t(a.x) - b.x), std::llabs(int64_t(a.y) - b.y));
  return uint16_t(std::clamp<int64_t>(d, 1, 32767));
}

// A straight joint record from a to b between two junctions.
void shapeJoint(vrRecord* r, vrRecord* from, vrPoint a, vrRecord* to, vrPoint b) {
  vrLine* l = vrAsLine(r);
  l->width = kJointWidth;
  l->pixelCount = lengthOf(a, b);
  l->startJunction = from;
  l->endJunction = to;
  l->ends.c = {uint16_t(a.x), uint16_t(a.y), uint16_t(b.x), uint16_t(b.y)};
  // The sum is formed in 64 bits, so that two large coordinates cannot overflow before the
  // halving.
  l->centreX = int32_t((int64_t(a.x) + b.x) / 2);
  l->centreY = int32_t((int64_t(a.y) + b.y) / 2);
  Unit_direction_vector(b.x - a.x, b.y - a.y, &l->shape.d.dirX, &l->shape.d.dirY);
  r->flags |= VR_FLAG_MERGED;
}

// A curve keeps its junction twice: in its own link fields and in the line at that end. Both must
// change together. The end line holds it in endJunction at either end of the curve, which is why
// atStart picks the line but not the field.
void setJunction(vrRecord* r, int atStart, vrRecord* junction) {
  (atStart ? vrAsLink(r)->startJunction : vrAsLink(r)->endJunction) = junction;
  if (vrType(r) != VR_CURVE) return;
  vrLine* end = atStart ? vrAsCurve(r)->line1 : vrAsCurve(r)->line2;
  if (end != nullptr) end->endJunction = junction;
}

// A crossover links to the line at the curve's end rather than to the curve, and takes the curve
// itself only when that line is absent.
vrRecord* linkOfCrossover(vrRecord* r, int atStart) {
  if (vrType(r) != VR_CURVE) return r;
  vrLine* end = atStart ? vrAsCurve(r)->line1 : vrAsCurve(r)->line2;
  return end != nullptr ? static_cast<vrRecord*>(end) : r;
}

// Sets the member's way back to its ring. A link taken over from an older polyline needs this too,
// or its member would go on naming the deleted record.
void setPolyline(vrRecord* member, vrRecord* polyline, vrListLink* link) {
  if (vrType(member) == VR_CURVE) {
    vrAsCurve(member)->polyline = polyline;
    vrAsCurve(member)->listLink = link;
  } else {
    vrAsLine(member)->polyline = polyline;
    vrAsLine(member)->listLink = link;
  }
}

// One joint of the chain as it will be made.
struct Joint {
  bool connector = false;  // else a crossover
  vrRecord* junction = nullptr;
  vrRecord* e1 = nullptr;  // the member records meeting there
  vrRecord* e2 = nullptr;
  int e1AtStart = 0, e2AtStart = 0;
  // Both stay null unless a crossover is to be made, and the allocation pass tells the joints
  // apart by that.
  vrRecord* ref1 = nullptr;  // the junction's references standing for them
  vrRecord* ref2 = nullptr;
  // Null means the joint needs no record of its own: the ring then goes straight from one member
  // to the next.
  vrRecord* record = nullptr;  // connector or bridge line
  vrRecord* crossover = nullptr;
  // The bridge runs from node1, at the end of e1, to node2, at the end of e2.
  vrRecord* node1 = nullptr;
  vrRecord* node2 = nullptr;
  vrListLink* link = nullptr;
};

// Everything taken for one chain, given back unless the chain is made.
struct Taken {
  // Records and list links are kept apart because they are given back through different calls.
  std::vector<vrRecord*> records;
  std::vector<void*> blocks;
  bool kept = false;
  vrRecord* record(uint16_t type) {
    vrRecord* r = V_Create_record(type);
    if (r != nullptr) records.push_back(r);
    return r;
  }
  vrListLink* link() {
    vrListLink* l = V_Create_listlink();
    if (l != nullptr) blocks.push_back(l);
    return l;
  }
  // Runs on each early return. Once kept is set the database owns everything here, so nothing may
  // be freed.
  ~Taken() {
    if (kept) return;
    for (vrRecord* r : records) V_Free_record(r);
    for (void* b : blocks) V_Free_memory(b);
  }
};

// The cells are worked out again from the end points, so the record must be unfiled while these
// still read as they did when it was filed.
void unfile(vrRecord* r) {
  vrQuadtree* tree = Current_quadtree();
  if (tree == nullptr) return;
  const vrPoint s = End_point(r, 1), e = End_point(r, 0);
  const uint32_t a = Quadtree_point_code(tree, s.x, s.y), b = Quadtree_point_code(tree, e.x, e.y);
  Quadtree_remove(r, a, tree);
  if (b != a) Quadtree_remove(r, b, tree);
}

// A new polyline is filed like the records of the tree, so that later seeds
// of a spatial pass can reach it.
void file(vrRecord* r) {
  vrQuadtree* tree = Current_quadtree();
  if (tree == nullptr) return;
  const vrPoint s = End_point(r, 1), e = End_point(r, 0);
  const uint32_t a = Quadtree_point_code(tree, s.x, s.y), b = Quadtree_point_code(tree, e.x, e.y);
  // When both ends fall in one cell the codes are equal and the record is filed there once. An end
  // outside the bounds counts as filed, so the other end still gets its turn.
  if (Quadtree_insert(r, a, tree) && b != a) Quadtree_insert(r, b, tree);
}

}  // namespace

// A direct reference to the record wins over one that merely has it as an owner, hence two passes
// over the blob instead of one. The search must succeed: finding neither is reported as an error.
vrRecord* Get_blob_ref_corr_to_entity(vrRecord* blob, vrRecord* record) {
  const int n = V_Ref_count(blob);
  for (int i = 0; i < n; ++i)
    if (V_Get_topo_ref(blob, i) == record) return record;
  for (int i = 0; i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(blob, i);
    if (r != nullptr && V_Has_owner(r, record)) return r;
  }
  Err_Rtn("Get_blob_ref_corr_to_entity()", 63);
}

vrRecord* Copy_line_at_ends(vrRecord* record, vrRecord* const* owners, int count) {
  vrLine* src = vrAsLine(record);
  // The copy and the references it got go again unless it is kept, also
  // when a fatal report ends the run part way.
  struct Copy {
    vrRecord* record = nullptr;
    vrRecord* ends[2] = {};
    int added = 0;
    bool kept = false;
    ~Copy() {
      if (kept || record == nullptr) return;
      for (int k = 0; k < added; ++k) V_Remove_topo_references(ends[k], record);
      V_Free_record(record);
    }
  } made;
  made.record = V_Create_record(VR_LINE);
  if (made.record == nullptr) return nullptr;
  vrLine* c = vrAsLine(made.record);
  *c = *src;
  // The assignment above also copied the source's place in its lists, its polyline and its
  // partner. These belong to one record only, so the copy starts without them.
  c->prev = c->next = nullptr;
  c->holder = nullptr;
  // The top four bits hold the type and the low twelve the flags: the copy is a plain line
  // whatever the source's type, with the source's flags.
  c->flags = uint16_t((VR_LINE << 12) | (src->flags & 0x0FFF));
  c->regres = nullptr;
  c->listLink = nullptr;
  c->polyline = c->linestyle = c->endPartner = nullptr;
  for (int k = 0; k < 4; ++k) c->own.owners[k] = k < count ? owners[k] : nullptr;
  // The copy gets a block of its own, so that the two records do not share one.
  if (src->regres != nullptr) {
    if ((c->regres = V_Create_regres()) == nullptr) return nullptr;
    *c->regres = *src->regres;
  }
  for (vrRecord* j : {src->startJunction, src->endJunction}) {
    if (j == nullptr) continue;
    if (vrType(j) == VR_NODE) V_Node_to_blob(j);
    // Success shows only in the count: if it has not grown, the reference was not added and the
    // copy is given up.
    const int before = V_Ref_count(j);
    V_Add_topo_ref(j, made.record);
    if (V_Ref_count(j) == before) return nullptr;
    // Noted only after the reference is really there, so the destructor takes back just what was
    // added.
    made.ends[made.added++] = j;
  }
  made.kept = true;
  V_Link_record(made.record);
  return made.record;
}

void Drop_line_copy(vrRecord* copy) {
  // References go before the record, so that no junction is left pointing to a deleted one.
  for (vrRecord* j : {vrAsLine(copy)->startJunction, vrAsLine(copy)->endJunction})
    if (j != nullptr) V_Remove_topo_references(j, copy);
  V_Delete_record(copy);
}

// Leaves record to joined alone and moves its other owners to a copy at the same junctions. With
// owners A, B, C and joined B, the copy gets A and C and the record keeps B. Returns 1 also when
// there is nothing to split, and 0 only when the copy fails, with the owners still untouched.
int Detach_joined(vrRecord* blob, vrRecord* record, vrRecord* joined) {
  (void)blob;
  if (!vrTypeIn(record, VR_MASK_PRIMITIVES) || vrIsExtended(record)) return 1;
  vrLine* src = vrAsLine(record);
  vrRecord* others[4] = {};
  int n = 0;
  for (vrRecord* owner : src->own.owners)
    if (owner != nullptr && owner != joined) others[n++] = owner;
  if (n == 0) return 1;
  if (Copy_line_at_ends(record, others, n) == nullptr) return 0;
  for (int k = 0; k < 4; ++k) src->own.owners[k] = k == 0 ? joined : nullptr;
  return 1;
}

// Works in three steps: find the joints, take all memory, then change records. Needs at least one
// member. Member polylines are deleted when the chain is made, so the caller must not use their
// pointers after success.
vrRecord* Make_compound_chain(vrRecord** members, int count, const uint32_t* forward,
                              const vrPolyChain* header, int32_t distance, vrJointRefs* refs) {
  auto corresponding = [refs](vrRecord* blob, vrRecord* record) {
    return refs != nullptr ? refs->corresponding(blob, record)
                           : Get_blob_ref_corr_to_entity(blob, record);
  };
  auto replace = [refs](vrRecord* blob, vrRecord* from, vrRecord* to) {
    return refs != nullptr ? refs->replaceFirst(blob, from, to)
                           : V_Replace_topo_references(blob, from, to);
  };
  // The joints, and the references that must first be split off a piece
  // shared with other owners.
  // A chain that comes back to the junction it started from closes there
  // like any other joint, so that a ring keeps its shape through a crossing.
  const bool closes = distance == 0 && count > 1 && header->startNode == header->endNode &&
                      header->startNode != nullptr && vrType(header->startNode) == VR_BLOB;
  // Four members have three joints, or four when the chain closes on its start.
  std::vector<Joint> joints(size_t(count - 1 + (closes ? 1 : 0)));
  for (int i = 0; i < int(joints.size()); ++i) {
    Joint& j = joints[size_t(i)];
    // Wraps only for the closing joint, which leads from the last member back to member 0.
    const int next = (i + 1) % count;
    // A forward member is left at its end and entered at its start; a backward one the other way
    // round.
    j.e1 = endMember(members[i], !forward[i], &j.e1AtStart);
    j.e2 = endMember(members[next], int(forward[next]), &j.e2AtStart);
    const vrPoint p1 = End_point(j.e1, j.e1AtStart), p2 = End_point(j.e2, j.e2AtStart);
    j.junction = End_junction(j.e1, j.e1AtStart);
    // With a distance, each joint gets a connector, even where the two ends coincide.
    if (distance != 0) {
      j.connector = true;
      continue;
    }
    // Ends in the same point need no bridge.
    if (p1.x == p2.x && p1.y == p2.y) continue;
    if (j.junction == nullptr || vrType(j.junction) != VR_BLOB ||
        End_junction(j.e2, j.e2AtStart) != j.junction)
      continue;
    j.ref1 = corresponding(j.junction, j.e1);
    j.ref2 = corresponding(j.junction, j.e2);
    // One reference standing for both members cannot be split into two sides, so the joint stays
    // without a crossover.
    if (j.ref1 == j.ref2) {
      j.ref1 = j.ref2 = nullptr;
      continue;
    }
    if ((j.ref1 != j.e1 && !Detach_joined(j.junction, j.ref1, j.e1)) ||
        (j.ref2 != j.e2 && !Detach_joined(j.junction, j.ref2, j.e2)))
      return nullptr;
  }

  Taken taken;
  vrRecord* polyline = taken.record(VR_POLYLINE);
  if (polyline == nullptr) return nullptr;
  std::vector<vrListLink*> own(size_t(count), nullptr);
  // Only single records need a new link; polylines bring theirs along.
  for (int i = 0; i < count; ++i)
    if (!isPolyline(members[i]) && (own[size_t(i)] = taken.link()) == nullptr) return nullptr;
  for (Joint& j : joints) {
    if (j.connector) {
      if ((j.record = taken.record(VR_CONNECTOR)) == nullptr || (j.link = taken.link()) == nullptr)
        return nullptr;
    } else if (j.ref1 != nullptr) {
      if ((j.record = taken.record(VR_LINE)) == nullptr ||
          (j.crossover = taken.record(VR_CROSSOVER)) == nullptr ||
          (j.node1 = taken.record(VR_NODE)) == nullptr ||
          (j.node2 = taken.record(VR_NODE)) == nullptr || (j.link = taken.link()) == nullptr)
        return nullptr;
    }
  }
  // The ring's room too, so that no allocation fails once records change.
  std::vector<vrListLink*> ring, links;
  // Line, polyline of 5 links, line: 2 joints + 1 + 5 + 1 makes room for 9, and longest is 5.
  size_t ringSize = joints.size(), longest = 0;
  for (int i = 0; i < count; ++i) {
    size_t n = 1;
    if (isPolyline(members[i])) {
      n = 0;
      vrListLink* first = vrAsChain(members[i])->members;
      for (vrListLink* k = first; k != nullptr; k = k->next == first ? nullptr : k->next) ++n;
      longest = std::max(longest, n);
    }
    ringSize += n;
  }
  ring.reserve(ringSize);
  links.reserve(longest);
  // No failing return follows, so ownership passes on here.
  taken.kept = true;

  for (int i = 0; i < count; ++i) {
    if (isPolyline(members[i])) continue;
    members[i]->flags = uint16_t((members[i]->flags | VR_FLAG_MERGED) & ~VR_FLAG_MARKED);
  }
  vrChainRecord* p = vrAsChain(polyline);
  // Width and end points are read from the members now, before the loop below deletes those that
  // are polylines.
  polyline->width = Weighted_width(members, count);
  polyline->pixelCount = uint16_t(std::min<uint16_t>(header->pixelCount, 32767));
  p->startJunction = header->startNode;
  p->endJunction = header->endNode;
  const vrPoint s = End_point(members[0], int(forward[0]));
  const vrPoint e = End_point(members[count - 1], int(!forward[count - 1]));
  p->ends.c = {uint16_t(s.x), uint16_t(s.y), uint16_t(e.x), uint16_t(e.y)};

  auto append = [&](vrListLink* link) { ring.push_back(link); };
  for (int i = 0; i < count; ++i) {
    vrRecord* m = members[i];
    if (isPolyline(m)) {
      links.clear();
      vrListLink* first = vrAsChain(m)->members;
      for (vrListLink* k = first; k != nullptr; k = k->next == first ? nullptr : k->next)
        links.push_back(k);
      // Running a ring backwards reverses the order and turns each member: A forward, B backward
      // becomes B forward, A backward.
      if (!forward[i]) {
        std::reverse(links.begin(), links.end());
        for (vrListLink* k : links) k->forward ^= 1u;
      }
      for (vrListLink* k : links) {
        setPolyline(k->member, polyline, k);
        append(k);
      }
      // The links now belong to the new ring, so the old polyline lets go of them before it is
      // deleted.
      vrAsChain(m)->members = nullptr;
      unfile(m);
      V_Delete_record(m);
    } else {
      vrListLink* link = own[size_t(i)];
      link->member = m;
      link->forward = forward[i] & 1u;
      setPolyline(m, polyline, link);
      append(link);
    }
    if (i == int(joints.size())) break;
    Joint& j = joints[size_t(i)];
    if (j.record == nullptr) continue;
    const vrPoint p1 = End_point(j.e1, j.e1AtStart), p2 = End_point(j.e2, j.e2AtStart);
    if (j.connector) {
      vrRecord* from = End_junction(j.e1, j.e1AtStart);
      vrRecord* to = End_junction(j.e2, j.e2AtStart);
      shapeJoint(j.record, from, p1, to, p2);
      for (vrRecord* junction : {from, to}) {
        if (junction == nullptr) continue;
        if (vrType(junction) == VR_NODE) V_Node_to_blob(junction);
        V_Add_topo_ref(junction, j.record);
      }
      V_Link_record(j.record);
    } else {
      vrJunction* n1 = vrAsJunction(j.node1);
      vrJunction* n2 = vrAsJunction(j.node2);
      n1->centreX = p1.x, n1->centreY = p1.y;
      n2->centreX = p2.x, n2->centreY = p2.y;
      j.node1->width = j.node2->width = kJointWidth;
      j.node1->pixelCount = j.node2->pixelCount = 1;
      shapeJoint(j.record, j.node1, p1, j.node2, p2);
      n1->refs[0] = j.e1;
      n1->refs[1] = j.record;
      n2->refs[0] = j.record;
      n2->refs[1] = j.e2;
      // The blob now refers to the crossover in place of both members, which end at the bridge's
      // nodes instead.
      replace(j.junction, j.ref1, j.crossover);
      replace(j.junction, j.ref2, j.crossover);
      vrCrossover* x = vrAsCrossover(j.crossover);
      x->link1 = linkOfCrossover(j.e1, j.e1AtStart);
      x->intvec = vrAsLine(j.record);
      x->link2 = linkOfCrossover(j.e2, j.e2AtStart);
      x->blob = j.junction;
      setJunction(j.e1, j.e1AtStart, j.node1);
      setJunction(j.e2, j.e2AtStart, j.node2);
      V_Link_record(j.crossover);
    }
    j.link->member = j.record;
    // Joint records are shaped from e1 to e2, so they run with the chain.
    j.link->forward = 1;
    setPolyline(j.record, polyline, j.link);
    append(j.link);
  }

  const size_t n = ring.size();
  // With 4 links, ring[3] leads on to ring[0] and ring[0] back to ring[3]; a single link points to
  // itself both ways.
  for (size_t k = 0; k < n; ++k) {
    ring[k]->next = ring[(k + 1) % n];
    ring[k]->prev = ring[(k + n - 1) % n];
  }
  p->members = ring.front();
  p->memberCount = int32_t(n);
  if (closes && joints.back().record != nullptr) {
    // The ring now starts and ends where its closing bridge ends.
    p->startJunction = p->endJunction = joints.back().node2;
    // The closing bridge ends at member 0's start, so the end point is the start point.
    p->ends.c.endX = p->ends.c.startX;
    p->ends.c.endY = p->ends.c.startY;
  }
  // Linked and filed last, when ring, junctions and end points are complete.
  V_Link_record(polyline);
  file(polyline);
  return polyline;
}
