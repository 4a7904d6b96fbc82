// Moment sums and fits: worked examples, and seeded point sets checked against
// a direct double-precision least-squares computation written here.
#include "cr2vlib/regres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace {

// Integer points are added to moment sums, the fits work from those sums alone, and the results
// are compared with known figures or with a least-squares answer computed from the points
// themselves. Outputs are often primed with non-zero values first, because some failures clear
// them and others leave them as they were. In the seeded tests Reference supplies means and
// spreads, and codeOf turns a mean square into the residual code expected.
struct Pt {
  int x, y;
};

// The sums are cleared before the first point, so an empty list yields cleared sums. Coordinates
// are cut to 16 bits, so callers must keep them within 0 to 65535.
vrRegres sumsOf(const std::vector<Pt>& pts) {
  vrRegres acc;
  Regres_clear(&acc);
  for (const Pt& p : pts) Regres_add_point(&acc, uint16_t(p.x), uint16_t(p.y));
  return acc;
}

// A whole number never has a root exactly halfway: 7.5 squared is 56.25, so 56 gives 7 and 57
// gives 8. The largest inputs round up to 65536, which needs 17 bits.
TEST(Isqrt, RoundsToNearest) {
  const uint32_t cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {56, 7},
                               {57, 8}, {4294967294u, 65536}, {4294967295u, 65536},
                               {4294836225u, 65535}};
  for (const auto& c : cases) EXPECT_EQ(Isqrt_round(c[0]), c[1]) << c[0];
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    uint32_t a = rng();
    long double root = std::sqrt(static_cast<long double>(a));
    EXPECT_EQ(Isqrt_round(a), uint32_t(std::llround(root))) << a;
  }
}

// The argument is a mean square. 0.25 has root 0.5, which is 128 in units of 1/256 pixel; 40000
// has root 200, given as -200, or 0xFF38 in 16 bits. A root of a million stops at the 16-bit
// minimum.
TEST(Residual, CodesInQuarterPixelsAndWholePixels) {
  EXPECT_EQ(Regres_residual_code(0.25), 128);
  EXPECT_EQ(uint16_t(Regres_residual_code(40000.0)), 0xFF38);
  EXPECT_EQ(Regres_residual_code(0), 0);
  EXPECT_EQ(Regres_residual_code(1e12), INT16_MIN);
}

TEST(LineFit, WorkedExamples) {
  vrFitLine line;
  vrRegres h = sumsOf({{0, 0}, {10, 0}});
  EXPECT_EQ(Regres_fit_line(&h, 0, &line), 0);
  EXPECT_EQ(line.dx, 32767);
  EXPECT_EQ(line.dy, 0);
  EXPECT_EQ(line.x, 5);
  EXPECT_EQ(line.y, 0);
  // Extended positions count 1/1024 pixel from the pixel's edge, so half a pixel is added: (5 +
  // 0.5) * 1024 = 5632 and 0.5 * 1024 = 512.
  Regres_fit_line(&h, VR_FIT_EXTENDED, &line);
  EXPECT_EQ(line.x, 5632);
  EXPECT_EQ(line.y, 512);
  vrRegres v = sumsOf({{0, 0}, {0, 10}});
  Regres_fit_line(&v, 0, &line);
  EXPECT_EQ(line.dx, 0);
  EXPECT_EQ(line.dy, 32767);
  // The best line runs at y = 0.5, half a pixel from each point, so the mean square is 0.25 and
  // the code 128.
  vrRegres band = sumsOf({{0, 0}, {0, 1}, {10, 0}, {10, 1}});
  EXPECT_EQ(Regres_fit_line(&band, VR_FIT_RESIDUAL, &line), 128);
}

TEST(LineFit, DegenerateSetsFail) {
  for (const auto& pts : {std::vector<Pt>{{4, 4}}, std::vector<Pt>{{4, 4}, {4, 4}, {4, 4}},
                          std::vector<Pt>{}}) {
    // Coinciding points, or none, give no direction. The ones show that this failure sets the
    // outputs to zero.
    vrFitLine line{1, 1, 1, 1};
    vrRegres acc = sumsOf(pts);
    EXPECT_EQ(Regres_fit_line(&acc, VR_FIT_RESIDUAL, &line), VR_FIT_FAILED);
    EXPECT_EQ(line.x, 0);
    EXPECT_EQ(line.dx, 0);
    EXPECT_EQ(line.dy, 0);
  }
}

