// Record-level intersections: dispatch by record class (straight 0x40A6,
// circular 0x548), the junction's choice between two crossings, crossovers
// and their parts, nearest ends and angle codes.
#include <cmath>
#include <numbers>

#include "cr2vlib/vrisect.h"

namespace {

// Finds where two vector records cross, by sorting them into straight and circular ones and
// handing their line data, or centres and radii, to the point-level routines. record_intersect
// settles on one point, asking the junction when there are two; the crossover functions run the
// parts of a crossover through it and keep the first crossing that lies inside the part. The
// remaining functions measure distances to a link's ends and turn directions into angles. Results
// come back through pointers, and nothing is kept between calls.
bool isStraight(vrRecord* r) { return vrTypeIn(r, VR_MASK_STRAIGHT); }
bool isCircular(vrRecord* r) { return vrTypeIn(r, VR_MASK_ARCS); }
bool isFullCircle(vrRecord* r) { return vrTypeIn(r, VR_MASK_CIRCLES); }

vrPoint centreOf(vrRecord* r) { return {vrAsLine(r)->centreX, vrAsLine(r)->centreY}; }
vrPoint junctionCentre(vrRecord* j) { return {vrAsJunction(j)->centreX, vrAsJunction(j)->centreY}; }

void endsOf(vrRecord* r, vrPoint& s, vrPoint& e) { vrGetEnds(vrAsLink(r), s.x, s.y, e.x, e.y); }

// The first point unless the second is strictly nearer to the reference.
const vrPoint& nearerTo(vrPoint ref, const vrPoint pts[2]) {
  // Squared distances are enough for comparing; on a tie the second point is returned.
  return Sqr_dist_points(ref, pts[0]) < Sqr_dist_points(ref, pts[1]) ? pts[0] : pts[1];
}

// Of two crossings, the one the junction stands for.
vrPoint chooseCrossing(vrRecord* junction, vrRecord* a, vrRecord* b, const vrPoint pts[2]) {
  // A full circle offers no ends to go by, so the other record decides, and a does when neither is
  // a full circle. The crossing nearest to the end attached to the junction wins. The junction's
  // centre is used when both are full circles, when the link isn't attached to it, or when the
  // ends disagree.
  vrPoint j = junctionCentre(junction);
  if (isFullCircle(a) && isFullCircle(b)) return nearerTo(j, pts);
  vrRecord* q = isFullCircle(a) ? b : a;
  vrLinkRecord* link = vrAsLink(q);
  bool atStart = link->startJunction == junction, atEnd = link->endJunction == junction;
  vrPoint s, e;
  endsOf(q, s, e);
  if (atEnd && !atStart) return nearerTo(e, pts);
  if (atStart && !atEnd) return nearerTo(s, pts);
  // A link that starts and ends at this junction counts only if one crossing is strictly nearer to
  // both of its ends.
  if (atStart && atEnd) {
    for (int i = 0; i < 2; ++i) {
      const vrPoint& other = pts[1 - i];
      if (Sqr_dist_points(s, pts[i]) < Sqr_dist_points(s, other) &&
          Sqr_dist_points(e, pts[i]) < Sqr_dist_points(e, other))
        return pts[i];
    }
  }
  return nearerTo(j, pts);
}

// The crossing already lies on the circle, and a full circle has no ends it could fall beyond.
bool insidePart(vrPoint p, vrRecord* part) {
  return isFullCircle(part) || Point_in_record_extent(p, part) != 0;
}

}  // namespace

// Dispatches like record_intersect, but passes on the meet routine's own result along with dx and
// dy. Pairs that are neither straight nor circular return 0 with the outputs untouched.
int record_meet_point(vrRecord* a, vrRecord* b, vrPoint* point, int16_t* dx, int16_t* dy) {
  if (isStraight(a) && isStraight(b)) {
    vrStraight sa = vrStraightOf(a), sb = vrStraightOf(b);
    return line_line_meet(sa.m, sa.dx, sa.dy, sb.m, sb.dx, sb.dy, point, dx, dy);
  }
  if (isStraight(a) != isStraight(b) && (isCircular(a) || isCircular(b))) {
    // Exactly one record is straight here, so the roles are sorted out and the argument order
    // doesn't matter.
    vrRecord* line = isStraight(a) ? a : b;
    vrRecord* circle = isStraight(a) ? b : a;
    vrStraight s = vrStraightOf(line);
    return line_circle_meet(s.m, s.dx, s.dy, centreOf(circle), vrAsLine(circle)->shape.radius,
                            point, dx, dy);
  }
  if (isCircular(a) && isCircular(b))
    return circle_circle_meet(centreOf(a), vrAsLine(a)->shape.radius, centreOf(b),
                              vrAsLine(b)->shape.radius, point, dx, dy);
  return 0;
}

