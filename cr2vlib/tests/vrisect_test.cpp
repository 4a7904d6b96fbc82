// Intersections and meeting points of lines and circles against values built
// analytically (points placed on both figures first), degenerate figures, the
// junction's choice between two crossings, crossovers and angle codes.
#include "cr2vlib/vrisect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Q15 {
  int16_t x, y;
};
Q15 q15(double angle) {
  return {int16_t(std::lround(32767 * std::cos(angle))),
          int16_t(std::lround(32767 * std::sin(angle)))};
}

double dist(vrPoint p, double x, double y) { return std::hypot(p.x - x, p.y - y); }

class Intersections : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    Set_coordinate_unit(1024);
    V_End_selection();
    V_Set_root(nullptr);
    object = V_Create_object();
    V_Set_current_object(object);
  }
  void TearDown() override {
    Set_coordinate_unit(1);
    WithMemory::TearDown();
  }
  vrRecord* junction(vrPoint c) {
    vrRecord* j = V_Create_record(VR_BLOB);
    j->flags |= VR_FLAG_EXTENDED;
    vrAsJunction(j)->centreX = c.x;
    vrAsJunction(j)->centreY = c.y;
    V_Link_record(j);
    return j;
  }
  vrLine* line(vrPoint s, vrPoint e, uint16_t type = VR_LINE) {
    vrLine* l = vrAsLine(V_Create_record(type));
    l->flags |= VR_FLAG_EXTENDED;
    l->ends.x = {s.x, s.y, e.x, e.y};
    l->centreX = int32_t((int64_t(s.x) + e.x) / 2);
    l->centreY = int32_t((int64_t(s.y) + e.y) / 2);
    Unit_direction_vector(s.x - e.x, s.y - e.y, &l->shape.d.dirX, &l->shape.d.dirY);
    V_Link_record(l);
    return l;
  }
  vrLine* circle(vrPoint c, int32_t r, uint16_t type = VR_CIRCLE) {
    vrLine* l = vrAsLine(V_Create_record(type));
    l->flags |= VR_FLAG_EXTENDED;
    l->ends.x = {c.x + r, c.y, c.x + r, c.y};
    l->centreX = c.x;
    l->centreY = c.y;
    l->shape.radius = r;
    V_Link_record(l);
    return l;
  }
  vrRecord* object = nullptr;
};

// Lines placed through a common integer point with integer steps along
// their own Q15 directions cross exactly there.
TEST_F(Intersections, SeededLineCrossingsAreExact) {
  std::mt19937 rng(81);
  std::uniform_real_distribution<double> angle(0, 2 * kPi), place(2e6, 60e6);
  std::uniform_int_distribution<int> steps(-60, 60);
  for (int i = 0; i < 500; ++i) {
    vrPoint x{int32_t(place(rng)), int32_t(place(rng))};
    double a1 = angle(rng);
    double a2 = a1 + (0.2 + std::fmod(angle(rng), kPi - 0.4));
    Q15 d1 = q15(a1), d2 = q15(a2);
    int k1 = steps(rng), k2 = steps(rng);
    vrPoint m1{x.x + k1 * d1.x, x.y + k1 * d1.y}, m2{x.x + k2 * d2.x, x.y + k2 * d2.y};
    vrPoint got;
    ASSERT_EQ(line_line_intersect(m1, d1.x, d1.y, m2, d2.x, d2.y, &got), VR_ISECT_ONE_IN);
    EXPECT_EQ(got.x, x.x);
    EXPECT_EQ(got.y, x.y);
  }
}

TEST_F(Intersections, LineCrossingsOutsideTheBoxOrThe32BitRange) {
  vrPoint got;
  EXPECT_EQ(line_line_intersect({0, 0}, 32767, 0, {-5000, 100}, 0, 32767, &got), VR_ISECT_ONE_OUT);
  EXPECT_EQ(got.x, -5000);
  EXPECT_EQ(got.y, 0);
  // Nearly parallel lines far apart cross beyond 32 bits.
  EXPECT_EQ(line_line_intersect({0, 0}, 32767, 0, {0, 60000000}, 32767, 1, &got), VR_ISECT_NONE);
}

