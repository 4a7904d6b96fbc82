// Moment sums and the fits read from them. Sums are exact integers with carry
// between words; the fits read them into doubles, and every product that the
// integer steps form is taken in 64 bits.
#include "cr2vlib/regres.h"

#include <cmath>
#include <cstdlib>

namespace {

__extension__ typedef unsigned __int128 u128;

// These helpers carry out 80-bit arithmetic in 128 bits. Because narrow drops everything above bit
// 79, a difference below zero wraps modulo 2^80, as the shorter sums wrap at their own widths.
u128 wide(vrSum80 s) { return (u128(s.high) << 64) | s.low; }
vrSum80 narrow(u128 v) { return {uint64_t(v), uint16_t(v >> 64)}; }
double toDouble(vrSum80 s) { return double(s.high) * 18446744073709551616.0 + double(s.low); }

// Rounds to nearest, halves away from zero, for a positive den. The half takes the sign of num
// because integer division cuts toward zero: -7 / 2 becomes (-7 - 1) / 2 = -4.
int64_t roundedDiv(int64_t num, int64_t den) {
  int64_t half = den / 2;
  return (num >= 0 ? num + half : num - half) / den;
}

double roundAway(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

int32_t toInt32(double v) {
  // NaN is the one value unequal to itself. The next line saturates because converting an
  // out-of-range double to int32_t is undefined.
  if (!(v == v)) return 0;
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
}

struct Moments {
  double n, sx, sy, sxx, syy, sxy, cxx, cyy, cxy;
};

Moments moments(const vrRegres* acc) {
  Moments m;
  m.n = acc->count;
  m.sx = acc->sumX;
  m.sy = acc->sumY;
  m.sxx = double(acc->sumXX);
  m.syy = double(acc->sumYY);
  m.sxy = double(acc->sumXY);
  // The central moments stay multiplied by n squared, so nothing is divided here. Points (0,0) and
  // (2,0) give cxx = 2 * 4 - 2 * 2 = 4, a variance of 1.
  m.cxx = m.n * m.sxx - m.sx * m.sx;
  m.cyy = m.n * m.syy - m.sy * m.sy;
  m.cxy = m.n * m.sxy - m.sx * m.sy;
  return m;
}

}  // namespace

uint32_t Isqrt_round(uint32_t a) {
  // The square root in double precision of a 32-bit integer is never rounded
  // up to the next whole number, so its floor is the exact integer root.
  const uint64_t b = uint64_t(std::sqrt(double(a)));
  // Rounds up when a >= (b + 1/2) squared, with both sides times 4 to stay in integers. For a = 6,
  // 24 < 25 keeps b = 2; for a = 7, 28 >= 25 gives 3.
  return uint32_t(4 * uint64_t(a) >= (2 * b + 1) * (2 * b + 1) ? b + 1 : b);
}

// Two scales share the code, told apart by sign. A mean square of 4 gives the root of 262144, 512,
// which is 2 pixels in 1/256 steps; 16384 gives -128, whole pixels negated.
int16_t Regres_residual_code(double meanSquare) {
  if (meanSquare < 16384) return int16_t(Isqrt_round(uint32_t(65536 * meanSquare + 0.5)));
  // Deviations of 32,768 pixels and more all give the most negative code,
  // which is not the failure code.
  double rounded = std::trunc(meanSquare + 0.5);
  if (rounded >= 4294967295.0) return INT16_MIN;
  uint32_t pixels = Isqrt_round(uint32_t(rounded));
  return pixels >= 32768 ? INT16_MIN : int16_t(-int32_t(pixels));
}

void Regres_clear(vrRegres* acc) { *acc = vrRegres{}; }

void Regres_add_point(vrRegres* acc, uint16_t x, uint16_t y) {
  uint64_t X = x, Y = y, xx = X * X, yy = Y * Y, xy = X * Y;
  acc->count = int32_t(uint32_t(acc->count) + 1);
  acc->sumX += x;
  acc->sumY += y;
  acc->sumXX += xx;
  acc->sumYY += yy;
  acc->sumXY += xy;
  acc->sumXXX += xx * X;
  acc->sumYYY += yy * Y;
  acc->sumXXY += xx * Y;
  acc->sumXYY += xy * Y;
  // Fourth powers fit 64 bits; only their sums carry into the high word.
  auto add80 = [](vrSum80& sum, uint64_t v) {
    // An unsigned sum that passed 2^64 ends up smaller than the value just added, which is the
    // test for the carry.
    sum.low += v;
    sum.high = uint16_t(sum.high + (sum.low < v ? 1 : 0));
  };
  add80(acc->sumX4, xx * xx);
  add80(acc->sumY4, yy * yy);
  add80(acc->sumXXYY, xx * yy);
}

// Overwrites the record with what adding the same point weight times to a cleared one would give;
// a weight of 0 leaves it empty.
void Regres_set_weighted_point(uint16_t x, uint16_t y, uint16_t weight, vrRegres* acc) {
  uint64_t w = weight, X = x, Y = y;
  acc->count = int32_t(w);
  acc->sumX = uint32_t(w * X);
  acc->sumY = uint32_t(w * Y);
  acc->sumXX = w * X * X;
  acc->sumYY = w * Y * Y;
  acc->sumXY = w * X * Y;
  acc->sumXXX = w * X * X * X;
  acc->sumYYY = w * Y * Y * Y;
  acc->sumXXY = w * X * X * Y;
  acc->sumXYY = w * X * Y * Y;
  acc->sumX4 = narrow(u128(w) * (X * X * X * X));
  acc->sumY4 = narrow(u128(w) * (Y * Y * Y * Y));
  acc->sumXXYY = narrow(u128(w) * (X * X * Y * Y));
}

void Regres_add(const vrRegres* a, const vrRegres* b, vrRegres* r) {
  r->count = int32_t(uint32_t(a->count) + uint32_t(b->count));
  r->sumX = a->sumX + b->sumX;
  r->sumY = a->sumY + b->sumY;
  r->sumXX = a->sumXX + b->sumXX;
  r->sumYY = a->sumYY + b->sumYY;
  r->sumXY = a->sumXY + b->sumXY;
  r->sumXXX = a->sumXXX + b->sumXXX;
  r->sumYYY = a->sumYYY + b->sumYYY;
  r->sumXXY = a->sumXXY + b->sumXXY;
  r->sumXYY = a->sumXYY + b->sumXYY;
  r->sumX4 = narrow(wide(a->sumX4) + wide(b->sumX4));
  r->sumY4 = narrow(wide(a->sumY4) + wide(b->sumY4));
  r->sumXXYY = narrow(wide(a->sumXXYY) + wide(b->sumXXYY));
}

// Undoes Regres_add exactly, even after a sum has wrapped, because each field is subtracted modulo
// its own width. The result may be one of the operands.
void Regres_subtract(const vrRegres* a, const vrRegres* b, vrRegres* r) {
  r->count = int32_t(uint32_t(a->count) - uint32_t(b->count));
  r->sumX = a->sumX - b->sumX;
  r->sumY = a->sumY - b->sumY;
  r->sumXX = a->sumXX - b->sumXX;
  r->sumYY = a->sumYY - b->sumYY;
  r->sumXY = a->sumXY - b->sumXY;
  r->sumXXX = a->sumXXX - b->sumXXX;
  r->sumYYY = a->sumYYY - b->sumYYY;
  r->sumXXY = a->sumXXY - b->sumXXY;
  r->sumXYY = a->sumXYY - b->sumXYY;
  r->sumX4 = narrow(wide(a->sumX4) - wide(b->sumX4));
  r->sumY4 = narrow(wide(a->sumY4) - wide(b->sumY4));
  r->sumXXYY = narrow(wide(a->sumXXYY) - wide(b->sumXXYY));
}

int16_t Regres_fit_line(const vrRegres* acc, int flags, vrFitLine* out) {
  // At most 65535 points with coordinates up to 65535 sum to 4294836225, so added points within
  // this limit cannot have wrapped sumX or sumY. This return leaves out untouched.
  if (acc->count > VR_FIT_MAX_POINTS) return VR_FIT_FAILED;
  Moments m = moments(acc);
  double delta = m.cxx - m.cyy;
  double g = 2 * m.cxy;
  double h = std::sqrt(delta * delta + g * g);
  double p, q;
  // Both branches give the direction of greatest spread as (-p, q). Choosing by the sign of delta
  // adds magnitudes instead of subtracting nearly equal ones, which would lose digits.
  if (delta >= 0) {
    p = -h - delta;
    q = g;
  } else {
    p = -g;
    q = h - delta;
  }
  if ((p == 0 && q == 0) || acc->count <= 0) {
    *out = vrFitLine{};
    return VR_FIT_FAILED;
  }
  // The smaller eigenvalue over n squared is the mean squared distance from the line. Rounding can
  // push it just below zero for collinear points, hence the fmax.
  double meanSquare = std::fmax(0.0, m.cxx + m.cyy - h) / (2 * m.n * m.n);
  int16_t code = Regres_residual_code(meanSquare);
  int64_t pp, qq;
  // The larger component is scaled to 32767, so the sum of squares stays within 2147352578 and
  // fits the uint32_t passed to Isqrt_round.
  if (std::fabs(p) > std::fabs(q)) {
    pp = p < 0 ? -32767 : 32767;
    qq = int64_t(roundAway(32767 * q / std::fabs(p)));
  } else {
    qq = q < 0 ? -32767 : 32767;
    pp = int64_t(roundAway(32767 * p / std::fabs(q)));
  }
  int64_t len = Isqrt_round(uint32_t(pp * pp + qq * qq));
  out->dx = int16_t(-roundedDiv(32767 * pp, len));
  out->dy = int16_t(roundedDiv(32767 * qq, len));
  int64_t n = acc->count;
  if (flags & VR_FIT_EXTENDED) {
    out->x = toInt32(std::trunc(1024.0 * double(int64_t(acc->sumX) + n / 2) / double(n)));
    out->y = toInt32(std::trunc(1024.0 * double(int64_t(acc->sumY) + n / 2) / double(n)));
  } else {
    out->x = int32_t((int64_t(acc->sumX) + n / 2) / n);
    out->y = int32_t((int64_t(acc->sumY) + n / 2) / n);
  }
  return (flags & VR_FIT_RESIDUAL) ? code : 0;
}

int16_t Regres_fit_circle(const vrRegres* acc, int flags, vrFitCircle* out) {
  if (acc->count > VR_FIT_MAX_POINTS) return VR_FIT_FAILED;
  Moments m = moments(acc);
  double s2 = m.sxx + m.syy;
  double u = double(acc->sumXXX) + double(acc->sumXYY);
  double r = double(acc->sumXXY) + double(acc->sumYYY);
  double v = m.n * u - s2 * m.sx;
  double t = m.n * r - s2 * m.sy;
  double det = 2 * (m.cxy * m.cxy - m.cxx * m.cyy);
  if (det == 0) {
    *out = vrFitCircle{};
    return VR_FIT_FAILED;
  }
  // Cramer's rule on the normal equations of the centre; det is zero when the points have no
  // spread in some direction.
  double a = (t * m.cxy - v * m.cyy) / det;
  double b = (v * m.cxy - t * m.cxx) / det;
  double e = s2 - 2 * (a * m.sx + b * m.sy);
  double w = e / m.n;
  double r2 = std::fabs(a * a + b * b + w);
  // Refuses a radius that is large for the number of points: with 10 points the limit is 100 /
  // 0.001904, a radius of about 229.
  if (m.n * m.n / r2 < 0.001904) return VR_FIT_FAILED;
  if (r2 > 1073676289.0) {
    *out = vrFitCircle{};
    return VR_FIT_FAILED;
  }
  if (flags & VR_FIT_EXTENDED) {
    out->x = toInt32(roundAway(a * 1024));
    out->y = toInt32(roundAway(b * 1024));
    out->radius = toInt32(roundAway(std::sqrt(r2) * 1024));
  } else {
    out->x = toInt32(roundAway(a));
    out->y = toInt32(roundAway(b));
    out->radius = int32_t(Isqrt_round(uint32_t(r2 + 0.5)));
  }
  if (!(flags & VR_FIT_RESIDUAL)) return 0;
  // Sums (d * d - r2) squared over the points, d being the distance to the centre. Near the circle
  // that difference is about 2r(d - r), so dividing by 4 * r2 * n gives the mean square of d - r.
  double q = toDouble(acc->sumX4) + toDouble(acc->sumY4) + 2 * toDouble(acc->sumXXYY) +
             4 * ((a * m.sxy + b * m.syy - r) * b + (b * m.sxy + a * m.sxx - u) * a) - w * e;
  return Regres_residual_code(std::fmax(0.0, q) / (4 * r2 * m.n));
}
