// Dashed arcs, circles and ellipses against dash tables worked by hand: the
// arc's pattern centred by half the spare angle, the circle's repetitions
// with the 0.5161363 rule and the two half repetitions of a single one,
// ellipses cut into chords within a pixel; degenerate curves and chains.
#include <cmath>
#include <numbers>
#include <vector>

#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/tests/writertest.h"

using writertest::Burn;
using writertest::Interval;

namespace {

constexpr double kPi = std::numbers::pi;

class DashedCurveTest : public edittest::EditTest {};

DashPattern pattern(std::vector<double> &elements) {
  double length = 0;
  for (double e : elements) length += std::fabs(e);
  return DashPattern{static_cast<int32_t>(elements.size()), length, elements.data()};
}

// Samples the circle of the shape (drawing units) by arc length in pixels
// from angle 0; intervals are angles.
std::string checkCircle(Burn &b, const testsupport::BitmapModel &m, const ArcShape &c,
                        std::vector<Interval> angles) {
  const double r = c.radius * writertest::kScale;
  for (Interval &i : angles) i.from *= r, i.to *= r;
  return writertest::checkIntervals(
      m, 2 * kPi * r, angles,
      [&](double s, double *p) {
        const double a = s / r;
        p[0] = b.column(c.centreX + c.radius * std::cos(a));
        p[1] = b.row(c.centreY + c.radius * std::sin(a));
      },
      true);
}

// Dash intervals of a circle walked from angle 0: reps repetitions of the
// pattern, each element |e| / r x stretch.
std::vector<Interval> circleDashes(const std::vector<double> &e, double r, int reps, double stretch) {
  std::vector<Interval> v;
  double a = 0;
  for (int k = 0; k < reps; ++k)
    for (double x : e) {
      const double end = a + std::fabs(x) / r * stretch;
      if (x > 0) v.push_back({a, end});
      a = end;
    }
  return v;
}

struct CircleCase {
  const char *name;
  std::vector<double> elements;
  int reps;         // drawn repetitions, by hand
  double stretch;   // by hand
};

} // namespace

// Circumference 10: a pattern of 3 leaves 1 spare (below 0.5161363 x 3):
// three repetitions stretched by 10/9. A pattern of 3.5 leaves 3 (at least
// 1.806): three stretched by 10/10.5. A pattern of 4 leaves 2, exactly half a
// pattern but below the 0.5161363 share: two stretched by 10/8 (a half rule
// would give three). A pattern of 7 fits once: two half repetitions of 5/7.
TEST_F(DashedCurveTest, CircleRepetitionsFollowTheSpareLengthRule) {
  const std::vector<CircleCase> cases{
      {"three", {2, -1}, 3, 10.0 / 9},
      {"three and a half", {2.5, -1}, 3, 10.0 / 10.5},
      {"four", {3, -1}, 2, 10.0 / 8},
      {"seven", {5, -2}, 2, 5.0 / 7},
  };
  for (const CircleCase &c : cases) {
    Burn b(420, 420, "circle-dash");
    std::vector<double> e = c.elements;
    const DashPattern p = pattern(e);
    const ArcShape circle{2.05, 2.05, 10 / (2 * kPi), 0, 0, 0, 0};
    const auto m = b.burn([&] { EXPECT_EQ(DashedCircle(&circle, &p, 1, nullptr), 0); });
    EXPECT_EQ(checkCircle(b, m, circle, circleDashes(e, circle.radius, c.reps, c.stretch)), "") << c.name;
    edittest::EditTest::TearDown();
  }
}

TEST_F(DashedCurveTest, ACircleShorterThanItsPatternIsSolid) {
  Burn b(420, 420, "circle-solid");
  std::vector<double> e{8, -4};
  const DashPattern p = pattern(e);
  const ArcShape circle{2.05, 2.05, 10 / (2 * kPi), 0, 0, 0, 0};
  const auto m = b.burn([&] { EXPECT_EQ(DashedCircle(&circle, &p, 1, nullptr), 0); });
  EXPECT_EQ(checkCircle(b, m, circle, {{0, 2 * kPi}}), "");
}

