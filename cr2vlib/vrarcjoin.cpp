// Arc joining: chain growth along a refitted circle with its candidate tests,
// scores and trims, and the joined arcs, circles and flat arcs made from the
// chains. Squared lengths, radii and chord limits are taken in 64 bits: pieces
// of large circles overflow 32.
#include "cr2vlib/vrarcjoin.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Every test and score here measures against this one circle, so only one chain can grow at a
// time. Set_circle_state loads it from the seed, takeFit moves it with each accepted piece and
// restore puts it back. Set_circle leaves swept alone, so swept has to be set again after the
// centre changes.
vrCircleState circle{};

constexpr int kMaxBlobRefs = 50;
// This must be at least the four owner slots of a piece. Drop_covered_lines restarts at the member
// that overflowed the batch, and with a smaller batch a member whose lines all survive would be
// restarted forever.
constexpr int kCoveredBatch = 10;

int64_t sqLength(vrRecord* r) {
  const vrEndPoints e = vrEndPointsOf(r);
  return vrSqDist(e.s, e.e);
}

// Drop_covered_lines compares these counts for equality, so the accumulator's count comes first
// and the pixel count stands in only for a record without one.
int32_t pointsOf(vrRecord* r) {
  const vrRegres* g = vrAsLine(r)->regres;
  return g != nullptr ? g->count : r->pixelCount;
}

vrPoint centreOf(const vrCircleState& s) { return {s.centreX, s.centreY}; }
vrPoint chainStart(const vrDesegChain* c) { return {c->startX, c->startY}; }
vrPoint chainEnd(const vrDesegChain* c) { return {c->endX, c->endY}; }

// The angle is taken about the shared circle, not the centre stored in the chain, so the circle
// must be up to date before this is called.
float sweptOf(const vrDesegChain* chain) {
  return Angle_between_vectors(centreOf(circle), chainStart(chain), chainEnd(chain));
}

// The chain as the arc record the sector cases and the arc-end region read.
vrLine headerOf(const vrDesegChain* chain) {
  vrLine h{};
  h.flags = uint16_t(VR_ARC << 12);
  h.ends.c = {uint16_t(chain->startX), uint16_t(chain->startY), uint16_t(chain->endX),
              uint16_t(chain->endY)};
  h.centreX = chain->centreX;
  h.centreY = chain->centreY;
  h.shape.radius = chain->shape.radius;
  h.width = chain->width;
  return h;
}

bool isSeedJunction(vrRecord* j) {
  if (j == nullptr) return false;
  if (vrType(j) == VR_NODE) return true;
  return vrType(j) == VR_BLOB && V_Ref_count(j) < kMaxBlobRefs;
}

bool isMember(const vrDesegChain* chain, vrRecord* r) {
  return std::find(chain->members, chain->members + chain->count, r) !=
         chain->members + chain->count;
}

// Two missing nodes do not make a chain closed, hence the null test before the comparison.
bool closedChain(const vrDesegChain* chain) {
  return chain->startNode != nullptr && chain->startNode == chain->endNode;
}

// A member's end towards the chain's start (upstream) or its end (downstream).
void memberEnd(vrRecord* m, bool downstream, uint32_t forward, vrPoint* p, vrRecord** node) {
  const vrEndPoints e = vrEndPointsOf(m);
  // A nonzero forward means the member's own start-to-end direction runs along the chain. Its
  // downstream end is then its own end, and for a reversed member it is its own start; upstream is
  // the opposite.
  const bool atEnd = downstream == (forward != 0);
  *p = atEnd ? e.e : e.s;
  *node = atEnd ? vrAsLink(m)->endJunction : vrAsLink(m)->startJunction;
}

// The shared circle and the chain's copy of centre and radius are changed together. The caller
// still has to set swept.
void takeFit(vrArcChain* chain, const vrFitCircle& fit) {
  Set_circle(&circle, fit.x, fit.y, fit.radius);
  chain->centreX = fit.x;
  chain->centreY = fit.y;
  chain->shape.radius = fit.radius;
}

