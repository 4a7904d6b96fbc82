// Entities made from group-code lists: what lands in the drawing, in which
// colour and on which layer, and that a refused polyline leaves nothing.
#include <cmath>
#include <limits>

#include "plugin/shell/tests/coordtest.h"

#include "host/db/entmakeseq.h"
#include "plugin/commands/layerstate.h"
#include "plugin/shell/dbhelpers.h"

using coordtest::Catalogue;
using coordtest::modelSpaceIds;

namespace {

// Calls the entity makers and reads back from model space what they left there: geometry, colour
// and layer. The fixture puts known values in the shared raster settings, with colour 10 + k for
// pen k, no text sizes and units 1, and restores the saved settings afterwards so that other tests
// don't see them. Tests that make several entities look at the last id for the newest one; the
// others fetch their single entity through a helper.
class Makers : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = RasterSettings;
    for (int k = 0; k < kPenCount; ++k) RasterSettings.penTable[k].pen = 10 + k;
    // A size of 0 counts as not configured; with both at 0 the text maker falls back to the
    // drawing's own height.
    for (double &h : RasterSettings.textSizes) h = 0;
    RasterSettings.units = 1;
  }
  void TearDown() override { RasterSettings = saved_; }

  // The one entity made since the test began.
  host::Entity &only() {
    ids_ = modelSpaceIds(s.db());
    EXPECT_EQ(ids_.size(), 1u);
    // The opened entity is kept in a member so that the returned reference stays valid after this
    // call; another call replaces it.
    entity_ = s.db().open<host::Entity>(ids_.back(), host::OpenMode::ForRead);
    return *entity_;
  }

  coordtest::Session s;
  Catalogue cat;
  std::vector<host::ObjectId> ids_;
  // Declared after the session, so it is destroyed, and the entity closed, while the database
  // still exists.
  host::Opened<host::Entity> entity_;
  RastLayerState saved_;
};

TEST_F(Makers, PenMinusOneTakesTheLayerColourAndPensIndexTheTable) {
  struct Case {
    int pen, colour;
  } cases[] = {{-1, host::kColorByLayer}, {0, 10}, {15, 25}, {16, host::kColorByLayer}};
  for (const Case &c : cases) {
    const double line[4] = {0, 0, 10, 5};
    EXPECT_EQ(MakeLineEntity(line, 0, c.pen, nullptr), 1);
    const auto ids = modelSpaceIds(s.db());
    auto e = s.db().open<host::Entity>(ids.back(), host::OpenMode::ForRead);
    EXPECT_EQ(e->colorIndex(), c.colour) << c.pen;
    const auto &d = std::get<host::LineData>(e->data());
    EXPECT_EQ(d.end, (host::Point3d{10, 5, 0}));
  }
}

TEST_F(Makers, ArcCircleAndLayers) {
  const ArcRec arc{1, 2, 3, 0.5, 1.5};
  EXPECT_EQ(MakeArcEntity(&arc, 0, 2, "TRACE"), 1);
  const CircleRec circle{4, 5, 6};
  EXPECT_EQ(MakeCircleEntity(&circle, 0, -1, nullptr), 1);
  const auto ids = modelSpaceIds(s.db());
  ASSERT_EQ(ids.size(), 2u);
  auto a = s.db().open<host::Entity>(ids[0], host::OpenMode::ForRead);
  const auto &ad = std::get<host::ArcData>(a->data());
  EXPECT_EQ(ad.center, (host::Point3d{1, 2, 0}));
  EXPECT_EQ(ad.radius, 3);
  EXPECT_EQ(ad.startAngle, 0.5);
  EXPECT_EQ(ad.endAngle, 1.5);
  EXPECT_EQ(a->layer(), "TRACE");
  // Pen 2 gives 10 + 2.
  EXPECT_EQ(a->colorIndex(), 12);
  auto c = s.db().open<host::Entity>(ids[1], host::OpenMode::ForRead);
  EXPECT_EQ(std::get<host::CircleData>(c->data()).radius, 6);
  EXPECT_EQ(c->layer(), "0"); // the current layer
}

TEST_F(Makers, QuadRepeatsItsThirdCorner) {
  // Three x, y pairs. A solid has four corners, so a triangle is stored by giving the third corner
  // twice.
  const double quad[6] = {0, 0, 4, 0, 2, 3};
  EXPECT_EQ(MakeQuadEntity(quad, -1, nullptr), 1);
  const auto &d = std::get<host::SolidData>(only().data());
  EXPECT_EQ(d.corners[2], (host::Point3d{2, 3, 0}));
  EXPECT_EQ(d.corners[3], d.corners[2]);
}

