// Junction processing of small hand-built databases: L, T, X and star
// junctions of lines of several widths meet on one point next to the true
// intersection, lines run through by others are split there, the database
// stays consistent after each step, degenerate fixtures take the defined
// paths, a second run is refused and allocation failures are reported.
#include "cr2vlib/juncproc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cr2vlib/tests/junctions.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

using jtest::blob;
using jtest::expectConsistent;
using jtest::line;
using jtest::listed;
using jtest::spoke;

// Fixture with a fresh database for each test: one object in it, serving as the root list and as
// the current object that the builders add to. Tests build with whole-pixel (compact) coordinates,
// call run() and then read the extended ones. Loops that need several databases call TearDown()
// and SetUp() themselves between cases.
class Junctions : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    // Selection and root are cleared before the new database exists, so nothing from an earlier
    // case is still referenced. The root is set again below, once the object has been added and
    // db->objects leads to it.
    V_End_selection();
    V_Set_root(nullptr);
    db = vrCreateVrDatabaseHandle();
    object = V_Create_record(VR_OBJECT);
    vrAddVrObject(object, db);
    V_Set_root(db->objects);
    V_Set_current_object(object);
  }
  void TearDown() override {
    // A run leaves the coordinate unit at 1024. Without this reset the next case would build its
    // whole-pixel records under the wrong unit.
    Set_coordinate_unit(1);
    WithMemory::TearDown();
  }
  // Runs the complete processing and checks the object's links straight away, so a broken
  // reference is reported here and not as a puzzling coordinate further down.
  void run() {
    VrProcessJunctions(db);
    expectConsistent(object, "after junction processing");
  }
  vrDatabase* db = nullptr;
  vrRecord* object = nullptr;
};

struct Point {
  double x, y;
};

// The point nearest to every line in the least-squares sense, from each
// line's two end points as built (pixels).
Point bestMeeting(const std::vector<std::array<double, 4>>& lines) {
  double a = 0, b = 0, c = 0, d = 0, e = 0;
  for (const auto& s : lines) {
    // (nx, ny) is the segment's normal, scaled to length 1 so that long and short lines weigh the
    // same. The segment must not have zero length, or the division below has no result.
    double nx = -(s[3] - s[1]), ny = s[2] - s[0];
    double len = std::hypot(nx, ny);
    nx /= len, ny /= len;
    // The line is the set of points with nx*x + ny*y = k. The sums collect the normal equations of
    // the least-squares problem: a, b, c form the symmetric matrix and d, e the right side.
    double k = nx * s[0] + ny * s[1];
    a += nx * nx, b += nx * ny, c += ny * ny, d += nx * k, e += ny * k;
  }
  // Solved by Cramer's rule; det is zero when the lines are parallel, so at least two directions
  // are needed. For y = 200 drawn rightwards (normal 0, 1, k = 200) and x = 300 drawn towards
  // larger y (normal -1, 0, k = -300), a = c = 1, b = 0, d = 300, e = 200, which gives (300, 200).
  double det = a * c - b * b;
  return {(d * c - b * e) / det, (a * e - b * d) / det};
}

// Reads the compact ends in whole pixels, so it has to be called before the run; afterwards the
// tests read ends.x in 1/1024 pixel.
std::array<double, 4> endsOf(vrLine* l) {
  return {double(l->ends.c.startX), double(l->ends.c.startY), double(l->ends.c.endX),
          double(l->ends.c.endY)};
}

// Picks the extended end closer to p, so a caller needn't know which way the line runs. p is in
// pixels and is scaled by 1024 for the comparison; on a tie the start wins.
vrPoint nearEnd(vrRecord* r, Point p) {
  const vrExtendedEnds& e = vrAsLink(r)->ends.x;
  double ds = std::hypot(e.startX - p.x * 1024, e.startY - p.y * 1024);
  double de = std::hypot(e.endX - p.x * 1024, e.endY - p.y * 1024);
  return ds <= de ? vrPoint{e.startX, e.startY} : vrPoint{e.endX, e.endY};
}

struct Star {
  const char* name;
  std::vector<double> degrees;
  uint16_t width;  // fifths of a pixel
};