// Here r is a radius, g its change, w a fifth of the width, and t and c the point counts with and
// without the part in question. The last clause lets the radius change more when more points came
// in: 150 points against 100 give 0.4 * 50 / 100 = 0.2, so a radius of 1000 may move by about 200.
bool radiusClose(int64_t r, int64_t g, int64_t w, int64_t t, int64_t c) {
  // Under one pixel of width the width clause has nothing to compare with.
  if (w > 0 && r / w <= 5 && g < w) return true;
  if (g == 1) return true;
  return r != 0 && c != 0 && 0.4 * double(t - c) / double(c) >= double(g) / double(r);
}

// The chain as it stood before a growth, which a failed trim goes back to:
// for a seed that is the seed alone.
struct Before {
  vrArcChain chain;
  vrCircleState state;
};

// Both sides are squares, so this asks whether the centre has moved by more than the saved radius.
bool centreMoved(const vrCircleState& saved) {
  return vrSqDist(centreOf(saved), centreOf(circle)) > saved.radiusSq;
}

// Chain and circle go back together because each holds the same centre and radius. The swept angle
// comes last, as it is computed from both.
void restore(const Before& before, vrArcChain* chain) {
  circle = before.state;
  *chain = before.chain;
  circle.swept = sweptOf(chain);
}

// Drops the last member when it was added by this growth and runs out from
// the centre, then refits the circle without it.
void dropRadialLast(vrArcChain* chain, int countBefore, bool atStart, vrPoint keptEnd,
                    vrRecord* keptNode) {
  // Members from before this growth are never dropped, and the seed stays in any case.
  if (chain->count <= countBefore || chain->count <= 1) return;
  vrRecord* last = chain->members[chain->count - 1];
  if (!Is_radial_piece(&circle, last)) return;
  if (vrAsLine(last)->regres != nullptr)
    Regres_subtract(&chain->regres, vrAsLine(last)->regres, &chain->regres);
  --chain->count;
  // If this growth still has a member left, that member's outer end becomes the chain's end.
  // Otherwise the end goes back to where it was before the growth.
  vrPoint p = keptEnd;
  vrRecord* node = keptNode;
  if (chain->count > countBefore)
    memberEnd(chain->members[chain->count - 1], !atStart, chain->forward[chain->count - 1], &p,
              &node);
  if (atStart) {
    chain->startX = p.x, chain->startY = p.y, chain->startNode = node;
  } else {
    chain->endX = p.x, chain->endY = p.y, chain->endNode = node;
  }
  vrFitCircle fit;
  if (Regres_fit_circle(&chain->regres, 0, &fit) != VR_FIT_FAILED) takeFit(chain, fit);
  circle.swept = sweptOf(chain);
}

// The radius check runs only when a piece was let in with its radius test deferred.
// Chain_radius_consistent answers 0 for a radius that holds, so 0 is the passing result here.
bool growthStands(const vrCircleState& saved, const vrArcChain* chain) {
  return !centreMoved(saved) && (chain->deferred == 0 || Chain_radius_consistent(chain) == 0);
}

void trimStart(const Before& before, vrArcChain* chain) {
  dropRadialLast(chain, before.chain.count, true, chainStart(&before.chain),
                 before.chain.startNode);
  // The seed and the pieces grown at the start are the first firstCount members. Finish_arc_chain
  // needs this number to put them in chain order, so it is set again after a rollback.
  chain->firstCount = chain->count;
  if (chain->count < 2 || growthStands(before.state, chain)) return;
  restore(before, chain);
  chain->firstCount = chain->count;
}

// A failed end growth goes back to the state taken before either side grew, so the pieces added at
// the start are given up as well, and firstCount returns with the saved chain.
void trimEnd(const Before& before, vrArcChain* chain, int countBefore, vrPoint endBefore,
             vrRecord* endNodeBefore) {
  dropRadialLast(chain, countBefore, false, endBefore, endNodeBefore);
  if (chain->count <= countBefore || growthStands(before.state, chain)) return;
  restore(before, chain);
}

