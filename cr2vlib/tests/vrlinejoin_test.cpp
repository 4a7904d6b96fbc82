// Line joining on hand-built databases: straight lines cut into collinear
// pieces (with jitter and widths of 1 to 12 pixels) come back as one joined
// line between the outer ends, topologically through nodes and spatially
// across small gaps; bends, thin chains, wide gaps, closed loops and full
// owner slots stay apart; pieces meeting inside a spatial chain merge into
// one, and nodes the merged pieces passed through name the survivor; memory
// failures are reported and leave nothing behind.
#include "cr2vlib/vrlinejoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/readfixture.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrblobcells.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"
#include "korvane/rastheap.h"
#include "platform/heap.h"
#include "tests/support/failing_new.h"

namespace {

struct Pt {
  int32_t x, y;
  bool operator==(const Pt&) const = default;
};

class LineJoining : public vrtest::WithReadObject {
 protected:
  void SetUp() override {
    WithReadObject::SetUp();
    Set_clip_window(0, 0, 65535, 65535);
    Set_fit_tolerance(256);  // one pixel RMS
  }

  // A straight piece between two junctions: its accumulator holds the pixels
  // of the centre line, its centroid and direction are those of the segment.
  vrLine* piece(vrRecord* a, vrRecord* b, uint16_t widthPx) {
    const vrJunction* ja = vrAsJunction(a);
    const vrJunction* jb = vrAsJunction(b);
    return piece(a, b, {ja->centreX, ja->centreY}, {jb->centreX, jb->centreY}, widthPx);
  }
  // The same from s to e, wherever its junctions lie.
  vrLine* piece(vrRecord* a, vrRecord* b, Pt s, Pt e, uint16_t widthPx) {
    vrLine* l = vrtest::linkBetween(a, b, VR_LINE, 0);
    V_Set_compact_ends(l, s.x, s.y, e.x, e.y);
    const int32_t sx = s.x, sy = s.y, ex = e.x, ey = e.y;
    l->regres = V_Create_regres();
    const int steps = std::max(std::abs(ex - sx), std::abs(ey - sy));
    for (int i = 0; i < steps; ++i) {
      const double t = double(i) / steps;
      Regres_add_point(l->regres, uint16_t(std::lround(sx + t * (ex - sx))),
                       uint16_t(std::lround(sy + t * (ey - sy))));
    }
    l->pixelCount = uint16_t(steps);
    l->width = uint16_t(5 * widthPx);
    const double len = std::max(1.0, std::hypot(ex - sx, ey - sy));
    l->shape.d.dirX = int16_t(std::lround(32767 * (ex - sx) / len));
    l->shape.d.dirY = int16_t(std::lround(32767 * (ey - sy) / len));
    l->centreX = (sx + ex) / 2;
    l->centreY = (sy + ey) / 2;
    return l;
  }

  // Points along a to b split into n pieces, each inner point moved up to
  // the jitter sideways.
  static std::vector<Pt> cutPoints(Pt a, Pt b, int n, std::mt19937& rng, int amount = 1) {
    std::uniform_int_distribution<int> jitter(-amount, amount);
    std::vector<Pt> pts;
    for (int i = 0; i <= n; ++i) {
      Pt p{int32_t(std::lround(a.x + double(b.x - a.x) * i / n)),
           int32_t(std::lround(a.y + double(b.y - a.y) * i / n))};
      if (i != 0 && i != n) p.y += jitter(rng);
      pts.push_back(p);
    }
    return pts;
  }

  // Pieces through the points joined by nodes, free ends on blobs.
  std::vector<vrLine*> connectedLine(const std::vector<Pt>& pts, uint16_t widthPx) {
    std::vector<vrRecord*> junctions;
    for (size_t i = 0; i < pts.size(); ++i)
      junctions.push_back(vrtest::blobAt(pts[i].x, pts[i].y,
                                         i == 0 || i + 1 == pts.size() ? VR_BLOB : VR_NODE));
    std::vector<vrLine*> pieces;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      pieces.push_back(piece(junctions[i], junctions[i + 1], widthPx));
    return pieces;
  }