TEST_F(Intersections, ParallelAndZeroDirectionsHaveNoCrossing) {
  vrPoint got{7, 7};
  struct Case {
    vrPoint m1;
    Q15 d1;
    vrPoint m2;
    Q15 d2;
  } cases[] = {
      {{0, 0}, {32767, 0}, {0, 4096}, {32767, 0}},
      {{0, 0}, {23169, 23169}, {4096, 0}, {-23169, -23169}},
      {{100, 100}, {0, 0}, {4096, 0}, {0, 32767}},
      {{100, 100}, {0, 0}, {4096, 0}, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(line_line_intersect(c.m1, c.d1.x, c.d1.y, c.m2, c.d2.x, c.d2.y, &got), VR_ISECT_NONE);
  // Parallel lines meet halfway between their supporting points, along the first.
  int16_t dx, dy;
  ASSERT_EQ(line_line_meet({1000, 2001}, 32767, 0, {3000, 5000}, -32767, 0, &got, &dx, &dy), 1);
  EXPECT_EQ(got.x, 2000);
  EXPECT_EQ(got.y, 3500);
  EXPECT_EQ(dx, 32767);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(line_line_meet({0, 0}, 0, 0, {5, 5}, 0, 0, &got, &dx, &dy), 0);
}

TEST_F(Intersections, CrossingLinesMeetAtTheirCrossing) {
  // A horizontal line through (0, 20480) and a diagonal through (10240, 0)
  // cross at (30720, 20480); the feet of each supporting point on the other
  // line are (10240, 20480) and (15360, 5120), their midpoint (12800, 12800).
  vrPoint got;
  int16_t dx, dy, ex, ey;
  ASSERT_EQ(line_line_meet({0, 20480}, 32767, 0, {10240, 0}, 23169, 23169, &got, &dx, &dy), 1);
  EXPECT_EQ(got.x, 30720);
  EXPECT_EQ(got.y, 20480);
  Unit_direction_vector(30720 - 12800, 20480 - 12800, &ex, &ey);
  EXPECT_EQ(dx, ex);
  EXPECT_EQ(dy, ey);
  // Perpendicular lines: both feet are the crossing itself, no direction.
  EXPECT_EQ(line_line_meet({0, 20480}, 32767, 0, {10240, 0}, 0, 32767, &got, &dx, &dy), 0);
}

TEST_F(Intersections, SeededLineCircleCrossings) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> angle(0, 2 * kPi), place(20e6, 40e6), radius(2e5, 5e6);
  for (int i = 0; i < 400; ++i) {
    double cx = place(rng), cy = place(rng), r = radius(rng);
    double t1 = angle(rng), t2 = t1 + 0.3 + std::fmod(angle(rng), 2 * kPi - 0.6);
    double ax = cx + r * std::cos(t1), ay = cy + r * std::sin(t1);
    double bx = cx + r * std::cos(t2), by = cy + r * std::sin(t2);
    vrPoint m{int32_t(std::lround(ax)), int32_t(std::lround(ay))};
    int16_t dx, dy;
    Unit_direction_vector(int32_t(std::lround(bx - ax)), int32_t(std::lround(by - ay)), &dx, &dy);
    vrPoint out[2];
    int32_t ri = int32_t(std::lround(r));
    ASSERT_EQ(line_circle_intersect(m, dx, dy, {int32_t(std::lround(cx)), int32_t(std::lround(cy))},
                                    ri, out),
              VR_ISECT_TWO_IN);
    // The crossing behind the supporting point comes first: it is A itself.
    // The other lies on the circle and on the line of the rounded direction.
    vrPoint ci{int32_t(std::lround(cx)), int32_t(std::lround(cy))};
    auto onBoth = [&](vrPoint p) {
      double across = (double(p.x) - m.x) * dy - (double(p.y) - m.y) * dx;
      EXPECT_LE(std::fabs(across) / std::hypot(dx, dy), 1.0) << i;
      EXPECT_LE(std::fabs(std::sqrt(Sqr_dist_points(p, ci)) - ri), 1.5) << i;
    };
    // A grazing chord moves the crossings along the circle by 1/sin of its slant.
    double near = 3 / std::max(std::fabs(std::sin((t2 - t1) / 2)), 0.05);
    EXPECT_LE(dist(out[0], ax, ay), near) << i;
    onBoth(out[0]);
    onBoth(out[1]);
    vrPoint two[2];
    ASSERT_EQ(line_circle_intersect_2p({int32_t(std::lround(cx)), int32_t(std::lround(cy))}, ri, m,
                                       {int32_t(std::lround(bx)), int32_t(std::lround(by))}, two),
              VR_ISECT_TWO_IN);
    EXPECT_LE(dist(two[0], ax, ay), near) << i;
    EXPECT_LE(std::fabs(std::sqrt(Sqr_dist_points(two[1], ci)) - ri), 1.5) << i;
  }
}

TEST_F(Intersections, LineCircleTouchingMissingAndDegenerate) {
  vrPoint out[2];
  vrPoint c{10240, 10240};
  // Tangent within one unit of 1024: one point, the foot.
  EXPECT_EQ(line_circle_intersect({0, 15360 + 700}, 32767, 0, c, 5120, out), VR_ISECT_ONE_IN);
  EXPECT_EQ(out[0].x, 10240);
  EXPECT_EQ(out[0].y, 16060);
  EXPECT_EQ(line_circle_intersect({0, 15360 + 2000}, 32767, 0, c, 5120, out), VR_ISECT_NONE);
  EXPECT_EQ(line_circle_intersect({0, 10240}, 0, 0, c, 5120, out), VR_ISECT_NONE);
  EXPECT_EQ(line_circle_intersect_2p(c, 5120, {3, 3}, {3, 3}, out), VR_ISECT_NONE);
  // Crossings beyond the box: the one inside is delivered first by the two-point form.
  EXPECT_EQ(line_circle_intersect({-100000, -2048}, 32767, 0, {0, 0}, 4096, out), VR_ISECT_TWO_OUT);
  EXPECT_EQ(line_circle_intersect({-100000, 2048}, 32767, 0, {0, 0}, 4096, out),
            VR_ISECT_TWO_ONE_OUT);
  EXPECT_EQ(line_circle_intersect_2p({0, 2048}, 4096, {50000, 2048}, {0, 2048}, out),
            VR_ISECT_TWO_ONE_OUT);
  EXPECT_GE(out[0].x, 0);
  EXPECT_LT(out[1].x, 0);
}

TEST_F(Intersections, SeededCircleCircleCrossings) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> place(20e6, 40e6), radius(5e4, 4e6), unit(0, 1);
  for (int i = 0; i < 400; ++i) {
    double x1 = place(rng), y1 = place(rng), r1 = radius(rng), r2 = radius(rng);
    double lo = std::fabs(r1 - r2) + 5000, hi = r1 + r2 - 5000;
    double d = lo + (hi - lo) * unit(rng), phi = 2 * kPi * unit(rng);
    double x2 = x1 + d * std::cos(phi), y2 = y1 + d * std::sin(phi);
    // The crossings by the law of cosines, seen from the first centre.
    double alpha = std::acos((r1 * r1 + d * d - r2 * r2) / (2 * r1 * d));
    vrPoint c1{int32_t(std::lround(x1)), int32_t(std::lround(y1))};
    vrPoint c2{int32_t(std::lround(x2)), int32_t(std::lround(y2))};
    vrPoint out[2];
    ASSERT_EQ(
        circle_circle_intersect(c1, int32_t(std::lround(r1)), c2, int32_t(std::lround(r2)), out),
        VR_ISECT_TWO_IN);
    double px = x1 + r1 * std::cos(phi + alpha), py = y1 + r1 * std::sin(phi + alpha);
    double qx = x1 + r1 * std::cos(phi - alpha), qy = y1 + r1 * std::sin(phi - alpha);
    // Integer centres and radii move the crossings by a few units when the
    // circles cut at a shallow angle.
    double cosCut = (r1 * r1 + r2 * r2 - d * d) / (2 * r1 * r2);
    double tol = 3 / std::max(std::sqrt(1 - cosCut * cosCut), 1e-3);
    double direct = std::max(dist(out[0], px, py), dist(out[1], qx, qy));
    double swapped = std::max(dist(out[0], qx, qy), dist(out[1], px, py));
    EXPECT_LE(std::min(direct, swapped), tol) << i;
    // The first point lies left of the way from the second centre to the
    // first (x right, y up), so the step from it to the second turns left of
    // the way from the first centre to the second.
    double side = (double(c2.x) - c1.x) * (out[1].y - out[0].y) -
                  (double(c2.y) - c1.y) * (out[1].x - out[0].x);
    EXPECT_GT(side, 0) << i;
  }
}

