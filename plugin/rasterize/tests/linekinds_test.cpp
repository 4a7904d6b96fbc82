// The line and curve kinds through the drawing: linetypes resolved by layer
// and by block, rays and construction lines ended on the raster's extents,
// ellipses read with their parameters and mirror, splines burnt along the
// curve evaluated here.
#include <cmath>
#include <memory>
#include <numbers>

#include "plugin/rasterize/kindgroups.h"
#include "plugin/rasterize/shapefont.h"
#include "plugin/rasterize/tests/kindtest.h"
#include "plugin/rasterize/tests/shapefontmaker.h"

using writertest::Burn;
using writertest::Interval;
using host::Point3d;

namespace {

constexpr double kPi = std::numbers::pi;

class LineKindTest : public edittest::EditTest {};

std::string checkLine(Burn &b, const testsupport::BitmapModel &m, const double *from, const double *to,
                      std::vector<Interval> inked) {
  const double dx = to[0] - from[0], dy = to[1] - from[1], len = std::hypot(dx, dy);
  for (Interval &i : inked) i.from *= writertest::kScale, i.to *= writertest::kScale;
  return writertest::checkIntervals(m, len * writertest::kScale, inked, [&](double s, double *p) {
    const double t = s / (len * writertest::kScale);
    p[0] = b.column(from[0] + dx * t);
    p[1] = b.row(from[1] + dy * t);
  });
}

} // namespace

// A 6-unit line with a (1, -0.5) pattern: 4 repetitions, spare 0; dashes at
// 0.5..1.5, 2..3, 3.5..4.5 after the first half dash, and the last half.
TEST_F(LineKindTest, ALineByLayerTakesItsLayersDashesAndByBlockTheReferences) {
  Burn b(800, 300, "kind-line");
  kindtest::addLinetype("LONGDASH", {1, -0.5});
  kindtest::addLinetype("SHORTDASH", {0.25, -0.25});
  kindtest::addLayer("Walls", "LONGDASH");
  ads_name byLayer, byBlock;
  kindtest::make({{0, "LINE"}, {8, "Walls"}, {10, Point3d{1, 1, 0}}, {11, Point3d{7, 1, 0}}}, byLayer);
  kindtest::make({{0, "LINE"}, {8, "Walls"}, {6, "BYBLOCK"}, {10, Point3d{1, 2, 0}}, {11, Point3d{7, 2, 0}}},
                 byBlock);
  kindtest::Call layerCall(byLayer, 1, "", "LONGDASH"), blockCall(byBlock, 1, "SHORTDASH", "LONGDASH");
  const auto m = b.burn([&] {
    EXPECT_EQ(RasterizeLineKind(&layerCall.call), 0);
    EXPECT_EQ(RasterizeLineKind(&blockCall.call), 0);
  });
  const double a[2] = {1, 1}, e[2] = {7, 1};
  EXPECT_EQ(checkLine(b, m, a, e, {{0, 0.5}, {1, 2}, {2.5, 3.5}, {4, 5}, {5.5, 6}}), "");
  // (0.25, -0.25) over 6: 12 repetitions, spare 0, first dash 0.125.
  std::vector<Interval> shortDashes{{0, 0.125}};
  for (int k = 1; k < 12; ++k) shortDashes.push_back({0.375 + 0.5 * (k - 1), 0.625 + 0.5 * (k - 1)});
  shortDashes.push_back({5.875, 6});
  const double a2[2] = {1, 2}, e2[2] = {7, 2};
  EXPECT_EQ(checkLine(b, m, a2, e2, shortDashes), "");
}

TEST_F(LineKindTest, TheLinesOwnLinetypeScaleAndTheGlobalScaleStretchThePattern) {
  Burn b(800, 300, "kind-scale");
  kindtest::addLinetype("LONGDASH", {1, -0.5});
  resbuf scale{};
  scale.restype = host::RTREAL;
  scale.resval.rreal = 0.5;
  ASSERT_EQ(acedSetVar("LTSCALE", &scale), host::RTNORM);
  ads_name line;
  kindtest::make({{0, "LINE"}, {6, "LONGDASH"}, {48, 2.0}, {10, Point3d{1, 1, 0}}, {11, Point3d{7, 1, 0}}}, line);
  kindtest::Call call(line, 1, "", "");
  const auto m = b.burn([&] { EXPECT_EQ(RasterizeLineKind(&call.call), 0); });
  const double a[2] = {1, 1}, e[2] = {7, 1};
  EXPECT_EQ(checkLine(b, m, a, e, {{0, 0.5}, {1, 2}, {2.5, 3.5}, {4, 5}, {5.5, 6}}), "");
}

