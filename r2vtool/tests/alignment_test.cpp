// Alignment promotion and dash recognition on hand-built compact databases:
// owners taking over their members' junction references, short arc owners
// closed into circles, dashed owners recognised or cut into dashed and solid
// pieces, and composition.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "platform/heap.h"
#include "r2vtool/r2valign.h"
#include "r2vtool/tests/snaptest.h"

namespace {

// Builds small compact databases by hand, runs r2vPromoteAlignments, r2vAnalyseRuns or
// r2vComposeSegments on them, and checks the record types, snap states, ends and junction
// references left behind. Junctions come first, then lines that refer to them, then members that
// point to an owner; dashedOwner lays out a whole row that way. The argument of
// r2vPromoteAlignments switches the dash analysis on (1) or off (0). The tests share the fixture's
// object with its lists by record type, so a test that loops must empty those lists before its
// next round.
class Promote : public snaptest::Database {
 protected:
  vrRecord* blob(int x, int y) {
    vrRecord* j = V_Create_record(VR_BLOB);
    vrAsJunction(j)->centreX = x;
    vrAsJunction(j)->centreY = y;
    V_Link_record(j);
    return j;
  }
  // Null junctions are allowed and get no reference. The same junction passed for both ends gets
  // two, which is what a closed ring needs.
  vrLine* link(uint16_t type, int sx, int sy, int ex, int ey, vrRecord* a = nullptr,
               vrRecord* b = nullptr) {
    vrLine* l = vrAsLine(V_Create_record(type));
    V_Set_compact_ends(l, sx, sy, ex, ey);
    // The midpoint suits straight lines only; the arc and circle tests overwrite it with the true
    // centre and set the radius themselves.
    l->centreX = (sx + ex) / 2;
    l->centreY = (sy + ey) / 2;
    l->width = 15;
    l->startJunction = a;
    l->endJunction = b;
    V_Link_record(l);
    for (vrRecord* j : {a, b})
      if (j != nullptr) V_Add_topo_ref(j, l);
    return l;
  }
  // The member's type follows its owner's: an arc under a joined arc, a circle under a joined
  // circle, a line otherwise. The owner must therefore exist first, and it gains no junction
  // reference here.
  vrLine* member(vrLine* owner, int sx, int sy, int ex, int ey, vrRecord* a = nullptr,
                 vrRecord* b = nullptr) {
    const uint16_t type = vrType(owner) == VR_JOINED_ARC      ? VR_ARC
                          : vrType(owner) == VR_JOINED_CIRCLE ? VR_CIRCLE
                                                              : VR_LINE;
    vrLine* m = link(type, sx, sy, ex, ey, a, b);
    // Only the first owner slot is set; a line with several owners fills slots 1 to 3 itself.
    m->own.owners[0] = owner;
    m->flags |= VR_FLAG_MERGED;
    return m;
  }
  // A joined line along y = 100 with members of the given lengths and gaps.
  vrLine* dashedOwner(std::initializer_list<std::pair<int, int>> lengthsAndGaps) {
    int x = 0;
    // The last gap counts towards the owner's length, so rows normally end with gap 0. Lengths and
    // gaps of {200, 10}, {30, 0} would give an owner from 0 to 240.
    for (auto [length, gap] : lengthsAndGaps) x += length + gap;
    vrLine* owner = link(VR_JOINED_LINE, 0, 100, x, 100);
    x = 0;
    bool flip = false;
    for (auto [length, gap] : lengthsAndGaps) {
      // Alternate the members' directions: the analysis orders them itself.
      if (flip)
        member(owner, x + length, 100, x, 100);
      else
        member(owner, x, 100, x + length, 100);
      flip = !flip;
      x += length + gap;
    }
    return owner;
  }
  int count(int type) { return vrtest::listLength(object, type); }
  // Counts slots, not distinct lines: a line that passes through a junction is expected there
  // twice, one that ends there once.
  int refs(vrRecord* junction, vrRecord* r) {
    int n = 0;
    for (int i = 0; i < V_Ref_count(junction); ++i) n += V_Get_topo_ref(junction, i) == r;
    return n;
  }
};

TEST_F(Promote, RegularDashesMakeTheOwnerADashedLine) {
  vrLine* owner = dashedOwner(
      {{30, 10}, {31, 10}, {29, 10}, {30, 10}, {30, 10}, {31, 10}, {29, 10}, {30, 0}});
  r2vPromoteAlignments(1);
  // The owner is promoted in place, so the pointer stays valid while the record moves from the
  // joined list to the VR_LINE list.
  EXPECT_EQ(owner->snapState, 1);
  EXPECT_EQ(vrType(owner), VR_LINE);
  EXPECT_EQ(count(VR_LINE), 1);  // the members are gone
  EXPECT_EQ(count(VR_JOINED_LINE), 0);
}

TEST_F(Promote, SolidAndIrregularOwnersStaySolid) {
  const std::initializer_list<std::pair<int, int>> cases[] = {
      {{200, 2}, {180, 3}, {190, 0}},              // gaps below 5
      {{30, 10}, {30, 10}},                        // too few members
      {{30, 10}, {60, 40}, {20, 5}, {90, 0}},      // no run of three
      {{8, 6}, {8, 6}, {8, 6}, {8, 6}, {8, 0}},    // dashes below 10
      {{30, 70}, {30, 70}, {30, 70}, {30, 0}},     // gaps above twice the dash
  };
  for (const auto& c : cases) {
    vrLine* owner = dashedOwner(c);
    r2vPromoteAlignments(1);
    EXPECT_EQ(owner->snapState, 0);
    // The members were on this list too, so a count of one shows that they go even when no dashes
    // are recognised.
    EXPECT_EQ(count(VR_LINE), 1);
    V_Delete_record(owner);
  }
}

struct Piece {
  int sx, sy, ex, ey;
  int state;
};

// Reads the ends in compact form, so it must not be used on extended records. The owner is left
// out by address, because after promotion it shares the list with its pieces.
std::vector<Piece> pieces(vrRecord* object, int type, vrRecord* except) {
  std::vector<Piece> out;
  for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) {
    if (r == except) continue;
    const vrCompactEnds& e = vrAsLine(r)->ends.c;
    out.push_back({e.startX, e.startY, e.endX, e.endY, r->snapState});
  }
  // Sorted by start x so that the tests do not depend on the order of the list.
  std::sort(out.begin(), out.end(), [](const Piece& a, const Piece& b) { return a.sx < b.sx; });
  return out;
}

