// Line joining: chain growth with its candidate tests and scores, merging of
// pieces that meet inside a chain, and the joined-line records made from the
// chains. Products of squared lengths are taken in 64 bits, where 32 bits
// overflow on long pieces.
#include "cr2vlib/vrlinejoin.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrblobcells.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Largest fit residual a join may have, shared by all chains; Find_next_line_piece treats a
// negative value as 0 when it scores.
int16_t fitTolerance = 0;

// Bit n of a mask stands for type n, so 14 is 2 + 4 + 8.
constexpr uint16_t kLineTreeTypes = 14;   // types 1, 2, 3
constexpr uint16_t kMapTreeTypes = 958;   // types 1, 2, 3, 4, 5, 7, 8, 9
// Pieces ending at a blob with this many references or more do not start a chain, though they can
// still be joined to one.
constexpr int kMaxBlobRefs = 50;
// How far a candidate's far end may lie from the chain's line.
constexpr int32_t kReach = 50;
// Up to this ratio of its distance from the chain's far end to its length, a
// candidate's direction and offset go unchecked.
constexpr int32_t kLengthRatioLimit = 10;

struct Ends {
  int32_t sx, sy, ex, ey;
};

Ends endsOf(vrRecord* r) {
  Ends e;
  vrGetEnds(vrAsLink(r), e.sx, e.sy, e.ex, e.ey);
  return e;
}

int64_t sqDist(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

int64_t manhattan(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return std::llabs(ax - bx) + std::llabs(ay - by);
}

// A width under one fifth of a pixel counts as one, so ratios never divide by 0.
int64_t ratioOf(int64_t pixels, int64_t width) { return 5 * pixels / std::max<int64_t>(width, 1); }

bool isChainMember(const vrDesegChain* chain, vrRecord* r) {
  return std::find(chain->members, chain->members + chain->count, r) !=
         chain->members + chain->count;
}

bool withinBand(const vrFitLine* fit, int64_t w, int32_t x, int32_t y) {
  // Compares squares, which spares a root for each point tested.
  return double(w * w) >= Sqr_dist_point_line({x, y}, {fit->x, fit->y}, fit->dx, fit->dy);
}

// Moves one end of a record in the quadtree while the other stays. A record is filed once per
// cell, so the old cell is kept if the other end still lies there, and the new one is skipped if
// the other end already files it. With old and kept in cell A and new in B, only the insertion
// into B happens.
void refile(vrRecord* r, int32_t oldX, int32_t oldY, int32_t newX, int32_t newY, int32_t keptX,
            int32_t keptY) {
  vrQuadtree* tree = Current_quadtree();
  if (tree == nullptr) return;
  const uint32_t oldCode = Quadtree_point_code(tree, oldX, oldY);
  const uint32_t newCode = Quadtree_point_code(tree, newX, newY);
  const uint32_t keptCode = Quadtree_point_code(tree, keptX, keptY);
  if (oldCode == newCode) return;
  if (oldCode != keptCode) Quadtree_remove(r, oldCode, tree);
  if (newCode != keptCode) Quadtree_insert(r, newCode, tree);
}

void unfile(vrRecord* r) {
  vrQuadtree* tree = Current_quadtree();
  if (tree == nullptr) return;
  const Ends e = endsOf(r);
  const uint32_t a = Quadtree_point_code(tree, e.sx, e.sy);
  const uint32_t b = Quadtree_point_code(tree, e.ex, e.ey);
  Quadtree_remove(r, a, tree);
  // Both ends in one cell made a single entry, so there is no second one to remove.
  if (b != a) Quadtree_remove(r, b, tree);
}

// Ends the selection on every way out of the scope, including an early return or an exception.
struct SelectionScope {
  explicit SelectionScope(uint16_t mask, int unownedOnly) { V_Select_records(mask, unownedOnly); }
  ~SelectionScope() { V_End_selection(); }
};

// A lack of memory may end the build by the handler's exception: the tree is
// held until it is whole, so it is never left behind half built.
vrQuadtree* buildTree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t mask) {
  std::unique_ptr<vrQuadtree, void (*)(vrQuadtree*)> tree(Create_quadtree(x0, y0, x1, y1, 32),
                                                          Free_quadtree);
  if (tree == nullptr) return nullptr;
  SelectionScope selection(mask, 1);
  while (vrRecord* r = V_Next_record()) {
    const Ends e = endsOf(r);
    const uint32_t a = Quadtree_point_code(tree.get(), e.sx, e.sy);
    const uint32_t b = Quadtree_point_code(tree.get(), e.ex, e.ey);
    // A failed insertion gives up the whole tree, since one with missing records would quietly
    // hide candidates. On success the caller takes ownership through release.
    if (!Quadtree_insert(r, a, tree.get()) || (b != a && !Quadtree_insert(r, b, tree.get())))
      return nullptr;
  }
  return tree.release();
}

