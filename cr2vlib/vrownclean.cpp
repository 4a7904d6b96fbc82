// Owner-record clean-up. Pieces and owners keep compact end points; owner
// slots stay packed. A piece split in two gets a copy of its own accumulator,
// and a split that cannot get its records changes nothing.
#include "cr2vlib/vrownclean.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/ownercounts.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Resolves pieces of the current object that two owners claim at once. Clean_joined_records first
// deletes closed pieces, then resolveShared takes each piece's owners in pairs and tries three
// remedies in order: halve a single shared piece, delete an owner that lies wholly on the other,
// or divide a longer overlap near its middle. Cuts go through cutPiece and makeHalves, which
// obtain the new records before changing the piece. One OwnerCounts index serves the whole pass
// and has to follow the changes of owners and references; the exported single steps run the same
// code without it.
constexpr uint16_t kPieceTypes = (1u << VR_LINE) | (1u << VR_FLATARC) | (1u << VR_ARC);
// Longest run of pieces followed. It sizes the arrays in splitOverlap and ends a walk that goes
// round a loop.
constexpr int kMaxWalk = 20;

vrRecord* startNode(vrRecord* r) { return vrAsLink(r)->startJunction; }
vrRecord* endNode(vrRecord* r) { return vrAsLink(r)->endJunction; }
vrPoint startPoint(vrRecord* r) { return {vrAsLink(r)->ends.c.startX, vrAsLink(r)->ends.c.startY}; }
vrPoint endPoint(vrRecord* r) { return {vrAsLink(r)->ends.c.endX, vrAsLink(r)->ends.c.endY}; }

// The cast keeps the low 16 bits, so 65536 would be stored as 0. Newly computed points therefore
// pass through clampCompact first.
void setStart(vrRecord* r, vrRecord* node, vrPoint p) {
  vrAsLink(r)->startJunction = node;
  vrAsLink(r)->ends.c.startX = uint16_t(p.x);
  vrAsLink(r)->ends.c.startY = uint16_t(p.y);
}
void setEnd(vrRecord* r, vrRecord* node, vrPoint p) {
  vrAsLink(r)->endJunction = node;
  vrAsLink(r)->ends.c.endX = uint16_t(p.x);
  vrAsLink(r)->ends.c.endY = uint16_t(p.y);
}

// A node that is not the start is taken to be the end without a check, so it must be one of the
// record's two nodes. The same holds for otherNode.
vrPoint pointAt(vrRecord* r, vrRecord* node) {
  return startNode(r) == node ? startPoint(r) : endPoint(r);
}
vrRecord* otherNode(vrRecord* r, vrRecord* node) {
  return startNode(r) == node ? endNode(r) : startNode(r);
}

// Serves as the length of a piece or owner when overlaps are compared; the accumulator's count
// takes precedence over pixelCount.
int32_t pointCount(vrRecord* r) {
  vrRegres* acc = vrAsLine(r)->regres;
  return acc != nullptr ? acc->count : r->pixelCount;
}

vrPoint clampCompact(vrPoint p) {
  auto clamp = [](int32_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; };
  return {clamp(p.x), clamp(p.y)};
}

// A null piece gives false, so references can be passed in untested.
bool hasBoth(vrRecord* piece, vrRecord* j1, vrRecord* j2) {
  return piece != nullptr && vrTypeIn(piece, kPieceTypes) && V_Has_owner(piece, j1) &&
         V_Has_owner(piece, j2);
}

// The first reference of the node from position `from` on that satisfies
// `wanted`, its position in *at; null when there is none. On a big junction
// only the references holding the owner are tried.
template <class Wanted>
vrRecord* firstHolding(vrRecord* node, vrRecord* owner, int from, OwnerCounts* counts,
                       Wanted wanted, int* at) {
  // With an index the predicate sees only references that hold the owner; without one it sees them
  // all, null ones included. A predicate that accepts either of two owners must therefore be tried
  // once for each.
  if (const auto* held = counts != nullptr ? counts->holding(node, owner) : nullptr) {
    for (int i : *held) {
      if (i < from) continue;
      vrRecord* r = counts->at(node, i);
      if (wanted(r)) return *at = i, r;
    }
    return nullptr;
  }
  for (int i = from, n = V_Ref_count(node); i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(node, i);
    if (wanted(r)) return *at = i, r;
  }
  return nullptr;
}

