// Arc joining on hand-built databases: arcs cut into pieces (arcs and flat
// arcs, widths of 1 to 12 pixels) come back as one joined arc between the
// outer ends on the drawn circle; a full ring becomes a joined circle; pieces
// of two circles stay apart; short chords of a small circle become a circle
// while chords of different circles do not; full owner slots, thin widths and
// memory failures are met without a write past an end or a leak.
#include "cr2vlib/vrarcjoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cr2vlib/tests/deseg_fixtures.h"
#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/readfixture.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"
#include "korvane/rastheap.h"
#include "platform/heap.h"

namespace {

using EndSet = std::set<std::pair<int32_t, int32_t>>;

using vrtest::arcPiece;
using vrtest::chordPiece;
using vrtest::Circle;
using vrtest::cutArc;
using vrtest::evenCuts;
using vrtest::linePiece;
using vrtest::Pt;

class ArcJoining : public vrtest::WithReadObject {
 protected:
  void SetUp() override {
    WithReadObject::SetUp();
    V_Set_root(object);
    Set_fit_tolerance(256);
  }
  void fresh() {
    TearDown();
    SetUp();
  }

  std::vector<vrRecord*> list(int type) const {
    std::vector<vrRecord*> out;
    for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next)
      out.push_back(r);
    return out;
  }

  static EndSet endsOf(vrRecord* r) {
    int32_t sx, sy, ex, ey;
    vrGetEnds(vrAsLink(r), sx, sy, ex, ey);
    return {{sx, sy}, {ex, ey}};
  }

  void makeTree() {
    tree = Build_line_quadtree(0, 0, 4000, 4000);
    ASSERT_NE(tree, nullptr);
    Set_read_tree(tree);
  }

};

TEST_F(ArcJoining, AnArcCutIntoPiecesBecomesOneJoinedArc) {
  const Circle c{600, 500, 180};
  struct Mix {
    const char* what;
    std::vector<uint16_t> types;
  };
  const Mix mixes[] = {{"arcs", {VR_ARC}},
                       {"arcs and flat arcs", {VR_ARC, VR_FLATARC}},
                       {"flat arcs between arcs", {VR_ARC, VR_FLATARC, VR_FLATARC}}};
  for (const Mix& mix : mixes)
    for (int n = 2; n <= 5; ++n)
      for (uint16_t w : {1, 3, 7, 12}) {
        SCOPED_TRACE(std::string(mix.what) + ", pieces " + std::to_string(n) + ", width " +
                     std::to_string(w));
        fresh();
        const std::vector<vrLine*> pieces = cutArc(c, evenCuts(150, -20, n), w, mix.types);
        Deseg_arcs(VR_ARC, 14, 0, 10, 3);
        Deseg_arcs(VR_FLATARC, 14, 0, 10, 3);
        const std::vector<vrRecord*> joined = list(VR_JOINED_ARC);
        ASSERT_EQ(joined.size(), 1u);
        vrLine* j = vrAsLine(joined[0]);
        const Pt s = c.at(150), e = c.at(-20);
        EXPECT_EQ(endsOf(j), (EndSet{{s.x, s.y}, {e.x, e.y}}));
        EXPECT_NEAR(j->centreX, c.cx, 1);
        EXPECT_NEAR(j->centreY, c.cy, 1);
        EXPECT_NEAR(j->shape.radius, c.r, 1);
        EXPECT_EQ(j->width, 5 * w);
        int points = 0;
        for (vrLine* p : pieces) {
          EXPECT_EQ(p->own.owners[0], j);
          EXPECT_EQ(p->own.owners[1], nullptr);
          EXPECT_NE(p->flags & VR_FLAG_MERGED, 0);
          points += p->regres->count;
        }
        EXPECT_EQ(j->regres->count, points);
        EXPECT_EQ((std::set<vrRecord*>{j->startJunction, j->endJunction}),
                  (std::set<vrRecord*>{pieces.front()->startJunction, pieces.back()->endJunction}));
        EXPECT_TRUE(list(VR_JOINED_CIRCLE).empty());
      }
}