  // Separate pieces along a to b with the gap between neighbours.
  std::vector<vrLine*> gappedLine(Pt a, Pt b, int n, int gap, uint16_t widthPx) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    const double step = (len + gap) / n;
    std::vector<vrLine*> pieces;
    for (int i = 0; i < n; ++i) {
      const double s = i * step, e = s + step - gap;
      vrRecord* ja = vrtest::blobAt(int32_t(std::lround(a.x + s * ux)),
                                    int32_t(std::lround(a.y + s * uy)));
      vrRecord* jb = vrtest::blobAt(int32_t(std::lround(a.x + e * ux)),
                                    int32_t(std::lround(a.y + e * uy)));
      pieces.push_back(piece(ja, jb, widthPx));
    }
    return pieces;
  }

  void makeTree() {
    tree = Build_line_quadtree(0, 0, 4000, 4000);
    ASSERT_NE(tree, nullptr);
    Set_read_tree(tree);
  }

  std::vector<vrRecord*> joinedLines() const {
    std::vector<vrRecord*> out;
    for (vrRecord* r = vrAsObject(object)->lists[VR_JOINED_LINE]; r != nullptr; r = r->next)
      out.push_back(r);
    return out;
  }

  static std::set<std::pair<int32_t, int32_t>> endsOf(vrRecord* r) {
    int32_t sx, sy, ex, ey;
    vrGetEnds(vrAsLink(r), sx, sy, ex, ey);
    return {{sx, sy}, {ex, ey}};
  }

  // Angle in degrees between a record's direction and a to b.
  static double angleOff(vrRecord* r, Pt a, Pt b) {
    const double dx = vrAsLine(r)->shape.d.dirX, dy = vrAsLine(r)->shape.d.dirY;
    const double c = std::fabs(dx * (b.x - a.x) + dy * (b.y - a.y)) /
                     (std::hypot(dx, dy) * std::hypot(b.x - a.x, b.y - a.y));
    return std::acos(std::min(1.0, c)) * 180 / M_PI;
  }

};

TEST_F(LineJoining, ConnectedCollinearPiecesBecomeOneJoinedLine) {
  std::mt19937 rng(42);
  const Pt a{120, 300}, b{1320, 700};
  for (int n = 2; n <= 10; ++n)
    for (uint16_t w : {1, 3, 7, 12}) {
      SCOPED_TRACE("pieces " + std::to_string(n) + " width " + std::to_string(w));
      TearDown();
      SetUp();
      const std::vector<Pt> pts = cutPoints(a, b, n, rng);
      const std::vector<vrLine*> pieces = connectedLine(pts, w);
      Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
      const std::vector<vrRecord*> joined = joinedLines();
      if (n == 2) {
        // Two pieces are not worth a joined line.
        EXPECT_TRUE(joined.empty());
        continue;
      }
      ASSERT_EQ(joined.size(), 1u);
      vrRecord* j = joined[0];
      EXPECT_EQ(endsOf(j), (std::set<std::pair<int32_t, int32_t>>{{a.x, a.y}, {b.x, b.y}}));
      EXPECT_EQ(j->width, 5 * w);
      EXPECT_LT(angleOff(j, a, b), 0.1);
      int pixels = 0;
      for (vrLine* p : pieces) {
        EXPECT_EQ(p->own.owners[0], j);
        EXPECT_EQ(p->own.owners[1], nullptr);
        EXPECT_EQ(p->flags & 0x0C03, 0x0401);
        pixels += p->pixelCount;
      }
      EXPECT_EQ(j->pixelCount, pixels);
      EXPECT_EQ(vrAsLine(j)->regres->count, pixels);
      std::set<vrRecord*> nodes{vrAsLink(j)->startJunction, vrAsLink(j)->endJunction};
      EXPECT_EQ(nodes, (std::set<vrRecord*>{pieces.front()->startJunction,
                                             pieces.back()->endJunction}));
    }
}

TEST_F(LineJoining, ABentPieceStaysApart) {
  // Three collinear pieces, then one turned by the angle.
  for (double degrees : {8.0, 20.0, 45.0}) {
    SCOPED_TRACE(degrees);
    TearDown();
    SetUp();
    const double t = degrees * M_PI / 180;
    const std::vector<Pt> pts{{100, 500}, {300, 500}, {500, 500}, {700, 500},
                              {int32_t(std::lround(700 + 200 * std::cos(t))),
                               int32_t(std::lround(500 + 200 * std::sin(t)))}};
    const std::vector<vrLine*> pieces = connectedLine(pts, 3);
    Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
    const std::vector<vrRecord*> joined = joinedLines();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(endsOf(joined[0]), (std::set<std::pair<int32_t, int32_t>>{{100, 500}, {700, 500}}));
    EXPECT_EQ(pieces[3]->own.owners[0], nullptr);
    EXPECT_EQ(pieces[3]->flags & 0x0C03, 0);
  }
}