// Grows one side until no piece fits, the angle stops widening or the chain
// is full; false when the growth ended by the angle or the size.
bool growSide(vrArcChain* chain, vrRecord* seed, int side, int32_t distance) {
  vrRecord* from = seed;
  const bool atStart = side == VR_SIDE_START;
  for (;;) {
    if (chain->count >= VR_CHAIN_MEMBERS) return false;
    vrPoint joint, far;
    vrRegres sum;
    vrFitCircle fit;
    vrRecord* r = Find_next_arc_piece(chain, side, distance, from, &joint, &far, &sum, &fit);
    if (r == nullptr) return true;
    const vrPoint c = centreOf(circle);
    const float swept = atStart ? Angle_between_vectors(c, far, chainEnd(chain))
                                : Angle_between_vectors(c, chainStart(chain), far);
    // The angle is measured about the centre before the refit and may shrink by less than a fifth.
    // From 2.0 radians, a piece giving 1.7 is taken, while one giving 1.5 ends the growth.
    if (swept <= 0.8f * circle.swept) return false;
    circle.swept = swept;
    chain->regres = sum;
    takeFit(chain, fit);
    const vrEndPoints e = vrEndPointsOf(r);
    const bool startAtJoint = e.s.x == joint.x && e.s.y == joint.y;
    vrRecord* farNode = startAtJoint ? vrAsLink(r)->endJunction : vrAsLink(r)->startJunction;
    if (atStart) {
      chain->startX = far.x, chain->startY = far.y, chain->startNode = farNode;
    } else {
      chain->endX = far.x, chain->endY = far.y, chain->endNode = farNode;
    }
    chain->members[chain->count] = r;
    // At the chain's end, a piece whose own start is at the joint runs along the chain and gets 1.
    // At the chain's start the same piece runs away from the chain and gets 0.
    chain->forward[chain->count] = atStart == startAtJoint ? 0 : 1;
    ++chain->count;
    from = r;
  }
}

// Slots are filled from the first up, so an empty fourth slot means there is room. The extended
// test comes first so that the slots are not read for such a record.
bool hasFreeOwnerSlot(vrRecord* r) {
  return !vrIsExtended(r) && vrAsLine(r)->own.owners[3] == nullptr;
}

bool hasNoOwner(vrRecord* r) { return vrIsExtended(r) || vrAsLine(r)->own.owners[0] == nullptr; }

// With all four slots taken the owner is not recorded, so Create_joined_curve checks every member
// with hasFreeOwnerSlot before it links anything.
void appendOwner(vrRecord* r, vrRecord* owner) {
  vrRecord** slots = vrAsLine(r)->own.owners;
  for (int k = 0; k < 4; ++k)
    if (slots[k] == nullptr) {
      slots[k] = owner;
      return;
    }
}

// A flat-arc chain goes on only over a joined line spanning it exactly, or
// when one of its pieces is still free.
bool flatChainWorthJoining(const vrArcChain* chain) {
  vrRecord* first = chain->members[0];
  if (!vrIsExtended(first)) {
    const vrPoint s = chainStart(chain), e = chainEnd(chain);
    for (int k = 0; k < 3; ++k) {
      vrRecord* o = vrAsLine(first)->own.owners[k];
      if (o == nullptr || vrType(o) != VR_JOINED_LINE) continue;
      const vrEndPoints oe = vrEndPointsOf(o);
      auto same = [](vrPoint a, vrPoint b) { return a.x == b.x && a.y == b.y; };
      if ((same(oe.s, s) && same(oe.e, e)) || (same(oe.s, e) && same(oe.e, s))) return true;
    }
  }
  return std::any_of(chain->members, chain->members + chain->count, hasNoOwner);
}

}  // namespace

vrCircleState* Arc_circle_state() { return &circle; }

// Limits are kept as squares so candidates can be tested without roots. For radius 500 the ring
// runs from 400 to 600; up to radius 100 the inner limit is 0 and the ring becomes a disc. The
// chord limit is the squared chord that bulges 8 units from its arc: 4 * (500² - 492²) = 31744 =
// 64 * 500 - 256.
void Set_circle(vrCircleState* state, int32_t cx, int32_t cy, int32_t radius) {
  state->centreX = cx;
  state->centreY = cy;
  state->radius = radius;
  state->radiusSq = int64_t(radius) * radius;
  state->outer = double(int64_t(radius) + 100) * double(int64_t(radius) + 100);
  state->inner = radius <= 100 ? 0.0 : double(int64_t(radius) - 100) * double(int64_t(radius) - 100);
  state->chordLimit = 64 * int64_t(radius) - 256;
}

void Set_circle_state(vrRecord* piece) {
  const vrLine* l = vrAsLine(piece);
  Set_circle(&circle, l->centreX, l->centreY, l->shape.radius);
}

