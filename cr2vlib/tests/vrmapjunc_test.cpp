// MAP junction preparation on hand-built crossings: two lines crossing at a
// shallow angle, split by the vectorizer into two three-way junctions and a
// short bridge, come back as one four-way junction whose branches are paired
// straight through, and then as two whole polylines; a pinhole's two tiny
// lines collapse the same wherever their records lie, and only where two
// distinct tiny lines join a blob to the one beside it; a rung between two
// lines is no bridge; the limit tables and the side test of four-way
// junctions.
#include "cr2vlib/vrmapjunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cr2vlib/tests/mapgraph.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrpolyjoin.h"

namespace {

using vrtest::blobAt;
using vrtest::straight;

class JunctionPreparation : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_Set_root(nullptr);
    V_End_selection();
    object = V_Create_object();
    V_Set_current_object(object);
    Set_clip_window(0, 0, 65535, 65535);
    const uint8_t widths[] = {2, 255};
    Set_snap_widths(widths);
  }

  // Line A runs along y = 100, line B rises at 20 degrees; they cross at
  // (200, 100), where the vectorizer left two three-way junctions `half`
  // pixels either side of the crossing and a bridge between them.
  void shallowCrossing(int half) {
    vrRecord* a0 = blobAt(0, 100);
    vrRecord* a1 = blobAt(400, 100);
    vrRecord* b0 = blobAt(12, 168);
    vrRecord* b1 = blobAt(388, 32);
    j1 = blobAt(200 - half, 100);
    j2 = blobAt(200 + half, 100);
    aLeft = straight(a0, {0, 100}, j1, {199 - half, 100}, 2);
    bLeft = straight(b0, {12, 168}, j1, {199 - half, 101}, 2);
    bridge = straight(j1, {200 - half, 100}, j2, {200 + half, 100}, 2);
    aRight = straight(j2, {201 + half, 100}, a1, {400, 100}, 2);
    bRight = straight(j2, {201 + half, 99}, b1, {388, 32}, 2);
  }

  // The pinhole scene of the test below; its two tiny lines are made in the
  // records given.
  void pinhole(vrLine* upperRecord, vrLine* lowerRecord, vrLine** upper, vrLine** lower) {
    vrRecord* a0 = blobAt(0, 100);
    vrRecord* a1 = blobAt(400, 100);
    vrRecord* b0 = blobAt(150, 187);
    vrRecord* b1 = blobAt(250, 13);
    vrRecord* right = blobAt(202, 100);
    vrRecord* left = blobAt(198, 100);
    aLeft = straight(a0, {0, 100}, left, {197, 100}, 2);
    aRight = straight(right, {203, 100}, a1, {400, 100}, 2);
    bLeft = straight(b0, {150, 187}, right, {201, 102}, 2);
    bRight = straight(right, {202, 98}, b1, {250, 13}, 2);
    *upper = vrtest::straightIn(upperRecord, left, {198, 99}, right, {201, 99}, 2);
    *lower = vrtest::straightIn(lowerRecord, right, {201, 101}, left, {198, 101}, 2);
  }

  // The crossing a pinhole became: where it lies and its branches in order.
  std::string crossingSeen() const {
    vrRecord* hub = aLeft->endJunction;
    std::string seen = std::to_string(vrAsJunction(hub)->centreX) + "," +
                       std::to_string(vrAsJunction(hub)->centreY) + ":";
    for (int i = 0; i < V_Ref_count(hub); ++i) {
      const vrRecord* r = V_Get_topo_ref(hub, i);
      seen += r == aLeft ? " aLeft" : r == aRight ? " aRight" : r == bLeft ? " bLeft" : r == bRight ? " bRight" : " other";
    }
    return seen;
  }

  vrRecord* object = nullptr;
  vrRecord *j1 = nullptr, *j2 = nullptr;
  vrLine *aLeft = nullptr, *aRight = nullptr, *bLeft = nullptr, *bRight = nullptr, *bridge = nullptr;
};

