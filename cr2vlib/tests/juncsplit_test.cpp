// Junction replacement and split lines on hand-made extended records: pieces
// ordered along a line cut twice, circles closed at a junction, zero-length
// pieces folding their junctions into one, short arc pieces turned into
// lines, and a cut polyline member replaced by its pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "cr2vlib/juncproc.h"
#include "cr2vlib/tests/juncext.h"
#include "cr2vlib/tests/junctions.h"

namespace {

using jext::cutSpoke;
using jext::cutThrough;
using jext::junction;
using jext::line;
using jext::px;

class Splitting : public jext::Fixture {
 protected:
  // A junction on the line at (x, y) that the line runs through, with a cut.
  vrRecord* cutAt(vrLine* l, double x, double y) {
    vrRecord* k = junction(x, y);
    V_Add_topo_ref(k, l);
    V_Add_topo_ref(k, l);
    add_split_point(l, k);
    return k;
  }
  std::vector<vrLine*> pieces(int type) {
    std::vector<vrLine*> all;
    for (vrRecord* r : jtest::listed(object, type)) all.push_back(vrAsLine(r));
    return all;
  }
};

TEST_F(Splitting, ALineCutTwiceBecomesThreePiecesInOrder) {
  struct Case {
    double sx, sy, ex, ey;
    double cuts[2][2];
    int nearer;  // the cut met first from the start
  } cases[] = {
      {100, 200, 500, 210, {{400, 207.5}, {200, 202.5}}, 1},  // mostly horizontal: by x
      {300, 500, 310, 100, {{302.5, 400}, {307.5, 200}}, 0},  // mostly vertical: by y
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    vrRecord* a = junction(c.sx, c.sy);
    vrRecord* b = junction(c.ex, c.ey);
    vrLine* l = line(a, b, c.sx, c.sy, c.ex, c.ey, 400);
    vrRecord* k1 = cutAt(l, c.cuts[0][0], c.cuts[0][1]);
    vrRecord* k2 = cutAt(l, c.cuts[1][0], c.cuts[1][1]);
    finish_topology();
    jtest::expectConsistent(object, "after the cuts");
    EXPECT_EQ(vrType(l), VR_JOINED_LINE);
    std::vector<vrLine*> got = pieces(VR_LINE);
    ASSERT_EQ(got.size(), 3u);
    vrRecord* first = c.nearer == 0 ? k1 : k2;
    vrRecord* second = c.nearer == 0 ? k2 : k1;
    vrRecord* expected[] = {a, first, second, b};
    vrRecord* from = a;
    for (int step = 0; step < 3; ++step) {
      vrLine* next = nullptr;
      for (vrLine* p : got)
        if (p->startJunction == from) next = p;
      ASSERT_NE(next, nullptr) << step;
      EXPECT_EQ(next->endJunction, expected[step + 1]);
      EXPECT_EQ(next->own.x.owner, l);
      EXPECT_NE(next->flags & VR_FLAG_MERGED, 0);
      from = next->endJunction;
    }
  }
}

TEST_F(Splitting, PiecesTakeTheirLinesPlacesInABigJunction) {
  // Forty lines through one blob, each cut there: eighty references, a
  // junction big enough to be read through the index of positions.
  constexpr int kLines = 40;
  vrRecord* k = junction(500, 500);
  std::vector<vrLine*> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(cutSpoke(k, i, kLines));
  finish_topology();
  jtest::expectConsistent(object, "after the cuts");
  ASSERT_EQ(V_Ref_count(k), 2 * kLines);
  // The line's first place goes to the piece ending there, its second to the
  // one starting there.
  for (int i = 0; i < kLines; ++i) {
    SCOPED_TRACE(i);
    vrLine* in = vrAsLine(V_Get_topo_ref(k, 2 * i));
    vrLine* out = vrAsLine(V_Get_topo_ref(k, 2 * i + 1));
    EXPECT_EQ(in->own.x.owner, lines[size_t(i)]);
    EXPECT_EQ(out->own.x.owner, lines[size_t(i)]);
    EXPECT_EQ(in->startJunction, lines[size_t(i)]->startJunction);
    EXPECT_EQ(in->endJunction, k);
    EXPECT_EQ(out->startJunction, k);
    EXPECT_EQ(out->endJunction, lines[size_t(i)]->endJunction);
  }
}

// Lines through one big junction, some cut there twice (a zero-length piece
// from the junction back to it, dropped) and some cut there and at a second
// junction on the same point (a zero-length piece between them, which folds
// the two into one after other drops there): every line keeps one piece in
// and one out of the junction, and no dropped
// piece is left listed or referenced. With few lines the junction is small
// and loses each piece at once.
TEST_F(Splitting, ZeroLengthPiecesLeaveABigJunctionAsASmallOne) {
  for (int lines : {8, 60}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << lines << " lines, seed " << seed);
      TearDown();
      SetUp();
      std::mt19937 rng(seed);
      vrRecord* k = junction(500, 500);
      std::vector<vrLine*> through;
      for (int i = 0; i < lines; ++i) {
        vrLine* l = cutSpoke(k, i, lines);
        switch (rng() % 3) {
          case 0:
            cutThrough(l, k);
            break;
          case 1:
            cutAt(l, 500, 500);
            break;
          default:
            break;
        }
        through.push_back(l);
      }
      finish_topology();
      jtest::expectConsistent(object, "after the drops");
      const std::vector<vrRecord*> blobs = jtest::listed(object, VR_BLOB);
      ASSERT_EQ(blobs.size(), size_t(2 * lines + 1));
      // The big junction, or the one on its point it was folded into.
      k = *std::max_element(blobs.begin(), blobs.end(), [](vrRecord* x, vrRecord* y) {
        return V_Ref_count(x) < V_Ref_count(y);
      });
      ASSERT_EQ(V_Ref_count(k), 2 * lines);
      for (int i = 0; i < lines; ++i) {
        SCOPED_TRACE(i);
        int in = 0, out = 0;
        for (int r = 0; r < V_Ref_count(k); ++r) {
          vrLine* p = vrAsLine(V_Get_topo_ref(k, r));
          if (p->own.x.owner != through[size_t(i)]) continue;
          in += p->startJunction == through[size_t(i)]->startJunction && p->endJunction == k;
          out += p->startJunction == k && p->endJunction == through[size_t(i)]->endJunction;
        }
        EXPECT_EQ(in, 1);
        EXPECT_EQ(out, 1);
      }
      EXPECT_EQ(pieces(VR_LINE).size(), size_t(2 * lines));
    }
  }
}