TEST_F(Junctions, LinesEndingAtOneJunctionShareOnePointByTheTrueIntersection) {
  const Star stars[] = {
      {"L", {0, 90}, 10},
      {"obtuse L", {0, 135}, 20},
      {"T", {0, 90, 180}, 10},
      {"wide T", {0, 90, 180}, 30},
      {"X", {0, 90, 180, 270}, 10},
      {"slanted X", {20, 95, 200, 275}, 20},
      {"star of 5", {90, 162, 234, 306, 18}, 10},
      {"star of 6", {10, 70, 130, 190, 250, 310}, 15},
  };
  for (const Star& s : stars) {
    SCOPED_TRACE(s.name);
    // Each star gets its own memory, database and coordinate unit. The framework's own SetUp() and
    // TearDown() enclose the loop, so the calls stay balanced.
    TearDown();
    SetUp();
    vrRecord* centre = blob(300, 200);
    std::vector<vrLine*> spokes;
    std::vector<std::array<double, 4>> segments;
    // Width is in fifths of a pixel, so width / 10 is half the width in pixels. The spokes stop
    // that far plus 2 pixels short of the centre: 3 pixels for width 10, 5 for width 30. The
    // processing therefore has to extend them to a common point.
    double gap = s.width / 10.0 + 2;
    for (double deg : s.degrees) {
      spokes.push_back(spoke(centre, 300, 200, deg, gap, 80, s.width));
      // Taken before run(), while the ends are still the compact ones as built; the expected point
      // must not depend on the result being tested.
      segments.push_back(endsOf(spokes.back()));
    }
    Point truth = bestMeeting(segments);
    run();
    vrPoint shared = nearEnd(spokes[0], truth);
    vrRecord* junction = spokes[0]->endJunction;
    ASSERT_TRUE(jtest::isJunction(junction));
    for (vrLine* l : spokes) {
      ASSERT_EQ(vrType(l), VR_LINE);
      vrPoint p = nearEnd(l, truth);
      // The ends must agree to the last 1/1024 pixel, since lines of one junction share one point.
      // The distance from the true intersection, checked after the loop, may be up to a pixel
      // because the built ends are rounded to whole pixels.
      EXPECT_EQ(p.x, shared.x);
      EXPECT_EQ(p.y, shared.y);
      EXPECT_EQ(l->endJunction, junction);
      EXPECT_TRUE(V_Junction_references_record(junction, l));
    }
    EXPECT_LE(std::hypot(shared.x - truth.x * 1024, shared.y - truth.y * 1024), 1024.0);
    EXPECT_EQ(Get_coordinate_unit(), 1024);
  }
}