// A pinhole in the ink where a ring crosses a curve at 60 degrees: the ring's
// two halves and the curve's right half end at one blob, the curve's left
// half at another, and two tiny lines join the two blobs. Both tiny lines go,
// the blobs become one four-way crossing and each curve is paired straight
// through it.
TEST_F(JunctionPreparation, TwoTinyLinesRingingAPinholeBecomeOneCrossing) {
  vrLine* upper = nullptr;
  vrLine* lower = nullptr;
  pinhole(vrAsLine(V_Create_record(VR_LINE)), vrAsLine(V_Create_record(VR_LINE)), &upper, &lower);
  vrRecord* right = upper->endJunction;
  ASSERT_EQ(V_Ref_count(right), 5);
  int32_t width = 0;
  EXPECT_EQ(Bridge_between_junctions(upper, &width), 0);
  EXPECT_EQ(Bridge_between_junctions(lower, &width), 0);

  Collapse_crossing_bridges(18, VR_ANGLE_30, VR_ANGLE_20);
  EXPECT_EQ(vrtest::listOf(object, VR_LINE).size(), 4u);
  vrRecord* hub = aLeft->endJunction;
  EXPECT_EQ(aRight->startJunction, hub);
  EXPECT_EQ(bLeft->endJunction, hub);
  EXPECT_EQ(bRight->startJunction, hub);
  EXPECT_EQ(V_Ref_count(hub), 4);
  EXPECT_EQ(aLeft->endPartner, aRight);
  EXPECT_EQ(bLeft->endPartner, bRight);
  EXPECT_EQ(vrtest::consistent(), 1);
}