// The accumulator is copied, so growing the chain leaves the seed's own sums alone. The seed's
// direction becomes the chain's direction, which is why its forward is 1.
void Init_arc_chain(vrRecord* piece, vrArcChain* chain) {
  vrLine* l = vrAsLine(piece);
  const vrEndPoints e = vrEndPointsOf(piece);
  chain->type = VR_ARC;
  chain->width = piece->width;
  chain->startNode = l->startJunction;
  chain->endNode = l->endJunction;
  chain->startX = e.s.x, chain->startY = e.s.y, chain->endX = e.e.x, chain->endY = e.e.y;
  if (l->regres != nullptr)
    chain->regres = *l->regres;
  else
    Regres_clear(&chain->regres);
  chain->centreX = l->centreX;
  chain->centreY = l->centreY;
  chain->shape.radius = l->shape.radius;
  chain->count = 1;
  chain->firstCount = 1;
  chain->members[0] = piece;
  chain->forward[0] = 1;
  chain->deferred = 0;
}

// The allowed residual grows with arc length, from 256 at 32 units to 512 at 720. A length of 376
// with an angle up to pi is halfway and gives 384. Past pi the base itself rises, to about 416 for
// a full turn, so arcs that sweep far get more room even when short.
uint16_t Arc_tolerance(int side, vrPoint far, const vrArcChain* chain, const vrFitCircle* fit) {
  const vrPoint c{fit->x, fit->y};
  const double a = side == VR_SIDE_START ? Angle_between_vectors(c, far, chainEnd(chain))
                                         : Angle_between_vectors(c, chainStart(chain), far);
  const double length = double(fit->radius) * a;
  if (length >= 720) return 512;
  if (length <= 32) return 256;
  const double f = a <= std::numbers::pi ? 256.0 : std::trunc((a - std::numbers::pi) * 50.92958 + 256);
  return uint16_t(std::trunc(f + (length - 32) / 688 * (512 - f)));
}

// A piece is radial when its ends differ in distance from the centre by at least 0.8 of its
// length: ends at 100 and 109 with length 10 qualify. A difference of exactly 1 is never counted,
// since rounding alone can produce it on a very short piece.
int Is_radial_piece(const vrCircleState* state, vrRecord* piece) {
  if (vrType(piece) != VR_LINE && vrType(piece) != VR_FLATARC) return 0;
  const vrEndPoints e = vrEndPointsOf(piece);
  const vrPoint c = centreOf(*state);
  const int64_t d1 = std::llround(std::sqrt(double(vrSqDist(e.s, c))));
  const int64_t d2 = std::llround(std::sqrt(double(vrSqDist(e.e, c))));
  const int64_t length = std::llround(std::sqrt(double(vrSqDist(e.s, e.e))));
  const int64_t d = std::llabs(d1 - d2);
  return d != 1 && double(d) >= 0.8 * double(length) ? 1 : 0;
}

// Returns 1 when the radius fitted with the new piece stays close to the current one. The piece's
// width and its share of the points decide how much change is allowed.
int Radius_consistent(const vrCircleState* state, const vrRegres* chainSum,
                      const vrFitCircle* fit, const vrRegres* combined, uint16_t width) {
  const int64_t r = state->radius;
  return radiusClose(r, std::llabs(int64_t(fit->radius) - r), width / 5, combined->count,
                     chainSum->count)
             ? 1
             : 0;
}

// Refits the chain without its first member and returns 0 when that radius agrees with the circle,
// 1 when it does not. Two members or fewer, or a failed fit, also give 1, so a deferred piece
// needs a third member to confirm it. The first member must still be the seed, so this has to run
// before Reverse_first.
int Chain_radius_consistent(const vrArcChain* chain) {
  if (chain->count <= 2) return 1;
  vrRecord* first = chain->members[0];
  const vrRegres* own = vrAsLine(first)->regres;
  vrRegres reduced = chain->regres;
  if (own != nullptr) Regres_subtract(&chain->regres, own, &reduced);
  vrFitCircle fit;
  if (Regres_fit_circle(&reduced, 0, &fit) == VR_FIT_FAILED) return 1;
  const int64_t r = fit.radius;
  return radiusClose(r, std::llabs(r - circle.radius), first->width / 5, chain->regres.count,
                     reduced.count)
             ? 0
             : 1;
}