TEST_F(Promote, ASolidStretchBeforeDashesIsCutOff) {
  // 0..200 solid, then dashes of 30 every 40 from 210 to 400.
  vrLine* owner = dashedOwner({{200, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 0}});
  r2vPromoteAlignments(1);
  // State 255 marks an owner replaced by its pieces; it stays on the list, which is why pieces has
  // to skip it.
  EXPECT_EQ(owner->snapState, 255);
  const std::vector<Piece> got = pieces(object, VR_LINE, owner);
  ASSERT_EQ(got.size(), 2u);
  // The dashed piece starts one gap before its first dash.
  EXPECT_EQ(got[0].sx, 0);
  EXPECT_EQ(got[0].ex, 200);
  EXPECT_EQ(got[0].state, 0);
  EXPECT_EQ(got[1].sx, 200);
  EXPECT_EQ(got[1].ex, 400);
  EXPECT_EQ(got[1].state, 1);
  for (const Piece& p : got) EXPECT_EQ(p.sy, 100);
  // The owner is checked along with the pieces; the pieces must have taken over its width of 15.
  for (vrRecord* r = vrAsObject(object)->lists[VR_LINE]; r != nullptr; r = r->next)
    EXPECT_EQ(r->width, 15);
}

TEST_F(Promote, DashesBetweenSolidStretchesReachIntoTheirGaps) {
  // Solid 0..150, dashes 160..310 (four of 30 with gaps 10, one more), solid
  // from 320.
  vrLine* owner = dashedOwner(
      {{150, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 10}, {200, 0}});
  r2vPromoteAlignments(1);
  EXPECT_EQ(owner->snapState, 255);
  const std::vector<Piece> got = pieces(object, VR_LINE, owner);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::make_pair(got[0].sx, got[0].ex), std::make_pair(0, 150));
  // The five dashes start at 160, 200, 240, 280 and 320 and the last ends at 350. The dashed piece
  // also takes the gap of 10 on either side, hence 150 to 360.
  EXPECT_EQ(std::make_pair(got[1].sx, got[1].ex), std::make_pair(150, 360));
  EXPECT_EQ(std::make_pair(got[2].sx, got[2].ex), std::make_pair(360, 560));
  EXPECT_EQ(got[0].state, 0);
  EXPECT_EQ(got[1].state, 1);
  EXPECT_EQ(got[2].state, 0);
}