TEST_F(LineJoining, ChainsThinnerThanTheRatioLimitStayApart) {
  // 600 pixels long: 50 lengths of a 12-pixel width, 600 of a 1-pixel one.
  for (auto [w, joins] : {std::pair<uint16_t, bool>{12, false}, {1, true}}) {
    TearDown();
    SetUp();
    connectedLine({{100, 100}, {300, 100}, {500, 100}, {700, 100}}, w);
    Deseg_lines(VR_LINE, 2, 0, 100, 0, 0);
    EXPECT_EQ(joinedLines().size(), joins ? 1u : 0u) << w;
  }
}

TEST_F(LineJoining, AChainEndingWhereItBeganIsNotJoined) {
  for (bool closed : {false, true}) {
    TearDown();
    SetUp();
    const std::vector<vrLine*> pieces =
        connectedLine({{100, 100}, {300, 100}, {500, 100}, {700, 100}}, 2);
    if (closed) {
      // The last piece's far end is tied to the first piece's blob.
      vrRecord* loose = pieces.back()->endJunction;
      V_Remove_topo_references(loose, pieces.back());
      pieces.back()->endJunction = pieces.front()->startJunction;
      V_Add_topo_ref(pieces.front()->startJunction, pieces.back());
    }
    Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
    EXPECT_EQ(joinedLines().size(), closed ? 0u : 1u);
  }
}

TEST_F(LineJoining, MapChainsOfTwoWayConnectionsAreOnlyMarkedExamined) {
  // Free ends join; ends that pass on to one more piece each (two-way) do not.
  for (bool twoWayEnds : {false, true}) {
    SCOPED_TRACE(twoWayEnds);
    TearDown();
    SetUp();
    const std::vector<vrLine*> pieces =
        connectedLine({{100, 300}, {300, 300}, {500, 300}, {700, 300}}, 2);
    std::vector<vrLine*> branches;
    if (twoWayEnds) {
      branches.push_back(piece(pieces.front()->startJunction, vrtest::blobAt(100, 500), 2));
      branches.push_back(piece(pieces.back()->endJunction, vrtest::blobAt(700, 100), 2));
    }
    Deseg_lines(VR_LINE, 2, 0, 0, 0, 1);
    EXPECT_EQ(joinedLines().size(), twoWayEnds ? 0u : 1u);
    for (vrLine* p : pieces) {
      EXPECT_EQ((p->flags & VR_FLAG_EXAMINED) != 0, twoWayEnds);
      EXPECT_EQ(p->own.owners[0] != nullptr, !twoWayEnds);
    }
  }
}

TEST_F(LineJoining, APieceFoldingBackBehindTheChainEndIsRefused) {
  const std::vector<vrLine*> pieces =
      connectedLine({{100, 300}, {300, 300}, {500, 300}, {700, 300}}, 2);
  // On the same line, from the far end back towards the chain: it fits, but
  // its far end lies behind the end it would continue.
  vrLine* back = piece(pieces.back()->endJunction, vrtest::blobAt(600, 300), 2);
  Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
  const std::vector<vrRecord*> joined = joinedLines();
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(endsOf(joined[0]), (std::set<std::pair<int32_t, int32_t>>{{100, 300}, {700, 300}}));
  EXPECT_EQ(back->own.owners[0], nullptr);
}

TEST_F(LineJoining, APieceWithThreeOwnersIsNeverTaken) {
  for (int owned : {2, 3}) {
    SCOPED_TRACE(owned);
    TearDown();
    SetUp();
    const std::vector<vrLine*> pieces =
        connectedLine({{100, 100}, {300, 100}, {500, 100}, {700, 100}, {900, 100}, {1100, 100}}, 2);
    // Owners elsewhere on the page, so only the slot count can refuse.
    for (int k = 0; k < owned; ++k) {
      vrRecord* owner = V_Create_record(VR_JOINED_LINE);
      V_Set_compact_ends(vrAsLink(owner), 5, 5 + k, 9, 9);
      V_Link_record(owner);
      pieces[1]->own.owners[k] = owner;
    }
    pieces[1]->flags |= VR_FLAG_MERGED;
    Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
    const bool taken = pieces[1]->own.owners[owned] != nullptr;
    EXPECT_EQ(taken, owned == 2);
    // Three free pieces remain on one side, and they still join.
    EXPECT_EQ(joinedLines().size(), size_t(owned) + 1);
  }
}