// Picks the best piece that continues the chain on one side, or null when that side is finished.
// With a distance it searches a region beyond the arc's end, with 0 only at the end node. The
// chain's members and sums are left for growSide to update from the returned joint, far end, sum
// and fit.
vrRecord* Find_next_arc_piece(vrArcChain* chain, int side, int32_t distance,
                              vrRecord* fromPiece, vrPoint* joint, vrPoint* far,
                              vrRegres* sum, vrFitCircle* fit) {
  const bool atStart = side == VR_SIDE_START;
  const vrPoint E = atStart ? chainStart(chain) : chainEnd(chain);
  vrRecord* node = atStart ? chain->startNode : chain->endNode;
  if (distance != 0) {
    chain->centreX = circle.centreX;
    chain->centreY = circle.centreY;
    chain->shape.radius = circle.radius;
    // Small circles get a shorter search: with distance 100, a radius of 40 reaches 60.
    const int32_t reach = circle.radius < distance ? circle.radius + circle.radius / 2 : distance;
    const vrLine h = headerOf(chain);
    int32_t vertices[2 * VR_REGION_ARC_VERTICES + 1];
    int count = 0;
    Region_arc_end(const_cast<vrLine*>(&h), atStart ? 1 : 0, vertices, &count, reach);
    Open_locational_read(nullptr, vertices, count, 1, 1, nullptr);
  } else {
    Open_locational_read(node, nullptr, 0, 1, 1, nullptr);
  }
  vrLine header = headerOf(chain);
  const bool closed = closedChain(chain);
  // Candidates found in a region or on a closed chain can lie one behind another along the circle,
  // so their order counts as well as their score.
  const bool ordered = distance != 0 || closed;
  const vrPoint C = centreOf(circle);

  vrRecord* best = nullptr;
  vrPoint bestJ{}, bestF{};
  uint64_t bestScore = 0;
  bool overflow = false;
  while (vrRecord* r = Next_locational_record()) {
    if (isMember(chain, r)) continue;
    vrLine* lr = vrAsLine(r);
    if (lr->regres == nullptr) continue;
    vrPoint J, F;
    if (!Case_of_zero_points_in_sector(&header, r, side, &J, &F)) continue;
    // A straight line longer than this would leave the circle by more than 8 units at its middle.
    if (vrType(r) == VR_LINE && sqLength(r) > circle.chordLimit) continue;
    const vrEndPoints e = vrEndPointsOf(r);
    bool inAnnulus = true;
    for (vrPoint p : {e.s, e.e}) {
      const double d = double(vrSqDist(p, C));
      inAnnulus = inAnnulus && d >= circle.inner && d <= circle.outer;
    }
    if (!inAnnulus) continue;
    if (!Attached_at(distance, node, r, J.x, J.y)) continue;
    if (closed && lr->startJunction != lr->endJunction) continue;
    // A candidate whose joint lies beyond the far end of the best one so far is passed over, as
    // the best one would be reached first.
    if (best != nullptr && ordered) {
      const bool keepsOrder = atStart ? !Cross_positive(C, bestF, E) || Cross_positive(C, bestF, J)
                                      : !Cross_positive(C, E, bestF) || Cross_positive(C, J, bestF);
      if (!keepsOrder) continue;
    }
    // Reaching this limit gives up the whole search, even if a good candidate was already found,
    // so this side stops growing.
    if (int64_t(chain->regres.count) + lr->regres->count > 32767) {
      overflow = true;
      break;
    }
    vrRegres combined;
    Regres_add(lr->regres, &chain->regres, &combined);
    vrFitCircle f;
    const int16_t rc = Regres_fit_circle(&combined, VR_FIT_RESIDUAL, &f);
    if (rc < 0 || rc >= Arc_tolerance(side, F, chain, &f)) continue;
    const float q = chain->regres.count == 0
                        ? 1.0f
                        : float(lr->regres->count) / float(chain->regres.count);
    // A piece with few points hardly moves the fit, so its far end is checked against the circle
    // directly. With 200 points in the chain and a width of 20, a piece of 60 points may end 20
    // units off the circle, but one of 15 points only 4.
    if (q < 0.5f) {
      const int64_t d = std::llround(std::sqrt(double(vrSqDist(F, C))));
      const int64_t limit = q >= 0.1f ? fromPiece->width : fromPiece->width / 5;
      if (std::llabs(d - circle.radius) > limit) continue;
    }
    // More points and a smaller residual score higher: 300 points at residual 128 give 1200.
    // Residuals below 64 count as 64, which caps the gain from tiny pieces that fit perfectly and
    // avoids dividing by zero.
    uint64_t score = uint64_t(combined.count) * 512 / uint64_t(std::max<int16_t>(rc, 64));
    if (Is_radial_piece(&circle, r)) score /= 4;
    bool take = best == nullptr || bestScore < score;
    if (best != nullptr && ordered) {
      // A candidate that ends before the best one begins lies between it and the chain, so it is
      // taken whatever its score.
      const bool before = atStart ? Cross_positive(C, F, E) && !Cross_positive(C, F, bestJ)
                                  : Cross_positive(C, E, F) && !Cross_positive(C, bestJ, F);
      take = take || before;
    }
    if (!take) continue;
    best = r, bestJ = J, bestF = F, bestScore = score;
    *sum = combined;
    *fit = f;
  }
  // The loop is left by break and not by return, so that the read is closed on every path.
  Close_locational_read();
  if (overflow || best == nullptr) return nullptr;

  // Ownership is tested on the winner alone. If it fails, the side ends; the runner-up is not
  // tried.
  vrRecord** owners = vrAsLine(best)->own.owners;
  if (vrIsExtended(best) || owners[3] != nullptr) return nullptr;
  for (int k = 0; k < 4 && owners[k] != nullptr; ++k) {
    vrRecord* o = owners[k];
    if (vrType(o) != VR_JOINED_ARC && vrType(o) != VR_JOINED_CIRCLE) continue;
    const vrEndPoints oe = vrEndPointsOf(o);
    const bool atJoint =
        (oe.s.x == bestJ.x && oe.s.y == bestJ.y) || (oe.e.x == bestJ.x && oe.e.y == bestJ.y);
    if (!atJoint) continue;
    const vrLine* ol = vrAsLine(o);
    const int64_t m = std::min<int64_t>(ol->shape.radius, circle.radius);
    // The piece already belongs to a joined curve through this joint on nearly the same circle, so
    // growing on would trace that curve again. Radii 100 and 120 count as the same since 4 * 20 <
    // 100, while 100 and 130 do not.
    if (4 * std::llabs(int64_t(ol->shape.radius) - circle.radius) < m &&
        std::llabs(int64_t(circle.centreX) - ol->centreX) <= m &&
        std::llabs(int64_t(circle.centreY) - ol->centreY) <= m)
      return nullptr;
  }
  if (!Radius_consistent(&circle, &chain->regres, fit, sum, best->width)) {
    // A chain of one or two members sweeping up to about 30 degrees fixes its radius poorly. It
    // may take the piece for now, and growthStands decides once the growth has ended.
    if (circle.swept > 0.523f || chain->count > 2) return nullptr;
    chain->deferred = 1;
  }
  *joint = bestJ;
  *far = bestF;
  return best;
}