// Seeded stars of 2 to 4 lines through a whole-pixel centre along whole-pixel
// steps (so that the lines as built really meet there), no two of them within
// 30 degrees of collinear, of random widths and gaps and lengths.
TEST_F(Junctions, SeededStarsMeetWithinAPixel) {
  const int steps[][2] = {{1, 0},  {0, 1}, {1, 1}, {1, -1}, {2, 1},  {1, 2}, {2, -1},
                          {1, -2}, {3, 1}, {1, 3}, {3, -1}, {1, -3}, {3, 2}, {2, 3}};
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> place(150, 3000), count(2, 4), width(5, 30), jwidth(10, 40);
  std::uniform_int_distribution<int> pick(0, 13), sign(0, 1), extra(0, 3), length(20, 60);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    int n = count(rng);
    std::vector<std::array<int, 2>> dirs;
    for (int tries = 0; int(dirs.size()) < n; ++tries) {
      // Directions already picked can leave no candidate 30 degrees away from them all, and the
      // loop would then never end. After 200 tries the set is dropped and the pick of this same
      // try starts a new one.
      if (tries % 200 == 199) dirs.clear();  // a start that leaves no room
      const int* d = steps[pick(rng)];
      int s = sign(rng) != 0 ? -1 : 1;
      double a = std::atan2(d[1], d[0]) * 180 / 3.14159265358979323846;
      bool ok = true;
      // The remainder by 180 brings the difference into -90 to 90 degrees, so opposite directions
      // count as the same line. Example: (0, 1) at 90 and (1, -3) at about -71.6 degrees differ by
      // 161.6, which becomes -18.4, and the candidate is refused. The random sign s therefore
      // needs no part in the test.
      for (const auto& e : dirs)
        ok = ok && std::fabs(std::remainder(
                       a - std::atan2(e[1], e[0]) * 180 / 3.14159265358979323846, 180)) >= 30;
      if (ok) dirs.push_back({s * d[0], s * d[1]});
    }
    int cx = place(rng), cy = place(rng);
    vrRecord* centre = blob(cx, cy);
    centre->width = uint16_t(jwidth(rng));
    std::vector<vrLine*> spokes;
    for (const auto& d : dirs) {
      uint16_t w = uint16_t(width(rng));
      double unit = std::hypot(d[0], d[1]);
      // Number of steps from the centre to the line's near end: enough to clear half the width
      // plus one pixel, and up to three more. Width 30 along (2, 1) needs 4 pixels at 2.24 per
      // step, so 2 steps before the extra ones.
      int inner = int(std::ceil((w / 10.0 + 1) / unit)) + extra(rng);
      int outer = inner + 2 * length(rng);  // same parity: the centre stays whole
      int ix = cx + inner * d[0], iy = cy + inner * d[1];
      int ox = cx + outer * d[0], oy = cy + outer * d[1];
      // The centre is passed as the second junction, so endJunction and the end coordinates belong
      // to the shared side, as they do for spoke().
      spokes.push_back(line(blob(ox, oy), centre, ox, oy, ix, iy, w));
    }
    run();
    Point truth{double(cx), double(cy)};
    vrPoint shared = nearEnd(spokes[0], truth);
    for (vrLine* l : spokes) {
      vrPoint p = nearEnd(l, truth);
      EXPECT_EQ(p.x, shared.x);
      EXPECT_EQ(p.y, shared.y);
      EXPECT_EQ(l->endJunction, spokes[0]->endJunction);
    }
    EXPECT_LE(std::hypot(shared.x - truth.x * 1024, shared.y - truth.y * 1024), 1024.0);
  }
}

// Collects the line pieces a split line became: listed lines owned by it.
std::vector<vrLine*> piecesOf(vrRecord* object, vrRecord* owner) {
  std::vector<vrLine*> pieces;
  // After a run the split line itself has the type VR_JOINED_LINE and isn't met in this walk; its
  // pieces are ordinary lines that name it as their owner. The owner is read from the extended
  // form, so this is meant for use after run().
  for (vrRecord* r : listed(object, VR_LINE))
    if (vrAsLine(r)->own.x.owner == owner) pieces.push_back(vrAsLine(r));
  return pieces;
}

TEST_F(Junctions, ALineRunThroughIsSplitWhereAnotherEndsOnIt) {
  // A bar from (100, 200) to (500, 200) runs through the junction at
  // (300, 200); a stem comes down to it from (300, 320).
  vrRecord* left = blob(100, 200);
  vrRecord* right = blob(500, 200);
  vrRecord* centre = blob(300, 200);
  vrLine* bar = line(left, right, 100, 200, 500, 200);
  // Two references in one junction mean that the line runs through it; a line that ends there is
  // listed once. The bar's own ends stay at left and right, so centre is neither its start nor its
  // end junction.
  V_Add_topo_ref(centre, bar);
  V_Add_topo_ref(centre, bar);
  vrLine* stem = spoke(centre, 300, 200, 90, 4, 116);
  run();
  EXPECT_EQ(vrType(bar), VR_JOINED_LINE);
  std::vector<vrLine*> pieces = piecesOf(object, bar);
  ASSERT_EQ(pieces.size(), 2u);
  vrRecord* meet = stem->endJunction;
  EXPECT_TRUE(jtest::isJunction(meet));
  for (vrLine* p : pieces) {
    // Which end of a piece touches the meeting junction depends on the side of the bar it covers,
    // so both are accepted and the coordinates are taken from the matching one.
    bool startsThere = p->startJunction == meet;
    EXPECT_TRUE(startsThere || p->endJunction == meet);
    vrPoint at = startsThere ? vrPoint{p->ends.x.startX, p->ends.x.startY}
                             : vrPoint{p->ends.x.endX, p->ends.x.endY};
    EXPECT_EQ(at.x, stem->ends.x.endX);
    EXPECT_EQ(at.y, stem->ends.x.endY);
    EXPECT_NEAR(at.x, 300 * 1024, 1024);
    EXPECT_NEAR(at.y, 200 * 1024, 1024);
  }
  EXPECT_TRUE(pieces[0]->startJunction == left || pieces[1]->startJunction == left);
}