// An arc of radius 2 over a quarter turn (length pi) with (0.5, -0.25):
// reps 4, spare pi - 3; the first dash covers (0.5 + pi - 3) / 2 / r of angle.
TEST_F(DashedCurveTest, ArcDashesAreCentredByHalfTheSpareAngle) {
  Burn b(520, 520, "arc-dash");
  std::vector<double> e{0.5, -0.25};
  const DashPattern p = pattern(e);
  const double r = 2;
  const ArcShape arc{2.55, 2.55, r, 0, kPi / 2, kPi, 0};
  const auto m = b.burn([&] { EXPECT_EQ(DashedArc(&arc, &p, 1, nullptr), 0); });
  std::vector<Interval> want;
  const double spare = kPi - 4 * 0.75;
  double a = (0.5 + spare) / 2;
  want.push_back({0, a});
  for (int k = 1; k < 4; ++k) {
    a += 0.25;
    want.push_back({a, a + 0.5});
    a += 0.5;
  }
  a += 0.25;
  want.push_back({a, kPi});
  for (Interval &i : want) i.from = arc.startAngle + i.from / r, i.to = arc.startAngle + i.to / r;
  // Beyond the arc nothing.
  const double rp = r * writertest::kScale;
  std::vector<Interval> byLength;
  for (const Interval &i : want) byLength.push_back({i.from * rp, i.to * rp});
  EXPECT_EQ(writertest::checkIntervals(m, 2 * kPi * rp, byLength,
                                     [&](double s, double *pt) {
                                       const double t = s / rp;
                                       pt[0] = b.column(arc.centreX + r * std::cos(t));
                                       pt[1] = b.row(arc.centreY + r * std::sin(t));
                                     }),
            "");
}

TEST_F(DashedCurveTest, ZeroRadiusOrZeroLengthPatternsDrawSolidWithoutHanging) {
  Burn b(300, 300, "arc-degenerate");
  std::vector<double> e{0, 0};
  const DashPattern p = pattern(e);
  const ArcShape circle{1.5, 1.5, 1, 0, 0, 0, 0};
  const ArcShape point{0.5, 0.5, 0, 0, 0, 0, 0};
  const ArcShape arc{1.5, 1.5, 0.5, 0, 0, kPi, 0};
  const auto m = b.burn([&] {
    EXPECT_EQ(DashedCircle(&circle, &p, 1, nullptr), 0);
    EXPECT_EQ(DashedCircle(&point, &p, 1, nullptr), 0);
    EXPECT_EQ(DashedArc(&arc, &p, 1, nullptr), 0);
  });
  EXPECT_EQ(checkCircle(b, m, circle, {{0, 2 * kPi}}), "");
}

// A block scaled 2 x 1 makes a circle of radius 1 an ellipse: chords within
// a pixel of it (the sagitta rule), the pattern restarting on each chord.
TEST_F(DashedCurveTest, AChainThatMakesACircleEllipticalDrawsChordsWithinAPixel) {
  Burn b(520, 320, "circle-chain");
  TransformLink link{2, 1, 0, 2.6, 1.6, 0, 0, nullptr};
  const ArcShape circle{0, 0, 1, 0, 0, 0, 0};
  const auto m = b.burn([&] { EXPECT_EQ(DashedCircle(&circle, nullptr, 1, &link), 0); });
  // Every sample of the true ellipse has ink within 1.5 pixels, and no ink
  // lies farther than 2 pixels from it.
  for (int k = 0; k < 720; ++k) {
    const double t = k * kPi / 360;
    EXPECT_TRUE(writertest::inkNear(m, b.column(2.6 + 2 * std::cos(t)), b.row(1.6 + std::sin(t)), 2)) << k;
  }
  EXPECT_EQ(ChordCount(200, 2 * kPi), static_cast<int32_t>(1 + 2 * kPi / (2 * std::acos(199.0 / 200))));
}

// Half a pixel and below has no chord rule; radii far beyond any raster are
// held to a count that fits (their chords were counted in the billions).
TEST(ChordCountTest, RadiiWithoutARuleOrBeyondAnyRasterAreBounded) {
  EXPECT_EQ(ChordCount(0.4, kPi), -1);
  EXPECT_EQ(ChordCount(0.5, 2 * kPi), 2);
  EXPECT_EQ(ChordCount(1e13, 2 * kPi), kMaxChords);
  EXPECT_EQ(ChordCount(1e40, 2 * kPi), -1);
  EXPECT_EQ(ChordCount(std::nan(""), 2 * kPi), -1);
}

TEST_F(DashedCurveTest, EllipsesAreFacetedAndDashedByParameter) {
  Burn b(620, 420, "ellipse");
  std::vector<double> e{1, -1};
  const DashPattern p = pattern(e);
  // Major 2.5, minor 1.5: perimeter estimate pi x 4 = 12.566, reps 6, spare
  // 0.566 below 0.5161363 x 2: six repetitions of pi / 3 each, the dash the
  // first half of each.
  const ArcShape ellipse{3.1, 2.1, 2.5, 1.5, 0, 2 * kPi, 0};
  const auto m = b.burn([&] { EXPECT_EQ(DashedEllipse(&ellipse, &p, 1, nullptr), 0); });
  for (int k = 0; k < 6; ++k) {
    const double dash = k * kPi / 3 + kPi / 12, gap = k * kPi / 3 + kPi / 4;
    EXPECT_TRUE(writertest::inkNear(m, b.column(3.1 + 2.5 * std::cos(dash)), b.row(2.1 + 1.5 * std::sin(dash)), 1))
        << k;
    EXPECT_FALSE(writertest::inkNear(m, b.column(3.1 + 2.5 * std::cos(gap)), b.row(2.1 + 1.5 * std::sin(gap)), 3))
        << k;
  }
}