bool isSeedJunction(vrRecord* j) {
  if (j == nullptr) return false;
  if (vrType(j) == VR_NODE) return true;
  return vrType(j) == VR_BLOB && V_Ref_count(j) < kMaxBlobRefs;
}

bool isTwoWay(vrRecord* j) {
  if (j == nullptr) return false;
  // A plain node counts as two-way without its references being counted; a blob must have exactly
  // two.
  if (vrType(j) == VR_NODE) return true;
  return vrType(j) == VR_BLOB && V_Ref_count(j) == 2;
}

// Every joint and both end nodes: the outcome then does not depend on which
// piece of the chain was the seed.
bool allTwoWay(const vrDesegChain* chain) {
  if (!isTwoWay(chain->startNode) || !isTwoWay(chain->endNode)) return false;
  for (int i = 0; i < chain->count; ++i) {
    vrLinkRecord* m = vrAsLink(chain->members[i]);
    if (!isTwoWay(m->startJunction) || !isTwoWay(m->endJunction)) return false;
  }
  return true;
}

bool hasFreeOwnerSlot(vrRecord* r) {
  // Slots are filled from the lowest free one, so an empty last slot means there is room. Extended
  // records keep a single owner in another layout and are refused.
  return !vrIsExtended(r) && vrAsLine(r)->own.owners[3] == nullptr;
}

// Does nothing when all four slots are taken, so callers check hasFreeOwnerSlot first.
void appendOwner(vrRecord* r, vrRecord* owner) {
  vrRecord** slots = vrAsLine(r)->own.owners;
  for (int k = 0; k < 4; ++k)
    if (slots[k] == nullptr) {
      slots[k] = owner;
      return;
    }
}

// atEnd says which end of r becomes the chain's outer end; its junction is taken along with its
// coordinates.
void setChainStart(vrDesegChain* chain, vrRecord* r, bool atEnd) {
  const Ends e = endsOf(r);
  chain->startX = atEnd ? e.ex : e.sx;
  chain->startY = atEnd ? e.ey : e.sy;
  chain->startNode = atEnd ? vrAsLink(r)->endJunction : vrAsLink(r)->startJunction;
}

void setChainEnd(vrDesegChain* chain, vrRecord* r, bool atEnd) {
  const Ends e = endsOf(r);
  chain->endX = atEnd ? e.ex : e.sx;
  chain->endY = atEnd ? e.ey : e.sy;
  chain->endNode = atEnd ? vrAsLink(r)->endJunction : vrAsLink(r)->startJunction;
}

// Grows the chain on one side until no piece fits or the chain is full.
void growSide(vrDesegChain* chain, vrRecord* seed, int side, int32_t distance,
              vrBlobPieces* blobs) {
  vrRecord* from = seed;
  while (chain->count < VR_CHAIN_MEMBERS) {
    int32_t jx, jy;
    vrRegres sum;
    vrFitLine fit;
    vrRecord* r = Find_next_line_piece(chain, side, distance, from, &jx, &jy, &sum, &fit, blobs);
    if (r == nullptr) return;
    // The winner's combined sums and fit become the chain's own, so the next search on either side
    // is judged against the line of everything joined so far.
    chain->regres = sum;
    chain->centreX = fit.x, chain->centreY = fit.y;
    chain->shape.d = {fit.dx, fit.dy};
    const Ends e = endsOf(r);
    // The joint is a copy of one of r's ends, so an exact comparison tells which end faces the
    // chain; the opposite end becomes the new outer end.
    const bool startAtJoint = e.sx == jx && e.sy == jy;
    uint32_t forward;
    if (side == VR_CHAIN_START) {
      setChainStart(chain, r, startAtJoint);
      // forward is 1 when a piece runs from the chain's start towards its end. On the start side,
      // a piece that begins at the joint runs away from the chain and therefore gets 0.
      forward = startAtJoint ? 0 : 1;
    } else {
      setChainEnd(chain, r, startAtJoint);
      forward = startAtJoint ? 1 : 0;
    }
    // Pieces of the start side are appended outwards from the seed, so that part stands in reverse
    // order until Reverse_first is applied.
    chain->members[chain->count] = r;
    chain->forward[chain->count] = forward;
    ++chain->count;
    from = r;
  }
}

}  // namespace

void Set_fit_tolerance(int16_t tolerance) { fitTolerance = tolerance; }

vrQuadtree* Build_line_quadtree(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return buildTree(x0, y0, x1, y1, kLineTreeTypes);
}

vrQuadtree* Build_map_quadtree(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return buildTree(x0, y0, x1, y1, kMapTreeTypes);
}