void Grow_arc_chain(vrRecord* seed, vrArcChain* chain, int32_t distance) {
  Before before{*chain, circle};
  circle.swept = sweptOf(chain);
  before.state.swept = circle.swept;
  const bool open = growSide(chain, seed, VR_SIDE_START, distance);
  trimStart(before, chain);
  // Growth that stopped because of the angle or a full chain leaves nothing to gain at the other
  // end.
  if (!open) return;
  const int countBefore = chain->count;
  const vrPoint endBefore = chainEnd(chain);
  vrRecord* endNodeBefore = chain->endNode;
  growSide(chain, seed, VR_SIDE_END, distance);
  trimEnd(before, chain, countBefore, endBefore, endNodeBefore);
}

// Deletes joined lines whose points all belong to the chain, since the arc replaces them. A line
// of 120 points over members of 70 and 50 goes; if only the 70 is in the chain, it stays. Lines
// whose squared length is over twice the chord limit are kept without counting.
void Drop_covered_lines(vrArcChain* chain) {
  int from = 0;
  for (;;) {
    vrRecord* lines[kCoveredBatch];
    int n = 0;
    int i = from;
    for (; i < chain->count; ++i) {
      vrRecord* m = chain->members[i];
      if (vrIsExtended(m)) continue;
      bool full = false;
      for (vrRecord* o : vrAsLine(m)->own.owners) {
        if (o == nullptr || vrType(o) != VR_JOINED_LINE || sqLength(o) > 2 * circle.chordLimit)
          continue;
        // One line can own several members and must be collected once, or it would be deleted
        // twice.
        if (std::find(lines, lines + n, o) != lines + n) continue;
        if (n == kCoveredBatch) {
          full = true;
          break;
        }
        lines[n++] = o;
      }
      if (full) break;
    }
    for (int k = 0; k < n; ++k) {
      int64_t covered = 0;
      for (int j = 0; j < chain->count; ++j)
        if (V_Has_owner(chain->members[j], lines[k])) covered += pointsOf(chain->members[j]);
      if (covered != pointsOf(lines[k])) continue;
      // The members let go of the line before it is deleted, so none keeps a pointer to it.
      for (int j = 0; j < chain->count; ++j) V_Remove_owner(chain->members[j], lines[k]);
      V_Delete_record(lines[k]);
    }
    if (n < kCoveredBatch || i >= chain->count) return;
    // The next round starts with the member that did not fit, because some of its owners have not
    // been looked at yet.
    from = i;
  }
}