TEST_F(LineJoining, ChainsStopAtAHundredPieces) {
  std::mt19937 rng(7);
  const std::vector<vrLine*> pieces = connectedLine(cutPoints({100, 100}, {3700, 100}, 120, rng, 0), 1);
  Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
  std::vector<int> sizes;
  for (vrRecord* j : joinedLines()) {
    int owned = 0;
    for (vrLine* p : pieces) owned += p->own.owners[0] == j || p->own.owners[1] == j;
    sizes.push_back(owned);
  }
  std::sort(sizes.begin(), sizes.end());
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), 100);
}

TEST_F(LineJoining, ASeedWithFullOwnerSlotsKeepsThemAndJoinsNothing) {
  const std::vector<vrLine*> pieces = connectedLine({{100, 100}, {300, 100}, {500, 100}, {700, 100}}, 2);
  std::vector<vrRecord*> owners;
  for (int k = 0; k < 4; ++k) {
    vrRecord* owner = V_Create_record(VR_JOINED_LINE);
    V_Set_compact_ends(vrAsLink(owner), 0, 0, 1, 1);
    V_Link_record(owner);
    owners.push_back(owner);
    pieces[1]->own.owners[k] = owners.back();
  }
  Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
  for (vrRecord* r : joinedLines())
    EXPECT_NE(std::find(owners.begin(), owners.end(), r), owners.end());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(pieces[1]->own.owners[k], owners[size_t(k)]);
}

TEST_F(LineJoining, SpatialJoiningBridgesSmallGapsOnly) {
  std::mt19937 rng(3);
  struct Case {
    int gap;
    bool joins;
  };
  for (Case c : {Case{3, true}, Case{12, true}, Case{30, true}, Case{120, false}})
    for (int n : {3, 6})
      for (uint16_t w : {1, 5, 12}) {
        SCOPED_TRACE("gap " + std::to_string(c.gap) + " pieces " + std::to_string(n) +
                     " width " + std::to_string(w));
        TearDown();
        SetUp();
        const Pt a{200, 250}, b{1600, 950};
        const std::vector<vrLine*> pieces = gappedLine(a, b, n, c.gap, w);
        makeTree();
        Deseg_lines(VR_LINE, 2, 50, 0, 0, 0);
        const std::vector<vrRecord*> joined = joinedLines();
        if (!c.joins) {
          EXPECT_TRUE(joined.empty());
          for (vrLine* p : pieces) EXPECT_EQ(p->own.owners[0], nullptr);
          continue;
        }
        ASSERT_EQ(joined.size(), 1u);
        int32_t sx, sy, ex, ey;
        vrGetEnds(pieces.front(), sx, sy, ex, ey);
        const Pt first{sx, sy};
        vrGetEnds(pieces.back(), sx, sy, ex, ey);
        const Pt last{ex, ey};
        EXPECT_EQ(endsOf(joined[0]),
                  (std::set<std::pair<int32_t, int32_t>>{{first.x, first.y}, {last.x, last.y}}));
        EXPECT_LT(angleOff(joined[0], a, b), 0.1);
        for (vrLine* p : pieces) EXPECT_EQ(p->own.owners[0], joined[0]);
      }
}