bool passes(vrRecord* owner, vrRecord* node, OwnerCounts* counts) {
  return counts != nullptr ? counts->passes(owner, node) : V_Owner_passes_junction(owner, node) != 0;
}

// Owner removals go through here to keep the index in step. forgetOwner does not, so the index has
// to be cleared after it.
void removeOwner(vrRecord* piece, vrRecord* owner, OwnerCounts* counts) {
  V_Remove_owner(piece, owner);
  if (counts != nullptr) counts->lostOwner(piece, owner);
}

bool liesOn(vrRecord* node, vrRecord* owner, OwnerCounts* counts) {
  return node == startNode(owner) || node == endNode(owner) || passes(owner, node, counts);
}

bool touches(vrRecord* piece, vrRecord* owner) {
  for (vrRecord* n : {startNode(piece), endNode(piece)})
    if (n == startNode(owner) || n == endNode(owner)) return true;
  return false;
}

// Moves the owner's end that sits at the node (its start first) to a new node.
void moveEnd(vrRecord* owner, bool start, vrRecord* node, vrPoint p) {
  if (start)
    setStart(owner, node, p);
  else
    setEnd(owner, node, p);
}

// A second half of the piece, not yet linked, and a node of its width; both
// null (nothing kept) when memory runs out, whether the report handler returns
// or throws.
struct Halves {
  vrRecord* copy = nullptr;
  vrRecord* node = nullptr;
};

// Releases what exists when makeHalves leaves early, by return or by exception. On success both
// pointers are cleared first, which hands the records over.
struct Unfinished {
  vrRegres* acc = nullptr;
  vrRecord* copy = nullptr;
  ~Unfinished() {
    if (copy != nullptr) V_Free_record(copy);
    if (acc != nullptr) V_Free_memory(acc);
  }
};

Halves makeHalves(vrRecord* piece) {
  vrLine* src = vrAsLine(piece);
  Unfinished made;
  if (src->regres != nullptr) {
    made.acc = V_Create_regres();
    if (made.acc == nullptr) return {};
    *made.acc = *src->regres;
  }
  made.copy = V_Create_record(uint16_t(vrType(piece)));
  if (made.copy == nullptr) return {};
  // Created last, so no later step can fail and leave the node without an owner to free it.
  vrRecord* node = V_Create_record(VR_NODE);
  if (node == nullptr) return {};
  vrLine* copy = vrAsLine(made.copy);
  // The assignment below overwrites the whole record, so the holder is saved and put back. The
  // copied list links are cleared because the copy is not in any list yet.
  vrRecord* holder = copy->holder;
  *copy = *src;
  copy->prev = copy->next = nullptr;
  copy->holder = holder;
  copy->regres = made.acc;
  copy->listLink = nullptr;
  copy->polyline = copy->linestyle = copy->endPartner = nullptr;
  node->width = piece->width;
  // The copy has inherited the owner slots too: both halves name both owners until the caller
  // removes one from each.
  Halves h{made.copy, node};
  made.acc = nullptr;
  made.copy = nullptr;
  return h;
}