TEST_F(Splitting, ACircleMetOnceIsClosedAtTheJunction) {
  vrLine* circle = line(nullptr, nullptr, 150, 100, 150, 100, 300, 10, VR_CIRCLE);
  circle->centreX = px(100);
  circle->centreY = px(100);
  circle->shape.radius = px(50);
  vrRecord* k = junction(100, 150);
  add_split_point(circle, k);
  EXPECT_EQ(circle->startJunction, k);
  EXPECT_EQ(circle->endJunction, k);
  EXPECT_EQ(circle->ends.x.startY, px(150));
  EXPECT_EQ(circle->ends.x.endY, px(150));
  EXPECT_EQ(circle->own.x.circleJunctionMark, 1);
  EXPECT_EQ(circle->own.x.splitKind, 0);
  // A second cut makes a split list instead.
  add_split_point(circle, junction(50, 100));
  EXPECT_EQ(circle->own.x.splitKind, 3);
}

TEST_F(Splitting, AZeroLengthPieceFoldsItsJunctionsIntoOne) {
  vrRecord* a = junction(100, 100);
  vrRecord* b = junction(300, 100);
  vrLine* l = line(a, b, 100, 100, 300, 100, 200);
  vrRecord* k1 = cutAt(l, 200, 100);
  vrRecord* k2 = cutAt(l, 200, 100);
  vrLine* stem = line(junction(200, 200), k2, 200, 200, 200, 100, 100);
  finish_topology();
  jtest::expectConsistent(object, "after folding");
  std::vector<vrRecord*> blobs = jtest::listed(object, VR_BLOB);
  EXPECT_EQ(blobs.size(), 4u);  // a, b, the stem's far end and one at the cut
  vrRecord* merged = stem->endJunction;
  EXPECT_TRUE(merged == k1 || merged == k2);
  EXPECT_EQ(vrAsJunction(merged)->centreX, px(200));
  EXPECT_EQ(pieces(VR_LINE).size(), 3u);  // two pieces and the stem
  int touching = 0;
  for (vrLine* p : pieces(VR_LINE))
    touching += p->startJunction == merged || p->endJunction == merged;
  EXPECT_EQ(touching, 3);
}