// Seeded crossings of a line running through a junction with one that ends
// there (a T) or runs through too (an X), along whole-pixel steps through a
// whole-pixel centre: the through lines come out in two pieces meeting at
// one junction within a pixel of the centre, where the ending line ends too.
// Widths from 2 pixels up: a thinner line's reach onto a through record
// truncates to 0 pixels, so it is detached instead.
TEST_F(Junctions, SeededThroughCrossingsSplitAtTheCrossing) {
  const int steps[][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {2, 1}, {1, 2}, {2, -1}, {1, -2}};
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> place(300, 3000), pick(0, 7), width(10, 30), reach(30, 90);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    const int* a = steps[pick(rng)];
    const int* b = steps[pick(rng)];
    // Angle between the two directions taken as undirected lines, from 0 to half a turn's half,
    // that is pi / 2. Pairs below 0.5 radians are skipped: (1, 0) with (2, 1) is 0.46 and drops
    // out, (2, 1) with (1, 2) is 0.64 and stays. Fewer than 120 rounds therefore reach run().
    double angle = std::fabs(
        std::remainder(std::atan2(a[1], a[0]) - std::atan2(b[1], b[0]), 3.14159265358979323846));
    if (angle < 0.5) continue;
    // Odd rounds build an X of two through lines, even rounds a T whose second line ends at the
    // centre.
    bool cross = round % 2 == 1;
    int cx = place(rng), cy = place(rng);
    vrRecord* centre = blob(cx, cy);
    int ka = reach(rng), kb = reach(rng);
    // The bar reaches equally many steps to both sides, so the whole-pixel centre is exactly its
    // midpoint and the crossing is known without computing it.
    vrLine* bar =
        line(blob(cx - ka * a[0], cy - ka * a[1]), blob(cx + ka * a[0], cy + ka * a[1]),
             cx - ka * a[0], cy - ka * a[1], cx + ka * a[0], cy + ka * a[1], uint16_t(width(rng)));
    V_Add_topo_ref(centre, bar);
    V_Add_topo_ref(centre, bar);
    vrLine* other;
    if (cross) {
      other = line(blob(cx - kb * b[0], cy - kb * b[1]), blob(cx + kb * b[0], cy + kb * b[1]),
                   cx - kb * b[0], cy - kb * b[1], cx + kb * b[0], cy + kb * b[1],
                   uint16_t(width(rng)));
      V_Add_topo_ref(centre, other);
      V_Add_topo_ref(centre, other);
    } else {
      uint16_t w = uint16_t(width(rng));
      // Near end of the stem, in steps: half the width plus one pixel, rounded up, plus one step.
      // Width 10 along (1, 0) gives 3. Adding the even number 2 * kb for the far end keeps the
      // stem's midpoint on whole pixels.
      int inner = int(std::ceil((w / 10.0 + 1) / std::hypot(b[0], b[1]))) + 1;
      int outer = inner + 2 * kb;
      other = line(blob(cx + outer * b[0], cy + outer * b[1]), centre, cx + outer * b[0],
                   cy + outer * b[1], cx + inner * b[0], cy + inner * b[1], w);
    }
    run();
    std::vector<vrLine*> pieces = piecesOf(object, bar);
    ASSERT_EQ(pieces.size(), 2u);
    // Takes the end of the first piece that looks shared. The order of the pieces in the list
    // isn't relied on, and the check below that the second piece touches this junction too catches
    // a wrong choice.
    vrRecord* meet = pieces[0]->startJunction == pieces[1]->endJunction ? pieces[0]->startJunction
                                                                        : pieces[0]->endJunction;
    ASSERT_TRUE(jtest::isJunction(meet));
    EXPECT_TRUE(pieces[1]->startJunction == meet || pieces[1]->endJunction == meet);
    EXPECT_LE(std::hypot(vrAsJunction(meet)->centreX - cx * 1024.0,
                         vrAsJunction(meet)->centreY - cy * 1024.0),
              1024.0);
    if (cross) {
      std::vector<vrLine*> others = piecesOf(object, other);
      ASSERT_EQ(others.size(), 2u);
      for (vrLine* p : others) EXPECT_TRUE(p->startJunction == meet || p->endJunction == meet);
    } else {
      EXPECT_EQ(vrType(other), VR_LINE);
      EXPECT_EQ(other->endJunction, meet);
      // The ending line must lie exactly on the junction's centre; only the centre itself is
      // allowed the one-pixel distance from the true crossing.
      EXPECT_EQ(other->ends.x.endX, vrAsJunction(meet)->centreX);
      EXPECT_EQ(other->ends.x.endY, vrAsJunction(meet)->centreY);
    }
  }
}

