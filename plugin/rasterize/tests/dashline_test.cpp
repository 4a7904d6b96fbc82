// Dashed straight segments against dash tables worked by hand from the rule:
// whole repetitions, the first element lengthened by half the spare length,
// the piece left burnt up to the end, a dot at the end when the pattern
// starts with a dot; patterns that cannot be walked draw solid.
#include <cmath>
#include <vector>

#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/tests/writertest.h"

using writertest::Burn;
using writertest::Interval;

namespace {

class DashLineTest : public edittest::EditTest {};

DashPattern pattern(std::vector<double> &elements) {
  double length = 0;
  for (double e : elements) length += std::fabs(e);
  return DashPattern{static_cast<int32_t>(elements.size()), length, elements.data()};
}

// The row of a horizontal line at drawing y = 0.25 from x = 0.5 onwards.
std::string checkRow(Burn &b, const testsupport::BitmapModel &m, double length, const std::vector<Interval> &inked) {
  return writertest::checkIntervals(m, length * writertest::kScale, inked, [&](double s, double *p) {
    p[0] = b.column(0.5) + s;
    p[1] = b.row(0.25);
  });
}

// Distances in drawing units scaled to pixels.
std::vector<Interval> pixels(std::vector<Interval> v) {
  for (Interval &i : v) i.from *= writertest::kScale, i.to *= writertest::kScale;
  return v;
}

} // namespace

TEST_F(DashLineTest, TenUnitsOfHalfDashQuarterGapMakeThirteenRepetitionsCentred) {
  Burn b(1100, 50, "dash-ten");
  std::vector<double> e{0.5, -0.25};
  const DashPattern p = pattern(e);
  const double from[2] = {0.5, 0.25}, to[2] = {10.5, 0.25};
  const auto m = b.burn([&] { EXPECT_EQ(DashLine(&p, from, to, 1, nullptr), 0); });
  // reps 13, rem 0.25: the first dash 0.375, then 12 x (gap 0.25, dash 0.5),
  // a last gap 0.25 and the end piece of 0.375.
  std::vector<Interval> want{{0, 0.375}};
  double at = 0.375;
  for (int r = 1; r < 13; ++r) {
    at += 0.25;
    want.push_back({at, at + 0.5});
    at += 0.5;
  }
  at += 0.25;
  EXPECT_NEAR(at, 9.625, 1e-12);
  want.push_back({at, 10.0});
  EXPECT_EQ(checkRow(b, m, 10, pixels(want)), "");
}

TEST_F(DashLineTest, APatternStartingWithADotEndsWithADot) {
  Burn b(1100, 50, "dash-dots");
  std::vector<double> e{0, -0.5};
  const DashPattern p = pattern(e);
  const double from[2] = {0.5, 0.25}, to[2] = {10.5, 0.25};
  const auto m = b.burn([&] { EXPECT_EQ(DashLine(&p, from, to, 1, nullptr), 0); });
  // reps 20, rem 0: dots at 0, 0.5, ..., 9.5 and one at the end, 10.
  for (int k = 0; k <= 20; ++k) {
    EXPECT_TRUE(writertest::inkNear(m, b.column(0.5 + 0.5 * k), b.row(0.25), 1)) << "dot " << k;
    if (k < 20) {
      EXPECT_FALSE(writertest::inkNear(m, b.column(0.75 + 0.5 * k), b.row(0.25), 3)) << "gap " << k;
    }
  }
}

TEST_F(DashLineTest, ALineShorterThanOnePatternIsSolidAndADotPatternGivesOnlyTheEndDot) {
  Burn b(400, 50, "dash-short");
  std::vector<double> dashes{2, -1}, dots{0, -3};
  const DashPattern p = pattern(dashes), d = pattern(dots);
  const double from[2] = {0.5, 0.25}, to[2] = {2.5, 0.25};
  const double from2[2] = {0.5, 0.4}, to2[2] = {2.5, 0.4};
  const auto m = b.burn([&] {
    EXPECT_EQ(DashLine(&p, from, to, 1, nullptr), 0);
    EXPECT_EQ(DashLine(&d, from2, to2, 1, nullptr), 0);
  });
  EXPECT_EQ(checkRow(b, m, 2, pixels({{0, 2}})), "");
  // reps 0 with a leading dot: only the dot at the end.
  EXPECT_TRUE(writertest::inkNear(m, b.column(2.5), b.row(0.4), 1));
  EXPECT_FALSE(writertest::inkNear(m, b.column(1.5), b.row(0.4), 3));
}

TEST_F(DashLineTest, PatternsOfNoLengthOrShorterThanAPixelDrawSolid) {
  Burn b(700, 60, "dash-degenerate");
  std::vector<double> zero{0, 0}, tiny{0.004, -0.004}, bad{1, -1};
  const DashPattern z = pattern(zero), t = pattern(tiny);
  DashPattern nan = pattern(bad);
  nan.patternLength = std::nan("");
  const double a[2] = {0.5, 0.1}, e[2] = {6.5, 0.1};
  const double a2[2] = {0.5, 0.25}, e2[2] = {6.5, 0.25};
  const double a3[2] = {0.5, 0.4}, e3[2] = {6.5, 0.4};
  const auto m = b.burn([&] {
    EXPECT_EQ(DashLine(&z, a, e, 1, nullptr), 0);
    EXPECT_EQ(DashLine(&t, a2, e2, 1, nullptr), 0);
    EXPECT_EQ(DashLine(&nan, a3, e3, 1, nullptr), 0);
  });
  for (double y : {0.1, 0.25, 0.4})
    EXPECT_EQ(writertest::checkIntervals(m, 600, {{0, 600}}, [&](double s, double *p) {
                p[0] = b.column(0.5) + s;
                p[1] = b.row(y);
              }),
              "")
        << "y " << y;
}

TEST_F(DashLineTest, ALineMostlyOffTheRasterWithAFinePatternEndsQuickly) {
  Burn b(200, 50, "dash-far");
  std::vector<double> e{0.02, -0.01};
  const DashPattern p = pattern(e);
  const double from[2] = {0.5, 0.25}, to[2] = {1e9, 0.25};
  const auto m = b.burn([&] { EXPECT_EQ(DashLine(&p, from, to, 1, nullptr), 0); });
  EXPECT_TRUE(writertest::inkNear(m, b.column(1.0), b.row(0.25), 1));
}