// A record with none of the VR_FLAG_RESETTABLE bits gets the merged and first-join marks; one that
// has some gets only the rejoin mark. The marks are added to the flags and returned, so a caller
// can tell which were used.
uint16_t Mark_line_joined(vrRecord* record) {
  const uint16_t mark = (record->flags & VR_FLAG_RESETTABLE) == 0
                            ? uint16_t(VR_FLAG_MERGED | uint16_t(VR_FLAG_LINE_JOINED))
                            : uint16_t(VR_FLAG_LINE_REJOINED);
  record->flags |= mark;
  return mark;
}

uint16_t Mark_arc_joined(vrRecord* record) {
  const uint16_t mark = (record->flags & VR_FLAG_RESETTABLE) == 0
                            ? uint16_t(VR_FLAG_MERGED | uint16_t(VR_FLAG_ARC_JOINED))
                            : uint16_t(VR_FLAG_ARC_REJOINED);
  record->flags |= mark;
  return mark;
}

// Mean width weighted by pixel count and truncated: 100 pixels at width 10 and 300 at width 20
// give 7000 / 400 = 17. Pieces without pixels give 0 instead of a division by zero.
uint16_t Weighted_width(vrRecord* const* members, int count) {
  uint64_t weighted = 0, pixels = 0;
  for (int i = 0; i < count; ++i) {
    weighted += uint64_t(members[i]->pixelCount) * members[i]->width;
    pixels += members[i]->pixelCount;
  }
  return pixels == 0 ? 0 : uint16_t(weighted / pixels);
}

// Puts the seed and the start side into chain order: seed, a, b becomes b, a, seed. The forward
// flags move with their pieces but keep their values, as they are relative to the chain and not to
// the array.
void Reverse_first(vrRecord** members, uint32_t* forward, int k) {
  std::reverse(members, members + k);
  std::reverse(forward, forward + k);
}

// Compares the junction where a leaves off with the one where b begins, both taken in chain
// direction. *node is written even when the answer is 0, and two missing junctions do not count as
// shared.
int Shared_node(vrRecord* a, uint32_t aForward, vrRecord* b, uint32_t bForward, vrRecord** node) {
  *node = aForward ? vrAsLink(a)->endJunction : vrAsLink(a)->startJunction;
  vrRecord* upstream = bForward ? vrAsLink(b)->startJunction : vrAsLink(b)->endJunction;
  return *node != nullptr && *node == upstream ? 1 : 0;
}

int Attached_at(int32_t distance, vrRecord* node, vrRecord* piece, int32_t x, int32_t y) {
  vrLinkRecord* l = vrAsLink(piece);
  // Across a gap no common junction is expected, so a non-zero distance always passes. A piece
  // with both ends on the node passes without asking which end is at (x, y).
  if (distance != 0 || (node == l->startJunction && node == l->endJunction)) return 1;
  const Ends e = endsOf(piece);
  if (e.sx == x && e.sy == y) return node == l->startJunction ? 1 : 0;
  return node == l->endJunction ? 1 : 0;
}

int Directions_agree(int16_t ax, int16_t ay, int16_t bx, int16_t by, uint16_t k) {
  // A component of 32767 is the full Q15 length along an axis; such a direction is accepted
  // without comparing angles.
  if (ax == 32767 || ay == 32767 || bx == 32767 || by == 32767) return 1;
  if (k <= kLengthRatioLimit) return 1;
  const float la = std::sqrt(float(ax) * ax + float(ay) * ay);
  const float lb = std::sqrt(float(bx) * bx + float(by) * by);
  if (la == 0 || lb == 0) return 0;
  const float c = std::fabs((float(ax) * bx + float(ay) * by) / (la * lb));
  // The shorter a candidate is for its distance, the stricter the limit: up to k = 20 about 1
  // degree is allowed, up to 40 about 0.3 degrees. fabs lets opposite directions agree, since a
  // line has no sense.
  const float limit = k <= 20 ? 0.999847f : k <= 40 ? 0.999986f : k <= 100 ? 0.9999999f : 0.999999999f;
  return c >= limit ? 1 : 0;
}

int Ends_within_band(const vrFitLine* fit, int32_t w, vrRecord* piece) {
  const Ends e = endsOf(piece);
  return withinBand(fit, w, e.sx, e.sy) && withinBand(fit, w, e.ex, e.ey) ? 1 : 0;
}

int Offset_too_large(const vrDesegChain* chain, uint16_t k, int32_t fx, int32_t fy,
                     vrRecord* fromPiece) {
  if (k <= kLengthRatioLimit) return 0;
  const double d2 = Sqr_dist_point_line({fx, fy}, {chain->centreX, chain->centreY},
                                        chain->shape.d.dirX, chain->shape.d.dirY);
  // Widths are in fifths of a pixel and the division truncates: width 17 allows 3 pixels, so an
  // offset of 3.4 rounds to 3 and passes, while 3.5 rounds to 4 and fails.
  return std::llround(std::sqrt(d2)) > fromPiece->width / 5 ? 1 : 0;
}

