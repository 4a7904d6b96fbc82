// Integer geometry: worked examples, degenerate input and wide coordinates.
#include "cr2vlib/intgeom.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Checks the integer geometry functions against results worked out by hand, plus one randomized
// comparison with floating point. The plain tests pass bare points; those on RecordGeometry build
// records, because the functions they call choose their formula by record type. Return codes
// matter as much as values: 0 means no answer, while VR_OUT_OF_RANGE still comes with a computed
// point. Several outputs are preset to odd values to show that a call without an answer leaves
// them alone.
TEST(UnitDirection, Examples) {
  // Components are scaled to 32767 and cut, not rounded: (5, 5) is 23169.8 and gives 23169. The
  // small component of (1000, 1) is 32.8 exactly but 31 is expected, so do not count on the last
  // unit. The most negative int32_t has no positive counterpart in 32 bits, which makes it the
  // case to keep when the arithmetic changes.
  const struct {
    int32_t dx, dy;
    int16_t ux, uy;
  } cases[] = {{0, 0, 0, 0},          {5, 5, 23169, 23169},   {-5, 5, -23169, 23169},
               {1, 0, 32767, 0},      {0, -7, 0, -32767},     {3, 4, 19660, 26213},
               {-3, 4, -19660, 26213}, {1000, 1, 32766, 31},  {-2147483647 - 1, 1, -32767, 0},
               {INT32_MAX, INT32_MAX, 23169, 23169}};
  for (const auto& c : cases) {
    int16_t ux, uy;
    Unit_direction_vector(c.dx, c.dy, &ux, &uy);
    EXPECT_EQ(ux, c.ux) << c.dx << "," << c.dy;
    EXPECT_EQ(uy, c.uy) << c.dx << "," << c.dy;
  }
}

TEST(Projection, FootTruncatesTowardZero) {
  vrPoint foot;
  EXPECT_EQ(Foot_on_line({27, 0}, {0, 0}, 2, 1, &foot), VR_IN_RANGE);
  EXPECT_EQ(foot.x, 21);  // 21.6
  EXPECT_EQ(foot.y, 10);  // 10.8
  // The negative side tells truncation from rounding down: -21.6 must give -21, not -22. The foot
  // is written although it is out of range.
  EXPECT_EQ(Foot_on_line({-27, 0}, {0, 0}, 2, 1, &foot), VR_OUT_OF_RANGE);
  EXPECT_EQ(foot.x, -21);
  EXPECT_EQ(foot.y, -10);
}

TEST(Projection, ZeroDirectionGivesTheSupportingPoint) {
  vrPoint foot;
  EXPECT_EQ(Foot_on_line({50, 60}, {7, 8}, 0, 0, &foot), VR_IN_RANGE);
  EXPECT_EQ(foot.x, 7);
  EXPECT_EQ(foot.y, 8);
  // Without a direction the distance is taken to the supporting point: 9 + 16 = 25.
  EXPECT_DOUBLE_EQ(Sqr_dist_point_line2p({3, 4}, {0, 0}, {0, 0}), 25.0);
  EXPECT_DOUBLE_EQ(Sqr_dist_point_line({3, 4}, {0, 0}, 0, 0), 25.0);
}

TEST(Intersection, ParallelRoundingAndRange) {
  vrPoint out{99, 99};
  // Parallel and coincident lines both count as having no intersection, and out keeps its 99.
  EXPECT_EQ(Intersect_lines({0, 0}, {1, 1}, {0, 5}, {2, 7}, &out), 0);
  EXPECT_EQ(Intersect_lines({0, 0}, {1, 1}, {0, 0}, {3, 3}, &out), 0);
  EXPECT_EQ(out.x, 99);
  // The lines meet at (10.5, 10.5), and halves go away from zero, to 11 here and to -11 below.
  // Foot_on_line truncates instead, so the two must not be swapped.
  EXPECT_EQ(Intersect_lines({0, 0}, {1, 1}, {21, 0}, {0, 21}, &out), VR_IN_RANGE);
  EXPECT_EQ(out.x, 11);
  EXPECT_EQ(out.y, 11);
  EXPECT_EQ(Intersect_lines({0, 0}, {1, 1}, {-21, 0}, {0, -21}, &out), VR_OUT_OF_RANGE);
  EXPECT_EQ(out.x, -11);
  EXPECT_EQ(Intersect_lines({0, 0}, {1, 0}, {-3, 0}, {-3, 5}, &out), VR_OUT_OF_RANGE);
  EXPECT_EQ(out.x, -3);
  EXPECT_EQ(out.y, 0);
  // The crossing is at (0, 67107841): far out, but it must not be mistaken for the parallel case.
  EXPECT_EQ(Intersect_lines({0, 67107841}, {1, 67107841}, {0, 0}, {0, 1}, &out),
            VR_OUT_OF_RANGE);
}