TEST_F(LineJoining, PiecesMeetingInsideASpatialChainMergeIntoOne) {
  std::mt19937 rng(11);
  const Pt a{150, 900}, b{1450, 180};
  const std::vector<Pt> pts = cutPoints(a, b, 5, rng);
  const std::vector<vrLine*> pieces = connectedLine(pts, 4);
  vrRecord* startBlob = pieces.front()->startJunction;
  vrRecord* endBlob = pieces.back()->endJunction;
  makeTree();
  Deseg_lines(VR_LINE, 2, 50, 0, 0, 0);
  // Everything merged into one piece, so no joined line is needed.
  EXPECT_TRUE(joinedLines().empty());
  ASSERT_EQ(vrtest::listLength(object, VR_LINE), 1);
  vrRecord* survivor = vrAsObject(object)->lists[VR_LINE];
  EXPECT_EQ(endsOf(survivor), (std::set<std::pair<int32_t, int32_t>>{{a.x, a.y}, {b.x, b.y}}));
  EXPECT_LT(angleOff(survivor, a, b), 0.1);
  int pixels = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    pixels += std::max(std::abs(pts[i + 1].x - pts[i].x), std::abs(pts[i + 1].y - pts[i].y));
  EXPECT_EQ(vrAsLine(survivor)->regres->count, pixels);
  EXPECT_EQ(V_Get_topo_ref(startBlob, 0), survivor);
  EXPECT_EQ(V_Get_topo_ref(endBlob, 0), survivor);
  // The survivor is filed under its new ends and nowhere else.
  Open_locational_read(nullptr, std::vector<int32_t>{0, 0, 0, 4000, 4000, 4000, 4000, 0, -1}.data(),
                       4, 0, 1, nullptr);
  std::vector<vrRecord*> read;
  while (vrRecord* r = Next_locational_record()) read.push_back(r);
  Close_locational_read();
  EXPECT_EQ(read, std::vector<vrRecord*>{survivor});
}

TEST_F(LineJoining, ANodeAPieceOnlyPassesThroughNamesTheSurvivor) {
  // A crossing node in the middle of each piece names the piece twice, as a
  // line running through it; the survivor must take over those references
  // before the absorbed pieces are freed.
  std::mt19937 rng(11);
  const std::vector<Pt> pts = cutPoints({150, 900}, {1450, 180}, 5, rng);
  const std::vector<vrLine*> pieces = connectedLine(pts, 4);
  std::vector<vrRecord*> crossings;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    vrRecord* node = vrtest::blobAt((pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2,
                                    VR_NODE);
    vrAsJunction(node)->refs[0] = vrAsJunction(node)->refs[1] = pieces[i];
    crossings.push_back(node);
  }
  makeTree();
  Deseg_lines(VR_LINE, 2, 50, 0, 0, 0);
  ASSERT_EQ(vrtest::listLength(object, VR_LINE), 1);
  vrRecord* survivor = vrAsObject(object)->lists[VR_LINE];
  for (vrRecord* node : crossings) {
    ASSERT_EQ(V_Ref_count(node), 2);
    EXPECT_EQ(V_Get_topo_ref(node, 0), survivor);
    EXPECT_EQ(V_Get_topo_ref(node, 1), survivor);
  }
}

TEST_F(LineJoining, CombiningInAnyOtherModeEndsTheRun) {
  const std::vector<vrLine*> pieces = connectedLine({{100, 100}, {300, 100}, {500, 100}}, 2);
  int orientation = 1;
  EXPECT_EQ(vrRunGuarded([&] {
              Combine_recs(pieces[0], pieces[1], pieces[0]->endJunction, 2, &orientation);
            }),
            VR_ERR_INVALID);
  EXPECT_NE(log().find("Combine_recs() : Internal Error 57"), std::string::npos);
}