// Extents (0,0)-(10,10): a ray down from (5,5) ends at (5,0); a construction
// line through (5,5) at 45 degrees runs from (0,0) to (10,10).
TEST_F(LineKindTest, RaysAndConstructionLinesEndOnTheRastersExtents) {
  Burn b(1000, 1000, "kind-ray");
  ads_name ray, xline;
  kindtest::make({{0, "RAY"}, {10, Point3d{5, 5, 0}}, {11, Point3d{0, -1, 0}}}, ray);
  const double r = std::sqrt(0.5);
  kindtest::make({{0, "XLINE"}, {10, Point3d{5, 5, 0}}, {11, Point3d{r, r, 0}}}, xline);
  kindtest::Call rayCall(ray, 1, "", ""), xlineCall(xline, 1, "", "");
  const auto m = b.burn([&] {
    EXPECT_EQ(RasterizeRayKind(&rayCall.call), 0);
    EXPECT_EQ(RasterizeXlineKind(&xlineCall.call), 0);
  });
  EXPECT_TRUE(writertest::inkNear(m, b.column(5), b.row(0.02), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(5), b.row(4.98), 1));
  EXPECT_FALSE(writertest::inkNear(m, b.column(5), b.row(5.1), 3));
  EXPECT_TRUE(writertest::inkNear(m, b.column(0.02), b.row(0.02), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(9.98), b.row(9.98), 1));
  EXPECT_FALSE(writertest::inkNear(m, b.column(2), b.row(8), 3));
}

TEST_F(LineKindTest, EllipseGroupsReduceTheirParametersAndAMirroredOneRunsTheOtherWay) {
  Burn b(100, 100, "kind-ellipse-groups");
  const double centre[3] = {1, 2, 0}, up[3] = {0, 3, 0}, right[3] = {3, 0, 0}, below[3] = {0, 0, -1};
  resbuf *plain = acutBuildList(10, centre, 11, up, 40, 0.5, 41, 0.0, 42, 2 * kPi + 2 * kPi, 0);
  resbuf *mirrored = acutBuildList(10, centre, 11, right, 40, 0.5, 41, 0.0, 42, kPi / 2, 210, below, 0);
  CurveGroups g;
  ReadEllipseGroups(plain, &g);
  EXPECT_DOUBLE_EQ(g.shape.radius, 3);
  EXPECT_DOUBLE_EQ(g.shape.radius2, 1.5);
  EXPECT_DOUBLE_EQ(g.shape.rotation, kPi / 2);
  EXPECT_DOUBLE_EQ(g.shape.startAngle, 0);
  EXPECT_NEAR(g.shape.endAngle, 2 * kPi, 1e-12);
  ReadEllipseGroups(mirrored, &g);
  EXPECT_NEAR(g.shape.startAngle, 3 * kPi / 2, 1e-12);
  EXPECT_NEAR(g.shape.endAngle, 2 * kPi, 1e-12);
  acutRelRb(plain);
  acutRelRb(mirrored);
}

// A cubic spline burnt through its kind: every pixel lies within two pixels
// of the curve evaluated here, and the curve is inked all along.
TEST_F(LineKindTest, ASplineIsBurntAlongTheCurve) {
  Burn b(700, 500, "kind-spline");
  const std::vector<Point3d> control{{0.5, 1}, {1.5, 4}, {2.5, 0.5}, {3.5, 4.5}, {4.5, 0.5}, {5.5, 3}, {6.5, 1}};
  const std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
  host::GroupList groups{{0, "SPLINE"}, {70, 8}, {71, 3}, {72, 11}, {73, 7}};
  for (double k : knots) groups.push_back({40, k});
  for (const Point3d &p : control) groups.push_back({10, p});
  ads_name name;
  kindtest::make(groups, name);
  kindtest::Call call(name, 1, "", "");
  const auto m = b.burn([&] { EXPECT_EQ(RasterizeSplineKind(&call.call), 0); });
  // The curve by the de Boor recurrence on the uniform cubic above.
  std::vector<std::array<double, 2>> curve;
  for (int s = 0; s <= 4000; ++s) {
    const double t = 4.0 * s / 4000;
    int k = 3;
    while (k < 6 && !(t < knots[k + 1])) ++k;
    std::array<double, 2> d[4];
    for (int j = 0; j <= 3; ++j) d[j] = {control[j + k - 3].x, control[j + k - 3].y};
    for (int r = 1; r <= 3; ++r)
      for (int j = 3; j >= r; --j) {
        const double a = (t - knots[j + k - 3]) / (knots[j + 1 + k - r] - knots[j + k - 3]);
        d[j] = {(1 - a) * d[j - 1][0] + a * d[j][0], (1 - a) * d[j - 1][1] + a * d[j][1]};
      }
    curve.push_back({b.column(d[3][0]), b.row(d[3][1])});
  }
  for (const auto &p : curve) EXPECT_TRUE(writertest::inkNear(m, p[0], p[1], 1)) << p[0] << "," << p[1];
  size_t stray = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      if (!m.get(x, y)) continue;
      double best = 1e300;
      for (const auto &p : curve) best = std::min(best, std::hypot(p[0] - (x + 0.5), p[1] - (y + 0.5)));
      if (best > 2) ++stray;
    }
  EXPECT_EQ(stray, 0u);
  EXPECT_GT(writertest::inkCount(m), 600u);
}

