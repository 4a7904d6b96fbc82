// Polyline joining on hand-built databases: lines and curves through nodes
// become one polyline with its ring in order; a joint at a junction where
// the two ends differ becomes a crossover, a small gap between free ends a
// connector; ambiguous junctions, wide gaps and changes of width class stop
// a chain; chains stop at 100 members; thin and odd records are handled;
// memory failures are reported and leave a consistent database.
#include "cr2vlib/vrpolyjoin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cr2vlib/tests/mapgraph.h"
#include "cr2vlib/tests/readfixture.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "korvane/rastheap.h"
#include "platform/heap.h"

namespace {

using vrtest::blobAt;
using vrtest::curve;
using vrtest::P;
using vrtest::straight;

// The text of the internal error that ends the work, or "".
template <class Work>
std::string internalError(Work work) {
  try {
    work();
  } catch (const vrError& e) {
    return e.what();
  }
  return "";
}

class PolylineJoining : public vrtest::WithReadObject {
 protected:
  void SetUp() override {
    WithReadObject::SetUp();
    Set_clip_window(0, 0, 65535, 65535);
    const uint8_t widths[] = {2, 4, 6, 255};
    Set_snap_widths(widths);
  }
  void makeTree() {
    tree = Build_map_quadtree(0, 0, 2000, 2000);
    ASSERT_NE(tree, nullptr);
    Set_read_tree(tree);
  }
  std::vector<vrRecord*> polylines() const { return vrtest::listOf(object, VR_POLYLINE); }
  static void topological(uint16_t seedType, uint16_t mask = 18) {
    Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, seedType, mask);
  }
  static void spatial(uint16_t seedType) {
    Deseg_polylines(10, 50, VR_ANGLE_100, VR_ANGLE_20, seedType, 530);
  }

  // The run once whole (whole() judges it), then once per allocation it
  // made with that one failing, under the default handler, which ends the
  // run, and under one that returns; failed() judges what each left.
  template <class Build, class Run, class Whole, class Failed>
  void failEachAllocation(Build build, Run run, Whole whole, Failed failed) {
    build();
    heapFailAt(0);
    const long before = heapAllocationCount();
    ASSERT_EQ(vrRunGuarded(run), 0);
    whole();
    const long needed = heapAllocationCount() - before;
    vrtest::failEachAllocationBothWays(
        needed,
        [&] {
          TearDown();
          SetUp();
          build();
        },
        [&] { return vrRunGuarded(run); },
        [&](bool returning) {
          if (returning) {
            EXPECT_FALSE(vrtest::reports().empty());
          }
          Close_locational_read();
          EXPECT_EQ(vrtest::consistent(), 1);
          failed();
        });
  }

};

TEST_F(PolylineJoining, LinesAndCurvesThroughNodesBecomeOnePolyline) {
  vrRecord* a = blobAt(100, 300);
  vrRecord* n1 = blobAt(200, 300, VR_NODE);
  vrRecord* n2 = blobAt(400, 330, VR_NODE);
  vrRecord* b = blobAt(500, 320);
  vrLine* first = straight(a, {100, 300}, n1, {200, 300}, 2);
  vrCurve* middle = curve(n1, {{200, 300}, {260, 305}, {320, 315}, {400, 330}}, n2, 2);
  // The last piece runs backwards: from the free end to the node.
  vrLine* last = straight(b, {500, 320}, n2, {400, 330}, 2);
  topological(VR_CURVE);

  const auto made = polylines();
  ASSERT_EQ(made.size(), 1u);
  vrChainRecord* p = vrAsChain(made[0]);
  const auto ring = vrtest::ringOf(made[0]);
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(p->memberCount, 3);
  // The chain grew from the curve; its start side was reversed in front.
  std::vector<vrRecord*> order{ring[0].first, ring[1].first, ring[2].first};
  const bool forwardRun = order[0] == first;
  const std::vector<vrRecord*> along{first, middle, last}, against{last, middle, first};
  EXPECT_EQ(order, forwardRun ? along : against);
  for (auto [member, bit] : ring) {
    const bool runsForward = member == last ? !forwardRun : forwardRun;
    EXPECT_EQ(bit & 1u, runsForward ? 1u : 0u);
    EXPECT_EQ(Polyline_of(member), made[0]);
    EXPECT_TRUE(member->flags & VR_FLAG_MERGED);
  }
  EXPECT_EQ(p->startJunction, forwardRun ? a : b);
  EXPECT_EQ(p->endJunction, forwardRun ? b : a);
  EXPECT_EQ(made[0]->pixelCount, first->pixelCount + middle->pixelCount + last->pixelCount);
  EXPECT_EQ(made[0]->width, 10);
  EXPECT_EQ(vrtest::consistent(), 1);
}

