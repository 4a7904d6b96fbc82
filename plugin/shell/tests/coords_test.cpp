// Pixels of the active image and drawing points, one for the other, for
// image entities turned, scaled and mirrored; boxes, arcs and lengths; the
// marker lines of point inputs and the rubber box.
#include <cmath>
#include <numbers>

#include "plugin/shell/tests/coordtest.h"

#include "host/db/imagegeom.h"
#include "host/input/editor.h"
#include "plugin/images/activeimage.h"
#include "plugin/shell/coords.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Placement {
  const char *name;
  host::Point3d origin;
  host::Vector3d u, v;
};

// u and v are one pixel along a row and up a column.
const Placement placements[] = {
    {"plain", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    {"scaled 0.127 at 200 dpi mm", {10, 20, 0}, {0.127, 0, 0}, {0, 0.127, 0}},
    {"turned 30 degrees", {-5, 7, 0}, {0.5 * std::cos(kPi / 6), 0.5 * std::sin(kPi / 6), 0},
     {-0.5 * std::sin(kPi / 6), 0.5 * std::cos(kPi / 6), 0}},
    {"mirrored across y", {100, 0, 0}, {-0.25, 0, 0}, {0, 0.25, 0}},
    {"mirrored and turned 200 degrees, scaled 3", {1e4, -2e4, 0},
     {3 * std::cos(3.49), 3 * std::sin(3.49), 0}, {3 * std::sin(3.49), -3 * std::cos(3.49), 0}},
};

class Coordinates : public ::testing::Test {
protected:
  void TearDown() override { ResetZevState(); }

  // An image entity of 1654 x 2339 pixels placed so, made active.
  host::ObjectId activate(const Placement &p) {
    host::ImageData data;
    data.origin = p.origin;
    data.u = p.u;
    data.v = p.v;
    data.width = 1654;
    data.height = 2339;
    host::ObjectId id;
    EXPECT_EQ(s.db().appendEntity(std::make_unique<host::Entity>(host::EntityData{data}), {}, &id), host::Es::Ok);
    EXPECT_EQ(SetActiveImage(id), 1);
    EXPECT_EQ(ComputeImageTransforms(id), 1);
    image_ = data;
    return id;
  }
  void turnUcs(host::Point3d origin, double angle) {
    auto &vars = s.db().sysVars();
    vars.setInternal("UCSORG", origin);
    vars.setInternal("UCSXDIR", host::Point3d{std::cos(angle), std::sin(angle), 0});
    vars.setInternal("UCSYDIR", host::Point3d{-std::sin(angle), std::cos(angle), 0});
  }

  coordtest::Session s;
  coordtest::Catalogue cat;
  host::ImageData image_;
};

const double pixels[][2] = {{0, 0}, {0.5, 0.5}, {1653.99, 2338.5}, {827.25, 1.125}, {-40, 3000}, {1654, 2339}};

TEST_F(Coordinates, PixelToDrawingAndBackIsExact) {
  for (const Placement &p : placements) {
    SCOPED_TRACE(p.name);
    activate(p);
    for (double angle : {0.0, 1.0}) {
      turnUcs({3, -4, 0}, angle);
      for (const auto &px : pixels) {
        double q[2] = {px[0], px[1]};
        PixelToUcs(q);
        UcsToPixel(q);
        EXPECT_NEAR(q[0], px[0], 1e-9);
        EXPECT_NEAR(q[1], px[1], 1e-9);
        double w[2] = {px[0], px[1]};
        PixelToWcs(w);
        WcsToPixel(w);
        EXPECT_NEAR(w[0], px[0], 1e-9);
        EXPECT_NEAR(w[1], px[1], 1e-9);
      }
    }
  }
}

// In the world UCS a pixel lands where the host draws it: the top-left
// corner is pixel (0, 0), the bottom-right one (width, height).
TEST_F(Coordinates, PixelCornersAreTheImageCorners) {
  for (const Placement &p : placements) {
    SCOPED_TRACE(p.name);
    activate(p);
    const auto corners = host::imageCorners(image_);
    const double at[4][2] = {{0, 0}, {1654, 0}, {1654, 2339}, {0, 2339}};
    for (int i = 0; i < 4; ++i) {
      double q[2] = {at[i][0], at[i][1]};
      PixelToUcs(q);
      EXPECT_NEAR(q[0], corners[i].x, 1e-7) << i;
      EXPECT_NEAR(q[1], corners[i].y, 1e-7) << i;
    }
  }
}

TEST_F(Coordinates, LengthsCirclesArcsAndBoxes) {
  for (const Placement &p : placements) {
    SCOPED_TRACE(p.name);
    activate(p);
    const double unit = std::hypot(p.u.x, p.u.y);
    EXPECT_NEAR(PixelLengthToDrawing(200), 200 * unit, 1e-9);
    EXPECT_NEAR(UcsLengthToPixel(PixelLengthToUcs(37.5)), 37.5, 1e-9);

    CircleRec c{100, 200, 30};
    PixelToUcsCircle(&c);
    EXPECT_NEAR(c.radius, 30 * unit, 1e-9);
    UcsToPixelCircle(&c);
    EXPECT_NEAR(c.centreX, 100, 1e-9);
    EXPECT_NEAR(c.centreY, 200, 1e-9);
    EXPECT_NEAR(c.radius, 30, 1e-9);

    ArcRec a{50, 60, 10, 0.25, 2.5};
    PixelToUcsArc(&a);
    EXPECT_NEAR(a.startAngle, 0.25 + GetImageRotation(), 1e-12);
    UcsToPixelArc(&a);
    EXPECT_NEAR(a.centreX, 50, 1e-9);
    EXPECT_NEAR(a.radius, 10, 1e-9);
    EXPECT_NEAR(a.startAngle, 0.25, 1e-12);
    EXPECT_NEAR(a.endAngle, 2.5, 1e-12);

    // A box comes back with its y values exchanged by each conversion, so
    // for an image along the axes two conversions give it back as it was.
    double box[4] = {10, 20, 300, 400};
    PixelToUcsBox(box);
    double corner[2] = {10, 20}, other[2] = {300, 400};
    PixelToUcs(corner);
    PixelToUcs(other);
    EXPECT_NEAR(box[0], corner[0], 1e-9);
    EXPECT_NEAR(box[1], other[1], 1e-9);
    EXPECT_NEAR(box[3], corner[1], 1e-9);
    UcsToPixelBox(box);
    const bool alongAxes = p.u.y == 0 && p.v.x == 0;
    if (alongAxes) {
      EXPECT_NEAR(box[0], 10, 1e-9);
      EXPECT_NEAR(box[1], 20, 1e-9);
      EXPECT_NEAR(box[2], 300, 1e-9);
      EXPECT_NEAR(box[3], 400, 1e-9);
    }

    G_POINT v[3] = {{1, 2}, {30, 40}, {500, 600}};
    G_PGON pg{{}, 3, 1, v};
    PixelToUcsVertices(&pg);
    UcsToPixelVertices(&pg);
    EXPECT_NEAR(v[2].x, 500, 1e-9);
    EXPECT_NEAR(v[2].y, 600, 1e-9);
  }
}

TEST_F(Coordinates, MarkerLinesComeAndGo) {
  activate(placements[2]);
  EXPECT_EQ(MarkerLines.count, 0);
  AddMarkerPoint(10, 10);
  EXPECT_TRUE(coordtest::modelSpaceIds(s.db()).size() == 1u); // the image alone
  for (int i = 1; i < 5; ++i) AddMarkerPoint(10 + 20 * i, 10 + (i % 2) * 30);
  auto ids = coordtest::modelSpaceIds(s.db());
  ASSERT_EQ(ids.size(), 5u); // four lines
  {
    auto last = s.db().open<host::Entity>(ids.back(), host::OpenMode::ForRead);
    const auto &line = std::get<host::LineData>(last->data());
    double end[2] = {90, 10};
    PixelToUcs(end);
    EXPECT_NEAR(line.end.x, end[0], 1e-9);
    EXPECT_NEAR(line.end.y, end[1], 1e-9);
  }
  EraseMarkerLines();
  EXPECT_EQ(MarkerLines.count, 0);
  EXPECT_EQ(coordtest::modelSpaceIds(s.db()).size(), 1u);
}

// Past 129 points no more lines are kept: the table is never overrun and
// every line made is erased.
TEST_F(Coordinates, MarkerTableStopsAtItsLastSlot) {
  activate(placements[0]);
  for (int i = 0; i < 140; ++i) AddMarkerPoint(i, i % 7);
  EXPECT_EQ(MarkerLines.count, MarkerLineTable::kSlots);
  EXPECT_EQ(coordtest::modelSpaceIds(s.db()).size(), 1u + 128u);
  EraseMarkerLines();
  EXPECT_EQ(coordtest::modelSpaceIds(s.db()).size(), 1u);
}

TEST_F(Coordinates, RubberBoxDrawnTwiceLeavesNothing) {
  const auto &shown = s.session.documents().curDocument()->editor().graphics().shown();
  const double a[2] = {1, 2}, b[2] = {5, 7};
  EXPECT_EQ(DrawRubberBox(a, b, -1, 0), host::RTNORM);
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_EQ(DrawRubberBox(a, b, -1, 0), host::RTNORM);
  EXPECT_TRUE(shown.empty());
}

TEST_F(Coordinates, NormalOfTheUcs) {
  double n[3];
  UcsNormal(&s.db(), n);
  EXPECT_EQ(n[2], 1);
  s.db().sysVars().setInternal("UCSXDIR", host::Point3d{0, 2, 0});
  s.db().sysVars().setInternal("UCSYDIR", host::Point3d{0, 0, 3});
  UcsNormal(&s.db(), n);
  EXPECT_NEAR(n[0], 1, 1e-15);
  EXPECT_NEAR(n[2], 0, 1e-15);
}

} // namespace
