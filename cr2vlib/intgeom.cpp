// Integer geometry. Products are formed in 64-bit integers or doubles so that
// no intermediate wraps; a zero direction vector gives the foot at the
// supporting point instead of a division by zero.
#include "cr2vlib/intgeom.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Answers distance, foot, intersection and containment questions about points, lines and circles
// in integer coordinates. The record functions choose by type mask, reduce a straight record to a
// point and a direction or an arc to a centre and radius, and pass these to the plain point
// functions. Results are formed in wide types and brought back to 32 bits last. The coordinate
// unit is only stored and returned; no calculation here uses it.
int32_t coordinateUnit = 1;

// The unsigned cast turns a negative coordinate into a huge one, so a single comparison refuses
// both negative and too large values.
int rangeCode(int64_t x, int64_t y) {
  return uint64_t(x) <= VR_MAX_EXTENDED && uint64_t(y) <= VR_MAX_EXTENDED ? VR_IN_RANGE
                                                                         : VR_OUT_OF_RANGE;
}

int32_t clampTo32(double v) {
  // Only NaN differs from itself. It and the out-of-range values must be caught before the cast,
  // which is undefined for them.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Adding 0.5 to negative values as well
// would turn -2.7 into -2.
int32_t roundAway(double v) { return clampTo32(v >= 0 ? v + 0.5 : v - 0.5); }

// The truncated foot of p on the line through m with direction d.
vrPoint footOnLine(vrPoint p, vrPoint m, int16_t dx, int16_t dy) {
  double len2 = double(dx) * dx + double(dy) * dy;
  if (len2 == 0) return m;
  // Dividing by the squared length cancels the scale of the direction, so it need not have unit
  // length. With m (0,0), direction (2,0) and p (5,7), t is 10/4 = 2.5 and the foot is (5,0).
  double t = ((double(p.x) - m.x) * dx + (double(p.y) - m.y) * dy) / len2;
  return {clampTo32(m.x + dx * t), clampTo32(m.y + dy * t)};
}

void endsOf(vrRecord* record, vrPoint& s, vrPoint& e) {
  vrGetEnds(vrAsLink(record), s.x, s.y, e.x, e.y);
}

double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// The bounds may come in either order and both count as inside, so callers need not sort box
// corners.
bool between(int32_t v, int32_t a, int32_t b) {
  return a <= b ? (a <= v && v <= b) : (b <= v && v <= a);
}

}  // namespace

// Flat arcs keep a circle centre and radius where straight records keep
// their supporting point and direction; as they lie within a pixel of a
// straight line, they are measured as the chord between their end points.
vrStraight vrStraightOf(vrRecord* record) {
  vrLine* l = vrAsLine(record);
  int type = vrType(record);
  if (type != VR_FLATARC && type != VR_JOINED_FLATARC)
    return {{l->centreX, l->centreY}, l->shape.d.dirX, l->shape.d.dirY};
  vrPoint s, e;
  endsOf(record, s, e);
  vrStraight chord{{int32_t((int64_t(s.x) + e.x) / 2), int32_t((int64_t(s.y) + e.y) / 2)}, 0, 0};
  Unit_direction_vector(int32_t(int64_t(s.x) - e.x), int32_t(int64_t(s.y) - e.y), &chord.dx,
                        &chord.dy);
  return chord;
}

// Scales a vector to a length of about 32767, truncating. Dividing by the larger component first
// makes one part exactly 1 or -1. For (3,4), e is 0.75, f is 1 and len is 1.25, which gives
// (19660, 26213). Equal components take the shortcut with 23169, which is 32767 over the root of
// 2, and a zero vector stays (0,0).
void Unit_direction_vector(int32_t dx, int32_t dy, int16_t* ux, int16_t* uy) {
  int64_t ax = std::llabs(int64_t(dx));
  int64_t ay = std::llabs(int64_t(dy));
  if (ax == ay) {
    *ux = ax == 0 ? 0 : (dx < 0 ? -23169 : 23169);
    *uy = ay == 0 ? 0 : (dy < 0 ? -23169 : 23169);
    return;
  }
  double e, f;
  if (ax < ay) {
    e = double(dx) / double(ay);
    f = dy < 0 ? -1.0 : 1.0;
  } else {
    e = dx < 0 ? -1.0 : 1.0;
    f = double(dy) / double(ax);
  }
  double len = std::sqrt(e * e + f * f);
  *ux = int16_t(std::trunc(std::trunc(32767.0 * e) / len));
  *uy = int16_t(std::trunc(std::trunc(32767.0 * f) / len));
}

int Foot_on_line(vrPoint p, vrPoint m, int16_t dx, int16_t dy, vrPoint* foot) {
  *foot = footOnLine(p, m, dx, dy);
  return rangeCode(foot->x, foot->y);
}