TEST_F(PolylineJoining, JointAtABlobBecomesACrossover) {
  // Two collinear lines end at a three-way blob a pixel apart; a branch
  // leaves it at a right angle.
  vrRecord* a = blobAt(0, 100);
  vrRecord* hub = blobAt(102, 101);
  vrRecord* b = blobAt(204, 101);
  vrRecord* c = blobAt(102, 200);
  vrLine* left = straight(a, {0, 100}, hub, {100, 100}, 2);
  vrLine* right = straight(hub, {104, 101}, b, {204, 101}, 2);
  vrLine* down = straight(hub, {102, 102}, c, {102, 200}, 2);
  topological(VR_LINE);

  const auto made = polylines();
  ASSERT_EQ(made.size(), 1u);
  const auto ring = vrtest::ringOf(made[0]);
  ASSERT_EQ(ring.size(), 3u);
  const auto crossovers = vrtest::listOf(object, VR_CROSSOVER);
  ASSERT_EQ(crossovers.size(), 1u);
  vrCrossover* x = vrAsCrossover(crossovers[0]);
  EXPECT_EQ(x->blob, hub);
  EXPECT_EQ(ring[1].first, x->intvec);
  EXPECT_EQ(ring[1].second & 1u, 1u);
  EXPECT_EQ(Polyline_of(x->intvec), made[0]);
  EXPECT_EQ(V_Ref_count(hub), 3);
  EXPECT_EQ(V_Get_topo_ref(hub, 0), crossovers[0]);
  EXPECT_EQ(V_Get_topo_ref(hub, 1), crossovers[0]);
  EXPECT_EQ(V_Get_topo_ref(hub, 2), down);
  // The two lines now end at the bridge's nodes.
  EXPECT_EQ(vrType(left->endJunction), VR_NODE);
  EXPECT_EQ(vrType(right->startJunction), VR_NODE);
  vrRecord* node1 = x->intvec->startJunction;
  EXPECT_TRUE(V_Junction_references_record(node1, x->intvec));
  EXPECT_TRUE(V_Junction_references_record(node1, x->link1));
  EXPECT_EQ(down->polyline, nullptr);
  EXPECT_EQ(vrtest::consistent(), 1);
}

TEST_F(PolylineJoining, CloseCompetitorsMakeTheJunctionAmbiguous) {
  // From the junction, two branches leave within 20 degrees of each other.
  vrRecord* a = blobAt(0, 500);
  vrRecord* hub = blobAt(200, 500);
  vrRecord* b = blobAt(400, 520);
  vrRecord* c = blobAt(400, 470);
  straight(a, {0, 500}, hub, {200, 500}, 2);
  straight(hub, {200, 500}, b, {400, 520}, 2);
  straight(hub, {200, 500}, c, {400, 470}, 2);
  topological(VR_LINE);
  EXPECT_TRUE(polylines().empty());

  // Opened to 50 degrees, the straighter one wins.
  TearDown();
  SetUp();
  a = blobAt(0, 500);
  hub = blobAt(200, 500);
  b = blobAt(400, 510);
  c = blobAt(400, 300);
  vrLine* in = straight(a, {0, 500}, hub, {200, 500}, 2);
  vrLine* on = straight(hub, {200, 500}, b, {400, 510}, 2);
  straight(hub, {200, 500}, c, {400, 300}, 2);
  topological(VR_LINE);
  ASSERT_EQ(polylines().size(), 1u);
  EXPECT_EQ(in->polyline, polylines()[0]);
  EXPECT_EQ(on->polyline, polylines()[0]);
}

TEST_F(PolylineJoining, PartnerIsFollowedFirst) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* hub = blobAt(100, 100);
  vrRecord* b = blobAt(200, 200);
  vrRecord* c = blobAt(200, 0);
  vrRecord* d = blobAt(0, 200);
  vrLine* in = straight(a, {0, 0}, hub, {100, 100}, 2);
  vrLine* straightOn = straight(hub, {100, 100}, b, {200, 200}, 2);
  vrLine* side = straight(hub, {100, 100}, c, {200, 0}, 2);
  straight(hub, {100, 100}, d, {0, 200}, 2);
  // Paired through the junction against the geometry.
  in->endPartner = side;
  side->linestyle = in;
  topological(VR_LINE);
  ASSERT_FALSE(polylines().empty());
  EXPECT_EQ(in->polyline, side->polyline);
  EXPECT_NE(in->polyline, straightOn->polyline);
}

