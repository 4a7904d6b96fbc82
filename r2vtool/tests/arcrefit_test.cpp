// Arc re-fit: half and quarter arcs between snapped upright and level lines
// take the centre and radius that make those lines their tangents.
#include "cr2vlib/regres.h"
#include "r2vtool/r2vsnap.h"
#include "r2vtool/tests/snaptest.h"

namespace {

using jext::px;

// Builds arcs with a straight line at each end, runs r2vRefitArcs and checks the centre and radius
// left in the arc records. Where an arc should move, its lines lie a few pixels off its ends, and
// the re-fit has to absorb that offset. r2vRefitArcs takes no arguments and works on the shared
// record database, so junctions, lines and arcs must be in place before the call.
class ArcRefit : public snaptest::Database {
 protected:
  vrLine* arc(double cx, double cy, double r, double sx, double sy, double ex, double ey,
              vrRecord* s, vrRecord* e) {
    vrLine* a = vrAsLine(V_Create_record(VR_ARC));
    a->flags |= VR_FLAG_EXTENDED;
    a->ends.x = {px(sx), px(sy), px(ex), px(ey)};
    a->centreX = px(cx);
    a->centreY = px(cy);
    a->shape.radius = px(r);
    a->startJunction = s;
    a->endJunction = e;
    V_Link_record(a);
    // The arc already points to its junctions; these references add the way back, so that a
    // junction leads to both its arc and its line.
    V_Add_topo_ref(s, a);
    V_Add_topo_ref(e, a);
    return a;
  }
  // An upright or level line through (x, y) referenced by the junction.
  vrLine* tangent(vrRecord* j, double x, double y, bool upright) {
    // The line is 80 pixels long and centred on (x, y), which need not be where the junction lies.
    vrLine* l = upright ? jext::line(j, nullptr, x, y - 40, x, y + 40, 80)
                        : jext::line(j, nullptr, x - 40, y, x + 40, y, 80);
    l->shape.d = upright ? vrDirection{0, -32767} : vrDirection{-32767, 0};
    return l;
  }
};

TEST_F(ArcRefit, AHalfCircleCentresBetweenItsUprightLines) {
  vrRecord* s = jext::junction(50, 100);
  vrRecord* e = jext::junction(150, 100);
  tangent(s, 48, 100, true);
  tangent(e, 154, 100, true);
  vrLine* a = arc(100, 100, 50, 50, 100, 150, 100, s, e);
  r2vRefitArcs();
  // The centre falls midway between the uprights, (48 + 154) / 2 = 101, and the radius is half
  // their distance, (154 - 48) / 2 = 53. No level line bears on y, so it stays 100.
  EXPECT_EQ(a->centreX, px(101));
  EXPECT_EQ(a->centreY, px(100));
  EXPECT_EQ(a->shape.radius, px(53));
  ASSERT_NE(a->regres, nullptr);
  EXPECT_EQ(a->regres->count, 32767);
  vrFitCircle fit;
  // The fit comes back in pixels, unlike the record's fields, which hold px() values.
  Regres_fit_circle(a->regres, 0, &fit);
  EXPECT_NEAR(fit.x, 101, 1);
  EXPECT_NEAR(fit.y, 100, 1);
  EXPECT_NEAR(fit.radius, 53, 1);
}

TEST_F(ArcRefit, AQuarterArcTouchesItsUprightAndLevelLines) {
  // From the right of the centre round to above it.
  vrRecord* s = jext::junction(150, 100);
  vrRecord* e = jext::junction(100, 50);
  tangent(s, 152, 120, true);
  tangent(e, 70, 47, false);
  vrLine* a = arc(100, 100, 50, 150, 100, 100, 50, s, e);
  r2vRefitArcs();
  // The radius stays 50 and the centre shifts: 152 - 50 = 102 across, and 47 + 50 = 97 down, as y
  // grows downwards.
  EXPECT_EQ(a->centreX, px(102));
  EXPECT_EQ(a->centreY, px(97));
  EXPECT_EQ(a->shape.radius, px(50));
}

TEST_F(ArcRefit, AQuarterArcEndingOnTheUprightLine) {
  // From below the centre round to its right.
  vrRecord* s = jext::junction(100, 150);
  vrRecord* e = jext::junction(150, 100);
  tangent(s, 100, 148, false);
  tangent(e, 153, 100, true);
  vrLine* a = arc(100, 100, 50, 100, 150, 150, 100, s, e);
  r2vRefitArcs();
  // Here the level line is at the start and below the centre, so the radius is subtracted both
  // times: 153 - 50 = 103 and 148 - 50 = 98.
  EXPECT_EQ(a->centreX, px(103));
  EXPECT_EQ(a->centreY, px(98));
}

TEST_F(ArcRefit, ArcsWithoutTheirLinesOrOwnedStayPut) {
  vrRecord* s = jext::junction(50, 100);
  vrRecord* e = jext::junction(150, 100);
  tangent(s, 48, 100, true);
  tangent(e, 154, 100, false);  // level, not upright
  vrLine* lonely = arc(100, 100, 50, 50, 100, 150, 100, s, e);
  vrRecord* s2 = jext::junction(50, 300);
  vrRecord* e2 = jext::junction(150, 300);
  tangent(s2, 48, 300, true);
  tangent(e2, 154, 300, true);
  vrLine* owned = arc(100, 300, 50, 50, 300, 150, 300, s2, e2);
  // These uprights would move the centre to 101, as for the half circle above; having an owner is
  // what keeps it at 100.
  owned->own.x.owner = lonely;
  // Ends at 45 degrees fall in no class.
  vrRecord* s3 = jext::junction(135, 465);
  vrRecord* e3 = jext::junction(65, 465);
  tangent(s3, 135, 465, true);
  tangent(e3, 65, 465, true);
  vrLine* diagonal = arc(100, 500, 50, 135, 465, 65, 465, s3, e3);
  r2vRefitArcs();
  EXPECT_EQ(lonely->centreX, px(100));
  EXPECT_EQ(owned->centreX, px(100));
  EXPECT_EQ(diagonal->centreX, px(100));
  EXPECT_EQ(lonely->regres, nullptr);
  owned->own.x.owner = nullptr;
}

}  // namespace