TEST_F(LineJoining, TwoArcPiecesCombineIntoOneArcOnTheirCircle) {
  // Centre (500, 500), radius 200; a runs from 0 to 60 degrees, b on to 120.
  auto at = [](double degrees) {
    const double t = degrees * M_PI / 180;
    return Pt{int32_t(std::lround(500 + 200 * std::cos(t))),
              int32_t(std::lround(500 + 200 * std::sin(t)))};
  };
  auto arcPiece = [&](vrRecord* from, vrRecord* to, double a0, double a1, uint16_t type) {
    vrLine* l = vrtest::linkBetween(from, to, type, 0);
    l->regres = V_Create_regres();
    for (double d = a0; d < a1; d += 0.25) {
      const Pt p = at(d);
      Regres_add_point(l->regres, uint16_t(p.x), uint16_t(p.y));
    }
    l->pixelCount = uint16_t(l->regres->count);
    l->width = 10;
    return l;
  };
  const Pt p0 = at(0), p60 = at(60), p120 = at(120);
  vrRecord* j0 = vrtest::blobAt(p0.x, p0.y);
  vrRecord* joint = vrtest::blobAt(p60.x, p60.y, VR_NODE);
  vrRecord* j120 = vrtest::blobAt(p120.x, p120.y);
  // A flat arc taking in a true arc becomes an arc itself.
  vrLine* a = arcPiece(j0, joint, 0, 60, VR_FLATARC);
  vrLine* b = arcPiece(joint, j120, 60, 120, VR_ARC);
  const int points = a->regres->count + b->regres->count;
  int orientation = 1;
  ASSERT_EQ(Combine_recs(a, b, joint, 3, &orientation), 1);
  EXPECT_EQ(vrType(a), VR_ARC);
  EXPECT_EQ(a->regres->count, points);
  EXPECT_NEAR(a->centreX, 500, 1);
  EXPECT_NEAR(a->centreY, 500, 1);
  EXPECT_NEAR(a->shape.radius, 200, 1);
  EXPECT_EQ(endsOf(a), (std::set<std::pair<int32_t, int32_t>>{{p0.x, p0.y}, {p120.x, p120.y}}));
  // Swapped ends are reported through the orientation, nodes going with them.
  int32_t sx, sy, ex, ey;
  vrGetEnds(a, sx, sy, ex, ey);
  EXPECT_EQ((Pt{sx, sy} == p0), orientation == 1);
  EXPECT_EQ(a->startJunction, orientation == 1 ? j0 : j120);
  EXPECT_EQ(b->flags & 0x0FFF, 0x0414);
  EXPECT_EQ(b->own.owners[0], a);
  EXPECT_EQ(V_Get_topo_ref(j120, 0), a);
}

TEST_F(LineJoining, DirectionLimitsFollowTheLengthRatio) {
  struct Case {
    double degrees;
    uint16_t k;
    bool agrees;
  };
  // cos 1.0° = 0.99985 passes the 11-20 limit, 1.1° does not.
  for (Case c : {Case{30, 10, true}, Case{0.9, 15, true}, Case{1.1, 15, false},
                 Case{0.25, 30, true}, Case{0.35, 30, false}, Case{0, 200, true},
                 Case{0.05, 200, false}}) {
    const double t = c.degrees * M_PI / 180;
    const int16_t bx = int16_t(std::lround(30000 * std::cos(t)));
    const int16_t by = int16_t(std::lround(30000 * std::sin(t)));
    EXPECT_EQ(Directions_agree(30000, 0, bx, by, c.k), c.agrees ? 1 : 0) << c.degrees;
  }
  EXPECT_EQ(Directions_agree(32767, 0, 0, 32767, 500), 1);
}

// A big junction's index looks for far candidates up to the allowed offset
// and two pixels more from the chain's line: the offset is measured to a foot
// truncated to whole pixels. Points on both sides, lines of every direction.
TEST_F(LineJoining, AnOffsetThatPassesLiesLessThanTwoPixelsPastTheAllowed) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int32_t> at(100, 900);
  std::uniform_real_distribution<double> turn(0, 2 * M_PI), along(-500, 500);
  vrLine* from = piece(vrtest::blobAt(0, 0), vrtest::blobAt(10, 0), 1);
  vrDesegChain chain{};
  double farthest = 0;
  for (int i = 0; i < 20000; ++i) {
    from->width = uint16_t(5 + rng() % 30);
    const double allowed = from->width / 5;
    chain.centreX = at(rng), chain.centreY = at(rng);
    const double a = i % 4 == 0 ? (rng() % 4) * M_PI / 2 : turn(rng);
    chain.shape.d = {int16_t(std::lround(32767 * std::cos(a))),
                     int16_t(std::lround(32767 * std::sin(a)))};
    const double t = along(rng), side = (double(rng() % 1000) / 1000 - 0.5) * 2 * (allowed + 3);
    const int32_t fx = int32_t(std::lround(chain.centreX + t * std::cos(a) - side * std::sin(a)));
    const int32_t fy = int32_t(std::lround(chain.centreY + t * std::sin(a) + side * std::cos(a)));
    if (Offset_too_large(&chain, 11, fx, fy, from)) continue;
    const double dx = chain.shape.d.dirX, dy = chain.shape.d.dirY;
    const double off = std::fabs((fx - chain.centreX) * dy - (fy - chain.centreY) * dx) /
                       std::hypot(dx, dy);
    EXPECT_LT(off, allowed + 2) << fx << "," << fy;
    farthest = std::max(farthest, off - allowed);
  }
  // The truncation does reach past the rounding half pixel.
  EXPECT_GT(farthest, 0.5);
}