// Points on one straight line fix no centre. This failure clears the outputs, unlike the refusal
// of a short arc.
TEST(CircleFit, CollinearFails) {
  vrFitCircle c{1, 1, 1};
  vrRegres acc = sumsOf({{0, 0}, {5, 5}, {9, 9}, {20, 20}});
  EXPECT_EQ(Regres_fit_circle(&acc, VR_FIT_RESIDUAL, &c), VR_FIT_FAILED);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.radius, 0);
}

TEST(CircleFit, ShortArcsOfLargeCirclesAreRefused) {
  // Four points exactly on a circle of radius 1000, each weighted: the count
  // stands for the arc length.
  const Pt on[] = {{1600, 1800}, {1800, 1600}, {1960, 1280}, {2000, 1000}};
  auto weighted = [&](uint16_t w) {
    vrRegres acc, one;
    Regres_clear(&acc);
    for (const Pt& p : on) {
      Regres_set_weighted_point(uint16_t(p.x), uint16_t(p.y), w, &one);
      // The sums are both an operand and the result, so adding in place has to work.
      Regres_add(&acc, &one, &acc);
    }
    return acc;
  };
  vrFitCircle c{7, 7, 7};
  // Four points of weight 10 count as 40 and are refused; weight 11 makes 44 and passes. The
  // geometry is the same, so the count alone decides.
  vrRegres forty = weighted(10);
  EXPECT_EQ(Regres_fit_circle(&forty, 0, &c), VR_FIT_FAILED);
  EXPECT_EQ(c.radius, 7);  // untouched
  vrRegres fortyFour = weighted(11);
  EXPECT_EQ(Regres_fit_circle(&fortyFour, VR_FIT_RESIDUAL, &c), 0);
  EXPECT_EQ(c.x, 1000);
  EXPECT_EQ(c.y, 1000);
  EXPECT_EQ(c.radius, 1000);
}

// The 36 points lie in opposite pairs, so their rounding to whole pixels cancels about the centre.
TEST(CircleFit, ExactCircle) {
  std::vector<Pt> pts;
  for (int k = 0; k < 360; k += 10) {
    double a = k * M_PI / 180;
    pts.push_back({int(std::lround(500 + 100 * std::cos(a))),
                   int(std::lround(400 + 100 * std::sin(a)))});
  }
  vrRegres acc = sumsOf(pts);
  vrFitCircle c;
  EXPECT_EQ(Regres_fit_circle(&acc, 0, &c), 0);
  EXPECT_EQ(c.x, 500);
  EXPECT_EQ(c.y, 400);
  EXPECT_EQ(c.radius, 100);
  // Extended circle values are scaled by 1024 with no half pixel added: 500 * 1024 = 512000. The
  // tolerance of 200 is about a fifth of a pixel.
  Regres_fit_circle(&acc, VR_FIT_EXTENDED, &c);
  EXPECT_NEAR(c.x, 512000, 200);
  EXPECT_NEAR(c.radius, 102400, 200);
}

TEST(Sums, CountLimit) {
  vrRegres acc, one;
  Regres_set_weighted_point(3, 9, 65535, &acc);  // 65,535 points
  Regres_set_weighted_point(3, 9, 1, &one);
  // Taking one copy off makes room for a single point at x = 40, which alone gives the set a
  // direction among 65,534 equal points.
  Regres_subtract(&acc, &one, &acc);
  Regres_add_point(&acc, 40, 9);  // still 65,535, on one row
  vrFitLine line;
  vrFitCircle c;
  EXPECT_EQ(Regres_fit_line(&acc, 0, &line), 0);
  EXPECT_EQ(line.dx, 32767);
  EXPECT_EQ(line.dy, 0);
  Regres_add_point(&acc, 0, 0);  // 65,536
  line = vrFitLine{1, 1, 1, 1};
  EXPECT_EQ(Regres_fit_line(&acc, 0, &line), VR_FIT_FAILED);
  EXPECT_EQ(line.dx, 1);  // untouched
  EXPECT_EQ(Regres_fit_circle(&acc, 0, &c), VR_FIT_FAILED);
}