// Absorbs b into a across their common node: a takes over b's sums, far end and far junction,
// while b stays allocated, marked and owned by a. For arcs, orientation is read and updated to say
// whether a runs forward.
int Combine_recs(vrRecord* a, vrRecord* b, vrRecord* node, int mode, int* orientation) {
  if (mode != VR_COMBINE_LINE && mode != VR_COMBINE_ARC) Err_Rtn("Combine_recs()", 57);
  vrLine* la = vrAsLine(a);
  vrLine* lb = vrAsLine(b);
  // The node is about to become an inner point of a, so owners of a that end there no longer hold
  // and are dropped.
  for (int k = 3; k >= 0; --k) {
    vrRecord* owner = la->own.owners[k];
    if (owner != nullptr && (vrAsLink(owner)->startJunction == node ||
                             vrAsLink(owner)->endJunction == node))
      V_Remove_owner(a, owner);
  }
  // With no owner left, a must not keep marks that say it belongs to a joined record.
  if (la->own.owners[0] == nullptr) a->flags = uint16_t(a->flags & ~VR_FLAG_MERGE_MARKS);

  auto swapEnds = [](vrLine* l) {
    std::swap(l->startJunction, l->endJunction);
    std::swap(l->ends.c.startX, l->ends.c.endX);
    std::swap(l->ends.c.startY, l->ends.c.endY);
  };
  if (mode == VR_COMBINE_ARC) {
    // An arc running backwards is turned round first, so the steps below deal with one direction
    // only.
    if (*orientation == 0) {
      swapEnds(la);
      *orientation = 1;
    }
    if (vrType(a) != VR_ARC) V_Set_record_type(a, VR_ARC);
  } else if (vrType(a) != VR_LINE) {
    V_Set_record_type(a, VR_LINE);
  }

  if (la->regres != nullptr && lb->regres != nullptr)
    Regres_add(la->regres, lb->regres, la->regres);
  if (la->regres != nullptr) {
    if (mode == VR_COMBINE_LINE) {
      vrFitLine fit;
      // When the fit fails, a keeps its earlier line although the sums are already combined; the
      // circle below is handled the same way.
      if (Regres_fit_line(la->regres, 0, &fit) != VR_FIT_FAILED) {
        la->centreX = fit.x, la->centreY = fit.y;
        la->shape.d = {fit.dx, fit.dy};
      }
    } else {
      vrFitCircle fit;
      if (Regres_fit_circle(la->regres, 0, &fit) != VR_FIT_FAILED) {
        la->centreX = fit.x, la->centreY = fit.y;
        la->shape.radius = fit.radius;
      }
    }
  }

  // The ends are read after any swap above and before a's are overwritten, because the refiling
  // needs the old positions.
  const Ends ea = endsOf(a), eb = endsOf(b);
  const bool bStartAtNode = lb->startJunction == node;
  vrRecord* bOther = bStartAtNode ? lb->endJunction : lb->startJunction;
  const int32_t ox = bStartAtNode ? eb.ex : eb.sx, oy = bStartAtNode ? eb.ey : eb.sy;
  int32_t jointX, jointY;
  // Whichever end of a sits at the node moves to b's far end; the other stays. The old position is
  // kept as the joint for the arc test below.
  if (la->startJunction == node) {
    jointX = ea.sx, jointY = ea.sy;
    la->startJunction = bOther;
    V_Set_compact_ends(la, ox, oy, ea.ex, ea.ey);
    // The quadtree files records by end point, so the moved end must be refiled or later spatial
    // reads would look for it in the wrong cell.
    refile(a, ea.sx, ea.sy, ox, oy, ea.ex, ea.ey);
  } else {
    jointX = ea.ex, jointY = ea.ey;
    la->endJunction = bOther;
    V_Set_compact_ends(la, ea.sx, ea.sy, ox, oy);
    refile(a, ea.ex, ea.ey, ox, oy, ea.sx, ea.sy);
  }
  // Both junctions may still name b. Each reference is turned to a, so that neither keeps pointing
  // to a record due for deletion.
  if (bOther != nullptr) V_Replace_topo_references(bOther, b, a);
  if (node != nullptr) V_Replace_topo_references(node, b, a);

  b->flags |= mode == VR_COMBINE_LINE ? 0x0411 : 0x0414;
  // Remove_absorbed_records follows slot 0 from an absorbed record to the one that took it in, so
  // it must name a.
  lb->own.owners[0] = a;
  for (int k = 1; k < 4; ++k) lb->own.owners[k] = nullptr;

  if (mode == VR_COMBINE_ARC) {
    const vrPoint centre{la->centreX, la->centreY};
    const Ends now = endsOf(a);
    vrPoint j{jointX, jointY}, s{now.sx, now.sy}, e{now.ex, now.ey};
    Nearest_point_on_circle(j, centre, la->shape.radius, &j);
    Nearest_point_on_circle(s, centre, la->shape.radius, &s);
    Nearest_point_on_circle(e, centre, la->shape.radius, &e);
    // The joint and both ends are first moved onto the newly fitted circle, because the fit may
    // have shifted it; the turn of joint, start and end then decides whether the ends are swapped.
    if (Cross_positive(j, s, e)) {
      swapEnds(la);
      *orientation = 0;
    }
  }
  // b's own ends were not changed, so its cells can still be worked out. Once out of the tree it
  // is no longer offered as a candidate.
  unfile(b);
  return 1;
}