TEST_F(Promote, OwnersTakeOverTheirMembersReferences) {
  vrRecord* a = blob(0, 0);
  vrRecord* c = blob(100, 0);
  vrRecord* b = blob(200, 0);
  vrLine* owner = link(VR_JOINED_LINE, 0, 0, 200, 0);
  // Set directly rather than through link, so the owner knows its end junctions but neither holds
  // a reference to it yet.
  owner->startJunction = a;
  owner->endJunction = b;
  vrLine* m1 = member(owner, 0, 0, 100, 0, a, c);
  vrLine* m2 = member(owner, 100, 0, 200, 0, c, b);
  vrLine* other = link(VR_LINE, 100, 0, 100, 80, c, nullptr);
  ASSERT_EQ(refs(c, m1) + refs(c, m2), 2);
  r2vPromoteAlignments(0);
  EXPECT_EQ(refs(a, owner), 1);
  EXPECT_EQ(refs(b, owner), 1);
  EXPECT_EQ(refs(c, owner), 2);  // passed through, not ended at
  EXPECT_EQ(refs(c, other), 1);
  // Two references for the owner, one from each member that met here, plus the one of the unowned
  // line.
  EXPECT_EQ(V_Ref_count(c), 3);
  EXPECT_EQ(vrType(owner), VR_LINE);
  EXPECT_EQ(count(VR_LINE), 2);  // the owner and the unowned line
}

TEST_F(Promote, OwnerReferencesAreMadeExactAtTheirEnds) {
  vrRecord* a = blob(0, 0);
  vrRecord* b = blob(200, 0);
  vrLine* owner = link(VR_JOINED_LINE, 0, 0, 200, 0, a, b);
  V_Add_topo_ref(a, owner);
  V_Add_topo_ref(a, owner);  // three at a
  V_Remove_topo_references(b, owner);  // none at b
  vrRecord* loop = blob(500, 500);
  // Start and end share one junction, so two references are the exact number for a ring and none
  // may be dropped.
  vrLine* ring = link(VR_JOINED_CIRCLE, 600, 500, 600, 500, loop, loop);  // two already
  V_Add_topo_ref(loop, ring);
  r2vPromoteAlignments(0);
  EXPECT_EQ(refs(a, owner), 1);
  EXPECT_EQ(refs(b, owner), 1);
  EXPECT_EQ(refs(loop, ring), 2);
  EXPECT_EQ(vrType(ring), VR_CIRCLE);
}

TEST_F(Promote, NodesBecomeJunctions) {
  vrRecord* node = V_Create_record(VR_NODE);
  V_Link_record(node);
  vrLine* l1 = link(VR_LINE, 0, 0, 50, 0);
  vrLine* l2 = link(VR_LINE, 50, 0, 90, 0);
  // The slots are filled directly, without V_Add_topo_ref; after the conversion V_Ref_count must
  // still find both lines.
  vrAsJunction(node)->refs[0] = l1;
  vrAsJunction(node)->refs[1] = l2;
  r2vPromoteAlignments(0);
  EXPECT_EQ(vrType(node), VR_BLOB);
  EXPECT_EQ(V_Ref_count(node), 2);
  EXPECT_EQ(count(VR_NODE), 0);
}