TEST(Circle, NearestPointAndDistance) {
  vrPoint out{5, 5};
  // From the centre every point of the circle is equally near, so there is no nearest one, yet the
  // distance is still defined as the radius: 4 * 4 = 16.
  EXPECT_EQ(Nearest_point_on_circle({10, 10}, {10, 10}, 4, &out), 0);
  EXPECT_EQ(out.x, 5);
  EXPECT_DOUBLE_EQ(Sqr_dist_point_circle({10, 10}, {10, 10}, 4), 16.0);
  EXPECT_EQ(Nearest_point_on_circle({20, 10}, {10, 10}, 4, &out), VR_IN_RANGE);
  EXPECT_EQ(out.x, 14);
  EXPECT_EQ(out.y, 10);
  EXPECT_DOUBLE_EQ(Sqr_dist_point_circle({20, 10}, {10, 10}, 4), 36.0);
}

TEST(Predicates, FartherCrossAngle) {
  // Both comparisons are strict: 25 against 26 is farther, 25 against 25 is not.
  EXPECT_EQ(Is_farther({0, 0}, {3, 4}, {5, 1}), 1);
  EXPECT_EQ(Is_farther({0, 0}, {3, 4}, {5, 0}), 0);
  EXPECT_EQ(Cross_positive({1, 0}, {0, 0}, {0, 1}), 1);
  EXPECT_EQ(Cross_positive({0, 1}, {0, 0}, {1, 0}), 0);
  // The box corners come in any order and its edges belong to it.
  EXPECT_EQ(Point_in_box({5, 5}, {10, 0}, {0, 5}), 1);
  EXPECT_EQ(Point_in_box({5, 6}, {10, 0}, {0, 5}), 0);
  // Equal directions give a full turn rather than 0; 0 is kept for a vector without length.
  // Swapping the vectors gives the rest of the turn, as the last two lines show.
  EXPECT_EQ(Angle_between_vectors({0, 0}, {2, 0}, {5, 0}), 6.2831855f);
  EXPECT_EQ(Angle_between_vectors({0, 0}, {0, 0}, {5, 0}), 0.0f);
  EXPECT_FLOAT_EQ(Angle_between_vectors({0, 0}, {0, 3}, {5, 0}), float(M_PI / 2));
  EXPECT_FLOAT_EQ(Angle_between_vectors({0, 0}, {5, 0}, {0, 3}), float(3 * M_PI / 2));
}

TEST(ThreePoints, CircleThroughThem) {
  vrPoint c{7, 7};
  int32_t r = 7;
  EXPECT_EQ(Circle_through_3_points({1, 0}, {0, 1}, {-1, 0}, &c, &r), 1);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(r, 1);
  // Preset again, to show that three collinear points leave the centre as it was.
  c = {7, 7};
  EXPECT_EQ(Circle_through_3_points({0, 0}, {5, 5}, {9, 9}, &c, &r), 0);
  EXPECT_EQ(c.x, 7);
}

TEST(ThreePoints, WideSpreadsStayExact) {
  // Points thousands of pixels apart, where 32-bit products wrap; checked
  // against the circumcentre in long double.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> coord(0, 60000);
  for (int i = 0; i < 500; ++i) {
    vrPoint p[3];
    for (auto& q : p) q = {coord(rng), coord(rng)};
    long double ax = p[0].x, ay = p[0].y, bx = p[1].x, by = p[1].y, cx = p[2].x, cy = p[2].y;
    long double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    // d is four times the triangle's signed area. Nearly collinear points make it small, and
    // dividing by it would magnify the error beyond the tolerance of one pixel.
    if (std::fabs(d) < 1e6) continue;
    long double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                      (cx * cx + cy * cy) * (ay - by)) / d;
    long double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                      (cx * cx + cy * cy) * (bx - ax)) / d;
    // Such a centre comes too close to the limit of the int32_t result.
    if (std::fabs(ux) > 2e9 || std::fabs(uy) > 2e9) continue;
    vrPoint c;
    int32_t r;
    ASSERT_EQ(Circle_through_3_points(p[0], p[1], p[2], &c, &r), 1);
    EXPECT_NEAR(c.x, double(ux), 1.0);
    EXPECT_NEAR(c.y, double(uy), 1.0);
    // Measured from the rounded centre that was returned, so its rounding is not counted against
    // the radius.
    long double rr = std::hypot(cx - c.x, cy - c.y);
    EXPECT_NEAR(r, double(rr), 1.0);
  }
}

class RecordGeometry : public vrtest::WithMemory {
 protected:
  // Sets type and compact ends only; each test fills in the centre and shape its function reads.
  vrLine* record(uint16_t type, int sx, int sy, int ex, int ey) {
    vrLine* l = vrAsLine(V_Create_record(type));
    V_Set_compact_ends(l, sx, sy, ex, ey);
    return l;
  }
};