TEST_F(Intersections, CircleCircleTouchingNestedAndConcentric) {
  vrPoint out[2];
  // Outer touching, 500 units apart: one point on the larger circle.
  EXPECT_EQ(circle_circle_intersect({20480, 20480}, 10240, {20480 + 10240 + 5120 + 500, 20480},
                                    5120, out),
            VR_ISECT_ONE_IN);
  EXPECT_EQ(out[0].x, 30720);
  EXPECT_EQ(out[0].y, 20480);
  EXPECT_EQ(circle_circle_intersect({20480, 20480}, 10240, {20480 + 20000, 20480}, 5120, out),
            VR_ISECT_NONE);
  EXPECT_EQ(circle_circle_intersect({20480, 20480}, 10240, {20480 + 100, 20480}, 2048, out),
            VR_ISECT_NONE);
  EXPECT_EQ(circle_circle_intersect({20480, 20480}, 10240, {20480, 20480}, 10240, out),
            VR_ISECT_NONE);
  EXPECT_EQ(circle_circle_intersect({20480, 20480}, 10240, {20480, 20480}, 10000, out),
            VR_ISECT_NONE);
}

TEST_F(Intersections, CircleMeetingPoints) {
  vrPoint p;
  int16_t dx, dy;
  // Apart: halfway between the facing points (30720 and 40960).
  ASSERT_EQ(circle_circle_meet({20480, 20480}, 10240, {51200, 20480}, 10240, &p, &dx, &dy), 1);
  EXPECT_EQ(p.x, 35840);
  EXPECT_EQ(p.y, 20480);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 32767);
  // Cutting: where the common chord crosses the line of the centres.
  ASSERT_EQ(circle_circle_meet({20480, 20480}, 10240, {30720, 20480}, 10240, &p, &dx, &dy), 1);
  EXPECT_NEAR(p.x, 25600, 1);
  EXPECT_NEAR(p.y, 20480, 1);
  // One inside the other: no meeting point.
  EXPECT_EQ(circle_circle_meet({20480, 20480}, 10240, {20480, 20480}, 2048, &p, &dx, &dy), 0);
  // A line meets a circle halfway between the line's foot and the circle.
  ASSERT_EQ(line_circle_meet({0, 40960}, 32767, 0, {20480, 20480}, 10240, &p, &dx, &dy), 1);
  EXPECT_EQ(p.x, 20480);
  EXPECT_EQ(p.y, 35840);
  // A line through the centre has no nearest point: the failure path.
  EXPECT_EQ(line_circle_meet({0, 20480}, 32767, 0, {20480, 20480}, 10240, &p, &dx, &dy), 0);
  EXPECT_EQ(line_circle_meet({0, 20480}, 0, 0, {20480, 20480}, 10240, &p, &dx, &dy), 0);
  // Beyond the box's left border the point is pulled back along the line:
  // the foot (-20480, -20480) and the circle's point (-40236, -724) meet at
  // (-30358, -10602), which moves along the diagonal to x = 0.
  ASSERT_EQ(line_circle_meet({0, 0}, 23169, 23169, {-40960, 0}, 1024, &p, &dx, &dy), 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_NEAR(p.y, 19756, 1);
}