// Cuts the piece at p: the piece keeps the part at `near`, the copy takes the
// part at the other node, whose (first) reference moves to the copy.
Halves cutPiece(vrRecord* piece, vrRecord* near, vrPoint p, OwnerCounts* counts) {
  Halves h = makeHalves(piece);
  if (h.copy == nullptr) return h;
  // Found before the ends change, because the cut replaces the piece's far end with the new node.
  vrRecord* far = otherNode(piece, near);
  vrAsJunction(h.node)->centreX = p.x;
  vrAsJunction(h.node)->centreY = p.y;
  vrAsJunction(h.node)->refs[0] = piece;
  vrAsJunction(h.node)->refs[1] = h.copy;
  if (startNode(piece) == near) {
    setEnd(piece, h.node, p);
    setStart(h.copy, h.node, p);
  } else {
    setStart(piece, h.node, p);
    setEnd(h.copy, h.node, p);
  }
  // The piece no longer reaches the far node, so the reference there must pass to the copy before
  // the index is told of the cut.
  V_Replace_topo_references(far, piece, h.copy);
  if (counts != nullptr) counts->cut(piece, far);
  V_Link_record(h.copy);
  V_Link_record(h.node);
  return h;
}

vrPoint projectOnto(vrRecord* piece, vrPoint p) {
  vrPoint foot = p;
  vrLine* l = vrAsLine(piece);
  // A zero code from either helper means that no foot was found, and the point is then returned
  // unchanged.
  int code = vrType(piece) == VR_LINE
                 ? Foot_on_record(p, piece, &foot)
                 : Nearest_point_on_circle(p, {l->centreX, l->centreY}, l->shape.radius, &foot);
  return code == 0 ? p : foot;
}

// The middle of the end points projected onto the piece. A half circle has
// that middle at its centre, which projects nowhere: its middle is then taken
// a quarter turn from the start in the arc's (decreasing-angle) sense.
vrPoint middleOf(vrRecord* piece, vrPoint mid) {
  vrPoint foot;
  if (Foot_on_record(mid, piece, &foot) != 0) return foot;
  vrLine* l = vrAsLine(piece);
  vrPoint s = startPoint(piece);
  double vx = double(s.x) - l->centreX, vy = double(s.y) - l->centreY;
  double len = std::sqrt(vx * vx + vy * vy);
  if (vrType(piece) != VR_ARC || len == 0) return mid;
  // With centre (100, 100), radius 50 and start (150, 100), the vector is (50, 0) and the result
  // is (100, 50).
  double r = l->shape.radius;
  return {int32_t(std::lround(l->centreX + r * vy / len)),
          int32_t(std::lround(l->centreY - r * vx / len))};
}

bool isJoinedCircle(vrRecord* r) { return vrType(r) == VR_JOINED_CIRCLE; }

// The owner leaves every piece of the current object, so that deleting it
// leaves no slot pointing at freed memory.
void forgetOwner(vrRecord* owner) {
  vrRecord* object = V_Get_current_object();
  for (int type : {VR_LINE, VR_FLATARC, VR_ARC})
    for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next)
      V_Remove_owner(r, owner);
}

void removeClosedPieces() {
  vrRecord* object = V_Get_current_object();
  for (int type : {VR_LINE, VR_FLATARC, VR_ARC}) {
    for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr;) {
      vrRecord* next = r->next;
      vrLine* l = vrAsLine(r);
      // Owner slots are packed, so an empty first slot means no owner at all, and such a piece is
      // left alone.
      bool closed = l->own.owners[0] != nullptr && l->startJunction == l->endJunction;
      bool startsThere = false;
      for (vrRecord* o : l->own.owners)
        if (o != nullptr && startNode(o) == l->startJunction) startsThere = true;
      if (closed && !startsThere) {
        // The junction must drop its references first, or they would point at a deleted record.
        V_Remove_topo_references(l->startJunction, r);
        V_Delete_record(r);
      }
      r = next;
    }
  }
}

}  // namespace

