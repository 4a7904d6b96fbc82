// Intersections and meeting points of lines and circles. Every division by a
// squared length, a determinant or a distance is guarded: a zero direction,
// concentric circles or a line through a circle's centre give "no point"
// instead of a division by zero.
#include "cr2vlib/vrisect.h"

#include <cmath>
#include <cstdlib>

namespace {

// Casting to unsigned turns a negative coordinate into a huge value, so one comparison per axis
// tests both limits, 0 and VR_MAX_EXTENDED, each inclusive.
bool inRange(int64_t x, int64_t y) {
  return uint64_t(x) <= VR_MAX_EXTENDED && uint64_t(y) <= VR_MAX_EXTENDED;
}
bool inRange(vrPoint p) { return inRange(p.x, p.y); }

// Converting a NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and the
// rest stops at the limits before the cast.
int32_t clamp32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}
int32_t roundAway(double v) { return clamp32(v >= 0 ? v + 0.5 : v - 0.5); }

int32_t midTrunc(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) / 2); }
// For non-negative sums a half goes up here and down in midTrunc: 3 and 4 give 4 here and 3 there.
int32_t midUp(int32_t a, int32_t b) { return int32_t((int64_t(a) + b + 1) / 2); }

int twoPointCode(vrPoint a, vrPoint b) {
  // Relies on the three two-point codes being consecutive: both in gives 3, one out 4, both out 5.
  int out = !inRange(a) + !inRange(b);
  return VR_ISECT_TWO_IN + out;
}
int onePointCode(vrPoint p) { return inRange(p) ? VR_ISECT_ONE_IN : VR_ISECT_ONE_OUT; }

double lengthSq(int16_t dx, int16_t dy) { return double(dx) * dx + double(dy) * dy; }

// Distance from p to the circle (c, r).
double distToCircle(vrPoint p, vrPoint c, int32_t r) {
  return std::fabs(std::sqrt(Sqr_dist_points(p, c)) - r);
}

// Pulls a point on the line back onto the coordinate box border along the
// line, x first; a line parallel to a border is clamped instead.
vrPoint pullIntoBox(vrPoint p, int16_t dx, int16_t dy) {
  const int32_t top = int32_t(VR_MAX_EXTENDED);
  vrPoint q{int32_t(p.x + int64_t(dx)), int32_t(p.y + int64_t(dy))};
  auto onto = [&](vrPoint a, vrPoint b, int32_t& coordinate, int32_t bound) {
    vrPoint hit;
    // A hit replaces p as a whole; without one p keeps its other coordinate. Setting the bound
    // afterwards makes the border coordinate exact either way.
    if (Intersect_lines(p, q, a, b, &hit) != 0) p = hit;
    coordinate = bound;
  };
  if (p.x < 0 || p.x > top) {
    int32_t x = p.x < 0 ? 0 : top;
    onto({x, 0}, {x, 1}, p.x, x);
    // The lambda reads q by reference, so the second point has to follow the moved p before the y
    // border is tried.
    q = {int32_t(p.x + int64_t(dx)), int32_t(p.y + int64_t(dy))};
  }
  if (p.y < 0 || p.y > top) {
    int32_t y = p.y < 0 ? 0 : top;
    onto({0, y}, {1, y}, p.y, y);
  }
  return p;
}

}  // namespace