TEST_F(Splitting, ShortArcPiecesBecomeLines) {
  vrRecord* a = junction(100, 0);
  vrRecord* b = junction(0, 100);
  vrLine* arc = line(a, b, 100, 0, 0, 100, 160, 10, VR_ARC);
  arc->centreX = 0;
  arc->centreY = 0;
  arc->shape.radius = px(100);
  cutAt(arc, 99.9, 2.5);  // 2.5 px from the start: that piece is short
  finish_topology();
  EXPECT_EQ(vrType(arc), VR_JOINED_ARC);
  EXPECT_EQ(pieces(VR_LINE).size(), 1u);
  EXPECT_EQ(pieces(VR_ARC).size(), 1u);
}

TEST_F(Splitting, ACutPolylineMemberIsReplacedByItsPieces) {
  vrRecord* a = junction(0, 0);
  vrRecord* b = junction(100, 0);
  vrRecord* c = junction(200, 0);
  vrRecord* d = junction(300, 0);
  vrLine* m1 = line(a, b, 0, 0, 100, 0, 100);
  vrLine* mid = line(b, c, 100, 0, 200, 0, 100);
  vrLine* m3 = line(c, d, 200, 0, 300, 0, 100);
  vrChainRecord* poly = vrAsChain(V_Create_record(VR_POLYLINE));
  poly->flags |= VR_FLAG_EXTENDED;
  V_Link_record(poly);
  vrListLink* links[3];
  vrLine* members[] = {m1, mid, m3};
  for (int i = 0; i < 3; ++i) {
    links[i] = V_Create_listlink();
    links[i]->member = members[i];
    links[i]->forward = 1;
    members[i]->listLink = links[i];
    members[i]->polyline = poly;
  }
  for (int i = 0; i < 3; ++i) {
    links[i]->next = links[(i + 1) % 3];
    links[i]->prev = links[(i + 2) % 3];
  }
  poly->members = links[0];
  poly->memberCount = 3;
  cutAt(mid, 150, 0);
  testing::internal::CaptureStdout();
  finish_topology();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(poly->memberCount, 4);
  std::vector<vrRecord*> order;
  vrListLink* k = poly->members;
  for (int i = 0; i < 4; ++i, k = k->next) order.push_back(k->member);
  EXPECT_EQ(k, poly->members);
  EXPECT_EQ(order[0], m1);
  EXPECT_EQ(order[3], m3);
  for (int i = 1; i < 3; ++i) {
    ASSERT_NE(order[i], mid);
    EXPECT_EQ(vrAsLine(order[i])->polyline, poly);
  }
  EXPECT_EQ(vrAsLink(order[1])->ends.x.endX, px(150));
  EXPECT_EQ(poly->startJunction, a);
  EXPECT_EQ(poly->endJunction, d);
  for (vrRecord* r : jtest::listed(object, VR_LINE)) EXPECT_NE(r, mid);
  jtest::expectConsistent(object, "after the polyline");
}

TEST_F(Splitting, CrossoversDissolveIntoTheirVectorAndNodes) {
  vrRecord* n1 = V_Create_record(VR_NODE);
  vrRecord* n2 = V_Create_record(VR_NODE);
  for (vrRecord* n : {n1, n2}) n->flags |= VR_FLAG_EXTENDED;
  vrLine* vec = vrAsLine(V_Create_record(VR_LINE));
  vec->flags |= VR_FLAG_EXTENDED;
  vec->startJunction = n1;
  vec->endJunction = n2;
  vrAsJunction(n1)->refs[0] = vec;
  vrAsJunction(n2)->refs[0] = vec;
  vrLine* link1 = line(junction(0, 0), nullptr, 0, 0, 10, 10, 14);
  vrLine* link2 = line(nullptr, junction(40, 40), 30, 30, 40, 40, 14);
  link1->endJunction = n1;
  link2->startJunction = n2;
  vrAsJunction(n1)->refs[1] = link1;
  vrAsJunction(n2)->refs[1] = link2;
  auto* x = vrAsCrossover(V_Create_record(VR_CROSSOVER));
  x->flags |= VR_FLAG_EXTENDED;
  x->link1 = link1;
  x->intvec = vec;
  x->link2 = link2;
  V_Link_record(x);
  finish_topology();
  EXPECT_EQ(vrAsObject(object)->lists[VR_CROSSOVER], nullptr);
  std::vector<vrRecord*> nodes = jtest::listed(object, VR_NODE);
  EXPECT_EQ(nodes.size(), 2u);
  EXPECT_EQ(vec->holder, object);
  jtest::expectConsistent(object, "after the crossover");
}

}  // namespace