// Turns the piece to run in its owner's direction. The point x, y is used only when the owner is
// not a joined line; then the owner's centre and the piece's start go with it to V_Orient_record.
void Orient_like(vrRecord* piece, vrRecord* owner, int32_t x, int32_t y) {
  vrPoint s = startPoint(piece);
  if (vrType(owner) != VR_JOINED_LINE) {
    vrLine* o = vrAsLine(owner);
    V_Orient_record(piece, o->centreX, o->centreY, s.x, s.y, x, y);
    return;
  }
  vrPoint os = startPoint(owner), oe = endPoint(owner);
  // The owner's longer axis decides. For an owner from (0, 0) to (100, 20) and a piece from (60,
  // 12) to (40, 8), the runs along x are 100 and -20, so the piece's ends are swapped. A piece
  // with no extent along that axis stays as it is.
  bool alongX = std::abs(oe.x - os.x) > std::abs(oe.y - os.y);
  int ownerRun = alongX ? oe.x - os.x : oe.y - os.y;
  vrPoint pe = endPoint(piece);
  int pieceRun = alongX ? pe.x - s.x : pe.y - s.y;
  if (pieceRun == 0 || ownerRun == 0 || (pieceRun > 0) == (ownerRun > 0)) return;
  vrLinkRecord* l = vrAsLink(piece);
  vrRecord* j = l->startJunction;
  l->startJunction = l->endJunction;
  l->endJunction = j;
  l->ends.c = {l->ends.c.endX, l->ends.c.endY, l->ends.c.startX, l->ends.c.startY};
}