int circle_circle_intersect(vrPoint c1, int32_t r1, vrPoint c2, int32_t r2, vrPoint out[2]) {
  double u = Get_coordinate_unit();
  double h = distToCircle(c1, c2, r2);
  double l = distToCircle(c2, c1, r1);
  // With d the distance between the centres, h < r1 and l < r2 together mean |r1 - r2| < d < r1 +
  // r2, which is two crossings. The margin u leaves nearly touching circles to the next case.
  if (h - r1 < -u && l - r2 < -u) {
    double tx = double(c1.x) - c2.x, ty = double(c1.y) - c2.y;
    double v = tx * tx + ty * ty;
    if (v == 0) return VR_ISECT_NONE;
    double s1 = double(r1) * r1, s2 = double(r2) * r2;
    double w = s1 - s2;
    // For centres (0, 0) and (6, 0) with both radii 5, v is 36, w is 0 and a is 48, so the base
    // point is (3, 0) and the results are (3, -4) and (3, 4). fabs keeps a rounding error from
    // putting a negative value under the root.
    double a = std::sqrt(std::fabs((2 * (s1 + s2) - v) * v - w * w));
    double k = 0.5 / v;
    double bx = tx * (0.5 - k * w) + c2.x, by = ty * (0.5 - k * w) + c2.y;
    out[0] = {roundAway(bx - ty * a * k), roundAway(by + tx * a * k)};
    out[1] = {roundAway(bx + ty * a * k), roundAway(by - tx * a * k)};
    return twoPointCode(out[0], out[1]);
  }
  if (h - r1 <= u && l - r2 <= u) {
    // Measuring from the smaller circle's centre to the larger circle also suits touching from
    // inside. With radius 10 at 0 and radius 3 at 7 the touch is at 10; the other way round, the
    // nearest point would be 4.
    bool firstLarger = r1 >= r2;
    vrPoint touch;
    if (Nearest_point_on_circle(firstLarger ? c2 : c1, firstLarger ? c1 : c2, firstLarger ? r1 : r2,
                                &touch) == 0)
      return VR_ISECT_NONE;  // concentric: no single touching point
    out[0] = out[1] = touch;
    return onePointCode(touch);
  }
  return VR_ISECT_NONE;
}

int line_circle_intersect(vrPoint m, int16_t dx, int16_t dy, vrPoint c, int32_t r, vrPoint out[2]) {
  double len2 = lengthSq(dx, dy);
  if (len2 == 0) return VR_ISECT_NONE;
  vrPoint foot;
  Foot_on_line(c, m, dx, dy, &foot);
  double d = std::sqrt(Sqr_dist_points(c, foot));
  double u = Get_coordinate_unit();
  if (d - r < -u) {
    double cx = double(c.x) - m.x, cy = double(c.y) - m.y;
    double along = dx * cx + dy * cy;
    double across = dx * cy - dy * cx;
    // The decision above used a foot in whole coordinates, so this exact value may still fall
    // slightly below zero; fabs keeps the root real. The direction need not have unit length
    // because t is divided by len2. The crossing met first along the direction goes to out[0].
    double root = std::sqrt(std::fabs(double(r) * r * len2 - across * across));
    for (int i = 0; i < 2; ++i) {
      double t = (along + (i == 0 ? -root : root)) / len2;
      out[i] = {roundAway(m.x + dx * t), roundAway(m.y + dy * t)};
    }
    return twoPointCode(out[0], out[1]);
  }
  if (std::fabs(d - r) <= u) {
    out[0] = out[1] = foot;
    return onePointCode(foot);
  }
  return VR_ISECT_NONE;
}

int line_circle_intersect_2p(vrPoint c, int32_t r, vrPoint p1, vrPoint p2, vrPoint out[2]) {
  int16_t dx, dy;
  Unit_direction_vector(int32_t(int64_t(p2.x) - p1.x), int32_t(int64_t(p2.y) - p1.y), &dx, &dy);
  double len2 = lengthSq(dx, dy);
  if (len2 == 0) return VR_ISECT_NONE;
  double cx = double(c.x) - p1.x, cy = double(c.y) - p1.y;
  double across = cx * dy - cy * dx;
  double disc = double(r) * r * len2 - across * across;
  if (disc < -1) return VR_ISECT_NONE;
  // Touching is judged here on the discriminant itself, not on the coordinate unit as in
  // line_circle_intersect, so the two functions can class the same near miss differently.
  if (disc < 1) {
    Foot_on_line(c, p1, dx, dy, &out[0]);
    out[1] = out[0];
    return onePointCode(out[0]);
  }
  double along = dx * cx + dy * cy;
  double root = std::sqrt(disc);
  for (int i = 0; i < 2; ++i) {
    double t = (along + (i == 0 ? -root : root)) / len2;
    out[i] = {roundAway(p1.x + dx * t), roundAway(p1.y + dy * t)};
  }
  // When just one crossing is in range it is put first, so a caller seeing VR_ISECT_TWO_ONE_OUT
  // can take out[0].
  if (!inRange(out[0]) && inRange(out[1])) std::swap(out[0], out[1]);
  return twoPointCode(out[0], out[1]);
}