// Combines neighbouring members that share a node into single arcs. Members must already be in
// chain order, as only adjacent ones are compared.
void Merge_chain_arcs(vrArcChain* chain) {
  auto removeAt = [chain](int i) {
    std::copy(chain->members + i + 1, chain->members + chain->count, chain->members + i);
    std::copy(chain->forward + i + 1, chain->forward + chain->count, chain->forward + i);
    --chain->count;
  };
  // The last member is tried against the first before the others, which closes the seam of a chain
  // that runs all the way round.
  while (chain->count > 1) {
    const int last = chain->count - 1;
    vrRecord* node = nullptr;
    if (!Shared_node(chain->members[last], chain->forward[last], chain->members[0],
                     chain->forward[0], &node))
      break;
    int orientation = int(chain->forward[0]);
    if (!Combine_recs(chain->members[0], chain->members[last], node, VR_COMBINE_ARC, &orientation))
      break;
    chain->forward[0] = uint32_t(orientation);
    --chain->count;
  }
  // After a merge the next member moves into position i, so i advances only when nothing was
  // combined.
  for (int i = 1; i < chain->count;) {
    vrRecord* node = nullptr;
    int orientation = int(chain->forward[i - 1]);
    if (Shared_node(chain->members[i - 1], chain->forward[i - 1], chain->members[i],
                    chain->forward[i], &node) &&
        Combine_recs(chain->members[i - 1], chain->members[i], node, VR_COMBINE_ARC,
                     &orientation)) {
      chain->forward[i - 1] = uint32_t(orientation);
      removeAt(i);
    } else {
      ++i;
    }
  }
  if (chain->count == 1) {
    vrRecord* only = chain->members[0];
    vrLinkRecord* l = vrAsLink(only);
    if (l->startJunction != nullptr && l->startJunction == l->endJunction)
      V_Set_record_type(only, VR_CIRCLE);
    return;
  }
  // Folding the last member into the first can move both ends of the chain, so they are read again
  // from the members.
  vrPoint p;
  vrRecord* node;
  memberEnd(chain->members[0], false, chain->forward[0], &p, &node);
  chain->startX = p.x, chain->startY = p.y, chain->startNode = node;
  memberEnd(chain->members[chain->count - 1], true, chain->forward[chain->count - 1], &p, &node);
  chain->endX = p.x, chain->endY = p.y, chain->endNode = node;
}

