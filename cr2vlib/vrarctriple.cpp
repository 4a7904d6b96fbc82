// Circles from line triples: small circles and arcs that the vectorizer cut
// into short chords are found as a short line with a short neighbour of like
// width at each end, all three on one circle, and handed to arc joining.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrarcjoin.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr uint16_t kLines = uint16_t(1u << VR_LINE);
constexpr uint16_t kArcCandidates = 14;  // types 1, 2, 3

// Length over width between 7 and 25: a chord short enough to lie on a small
// circle, long enough to carry a direction.
bool shortChord(vrRecord* r) {
  const int64_t ratio = int64_t(r->pixelCount) / std::max<int64_t>(r->width / 5, 1);
  return ratio >= 7 && ratio <= 25;
}

bool unowned(vrRecord* r) { return vrIsExtended(r) || vrAsLine(r)->own.owners[0] == nullptr; }

// The line whose end lies nearest to the seed's end p among those read ahead
// of it; the first found wins a tie.
vrRecord* neighbourAt(vrRecord* seed, bool atStart, vrPoint p, vrRecord* taken) {
  int32_t vertices[2 * 5 + 1];
  int count = 0;
  Region_line_end(seed, atStart ? 1 : 0, vertices, &count, 2 * int32_t(seed->pixelCount));
  Open_locational_read(nullptr, vertices, count, 1, 0, nullptr);
  const int64_t widthSlack = std::max<int64_t>(20, seed->width / 2);
  vrRecord* best = nullptr;
  int64_t bestDist = 0;
  while (vrRecord* r = Next_locational_record()) {
    if (r == seed || r == taken || vrType(r) != VR_LINE || vrIsExtended(r)) continue;
    if (vrAsLine(r)->regres == nullptr || !shortChord(r) || !unowned(r)) continue;
    if (std::llabs(int64_t(r->width) - seed->width) > widthSlack) continue;
    const vrEndPoints e = vrEndPointsOf(r);
    const int64_t d = std::min(vrSqDist(e.s, p), vrSqDist(e.e, p));
    if (best == nullptr || d < bestDist) best = r, bestDist = d;
  }
  Close_locational_read();
  return best;
}

// The end of a neighbour farther from p; the neighbour's end point on a tie.
vrPoint farEnd(vrRecord* r, vrPoint p, vrRecord** node) {
  const vrEndPoints e = vrEndPointsOf(r);
  const bool startFarther = vrSqDist(e.s, p) > vrSqDist(e.e, p);
  *node = startFarther ? vrAsLink(r)->startJunction : vrAsLink(r)->endJunction;
  return startFarther ? e.s : e.e;
}

bool onCircle(vrRecord* r, vrPoint c, int32_t radius, double tolerance) {
  const vrEndPoints e = vrEndPointsOf(r);
  const vrPoint centroid{vrAsLine(r)->centreX, vrAsLine(r)->centreY};
  for (vrPoint p : {e.s, centroid, e.e})
    if (Sqr_dist_point_circle(p, c, radius) > tolerance) return false;
  return true;
}

void tryTriple(vrRecord* seed, int32_t distance) {
  const vrEndPoints se = vrEndPointsOf(seed);
  vrRecord* a = neighbourAt(seed, true, se.s, nullptr);
  if (a == nullptr) return;
  vrRecord* b = neighbourAt(seed, false, se.e, a);
  if (b == nullptr) return;
  vrRecord* aNode;
  vrRecord* bNode;
  const vrPoint aFar = farEnd(a, se.s, &aNode);
  const vrPoint bFar = farEnd(b, se.e, &bNode);
  const vrPoint as = vrEndPointsOf(a).s, bs = vrEndPointsOf(b).s;
  const int64_t turn = (int64_t(se.s.x) - as.x) * (int64_t(bs.y) - se.s.y) -
                       (int64_t(se.s.y) - as.y) * (int64_t(bs.x) - se.s.x);
  // Arc chains run with the angle about their centre falling from start to
  // end; the order follows the turn so that the sector tests see it that way.
  const bool reversed = turn > 0;
  vrRecord* order[3] = {reversed ? b : a, seed, reversed ? a : b};

  vrPoint centre;
  int32_t radius;
  const vrPoint centroid{vrAsLine(seed)->centreX, vrAsLine(seed)->centreY};
  if (!Circle_through_3_points(aFar, centroid, bFar, &centre, &radius)) return;
  const int64_t half = (int64_t(order[0]->width) + 5) / 10;
  const double tolerance = double(half * half);
  for (vrRecord* r : order)
    if (!onCircle(r, centre, radius, tolerance)) return;

  vrArcChain chain{};
  chain.type = VR_ARC;
  chain.width = order[0]->width;
  Regres_clear(&chain.regres);
  for (vrRecord* r : order) Regres_add(&chain.regres, vrAsLine(r)->regres, &chain.regres);
  chain.centreX = centre.x;
  chain.centreY = centre.y;
  chain.shape.radius = radius;
  const vrPoint start = reversed ? bFar : aFar;
  const vrPoint end = reversed ? aFar : bFar;
  chain.startX = start.x, chain.startY = start.y, chain.startNode = reversed ? bNode : aNode;
  chain.endX = end.x, chain.endY = end.y, chain.endNode = reversed ? aNode : bNode;
  // Members are kept last first, as growth at the start side leaves them, so
  // that the reversal of the first growth direction puts them in order.
  vrPoint upstream = start;
  for (int i = 0; i < 3; ++i) {
    vrRecord* r = order[i];
    const vrEndPoints e = vrEndPointsOf(r);
    const bool forward = vrSqDist(e.s, upstream) <= vrSqDist(e.e, upstream);
    chain.members[2 - i] = r;
    chain.forward[2 - i] = forward ? 1 : 0;
    upstream = forward ? e.e : e.s;
  }
  chain.count = 3;
  chain.firstCount = 3;
  chain.deferred = 0;
  vrCircleState* state = Arc_circle_state();
  Set_circle(state, centre.x, centre.y, radius);
  for (vrRecord* r : order) {
    const vrEndPoints e = vrEndPointsOf(r);
    if (vrSqDist(e.s, e.e) > state->chordLimit) return;
  }

  vrRecord* stand = Create_joined_curve(&chain, VR_ARC, 0);
  if (stand == nullptr) return;
  Finish_arc_chain(stand, &chain, VR_ARC, distance, 10);
  V_Free_record(stand);
}

}  // namespace

void Circles_from_line_triples(int32_t distance) {
  Set_read_types(kLines);
  {
    vrSelectionScope selection(kLines, 1);
    while (vrRecord* seed = V_Next_record()) {
      if (vrIsExtended(seed) || vrAsLine(seed)->regres == nullptr || !shortChord(seed)) continue;
      tryTriple(seed, distance);
    }
  }
  // Chords merged into one another inside a chain are gone for good.
  Remove_absorbed_records(kArcCandidates);
}