void Remove_absorbed_records(uint16_t mask) {
  // Nodes as well as blobs: a piece's own ends were handed over when it was
  // absorbed, but a node it only passed through still names it.
  V_Select_records(uint16_t(VR_MASK_JUNCTIONS), 0);
  while (vrRecord* junction = V_Next_record()) {
    const int n = V_Ref_count(junction);
    for (int i = 0; i < n; ++i) {
      vrRecord* r = V_Get_topo_ref(junction, i);
      if (r == nullptr || (r->flags & VR_FLAG_ABSORBED) == 0) continue;
      // Absorption never runs in a circle; the bound only guards damaged owners.
      for (int steps = 0; steps < 65536 && r != nullptr && (r->flags & VR_FLAG_ABSORBED); ++steps)
        r = vrAsLine(r)->own.owners[0];
      if (r != nullptr) V_Set_topo_ref(junction, i, r);
    }
  }
  V_End_selection();
  // Deletion comes as a second pass, after every junction reference has been redirected.
  V_Select_records(mask, 0);
  while (vrRecord* r = V_Next_record())
    if (r->flags & VR_FLAG_ABSORBED) V_Delete_record(r);
  V_End_selection();
}

void Init_line_chain(vrRecord* piece, vrDesegChain* chain) {
  vrLine* l = vrAsLine(piece);
  const Ends e = endsOf(piece);
  chain->type = VR_JOINED_LINE;
  chain->width = piece->width;
  chain->startNode = l->startJunction;
  chain->endNode = l->endJunction;
  chain->startX = e.sx, chain->startY = e.sy, chain->endX = e.ex, chain->endY = e.ey;
  // A piece without sums starts the chain with empty ones, so its pixels do not count in the fit.
  if (l->regres != nullptr)
    chain->regres = *l->regres;
  else
    Regres_clear(&chain->regres);
  // Straight records already carry a fitted line; other types have one worked out from the sums.
  if (vrType(piece) == VR_LINE || vrType(piece) == VR_JOINED_LINE) {
    chain->centreX = l->centreX, chain->centreY = l->centreY;
    chain->shape.d = l->shape.d;
  } else {
    vrFitLine fit{};
    Regres_fit_line(&chain->regres, 0, &fit);
    chain->centreX = fit.x, chain->centreY = fit.y;
    chain->shape.d = {fit.dx, fit.dy};
  }
  chain->count = 1;
  chain->firstCount = 1;
  chain->members[0] = piece;
  // The seed sets the chain's direction, so it is forward by definition.
  chain->forward[0] = 1;
}