// Which of the two tiny lines is collapsed (and so which blob is kept and in
// what order the crossing lists its branches) follows the records, not where
// memory put them: the scene built with the two lines in either address
// order comes out the same.
TEST_F(JunctionPreparation, PinholeCollapseDoesNotFollowRecordAddresses) {
  std::vector<std::string> seen;
  for (bool upperHigher : {false, true}) {
    SCOPED_TRACE(upperHigher);
    TearDown();
    SetUp();
    vrLine* low = vrAsLine(V_Create_record(VR_LINE));
    vrLine* high = vrAsLine(V_Create_record(VR_LINE));
    if (std::less<vrRecord*>()(high, low)) std::swap(low, high);
    vrLine* upper = nullptr;
    vrLine* lower = nullptr;
    pinhole(upperHigher ? high : low, upperHigher ? low : high, &upper, &lower);
    Collapse_crossing_bridges(18, VR_ANGLE_30, VR_ANGLE_20);
    EXPECT_EQ(vrtest::listOf(object, VR_LINE).size(), 4u);
    EXPECT_EQ(vrtest::consistent(), 1);
    seen.push_back(crossingSeen());
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// Many pinhole candidates around one blob of many branches, as a page of
// noise leaves them: only a far blob joined to the hub by exactly two distinct
// tiny free lines is taken in, whichever way each line runs and however often
// the hub lists it; one line, three, four, or two with one too long or taken
// into a chain, leave the far blob and its lines as they are. Each petal's
// odd line is made first, so that a plain line from the hub is listed first
// and the hub is the blob kept.
TEST_F(JunctionPreparation, PinholesAroundABigBlobCollapseOnlyWhereTwoTinyLinesJoin) {
  struct Petal {
    int lines;      // tiny lines joining the far blob to the hub
    bool reversed;  // the odd line runs from the far blob to the hub
    bool twice;     // the hub lists the odd line twice
    int pixels;     // length of the odd line
    uint16_t flags;
    bool collapses;
  };
  const Petal petals[] = {
      {1, false, false, 3, 0, false},     {1, true, false, 3, 0, false},
      {2, false, false, 3, 0, true},      {2, true, false, 3, 0, true},
      {2, true, true, 4, 0, true},        {2, false, true, 2, 0, true},
      {3, false, false, 3, 0, false},     {3, true, true, 3, 0, false},
      {4, true, false, 3, 0, false},      {2, false, false, 5, 0, false},
      {2, true, false, 3, 0x0400, false}, {2, false, false, 3, 0x0800, false},
  };
  constexpr int kRounds = 6;  // the hub's references run over many continuation records
  vrRecord* hub = blobAt(1000, 1000);
  struct Far {
    vrRecord* blob;
    std::vector<vrLine*> lines;
    bool collapses;
  };
  std::vector<Far> fars;
  int hubRefsLeft = 0;
  for (int round = 0; round < kRounds; ++round)
    for (const Petal& p : petals) {
      const int32_t x = 1000 + 4 * round, y = 1000 + 4 * int32_t(fars.size() % 12);
      Far far{blobAt(x, y + 4), {}, p.collapses};
      for (int i = 0; i < p.lines; ++i) {
        const bool odd = i == 0;
        const int32_t len = odd ? p.pixels : 3;
        vrLine* l = odd && p.reversed ? straight(far.blob, {x + len, y + 4}, hub, {x, y}, 2)
                                      : straight(hub, {x, y}, far.blob, {x + len, y + 4}, 2);
        if (odd) {
          l->flags |= p.flags;
          if (p.twice) V_Add_topo_ref(hub, l);
        }
        far.lines.push_back(l);
      }
      if (!p.collapses) hubRefsLeft += p.lines + (p.twice ? 1 : 0);
      fars.push_back(far);
    }
  const auto lineCount = vrtest::listOf(object, VR_LINE).size();

  Collapse_crossing_bridges(18, VR_ANGLE_30, VR_ANGLE_20);
  const auto blobs = vrtest::listOf(object, VR_BLOB);
  const auto lines = vrtest::listOf(object, VR_LINE);
  auto listed = [](const std::vector<vrRecord*>& all, const vrRecord* r) {
    return std::find(all.begin(), all.end(), r) != all.end();
  };
  ASSERT_TRUE(listed(blobs, hub));
  std::size_t gone = 0;
  for (std::size_t k = 0; k < fars.size(); ++k) {
    SCOPED_TRACE(k);
    const Far& far = fars[k];
    EXPECT_EQ(listed(blobs, far.blob), !far.collapses);
    for (vrLine* l : far.lines) {
      EXPECT_EQ(listed(lines, l), !far.collapses);
      if (!far.collapses) {
        EXPECT_EQ(V_Junction_references_record(hub, l), 1);
      }
    }
    if (far.collapses) gone += far.lines.size();
  }
  EXPECT_EQ(lines.size(), lineCount - gone);
  EXPECT_EQ(V_Ref_count(hub), hubRefsLeft);
}

TEST_F(JunctionPreparation, ShallowCrossingBecomesOneFourWayJunctionPairedStraight) {
  // A bridge of 10 pixels passes the continuation test, one of 4 the
  // divergence test of very short bridges.
  for (int half : {5, 2}) {
    SCOPED_TRACE(half);
    TearDown();
    SetUp();
    shallowCrossing(half);
    int32_t width = 0;
    ASSERT_EQ(Bridge_between_junctions(bridge, &width), 1);
    Collapse_crossing_bridges(18, VR_ANGLE_30, VR_ANGLE_20);

    EXPECT_TRUE(vrtest::listOf(object, VR_LINE).size() == 4u);
    EXPECT_EQ(aLeft->endJunction, aRight->startJunction);
    vrRecord* hub = aLeft->endJunction;
    EXPECT_EQ(V_Ref_count(hub), 4);
    EXPECT_EQ(aLeft->endPartner, aRight);
    EXPECT_EQ(aRight->linestyle, aLeft);
    EXPECT_EQ(bLeft->endPartner, bRight);
    EXPECT_EQ(bRight->linestyle, bLeft);
    EXPECT_EQ(vrtest::consistent(), 1);

    // The polyline passes follow the pairs: both lines come out whole.
    Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, VR_LINE, 18);
    const auto made = vrtest::listOf(object, VR_POLYLINE);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(aLeft->polyline, aRight->polyline);
    EXPECT_EQ(bLeft->polyline, bRight->polyline);
    EXPECT_NE(aLeft->polyline, bLeft->polyline);
    EXPECT_EQ(vrtest::listOf(object, VR_CROSSOVER).size(), 2u);
    EXPECT_EQ(vrtest::consistent(), 1);
  }
}

TEST_F(JunctionPreparation, RungBetweenTwoLinesIsNoBridge) {
  // Two vertical lines and a horizontal rung between them.
  vrRecord* top1 = blobAt(100, 0);
  vrRecord* bottom1 = blobAt(100, 300);
  vrRecord* top2 = blobAt(160, 0);
  vrRecord* bottom2 = blobAt(160, 300);
  vrRecord* left = blobAt(100, 150);
  vrRecord* right = blobAt(160, 150);
  straight(top1, {100, 0}, left, {100, 148}, 2);
  straight(left, {100, 152}, bottom1, {100, 300}, 2);
  straight(top2, {160, 0}, right, {160, 148}, 2);
  straight(right, {160, 152}, bottom2, {160, 300}, 2);
  vrLine* rung = straight(left, {102, 150}, right, {158, 150}, 2);
  int32_t width = 0;
  EXPECT_EQ(Bridge_between_junctions(rung, &width), 0);
  Collapse_crossing_bridges(18, VR_ANGLE_30, VR_ANGLE_20);
  EXPECT_EQ(vrtest::listOf(object, VR_LINE).size(), 5u);
  EXPECT_EQ(vrtest::listOf(object, VR_BLOB).size(), 6u);
}

TEST_F(JunctionPreparation, LimitTables) {
  struct Case {
    int32_t pixels;
    double collinear, junction;
  };
  for (Case k : {Case{5, -1.0, -0.15}, Case{12, -1.0, -0.5}, Case{17, -1.0, -0.65},
                 Case{18, 0.61, -0.65}, Case{89, 0.92, -0.65}, Case{54, 0.877, -0.65}, Case{1497, 0.994, -0.65},
                 Case{1500, 0.997, -0.65}, Case{30000, 0.997, -0.65}}) {
    EXPECT_DOUBLE_EQ(Bridge_collinearity_limit(k.pixels), k.collinear) << k.pixels;
    EXPECT_DOUBLE_EQ(Bridge_junction_limit(k.pixels), k.junction) << k.pixels;
  }
}

// Four arms at one blob, each a straight piece from its far point to its
// end at the blob (the first two run into the blob, the others out of it),
// and the arm each arm is to be linked with (-1 none).
struct FourArms {
  const char* scene;
  vrtest::P hub, far[4], end[4];
  int partnerOf[4];
};

// A ring's bottom crossing a gently bent open curve at a shallow angle, as
// left by the bridge's collapse (from a seeded contour map): the ring's lower
// arm runs on straight into the curve's right arm, while the curve's two
// arms, 8 degrees apart, are too long to fit one line within two pixels. The
// ends show the two crossing, and that reading bends the ring by 24 degrees
// where the other bends it by 34: each curve is linked with itself. A V
// touching a straight line is no such tie (neither pair of the crossing is
// straight) and keeps the line straight through.
TEST_F(JunctionPreparation, CrossingWinsWhereTheLoneStraightPairRunsOneCurveIntoTheOther) {
  const FourArms scenes[] = {
      {"shallow crossing",
       {303, 378},
       {{19, 370}, {206, 394}, {469, 361}, {342, 359}},
       {{289, 379}, {290, 382}, {318, 377}, {317, 375}},
       {2, 3, 0, 1}},
      {"V touching a line",
       {200, 99},
       {{0, 100}, {100, 60}, {400, 100}, {300, 60}},
       {{195, 100}, {195, 98}, {205, 100}, {205, 98}},
       {2, -1, 0, -1}},
  };
  for (const FourArms& s : scenes) {
    SCOPED_TRACE(s.scene);
    TearDown();
    SetUp();
    vrRecord* hub = blobAt(s.hub.x, s.hub.y);
    vrLine* arm[4];
    for (int i = 0; i < 4; ++i)
      arm[i] = i < 2 ? straight(blobAt(s.far[i].x, s.far[i].y), s.far[i], hub, s.end[i], 4)
                     : straight(hub, s.end[i], blobAt(s.far[i].x, s.far[i].y), s.far[i], 4);
    Get_index_in_4_junc(hub, VR_ANGLE_30, VR_ANGLE_20);
    for (int i = 0; i < 4; ++i) {
      vrRecord* expected = s.partnerOf[i] < 0 ? nullptr : arm[s.partnerOf[i]];
      EXPECT_EQ(*Partner_slot(arm[i], i < 2 ? 0 : 1), expected) << "arm " << i;
    }
    if (s.partnerOf[1] < 0) continue;
    // The polyline pass follows the links: both curves come out whole.
    Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, VR_LINE, 18);
    EXPECT_EQ(vrtest::listOf(object, VR_POLYLINE).size(), 2u);
    EXPECT_NE(arm[0]->polyline, nullptr);
    EXPECT_EQ(arm[0]->polyline, arm[2]->polyline);
    EXPECT_EQ(arm[1]->polyline, arm[3]->polyline);
    EXPECT_NE(arm[0]->polyline, arm[1]->polyline);
    EXPECT_EQ(vrtest::consistent(), 1);
  }
}