TEST_F(Junctions, TwoLinesRunningThroughAreSplitAtTheirCrossing) {
  vrRecord* centre = blob(250, 250);
  vrLine* h = line(blob(100, 250), blob(400, 250), 100, 250, 400, 250);
  vrLine* v = line(blob(250, 110), blob(250, 390), 250, 110, 250, 390, 20);
  for (vrLine* l : {h, v}) {
    V_Add_topo_ref(centre, l);
    V_Add_topo_ref(centre, l);
  }
  run();
  std::vector<vrLine*> hp = piecesOf(object, h), vp = piecesOf(object, v);
  ASSERT_EQ(hp.size(), 2u);
  ASSERT_EQ(vp.size(), 2u);
  // The meeting junction is the one that a piece of h has in common with a piece of v: the start
  // of hp[0] if vp[0] has it at either end, otherwise its end. The loop at the bottom confirms it
  // for the four pieces.
  vrRecord* meet =
      hp[0]->startJunction == vp[0]->startJunction || hp[0]->startJunction == vp[0]->endJunction
          ? hp[0]->startJunction
          : hp[0]->endJunction;
  ASSERT_TRUE(jtest::isJunction(meet));
  EXPECT_EQ(vrAsJunction(meet)->centreX, 250 * 1024);
  EXPECT_EQ(vrAsJunction(meet)->centreY, 250 * 1024);
  // One reference for each of the four pieces. A higher count would mean that references to the
  // unsplit lines were left behind.
  EXPECT_EQ(V_Ref_count(meet), 4);
  for (vrLine* p : {hp[0], hp[1], vp[0], vp[1]})
    EXPECT_TRUE(p->startJunction == meet || p->endJunction == meet);
}

TEST_F(Junctions, EachStepKeepsTheDatabaseConsistent) {
  vrRecord* centre = blob(300, 200);
  for (double deg : {0.0, 90.0, 180.0}) spoke(centre, 300, 200, deg, 3, 60);
  vrRecord* a = blob(100, 300);
  vrRecord* b = blob(500, 300);
  vrLine* through = line(a, b, 100, 300, 500, 300);
  vrRecord* mid = blob(300, 300);
  V_Add_topo_ref(mid, through);
  V_Add_topo_ref(mid, through);
  spoke(mid, 300, 300, 90, 3, 50);
  // The steps are called one by one here in place of run(), so that a broken link is pinned to the
  // step that caused it. They build on each other: owners first, then the conversion, then the
  // junctions, which work on extended records.
  V_Set_root(db->objects);
  keep_single_owners();
  expectConsistent(object, "owners");
  convert_db_to_extended();
  expectConsistent(object, "extended");
  for (int t = 0; t < 15; ++t)
    for (vrRecord* r : listed(object, t)) EXPECT_TRUE(vrIsExtended(r));
  resolve_junctions();
  expectConsistent(object, "junctions");
}