vrRecord* Find_next_line_piece(vrDesegChain* chain, int side, int32_t distance,
                               vrRecord* fromPiece, int32_t* jointX, int32_t* jointY,
                               vrRegres* sum, vrFitLine* fit, vrBlobPieces* blobs) {
  // E is the end being extended and O the opposite one; on the start side the two swap roles, so
  // the rest serves both sides.
  const bool atStart = side == VR_CHAIN_START;
  const int64_t Ex = atStart ? chain->startX : chain->endX;
  const int64_t Ey = atStart ? chain->startY : chain->endY;
  const int64_t Ox = atStart ? chain->endX : chain->startX;
  const int64_t Oy = atStart ? chain->endY : chain->startY;
  vrRecord* node = atStart ? chain->startNode : chain->endNode;
  // Coinciding ends give the chain no direction, and the projection below would divide by zero.
  if (Ex == Ox && Ey == Oy) return nullptr;

  // The longer axis decides whether a point lies past E, as the shorter one may hardly change
  // along the chain.
  const bool alongX = std::llabs(Ex - Ox) > std::llabs(Ey - Oy);
  const double len2 = double(sqDist(Ex, Ey, Ox, Oy));
  const uint64_t tolerance = uint64_t(std::max<int16_t>(fitTolerance, 0));
  vrRecord* best = nullptr;
  int64_t bestNear = 0, bestFar = 0;
  uint64_t bestScore = 0;
  int32_t bestJx = 0, bestJy = 0;
  // The chain's own fit and width stay as they are while its candidates are
  // weighed: worked out once, at the first candidate that needs them.
  bool ownReady = false;
  vrFitLine own{};
  int64_t ownWidth = 0;
  // The line through the chain's ends, as the reach is measured from it.
  vrStraight chord{{int32_t((Ex + Ox) / 2), int32_t((Ey + Oy) / 2)}, 0, 0};
  Unit_direction_vector(int32_t(Ex - Ox), int32_t(Ey - Oy), &chord.dx, &chord.dy);

  // The candidates are taken in read order: a later one displaces the best
  // only on the tests below, so the order decides ties.
  auto consider = [&](vrRecord* r, const Ends& e) {
    const int64_t dStart = sqDist(e.sx, e.sy, Ex, Ey), dEnd = sqDist(e.ex, e.ey, Ex, Ey);
    // The end closer to E is the near one, where the joint would be; the other would become the
    // chain's new end.
    const bool nearIsEnd = dEnd < dStart;
    const int32_t nx = nearIsEnd ? e.ex : e.sx, ny = nearIsEnd ? e.ey : e.sy;
    const int32_t fx = nearIsEnd ? e.sx : e.ex, fy = nearIsEnd ? e.sy : e.ey;
    const int64_t dNear = nearIsEnd ? dEnd : dStart, dFar = nearIsEnd ? dStart : dEnd;
    // A candidate beginning no closer than the best one's far end lies beyond it and is left for a
    // later step.
    if (best != nullptr && dNear >= bestFar) return;

    // Projects the far end onto the chain. With E = (100, 0), O = (0, 0) and the far end at (150,
    // 0), t is -0.5 and px is 150, past E. A piece folding back over the chain gives px no greater
    // than 100 and is dropped.
    const double t = (double(fx - Ex) * double(Ox - Ex) + double(fy - Ey) * double(Oy - Ey)) / len2;
    const int64_t px = int64_t(std::trunc(double(Ex) + t * double(Ox - Ex)));
    const int64_t py = int64_t(std::trunc(double(Ey) + t * double(Oy - Ey)));
    const bool beyond = alongX ? (Ox < Ex ? px > Ex : px < Ex) : (Oy < Ey ? py > Ey : py < Ey);
    if (!beyond) return;
    if (Sqr_dist_point_line({fx, fy}, chord.m, chord.dx, chord.dy) >= double(kReach) * kReach)
      return;
    vrLine* lr = vrAsLine(r);
    // Without sums there is nothing to fit, and a piece already in the chain must not be added
    // twice.
    if (lr->regres == nullptr || isChainMember(chain, r)) return;
    if (!Attached_at(distance, node, r, nx, ny)) return;
    // The tests that need no fit come before it.
    const int64_t length = manhattan(nx, ny, fx, fy);
    if (length == 0) return;
    // Distance from O to the candidate's far end in candidate lengths, capped to fit 16 bits. A
    // 100-pixel chain followed directly by a 10-pixel piece gives 110 / 10 = 11, just past the
    // limit, so its offset and direction are checked.
    const uint16_t k = uint16_t(std::min<int64_t>(manhattan(Ox, Oy, fx, fy) / length, 65535));
    if (Offset_too_large(chain, k, fx, fy, fromPiece)) return;

    // The score cannot pass the best's when the fit is as good as it counts.
    const uint64_t r2 = uint64_t(sqDist(e.sx, e.sy, e.ex, e.ey));
    if (best != nullptr && dFar > bestNear && r2 * tolerance / 64 <= bestScore) return;

    vrRegres combined;
    Regres_add(lr->regres, &chain->regres, &combined);
    vrFitLine combinedFit{};
    int32_t rc = Regres_fit_line(&combined, VR_FIT_RESIDUAL, &combinedFit);
    // A residual above the tolerance but below 800 gets a second chance: if the chain is long for
    // its width and all four end points lie within that width of the lines concerned, the measured
    // residual is replaced.
    if (fitTolerance < rc && rc < 800) {
      if (!ownReady) {
        Regres_fit_line(&chain->regres, 0, &own);
        ownWidth = Weighted_width(chain->members, chain->count) / 5;
        ownReady = true;
      }
      const int64_t w = ownWidth;
      const Ends c{chain->startX, chain->startY, chain->endX, chain->endY};
      // Under one pixel of width the band holds nothing to override with.
      if (w > 0 && chain->regres.count / w > 20 && Ends_within_band(&own, int32_t(w), r) &&
          Ends_within_band(&combinedFit, int32_t(w), r) &&
          withinBand(&combinedFit, w, c.sx, c.sy) && withinBand(&combinedFit, w, c.ex, c.ey))
        rc = best == nullptr ? fitTolerance : 255;
    }
    if (rc < 0) return;
    // The first candidate may equal the tolerance, while a later one must beat it: at 200, the
    // first passes with 200 and the next needs 199 or less. Negative results were failures and are
    // already gone.
    if (best == nullptr ? rc > fitTolerance : rc >= fitTolerance) return;
    if (!Directions_agree(chain->shape.d.dirX, chain->shape.d.dirY, combinedFit.dx, combinedFit.dy,
                          k))
      return;
    // Favours long pieces with a small residual; below 64 a better fit earns nothing more. At
    // tolerance 128, 40 pixels with residual 100 score 1600 * 128 / 100 = 2048, while 30 pixels
    // with residual 20 score 900 * 128 / 64 = 1800.
    const uint64_t score = r2 * tolerance / uint64_t(std::max<int32_t>(rc, 64));
    // Apart from a higher score, a candidate wins when it ends no farther out than the best one
    // begins: it fills the gap before it, and skipping it would leave it out of the chain.
    if (best == nullptr || bestScore < score || dFar <= bestNear) {
      best = r, bestNear = dNear, bestFar = dFar, bestScore = score;
      bestJx = nx, bestJy = ny;
      *sum = combined;
      *fit = combinedFit;
    }
  };
  // What a big blob's index is asked for: a candidate within the length ratio
  // ends nearer the chain's far end than 11 times its length; one past it
  // ends within the offset allowed from the chain's line, an offset measured
  // to a foot truncated to whole pixels, less than 1.5 pixels from the true
  // one, and rounded.
  const vrBehind behind{{int32_t(Ex), int32_t(Ey)},
                        {int32_t(Ox), int32_t(Oy)},
                        kReach,
                        {chain->centreX, chain->centreY},
                        chain->shape.d.dirX,
                        chain->shape.d.dirY,
                        fromPiece->width / 5 + 2.0,
                        kLengthRatioLimit + 1};
  // The index serves only joins at a shared junction. When it does not answer, the ordinary read
  // below offers the candidates instead.
  const bool fromBlob = distance == 0 && blobs != nullptr &&
                        blobs->eachBehind(node, behind, [&](const vrBlobPiece& p) {
                          consider(p.record, {p.ends.s.x, p.ends.s.y, p.ends.e.x, p.ends.e.y});
                        });
  if (!fromBlob) {
    if (distance != 0) {
      // A temporary line whose start is E stands in for the chain, so that Region_line_end builds
      // the box ahead of the growing end. It is never linked or filed.
      vrLine window{};
      window.flags = uint16_t(VR_LINE << 12);
      window.ends.c = {uint16_t(Ex), uint16_t(Ey), uint16_t(Ox), uint16_t(Oy)};
      window.shape.d = chain->shape.d;
      int32_t vertices[2 * 5 + 1];
      int count = 0;
      Region_line_end(&window, 1, vertices, &count, distance);
      Open_locational_read(nullptr, vertices, count, 1, 1, nullptr);
    } else {
      Open_locational_read(node, nullptr, 0, 1, 1, nullptr);
    }
    while (vrRecord* r = Next_locational_record()) consider(r, endsOf(r));
    Close_locational_read();
  }

  if (best == nullptr) return nullptr;
  vrRecord** owners = vrAsLine(best)->own.owners;
  // The best piece is refused when it already has a third owner. No second-best is tried, so
  // growth on this side ends here.
  if (owners[2] != nullptr) return nullptr;
  for (int k = 0; k < 4; ++k) {
    if (owners[k] == nullptr) continue;
    const Ends o = endsOf(owners[k]);
    // A joined record that owns the piece and ends at this very joint already stopped here;
    // joining would run a second one through the same place.
    if ((o.sx == bestJx && o.sy == bestJy) || (o.ex == bestJx && o.ey == bestJy)) return nullptr;
  }
  *jointX = bestJx, *jointY = bestJy;
  return best;
}