TEST_F(JunctionPreparation, ContinuationThroughFourWayJunctionBySides) {
  vrRecord* hub = blobAt(200, 200);
  vrLine* west = straight(blobAt(0, 200), {0, 200}, hub, {197, 200}, 2);
  vrLine* east = straight(hub, {203, 201}, blobAt(400, 210), {400, 210}, 2);
  vrLine* north = straight(hub, {201, 197}, blobAt(230, 0), {230, 0}, 2);
  vrLine* south = straight(hub, {199, 203}, blobAt(170, 400), {170, 400}, 2);
  EXPECT_EQ(Continuation_through_4_junc(hub, west), east);
  EXPECT_EQ(Continuation_through_4_junc(hub, east), west);
  EXPECT_EQ(Continuation_through_4_junc(hub, north), south);
  // Two straight pairs without a common branch are both linked.
  Get_index_in_4_junc(hub, VR_ANGLE_30, VR_ANGLE_20);
  EXPECT_EQ(west->endPartner, east);
  EXPECT_EQ(north->linestyle, south);
  EXPECT_EQ(south->linestyle, north);
  // A loop at the junction leaves it unpaired.
  vrLine* loop = straight(hub, {199, 199}, hub, {198, 198}, 2);
  (void)loop;
  EXPECT_EQ(Continuation_through_4_junc(hub, west), nullptr);
}

}  // namespace