int Nearest_point_on_circle(vrPoint p, vrPoint c, int32_t r, vrPoint* out) {
  double vx = double(p.x) - c.x;
  double vy = double(p.y) - c.y;
  double d = std::sqrt(vx * vx + vy * vy);
  // The centre is equally far from the whole circle, so there is no direction to follow: the
  // result is 0 and *out is not written.
  if (d == 0) return 0;
  vrPoint near{roundAway(c.x + r * vx / d), roundAway(c.y + r * vy / d)};
  // With a negative r the first candidate lands on the side away from p, so the opposite point is
  // worked out too and the closer one kept.
  vrPoint far{roundAway(c.x - r * vx / d), roundAway(c.y - r * vy / d)};
  *out = Sqr_dist_points(p, near) < Sqr_dist_points(p, far) ? near : far;
  return rangeCode(out->x, out->y);
}

// For a type in neither mask the result is 0 and *foot stays unwritten, so callers must test the
// result before reading it.
int Foot_on_record(vrPoint p, vrRecord* record, vrPoint* foot) {
  if (vrTypeIn(record, VR_MASK_STRAIGHT)) {
    vrStraight s = vrStraightOf(record);
    return Foot_on_line(p, s.m, s.dx, s.dy, foot);
  }
  if (vrTypeIn(record, VR_MASK_ARCS)) {
    vrLine* l = vrAsLine(record);
    return Nearest_point_on_circle(p, {l->centreX, l->centreY}, l->shape.radius, foot);
  }
  return 0;
}

// Treats both pairs as endless lines in the form ax + by + c = 0 and solves by determinants. For
// (0,0)-(4,4) and (0,4)-(4,0), det is -32 and both numerators are -64, so the point is (2,2).
// Parallel lines, or a pair of equal points, make det 0 and leave *out unwritten.
int Intersect_lines(vrPoint p1, vrPoint p2, vrPoint p3, vrPoint p4, vrPoint* out) {
  double a1 = double(int64_t(p2.y) - p1.y), b1 = double(int64_t(p1.x) - p2.x);
  double c1 = -(p1.x * a1 + p1.y * b1);
  double a2 = double(int64_t(p4.y) - p3.y), b2 = double(int64_t(p3.x) - p4.x);
  double c2 = -(p3.x * a2 + p3.y * b2);
  double det = a1 * b2 - a2 * b1;
  if (det == 0) return 0;
  double inv = 1.0 / det;
  out->x = roundAway((b1 * c2 - b2 * c1) * inv);
  out->y = roundAway((a2 * c1 - a1 * c2) * inv);
  return rangeCode(out->x, out->y);
}

double Sqr_dist_points(vrPoint p, vrPoint q) {
  double dx = double(int64_t(q.x) - p.x);
  double dy = double(int64_t(q.y) - p.y);
  return dx * dx + dy * dy;
}

double Sqr_dist_point_line(vrPoint p, vrPoint m, int16_t dx, int16_t dy) {
  // The distance runs to the foot after its truncation to whole coordinates, so beside a slanted
  // line it can differ a little from the exact value.
  return Sqr_dist_points(p, footOnLine(p, m, dx, dy));
}