TEST_F(PolylineJoining, WidthClassChangeCutsTheChain) {
  struct Case {
    uint16_t w1, w2;
    int length;
    bool cut;
  };
  // Classes 3, 6, 9: 3 and 6 pixels apart are cut when the wider is ten
  // widths long; 4 and 5 snap apart but differ by less than half a class.
  for (Case k : {Case{3, 6, 66, true}, Case{3, 6, 54, false}, Case{4, 5, 70, false},
                 Case{3, 3, 200, false}}) {
    SCOPED_TRACE(std::to_string(k.w1) + " " + std::to_string(k.w2) + " " + std::to_string(k.length));
    TearDown();
    SetUp();
    const uint8_t classes[] = {3, 6, 9, 255};
    Set_snap_widths(classes);
    vrRecord* a = blobAt(0, 100);
    vrRecord* n1 = blobAt(100, 100, VR_NODE);
    vrRecord* n2 = blobAt(200, 100, VR_NODE);
    vrRecord* b = blobAt(200 + k.length, 100);
    straight(a, {0, 100}, n1, {100, 100}, k.w1);
    straight(n1, {100, 100}, n2, {200, 100}, k.w1);
    vrLine* wide = straight(n2, {200, 100}, b, {200 + k.length, 100}, k.w2);
    topological(VR_LINE);
    const auto made = polylines();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(vrtest::ringOf(made[0]).size(), k.cut ? 2u : 3u);
    EXPECT_EQ(wide->polyline == nullptr, k.cut);
  }
}

TEST_F(PolylineJoining, SnapValuesAndClasses) {
  const uint8_t classes[] = {3, 6, 9, 255};
  Set_snap_widths(classes);
  struct Case {
    int width, snapped;
  };
  for (Case k : {Case{0, 3}, Case{3, 3}, Case{4, 3}, Case{5, 6}, Case{7, 6}, Case{8, 9}, Case{40, 9}})
    EXPECT_EQ(snap_val(k.width), k.snapped) << k.width;
  // A tie goes up.
  const uint8_t even[] = {2, 4, 255};
  Set_snap_widths(even);
  EXPECT_EQ(snap_val(3), 4);
  // At most eight values are taken.
  const uint8_t many[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255};
  Set_snap_widths(many);
  EXPECT_EQ(snap_val(40), 8);
  // No table: an internal error.
  const uint8_t none[] = {255};
  Set_snap_widths(none);
  EXPECT_EQ(internalError([] { snap_val(3); }), "snap_val() : Internal Error 57");
}

TEST_F(PolylineJoining, SmallGapBetweenFreeEndsGetsAConnector) {
  // Two long pieces in line, their free ends 4 pixels apart (limit for two
  // 2-pixel pieces: 32 square pixels); a third 9 pixels further stays apart.
  vrRecord* a = blobAt(0, 200);
  vrRecord* e1 = blobAt(300, 200);
  vrRecord* s2 = blobAt(304, 200);
  vrRecord* e2 = blobAt(600, 200);
  vrRecord* s3 = blobAt(609, 200);
  vrRecord* e3 = blobAt(900, 200);
  vrLine* one = straight(a, {0, 200}, e1, {300, 200}, 2);
  vrLine* two = straight(s2, {304, 200}, e2, {600, 200}, 2);
  vrLine* three = straight(s3, {609, 200}, e3, {900, 200}, 2);
  makeTree();
  spatial(VR_LINE);

  const auto made = polylines();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(one->polyline, made[0]);
  EXPECT_EQ(two->polyline, made[0]);
  EXPECT_EQ(three->polyline, nullptr);
  const auto connectors = vrtest::listOf(object, VR_CONNECTOR);
  ASSERT_EQ(connectors.size(), 1u);
  vrLine* c = vrAsLine(connectors[0]);
  EXPECT_EQ(c->width, 10);
  EXPECT_EQ(std::set<vrRecord*>({c->startJunction, c->endJunction}), std::set<vrRecord*>({e1, s2}));
  EXPECT_EQ(V_Ref_count(e1), 2);
  EXPECT_EQ(V_Ref_count(s2), 2);
  const auto ring = vrtest::ringOf(made[0]);
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring[1].first, connectors[0]);
  EXPECT_EQ(vrtest::consistent(), 1);
}