// The sums are whole numbers, so they must match exactly, the 80-bit ones in both their low and
// high parts.
bool same(const vrRegres& a, const vrRegres& b) {
  auto eq = [](vrSum80 u, vrSum80 v) { return u.low == v.low && u.high == v.high; };
  return a.count == b.count && a.sumX == b.sumX && a.sumY == b.sumY && a.sumXX == b.sumXX &&
         a.sumYY == b.sumYY && a.sumXY == b.sumXY && a.sumXXX == b.sumXXX &&
         a.sumYYY == b.sumYYY && a.sumXXY == b.sumXXY && a.sumXYY == b.sumXYY &&
         eq(a.sumX4, b.sumX4) && eq(a.sumY4, b.sumY4) && eq(a.sumXXYY, b.sumXXYY);
}

TEST(Sums, WeightedPointEqualsRepeatsAndCarries) {
  __extension__ typedef unsigned __int128 u128;
  vrRegres weighted, repeated;
  // 65535^4 is just under 2^64, so the second copy already carries out of the low 64 bits.
  Regres_set_weighted_point(65535, 65534, 300, &weighted);
  Regres_clear(&repeated);
  for (int i = 0; i < 300; ++i) Regres_add_point(&repeated, 65535, 65534);
  EXPECT_TRUE(same(weighted, repeated));
  // Largest coordinates with the largest weight: 65535^5 is just under 2^80, so the fourth-power
  // sum still fits 64 + 16 bits.
  Regres_set_weighted_point(65535, 65535, 65535, &weighted);
  u128 x4 = u128(65535) * 65535 * 65535 * 65535 * 65535;
  EXPECT_EQ(weighted.sumX4.low, uint64_t(x4));
  EXPECT_EQ(weighted.sumX4.high, uint16_t(x4 >> 64));
  vrRegres back;
  // Taking the 300 points off and adding them back must restore the sums exactly, so borrow and
  // carry between the two parts have to agree.
  Regres_subtract(&weighted, &repeated, &back);
  Regres_add(&back, &repeated, &back);
  EXPECT_TRUE(same(back, weighted));
}

// Direct least squares in long double on centred coordinates.
struct Reference {
  long double mx, my, sxx, syy, sxy;
  // The means come first because the second pass centres on them. Dividing by n turns the sums
  // into mean squares and needs at least one point.
  explicit Reference(const std::vector<Pt>& pts) {
    long double n = pts.size();
    mx = my = sxx = syy = sxy = 0;
    for (const Pt& p : pts) mx += p.x, my += p.y;
    mx /= n;
    my /= n;
    for (const Pt& p : pts) {
      sxx += (p.x - mx) * (p.x - mx);
      syy += (p.y - my) * (p.y - my);
      sxy += (p.x - mx) * (p.y - my);
    }
    sxx /= n;
    syy /= n;
    sxy /= n;
  }
};

int codeOf(long double meanSquare) {
  long double rms = std::sqrt(meanSquare);
  // A root of 128 would code as 32768, past the signed 16-bit range, so from there on it is given
  // in whole pixels and negated; the sign tells the units.
  return rms < 128 ? int(std::lround(256 * rms)) : -int(std::lround(rms));
}

TEST(LineFit, SeededSetsAgainstDirectLeastSquares) {
  std::mt19937 rng(2026);
  std::uniform_real_distribution<double> angle(0, M_PI), noise(-2, 2);
  std::uniform_int_distribution<int> count(5, 400), place(500, 60000);
  for (int set = 0; set < 300; ++set) {
    double a = angle(rng);
    int n = count(rng);
    // With at most 400 points a line reaches about 200 pixels either way, so these centres keep
    // coordinates within 16 bits.
    double cx = place(rng), cy = place(rng);
    double spread = set % 3 == 0 ? 0.2 : 1.0;
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
      // t runs along the line and off across it; every third set has noise up to 0.4 pixel instead
      // of 2.
      double t = i - n / 2.0, off = noise(rng) * spread;
      pts.push_back({int(std::lround(cx + t * std::cos(a) - off * std::sin(a))),
                     int(std::lround(cy + t * std::sin(a) + off * std::cos(a)))});
    }
    Reference ref(pts);
    long double theta = 0.5L * std::atan2(2 * ref.sxy, ref.sxx - ref.syy);
    long double ex = 32767 * std::cos(theta), ey = 32767 * std::sin(theta);
    // Half of atan2 leaves the x part non-negative. A steep line is turned so that its y part is
    // positive instead: -60 degrees becomes 120.
    if (ref.sxx < ref.syy && ey < 0) ex = -ex, ey = -ey;
    long double h = std::sqrt((ref.sxx - ref.syy) * (ref.sxx - ref.syy) + 4 * ref.sxy * ref.sxy);
    // The smaller eigenvalue is the mean squared distance across the line: spreads 25 and 0.25
    // with no cross term give h = 24.75 and 0.25. The floor at zero keeps rounding from handing a
    // negative value to the square root.
    long double lambda = std::max(0.0L, (ref.sxx + ref.syy - h) / 2);
    vrRegres acc = sumsOf(pts);
    vrFitLine line;
    int code = Regres_fit_line(&acc, VR_FIT_RESIDUAL, &line);
    SCOPED_TRACE("set " + std::to_string(set));
    // Within one unit of the correctly rounded Q15 components.
    EXPECT_LE(std::abs(line.dx - std::lround(ex)), 1);
    EXPECT_LE(std::abs(line.dy - std::lround(ey)), 1);
    EXPECT_NEAR(line.x, double(ref.mx), 0.5);
    EXPECT_NEAR(line.y, double(ref.my), 0.5);
    EXPECT_NEAR(code, codeOf(lambda), 1);
  }
}

