// Orientation of arc-chain candidates. The chain is a quarter of the circle of
// radius 50 about (100, 100), running from (150, 100) down to (100, 50) (angles
// 0 to -90 degrees, decreasing). Every expected joint, far point and verdict
// below was worked out by hand from the positions of the candidate's ends
// against that quadrant and its two boundary lines y = 100 and x = 100.
#include "cr2vlib/vrarcsect.h"

#include <gtest/gtest.h>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrerror.h"

namespace {

// The type goes into the top four bits of flags, with the other flag bits left zero, so it has to
// stay below 16. The ends are narrowed to 16 bits, and a negative coordinate would wrap to a large
// positive one.
vrLine record(uint16_t type, vrPoint s, vrPoint e, vrPoint c = {0, 0}, int32_t r = 0) {
  vrLine l{};
  l.flags = uint16_t(type << 12);
  l.ends.c = {uint16_t(s.x), uint16_t(s.y), uint16_t(e.x), uint16_t(e.y)};
  l.centreX = c.x;
  l.centreY = c.y;
  l.shape.radius = r;
  return l;
}

constexpr vrPoint kC{100, 100};
vrLine chain() { return record(VR_ARC, {150, 100}, {100, 50}, kC, 50); }

// side picks the chain end the candidate is tried against: (150, 100) for VR_SIDE_START, (100, 50)
// for VR_SIDE_END. joint and far count only when result is 1; refused rows leave them empty.
struct Row {
  const char* what;
  uint16_t type;
  vrPoint s, e, c;
  int32_t r;
  int side;
  int result;
  vrPoint joint, far;
};

// The rows expect either end of a candidate as the joint, whichever way it was recorded. For the
// arc wholly inside, squared distances to (150, 100) are 466 from (145, 79) and 2866 from (121,
// 55), so the start side joins at (145, 79); seen from (100, 50) the two figures swap, and so does
// the joint. In the (1, 0) row both ends are 2225 from (150, 100), and the tie is refused.
const Row kRows[] = {
    {"line leaving the start forwards", VR_LINE, {150, 100}, {140, 130}, {}, 0, VR_SIDE_START, 1,
     {150, 100}, {140, 130}},
    {"line at the start bending back across the centre line", VR_LINE, {150, 101}, {140, 60}, {},
     0, VR_SIDE_START, 0, {}, {}},
    {"reversed line leaving the end forwards", VR_JOINED_LINE, {70, 60}, {100, 50}, {}, 0,
     VR_SIDE_END, 1, {100, 50}, {70, 60}},
    {"line at the end bending back", VR_FLATARC, {100, 50}, {130, 60}, {}, 0, VR_SIDE_END, 0, {},
     {}},
    {"arc wholly inside: nearness to g alone", VR_ARC, {121, 55}, {145, 79}, kC, 50,
     VR_SIDE_START, 1, {145, 79}, {121, 55}},
    {"arc wholly inside, end side", VR_JOINED_ARC, {121, 55}, {145, 79}, kC, 50, VR_SIDE_END, 1,
     {121, 55}, {145, 79}},
    {"arc outside, no end beyond the start ray", VR_ARC, {60, 70}, {80, 55}, kC, 50,
     VR_SIDE_START, 0, {}, {}},
    {"arc outside, its end beyond the start ray", VR_ARC, {60, 70}, {140, 130}, kC, 50,
     VR_SIDE_START, 1, {140, 130}, {60, 70}},
    {"arc outside, both ends beyond the start ray", VR_ARC, {100, 150}, {140, 130}, kC, 50,
     VR_SIDE_START, 1, {140, 130}, {100, 150}},
    {"one end inside nearer g, other end short of the ray", VR_ARC, {145, 79}, {60, 70}, kC, 50,
     VR_SIDE_START, 1, {145, 79}, {60, 70}},
    {"one end inside nearer b, other end short of the ray", VR_ARC, {121, 55}, {60, 70}, kC, 50,
     VR_SIDE_START, 0, {}, {}},
    {"one end inside on the ray, other beyond it", VR_ARC, {150, 100}, {100, 150}, kC, 50,
     VR_SIDE_START, 1, {150, 100}, {100, 150}},
    {"one crossing of the start line, none of the end line", VR_ARC, {138, 132}, {143, 75}, kC,
     50, VR_SIDE_START, 1, {143, 75}, {138, 132}},
    {"one crossing of the start line, two of the end line", VR_ARC, {125, 57}, {143, 125}, kC, 50,
     VR_SIDE_START, 1, {143, 125}, {125, 57}},
    // Small arcs about the chain's centre with one end on a boundary line; the
    // crossings with y = 100 and x = 100 fall on lattice points.
    {"(1, 0): the joint is no nearer to g than the far point", VR_ARC, {103, 104}, {103, 96}, kC,
     5, VR_SIDE_START, 0, {}, {}},
    {"(1, 1): oriented by nearness", VR_ARC, {96, 103}, {103, 96}, kC, 5, VR_SIDE_START, 1,
     {96, 103}, {103, 96}},
    {"(1, 2): inside end nearer to b", VR_ARC, {96, 103}, {100, 95}, kC, 5, VR_SIDE_START, 1,
     {96, 103}, {100, 95}},
    {"(2, 1): inside end not nearer to g", VR_ARC, {95, 100}, {103, 96}, kC, 5, VR_SIDE_START, 0,
     {}, {}},
    {"(2, 2): oriented by nearness", VR_ARC, {95, 100}, {100, 95}, kC, 5, VR_SIDE_START, 1,
     {95, 100}, {100, 95}},
};

class ArcSectorCases : public vrtest::InScratchFolder {};

TEST_F(ArcSectorCases, CandidatesAreOrientedOrRefused) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    // Both records are built anew for each row, because the call takes them by non-const pointer
    // and a change must not reach the next row.
    vrLine ch = chain();
    vrLine cand = record(row.type, row.s, row.e, row.c, row.r);
    // No expected point has a negative coordinate, so an output the call fails to write shows up
    // as a mismatch.
    vrPoint joint{-1, -1}, far{-1, -1};
    int result = Case_of_zero_points_in_sector(&ch, &cand, row.side, &joint, &far);
    EXPECT_EQ(result, row.result);
    if (row.result == 1) {
      EXPECT_EQ(joint.x, row.joint.x);
      EXPECT_EQ(joint.y, row.joint.y);
      EXPECT_EQ(far.x, row.far.x);
      EXPECT_EQ(far.y, row.far.y);
    }
  }
}