namespace {

// Handles two owners that overlap in this one piece, each ending at one of its nodes. If the piece
// spans x 0 to 40, one owner 0 to 100 and the other -60 to 40, both end at 20 afterwards and each
// keeps one half.
int splitShared(vrRecord* piece, vrRecord* j1, vrRecord* j2, OwnerCounts* counts) {
  if (isJoinedCircle(j1) || isJoinedCircle(j2)) return 0;
  if (!touches(piece, j1) || !touches(piece, j2)) return 0;
  // Four different end nodes guarantee that the owners end at opposite ends of the piece; a common
  // end node leaves nothing to divide.
  vrRecord* ends[] = {startNode(j1), endNode(j1), startNode(j2), endNode(j2)};
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      if (ends[a] == ends[b]) return 0;
  vrRecord* ps = startNode(piece);
  vrRecord* pe = endNode(piece);
  vrPoint s = startPoint(piece), e = endPoint(piece);
  vrPoint mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
  vrPoint m = clampCompact(middleOf(piece, mid));
  Halves h = cutPiece(piece, ps, m, counts);
  if (h.copy == nullptr) return 0;
  for (vrRecord* owner : {j1, j2}) {
    // The owner's end at the piece moves to the new node, and the owner leaves the half between
    // its old end and that node.
    bool start = startNode(owner) == ps || startNode(owner) == pe;
    bool atPieceStart = (start ? startNode(owner) : endNode(owner)) == ps;
    moveEnd(owner, start, h.node, m);
    removeOwner(atPieceStart ? piece : h.copy, owner, counts);
  }
  return 1;
}

// Deletes an owner only when the pieces it shares with the other lead from its start to its end
// and their counts add up to its own. Shared pieces of 70 and 50 points account for an inner owner
// of 120. When each lies on the other, j1 is the one deleted.
int removeContained(vrRecord* j1, vrRecord* j2, OwnerCounts* counts) {
  vrRecord* inner = nullptr;
  if (liesOn(startNode(j1), j2, counts) && liesOn(endNode(j1), j2, counts))
    inner = j1;
  else if (liesOn(startNode(j2), j1, counts) && liesOn(endNode(j2), j1, counts))
    inner = j2;
  if (inner == nullptr) return 0;
  vrRecord* node = startNode(inner);
  vrRecord* taken = nullptr;
  int64_t sum = 0;
  for (int count = 0;; ++count) {
    int at;
    // Excluding the piece just walked keeps the search from turning back at the node.
    vrRecord* next = firstHolding(node, j1, 0, counts,
                                  [&](vrRecord* r) { return r != taken && hasBoth(r, j1, j2); }, &at);
    if (next == nullptr) break;
    if (count == kMaxWalk) return 0;
    sum += pointCount(next);
    node = otherNode(next, node);
    taken = next;
  }
  if (node != endNode(inner) || sum != pointCount(inner)) return 0;
  forgetOwner(inner);
  // The owner has left pieces throughout the object without the index being told, so the index is
  // emptied rather than corrected.
  if (counts != nullptr) counts->clear();
  V_Delete_record(inner);
  return 1;
}

// Divides a run of shared pieces between two owners that each end inside the other. The run is
// followed from j1's inner end to j2's inner end; j1 then gives up the pieces on its side of the
// dividing point and j2 the rest.
int splitOverlap(vrRecord* j1, vrRecord* j2, OwnerCounts* counts) {
  if (isJoinedCircle(j1) || isJoinedCircle(j2)) return 0;
  bool j1StartInside = passes(j2, startNode(j1), counts);
  bool j2StartInside = passes(j1, startNode(j2), counts);
  if (!j1StartInside && !passes(j2, endNode(j1), counts)) return 0;
  if (!j2StartInside && !passes(j1, endNode(j2), counts)) return 0;
  vrRecord* from = j1StartInside ? startNode(j1) : endNode(j1);
  vrRecord* to = j2StartInside ? startNode(j2) : endNode(j2);

  vrRecord* pieces[kMaxWalk];
  vrRecord* nodes[kMaxWalk + 1] = {from};
  int count = 0;
  int64_t total = 0;
  for (;;) {
    vrRecord* node = nodes[count];
    vrRecord* before = count > 0 ? pieces[count - 1] : nullptr;
    int found = 0;
    vrRecord* next = firstHolding(
        node, j1, 0, counts, [&](vrRecord* r) { return r != before && hasBoth(r, j1, j2); }, &found);
    if (next == nullptr) break;
    // The limit is tested only once a further piece is found, so a run of exactly 20 pieces is
    // still accepted.
    if (count == kMaxWalk) return 0;
    pieces[count] = next;
    nodes[++count] = otherNode(next, node);
    // Another piece holding either record past the found position means the
    // owners branch here: the overlap is not a simple run.
    vrRecord* at = nodes[count];
    auto branch = [&](vrRecord* r) {
      return r != nullptr && r != next && r != before && vrTypeIn(r, kPieceTypes) &&
             (V_Has_owner(r, j1) || V_Has_owner(r, j2));
    };
    int where;
    for (vrRecord* owner : {j1, j2})
      if (firstHolding(at, owner, found + 1, counts, branch, &where) != nullptr) return 0;
  }
  // The shared pieces must end exactly at j2's inner end; otherwise nothing has been changed yet
  // and the pair is left alone.
  if (count == 0 || nodes[count] != to) return 0;
  for (int k = 0; k < count; ++k) total += pointCount(pieces[k]);

  // Blobs with three or more references and other nodes compete separately, so that a real
  // junction can win over a nearer plain node. On equal differences the earlier node stays.
  int bestJunction = -1, bestOther = -1;
  int64_t junctionDiff = 0, otherDiff = 0, prefix = 0;
  for (int i = 0; i + 1 < count; ++i) {
    prefix += pointCount(pieces[i]);
    // The difference between the two sides of the node. Counts of 30, 50 and 40 total 120: after
    // the first piece it is |120 - 60| = 60, after the second |120 - 160| = 40.
    int64_t diff = total - 2 * prefix;
    diff = diff < 0 ? -diff : diff;
    vrRecord* n = nodes[i + 1];
    bool junction = vrType(n) == VR_BLOB && V_Ref_count(n) >= 3;
    int& best = junction ? bestJunction : bestOther;
    int64_t& bestDiff = junction ? junctionDiff : otherDiff;
    if (best < 0 || diff < bestDiff) best = i, bestDiff = diff;
  }
  // A node qualifies only if the count before it lies strictly between a quarter and three
  // quarters of the total. In the example 2 * 40 is below 120, while 2 * 60 is not.
  int chosen = -1;
  if (bestJunction >= 0 && 2 * junctionDiff < total)
    chosen = bestJunction;
  else if (bestOther >= 0 && 2 * otherDiff < total)
    chosen = bestOther;

  if (chosen >= 0) {
    vrRecord* n = nodes[chosen + 1];
    // Pieces meeting at a node may end at different points, so each owner takes the end point of
    // the piece it keeps: j1 the one after the node, j2 the one before.
    moveEnd(j1, j1StartInside, n, pointAt(pieces[chosen + 1], n));
    moveEnd(j2, j2StartInside, n, pointAt(pieces[chosen], n));
    for (int k = 0; k < count; ++k) removeOwner(pieces[k], k <= chosen ? j1 : j2, counts);
    return 1;
  }

  // No node was suitable, as is bound to happen with a single piece, so a piece is cut near the
  // middle between the two inner ends.
  vrPoint a = j1StartInside ? startPoint(j1) : endPoint(j1);
  vrPoint b = j2StartInside ? startPoint(j2) : endPoint(j2);
  vrPoint mid{int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
  vrPoint onJ1 = mid;
  if (Foot_on_record(mid, j1, &onJ1) == 0) onJ1 = mid;
  int split = -1;
  vrPoint q{};
  // The first piece whose extent contains the projected point is cut; if none does, the function
  // returns with nothing changed.
  for (int k = 0; k < count && split < 0; ++k) {
    vrPoint p = clampCompact(projectOnto(pieces[k], onJ1));
    bool inside = vrType(pieces[k]) == VR_LINE ? Point_in_line_extent(p, pieces[k])
                                               : Point_in_arc_sector(p, pieces[k]);
    if (inside) split = k, q = p;
  }
  if (split < 0) return 0;
  vrRecord* s = pieces[split];
  // The part towards j1's old end stays in s and goes to j2; the copy, towards j2's old end, goes
  // to j1.
  Halves h = cutPiece(s, nodes[split], q, counts);
  if (h.copy == nullptr) return 0;
  removeOwner(s, j1, counts);
  removeOwner(h.copy, j2, counts);
  Orient_like(s, j2, endPoint(s).x, endPoint(s).y);
  Orient_like(h.copy, j1, endPoint(h.copy).x, endPoint(h.copy).y);
  moveEnd(j1, j1StartInside, h.node, q);
  moveEnd(j2, j2StartInside, h.node, q);
  // The cut piece has been dealt with above; the pieces before it leave j1 and those after it
  // leave j2.
  for (int k = 0; k < count; ++k)
    if (k != split) removeOwner(pieces[k], k < split ? j1 : j2, counts);
  return 1;
}

// Tries each pair among the four slots, reading them afresh because a remedy can remove or shift
// owners. An empty slot ends the search, as the slots are packed.
void resolveShared(vrRecord* piece, OwnerCounts* counts) {
  vrRecord** owners = vrAsLine(piece)->own.owners;
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 4 && owners[i] != nullptr && owners[j] != nullptr; ++j) {
      vrRecord* j1 = owners[i];
      vrRecord* j2 = owners[j];
      // At most one remedy acts on a pair per turn, since the first that succeeds skips the
      // others.
      if (splitShared(piece, j1, j2, counts) || removeContained(j1, j2, counts) ||
          splitOverlap(j1, j2, counts))
        j = i;  // the slots changed: start this i again
    }
  }
}

}  // namespace

// Without an index the owners and references are looked up directly, so this can be called outside
// the clean-up pass.
int Split_shared_piece(vrRecord* piece, vrRecord* j1, vrRecord* j2) {
  return splitShared(piece, j1, j2, nullptr);
}

int Remove_contained_joined(vrRecord*, vrRecord* j1, vrRecord* j2) {
  return removeContained(j1, j2, nullptr);
}

int Split_overlap(vrRecord*, vrRecord* j1, vrRecord* j2) { return splitOverlap(j1, j2, nullptr); }

void Clean_joined_records() {
  // Done before the index exists, so deleting pieces leaves nothing in it to correct.
  removeClosedPieces();
  OwnerCounts counts;
  vrRecord* object = V_Get_current_object();
  // The remedies delete owners but no pieces, so r stays valid and its next link can be read
  // afterwards.
  for (int type : {VR_LINE, VR_FLATARC, VR_ARC})
    for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next)
      resolveShared(r, &counts);
}