TEST_F(Junctions, ALineEndingWhereTwoRunThroughJoinsTheirCrossing) {
  vrRecord* centre = blob(250, 250);
  vrLine* h = line(blob(100, 250), blob(400, 250), 100, 250, 400, 250);
  vrLine* v = line(blob(250, 100), blob(250, 400), 250, 100, 250, 400);
  for (vrLine* l : {h, v}) {
    V_Add_topo_ref(centre, l);
    V_Add_topo_ref(centre, l);
  }
  // The diagonal's near end is a rounded whole-pixel position off the centre. The crossing of the
  // two through lines fixes the point, and the diagonal has to be moved onto it exactly.
  vrLine* diagonal = spoke(centre, 250, 250, 45, 3, 80);
  run();
  vrRecord* meet = diagonal->endJunction;
  ASSERT_TRUE(jtest::isJunction(meet));
  EXPECT_EQ(vrAsJunction(meet)->centreX, 250 * 1024);
  EXPECT_EQ(vrAsJunction(meet)->centreY, 250 * 1024);
  EXPECT_EQ(diagonal->ends.x.endX, 250 * 1024);
  EXPECT_EQ(diagonal->ends.x.endY, 250 * 1024);
  // Two pieces of h, two of v and the diagonal.
  EXPECT_EQ(V_Ref_count(meet), 5);
  for (vrRecord* owner : {static_cast<vrRecord*>(h), static_cast<vrRecord*>(v)})
    for (vrLine* p : piecesOf(object, owner))
      EXPECT_TRUE(p->startJunction == meet || p->endJunction == meet);
}

// A curve's end lines start at the curve itself and end at its junctions.
vrLine* curveEnd(vrRecord* curve, vrRecord* junction, int sx, int sy, int ex, int ey) {
  vrLine* l = vrAsLine(V_Create_record(VR_LINE));
  // The start junction is the curve record, not a junction. The line is neither linked into the
  // object nor listed in a junction; it is reached through the curve's line1 and line2.
  l->startJunction = curve;
  l->endJunction = junction;
  V_Set_compact_ends(l, sx, sy, ex, ey);
  l->centreX = (sx + ex) / 2;
  l->centreY = (sy + ey) / 2;
  Unit_direction_vector(sx - ex, sy - ey, &l->shape.d.dirX, &l->shape.d.dirY);
  l->regres = V_Create_regres();
  // Feeds one point per column at the height sy, so the regression matches the line only if it is
  // horizontal, as in the one test using it. From x = 140 to 103 that is 38 points, the same
  // number pixelCount gets below.
  for (int x = std::min(sx, ex); x <= std::max(sx, ex); ++x)
    Regres_add_point(l->regres, uint16_t(x), uint16_t(sy));
  l->width = 10;
  l->pixelCount = uint16_t(std::abs(ex - sx) + 1);
  return l;
}

TEST_F(Junctions, ACurveTakesTheEndsOfItsLines) {
  vrRecord* a = blob(100, 100);
  vrRecord* b = blob(300, 100);
  vrCurve* k = vrAsCurve(V_Create_record(VR_CURVE));
  // The curve's own ends, 104 and 296, are one pixel away from its lines' ends at 103 and 297. The
  // test can thus tell whether the curve really took over the ends of its lines.
  V_Set_compact_ends(k, 104, 100, 296, 100);
  k->startJunction = a;
  k->endJunction = b;
  k->line1 = curveEnd(k, a, 140, 100, 103, 100);
  k->line2 = curveEnd(k, b, 260, 100, 297, 100);
  V_Link_record(k);
  V_Add_topo_ref(a, k);
  V_Add_topo_ref(b, k);
  run();
  EXPECT_EQ(k->startJunction, a);
  EXPECT_EQ(k->endJunction, b);
  EXPECT_EQ(k->ends.x.startX, k->line1->ends.x.endX);
  EXPECT_EQ(k->ends.x.endX, k->line2->ends.x.endX);
  EXPECT_EQ(vrAsJunction(a)->centreX, k->ends.x.startX);
  EXPECT_EQ(vrAsJunction(b)->centreX, k->ends.x.endX);
  EXPECT_TRUE(V_Junction_references_record(a, k));
}

TEST_F(Junctions, MoreThanSixLinesAreEachLeftAJunctionOfTheirOwn) {
  vrRecord* centre = blob(300, 300);
  std::vector<vrLine*> spokes;
  for (int i = 0; i < 7; ++i) spokes.push_back(spoke(centre, 300, 300, i * 360.0 / 7, 4, 60));
  std::vector<vrPoint> before;
  // Scaled to 1/1024 pixel now, so that it can be compared with the extended ends after the run.
  for (vrLine* l : spokes) before.push_back({l->ends.c.endX * 1024, l->ends.c.endY * 1024});
  run();
  std::set<vrRecord*> junctions;
  for (size_t i = 0; i < spokes.size(); ++i) {
    vrLine* l = spokes[i];
    // insert() reports false for a junction already in the set, so two lines sharing one fail
    // here.
    EXPECT_TRUE(junctions.insert(l->endJunction).second);
    EXPECT_EQ(V_Ref_count(l->endJunction), 1);
    EXPECT_EQ(vrAsJunction(l->endJunction)->centreX, l->ends.x.endX);
    // Each end stays on its own line, within a pixel of where it was.
    EXPECT_LE(std::hypot(l->ends.x.endX - before[i].x, l->ends.x.endY - before[i].y), 1024.0);
  }
  for (vrRecord* j : listed(object, VR_BLOB)) EXPECT_NE(j, centre);
}