TEST_F(ArcSectorCases, EndsBeyondTheGrowingRayInOrder) {
  vrLine ch = chain();
  vrLine both = record(VR_ARC, {100, 150}, {140, 130}, kC, 50);
  vrPoint x1{}, x2{};
  // Both ends lie above y = 100, and they must come back in recorded order, start then end. The
  // points mean nothing unless the count is 2, hence the ASSERT.
  ASSERT_EQ(Ends_in_sector(&ch, VR_SIDE_START, &both, &x1, &x2), 2);
  EXPECT_EQ(x1.x, 100);
  EXPECT_EQ(x2.x, 140);
  // Beyond the end ray means left of x = 100 for this chain.
  EXPECT_EQ(Ends_in_sector(&ch, VR_SIDE_END, &both, &x1, &x2), 1);
  // (100, 150) lies exactly on x = 100 and still counts, while (140, 130) to its right does not.
  EXPECT_EQ(x1.x, 100);
  EXPECT_EQ(x1.y, 150);
}

// The two points only give a direction: the line runs on past them. Through (0, 60) and (10, 60)
// it meets the circle at x = 70 and x = 130, since 40 below the centre leaves 30 either way, and
// only (130, 60) is on the quadrant.
TEST_F(ArcSectorCases, CrossingsKeptInsideTheArcsExtent) {
  struct {
    vrPoint a, b;
    int count;
    vrPoint p1;
  } rows[] = {
      {{150, 100}, {100, 100}, 1, {150, 100}},  // (50, 100) lies outside the quadrant
      {{0, 60}, {10, 60}, 1, {130, 60}},
      {{140, 0}, {140, 10}, 1, {140, 70}},
      {{0, 10}, {10, 10}, 0, {}},  // misses the circle
      {{0, 140}, {10, 140}, 0, {}},  // crosses the circle on the other side
  };
  vrLine arc = chain();
  for (const auto& row : rows) {
    vrPoint p1{-1, -1}, p2{-1, -1};
    EXPECT_EQ(arc_intersect_points_line(&arc, row.a, row.b, &p1, &p2), row.count);
    // With a single crossing, p1 is the one that holds it.
    if (row.count == 1) {
      EXPECT_EQ(p1.x, row.p1.x);
      EXPECT_EQ(p1.y, row.p1.y);
    }
  }
  vrPoint p1{}, p2{};
  ASSERT_EQ(arc_intersect_points_line(&arc, {130, 60}, {140, 70}, &p1, &p2), 2);
  // Either crossing may come first; callers get no promised order.
  EXPECT_TRUE((p1.x == 130 && p2.x == 140) || (p1.x == 140 && p2.x == 130));
}

TEST_F(ArcSectorCases, DegenerateFiguresFindNoCrossing) {
  vrLine arc = chain();
  vrPoint p1{}, p2{};
  // A boundary line through two coincident points (g at the centre) has no direction.
  EXPECT_EQ(arc_intersect_points_line(&arc, kC, kC, &p1, &p2), 0);
  // Both ends coincide with the centre and the radius is 0, so the line y = 10 passes 90 away from
  // it.
  vrLine dot = record(VR_ARC, {100, 100}, {100, 100}, kC, 0);
  EXPECT_EQ(arc_intersect_points_line(&dot, {0, 10}, {10, 10}, &p1, &p2), 0);
}

TEST_F(ArcSectorCases, CandidateTypesOutsideTheArcPassAreInternalErrors) {
  for (uint16_t type : {VR_BLOB, VR_CIRCLE, VR_NODE}) {
    vrLine ch = chain();
    // These ends are the ones accepted for a VR_LINE in the table, which leaves the type as the
    // reason for the error.
    vrLine cand = record(type, {150, 100}, {140, 130}, kC, 50);
    vrPoint joint{}, far{};
    try {
      Case_of_zero_points_in_sector(&ch, &cand, VR_SIDE_START, &joint, &far);
      // Reached only when the call returns normally; without it an accepted type would pass
      // unnoticed.
      ADD_FAILURE() << "type " << type << " accepted";
    } catch (const vrError& e) {
      EXPECT_STREQ(e.what(), "Get_near_and_far_points() : Internal Error 62");
      EXPECT_EQ(e.level, VR_LEVEL_FATAL);
    }
  }
  // Checked once after the loop, so it shows that the message reached the log, not that each type
  // wrote it.
  EXPECT_NE(log().find("Get_near_and_far_points() : Internal Error 62"), std::string::npos);
}

}  // namespace
