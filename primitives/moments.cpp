// Point-set moments: exact integer sums, converted to double only for the fits.
#include "primitives/moments.h"

#include <cmath>

// Carries sums and results between calls: init_moments starts a set, add_moment_point feeds it,
// and either fit reads the sums without changing them, so both may follow one set.
MomentAccumulator momentAccumulator{};

namespace {

// Half away from zero, then toward zero, as every rounding of the fits does.
double roundAway(double v) { return std::trunc(v + (v < 0 ? -0.5 : 0.5)); }

}  // namespace

// An order of 255 leaves the third-order sums at zero, so only the line fit can follow it.
void init_moments(uint8_t order) {
  MomentAccumulator& a = momentAccumulator;
  a.order = static_cast<int8_t>(order);
  a.count = 0;
  a.sumX = a.sumY = 0;
  a.sumXX = a.sumYY = a.sumXY = 0;
  a.sumXXX = a.sumYYY = a.sumXXY = a.sumXYY = 0;
}

void add_moment_point(int16_t x, int16_t y) {
  MomentAccumulator& a = momentAccumulator;
  const int64_t px = x, py = y;
  const int64_t xx = px * px, yy = py * py, xy = px * py;
  a.count += 1;
  a.sumX += px;
  a.sumY += py;
  a.sumXX += xx;
  a.sumYY += yy;
  a.sumXY += xy;
  if (a.order >= 0) {
    a.sumXXX += static_cast<MomentWideSum>(xx) * px;
    a.sumYYY += static_cast<MomentWideSum>(yy) * py;
    a.sumXXY += static_cast<MomentWideSum>(xx) * py;
    a.sumXYY += static_cast<MomentWideSum>(yy) * px;
  }
}

int fit_moment_line(int32_t) {
  MomentAccumulator& acc = momentAccumulator;
  const double n = acc.count;
  const double sx = double(acc.sumX), sy = double(acc.sumY);
  // l, m and h are centred second moments scaled by n squared. Points (0,0) and (10,0) give l =
  // 100, m = h = 0, then a = 0, b = -200: mean (5,0), direction (32767,0).
  const double l = n * double(acc.sumXX) - sx * sx;
  const double m = n * double(acc.sumYY) - sy * sy;
  const double h = 2.0 * (n * double(acc.sumXY) - sx * sy);
  const double d = l - m;
  const double o = std::sqrt(h * h + d * d);
  // (a, b) is the normal of the best line; the branches pick the stable form.
  double a, b;
  // Choosing by the sign of d makes o and d add in magnitude, so neither form loses digits by
  // cancellation.
  if (d >= 0) {
    a = h;
    b = -o - d;
  } else {
    a = o - d;
    b = -h;
  }
  // An empty set, a single point or a set without a preferred axis, such as a square's corners,
  // ends here, before any division by n.
  if (a == 0 && b == 0) {
    acc.lineMeanX = acc.lineMeanY = acc.lineDirX = acc.lineDirY = 0;
    return 0;
  }
  const double t = std::sqrt(a * a + b * b);
  acc.lineDirX = static_cast<int16_t>(-roundAway(b / t * 32767.0));
  acc.lineDirY = static_cast<int16_t>(roundAway(a / t * 32767.0));
  acc.lineMeanX = static_cast<int16_t>(std::trunc(sx / n + 0.5));
  acc.lineMeanY = static_cast<int16_t>(std::trunc(sy / n + 0.5));
  return 0;
}

int fit_moment_circle(int32_t) {
  MomentAccumulator& acc = momentAccumulator;
  const double n = acc.count;
  const double sx = double(acc.sumX), sy = double(acc.sumY);
  const double sxx = double(acc.sumXX), syy = double(acc.sumYY), sxy = double(acc.sumXY);
  const double I = n * sxy - sx * sy;
  const double K = n * sxx - sx * sx;
  const double M = n * syy - sy * sy;
  const double N = 2.0 * (I * I - K * M);
  const double O = double(acc.sumXXX) + double(acc.sumXYY);
  const double P = n * O - sx * (sxx + syy);
  const double Q = double(acc.sumXXY) + double(acc.sumYYY);
  const double R = n * Q - sy * (sxx + syy);
  acc.circleX = acc.circleY = 0;
  acc.circleRadius = 0;
  // Zero for an empty set or collinear points. The corners (0,0), (6,0), (0,8), (6,8) give N =
  // -73728, centre (3,4), V = 25 and radius 5.
  if (N == 0) return 0;
  const double S = (I * R - M * P) / N;
  const double U = (I * P - K * R) / N;
  const double G = sxx + syy - 2.0 * (S * sx + U * sy);
  // Mean squared distance of the points from the unrounded centre; fabs keeps a tiny negative
  // rounding result out of the square root.
  const double V = std::fabs(G / n + S * S + U * U);
  // The radius must fit its 16-bit field; a centre that rounding error pushed
  // past 32 bits is no fit either.
  if (!(V <= 1073676289.0)) return 0;
  const double cx = roundAway(S), cy = roundAway(U);
  if (!(std::fabs(cx) <= 2147483647.0 && std::fabs(cy) <= 2147483647.0)) return 0;
  acc.circleX = static_cast<int32_t>(cx);
  acc.circleY = static_cast<int32_t>(cy);
  acc.circleRadius = static_cast<int16_t>(std::trunc(std::sqrt(V) + 0.5));
  return 0;
}
