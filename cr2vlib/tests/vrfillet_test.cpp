// Fillets: flat arcs between two lines become arcs when the lines meet at 80
// to 100 degrees, seen from the fillet's end junctions; the geometry of each
// case is built from the corner, the angle and the radius.
#include <gtest/gtest.h>

#include <cmath>

#include "cr2vlib/tests/symbols.h"
#include "cr2vlib/vrsymbol.h"

namespace {

using symtest::P;
using symtest::along;

class Fillets : public symtest::Fixture {};

struct Corner {
  vrLine* arc;
  P centre;
  double radius;
};

// Two lines from the corner V in directions a and b (degrees, image
// coordinates), rounded off by a flat arc of the radius tangent to both. The
// arc runs from start to end by decreasing angle about its centre.
Corner corner(P v, double a, double b, double radius, bool lineAtEnd = true) {
  const double pi = 3.14159265358979323846;
  double between = std::fmod(b - a + 360, 360);
  const double half = (between > 180 ? 360 - between : between) / 2 * pi / 180;
  const double t = radius / std::tan(half);
  const P t1 = along(v, a, t), t2 = along(v, b, t);
  const double bis = std::atan2(std::sin(a * pi / 180) + std::sin(b * pi / 180),
                                std::cos(a * pi / 180) + std::cos(b * pi / 180));
  const P centre = along(v, bis * 180 / pi, radius / std::sin(half));
  const double at1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
  const double at2 = std::atan2(t2.y - centre.y, t2.x - centre.x);
  double sweep = at1 - at2;
  while (sweep < 0) sweep += 2 * pi;
  const bool fromT1 = sweep < pi;
  const P s = fromT1 ? t1 : t2, e = fromT1 ? t2 : t1;
  vrRecord* js = jtest::blob(s.x, s.y);
  vrRecord* je = jtest::blob(e.x, e.y);
  const double sa = fromT1 ? a : b, ea = fromT1 ? b : a;
  symtest::lineFrom(jtest::blob(along(v, sa, 100).x, along(v, sa, 100).y), js,
                    along(v, sa, 100), s, 10);
  if (lineAtEnd)
    symtest::lineFrom(je, jtest::blob(along(v, ea, 100).x, along(v, ea, 100).y), e,
                      along(v, ea, 100), 10);
  vrLine* arc = vrAsLine(V_Create_record(VR_FLATARC));
  arc->startJunction = js;
  arc->endJunction = je;
  V_Set_compact_ends(arc, int32_t(std::lround(s.x)), int32_t(std::lround(s.y)),
                     int32_t(std::lround(e.x)), int32_t(std::lround(e.y)));
  arc->centreX = int32_t(std::lround(centre.x));
  arc->centreY = int32_t(std::lround(centre.y));
  arc->shape.radius = int32_t(std::lround(radius));
  arc->width = 10;
  V_Link_record(arc);
  V_Add_topo_ref(js, arc);
  V_Add_topo_ref(je, arc);
  return {arc, centre, radius};
}

TEST_F(Fillets, FlatArcsBetweenPerpendicularLinesBecomeArcs) {
  struct Case {
    double a, b, radius;
    bool arc;
  } cases[] = {
      {180, 270, 20, true}, {0, 90, 12, true},   {45, 135, 30, true}, {200, 290, 16, true},
      {180, 259, 20, false}, {180, 281, 20, false}, {0, 79, 12, false}, {0, 101, 12, false},
      {180, 225, 20, false}, {0, 180 + 90, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " and " << c.b << " degrees");
    Corner k = corner({1000, 1000}, c.a, c.b, c.radius);
    Mark_right_angle_records();
    EXPECT_EQ(vrType(k.arc), c.arc ? VR_ARC : VR_FLATARC);
    EXPECT_EQ(k.arc->holder, object);
    if (!c.arc) continue;
    EXPECT_EQ(vrAsObject(object)->lists[VR_ARC], k.arc);
    // The fillet keeps the circle it was fitted to: tangent to both lines.
    EXPECT_NEAR(k.arc->centreX, k.centre.x, 0.5);
    EXPECT_NEAR(k.arc->centreY, k.centre.y, 0.5);
    EXPECT_NEAR(k.arc->shape.radius, k.radius, 0.5);
  }
}

// Another line leaves the fillet's start junction in each of twelve
// directions, once or 80 times over (a junction then big enough to have its
// angles read once and searched): the copies change nothing, so the flat arc
// comes out the same both ways, whichever line is met first.
TEST_F(Fillets, ManyLinesAtAJunctionAnswerAsOne) {
  int changed = 0;
  for (int d = 0; d < 360; d += 30) {
    int type[2];
    for (int copies : {1, 80}) {
      TearDown();
      SetUp();
      Corner k = corner({1000, 1000}, 180, 270, 20);
      vrRecord* js = k.arc->startJunction;
      const P s{double(k.arc->ends.c.startX), double(k.arc->ends.c.startY)};
      for (int c = 0; c < copies; ++c) {
        const P far = along(s, d, 60);
        symtest::lineFrom(js, jtest::blob(far.x, far.y), s, far, 10);
      }
      Mark_right_angle_records();
      type[copies == 1 ? 0 : 1] = vrType(k.arc);
    }
    EXPECT_EQ(type[0], type[1]) << d << " degrees";
    changed += type[0] != VR_ARC;
  }
  EXPECT_GT(changed, 0) << "no direction was met before the fillet's own line";
}

TEST_F(Fillets, NoLineAtOneEndKeepsTheFlatArc) {
  Corner k = corner({1000, 1000}, 180, 270, 20, false);
  Mark_right_angle_records();
  EXPECT_EQ(vrType(k.arc), VR_FLATARC);
}

TEST_F(Fillets, MergedFlatArcsAreLeft) {
  Corner k = corner({1000, 1000}, 180, 270, 20);
  k.arc->flags |= VR_FLAG_MERGED;
  Mark_right_angle_records();
  EXPECT_EQ(vrType(k.arc), VR_FLATARC);
}

// A fillet in a second object goes to that object's arc list, and the current
// object stays the one installed.
TEST_F(Fillets, ARetypedArcStaysInItsObject) {
  vrRecord* second = V_Create_object();
  V_Set_current_object(second);
  Corner k = corner({1000, 1000}, 180, 270, 20);
  V_Set_current_object(object);
  Mark_right_angle_records();
  EXPECT_EQ(vrType(k.arc), VR_ARC);
  EXPECT_EQ(k.arc->holder, second);
  EXPECT_EQ(vrAsObject(second)->lists[VR_ARC], k.arc);
  EXPECT_EQ(V_Get_current_object(), object);
}

}  // namespace