TEST_F(Makers, StraightenedLines) {
  struct Case {
    double line[4], expect[4];
  } cases[] = {
      {{0, 0, 100, 3}, {0, 1.5, 100, 1.5}},  // slope 0.03 within the tolerance: level
      {{0, 0, 100, 6}, {0, 0, 100, 6}},      // slope 0.06: kept
      {{0, 0, 3, 100}, {1.5, 0, 1.5, 100}},  // plumb
      {{0, 0, 100, 4.9}, {0, 2.45, 100, 2.45}},
      {{0, 0, 100, 0}, {0, 0, 100, 0}},
  };
  // A line that is straightened keeps its extent along the main direction and takes the mean of
  // the other coordinate: y from 0 to 4.9 becomes 2.45 at both ends, and x from 0 to 3 becomes
  // 1.5. The limit lies between the slopes 0.049, levelled, and 0.06, kept.
  for (const Case &c : cases) {
    // No image is active: one pixel is one drawing unit.
    EXPECT_EQ(MakeStraightenedLineEntity(c.line, 5, -1, "IGNORED"), 1);
    const auto ids = modelSpaceIds(s.db());
    auto e = s.db().open<host::Entity>(ids.back(), host::OpenMode::ForRead);
    const auto &d = std::get<host::LineData>(e->data());
    EXPECT_EQ(d.start, (host::Point3d{c.expect[0], c.expect[1], 0})) << c.line[3];
    EXPECT_EQ(d.end, (host::Point3d{c.expect[2], c.expect[3], 0})) << c.line[3];
    // The layer name passed in has no effect; the line goes to the current layer.
    EXPECT_EQ(e->layer(), "0");
  }
}

TEST_F(Makers, TextSizeNearestConfiguredOrTheVariable) {
  struct Case {
    double sizes[2];
    int units;
    double asked, expect;
  } cases[] = {{{0.1, 0.2}, 1, 0.17, 0.2}, {{0.1, 0.2}, 1, 0.12, 0.1}, {{0, 0}, 1, 0.17, 2.5},
               {{0.1, 0}, 2, 3, 2.54},    {{0, 0.3}, 1, 0.25, 0.3}, {{0, 0.3}, 1, 0.0, 2.5}};
  const double at[2] = {1, 2};
  // The nearest configured size wins: 0.17 is 0.03 from 0.2 and 0.07 from 0.1, so it becomes 0.2.
  // With units 2 the configured 0.1 is scaled by 25.4 to 2.54. With no configured size, or when 0
  // is asked for, the height is 2.5.
  for (const Case &c : cases) {
    RasterSettings.textSizes[0] = c.sizes[0];
    RasterSettings.textSizes[1] = c.sizes[1];
    RasterSettings.units = c.units;
    EXPECT_EQ(MakeTextEntity(c.asked, at, 90, "A-1", 3, nullptr), 1);
    const auto ids = modelSpaceIds(s.db());
    auto e = s.db().open<host::Entity>(ids.back(), host::OpenMode::ForRead);
    const auto &d = std::get<host::TextData>(e->data());
    EXPECT_NEAR(d.height, c.expect, 1e-12) << c.asked;
    // This is half of pi rounded to single precision, so an exact comparison with the double value
    // would fail.
    EXPECT_EQ(d.rotation, 1.5707963705062866);
    EXPECT_EQ(d.text, "A-1");
    EXPECT_EQ(e->colorIndex(), 13);
  }
  // A null text is refused with 0 instead of making an empty entity.
  EXPECT_EQ(MakeTextEntity(1, at, 0, nullptr, -1, nullptr), 0);
}

TEST_F(Makers, RotationIsWholeDegreesAsASixteenBitNumber) {
  const double at[2] = {0, 0};
  // Only the low sixteen bits of the angle count: 65536 + 180 turns into 180 degrees.
  EXPECT_EQ(MakeTextEntity(1, at, 65536 + 180, "x", -1, nullptr), 1);
  const auto &d = std::get<host::TextData>(only().data());
  EXPECT_NEAR(d.rotation, 3.14159274101257324, 1e-15); // pi in single precision
}

TEST_F(Makers, PolylineEndsItsSequence) {
  const double pts[6] = {0, 0, 10, 0, 10, 10};
  EXPECT_EQ(MakePolylineEntity(3, pts, 0, 1, "EDGE"), 1);
  host::Entity &e = only();
  const auto &d = std::get<host::Polyline2dData>(e.data());
  ASSERT_EQ(d.vertices.size(), 3u);
  EXPECT_EQ(d.vertices[2].position, (host::Point3d{10, 10, 0}));
  EXPECT_EQ(e.colorIndex(), 11);
  EXPECT_EQ(e.layer(), "EDGE");
  // The builder must not be left waiting for more vertices once the maker has returned.
  EXPECT_FALSE(s.db().entmakeBuilder().pending());
}

// A refused third vertex: nothing of the polyline is left, the message is
// printed once, and the next entity is made as usual.
TEST_F(Makers, RefusedVertexLeavesNoHalfPolyline) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN is the x of the third vertex, so two good vertices have already gone in when the
  // refusal comes.
  const double pts[8] = {0, 0, 10, 0, nan, 10, 0, 10};
  // The result is 1 although nothing was made, so it doesn't tell a caller about the refusal; the
  // printed message does.
  EXPECT_EQ(MakePolylineEntity(4, pts, 0, -1, nullptr), 1);
  EXPECT_TRUE(modelSpaceIds(s.db()).empty());
  EXPECT_FALSE(s.db().entmakeBuilder().pending());
  size_t n = 0;
  // Counts each place where the message occurs, moving one character past the last hit, to show
  // that the fourth vertex and the end of the sequence don't print it again.
  for (size_t at = s.out.find("The drawing refused"); at != std::string::npos;
       at = s.out.find("The drawing refused", at + 1))
    ++n;
  EXPECT_EQ(n, 1u);
  // An ordinary line afterwards shows that the abandoned polyline doesn't swallow the next entity.
  const double line[4] = {0, 0, 1, 1};
  MakeLineEntity(line, 0, -1, nullptr);
  EXPECT_EQ(modelSpaceIds(s.db()).size(), 1u);
}

} // namespace