TEST_F(Promote, ShortOpeningsCloseArcOwnersIntoCircles) {
  // The opening is about 0.5 times the radius along the arc: 75 pixels at radius 150, which
  // closes, and 125 at radius 250, which stays an arc.
  struct Case {
    int radius;
    bool closes;
  } cases[] = {{150, true}, {250, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    // From angle 0 round to 0.5 radian short of a full turn, y pointing down.
    const int sx = 500 + c.radius, sy = 500;
    const int ex = int(std::lround(500 + c.radius * std::cos(0.5)));
    const int ey = int(std::lround(500 + c.radius * std::sin(0.5)));
    vrRecord* s = blob(sx, sy);
    vrRecord* e = blob(ex, ey);
    vrLine* arc = link(VR_JOINED_ARC, sx, sy, ex, ey, s, e);
    arc->centreX = 500;
    arc->centreY = 500;
    arc->shape.radius = c.radius;
    r2vPromoteAlignments(0);
    EXPECT_EQ(vrType(arc), c.closes ? VR_CIRCLE : VR_ARC);
    if (c.closes) {
      // Closing moves the end onto the start point and the start junction, which then holds the
      // arc twice.
      EXPECT_EQ(arc->ends.c.endX, sx);
      EXPECT_EQ(arc->ends.c.endY, sy);
      EXPECT_EQ(arc->endJunction, s);
      EXPECT_EQ(refs(s, arc), 2);
    }
    // The cast gives the braced list a single element type. The junctions go as well, so the next
    // radius starts without them.
    for (vrRecord* r : {static_cast<vrRecord*>(arc), s, e}) V_Delete_record(r);
  }
}

TEST_F(Promote, ArcDashesAreMeasuredAlongTheArc) {
  // Ten dashes of 0.2 radian with gaps of 0.1 radian round a circle of radius
  // 150 (30 and 15 pixels), crossing every quadrant boundary.
  vrLine* ring = link(VR_JOINED_CIRCLE, 650, 500, 650, 500);
  ring->centreX = 500;
  ring->centreY = 500;
  ring->shape.radius = 150;
  // The sine is subtracted because y points down, so growing angles run counter-clockwise on the
  // page.
  auto at = [](double phi) {
    return std::make_pair(int(std::lround(500 + 150 * std::cos(phi))),
                          int(std::lround(500 - 150 * std::sin(phi))));
  };
  for (int i = 0; i < 10; ++i) {
    // Dash 4 ends at 1.45 and dash 5 starts at 1.8, a wider gap of 0.35 radian or about 52 pixels.
    // Dash 9 runs from 3.0 to 3.2, across pi. The ring must still come out dashed as a whole.
    const double from = 0.05 + 0.3 * i + (i >= 5 ? 0.25 : 0);  // dashes 5 to 9 cross pi
    auto [x1, y1] = at(from);
    auto [x2, y2] = at(from + 0.2);
    member(ring, x1, y1, x2, y2);
  }
  r2vPromoteAlignments(1);
  EXPECT_EQ(ring->snapState, 1);
  EXPECT_EQ(vrType(ring), VR_CIRCLE);
  EXPECT_EQ(count(VR_CIRCLE), 1);
}

TEST_F(Promote, ArcRunsUseTheTrueAngles) {
  // Four members straddling the quadrant boundary at 90 degrees: 0.2 radian
  // each (30 pixels at radius 150), gaps 0.1 radian.
  vrLine* arc = link(VR_JOINED_ARC, 650, 500, 350, 500);
  arc->centreX = 500;
  arc->centreY = 500;
  arc->shape.radius = 150;
  r2vMember m[4];
  for (int i = 0; i < 4; ++i) {
    // The members start at 1.1, 1.4, 1.7 and 2.0; the second, from 1.4 to 1.6, crosses the
    // boundary at about 1.571.
    const double from = 1.1 + 0.3 * i;
    m[i] = {int(std::lround(500 + 150 * std::cos(from))),
            int(std::lround(500 - 150 * std::sin(from))),
            int(std::lround(500 + 150 * std::cos(from + 0.2))),
            int(std::lround(500 - 150 * std::sin(from + 0.2))), 0, 0, 0};
  }
  // Put out of order on purpose: the even gaps expected below appear only if the analysis sorts
  // the array in place.
  std::swap(m[0], m[2]);
  r2vAnalyseRuns(m, 4, arc);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // 0.2 radian at radius 150 is 30 pixels, and 0.1 radian is 15. The tolerance of 1 covers ends
    // rounded to whole pixels.
    EXPECT_NEAR(m[i].length, 30, 1);
    if (i < 3) {
      EXPECT_NEAR(m[i].gap, 15, 1);
    }
  }
  EXPECT_EQ(m[3].gap, 0);
  // Four members in one unbroken row give the first a run of 3, one less than their number.
  EXPECT_EQ(m[0].run, 3);
  EXPECT_EQ(arc->snapState, 1);
}

TEST_F(Promote, WithoutAlignByOwnerMembersGoWithoutAnalysis) {
  vrLine* owner = dashedOwner({{30, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 0}});
  r2vPromoteAlignments(0);
  EXPECT_EQ(owner->snapState, 0);
  EXPECT_EQ(count(VR_LINE), 1);
}

TEST_F(Promote, TooManyOwnedLinesAtAJunctionIsFatal) {
  vrRecord* hub = blob(0, 0);
  vrLine* owner = link(VR_JOINED_LINE, 0, 0, 5000, 0);
  // Every member starts at hub, so that one junction refers to 1025 owned lines.
  for (int i = 0; i < 1025; ++i) member(owner, 0, 0, 3 + i, 7, hub, nullptr);
  // A fatal report throws here. With RecordReports in scope, as in the block below, the same call
  // returns and its message and level can be read.
  EXPECT_THROW(r2vPromoteAlignments(0), vrError);
  EXPECT_NE(log().find("promote alignments line list overflow"), std::string::npos);
  {
    vrtest::RecordReports recording;
    vrtest::reports().clear();
    r2vPromoteAlignments(0);
    ASSERT_FALSE(vrtest::reports().empty());
    EXPECT_EQ(vrtest::reports()[0].message, "promote alignments line list overflow");
    EXPECT_EQ(vrtest::reports()[0].level, 6);
  }
}