vrRecord* Create_joined_curve(vrArcChain* chain, uint16_t seedType, int link) {
  // A piece already in four owners cannot take a fifth: the chain stays apart.
  if (link && !std::all_of(chain->members, chain->members + chain->count, hasFreeOwnerSlot))
    return nullptr;
  uint16_t type = closedChain(chain) ? VR_JOINED_CIRCLE : VR_JOINED_ARC;
  // A chain grown from a flat arc stays flat only if a straight line also fits its points with a
  // residual under 256.
  if (type == VR_JOINED_ARC && seedType == VR_FLATARC) {
    vrFitLine line;
    const int16_t rc = Regres_fit_line(&chain->regres, VR_FIT_RESIDUAL, &line);
    if (rc >= 0 && rc < 256) type = VR_JOINED_FLATARC;
  }
  // The accumulator comes first and is held until the record owns it, so a
  // lack of memory at either step leaves nothing behind.
  std::unique_ptr<vrRegres, void (*)(void*)> regres(V_Create_regres(), V_Free_memory);
  if (regres == nullptr) return nullptr;
  vrRecord* joined = V_Create_record(type);
  if (joined == nullptr) return nullptr;
  vrLine* j = vrAsLine(joined);
  *regres = chain->regres;
  j->regres = regres.release();
  joined->width = Weighted_width(chain->members, chain->count);
  joined->pixelCount = uint16_t(std::clamp<int32_t>(chain->regres.count, 0, 32767));
  j->startJunction = chain->startNode;
  j->endJunction = chain->endNode;
  V_Set_compact_ends(j, chain->startX, chain->startY, chain->endX, chain->endY);
  j->centreX = circle.centreX;
  j->centreY = circle.centreY;
  j->shape.radius = circle.radius;
  // Without link the record is returned outside the record list and no member names it as owner.
  if (!link) return joined;
  V_Link_record(joined);
  for (int i = 0; i < chain->count; ++i) appendOwner(chain->members[i], joined);
  return joined;
}

// Grows the chain, drops it if it is too short for its width, and otherwise turns it into a joined
// curve. A chain left with one member, by growth or by merging, gets no joined curve.
void Finish_arc_chain(vrRecord* seed, vrArcChain* chain, uint16_t seedType, int32_t distance,
                      int32_t minChainRatio) {
  Grow_arc_chain(seed, chain, distance);
  if (chain->count < 2) return;
  if (seedType == VR_FLATARC && !flatChainWorthJoining(chain)) return;
  const int64_t width = std::max<int64_t>(Weighted_width(chain->members, chain->count), 1);
  // The ratio compares points with width: 120 points at width 20 give 30. The width is held to at
  // least 1 so the division is defined.
  if (5 * int64_t(chain->regres.count) / width < minChainRatio) return;
  Drop_covered_lines(chain);
  // Start-side pieces were appended outward from the seed, so seed, s1, s2, e1 must become s2, s1,
  // seed, e1 before neighbours can be merged.
  Reverse_first(chain->members, chain->forward, chain->firstCount);
  if (distance != 0) Merge_chain_arcs(chain);
  if (chain->count < 2) return;
  if (Create_joined_curve(chain, seedType, 1) == nullptr) return;
  for (int i = 0; i < chain->count; ++i) {
    Mark_arc_joined(chain->members[i]);
    chain->members[i]->flags |= VR_FLAG_MERGED;
  }
}

void Deseg_arcs(uint16_t seedType, uint16_t candidateMask, int32_t distance,
                int32_t minChainRatio, int32_t minSeedRatio) {
  Set_read_types(candidateMask);
  {
    // The selection scope closes with this block, before Remove_absorbed_records runs.
    vrSelectionScope selection(uint16_t(1u << seedType), 0);
    vrArcChain chain;
    while (vrRecord* seed = V_Next_record()) {
      vrLine* s = vrAsLine(seed);
      if (vrIsExtended(seed) || s->regres == nullptr) continue;
      if (!isSeedJunction(s->startJunction) || !isSeedJunction(s->endJunction)) continue;
      if (seed->flags & (VR_FLAG_LINE_REJOINED | VR_FLAG_ARC_JOINED)) continue;
      // Seeds too short for their width are skipped: 100 pixels at width 20 give a ratio of 30.
      if (6 * int64_t(seed->pixelCount) / std::max<int64_t>(seed->width, 1) < minSeedRatio)
        continue;
      if (s->shape.radius < 16) continue;
      // The circle must be loaded before the growth, which takes its first swept angle and its
      // rollback copy from it. Both calls reset what the previous seed left behind, as chain and
      // circle are reused.
      Set_circle_state(seed);
      Init_arc_chain(seed, &chain);
      Finish_arc_chain(seed, &chain, seedType, distance, minChainRatio);
    }
  }
  // Records are combined into one another only when a distance is given, so only then can absorbed
  // ones be left to remove.
  if (distance != 0) Remove_absorbed_records(candidateMask);
}