TEST_F(Junctions, AnIsolatedEndTakesItsJunction) {
  vrRecord* far = blob(50, 50);
  // The junction lies 3 pixels beside and 10 pixels below the line's end at (137, 50). With no
  // second line to meet, it is the junction that has to move.
  vrRecord* near = blob(140, 60);
  line(far, near, 50, 50, 137, 50);
  run();
  // Each end junction moves onto its line's end and gets width 10.
  for (vrRecord* j : listed(object, VR_BLOB)) EXPECT_EQ(j->width, 10);
  vrLine* l = vrAsLine(listed(object, VR_LINE)[0]);
  EXPECT_EQ(vrAsJunction(l->endJunction)->centreX, l->ends.x.endX);
  EXPECT_EQ(vrAsJunction(l->endJunction)->centreY, l->ends.x.endY);
}

TEST_F(Junctions, DegenerateFixturesTakeTheFailurePaths) {
  struct Fixture {
    const char* name;
    // Plain function pointers suffice because the builders capture nothing: they add to the
    // current object, which SetUp() must have set before build() is called.
    void (*build)();
  } fixtures[] = {
      {"zero-length line at a corner",
       [] {
         vrRecord* c = blob(200, 200);
         spoke(c, 200, 200, 0, 3, 50);
         // Start and end coincide at (200, 203), so this line has no direction to intersect with
         // the spoke.
         line(blob(200, 203), c, 200, 203, 200, 203);
       }},
      {"collinear lines meeting end to end",
       [] {
         // The ends lie at x = 203 and x = 197 on one horizontal line, so there is no single
         // crossing to compute.
         vrRecord* c = blob(200, 200);
         spoke(c, 200, 200, 0, 3, 50);
         spoke(c, 200, 200, 180, 3, 50);
       }},
      {"parallel lines side by side",
       [] {
         vrRecord* c = blob(200, 200);
         line(blob(100, 198), c, 100, 198, 197, 198);
         line(blob(100, 202), c, 100, 202, 197, 202);
       }},
      {"coincident ends",
       [] {
         vrRecord* c = blob(200, 200);
         line(blob(100, 200), c, 100, 200, 200, 200);
         line(blob(200, 100), c, 200, 100, 200, 200);
       }},
      {"three collinear lines and no crossing",
       [] {
         vrRecord* c = blob(200, 200);
         spoke(c, 200, 200, 0, 3, 50);
         spoke(c, 200, 200, 180, 3, 50);
         line(blob(150, 200), c, 150, 200, 196, 200);
       }},
      {"zero width",
       [] {
         vrRecord* c = blob(200, 200);
         spoke(c, 200, 200, 0, 3, 50, 0);
         spoke(c, 200, 200, 90, 3, 50, 0);
         spoke(c, 200, 200, 200, 3, 50, 0);
       }},
      {"flat arc without a chord",
       [] {
         vrRecord* c = blob(200, 200);
         spoke(c, 200, 200, 0, 3, 50);
         vrLine* flat = line(blob(200, 197), c, 200, 197, 200, 197);
         V_Set_record_type(flat, VR_FLATARC);
         flat->shape.radius = 500000;
         // The arc is made from a line, which brought a regression along. It is released and the
         // pointer cleared, so the arc has neither a regression nor a chord to take a direction
         // from.
         ogmmHeapFree(flat->regres);
         flat->regres = nullptr;
       }},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    TearDown();
    SetUp();
    f.build();
    run();
    for (int t : {VR_LINE, VR_FLATARC, VR_JOINED_LINE})
      for (vrRecord* r : listed(object, t)) {
        const vrExtendedEnds& e = vrAsLink(r)->ends.x;
        // No particular point is demanded of these cases, just that a near-zero divisor doesn't
        // throw a coordinate out of the valid range. The links are already checked inside run().
        for (int32_t v : {e.startX, e.startY, e.endX, e.endY}) {
          EXPECT_GE(v, 0);
          EXPECT_LE(v, int32_t(VR_MAX_EXTENDED));
        }
      }
  }
}