// A linetype whose elements place shapes keeps every element whole and burns
// half the spare length solid at each end: 6.5 units of (dash 0.5, shape in
// a gap of 0.25) are 8 repetitions with 0.5 spare. The shape, a tick a
// quarter unit high, stands at the end of each gap.
TEST_F(LineKindTest, AComplexLinetypeWithShapesBurnsHalfTheSpareSolidAtEachEnd) {
  Burn b(800, 300, "kind-complex");
  const auto fonts = shelltest::scratch("kind-complex-fonts");
  shapefontmaker::write((fonts / "ltypeshp.shx").string(), shapefontmaker::shapes({{132, "TICK", {3, 4, 0x14, 0}}}));
  setenv("KORVANE_SUPPORT_PATH", fonts.c_str(), 1);
  auto style = std::make_unique<host::TextStyleRecord>("Shapes");
  style->fontFile = "ltypeshp.shx";
  style->isShapeFile = true;
  host::ObjectId styleId;
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Style, std::move(style), &styleId), host::Es::Ok);
  auto lt = std::make_unique<host::LinetypeRecord>("FENCE");
  lt->pattern = {host::LinetypeElement{.length = 0.5},
                 host::LinetypeElement{.length = -0.25, .kind = host::LinetypeElement::Kind::Shape,
                                       .shapeNumber = 132, .style = styleId}};
  ASSERT_EQ(WorkingDatabase()->addRecord(host::TableKind::Linetype, std::move(lt)), host::Es::Ok);
  ads_name line;
  kindtest::make({{0, "LINE"}, {6, "FENCE"}, {10, Point3d{0.5, 1, 0}}, {11, Point3d{7, 1, 0}}}, line);
  kindtest::Call call(line, 1, "", "");
  const auto m = b.burn([&] { EXPECT_EQ(RasterizeLineKind(&call.call), 0); });
  std::vector<Interval> want{{0, 0.75}};
  for (int k = 1; k < 8; ++k) want.push_back({0.25 + 0.75 * k, 0.75 + 0.75 * k});
  want.push_back({6.25, 6.5});
  const double a[2] = {0.5, 1}, e[2] = {7, 1};
  EXPECT_EQ(checkLine(b, m, a, e, want), "");
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(writertest::inkNear(m, b.column(1.5 + 0.75 * k), b.row(1.2), 1)) << k;
  EXPECT_FALSE(writertest::inkNear(m, b.column(1.1), b.row(1.2), 3));
  FreeShapeFontCache();
  unsetenv("KORVANE_SUPPORT_PATH");
}

// A global linetype scale of 0 makes a pattern of no length: the line is
// solid, where the repetitions were counted by a division by 0. A block
// scaled to nothing draws its arc as nothing.
TEST_F(LineKindTest, ScalesOfZeroDrawSolidOrNothingWithoutDividingByZero) {
  Burn b(800, 300, "kind-zero-scale");
  kindtest::addLinetype("LONGDASH", {1, -0.5});
  ads_name line;
  resbuf zero{};
  zero.restype = host::RTREAL;
  zero.resval.rreal = 0;
  ASSERT_EQ(acedSetVar("LTSCALE", &zero), host::RTNORM);
  kindtest::make({{0, "LINE"}, {6, "LONGDASH"}, {10, Point3d{1, 1, 0}}, {11, Point3d{7, 1, 0}}}, line);
  ads_name arc;
  kindtest::make({{0, "ARC"}, {6, "LONGDASH"}, {10, Point3d{0, 0, 0}}, {40, 1.0}, {50, 0.0}, {51, 3.0}}, arc);
  TransformLink nothing{0, 0, 0, 4, 2, 0, 0, nullptr};
  kindtest::Call lineCall(line, 1, "", ""), arcCall(arc, 1, "", "", &nothing);
  const auto m = b.burn([&] {
    EXPECT_EQ(RasterizeLineKind(&lineCall.call), 0);
    EXPECT_NE(RasterizeArcKind(&arcCall.call), 1);
  });
  const double a[2] = {1, 1}, e[2] = {7, 1};
  EXPECT_EQ(checkLine(b, m, a, e, {{0, 6}}), "");
  EXPECT_FALSE(writertest::inkNear(m, b.column(5), b.row(2), 3));
}
