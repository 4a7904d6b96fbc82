// Integer geometry of arcs and circles: the three points of an arc, the
// circle through three points and the bounding box of an arc. Conversions to
// int32 saturate, so far-away or non-finite input gives clamped values rather
// than undefined ones.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "primitives/circles.h"
#include "primitives/drawclip.h"

namespace {

// Converts arcs between angles, points and boxes in integer pixel coordinates with y growing
// downwards. Arc angles here grow counterclockwise on the screen, because the sine is subtracted
// from the centre row, and arcBoundingBox follows the same direction from start to end. The
// functions share no state and write their results through pointers.
constexpr double kTwoPi = 2 * std::numbers::pi;

int32_t saturate32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

enum Quadrant { kUpperLeft, kLowerLeft, kUpperRight, kLowerRight };

// Points on the centre column count as right and points on the centre row as lower.
Quadrant quadrantOf(int64_t x, int64_t y, int64_t cx, int64_t cy) {
  if (x < cx) return y < cy ? kUpperLeft : kLowerLeft;
  return y < cy ? kUpperRight : kLowerRight;
}

enum Side : unsigned { kXmin = 1, kYmin = 2, kXmax = 4, kYmax = 8, kAll = 15 };

}  // namespace

int arcThreePoints(const G_ARC* arc, int32_t* startX, int32_t* startY, int32_t* middleX,
                   int32_t* middleY, int32_t* endX, int32_t* endY) {
  const double cx = arc->xcenter, cy = arc->ycenter, r = arc->radius;
  const double s = arc->stangle, e = arc->endangle;
  auto point = [&](double a, int32_t* x, int32_t* y) {
    *x = trunc_to_int32(cx + r * std::cos(a));
    *y = trunc_to_int32(cy - r * std::sin(a));
  };
  // An end angle not above the start wraps through zero: from 3 pi/2 to pi/2 the middle comes to 2
  // pi, which the next line brings back to 0.
  double middle = e > s ? s + (e - s) / 2 : s + (e - s + kTwoPi) / 2;
  if (middle >= kTwoPi) middle -= kTwoPi;
  point(e, endX, endY);
  point(middle, middleX, middleY);
  point(s, startX, startY);
  return 1;
}

int circleThroughThreePoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                             int32_t y3, int32_t* centreX, int32_t* centreY, int32_t* radius) {
  // Works relative to the third point; converting to double first keeps the differences from
  // overflowing int32.
  const double a = double(x1) - x3, b = double(y1) - y3, c = double(x2) - x3, d = double(y2) - y3;
  const auto g = float(2 * (c * b - a * d));
  const auto h = float(a * a + b * b);
  const auto l = float(c * c + d * d);
  // A zero determinant means collinear or coincident points, which define no circle.
  if (g == 0) {
    *centreX = *centreY = *radius = 0;
    return 0;
  }
  const int32_t cx = trunc_to_int32(float(x3) + (float(b) * l - float(d) * h) / g);
  const int32_t cy = trunc_to_int32(float(y3) + (float(c) * h - float(a) * l) / g);
  // Measures from the already truncated centre: (2, 0), (0, 2) and (0, 0) give centre (1, 1) and
  // radius 1, from 1.41.
  const auto dx = float(int64_t(x3) - cx), dy = float(int64_t(y3) - cy);
  *centreX = cx;
  *centreY = cy;
  *radius = trunc_to_int32(std::sqrt(double(dx * dx + dy * dy)));
  return 1;
}

void arcBoundingBox(int32_t startX, int32_t startY, int32_t endX, int32_t endY, int32_t centreX,
                    int32_t centreY, int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax,
                    int32_t radius) {
  // Widened so that centre plus or minus radius cannot overflow before saturate32 clamps it.
  const int64_t x1 = startX, y1 = startY, x2 = endX, y2 = endY, cx = centreX, cy = centreY;
  const int64_t r = radius;
  unsigned sides;
  if (x1 == x2 && y1 == y2) {
    sides = kAll;
  } else {
    // The sides the counterclockwise run from start to end passes, by quadrants.
    static constexpr unsigned kTable[4][4] = {
        // end:  upper-left     lower-left          upper-right           lower-right
        {0, kXmin, kXmin | kXmax | kYmax, kXmin | kYmax},       // start upper-left
        {kXmax | kYmin | kYmax, 0, kXmax | kYmax, kYmax},       // start lower-left
        {kYmin, kXmin | kYmin, 0, kXmin | kYmin | kYmax},       // start upper-right
        {kXmax | kYmin, kXmin | kXmax | kYmin, kXmax, 0},       // start lower-right
    };
    const Quadrant qs = quadrantOf(x1, y1, cx, cy), qe = quadrantOf(x2, y2, cx, cy);
    // Lower-right to upper-left, for example, passes the rightmost and topmost points, so those
    // two sides come from the radius and the others from the end points.
    sides = kTable[qs][qe];
    if (qs == qe) {
      // Within one quadrant the run either stays inside, touching no side, or goes all the way
      // round and touches all four. In the upper-left it moves left and down, so an end to the
      // right of or above the start means it wrapped.
      bool wraps = false;
      switch (qs) {
        case kUpperLeft: wraps = x1 < x2 || y1 > y2; break;
        case kLowerLeft: wraps = x1 > x2 || y1 > y2; break;
        case kUpperRight: wraps = x1 < x2 || y1 < y2; break;
        case kLowerRight: wraps = x1 > x2 || y1 < y2; break;
      }
      sides = wraps ? unsigned(kAll) : 0u;
    }
  }
  *xmin = saturate32((sides & kXmin) ? cx - r : std::min(x1, x2));
  *ymin = saturate32((sides & kYmin) ? cy - r : std::min(y1, y2));
  *xmax = saturate32((sides & kXmax) ? cx + r : std::max(x1, x2));
  *ymax = saturate32((sides & kYmax) ? cy + r : std::max(y1, y2));
}
