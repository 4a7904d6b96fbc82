// The raster snap's searches on hand-built databases in 1/1024 pixel: which
// junctions end a line, which are junctions, the window and distance tests,
// the shared best distance, and nearest points on lines, arcs and circles.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "cr2vlib/tests/juncext.h"
#include "r2vtool/rastsnap.h"
#include "r2vtool/tests/snaptest.h"

namespace {

using jext::junction;
using jext::line;
using jext::px;

class SnapSearch : public snaptest::Database {
 protected:
  static r2vSnapRecord at(double x, double y, double aperture) {
    return {{x, y}, {-1, -1}, 0, 0, DBL_MAX, aperture};
  }
  // A joined line from a to c over two pieces meeting at b.
  vrRecord* joined(vrRecord* a, vrRecord* b, vrRecord* c) {
    const vrJunction* ja = vrAsJunction(a);
    const vrJunction* jc = vrAsJunction(c);
    vrLine* owner = vrAsLine(V_Create_record(VR_JOINED_LINE));
    owner->flags |= VR_FLAG_EXTENDED;
    owner->startJunction = a;
    owner->endJunction = c;
    owner->ends.x = {ja->centreX, ja->centreY, jc->centreX, jc->centreY};
    V_Link_record(owner);
    for (auto [s, e] : {std::pair{a, b}, std::pair{b, c}}) {
      const vrJunction* js = vrAsJunction(s);
      const vrJunction* je = vrAsJunction(e);
      vrLine* piece = line(s, e, js->centreX / 1024.0, js->centreY / 1024.0, je->centreX / 1024.0,
                           je->centreY / 1024.0, 20);
      piece->flags |= VR_FLAG_MERGED;
      piece->own.x.owner = owner;
    }
    return owner;
  }
};

TEST_F(SnapSearch, EndPointsAreJunctionsThatEndALine) {
  vrRecord* a = junction(10, 10);
  vrRecord* b = junction(30, 10);
  vrRecord* c = junction(50, 10);
  joined(a, b, c);
  // A ring of two pieces whose owner starts and ends at k: k ends nothing.
  vrRecord* k = junction(80, 40);
  vrRecord* m = junction(80, 80);
  vrLine* ring = vrAsLine(V_Create_record(VR_JOINED_CIRCLE));
  ring->flags |= VR_FLAG_EXTENDED;
  ring->startJunction = ring->endJunction = k;
  V_Link_record(ring);
  for (auto [s, e] : {std::pair{k, m}, std::pair{m, k}}) {
    vrLine* piece = line(s, e, 0, 0, 0, 0, 20, 10, VR_ARC);
    piece->flags |= VR_FLAG_MERGED;
    piece->own.x.owner = ring;
  }
  struct Case {
    const char* name;
    double x, y, aperture;
    int mode;
    int result;
    double fx, fy;
  };
  const Case cases[] = {
      {"free end of the joined line", 12, 11, 5, R2V_SNAP_END, R2V_SNAP_END, 10, 10},
      {"other end", 49, 8, 5, R2V_SNAP_END, R2V_SNAP_END, 50, 10},
      {"cut inside the joined line", 30, 11, 5, R2V_SNAP_END, 0, -1, -1},
      {"the same cut is a junction", 30, 11, 5, R2V_SNAP_JUNCTION, R2V_SNAP_JUNCTION, 30, 10},
      {"a free end is no junction", 12, 11, 5, R2V_SNAP_JUNCTION, 0, -1, -1},
      {"where a ring closes", 80, 41, 5, R2V_SNAP_END, 0, -1, -1},
      {"ring junction", 80, 41, 5, R2V_SNAP_JUNCTION, R2V_SNAP_JUNCTION, 80, 40},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    r2vSnapRecord s = at(t.x, t.y, t.aperture);
    if (t.mode == R2V_SNAP_END) r2vSnapEndPoints(db, &s);
    else r2vSnapJunctions(db, &s);
    EXPECT_EQ(s.result, t.result);
    EXPECT_DOUBLE_EQ(s.found.x, t.fx);
    EXPECT_DOUBLE_EQ(s.found.y, t.fy);
  }
}

TEST_F(SnapSearch, WindowTakesTheLargerDifferenceAndTheNearestWins) {
  vrRecord* end = junction(23, 20);  // 3 pixels from the pick
  vrRecord* far = junction(100, 20);
  line(end, far, 23, 20, 100, 20, 50);
  vrRecord* meet = junction(20, 22);  // 2 pixels, where two joined lines cross
  joined(junction(0, 22), meet, junction(40, 22));
  joined(junction(20, 0), meet, junction(20, 44));
  vrRecord* diagonal = junction(63.9, 63.9);  // 5.5 pixels off on both axes
  line(diagonal, junction(63.9, 100), 63.9, 63.9, 63.9, 100, 30);

  // Both modes share one best distance: the junction is nearer.
  r2vSnapRecord s = at(20, 20, 5);
  r2vSnapEndPoints(db, &s);
  EXPECT_EQ(s.result, R2V_SNAP_END);
  r2vSnapJunctions(db, &s);
  EXPECT_EQ(s.result, R2V_SNAP_JUNCTION);
  EXPECT_DOUBLE_EQ(s.found.x, 20);
  EXPECT_DOUBLE_EQ(s.found.y, 22);
  EXPECT_DOUBLE_EQ(s.bestDistance, 2);

  // A nearer candidate found first keeps its place.
  s = at(22, 20, 5);
  r2vSnapEndPoints(db, &s);
  r2vSnapJunctions(db, &s);
  EXPECT_EQ(s.result, R2V_SNAP_END);
  EXPECT_DOUBLE_EQ(s.found.x, 23);

  // The window is a square: 5.5 pixels diagonally lie inside aperture 5.
  s = at(60, 60, 5);
  r2vSnapEndPoints(db, &s);
  EXPECT_EQ(s.result, R2V_SNAP_END);
  EXPECT_NEAR(s.found.x, 63.9, 1e-3);
  EXPECT_NEAR(s.bestDistance, 3.9 * std::sqrt(2.0), 1e-3);
  s = at(60, 60, std::trunc(3.9));
  r2vSnapEndPoints(db, &s);
  EXPECT_EQ(s.result, 0);
}

TEST_F(SnapSearch, NearestPointOnLinesArcsAndCircles) {
  line(junction(0, 10), junction(100, 10), 0, 10, 100, 10, 100);
  // An arc about (50, 60) of radius 20 from (70, 60) over the top to (30, 60),
  // counter-clockwise as seen on the page.
  vrLine* arc = line(junction(70, 60), junction(30, 60), 70, 60, 30, 60, 60, 10, VR_ARC);
  arc->centreX = px(50), arc->centreY = px(60), arc->shape.radius = px(20);
  vrLine* circle = line(nullptr, nullptr, 160, 60, 160, 60, 120, 10, VR_CIRCLE);
  circle->centreX = px(140), circle->centreY = px(60), circle->shape.radius = px(20);

  struct Case {
    const char* name;
    double x, y, aperture;
    int result;
    double fx, fy;
  };
  const Case cases[] = {
      {"above the line", 50, 6, 5, R2V_SNAP_NEAREST, 50, 10},
      {"distance equal to the aperture", 50, 6, 4, 0, -1, -1},
      {"beyond the line's end", 103, 10, 5, R2V_SNAP_NEAREST, 100, 10},
      {"over the arc's top", 50, 37, 5, R2V_SNAP_NEAREST, 50, 40},
      {"below the arc: its nearer end", 35, 68, 25, R2V_SNAP_NEAREST, 30, 60},
      {"outside the circle", 140, 83, 5, R2V_SNAP_NEAREST, 140, 80},
      {"inside the circle", 157, 60, 5, R2V_SNAP_NEAREST, 160, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r2vSnapRecord s = at(c.x, c.y, c.aperture);
    r2vSnapNearest(db, &s);
    EXPECT_EQ(s.result, c.result);
    EXPECT_NEAR(s.found.x, c.fx, 1e-6);
    EXPECT_NEAR(s.found.y, c.fy, 1e-6);
  }
}

}  // namespace