TEST_F(PolylineJoining, ChainStopsAtOneHundredMembers) {
  std::vector<vrRecord*> junctions{blobAt(10, 50)};
  for (int i = 1; i <= 120; ++i) junctions.push_back(blobAt(10 + 12 * i, 50, i == 120 ? VR_BLOB : VR_NODE));
  std::vector<vrLine*> pieces;
  for (int i = 0; i < 120; ++i)
    pieces.push_back(straight(junctions[size_t(i)], {10 + 12 * i, 50}, junctions[size_t(i + 1)],
                              {22 + 12 * i, 50}, 2));
  Set_read_types(18);
  vrPolyChain chain;
  Grow_polyline_chain(pieces[0], &chain, 0, VR_ANGLE_30, VR_ANGLE_20);
  EXPECT_EQ(chain.count, VR_CHAIN_MEMBERS);
  EXPECT_EQ(chain.pixelCount, 1200);
}

TEST_F(PolylineJoining, ThinAndOddRecordsAreHandled) {
  // Zero widths: ratios and windows count them as one pixel.
  vrRecord* a = blobAt(0, 100);
  vrRecord* n = blobAt(100, 100, VR_NODE);
  vrRecord* b = blobAt(200, 100);
  vrLine* l1 = straight(a, {0, 100}, n, {100, 100}, 0);
  vrLine* l2 = straight(n, {100, 100}, b, {200, 100}, 0);
  const uint8_t classes[] = {1, 255};
  Set_snap_widths(classes);
  topological(VR_LINE);
  ASSERT_EQ(polylines().size(), 1u);
  EXPECT_EQ(l1->polyline, l2->polyline);
  // A record type without a direction is an internal error.
  vrRecord* arc = V_Create_record(VR_ARC);
  vrPoint e, i;
  EXPECT_EQ(internalError([&] { Set_direction_vector(arc, 1, &e, &i); }),
            "Set_direction_vector() : Internal Error 213");
  V_Free_record(arc);
}

// A curve and a ring share a band of ink from (300, 200) to (400, 200): the
// curve's polyline holds the band; the ring runs from the band's right end
// below it round to its left end, as one polyline of two curves or as one
// curve. `ringArrival` is the ring's last inner point before the left end.
struct BandScene {
  vrRecord* left = nullptr;
  vrRecord* right = nullptr;
  vrLine* band = nullptr;
  vrRecord* curvePolyline = nullptr;
  vrRecord* ring = nullptr;
};

BandScene buildBand(bool bandTaken, bool ringOfOneCurve, vrtest::P ringArrival) {
  BandScene s;
  vrRecord* a = blobAt(0, 180);
  vrRecord* b = blobAt(700, 180);
  s.left = blobAt(300, 200);
  s.right = blobAt(400, 200);
  vrLine* west = straight(a, {0, 180}, s.left, {300, 200}, 2);
  s.band = straight(s.left, {300, 200}, s.right, {400, 200}, 4);
  vrLine* east = straight(s.right, {400, 200}, b, {700, 180}, 2);
  if (bandTaken) {
    vrRecord* members[3] = {west, s.band, east};
    const uint32_t forward[3] = {1, 1, 1};
    vrPolyChain header{};
    header.startNode = a;
    header.endNode = b;
    header.pixelCount = uint16_t(west->pixelCount + s.band->pixelCount + east->pixelCount);
    s.curvePolyline = Make_compound_chain(members, 3, forward, &header, 0);
  }
  const std::vector<vrtest::P> lower{{400, 201}, {450, 212}, {490, 260}, {470, 330}, {350, 360}};
  const std::vector<vrtest::P> upper{{350, 360}, {240, 335}, {205, 280}, ringArrival, {300, 201}};
  if (ringOfOneCurve) {
    std::vector<vrtest::P> all(lower);
    all.insert(all.end(), upper.begin() + 1, upper.end());
    s.ring = curve(s.right, all, s.left, 2);
    return s;
  }
  vrRecord* bottom = blobAt(350, 360, VR_NODE);
  vrRecord* members[2] = {curve(s.right, lower, bottom, 2), curve(bottom, upper, s.left, 2)};
  const uint32_t forward[2] = {1, 1};
  vrPolyChain header{};
  header.startNode = s.right;
  header.endNode = s.left;
  header.pixelCount = uint16_t(members[0]->pixelCount + members[1]->pixelCount);
  s.ring = Make_compound_chain(members, 2, forward, &header, 0);
  return s;
}

// The lines of the object running from (300, 200) to (400, 200).
std::vector<vrRecord*> bandLines(vrRecord* object) {
  std::vector<vrRecord*> out;
  for (vrRecord* r : vrtest::listOf(object, VR_LINE)) {
    const vrPoint s = End_point(r, 1), e = End_point(r, 0);
    if (s.x == 300 && s.y == 200 && e.x == 400 && e.y == 200) out.push_back(r);
  }
  return out;
}