TEST_F(Promote, TooManyOwnersAtAJunctionIsFatal) {
  vrRecord* hub = blob(0, 0);
  // 300 lines of four owners each: within the line list, beyond the owner list.
  for (int i = 0; i < 300; ++i) {
    vrLine* m = member(link(VR_JOINED_LINE, 0, 0, 500 + i, 0), 0, 0, 3 + i, 7, hub, nullptr);
    // Together with the owner made above, each line has four owners of its own, 1200 different
    // ones at the junction.
    for (int slot = 1; slot < 4; ++slot) m->own.owners[slot] = link(VR_JOINED_LINE, 0, 0, 9, slot);
  }
  vrtest::RecordReports recording;
  vrtest::reports().clear();
  r2vPromoteAlignments(0);
  ASSERT_FALSE(vrtest::reports().empty());
  EXPECT_EQ(vrtest::reports()[0].message, "promote alignments owner list overflow");
}

TEST_F(Promote, MemoryFailuresLoseNoRecordAndHoldNoScratch) {
  auto build = [&] {
    return dashedOwner({{200, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 10}, {30, 0}});
  };
  // Heap bytes less the pieces made is the same whichever allocation fails.
  auto settled = [&](vrLine* owner) {
    const uint64_t made = pieces(object, VR_LINE, owner).size();
    return ogmmHeapBytes() - made * VR_RECORD_BYTES;
  };
  vrLine* owner = build();
  // Zero lets every allocation succeed. It comes after build, so the count read below covers the
  // promotion alone.
  heapFailAt(0);
  r2vPromoteAlignments(1);
  const long steps = heapAllocationCount();
  // Must be taken before the list is freed, while the owner and its pieces still count in the
  // heap.
  const uint64_t expected = settled(owner);
  V_Free_list(VR_LINE);
  // The head is cleared by hand so that the next build links into an empty list.
  vrAsObject(object)->lists[VR_LINE] = nullptr;
  ASSERT_GT(steps, 0);
  vrtest::RecordReports recording;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    owner = build();
    heapFailAt(n);
    r2vPromoteAlignments(1);
    // Makes sure the nth allocation was really reached and refused; otherwise the round would
    // prove nothing.
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_EQ(settled(owner), expected);
    // pieces leaves out the owner, so the sum fits only if the owner itself is still on the
    // VR_LINE list.
    EXPECT_EQ(count(VR_LINE), 1 + int(pieces(object, VR_LINE, owner).size()));
    V_Free_list(VR_LINE);
    vrAsObject(object)->lists[VR_LINE] = nullptr;
  }
}

TEST_F(Promote, CompositionKeepsOwnersOrPieces) {
  // With 1 the owner stays as a plain arc and its merged or marked pieces go; with 0 the owner
  // goes and the pieces stay.
  for (int composed : {1, 0}) {
    SCOPED_TRACE(composed);
    vrLine* owner = link(VR_JOINED_ARC, 0, 0, 100, 0);
    vrLine* piece = link(VR_LINE, 0, 0, 50, 0);
    piece->flags |= VR_FLAG_MERGED;
    vrLine* marked = link(VR_ARC, 50, 0, 100, 0);
    marked->flags |= VR_FLAG_MARKED;
    // A line desegmentation never touched is a drawing line in both forms.
    vrLine* plain = link(VR_LINE, 0, 20, 100, 20);
    r2vComposeSegments(composed);
    if (composed) {
      EXPECT_EQ(count(VR_ARC), 1);
      // One arc remains in either form, so the count cannot tell the owner from the marked piece;
      // the address does.
      EXPECT_EQ(vrAsObject(object)->lists[VR_ARC], owner);
      EXPECT_EQ(count(VR_LINE), 1);
      EXPECT_EQ(vrAsObject(object)->lists[VR_LINE], plain);
    } else {
      EXPECT_EQ(count(VR_ARC), 1);
      EXPECT_EQ(vrAsObject(object)->lists[VR_ARC], marked);
      EXPECT_EQ(count(VR_LINE), 2);
      bool pieceKept = false;
      for (vrRecord* r = vrAsObject(object)->lists[VR_LINE]; r != nullptr; r = r->next)
        pieceKept = pieceKept || r == piece;
      EXPECT_TRUE(pieceKept);
    }
    EXPECT_EQ(count(VR_JOINED_ARC), 0);
    V_Free_list(VR_LINE);
    V_Free_list(VR_ARC);
    vrAsObject(object)->lists[VR_LINE] = nullptr;
    vrAsObject(object)->lists[VR_ARC] = nullptr;
  }
}

}  // namespace