TEST_F(ArcJoining, AFullRingOfPiecesBecomesAJoinedCircle) {
  const Circle c{500, 500, 120};
  for (int n : {3, 4, 6})
    for (uint16_t w : {1, 4, 10}) {
      SCOPED_TRACE("pieces " + std::to_string(n) + ", width " + std::to_string(w));
      fresh();
      const std::vector<vrLine*> pieces = cutArc(c, evenCuts(300, -60, n), w, {VR_ARC});
      Deseg_arcs(VR_ARC, 14, 0, 10, 3);
      const std::vector<vrRecord*> circles = list(VR_JOINED_CIRCLE);
      ASSERT_EQ(circles.size(), 1u);
      EXPECT_TRUE(list(VR_JOINED_ARC).empty());
      vrLine* j = vrAsLine(circles[0]);
      EXPECT_EQ(j->startJunction, j->endJunction);
      EXPECT_NEAR(j->centreX, c.cx, 1);
      EXPECT_NEAR(j->centreY, c.cy, 1);
      EXPECT_NEAR(j->shape.radius, c.r, 1);
      for (vrLine* p : pieces) EXPECT_EQ(p->own.owners[0], j);
    }
}

TEST_F(ArcJoining, PiecesOfTwoCirclesStayApart) {
  // Each meets the other at a node, tangent there: a reversed bend (an S) and
  // a bend to a radius twice as large.
  struct Case {
    const char* what;
    Circle second;
    double b1, b0;
  };
  const Circle first{500, 500, 150};
  const Pt joint = first.at(0);  // (650, 500)
  const Case cases[] = {
      {"reversed bend", {800, 500, 150}, 180, 250},
      {"larger radius", {350, 500, 300}, 0, -50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fresh();
    vrRecord* a = vrtest::blobAt(first.at(90).x, first.at(90).y);
    vrRecord* mid = vrtest::blobAt(first.at(45).x, first.at(45).y, VR_NODE);
    vrRecord* node = vrtest::blobAt(joint.x, joint.y, VR_NODE);
    const Pt far = k.second.at(k.b0 < k.b1 ? k.b0 : k.b1);
    vrRecord* b = vrtest::blobAt(far.x, far.y);
    vrLine* p1 = arcPiece(a, mid, first, 90, 45, VR_ARC, 3);
    vrLine* p2 = arcPiece(mid, node, first, 45, 0, VR_ARC, 3);
    vrLine* q = k.b1 > k.b0 ? arcPiece(node, b, k.second, k.b1, k.b0, VR_ARC, 3)
                            : arcPiece(b, node, k.second, k.b0, k.b1, VR_ARC, 3);
    (void)p1, (void)p2;
    Deseg_arcs(VR_ARC, 14, 0, 2, 1);
    for (vrRecord* j : list(VR_JOINED_ARC)) {
      const bool hasFirst = V_Has_owner(p1, j) || V_Has_owner(p2, j);
      EXPECT_FALSE(hasFirst && V_Has_owner(q, j));
    }
    EXPECT_EQ(q->own.owners[0], nullptr);
  }
}

TEST_F(ArcJoining, SeedsNeedARadiusOfSixteen) {
  for (int32_t r : {15, 16}) {
    fresh();
    const Circle c{300, 300, double(r)};
    cutArc(c, evenCuts(200, 20, 2), 1, {VR_ARC});
    Deseg_arcs(VR_ARC, 14, 0, 0, 0);
    EXPECT_EQ(list(VR_JOINED_ARC).size(), r >= 16 ? 1u : 0u) << r;
  }
}

TEST_F(ArcJoining, ALineLongerThanTheChordLimitIsNeverTaken) {
  // Radius 100: the chord limit is 64 * 100 - 256 = 6144, about 78 pixels.
  const Circle c{500, 500, 100};
  for (double span : {40.0, 55.0}) {
    SCOPED_TRACE(span);
    fresh();
    vrRecord* a = vrtest::blobAt(c.at(160).x, c.at(160).y);
    vrRecord* n1 = vrtest::blobAt(c.at(100).x, c.at(100).y, VR_NODE);
    vrRecord* n2 = vrtest::blobAt(c.at(40).x, c.at(40).y, VR_NODE);
    const Pt chordEnd = c.at(40 - span);
    vrRecord* b = vrtest::blobAt(chordEnd.x, chordEnd.y);
    arcPiece(a, n1, c, 160, 100, VR_ARC, 1);
    arcPiece(n1, n2, c, 100, 40, VR_ARC, 1);
    vrLine* chord = linePiece(n2, b, 1);
    const int64_t dx = c.at(40).x - chordEnd.x, dy = c.at(40).y - chordEnd.y;
    const bool withinLimit = dx * dx + dy * dy <= 6144;
    Deseg_arcs(VR_ARC, 14, 0, 0, 0);
    ASSERT_EQ(list(VR_JOINED_ARC).size(), 1u);
    EXPECT_EQ(chord->own.owners[0] != nullptr, withinLimit);
  }
}

TEST_F(ArcJoining, SpatialJoiningBridgesGapsAndMergesPiecesMeetingAtNodes) {
  const Circle c{700, 700, 250};
  // Two runs of pieces meeting at nodes, a 6-degree gap between the runs.
  std::vector<vrLine*> left = cutArc(c, {170, 140, 110}, 4, {VR_ARC});
  std::vector<vrLine*> right = cutArc(c, {104, 70, 40}, 4, {VR_ARC, VR_FLATARC});
  makeTree();
  Deseg_arcs(VR_ARC, 14, 60, 20, 5);
  Deseg_arcs(VR_FLATARC, 14, 60, 20, 5);
  const std::vector<vrRecord*> joined = list(VR_JOINED_ARC);
  ASSERT_EQ(joined.size(), 1u);
  const Pt s = c.at(170), e = c.at(40);
  EXPECT_EQ(endsOf(joined[0]), (EndSet{{s.x, s.y}, {e.x, e.y}}));
  EXPECT_NEAR(vrAsLine(joined[0])->shape.radius, c.r, 1);
  // Pieces meeting at a node were merged, leaving one piece per run.
  EXPECT_EQ(list(VR_ARC).size() + list(VR_FLATARC).size(), 2u);
}

TEST_F(ArcJoining, ShortChordsOfASmallCircleBecomeOneCircle) {
  // A 24-gon of chords on radius 60, two pixels wide: each chord about 16
  // pixels, 8 widths long.
  const Circle c{400, 400, 60};
  std::vector<vrRecord*> corners;
  for (int i = 0; i < 24; ++i) {
    const Pt p = c.at(360.0 - 15.0 * i);
    corners.push_back(vrtest::blobAt(p.x, p.y, VR_NODE));
  }
  for (int i = 0; i < 24; ++i)
    chordPiece(corners[size_t(i)], corners[size_t((i + 1) % 24)], c, 360.0 - 15.0 * i,
               345.0 - 15.0 * i, 2);
  makeTree();
  Circles_from_line_triples(40);
  const std::vector<vrRecord*> circles = list(VR_CIRCLE);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_TRUE(list(VR_LINE).empty());
  vrLine* j = vrAsLine(circles[0]);
  EXPECT_NEAR(j->centreX, c.cx, 1);
  EXPECT_NEAR(j->centreY, c.cy, 1);
  EXPECT_NEAR(j->shape.radius, c.r, 1);
}

TEST_F(ArcJoining, ThreeShortChordsBecomeOneArcOnTheirCircle) {
  // Three chords of 15 degrees on radius 60, met at nodes: merged into one
  // arc piece of the circle, with no owner record left to make.
  const Circle c{400, 400, 60};
  std::vector<vrRecord*> corners;
  for (int i = 0; i <= 3; ++i) {
    const Pt p = c.at(75.0 - 15.0 * i);
    corners.push_back(vrtest::blobAt(p.x, p.y, i == 0 || i == 3 ? VR_BLOB : VR_NODE));
  }
  for (int i = 0; i < 3; ++i)
    chordPiece(corners[size_t(i)], corners[size_t(i) + 1], c, 75.0 - 15.0 * i, 60.0 - 15.0 * i, 2);
  makeTree();
  Circles_from_line_triples(40);
  EXPECT_TRUE(list(VR_LINE).empty());
  const std::vector<vrRecord*> arcs = list(VR_ARC);
  ASSERT_EQ(arcs.size(), 1u);
  const Pt s = c.at(75), e = c.at(30);
  EXPECT_EQ(endsOf(arcs[0]), (EndSet{{s.x, s.y}, {e.x, e.y}}));
  // Rounded pixels along 45 degrees fix the circle to about two pixels.
  EXPECT_NEAR(vrAsLine(arcs[0])->shape.radius, c.r, 2);
  EXPECT_NEAR(vrAsLine(arcs[0])->centreX, c.cx, 2);
  EXPECT_NEAR(vrAsLine(arcs[0])->centreY, c.cy, 2);
}

TEST_F(ArcJoining, ChordsOfDifferentCirclesOrTooLongStayLines) {
  // The middle chord runs on radius 60 from 15 down to 0 degrees; the outer
  // ones leave its ends along the tangent, bending by their own radii (a
  // negative one bends the other way).
  struct Case {
    const char* what;
    double rA, rB, span;
    uint16_t width;
  };
  const Case cases[] = {
      {"one end bending the other way", 25, -25, 15, 2},
      {"a tight bend at one end, nearly straight at the other", 22, 400, 15, 2},
      {"chords of over 25 widths", 60, 60, 30, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fresh();
    const Circle c{400, 400, 60};
    vrRecord* j1 = vrtest::blobAt(c.at(k.span).x, c.at(k.span).y, VR_NODE);
    vrRecord* j2 = vrtest::blobAt(c.at(0).x, c.at(0).y, VR_NODE);
    chordPiece(j1, j2, c, k.span, 0, k.width);
    const double length = 60 * k.span * M_PI / 180;
    auto bend = [&](vrRecord* from, double angle, double heading, double turnRadius) {
      // The outer chord's circle: tangent to the middle one at its end.
      const double t = angle * M_PI / 180;
      const double side = turnRadius > 0 ? 1 : -1;
      const double rr = std::fabs(turnRadius);
      const Circle o{c.cx + (c.r - side * rr) * std::cos(t),
                     c.cy + (c.r - side * rr) * std::sin(t), rr};
      const double start = side > 0 ? angle : angle + 180;
      const double sweep = heading * length / rr * 180 / M_PI * side;
      const double far = start + sweep;
      const Pt f = o.at(far);
      vrRecord* end = vrtest::blobAt(f.x, f.y);
      return sweep > 0 ? chordPiece(end, from, o, far, start, k.width)
                       : chordPiece(from, end, o, start, far, k.width);
    };
    bend(j1, k.span, 1, k.rA);
    bend(j2, 0, -1, k.rB);
    makeTree();
    Circles_from_line_triples(40);
    EXPECT_EQ(list(VR_LINE).size(), 3u);
    EXPECT_TRUE(list(VR_ARC).empty());
    EXPECT_TRUE(list(VR_JOINED_ARC).empty());
    EXPECT_TRUE(list(VR_CIRCLE).empty());
  }
}

TEST_F(ArcJoining, PiecesWithFullOwnerSlotsAreNeitherTakenNorAppendedTo) {
  const Circle c{500, 500, 150};
  for (int held : {0, 1, 2}) {
    SCOPED_TRACE(held);
    fresh();
    const std::vector<vrLine*> pieces = cutArc(c, evenCuts(150, 0, 3), 2, {VR_ARC});
    // Owners elsewhere on the page: only the slot count can refuse.
    std::vector<vrRecord*> owners;
    for (int k = 0; k < 4; ++k) {
      vrRecord* o = V_Create_record(VR_JOINED_LINE);
      V_Set_compact_ends(vrAsLink(o), 5, 5 + k, 9, 9);
      V_Link_record(o);
      owners.push_back(o);
      pieces[size_t(held)]->own.owners[k] = o;
    }
    pieces[size_t(held)]->flags |= VR_FLAG_MERGED;
    Deseg_arcs(VR_ARC, 14, 0, 0, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pieces[size_t(held)]->own.owners[k], owners[size_t(k)]);
    for (vrRecord* j : list(VR_JOINED_ARC)) EXPECT_FALSE(V_Has_owner(pieces[size_t(held)], j));
  }
}

TEST_F(ArcJoining, WidthsUnderOnePixelNeverDivideByZero) {
  const Circle c{400, 400, 90};
  for (uint16_t width : {0, 1, 4}) {
    SCOPED_TRACE(width);
    fresh();
    const std::vector<vrLine*> pieces = cutArc(c, evenCuts(170, 10, 4), 1, {VR_ARC, VR_FLATARC});
    for (vrLine* p : pieces) p->width = width;
    makeTree();
    Deseg_arcs(VR_ARC, 14, 0, 0, 0);
    Deseg_arcs(VR_ARC, 14, 40, 0, 0);
    Deseg_arcs(VR_FLATARC, 14, 40, 0, 0);
    vrCircleState state{};
    Set_circle(&state, 400, 400, 90);
    // Radius 90 against a fit of 95: only the width clause could pass it,
    // and there is no whole pixel of width.
    vrRegres one, two;
    Regres_clear(&one);
    Regres_clear(&two);
    for (int i = 0; i < 100; ++i) Regres_add_point(&one, uint16_t(490 - i % 3), 400);
    two = one;
    Regres_add_point(&two, 490, 401);
    const vrFitCircle fit{400, 400, 95};
    EXPECT_EQ(Radius_consistent(&state, &one, &fit, &two, width), 0);
  }
}

TEST_F(ArcJoining, LargeRadiiKeepTheirChordLimitInSixtyFourBits) {
  vrCircleState state{};
  Set_circle(&state, 0, 0, 40000000);
  EXPECT_EQ(state.chordLimit, 64LL * 40000000 - 256);
  EXPECT_EQ(state.radiusSq, 1600000000000000LL);
  EXPECT_DOUBLE_EQ(state.inner, 39999900.0 * 39999900.0);
  Set_circle(&state, 0, 0, 100);
  EXPECT_EQ(state.inner, 0.0);
  EXPECT_EQ(state.outer, 40000.0);
}

TEST_F(ArcJoining, ToleranceGrowsWithTheArcLength) {
  vrArcChain chain{};
  chain.startX = 600, chain.startY = 500;  // angle 0 on radius 100 about (500, 500)
  chain.endX = 500, chain.endY = 400;      // angle -90
  const vrFitCircle fit{500, 500, 100};
  struct Case {
    vrPoint far;
    int side;
    uint16_t tolerance;
  };
  // A runs from the end's direction round to F (start side) or from F round
  // to the start's direction (end side); L = 100 A pixels. Under half a turn
  // 256 + (L - 32) / 688 * 256; beyond it f = 256 + (A - pi) * 50.93 replaces
  // the 256s.
  const Case cases[] = {
      {{598, 517}, VR_SIDE_START, 308},  // A = 99.84 degrees, L = 174.3
      {{400, 500}, VR_SIDE_START, 448},  // A = 270 degrees, L = 471.2, f = 336
      {{491, 400}, VR_SIDE_END, 305},    // A = 95.14 degrees, L = 166.1
      {{500, 300}, VR_SIDE_START, 499},  // a whole turn: L = 628.3, f = 416
  };
  for (const Case& k : cases) {
    const uint16_t got = Arc_tolerance(k.side, k.far, &chain, &fit);
    EXPECT_NEAR(got, k.tolerance, 1) << k.far.x << "," << k.far.y;
  }
  // Short and long arcs sit at the ends of the range.
  const vrFitCircle small{500, 500, 10}, large{500, 500, 1000};
  EXPECT_EQ(Arc_tolerance(VR_SIDE_START, {598, 517}, &chain, &small), 256);
  EXPECT_EQ(Arc_tolerance(VR_SIDE_START, {598, 517}, &chain, &large), 512);
}

TEST_F(ArcJoining, RadialPiecesAreThoseRunningOutFromTheCentre) {
  vrCircleState state{};
  Set_circle(&state, 100, 100, 50);
  struct Case {
    Pt s, e;
    uint16_t type;
    int radial;
  };
  const Case cases[] = {
      {{150, 100}, {190, 100}, VR_LINE, 1},      // straight out
      {{150, 100}, {150, 140}, VR_LINE, 0},      // across
      {{150, 100}, {151, 100}, VR_FLATARC, 0},   // one pixel apart: never
      {{150, 100}, {190, 100}, VR_ARC, 0},       // arcs are never radial
  };
  for (const Case& k : cases) {
    vrRecord* a = vrtest::blobAt(k.s.x, k.s.y);
    vrRecord* b = vrtest::blobAt(k.e.x, k.e.y);
    vrLine* l = vrtest::linkBetween(a, b, k.type, 1);
    EXPECT_EQ(Is_radial_piece(&state, l), k.radial) << k.e.x << "," << k.e.y;
  }
}

TEST_F(ArcJoining, EveryAllocationFailureIsReportedAndLeavesNothing) {
  const Circle c{600, 600, 200};
  auto build = [&] {
    cutArc(c, evenCuts(170, 20, 4), 3, {VR_ARC, VR_FLATARC});
    cutArc(Circle{1400, 600, 100}, evenCuts(300, -60, 4), 2, {VR_ARC});
  };
  auto run = [&] {
    makeTree();
    Deseg_arcs(VR_ARC, 14, 0, 10, 3);
    Deseg_arcs(VR_FLATARC, 14, 0, 10, 3);
  };
  build();
  heapFailAt(0);
  ASSERT_EQ(vrRunGuarded(run), 0);
  ASSERT_EQ(list(VR_JOINED_ARC).size() + list(VR_JOINED_CIRCLE).size(), 2u);
  vrtest::failEachPassAllocation(
      heapAllocationCount(),
      [&] {
        fresh();
        build();
      },
      run,
      [&] {
        for (vrRecord* j : list(VR_JOINED_ARC)) EXPECT_NE(vrAsLine(j)->regres, nullptr);
      });
}

}  // namespace
