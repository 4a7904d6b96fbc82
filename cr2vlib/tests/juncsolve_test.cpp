// Junction point solving on hand-made extended records: tolerances by width
// and length, the classification of a junction's references, crossings that
// belong to another junction, centroids outside the coordinate box, long
// lines crossing, and parallel lines left to junctions of their own.
#include <gtest/gtest.h>

#include <initializer_list>

#include "cr2vlib/juncproc.h"
#include "cr2vlib/tests/juncext.h"
#include "cr2vlib/vrisect.h"

namespace {

using jext::at;
using jext::junction;
using jext::line;
using jext::px;

// The records are built directly in the extended form, so the solving steps can be called singly,
// without a conversion. They communicate through the global jp, which the fixture resets around
// each test.
class Solving : public jext::Fixture {};

TEST_F(Solving, EndToleranceGrowsForShortLines) {
  struct Case {
    int32_t count;
    uint16_t width;
    double reach;  // pixels
  } cases[] = {
      {50, 20, 2},  // k = 25: no growth
      {8, 20, 5},   // k = 4: 2 + 2 + 1
      {2, 20, 6},   // k = 1: 2 + 4
      {12, 20, 4},  // k = 6: 2 + 2
      {5, 0, 4},    // width 0 counts as the shortest kind
      {0, 0, 4},
  };
  // The geometry stays the same and just the point count and width vary. k in the notes is the
  // count divided by half the width in pixels: 50 points at width 20 (4 pixels) give 25. The
  // tolerance is a squared distance in 1/1024 pixel, so a reach of 2 pixels is 2048 * 2048.
  for (const Case& c : cases) {
    vrLine* l = line(nullptr, nullptr, 0, 0, 10, 0, c.count, c.width);
    EXPECT_EQ(jpEndTolerance(l), (1024 * c.reach) * (1024 * c.reach)) << c.count << " " << c.width;
  }
}

TEST_F(Solving, LongLinesAndThroughTolerance) {
  vrLine* h = line(nullptr, nullptr, 0, 0, 100, 0, 100, 10);       // 100 px, 2 px: ratio 2500
  vrLine* shortOne = line(nullptr, nullptr, 0, 0, 0, 30, 30, 50);  // 30 px, 10 px: ratio 9
  vrLine* thin = line(nullptr, nullptr, 0, 0, 0, 30, 30, 4);       // width below one pixel
  EXPECT_TRUE(jpLongLine(h));
  EXPECT_FALSE(jpLongLine(shortOne));
  EXPECT_TRUE(jpLongLine(thin));
  // Crossing at 90 degrees allows twice the pixel count; nearly parallel not.
  vrLine* v = line(nullptr, nullptr, 50, -20, 50, 20, 40);
  // This line rises 9 pixels over 100, about 5 degrees from h. The allowance is then the 100
  // points of h instead of twice that; the 40 points of the other line don't enter into it.
  vrLine* slant = line(nullptr, nullptr, 0, 1, 100, 10, 40);
  EXPECT_EQ(jpThroughTolerance(h, v), (1024.0 * 200) * (1024.0 * 200));
  EXPECT_EQ(jpThroughTolerance(h, slant), (1024.0 * 100) * (1024.0 * 100));
}

TEST_F(Solving, ReferencesClassifyByHowOftenTheyAppear) {
  vrRecord* j = junction(50, 50);
  vrRecord* far = junction(0, 50);
  vrLine* once = line(far, j, 0, 50, 48, 50, 48);
  vrLine* twice = line(junction(50, 0), junction(50, 100), 50, 0, 50, 100, 100);
  // line() already lists it once because j is its end junction; the two references added below
  // make three. Such a record counts as ending here, whereas exactly two references make a through
  // record.
  vrLine* thrice = line(junction(100, 50), j, 100, 50, 52, 50, 48);
  V_Add_topo_ref(j, twice);
  V_Add_topo_ref(j, twice);
  V_Add_topo_ref(j, thrice);
  V_Add_topo_ref(j, thrice);
  ASSERT_EQ(classify_junction_refs(j), 1);
  ASSERT_EQ(jp.endCount, 2);
  EXPECT_EQ(jp.ends[0], once);
  EXPECT_EQ(jp.ends[1], thrice);
  ASSERT_EQ(jp.throughCount, 1);
  EXPECT_EQ(jp.through[0], twice);
}

TEST_F(Solving, OverfullJunctionsAreNotClassifiedAndLoseTheirCrossovers) {
  vrRecord* j = junction(300, 300);
  // A junction with 17 crossovers is too full to be classified, and resolving it must still remove
  // them, leaving no references.
  vrRecord* crossovers[17];
  for (vrRecord*& c : crossovers) {
    c = V_Create_record(VR_CROSSOVER);
    c->flags |= VR_FLAG_EXTENDED;
    V_Link_record(c);
    V_Add_topo_ref(j, c);
  }
  EXPECT_EQ(classify_junction_refs(j), 0);
  resolve_junction(j);
  EXPECT_EQ(V_Ref_count(j), 0);
  vrRecord* k = junction(100, 100);
  for (int i = 0; i < 33; ++i) line(junction(100 + i, 0), k, 100 + i, 0, 100, 98, 98);
  EXPECT_EQ(classify_junction_refs(k), 0);
  // Although classification gave up on the 33 lines, the counters must stay within the capacity of
  // the arrays they index.
  EXPECT_LE(jp.endCount, JP_MAX_END_LINES);
  EXPECT_LE(jp.throughCount, JP_MAX_THROUGH);
}

TEST_F(Solving, ACrossingNearerTheFarEndBelongsToTheOtherJunction) {
  vrRecord* j = junction(0, 0);
  vrRecord* k = junction(100, 0);
  // a runs from j to k; b crosses it at x = 80, nearer a's end at k.
  vrLine* a = line(j, k, 0, 0, 100, 0, 100);
  vrLine* b = line(j, junction(80, 50), 80, -2, 80, 50, 52);
  vrPoint p;
  EXPECT_EQ(crossing_of_two(j, a, b, &p), 0);
  // d runs along x = 0 and meets a at the origin, which is j's own place and the near end of both
  // lines, so this crossing is accepted.
  vrLine* d = line(j, junction(0, 50), 0, 2, 0, 50, 48);
  EXPECT_EQ(crossing_of_two(j, d, a, &p), 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(Solving, ACentroidOutsideTheBoxMovesNothing) {
  // Three lines near the origin whose crossings lie at (-2, -2) pixels.
  vrRecord* j = junction(1, 1, 60);
  vrLine* a = line(junction(30, 30), j, 30, 30, 0, 0, 42);
  // Extended, this line is y = 6x + 10 and meets y = x at x = -2; the third is its mirror image.
  // The centroid is thus (-2, -2), below the smallest valid coordinate 0.
  vrLine* b = line(junction(5, 40), j, 5, 40, 0, 10, 30);
  vrLine* c = line(junction(40, 5), j, 40, 5, 10, 0, 30);
  // Fills the list of ending lines by hand, in place of classify_junction_refs().
  ends({a, b, c});
  vrPoint before[3] = {jpEndAt(a, j), jpEndAt(b, j), jpEndAt(c, j)};
  centroid_of_crossings(j, nullptr);
  vrLine* all[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(jpEndAt(all[i], j).x, before[i].x);
    EXPECT_EQ(jpEndAt(all[i], j).y, before[i].y);
    EXPECT_EQ(all[i]->flags & (JP_END_SETTLED | JP_EXCLUDED), 0);
  }
}

TEST_F(Solving, ACentroidInsideSettlesEveryLine) {
  vrRecord* j = junction(100, 100);
  // The three lines lie on y = 100, x = 100 and y = x and stop 3 pixels short in each coordinate
  // they run along. Their three pairwise crossings coincide, so the centroid is exactly (100,
  // 100).
  vrLine* a = line(junction(40, 100), j, 40, 100, 97, 100, 58);
  vrLine* b = line(junction(100, 40), j, 100, 40, 100, 97, 58);
  vrLine* c = line(junction(160, 160), j, 160, 160, 103, 103, 58);
  ends({a, b, c});
  centroid_of_crossings(j, nullptr);
  for (vrLine* l : {a, b, c}) {
    EXPECT_EQ(jpEndAt(l, j).x, px(100));
    EXPECT_EQ(jpEndAt(l, j).y, px(100));
    EXPECT_EQ(l->flags & (JP_END_SETTLED | JP_END_MOVED), JP_END_SETTLED | JP_END_MOVED);
  }
}

TEST_F(Solving, OfTwoLongLinesCrossingOnlyTheFartherEndMoves) {
  vrRecord* j = junction(100, 100);
  // i ends 2 px from the crossing at (100, 100), j 6 px: both settled there.
  vrLine* li = line(junction(0, 100), j, 0, 100, 102, 100, 102);
  vrLine* lj = line(junction(100, 0), j, 100, 0, 100, 106, 106);
  li->flags |= JP_END_SETTLED;
  lj->flags |= JP_END_SETTLED;
  ends({li, lj});
  jp.made = nullptr;
  pair_end_lines(j);
  EXPECT_EQ(lj->ends.x.endY, px(100));
  EXPECT_EQ(li->ends.x.endX, px(102));
  // The single entry names the moved line and the partner whose crossing it was moved to; the line
  // that stayed gets none.
  ASSERT_EQ(jp.tableCount, 1);
  EXPECT_EQ(jp.table[0].line, lj);
  EXPECT_EQ(jp.table[0].other, li);
}

TEST_F(Solving, ParallelLinesBesideAThroughRecordAreDetached) {
  vrRecord* j = junction(300, 200);
  vrLine* bar = line(junction(100, 200), junction(500, 200), 100, 200, 500, 200, 400);
  V_Add_topo_ref(j, bar);
  V_Add_topo_ref(j, bar);
  // The two lines run parallel to the bar, 10 pixels on either side of it, so they cross neither
  // the bar nor each other.
  vrLine* a = line(junction(400, 190), j, 400, 190, 310, 190, 90);
  vrLine* b = line(junction(400, 210), j, 400, 210, 310, 210, 90);
  // The steps are called by hand in order: classification fills the lists of ending and through
  // records in jp that the later ones work on.
  ASSERT_EQ(classify_junction_refs(j), 1);
  ASSERT_EQ(jp.throughCount, 1);
  owner_ends_onto_through(j);
  snap_to_table_points(j);
  ends_onto_through_records(j);
  merge_ends_per_through(j);
  pair_end_lines(j);
  int detached = 0;
  // The new junctions are chained from jp.made. Each must hold one of the two lines alone, and its
  // centre must have that line's height.
  for (vrRecord* k = jp.made; k != nullptr; k = k->next) {
    ASSERT_EQ(V_Ref_count(k), 1);
    vrRecord* r = V_Get_topo_ref(k, 0);
    EXPECT_TRUE(r == a || r == b);
    EXPECT_EQ(jpCentre(k).y, jpEndAt(r, j).y);
    ++detached;
  }
  EXPECT_EQ(detached, 2);
  // The ends kept their own heights instead of being pulled to the bar at y = 200.
  EXPECT_EQ(a->ends.x.endY, px(190));
  EXPECT_EQ(b->ends.x.endY, px(210));
}

TEST_F(Solving, AnEndReachesAThroughRecordItPointsAt) {
  vrRecord* j = junction(300, 200);
  vrLine* bar = line(junction(100, 200), junction(500, 200), 100, 200, 500, 200, 400);
  V_Add_topo_ref(j, bar);
  V_Add_topo_ref(j, bar);
  // The stem stops 4 pixels from the bar and one pixel beside the junction. Prolonged in its own
  // direction it meets the bar at (301, 200), so x stays at 301 and isn't drawn to the junction's
  // 300.
  vrLine* stem = line(junction(301, 300), j, 301, 300, 301, 204, 96);
  ASSERT_EQ(classify_junction_refs(j), 1);
  single_end_onto_through(j);
  EXPECT_EQ(stem->ends.x.endX, px(301));
  EXPECT_EQ(stem->ends.x.endY, px(200));
  ASSERT_EQ(jp.tableCount, 1);
  EXPECT_EQ(jp.table[0].other, bar);
}

TEST_F(Solving, TwoLinesWithoutACrossingMeetOrFallBack) {
  vrRecord* j = junction(200, 200);
  // Collinear lines end to end: no crossing; they meet between their ends.
  vrLine* a = line(junction(100, 200), j, 100, 200, 198, 200, 98);
  vrLine* b = line(junction(300, 200), j, 300, 200, 202, 200, 98);
  resolve_two_lines(j, a, b);
  EXPECT_EQ(a->ends.x.endX, b->ends.x.endX);
  EXPECT_EQ(a->ends.x.endY, b->ends.x.endY);
  // The ends were at x = 198 and 202, so 2 pixels (2048) around 200 is just the stretch between
  // them.
  EXPECT_NEAR(a->ends.x.endX, px(200), 2048);
  // Parallel lines far apart: no point; each end stays on its line, unsettled.
  vrRecord* k = junction(200, 400);
  vrLine* c = line(junction(100, 380), k, 100, 380, 198, 380, 98);
  vrLine* d = line(junction(100, 420), k, 100, 420, 198, 420, 98);
  resolve_two_lines(k, c, d);
  EXPECT_EQ(c->ends.x.endY, px(380));
  EXPECT_EQ(d->ends.x.endY, px(420));
  EXPECT_EQ(c->flags & JP_END_SETTLED, 0);
  EXPECT_EQ(d->flags & JP_END_SETTLED, 0);
}

}  // namespace
