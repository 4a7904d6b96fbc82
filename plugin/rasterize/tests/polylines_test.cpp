// Polylines through the drawing: bulges as arcs, constant widths as pens,
// tapering segments as filled shapes with their joint wedges, one-pixel
// lines where they are thinner than a pixel, closing segments.
#include <cmath>
#include <memory>

#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/rasterize/polylines.h"
#include "plugin/rasterize/tests/kindtest.h"
#include "plugin/rasterize/walkservices.h"

using writertest::Burn;
using host::Point3d;

namespace {

class PolylineTest : public edittest::EditTest {};

struct V {
  double x, y, startWidth = 0, endWidth = 0, bulge = 0;
};

void light(const std::vector<V> &vertices, bool closed, double constantWidth, ads_name &out) {
  host::LwPolylineData d;
  for (const V &v : vertices) d.vertices.push_back({v.x, v.y, v.startWidth, v.endWidth, v.bulge});
  d.closed = closed;
  d.constantWidth = constantWidth;
  host::ObjectId id;
  ASSERT_EQ(WorkingDatabase()->appendEntity(std::make_unique<host::Entity>(host::EntityData{d}), {}, &id),
            host::Es::Ok);
  ASSERT_EQ(acdbGetAdsName(out, id), host::Es::Ok);
}

void heavy(const std::vector<V> &vertices, bool closed, ads_name &out) {
  host::Polyline2dData d;
  for (const V &v : vertices) {
    host::Polyline2dVertex p;
    p.position = {v.x, v.y, 0};
    p.startWidth = v.startWidth, p.endWidth = v.endWidth, p.bulge = v.bulge;
    d.vertices.push_back(p);
  }
  d.flags = closed ? host::kPolyClosed : 0;
  host::ObjectId id;
  ASSERT_EQ(WorkingDatabase()->appendEntity(std::make_unique<host::Entity>(host::EntityData{d}), {}, &id),
            host::Es::Ok);
  ASSERT_EQ(acdbGetAdsName(out, id), host::Es::Ok);
}

} // namespace