// Returns 0 without a usable crossing, leaving point unwritten; 2 for a single point where a
// circular record takes part; and 1 for two straight records or a point chosen out of two.
int record_intersect(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint* point) {
  vrPoint pts[2];
  int code = VR_ISECT_NONE;
  bool circular = false;
  if (isStraight(a) && isStraight(b)) {
    vrStraight sa = vrStraightOf(a), sb = vrStraightOf(b);
    code = line_line_intersect(sa.m, sa.dx, sa.dy, sb.m, sb.dx, sb.dy, &pts[0]);
    pts[1] = pts[0];
  } else if (isStraight(a) != isStraight(b) && (isCircular(a) || isCircular(b))) {
    vrRecord* line = isStraight(a) ? a : b;
    vrRecord* circle = isStraight(a) ? b : a;
    vrStraight s = vrStraightOf(line);
    code = line_circle_intersect(s.m, s.dx, s.dy, centreOf(circle), vrAsLine(circle)->shape.radius,
                                 pts);
    circular = true;
  } else if (isCircular(a) && isCircular(b)) {
    code = circle_circle_intersect(centreOf(a), vrAsLine(a)->shape.radius, centreOf(b),
                                   vrAsLine(b)->shape.radius, pts);
    circular = true;
  }
  // These comparisons rely on the order of the codes: the one-point codes end at VR_ISECT_ONE_OUT
  // and the two-point codes at VR_ISECT_TWO_OUT. Anything above is treated as no crossing.
  if (code == VR_ISECT_NONE || code > VR_ISECT_TWO_OUT) return 0;
  if (code <= VR_ISECT_ONE_OUT) {
    *point = pts[0];
    return circular ? 2 : 1;
  }
  *point = chooseCrossing(junction, a, b, pts);
  return 1;
}

// The parts are tried in the order intvec, link1, link2 and the first hit wins, even if a later
// part would be crossed too. Only the part's extent is tested, so the point may lie beyond the
// ends of record itself.
int record_crossover_intersect(vrRecord* junction, vrRecord* record, vrRecord* crossover,
                               vrPoint* point, vrRecord** part) {
  vrCrossover* c = vrAsCrossover(crossover);
  vrRecord* parts[] = {c->intvec, c->link1, c->link2};
  for (vrRecord* candidate : parts) {
    if (candidate == nullptr) continue;
    vrPoint p;
    int result = record_intersect(junction, record, candidate, &p);
    if (result != 0 && insidePart(p, candidate)) {
      *point = p;
      *part = candidate;
      return result;
    }
  }
  return 0;
}

int crossover_crossover_intersect(vrRecord* junction, vrRecord* c1, vrRecord* c2, vrPoint* point,
                                  vrRecord** part1, vrRecord** part2) {
  vrCrossover* x = vrAsCrossover(c1);
  vrCrossover* y = vrAsCrossover(c2);
  // The order is the priority: both intvecs first, then an intvec with a link, then link with
  // link. Here the point must lie inside both parts.
  vrRecord* pairs[][2] = {{x->intvec, y->intvec}, {x->intvec, y->link1}, {x->intvec, y->link2},
                          {x->link1, y->intvec},  {x->link2, y->intvec}, {x->link1, y->link1},
                          {x->link1, y->link2},   {x->link2, y->link1},  {x->link2, y->link2}};
  for (auto& pair : pairs) {
    if (pair[0] == nullptr || pair[1] == nullptr) continue;
    vrPoint p;
    int result = record_intersect(junction, pair[0], pair[1], &p);
    if (result != 0 && insidePart(p, pair[0]) && insidePart(p, pair[1])) {
      *point = p;
      *part1 = pair[0];
      *part2 = pair[1];
      return result;
    }
  }
  return 0;
}

vrRecord* nearer_junction(vrPoint p, vrRecord* record) {
  vrPoint s, e;
  endsOf(record, s, e);
  vrLinkRecord* link = vrAsLink(record);
  // On a tie the end junction is chosen, matching nearer_end_point, which then returns the end
  // point.
  return Sqr_dist_points(p, e) <= Sqr_dist_points(p, s) ? link->endJunction : link->startJunction;
}

vrPoint nearer_end_point(vrPoint p, vrRecord* record) {
  vrPoint s, e;
  endsOf(record, s, e);
  return Sqr_dist_points(p, s) < Sqr_dist_points(p, e) ? s : e;
}

double nearest_end_dist_sq(vrPoint p, vrRecord* record) {
  vrPoint s, e;
  endsOf(record, s, e);
  return std::fmin(Sqr_dist_points(p, s), Sqr_dist_points(p, e));
}

// Any junction other than the start one is measured from the end, without checking that it is
// attached there. A link with the same junction at both ends is measured from its start.
double end_dist_sq(vrPoint p, vrRecord* record, vrRecord* junction) {
  vrPoint s, e;
  endsOf(record, s, e);
  return Sqr_dist_points(p, vrAsLink(record)->startJunction == junction ? s : e);
}

// Gives radians counted from the positive x axis toward growing y, with negative results raised by
// a full turn: from (0,0) to (1,-1), -0.785 becomes 5.498. Equal points fall into the vertical
// case and give pi / 2.
float point_angle(vrPoint p, vrPoint q) {
  constexpr float pi = std::numbers::pi_v<float>;
  if (p.x == q.x) return q.y < p.y ? float(3 * std::numbers::pi / 2) : pi / 2;
  float dy = float(double(q.y) - p.y), dx = float(double(q.x) - p.x);
  float angle = std::atan2(dy, dx);
  if (angle < 0) angle = float(double(angle) + 2 * std::numbers::pi);
  return angle;
}

// Scales a full turn to 2147483647, so that directions can be compared as integers: growing x
// alone gives 0, and the opposite direction about half the scale.
int32_t angle_code(vrPoint p, vrPoint q) {
  // A direction just below the x axis gives a single-precision angle that
  // rounds up past 2 pi; its code stays the last one before a full turn.
  const double code = double(point_angle(p, q)) / (2 * std::numbers::pi) * 2147483647.0;
  return code < 2147483647.0 ? int32_t(code) : 2147483646;
}
