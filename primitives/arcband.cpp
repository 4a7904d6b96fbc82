// Arc band geometry for arc selection.
#include "primitives/arcband.h"

#include <algorithm>
#include <cmath>

#include "primitives/circles.h"

namespace {

// Turns an arc with a half-width into the shapes needed to search around it. arc_corridor widens
// the ends with extend_arc_ends, scales them to the outer and inner radius, and joins them into a
// polygon through the edges of the enclosing square. arc_side_ranges separately splits the
// unwidened arc where it crosses the vertical through the centre. Both follow the arc from end 3
// to end 1 by growing angle, so swapping the ends selects the complementary arc.
constexpr double kTwoPi = 2 * M_PI;

// The angle of p about the centre in [0, 2 pi), growing clockwise on the screen.
float angleOf(ArcPoint p, ArcPoint c) {
  // Points straight above or below the centre get their angle directly; the centre itself gets
  // pi/2.
  if (p.x == c.x) return p.y < c.y ? float(3 * M_PI / 2) : float(M_PI / 2);
  float a = std::atan2(float(p.y - c.y), float(p.x - c.x));
  if (a < 0) a += float(kTwoPi);
  return a;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3, so opposite offsets round
// symmetrically.
int64_t roundAway(double v) { return int64_t(std::trunc(v + (v < 0 ? -0.5 : 0.5))); }

// Whether two ends in the same quadrant come in the order of growing angle
// (end 3 first), so that the arc between them stays in the quadrant.
bool inWalkOrder(int quadrant, ArcPoint end1, ArcPoint end3) {
  // In quadrant 0, for example, growing angle runs from the right towards the bottom, so x falls
  // and y rises from end 3 to end 1.
  switch (quadrant) {
    case 0: return end3.x >= end1.x && end3.y <= end1.y;
    case 1: return end3.x >= end1.x && end3.y >= end1.y;
    case 2: return end3.x <= end1.x && end3.y >= end1.y;
    default: return end3.x <= end1.x && end3.y <= end1.y;
  }
}

}  // namespace

int arcQuadrant(ArcPoint p, ArcPoint c) {
  // Ties are fixed here: the centre row counts as lower and the centre column as right.
  if (p.y >= c.y) return p.x >= c.x ? 0 : 1;
  return p.x < c.x ? 2 : 3;
}

bool extend_arc_ends(ArcPoint centre, ArcPoint end1, ArcPoint end3, int32_t half, int32_t radius,
                     ArcPoint* wide1, ArcPoint* wide3) {
  const float t1 = angleOf(end1, centre), t3 = angleOf(end3, centre);
  // An arc length of half spans half / radius radians: 5 pixels at radius 100 give 0.05.
  const float a = float(half) / float(radius);
  // Equal ends yield a full turn rather than zero, so they count as a closed circle below and the
  // outputs stay unwritten.
  const float sweep = t1 > t3 ? t1 - t3 : t1 - t3 + float(kTwoPi);
  if (sweep + 2 * a >= float(kTwoPi)) return false;
  const double r = radius;
  *wide1 = {int64_t(std::trunc(double(centre.x) + r * std::cos(double(t1 + a)))),
            int64_t(std::trunc(double(centre.y) + r * std::sin(double(t1 + a))))};
  *wide3 = {int64_t(std::trunc(double(centre.x) + r * std::cos(double(t3 - a)))),
            int64_t(std::trunc(double(centre.y) + r * std::sin(double(t3 - a))))};
  return true;
}

ArcPoint scale_arc_end(ArcPoint centre, ArcPoint p, int64_t divisor, int64_t multiplier) {
  // Multiplying before dividing keeps the precision: an offset of 30 scaled from 100 to 105 gives
  // 31, and -30 gives -31. The divisor must not be zero.
  return {centre.x + (p.x - centre.x) * multiplier / divisor,
          centre.y + (p.y - centre.y) * multiplier / divisor};
}

ArcCorridor arc_corridor(ArcPoint centre, ArcPoint end1, ArcPoint end3, int32_t half,
                         int32_t radius, int64_t maxX, int64_t maxY) {
  ArcCorridor out{};
  const int64_t M = int64_t(radius) + half;
  const int64_t X0 = centre.x - M, X1 = centre.x + M, Y0 = centre.y - M, Y1 = centre.y + M;
  ArcPoint points[12];
  int n = 0;
  ArcPoint wide1, wide3;
  // When the widened band closes on itself there is no sector to cut, so the polygon is the
  // enclosing square clipped to the limits.
  if (!extend_arc_ends(centre, end1, end3, half, radius, &wide1, &wide3)) {
    const int64_t a = std::max<int64_t>(X0, 0), b = std::min(X1, maxX);
    const int64_t c = std::max<int64_t>(Y0, 0), d = std::min(Y1, maxY);
    points[n++] = {a, c};
    points[n++] = {b, c};
    points[n++] = {b, d};
    points[n++] = {a, d};
    out.xmin = a;
    out.xmax = b;
    out.ymin = c;
    out.ymax = d;
  } else {
    const ArcPoint outer1 = scale_arc_end(centre, wide1, radius, M);
    const ArcPoint outer3 = scale_arc_end(centre, wide3, radius, M);
    // If half reaches the radius the band has no inner edge, so both inner ends stay at the centre
    // and the sector becomes a wedge.
    ArcPoint inner1 = centre, inner3 = centre;
    if (radius > half) {
      inner1 = scale_arc_end(centre, wide1, radius, radius - half);
      inner3 = scale_arc_end(centre, wide3, radius, radius - half);
    }
    int32_t bx0, by0, bx1, by1;
    // arcBoundingBox runs counterclockwise from start to end, so end 1 is passed as the start to
    // describe the same arc.
    arcBoundingBox(int32_t(outer1.x), int32_t(outer1.y), int32_t(outer3.x), int32_t(outer3.y),
                   int32_t(centre.x), int32_t(centre.y), &bx0, &by0, &bx1, &by1, int32_t(M));
    int64_t xmin = bx0, ymin = by0, xmax = bx1, ymax = by1;
    if (radius > half) {
      arcBoundingBox(int32_t(inner1.x), int32_t(inner1.y), int32_t(inner3.x), int32_t(inner3.y),
                     int32_t(centre.x), int32_t(centre.y), &bx0, &by0, &bx1, &by1,
                     radius - half);
    } else {
      // Collapsing the second box to the centre makes the union below include the wedge's tip.
      bx0 = bx1 = int32_t(centre.x);
      by0 = by1 = int32_t(centre.y);
    }
    out.xmin = std::max<int64_t>(std::min<int64_t>(xmin, bx0), 0);
    out.ymin = std::max<int64_t>(std::min<int64_t>(ymin, by0), 0);
    out.xmax = std::min<int64_t>(std::max<int64_t>(xmax, bx1), maxX);
    out.ymax = std::min<int64_t>(std::max<int64_t>(ymax, by1), maxY);

    // The walk along the square from outer end 3 to outer end 1.
    const int q3 = arcQuadrant(outer3, centre), q1 = arcQuadrant(outer1, centre);
    const ArcPoint corners[4] = {{X0, Y1}, {X0, Y0}, {X1, Y0}, {X1, Y1}};
    // With both ends in one quadrant and the short way between them, a single point outside the
    // arc joins them.
    if (q3 == q1 && inWalkOrder(q3, outer1, outer3)) {
      points[n++] = (q3 == 0 || q3 == 2) ? ArcPoint{outer3.x, outer1.y} : ArcPoint{outer1.x, outer3.y};
    } else {
      const ArcPoint first[4] = {{outer3.x, Y1}, {X0, outer3.y}, {outer3.x, Y0}, {X1, outer3.y}};
      const ArcPoint entry[4] = {{X1, outer1.y}, {outer1.x, Y1}, {X0, outer1.y}, {outer1.x, Y0}};
      points[n++] = first[q3];
      int q = q3;
      // The body runs before the test so that equal quadrants with the long way round visit all
      // four corners instead of none. That is the largest case: 4 corners, 2 edge points and 4
      // sector ends make 10 vertices.
      do {
        points[n++] = corners[q];
        q = (q + 1) % 4;
      } while (q != q1);
      points[n++] = entry[q1];
    }
    points[n++] = outer1;
    points[n++] = inner1;
    points[n++] = inner3;
    points[n++] = outer3;
  }
  for (int i = 0; i < n; ++i) {
    out.vertices[2 * i] = int32_t(std::clamp<int64_t>(points[i].y, INT32_MIN, INT32_MAX));
    out.vertices[2 * i + 1] = int32_t(std::clamp<int64_t>(points[i].x, INT32_MIN, INT32_MAX));
  }
  out.count = n;
  return out;
}

SideRanges arc_side_ranges(ArcPoint end1, ArcPoint end3, ArcPoint centre, int32_t radius) {
  SideRanges out;
  const int32_t top = int32_t(std::max<int64_t>(centre.y - radius, 0));
  const int32_t bottom = int32_t(std::min<int64_t>(centre.y + radius, 32767));
  // Equal ends fill the first range on each side; the second ranges stay empty.
  if (end1.x == end3.x && end1.y == end3.y) {
    out.left[0] = out.right[0] = RowRange{top, bottom};
    return out;
  }
  auto clampRow = [&](int64_t y) { return int32_t(std::clamp<int64_t>(y, top, bottom)); };
  const double t3 = angleOf(end3, centre), t1 = angleOf(end1, centre);
  double sweep = t1 - t3;
  if (sweep <= 0) sweep += kTwoPi;
  int usedLeft = 0, usedRight = 0;
  double t = t3;
  int32_t fromRow = clampRow(end3.y);
  double remaining = sweep;
  // On each side the row changes monotonically with the angle, so a part of
  // the arc on one side covers the rows between its two ends.
  while (remaining > 0) {
    const double a = std::fmod(t, kTwoPi);
    const bool left = a >= M_PI / 2 && a < 3 * M_PI / 2;
    // The next vertical crossing ahead. On the right side an angle from 3 pi/2 upwards aims at 2.5
    // pi, so passing angle 0 does not split the range.
    double boundary = left ? 3 * M_PI / 2 : (a >= 3 * M_PI / 2 ? 2.5 * M_PI : M_PI / 2);
    const double step = boundary - a;
    int32_t toRow;
    if (step >= remaining) {
      toRow = clampRow(end1.y);
      remaining = 0;
    } else {
      // Growing angle climbs the left side and descends the right, so a full step ends at the top
      // or bottom row respectively.
      toRow = left ? top : bottom;
      remaining -= step;
      t += step;
    }
    RowRange part{std::min(fromRow, toRow), std::max(fromRow, toRow)};
    RowRange* slot;
    // A nearly full arc starting at angle 0 uses right, left, then right again: two right ranges
    // and one left. The index is capped at 1, and any further part would be merged into the second
    // slot.
    if (left) slot = &out.left[std::min(usedLeft++, 1)];
    else slot = &out.right[std::min(usedRight++, 1)];
    slot->lo = std::min(slot->lo, part.lo);
    slot->hi = std::max(slot->hi, part.hi);
    fromRow = toRow;
  }
  return out;
}

bool nearest_on_circle(ArcPoint p, ArcPoint centre, int32_t radius, ArcPoint* out) {
  const double dx = double(p.x - centre.x), dy = double(p.y - centre.y);
  const double d = std::hypot(dx, dy);
  if (d == 0) return false;
  // Scales the offset to the radius: for offset (3, 4) and radius 10, k is 2 and the candidate
  // offsets are (6, 8) and its opposite, at distances 5 and 15 from p.
  const double k = radius / d;
  const ArcPoint a{centre.x + roundAway(dx * k), centre.y + roundAway(dy * k)};
  const ArcPoint b{centre.x - roundAway(dx * k), centre.y - roundAway(dy * k)};
  const double da = std::hypot(double(a.x - p.x), double(a.y - p.y));
  const double db = std::hypot(double(b.x - p.x), double(b.y - p.y));
  *out = da < db ? a : b;
  return true;
}