// Bulge 1 from (1,1) to (3,1): the half circle of radius 1 about (2,1) that
// runs counter-clockwise from the start, below the chord.
TEST_F(PolylineTest, ABulgeOfOneIsAHalfCircleBelowItsChord) {
  Burn b(420, 320, "pline-bulge");
  ads_name p;
  light({{1, 2, 0, 0, 1}, {3, 2}}, false, 0, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  EXPECT_TRUE(writertest::inkNear(m, b.column(2), b.row(1), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(2 + std::sqrt(0.5)), b.row(2 - std::sqrt(0.5)), 1));
  EXPECT_FALSE(writertest::inkNear(m, b.column(2), b.row(3), 3));
  EXPECT_FALSE(writertest::inkNear(m, b.column(2), b.row(2), 3));
}

// A constant width of 0.1 is a 10-pixel pen on a line, not a polygon: the
// line's width across is 10 pixels.
TEST_F(PolylineTest, AConstantWidthIsThePenOfItsLines) {
  Burn b(520, 200, "pline-constant");
  ads_name p;
  light({{1, 1}, {4, 1}}, false, 0.1, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  int across = 0;
  const auto x = static_cast<uint32_t>(b.column(2.5));
  for (uint32_t y = 0; y < m.rows; ++y) across += m.get(x, y);
  EXPECT_NEAR(across, 10, 1);
}

// Tapering from 0.4 to 0 over four units: a filled triangle with its apex at
// the end; half way it is 0.2 wide.
TEST_F(PolylineTest, ASegmentTaperingToNothingIsAFilledTriangle) {
  Burn b(620, 200, "pline-taper");
  ads_name p;
  light({{1, 1, 0.4, 0}, {5, 1}}, false, 0, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  for (double x : {1.5, 3.0, 4.5}) {
    const double half = 0.2 * (5 - x) / 4;
    EXPECT_TRUE(writertest::inkNear(m, b.column(x), b.row(1 + half - 0.02), 0)) << x;
    EXPECT_TRUE(writertest::inkNear(m, b.column(x), b.row(1 - half + 0.02), 0)) << x;
    EXPECT_FALSE(writertest::inkNear(m, b.column(x), b.row(1 + half + 0.03), 0)) << x;
    EXPECT_FALSE(writertest::inkNear(m, b.column(x), b.row(1 - half - 0.03), 0)) << x;
  }
  EXPECT_FALSE(writertest::inkNear(m, b.column(5.05), b.row(1), 1));
}

// Below a pixel at both ends: one line one pixel wide.
TEST_F(PolylineTest, ATaperThinnerThanAPixelIsAOnePixelLine) {
  Burn b(520, 200, "pline-thin");
  ads_name p;
  light({{1, 1, 0.006, 0.002}, {4, 1}}, false, 0, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  const auto x = static_cast<uint32_t>(b.column(2.5));
  int across = 0;
  for (uint32_t y = 0; y < m.rows; ++y) across += m.get(x, y);
  EXPECT_EQ(across, 1);
  EXPECT_TRUE(writertest::inkNear(m, b.column(1.05), b.row(1), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(3.95), b.row(1), 1));
}

// Two tapering segments turning a right angle at (3,1): the wedge outside
// the corner, (3.07, 0.93), is filled by the joint triangles; neither
// quadrilateral reaches it.
TEST_F(PolylineTest, ConsecutiveTaperingSegmentsGetJointWedges) {
  Burn b(420, 420, "pline-joint");
  ads_name p;
  light({{1, 1, 0.4, 0.3}, {3, 1, 0.3, 0.1}, {3, 3}}, false, 0, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  EXPECT_TRUE(writertest::inkNear(m, b.column(3.07), b.row(0.93), 0));
  EXPECT_TRUE(writertest::inkNear(m, b.column(2.9), b.row(1.1), 0));
  EXPECT_FALSE(writertest::inkNear(m, b.column(3.3), b.row(0.7), 2));
}

// A closed heavy polyline whose last vertex bulges is closed by a straight
// segment (the bulge of the last vertex is not used).
TEST_F(PolylineTest, AClosedHeavyPolylineIsClosedStraight) {
  Burn b(420, 420, "pline-closed");
  ads_name p;
  heavy({{1, 1}, {3, 1}, {3, 3, 0, 0, 1}}, true, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  EXPECT_TRUE(writertest::inkNear(m, b.column(2), b.row(1), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(3), b.row(2), 1));
  EXPECT_TRUE(writertest::inkNear(m, b.column(2), b.row(2), 1));   // the closing diagonal
  EXPECT_FALSE(writertest::inkNear(m, b.column(1.5), b.row(2.5), 3)); // no arc beyond it
}

// A dashed taper: dashes are quadrilaterals as wide as the taper where they
// lie, gaps empty.
TEST_F(PolylineTest, ADashedTaperKeepsItsWidthsAlongTheDashes) {
  Burn b(620, 200, "pline-dashed");
  kindtest::addLinetype("DASHED", {1, -1});
  ads_name p;
  light({{1, 1, 0.4, 0.0}, {5, 1}}, false, 0, p);
  const auto m = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", "DASHED"), 0); });
  // reps 2, spare 0: dashes at 0..0.5, 1.5..2.5 and the last half 3.5..4.
  for (double s : {0.25, 2.0}) {
    const double half = 0.2 * (4 - s) / 4;
    EXPECT_TRUE(writertest::inkNear(m, b.column(1 + s), b.row(1 + half - 0.02), 0)) << s;
    EXPECT_FALSE(writertest::inkNear(m, b.column(1 + s), b.row(1 + half + 0.03), 0)) << s;
  }
  EXPECT_FALSE(writertest::inkNear(m, b.column(2), b.row(1), 2));
  EXPECT_TRUE(writertest::inkNear(m, b.column(4.7), b.row(1), 1));
}

TEST_F(PolylineTest, TwiceDistanceToLineAlongParallelLinesIsZero) {
  const double point[2] = {1, 1}, edge[4] = {0, 2, 4, 2}, across[2] = {0, 1}, along[2] = {1, 0};
  EXPECT_DOUBLE_EQ(TwiceDistanceToLine(point, edge, across), 2.0);
  EXPECT_EQ(TwiceDistanceToLine(point, edge, along), 0.0);
}