TEST_F(RecordGeometry, ArcSector) {
  vrLine* arc = record(VR_ARC, 1, 0, 0, 1);
  arc->shape.radius = 1;
  // The arc runs from (1, 0) to (0, 1) the long way, through (-1, -1), so the quarter holding (1,
  // 1) is outside. The bounding ray and the centre count as inside.
  EXPECT_EQ(Point_in_arc_sector({1, 1}, arc), 0);
  EXPECT_EQ(Point_in_arc_sector({-1, -1}, arc), 1);
  EXPECT_EQ(Point_in_arc_sector({1, 0}, arc), 1);
  EXPECT_EQ(Point_in_arc_sector({0, 0}, arc), 1);
  EXPECT_EQ(Point_in_record_extent({1, 1}, arc), 0);
}

TEST_F(RecordGeometry, ExtentsAndDistancesByType) {
  vrLine* circle = record(VR_CIRCLE, 0, 0, 0, 0);
  circle->centreX = 10;
  circle->centreY = 10;
  circle->shape.radius = 5;
  // A full circle has no ends, so any point is within its extent, however far away.
  EXPECT_EQ(Point_in_record_extent({500, 500}, circle), 1);
  EXPECT_DOUBLE_EQ(Sqr_dist_point_record({10, 25}, circle), 100.0);
  vrPoint foot;
  EXPECT_EQ(Foot_on_record({10, 25}, circle, &foot), VR_IN_RANGE);
  EXPECT_EQ(foot.y, 15);
  EXPECT_EQ(Foot_on_record({10, 10}, circle, &foot), 0);
  vrRecord* curve = V_Create_record(VR_CURVE);
  EXPECT_EQ(Point_in_record_extent({0, 0}, curve), 0);
  // A curve has no distance here; DBL_MAX keeps it from winning a search for the nearest record.
  EXPECT_EQ(Sqr_dist_point_record({0, 0}, curve), DBL_MAX);
  EXPECT_EQ(Foot_on_record({0, 0}, curve, &foot), 0);

  vrLine* line = record(VR_LINE, 2, 2, 12, 2);
  line->centreX = 7;
  line->centreY = 2;
  line->shape.d = {32767, 0};
  EXPECT_EQ(Point_in_line_extent({5, 2}, line), 1);
  // One pixel beside the line is already outside: the extent test wants the point on the line as
  // well as between the ends.
  EXPECT_EQ(Point_in_line_extent({5, 3}, line), 0);
  EXPECT_EQ(Point_in_line_extent({13, 2}, line), 0);
  EXPECT_DOUBLE_EQ(Sqr_dist_point_record({5, 9}, line), 49.0);
  line->regres = V_Create_regres();
  line->regres->count = 300;
  EXPECT_DOUBLE_EQ(Squared_point_count(line), 90000.0);
}

TEST_F(RecordGeometry, FlatArcsAreMeasuredAlongTheirChord) {
  vrLine* flat = record(VR_FLATARC, 0, 10, 20, 10);
  flat->centreX = 10;
  flat->centreY = 5000;
  flat->shape.radius = 4990;
  // The chord lies on y = 10, so the distance is 3 * 3 = 9; measured to the circle itself it would
  // be about 8.995, which the exact comparison would catch.
  EXPECT_DOUBLE_EQ(Sqr_dist_point_record({7, 13}, flat), 9.0);
  vrPoint foot;
  EXPECT_EQ(Foot_on_record({7, 13}, flat, &foot), VR_IN_RANGE);
  EXPECT_EQ(foot.x, 7);
  EXPECT_EQ(foot.y, 10);
  EXPECT_EQ(Point_in_record_extent({20, 10}, flat), 1);
  EXPECT_EQ(Point_in_record_extent({21, 10}, flat), 0);
}

TEST_F(RecordGeometry, ExtendedLinesOverlap) {
  vrLine* a = record(VR_LINE, 0, 0, 10, 0);
  vrLine* b = record(VR_LINE, 8, 0, 20, 0);
  vrLine* c = record(VR_LINE, 30, 0, 40, 0);
  for (vrLine* l : {a, b, c}) {
    // The midpoint is read from the compact ends, so it has to be taken before the conversion
    // changes their form.
    l->centreX = (l->ends.c.startX + l->ends.c.endX) / 2;
    l->shape.d = {32767, 0};
    V_Convert_to_extended(l);
  }
  EXPECT_EQ(Lines_overlap(a, b), 1);
  EXPECT_EQ(Lines_overlap(a, c), 0);
}

TEST(CoordinateUnit, SetAndRead) {
  Set_coordinate_unit(1024);
  EXPECT_EQ(Get_coordinate_unit(), 1024);
  // The unit outlives the test, so it is put back to 1 for whatever runs next.
  Set_coordinate_unit(1);
  EXPECT_EQ(Get_coordinate_unit(), 1);
}

}  // namespace