void Grow_line_chain(vrRecord* seed, vrDesegChain* chain, int32_t distance, vrBlobPieces* blobs) {
  Init_line_chain(seed, chain);
  growSide(chain, seed, VR_CHAIN_START, distance, blobs);
  if (chain->count >= VR_CHAIN_MEMBERS) {
    // A chain filled on the start side holds only the seed and start pieces, so all of them are to
    // be reversed.
    chain->firstCount = VR_CHAIN_MEMBERS;
    return;
  }
  // Recorded before the end side grows: it marks where the part in outward order stops. End pieces
  // are already in chain order.
  chain->firstCount = chain->count;
  growSide(chain, seed, VR_CHAIN_END, distance, blobs);
}


// Needs the members in chain order, so it runs after Reverse_first. Only neighbours sharing a
// junction are merged; pieces separated by a gap stay as they are.
void Merge_chain_lines(vrDesegChain* chain) {
  for (int i = 1; i < chain->count;) {
    vrRecord* node = nullptr;
    int orientation = int(chain->forward[i - 1]);
    if (Shared_node(chain->members[i - 1], chain->forward[i - 1], chain->members[i],
                    chain->forward[i], &node) &&
        Combine_recs(chain->members[i - 1], chain->members[i], node, VR_COMBINE_LINE,
                     &orientation)) {
      // The absorbed piece leaves the list and i stays put, so the enlarged record is tested
      // against its new neighbour next.
      std::copy(chain->members + i + 1, chain->members + chain->count, chain->members + i);
      std::copy(chain->forward + i + 1, chain->forward + chain->count, chain->forward + i);
      --chain->count;
    } else {
      ++i;
    }
  }
  // A chain merged into a single piece needs no end update, as joinChains drops it.
  if (chain->count < 2) return;
  vrRecord* first = chain->members[0];
  vrRecord* last = chain->members[chain->count - 1];
  // The outer pieces may have been changed by merging, so the chain's ends and junctions are read
  // from them again.
  setChainStart(chain, first, chain->forward[0] == 0);
  setChainEnd(chain, last, chain->forward[chain->count - 1] != 0);
}