// A junction spread over a page, as on dense noise: straight lines through it
// cut into pieces that begin and end on it (each led in by two pieces off
// it, at nodes), short pieces in every direction,
// pieces left at nodes, arcs, and exact copies and mirror images of line
// pieces, so that candidates tie on distance and score. Made in shuffled
// order, which is the order the junction reads them in.
class SpreadJunction : public LineJoining {
 protected:
  vrRecord* build(uint32_t seed, std::vector<vrLine*>* seeds, int lines = 6, int shorts = 160) {
    std::mt19937 rng(seed);
    vrRecord* blob = vrtest::blobAt(500, 500);
    struct Spec {
      Pt s, e;
      uint16_t width;
      int kind;  // 0 line piece, 1 at a node, 2 arc
    };
    std::vector<Spec> specs;
    std::uniform_int_distribution<int32_t> at(50, 950);
    std::uniform_real_distribution<double> turn(0, M_PI);
    for (int line = 0; line < lines; ++line) {
      const double a = line == 0 ? 0 : line == 1 ? M_PI / 2 : turn(rng);
      const Pt c{at(rng), at(rng)};
      const double ux = std::cos(a), uy = std::sin(a);
      const uint16_t width = uint16_t(1 + rng() % 4);
      // A lead-in between nodes, off the junction, seeds the pass's chain.
      const Pt l0{int32_t(std::lround(c.x - 500 * ux)), int32_t(std::lround(c.y - 500 * uy))};
      const Pt l1{int32_t(std::lround(c.x - 480 * ux)), int32_t(std::lround(c.y - 480 * uy))};
      const Pt l2{int32_t(std::lround(c.x - 460 * ux)), int32_t(std::lround(c.y - 460 * uy))};
      vrRecord* n1 = vrtest::blobAt(l1.x, l1.y, VR_NODE);
      piece(vrtest::blobAt(l0.x, l0.y, VR_NODE), n1, l0, l1, width);
      piece(n1, blob, l1, l2, width);
      for (double d = -450; d < 450;) {
        const double len = 3 + double(rng() % 30), gap = double(rng() % 4);
        Pt s{int32_t(std::lround(c.x + d * ux)), int32_t(std::lround(c.y + d * uy))};
        Pt e{int32_t(std::lround(c.x + (d + len) * ux)), int32_t(std::lround(c.y + (d + len) * uy))};
        s.y += int32_t(rng() % 3) - 1;
        d += len + gap;
        if (std::min({s.x, s.y, e.x, e.y}) < 0 || std::max({s.x, s.y, e.x, e.y}) > 1000) continue;
        specs.push_back({s, e, width, 0});
        if (rng() % 8 == 0) specs.push_back(specs.back());
        if (rng() % 8 == 0) {
          // Mirrored about the line through the piece's start along the axis.
          specs.push_back({s, {e.x, 2 * s.y - e.y}, width, 0});
        }
      }
    }
    for (int i = 0; i < shorts; ++i) {
      const Pt s{at(rng), at(rng)};
      const double a = 2 * turn(rng), len = double(rng() % 12);
      const Pt e{int32_t(std::lround(s.x + len * std::cos(a))),
                 int32_t(std::lround(s.y + len * std::sin(a)))};
      specs.push_back({s, e, uint16_t(1 + rng() % 3), i % 10 == 0 ? 2 : i % 10 == 1 ? 1 : 0});
    }
    std::shuffle(specs.begin(), specs.end(), rng);
    for (const Spec& sp : specs) {
      vrRecord* other = sp.kind == 1 ? vrtest::blobAt(sp.e.x, sp.e.y, VR_NODE) : blob;
      vrLine* l = piece(blob, other, sp.s, sp.e, sp.width);
      if (sp.kind == 2) V_Set_record_type(l, VR_ARC);
      else seeds->push_back(l);
    }
    return blob;
  }
  static void expectSameChain(const vrDesegChain& a, const vrDesegChain& b) {
    ASSERT_EQ(a.count, b.count);
    EXPECT_EQ(a.firstCount, b.firstCount);
    for (int i = 0; i < a.count; ++i) {
      EXPECT_EQ(a.members[i], b.members[i]) << i;
      EXPECT_EQ(a.forward[i], b.forward[i]) << i;
    }
    EXPECT_EQ(a.startNode, b.startNode);
    EXPECT_EQ(a.endNode, b.endNode);
    EXPECT_EQ(std::tie(a.startX, a.startY, a.endX, a.endY, a.centreX, a.centreY),
              std::tie(b.startX, b.startY, b.endX, b.endY, b.centreX, b.centreY));
    EXPECT_EQ(a.shape.d.dirX, b.shape.d.dirX);
    EXPECT_EQ(a.shape.d.dirY, b.shape.d.dirY);
    EXPECT_EQ(std::tie(a.regres.count, a.regres.sumX, a.regres.sumY, a.regres.sumXX,
                       a.regres.sumYY, a.regres.sumXY),
              std::tie(b.regres.count, b.regres.sumX, b.regres.sumY, b.regres.sumXX,
                       b.regres.sumYY, b.regres.sumXY));
  }
};