TEST_F(Intersections, AngleCodes) {
  EXPECT_EQ(angle_code({100, 100}, {100, 50}), 1610612739);
  EXPECT_EQ(angle_code({100, 100}, {100, 150}), 536870926);
  EXPECT_EQ(angle_code({100, 100}, {100, 100}), 536870926);
  EXPECT_EQ(angle_code({100, 100}, {200, 100}), 0);
  EXPECT_NEAR(angle_code({100, 100}, {0, 100}), 1073741823, 64);
  // Shallow directions below the axis round to 2 pi in single precision;
  // their codes stay below a full turn (they used to overflow).
  for (int32_t dx : {40'000'000, 2'000'000'000})
    EXPECT_EQ(angle_code({0, 0}, {dx, -1}), 2147483646) << dx;
  EXPECT_NEAR(point_angle({0, 0}, {10, -10}), 7 * kPi / 4, 1e-6);
  EXPECT_NEAR(point_angle({0, 0}, {-10, 10}), 3 * kPi / 4, 1e-6);
}

TEST_F(Intersections, TheJunctionChoosesBetweenTwoCrossings) {
  // A line from (0, 20480) to (40960, 20480) crosses a circle of radius
  // 10240 about (20480, 20480) at x 10240 and 30720.
  vrRecord* j0 = junction({0, 20480});
  vrRecord* j1 = junction({40960, 20480});
  vrLine* l = line({0, 20480}, {40960, 20480});
  vrLine* c = circle({20480, 20480}, 10240);
  struct Case {
    vrRecord* start;
    vrRecord* end;
    vrRecord* at;
    int32_t x;
  } cases[] = {
      {j0, j1, j0, 10240},            // J the start only
      {j0, j1, j1, 30720},            // J the end only
      {nullptr, nullptr, j0, 10240},  // neither: nearer J's centre
      {nullptr, nullptr, j1, 30720},
  };
  for (const Case& k : cases) {
    l->startJunction = k.start;
    l->endJunction = k.end;
    vrPoint p;
    EXPECT_EQ(record_intersect(k.at, l, c, &p), 1);
    EXPECT_EQ(p.x, k.x);
    EXPECT_EQ(p.y, 20480);
    EXPECT_EQ(record_intersect(k.at, c, l, &p), 1);  // the full circle is never the reference
    EXPECT_EQ(p.x, k.x);
  }
  // Two straight records: a single crossing, result 1; a straight and a
  // tangent circle: a single point with a circular record, result 2.
  vrLine* v = line({20480, 0}, {20480, 40960});
  vrPoint p;
  EXPECT_EQ(record_intersect(j0, l, v, &p), 1);
  EXPECT_EQ(p.x, 20480);
  vrLine* tangent = line({0, 30720}, {40960, 30720});
  EXPECT_EQ(record_intersect(j0, tangent, c, &p), 2);
  EXPECT_EQ(p.y, 30720);
  // Records of other kinds give nothing.
  EXPECT_EQ(record_intersect(j0, j0, c, &p), 0);
}

TEST_F(Intersections, FlatArcsAreTakenAlongTheirChord) {
  vrRecord* j = junction({0, 0});
  vrLine* flat = line({0, 10240}, {40960, 10240}, VR_FLATARC);
  flat->shape.radius = 99999999;  // what a flat arc keeps there
  vrLine* v = line({20480, 0}, {20480, 40960});
  vrPoint p;
  ASSERT_EQ(record_intersect(j, flat, v, &p), 1);
  EXPECT_EQ(p.x, 20480);
  EXPECT_EQ(p.y, 10240);
  // A flat arc whose ends coincide has no chord: nothing meets or crosses it.
  vrLine* dot = line({5000, 5000}, {5000, 5000}, VR_FLATARC);
  int16_t dx, dy;
  EXPECT_EQ(record_intersect(j, dot, v, &p), 0);
  EXPECT_EQ(record_meet_point(dot, v, &p, &dx, &dy), 0);
  vrLine* zero = line({7000, 7000}, {7000, 7000});
  EXPECT_EQ(record_intersect(j, zero, v, &p), 0);
}

TEST_F(Intersections, NearestEndsAndJunctions) {
  vrRecord* a = junction({0, 0});
  vrRecord* b = junction({20480, 0});
  vrLine* l = line({0, 0}, {20480, 0});
  l->startJunction = a;
  l->endJunction = b;
  EXPECT_EQ(nearer_junction({10240, 0}, l), b);  // halfway: the end junction
  EXPECT_EQ(nearer_junction({10239, 0}, l), a);
  EXPECT_EQ(nearer_end_point({10240, 5}, l).x, 20480);
  EXPECT_EQ(nearer_end_point({10239, 5}, l).x, 0);
  EXPECT_EQ(nearest_end_dist_sq({3, 4}, l), 25.0);
  EXPECT_EQ(end_dist_sq({20480, 3}, l, b), 9.0);
  EXPECT_EQ(end_dist_sq({20480, 3}, l, a), 20480.0 * 20480 + 9);
}

TEST_F(Intersections, CrossoversReportThePartHit) {
  vrRecord* j = junction({20480, 20480});
  vrLine* link1 = line({0, 0}, {10240, 10240});
  vrLine* intvec = line({10240, 10240}, {30720, 30720});
  vrLine* link2 = line({30720, 30720}, {40960, 40960});
  auto* x = vrAsCrossover(V_Create_record(VR_CROSSOVER));
  x->link1 = link1;
  x->intvec = intvec;
  x->link2 = link2;
  vrLine* across = line({0, 40960}, {40960, 0});    // crosses at (20480, 20480), inside intvec
  vrLine* low = line({0, 10240}, {10240, 0});       // crosses at (5120, 5120), inside link1
  vrLine* far = line({0, 81920}, {81920, 0});       // crosses at (40960, 40960), link2's end
  vrLine* beyond = line({0, 122880}, {122880, 0});  // (61440, 61440): outside every part
  vrPoint p;
  vrRecord* part = nullptr;
  EXPECT_EQ(record_crossover_intersect(j, across, x, &p, &part), 1);
  EXPECT_EQ(part, intvec);
  EXPECT_EQ(record_crossover_intersect(j, low, x, &p, &part), 1);
  EXPECT_EQ(part, link1);
  EXPECT_EQ(p.x, 5120);
  EXPECT_EQ(record_crossover_intersect(j, far, x, &p, &part), 1);
  EXPECT_EQ(part, link2);
  EXPECT_EQ(record_crossover_intersect(j, beyond, x, &p, &part), 0);
  auto* y = vrAsCrossover(V_Create_record(VR_CROSSOVER));
  y->link1 = line({0, 40960}, {10240, 30720});
  y->intvec = vrAsLine(low);
  y->link2 = line({10240, 0}, {20480, -10240});
  vrRecord* p1 = nullptr;
  vrRecord* p2 = nullptr;
  EXPECT_EQ(crossover_crossover_intersect(j, x, y, &p, &p1, &p2), 1);
  EXPECT_EQ(p1, link1);
  EXPECT_EQ(p2, low);
  V_Free_record(x);
  V_Free_record(y);
}

}  // namespace