namespace {

// Grows a chain from every unmerged seed of the type and makes a joined line
// of each chain that qualifies.
void joinChains(uint16_t seedType, uint16_t candidateMask, int32_t distance,
                int32_t minChainRatio, int32_t minSeedRatio, int mapRule) {
  SelectionScope selection(uint16_t(1u << seedType), 1);
  // One index serves every seed of the pass, so a big blob need not be searched afresh for each
  // chain.
  vrBlobPieces blobs(candidateMask);
  vrDesegChain chain;
  while (vrRecord* seed = V_Next_record()) {
    vrLinkRecord* s = vrAsLink(seed);
    if (!isSeedJunction(s->startJunction) || !isSeedJunction(s->endJunction)) continue;
    // Pixel count against width in whole pixels: 200 pixels at width 20, which is 4 pixels, give
    // 50. Short, thick pieces fail and do not start a chain.
    if (ratioOf(seed->pixelCount, seed->width) < minSeedRatio) continue;
    if (seed->flags & VR_FLAG_EXAMINED) continue;

    Grow_line_chain(seed, &chain, distance, &blobs);
    // A chain needs three pieces before any merging, and one returning to its own start node is
    // not taken as a line.
    if (chain.count < 3 || chain.startNode == chain.endNode) continue;
    if (ratioOf(chain.regres.count, Weighted_width(chain.members, chain.count)) < minChainRatio)
      continue;
    if (mapRule && distance == 0 && allTwoWay(&chain)) {
      // Marking every member keeps the same chain from being grown again from each of its other
      // pieces.
      for (int i = 0; i < chain.count; ++i) chain.members[i]->flags |= VR_FLAG_EXAMINED;
      continue;
    }
    Reverse_first(chain.members, chain.forward, chain.firstCount);
    // Merged pieces stay merged even if the chain is dropped below. The absorbed ones are deleted
    // only after this selection has ended.
    if (distance != 0) Merge_chain_lines(&chain);
    if (chain.count < 2) continue;
    // A piece already in four owners cannot take a fifth: the chain stays apart.
    if (!std::all_of(chain.members, chain.members + chain.count, hasFreeOwnerSlot)) continue;

    // The accumulator comes first and is held until the record owns it, so a
    // lack of memory at either step leaves nothing behind.
    std::unique_ptr<vrRegres, void (*)(void*)> regres(V_Create_regres(), V_Free_memory);
    if (regres == nullptr) continue;
    vrRecord* joined = V_Create_record(VR_JOINED_LINE);
    if (joined == nullptr) continue;
    vrLine* j = vrAsLine(joined);
    *regres = chain.regres;
    j->regres = regres.release();
    joined->width = Weighted_width(chain.members, chain.count);
    // Long chains are capped: 40000 pixels are stored as 32767.
    joined->pixelCount = uint16_t(std::min<int32_t>(chain.regres.count, 32767));
    j->startJunction = chain.startNode;
    j->endJunction = chain.endNode;
    V_Set_compact_ends(j, chain.startX, chain.startY, chain.endX, chain.endY);
    j->centreX = chain.centreX, j->centreY = chain.centreY;
    j->shape.d = chain.shape.d;
    V_Link_record(joined);
    for (int i = 0; i < chain.count; ++i) {
      appendOwner(chain.members[i], joined);
      Mark_line_joined(chain.members[i]);
      // Mark_line_joined leaves this flag out for a record joined before, so it is set here for
      // every member.
      chain.members[i]->flags |= VR_FLAG_MERGED;
    }
  }
}

}  // namespace

void Deseg_lines(uint16_t seedType, uint16_t candidateMask, int32_t distance,
                 int32_t minChainRatio, int32_t minSeedRatio, int mapRule) {
  // The searches open their reads with the type filter on, so the mask must be in place first.
  // With a non-zero distance they also read the tree given to Set_read_tree, which has to be set
  // before this call.
  Set_read_types(candidateMask);
  joinChains(seedType, candidateMask, distance, minChainRatio, minSeedRatio, mapRule);
  // Only merging across a distance absorbs records, so a pass at distance 0 has nothing to remove.
  if (distance != 0) Remove_absorbed_records(candidateMask);
}