TEST_F(Junctions, CoincidentEndsLeaveTheJunctionInPlace) {
  vrRecord* c = blob(200, 200);
  vrLine* a = line(blob(100, 200), c, 100, 200, 200, 200);
  vrLine* b = line(blob(200, 100), c, 200, 100, 200, 200);
  run();
  // Both ends already lie on the junction's point, so the record itself must survive as the shared
  // junction and not be replaced by a new one.
  EXPECT_EQ(a->endJunction, c);
  EXPECT_EQ(b->endJunction, c);
  EXPECT_EQ(c->width, 10);
  EXPECT_EQ(vrAsJunction(c)->centreX, 200 * 1024);
}

TEST_F(Junctions, ASecondRunIsRefused) {
  vrRecord* c = blob(200, 200);
  spoke(c, 200, 200, 0, 3, 50);
  EXPECT_EQ(vrRunGuarded([&] { VrProcessJunctions(db); }), 0);
  EXPECT_EQ(vrRunGuarded([&] { VrProcessJunctions(db); }), VR_ERR_INVALID);
  EXPECT_NE(log().find("VR - VrProcessJunctions: Junction processing already done"),
            std::string::npos);
  // Clearing the mark gets past the first check. The second one recognises the extended records
  // themselves, so coordinates can't be scaled by 1024 twice.
  db->junctionsDone = 0;
  EXPECT_EQ(vrRunGuarded([&] { VrProcessJunctions(db); }), VR_ERR_INVALID);
  EXPECT_NE(log().find("VR - VrProcessJunctions: Database already converted to extended integer"),
            std::string::npos);
}

// A database with a through line, a T and a crossing: every allocation of a
// run failed in turn ends it with the out-of-memory status and leaves nothing
// that the object memory does not release.
void buildMixed() {
  // Two separate groups: the T's stem ends at y = 263, short of the post that starts at y = 300,
  // so the T and the crossing at (300, 400) are solved independently.
  vrRecord* centre = blob(300, 200);
  for (double deg : {0.0, 90.0, 180.0}) spoke(centre, 300, 200, deg, 3, 60);
  vrRecord* mid = blob(300, 400);
  vrLine* bar = line(blob(100, 400), blob(500, 400), 100, 400, 500, 400);
  vrLine* post = line(blob(300, 300), blob(300, 500), 300, 300, 300, 500);
  for (vrLine* l : {bar, post}) {
    V_Add_topo_ref(mid, l);
    V_Add_topo_ref(mid, l);
  }
}

TEST_F(Junctions, EveryAllocationFailureIsReported) {
  buildMixed();
  heapFailAt(0);
  // A first run without failures counts the allocations. The same database is rebuilt in each
  // round below, so the numbers 1 to needed name the allocations of that run.
  long before = heapAllocationCount();
  ASSERT_EQ(vrRunGuarded([&] { VrProcessJunctions(db); }), 0);
  long needed = heapAllocationCount() - before;
  ASSERT_GT(needed, 0);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    buildMixed();
    // Armed after the building, so that n counts allocations of the processing and not those of
    // the fixture.
    heapFailAt(n);
    int status = vrRunGuarded([&] { VrProcessJunctions(db); });
    bool seen = heapFailureSeen();
    // Disarmed before the checks and the next rebuild, which allocate too.
    heapFailAt(0);
    // Shows that the n-th allocation was really reached; the status alone wouldn't prove that this
    // failure caused it.
    EXPECT_TRUE(seen);
    EXPECT_EQ(status, VR_ERR_NOMEM);
    EXPECT_NE(log().find("out of memory"), std::string::npos);
  }
}

TEST_F(Junctions, NothingIsWrittenToStandardOutput) {
  buildMixed();
  testing::internal::CaptureStdout();
  VrProcessJunctions(db);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