TEST(CircleFit, SeededSetsAgainstDirectLeastSquares) {
  std::mt19937 rng(1215);
  std::uniform_real_distribution<double> start(0, 2 * M_PI), span(1.5, 2 * M_PI),
      radius(100, 3000), noise(-1, 1);
  for (int set = 0; set < 300; ++set) {
    double r = radius(rng), a0 = start(rng), sweep = span(rng);
    // Adding r keeps the leftmost and topmost points near 4000 and 5000, clear of negative
    // coordinates.
    double cx = 4000 + r, cy = 5000 + r;
    int n = std::max(20, int(r * sweep / 3));
    std::vector<Pt> pts;
    for (int i = 0; i < n; ++i) {
      double a = a0 + sweep * i / n, rr = r + noise(rng) * 0.7;
      pts.push_back({int(std::lround(cx + rr * std::cos(a))),
                     int(std::lround(cy + rr * std::sin(a)))});
    }
    // Minimise sum (u^2 + v^2 - 2 a u - 2 b v - c)^2 in centred u, v.
    Reference ref(pts);
    long double m[3][4] = {};
    for (const Pt& p : pts) {
      // Each point gives one equation 2au + 2bv + c = z; the loops add its products to the normal
      // equations, with the right-hand side in column 3.
      long double u = p.x - ref.mx, v = p.y - ref.my, z = u * u + v * v;
      long double row[3] = {2 * u, 2 * v, 1};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
        m[i][3] += row[i] * z;
      }
    }
    // Elimination needs no row exchange: points that are not collinear make this symmetric matrix
    // positive definite, so the pivots stay above zero.
    for (int i = 0; i < 3; ++i)
      for (int k = i + 1; k < 3; ++k) {
        long double f = m[k][i] / m[i][i];
        for (int j = i; j < 4; ++j) m[k][j] -= f * m[i][j];
      }
    long double sol[3];
    for (int i = 2; i >= 0; --i) {
      long double s = m[i][3];
      for (int j = i + 1; j < 3; ++j) s -= m[i][j] * sol[j];
      sol[i] = s / m[i][i];
    }
    long double ea = sol[0] + ref.mx, eb = sol[1] + ref.my;
    // c stands for r^2 - a^2 - b^2, so the squares are added back before the root.
    long double er = std::sqrt(sol[2] + sol[0] * sol[0] + sol[1] * sol[1]);
    long double ms = 0;
    for (const Pt& p : pts) {
      // The expected residual uses true distances to the circle, not the algebraic error that the
      // equations minimise.
      long double d = std::hypot(p.x - ea, p.y - eb) - er;
      ms += d * d;
    }
    ms /= pts.size();
    vrRegres acc = sumsOf(pts);
    vrFitCircle c;
    int code = Regres_fit_circle(&acc, VR_FIT_RESIDUAL, &c);
    SCOPED_TRACE("set " + std::to_string(set) + " r " + std::to_string(r));
    EXPECT_NEAR(c.x, double(ea), 0.5);
    EXPECT_NEAR(c.y, double(eb), 0.5);
    EXPECT_NEAR(c.radius, double(er), 0.5);
    EXPECT_NEAR(code, codeOf(ms), 1);
  }
}

}  // namespace