double Sqr_dist_point_line2p(vrPoint p, vrPoint a, vrPoint b) {
  int16_t ux, uy;
  Unit_direction_vector(int32_t(int64_t(a.x) - b.x), int32_t(int64_t(a.y) - b.y), &ux, &uy);
  vrPoint m{int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
  return Sqr_dist_point_line(p, m, ux, uy);
}

double Sqr_dist_point_circle(vrPoint p, vrPoint c, int32_t r) {
  vrPoint on;
  // From the centre each point of the circle is r away, so the squared radius is the answer.
  if (Nearest_point_on_circle(p, c, r, &on) == 0) return double(r) * r;
  return Sqr_dist_points(p, on);
}

double Sqr_dist_point_record(vrPoint p, vrRecord* record) {
  if (vrTypeIn(record, VR_MASK_STRAIGHT)) {
    vrStraight s = vrStraightOf(record);
    return Sqr_dist_point_line(p, s.m, s.dx, s.dy);
  }
  if (vrTypeIn(record, VR_MASK_ARCS)) {
    vrLine* l = vrAsLine(record);
    return Sqr_dist_point_circle(p, {l->centreX, l->centreY}, l->shape.radius);
  }
  // The largest double keeps a record that cannot be measured from winning a search for the
  // nearest one.
  return DBL_MAX;
}

int Point_in_box(vrPoint p, vrPoint q, vrPoint r) {
  return between(p.x, q.x, r.x) && between(p.y, q.y, r.y);
}

int Point_in_line_extent(vrPoint p, vrRecord* record) {
  vrStraight s = vrStraightOf(record);
  vrPoint a, b;
  endsOf(record, a, b);
  // The ends are dropped onto the same line that p is expected to lie on. On a horizontal line the
  // box has no height, so p must match its y exactly.
  vrPoint fa = footOnLine(a, s.m, s.dx, s.dy);
  vrPoint fb = footOnLine(b, s.m, s.dx, s.dy);
  return Point_in_box(p, fa, fb);
}

int Point_in_arc_sector(vrPoint p, vrRecord* record) {
  vrLine* l = vrAsLine(record);
  vrPoint s, e;
  endsOf(record, s, e);
  double cx = l->centreX, cy = l->centreY;
  double d1 = cross(cx - p.x, cy - p.y, double(s.x) - p.x, double(s.y) - p.y);
  double d2 = cross(cx - e.x, cy - e.y, double(p.x) - e.x, double(p.y) - e.y);
  double d3 = cross(cx - e.x, cy - e.y, double(s.x) - e.x, double(s.y) - e.y);
  // The arc runs from s to e in the direction of negative cross products. A positive d3 means that
  // it takes the long way round, so only points in the short sector are outside. With centre
  // (0,0), s (10,0) and e (0,10), d3 is 100; p (7,7) gives 70 for d1 and d2 and is outside, while
  // p (-10,0) gives d1 = 0 and is inside.
  if (d3 > 0) return d1 > 0 && d2 > 0 ? 0 : 1;
  return d1 > 0 || d2 > 0 ? 0 : 1;
}

int Point_in_record_extent(vrPoint p, vrRecord* record) {
  if (vrTypeIn(record, VR_MASK_STRAIGHT)) return Point_in_line_extent(p, record);
  // Circles are tested before arcs, so a type found in both masks counts as a full circle, which
  // has no ends to fall outside of.
  if (vrTypeIn(record, VR_MASK_CIRCLES)) return 1;
  if (vrTypeIn(record, VR_MASK_ARCS)) return Point_in_arc_sector(p, record);
  return 0;
}

int Lines_overlap(vrRecord* a, vrRecord* b) {
  vrPoint as, ae, bs, be;
  endsOf(a, as, ae);
  endsOf(b, bs, be);
  // All four ends are tried, because when one record lies within the other's extent only the inner
  // one's ends hit. The gap between the records is not tested, so distant parallel lines can
  // overlap too.
  const struct {
    vrPoint p;
    vrRecord* onto;
    vrPoint q, r;
  } tries[] = {{as, b, bs, be}, {ae, b, bs, be}, {bs, a, as, ae}, {be, a, as, ae}};
  for (const auto& t : tries) {
    vrPoint foot;
    if (Foot_on_record(t.p, t.onto, &foot) != 0 && Point_in_box(foot, t.q, t.r)) return 1;
  }
  return 0;
}

int Is_farther(vrPoint p, vrPoint q, vrPoint r) {
  return Sqr_dist_points(p, r) > Sqr_dist_points(p, q);
}

int Cross_positive(vrPoint p, vrPoint q, vrPoint r) {
  return cross(double(p.x) - q.x, double(p.y) - q.y, double(r.x) - q.x, double(r.y) - q.y) > 0;
}

float Angle_between_vectors(vrPoint p, vrPoint q, vrPoint r) {
  if ((q.x == p.x && q.y == p.y) || (r.x == p.x && r.y == p.y)) return 0.0f;
  double alpha = std::atan2(double(q.y) - p.y, double(q.x) - p.x);
  double beta = std::atan2(double(r.y) - p.y, double(r.x) - p.x);
  // The angle at p is measured from q towards r in the direction of falling atan2 values. With p
  // (0,0), q (0,1) and r (1,0) it is pi/2, and with q and r swapped 3*pi/2. Equal directions give
  // 2*pi, not 0.
  return float(beta < alpha ? alpha - beta : 2 * std::numbers::pi - (beta - alpha));
}

int Circle_through_3_points(vrPoint p1, vrPoint p2, vrPoint p3, vrPoint* centre,
                            int32_t* radius) {
  // The cubic terms pass 32 bits for points about a thousand pixels apart and
  // 64 bits for spreads near 2^20 pixels: 128-bit keeps every 32-bit input
  // exact. A centre outside the 32-bit range is refused like collinear points.
  __extension__ typedef __int128 wide;
  // Taking p3 as origin shortens the formulas. For p1 (2,0), p2 (0,2) and p3 (0,0), g is -8, h and
  // l are 4, and the centre is (1,1).
  wide a = wide(p1.x) - p3.x, b = wide(p1.y) - p3.y;
  wide c = wide(p2.x) - p3.x, d = wide(p2.y) - p3.y;
  wide g = 2 * (b * c - a * d);
  if (g == 0) return 0;
  wide h = c * c + d * d, l = a * a + b * b;
  wide cx = p3.x + (b * h - d * l) / g;
  wide cy = p3.y + (c * l - a * h) / g;
  if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return 0;
  // The radius is measured from the truncated centre to p3, so the other two points may lie
  // slightly off the circle.
  wide rx = wide(p3.x) - cx, ry = wide(p3.y) - cy;
  wide r2 = rx * rx + ry * ry;
  centre->x = int32_t(cx);
  centre->y = int32_t(cy);
  *radius = r2 <= wide(UINT32_MAX) ? int32_t(Isqrt_round(uint32_t(r2)))
                                   : roundAway(std::sqrt(double(r2)));
  return 1;
}

void Set_coordinate_unit(int32_t unit) { coordinateUnit = unit; }
int32_t Get_coordinate_unit() { return coordinateUnit; }

double Squared_point_count(vrRecord* record) {
  const vrRegres* regres = vrAsLine(record)->regres;
  // A record without regression data counts as having no points.
  double n = regres != nullptr ? double(regres->count) : 0.0;
  return n * n;
}