int line_line_intersect(vrPoint m1, int16_t dx1, int16_t dy1, vrPoint m2, int16_t dx2, int16_t dy2,
                        vrPoint* out) {
  double det = double(dx2) * dy1 - double(dy2) * dx1;
  if (det == 0) return VR_ISECT_NONE;
  // t is the position along the first line. For (0, 0) with direction (1, 0) and (4, -3) with
  // direction (0, 1), det is -1 and t is 4, giving (4, 0).
  double t = ((double(m2.y) - m1.y) * dx2 - (double(m2.x) - m1.x) * dy2) / det;
  double x = m1.x + dx1 * t, y = m1.y + dy1 * t;
  x = x >= 0 ? x + 0.5 : x - 0.5;
  y = y >= 0 ? y + 0.5 : y - 0.5;
  // Nearly parallel lines can meet beyond 32 bits. They count as having no point, and the test
  // must precede the casts; *out is then left unwritten.
  if (std::fabs(std::trunc(x)) > 2147483647.0 || std::fabs(std::trunc(y)) > 2147483647.0)
    return VR_ISECT_NONE;
  *out = {int32_t(x), int32_t(y)};
  return onePointCode(*out);
}

int line_line_meet(vrPoint m1, int16_t dx1, int16_t dy1, vrPoint m2, int16_t dx2, int16_t dy2,
                   vrPoint* point, int16_t* dx, int16_t* dy) {
  vrPoint x;
  if (line_line_intersect(m1, dx1, dy1, m2, dx2, dy2, &x) != VR_ISECT_NONE) {
    vrPoint f1, f2;
    Foot_on_line(m2, m1, dx1, dy1, &f1);
    Foot_on_line(m1, m2, dx2, dy2, &f2);
    vrPoint mid{midUp(f1.x, f2.x), midUp(f1.y, f2.y)};
    // The direction runs from the midpoint of the two feet to the crossing, so none exists when
    // both fall on the same point.
    if (mid.x == x.x && mid.y == x.y) return 0;
    *point = x;
    Unit_direction_vector(int32_t(int64_t(x.x) - mid.x), int32_t(int64_t(x.y) - mid.y), dx, dy);
    return 1;
  }
  // No crossing may also come from a zero direction. The first line's is tested because it is the
  // one handed back.
  if (lengthSq(dx1, dy1) == 0) return 0;
  *point = {midTrunc(m1.x, m2.x), midTrunc(m1.y, m2.y)};
  *dx = dx1;
  *dy = dy1;
  return 1;
}

int line_circle_meet(vrPoint m, int16_t dx, int16_t dy, vrPoint c, int32_t r, vrPoint* point,
                     int16_t* odx, int16_t* ody) {
  if (lengthSq(dx, dy) == 0) return 0;
  vrPoint foot, near;
  Foot_on_line(c, m, dx, dy, &foot);
  // A line through the centre has no nearest circle point to its foot.
  if (Nearest_point_on_circle(foot, c, r, &near) == 0) return 0;
  vrPoint p{midUp(foot.x, near.x), midUp(foot.y, near.y)};
  if (!inRange(p)) p = pullIntoBox(p, dx, dy);
  *point = p;
  *odx = dx;
  *ody = dy;
  return 1;
}

int circle_circle_meet(vrPoint c1, int32_t r1, vrPoint c2, int32_t r2, vrPoint* point, int16_t* dx,
                       int16_t* dy) {
  vrPoint cut[2];
  int code = circle_circle_intersect(c1, r1, c2, r2, cut);
  Unit_direction_vector(int32_t(int64_t(c2.y) - c1.y), int32_t(int64_t(c2.x) - c1.x), dx, dy);
  if (code == VR_ISECT_NONE) {
    // Circles that neither cross nor touch, with centres no farther apart than the radii's sum,
    // lie one inside the other and have no meeting point. Separate circles get the middle of the
    // gap between them.
    if (std::sqrt(Sqr_dist_points(c1, c2)) <= double(r1) + r2) return 0;
    vrPoint on2, on1;
    if (Nearest_point_on_circle(c1, c2, r2, &on2) == 0 ||
        Nearest_point_on_circle(c2, c1, r1, &on1) == 0)
      return 0;
    *point = {midUp(on2.x, on1.x), midUp(on2.y, on1.y)};
    return 1;
  }
  if (code <= VR_ISECT_ONE_OUT) {
    *point = cut[0];
    return 1;
  }
  // Two crossings are reduced to the point where their common chord cuts the line through the
  // centres.
  return Intersect_lines(cut[0], cut[1], c1, c2, point) != 0 ? 1 : 0;
}