// Every chain grown through the junction takes the same pieces, in the same
// order and with the same fit, whether each search reads the junction or
// asks the index of its pieces.
TEST_F(SpreadJunction, TheIndexChoosesAsTheWalkTiesIncluded) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    std::vector<vrLine*> seeds;
    build(seed, &seeds);
    Set_read_types(uint16_t(1u << VR_LINE));
    vrBlobPieces blobs(uint16_t(1u << VR_LINE));
    int longChains = 0;
    for (size_t i = 0; i < seeds.size(); i += 2) {
      SCOPED_TRACE(i);
      vrDesegChain walked, indexed;
      Grow_line_chain(seeds[i], &walked, 0);
      Grow_line_chain(seeds[i], &indexed, 0, &blobs);
      expectSameChain(walked, indexed);
      if (walked.count > 10) ++longChains;
    }
    // The lines through the junction do grow into chains.
    EXPECT_GT(longChains, 0);
    TearDown();
    SetUp();
  }
}

// The index is C++ memory: each of its allocations fails in turn while a
// pass joins through the junction. The failure leaves the pass as
// std::bad_alloc, every joined line made so far is whole and linked, and
// nothing is left held (the heap is checked empty at tear-down).
TEST_F(SpreadJunction, ALackOfMemoryForTheIndexEndsThePassWithNothingHalfMade) {
  std::vector<vrLine*> seeds;
  bool failed = true;
  for (long n = 0; failed; ++n) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    seeds.clear();
    build(21, &seeds, 2, 40);
    testsupport::allocationsLeft = n;
    try {
      Deseg_lines(VR_LINE, uint16_t(1u << VR_LINE), 0, 0, 0, 0);
      failed = false;
    } catch (const std::bad_alloc&) {
    }
    const bool allUsed = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    EXPECT_EQ(failed, allUsed);
    for (vrRecord* j : joinedLines()) {
      EXPECT_NE(vrAsLine(j)->regres, nullptr);
      EXPECT_NE(vrAsLink(j)->startJunction, nullptr);
    }
  }
  // The pass with memory joins through the junction.
  EXPECT_FALSE(joinedLines().empty());
}

TEST_F(LineJoining, EveryAllocationFailureIsReportedAndLeavesNothing) {
  auto build = [&] {
    std::mt19937 rng(5);
    connectedLine(cutPoints({100, 100}, {900, 400}, 4, rng), 2);
    gappedLine({100, 600}, {900, 900}, 4, 10, 2);
  };
  auto run = [&] {
    makeTree();
    Deseg_lines(VR_LINE, 2, 0, 0, 0, 0);
    Deseg_lines(VR_LINE, 2, 50, 0, 0, 0);
  };
  build();
  heapFailAt(0);
  const long before = heapAllocationCount();
  ASSERT_EQ(vrRunGuarded(run), 0);
  ASSERT_EQ(joinedLines().size(), 2u);
  const long needed = heapAllocationCount() - before;
  ASSERT_GT(needed, 0);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    build();
    heapFailAt(n);
    const int status = vrRunGuarded(run);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(status, VR_ERR_NOMEM);
    // Whatever was made is linked into the object and released with it.
    for (vrRecord* j : joinedLines()) EXPECT_NE(vrAsLine(j)->regres, nullptr);
  }
}

}  // namespace