// A ring that stops at both ends of a band the curve's polyline holds, and
// that the band continues straight at both, is closed with a copy of the
// band: both keep it. A ring meeting the band at a corner, or a band no
// chain took, is left alone.
TEST_F(PolylineJoining, RingStoppingAtBothEndsOfAnotherCurvesBandClosesWithACopyOfIt) {
  struct Case {
    const char* scene;
    bool bandTaken, ringOfOneCurve;
    vrtest::P ringArrival;
    bool closes;
  };
  const Case cases[] = {
      {"ring polyline along the band", true, false, {225, 222}, true},
      {"ring curve along the band", true, true, {225, 222}, true},
      {"ring meeting the band at a corner", true, false, {300, 260}, false},
      {"band taken by no chain", false, false, {225, 222}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scene);
    TearDown();
    SetUp();
    const BandScene s = buildBand(k.bandTaken, k.ringOfOneCurve, k.ringArrival);
    ASSERT_NE(s.ring, nullptr);
    const size_t before = polylines().size();
    EXPECT_EQ(Close_chains_on_shared_bands(), k.closes ? 1 : 0);
    EXPECT_EQ(vrtest::consistent(), 1);
    const auto bands = bandLines(object);
    EXPECT_EQ(s.band->polyline, s.curvePolyline);
    if (!k.closes) {
      EXPECT_EQ(bands.size(), 1u);
      EXPECT_EQ(polylines().size(), before);
      continue;
    }
    ASSERT_EQ(bands.size(), 2u);
    vrRecord* copy = bands[0] == s.band ? bands[1] : bands[0];
    EXPECT_EQ(vrAsLine(copy)->own.owners[0], nullptr);
    vrRecord* ring = Polyline_of(copy);
    ASSERT_NE(ring, nullptr);
    EXPECT_NE(ring, s.curvePolyline);
    EXPECT_EQ(polylines().size(), k.ringOfOneCurve ? before + 1 : before);
    EXPECT_EQ(End_junction(ring, 1), End_junction(ring, 0));
    EXPECT_EQ(End_point(ring, 1).x, End_point(ring, 0).x);
    EXPECT_EQ(End_point(ring, 1).y, End_point(ring, 0).y);
    // The ring holds the copy and every piece of the ring, in one round.
    size_t curves = 0;
    for (auto [member, bit] : vrtest::ringOf(ring)) curves += vrType(member) == VR_CURVE;
    EXPECT_EQ(curves, k.ringOfOneCurve ? 1u : 2u);
  }
}

// Each allocation of the closing failing in turn: a handler that returns
// leaves the ring either closed or as it was, without a stray copy.
TEST_F(PolylineJoining, ClosingOnASharedBandFailsWhole) {
  BandScene s;
  int closed = 0;
  failEachAllocation(
      [&] {
        s = buildBand(true, false, {225, 222});
        closed = 0;
      },
      [&] { closed = Close_chains_on_shared_bands(); }, [&] { ASSERT_EQ(closed, 1); },
      [&] {
        if (closed == 1) return;
        EXPECT_EQ(bandLines(object).size(), 1u);
        EXPECT_EQ(polylines().size(), 2u);
        EXPECT_NE(End_junction(s.ring, 1), End_junction(s.ring, 0));
      });
}

// With each allocation failing in turn: the default handler ends the pass
// with the lack of memory and the tree is released; a handler that returns
// lets the pass go on, and the database stays consistent either way.
TEST_F(PolylineJoining, EveryAllocationFailureIsReportedAndLeavesAConsistentDatabase) {
  auto build = [&] {
    vrRecord* a = blobAt(0, 100);
    vrRecord* hub = blobAt(102, 101);
    vrRecord* b = blobAt(204, 101);
    vrRecord* c = blobAt(102, 200);
    straight(a, {0, 100}, hub, {100, 100}, 2);
    straight(hub, {104, 101}, b, {204, 101}, 2);
    straight(hub, {102, 102}, c, {102, 200}, 2);
    vrRecord* g1 = blobAt(0, 400);
    vrRecord* g2 = blobAt(300, 400);
    vrRecord* g3 = blobAt(304, 400);
    vrRecord* g4 = blobAt(600, 400);
    straight(g1, {0, 400}, g2, {300, 400}, 2);
    straight(g3, {304, 400}, g4, {600, 400}, 2);
  };
  auto run = [&] {
    topological(VR_LINE);
    tree = Build_map_quadtree(0, 0, 2000, 2000);
    Set_read_tree(tree);
    spatial(VR_LINE);
  };
  failEachAllocation(
      build, run, [&] { ASSERT_EQ(polylines().size(), 2u); }, [] {});
}

}  // namespace
