/*
 * Draws small traces by hand, runs vrCadVectorizer on them and checks the records that come back.
 * Nodes and chains go into a TraceBuilder, done() hands over the trace, and the returned object is
 * read through its type lists and the references its junctions hold. Thin chains are expected as
 * lines, arcs or circles between blobs and nodes, thick ones as a single blob that may carry fill
 * items. The thresholds are tested from both sides, mostly with strokes of value 20. The last
 * tests make allocations fail, once with reports recorded and once with the default handler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cr2vlib/tests/tracebuild.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrvector.h"
#include "platform/heap.h"

namespace {

using strokes::Path;
using strokes::Pt;
using vrtest::listOf;
using vrtest::refsOf;
using vrtest::TraceBuilder;

// The parameters are made anew for each test, so a test may change them without touching the
// others.
class CadVectorizer : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    param = vrCreateVrRecogParam(VR_CAD);
    // A fatal failure in SetUp keeps the test body from running, so the bodies use param without
    // checking it.
    ASSERT_NE(param, nullptr);
    param->smallMax = 0;  // as the front ends set it: the small size falls back to 5
  }
  vrRecogParam* param = nullptr;
};

// A staircase of slope 1/2 whose direction changes at every step.
Path staircase(Pt from, int steps) {
  // The path has steps + 1 points, and y rises on every second step: from (0, 0) it goes (1, 0),
  // (2, 1), (3, 1), (4, 2).
  Path p{from};
  for (int k = 0; k < steps; ++k) p.push_back({p.back().x + 1, p.back().y + (k % 2)});
  return p;
}

TEST_F(CadVectorizer, StraightStrokeBetweenFreeEndsIsOneLineBetweenTwoBlobs) {
  TraceBuilder b;
  TraceNode* a = b.node(10, 20, 20);
  TraceNode* e = b.node(70, 20, 20);
  b.chain(a, e, strokes::segment({10, 20}, {70, 20}), TRACE_CLASS_STROKE_FIRST, {20});
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(vrType(object), VR_OBJECT);
  const uint16_t* bounds = vrAsObject(object)->bounds;
  // The bounds are left, top, right and bottom of the path's pixels. The stroke's width is not
  // added, so top and bottom are both 20.
  EXPECT_EQ(bounds[0], 10);
  EXPECT_EQ(bounds[1], 20);
  EXPECT_EQ(bounds[2], 70);
  EXPECT_EQ(bounds[3], 20);

  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), 1u);
  for (int t : {VR_FLATARC, VR_ARC, VR_CIRCLE, VR_NODE}) EXPECT_TRUE(listOf(object, t).empty());
  vrLine* line = vrAsLine(lines[0]);
  EXPECT_EQ(line->ends.c.startX, 10);
  EXPECT_EQ(line->ends.c.startY, 20);
  EXPECT_EQ(line->ends.c.endX, 70);
  EXPECT_EQ(line->ends.c.endY, 20);
  EXPECT_EQ(line->centreX, 40);
  EXPECT_EQ(line->centreY, 20);
  // Either sense along the axis is accepted; 32767 stands for a full unit in x.
  EXPECT_EQ(std::abs(line->shape.d.dirX), 32767);
  EXPECT_EQ(line->shape.d.dirY, 0);
  EXPECT_EQ(line->width, 20);
  // Both end pixels count: 70 - 10 + 1 = 61, and the regression kept with the line holds the same
  // number.
  EXPECT_EQ(line->pixelCount, 61);
  ASSERT_NE(line->regres, nullptr);
  EXPECT_EQ(line->regres->count, 61);

  auto blobs = listOf(object, VR_BLOB);
  ASSERT_EQ(blobs.size(), 2u);
  EXPECT_EQ(line->startJunction, blobs[0]) << "nodes turn into blobs in node-list order";
  EXPECT_EQ(line->endJunction, blobs[1]);
  for (vrRecord* blob : blobs) {
    EXPECT_EQ(vrAsJunction(blob)->refCount, 1);
    EXPECT_EQ(refsOf(blob), std::vector<vrRecord*>{line});
    // The free end is no wider than its stroke, so there is nothing to fill.
    EXPECT_EQ(vrAsJunction(blob)->fills, nullptr);
    EXPECT_EQ(blob->width, 20);
  }
  EXPECT_EQ(vrAsJunction(blobs[0])->centreX, 10);
  EXPECT_EQ(vrAsJunction(blobs[1])->centreX, 70);
}

// Pixels on a ridge one pixel across count half a pixel less: a stroke of
// value 20 all on such ridges is 3 pixels wide (15 fifths), one with every
// other pixel on one of them in between; the blobs keep their values.
TEST_F(CadVectorizer, NarrowRidgesTakeHalfAPixelOffTheWidth) {
  struct Case {
    int every;  // marked pixels: path index divisible by it (0: none)
    // The width is the mean over 61 pixels with 5 taken off for each marked one. Marking every
    // second index hits 0, 2, up to 60, which is 31 pixels: (1220 - 155) / 61 gives 17 in whole
    // numbers.
    int width;
  } cases[] = {{0, 20}, {1, 15}, {2, (61 * 20 - 31 * 5) / 61}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.every);
    TraceBuilder b;
    TraceNode* a = b.node(10, 20, 20);
    TraceNode* e = b.node(70, 20, 20);
    TraceChain* chain =
        b.chain(a, e, strokes::segment({10, 20}, {70, 20}), TRACE_CLASS_STROKE_FIRST, {20});
    auto marked = [&](int k) { return c.every != 0 && k % c.every == 0; };
    // The end nodes carry a mark of their own beside those in the chain's code, so both places are
    // set.
    a->narrowRidge = marked(0) ? 1 : 0;
    int k = 0;
    // The code lies in linked blocks: i starts again in each block while k runs on along the whole
    // path, up to and including the last step.
    for (ChainCodeBlock* block = chain->code; block != nullptr; block = block->nextBlock)
      for (int i = 0; i < TRACE_BLOCK_ENTRIES && k <= chain->steps; ++i, ++k)
        traceSetNarrowRidge(block, i, marked(k));
    e->narrowRidge = marked(60) ? 1 : 0;
    vrRecord* object = vrCadVectorizer(b.done(), param);
    ASSERT_NE(object, nullptr);
    auto lines = listOf(object, VR_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->width, c.width);
    for (vrRecord* blob : listOf(object, VR_BLOB)) EXPECT_EQ(blob->width, 20);
  }
}

TEST_F(CadVectorizer, StrokeOfMoreThan998VerticesIsCutAtANode) {
  TraceBuilder b;
  const Pt from{5, 5};
  // The direction changes at every step, so each pixel is a vertex. 1400 steps pass the limit of
  // 998 once but not twice, which gives exactly one cut and two lines.
  const Path path = staircase(from, 1400);
  TraceNode* a = b.node(from.x, from.y, 20);
  TraceNode* e = b.node(path.back().x, path.back().y, 20);
  b.chain(a, e, path, TRACE_CLASS_STROKE_FIRST, {20});
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);

  auto nodes = listOf(object, VR_NODE);
  ASSERT_EQ(nodes.size(), 1u);
  vrJunction* node = vrAsJunction(nodes[0]);
  // The 998th vertex is the pixel before step 998; the cut falls one step on.
  EXPECT_EQ(node->centreX, from.x + 998);
  // Half of the 998 steps rise by one, hence 499.
  EXPECT_EQ(node->centreY, from.y + 499);
  EXPECT_EQ(node->pixelCount, 2);
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), 2u);
  // The references follow the path: first the line that ends at the node, then the one that leaves
  // it.
  EXPECT_EQ(node->refs[0], lines[0]);
  EXPECT_EQ(node->refs[1], lines[1]);
  EXPECT_EQ(vrAsLine(lines[0])->endJunction, node);
  EXPECT_EQ(vrAsLine(lines[1])->startJunction, node);
  for (vrRecord* r : lines) {
    vrLine* l = vrAsLine(r);
    // Both halves lie on the drawn line y = y0 + (x - x0) / 2.
    for (auto [x, y] : {std::pair{l->ends.c.startX, l->ends.c.startY}, {l->ends.c.endX, l->ends.c.endY}})
      EXPECT_LE(strokes::distToLine(x, y, from.x, from.y, from.x + 2, from.y + 1), 1.0);
    EXPECT_LT(vrtest::axisAngle(l->shape.d, 2, 1), 0.01);
  }
  EXPECT_EQ(vrAsLine(lines[1])->ends.c.endX, path.back().x);
}

TEST_F(CadVectorizer, ClosedRingBecomesACircleAtOneJunction) {
  TraceBuilder b;
  const double cx = 100, cy = 90, r = 40;
  const Path path = strokes::ring(cx, cy, r);
  TraceNode* a = b.node(path[0].x, path[0].y, 30);
  // The same node is given as start and end, which makes the chain a closed one.
  b.chain(a, a, path, TRACE_CLASS_STROKE_FIRST, {30});
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto circles = listOf(object, VR_CIRCLE);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_TRUE(listOf(object, VR_ARC).empty());
  EXPECT_TRUE(listOf(object, VR_LINE).empty());
  vrLine* circle = vrAsLine(circles[0]);
  EXPECT_NEAR(circle->centreX, cx, 1);
  EXPECT_NEAR(circle->centreY, cy, 1);
  EXPECT_NEAR(circle->shape.radius, r, 1);
  EXPECT_EQ(circle->startJunction, circle->endJunction);
  auto blobs = listOf(object, VR_BLOB);
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_EQ(circle->startJunction, blobs[0]);
  // The circle is listed twice, once for each of its ends, although both meet in one junction.
  EXPECT_EQ(refsOf(blobs[0]), (std::vector<vrRecord*>{circle, circle}));
}

TEST_F(CadVectorizer, LoneNodesBecomeDotsByTheirValue) {
  struct Case {
    int value;
    // The radii fit a tenth of the value, rounded: (25 + 5) / 10 = 3 and (15 + 5) / 10 = 2. A
    // value of 14 is just too small for a dot. The last row sets the top bit beside 25 and must
    // give the same radius as 25 alone.
    int radius;  // 0: no fill item
  } cases[] = {{25, 3}, {14, 0}, {15, 2}, {0x8000 | 25, 3}};
  for (const Case& c : cases) {
    TraceBuilder b;
    b.node(7, 9, c.value);
    vrRecord* object = vrCadVectorizer(b.done(), param);
    ASSERT_NE(object, nullptr);
    auto blobs = listOf(object, VR_BLOB);
    ASSERT_EQ(blobs.size(), 1u);
    vrJunction* blob = vrAsJunction(blobs[0]);
    EXPECT_EQ(blob->refCount, 0);
    EXPECT_EQ(blob->centreX, 7);
    EXPECT_EQ(blob->centreY, 9);
    // Even without a fill the node leaves a blob at its place, so only the fill list differs here.
    if (c.radius == 0) {
      EXPECT_EQ(blob->fills, nullptr) << c.value;
      continue;
    }
    ASSERT_NE(blob->fills, nullptr) << c.value;
    EXPECT_EQ(blob->fills->kind, VR_FILL_DOT);
    EXPECT_EQ(blob->fills->next, nullptr);
    const uint16_t* dot = vrFillDot(blob->fills);
    EXPECT_EQ(dot[0], 7);
    EXPECT_EQ(dot[1], 9);
    EXPECT_EQ(dot[2], c.radius) << c.value;
  }
}

// A thick bar from (40, 50) to (60, 50) with one stroke of width 20 leaving
// its left end and two its right end.
struct Crossing {
  TraceBuilder b;
  TraceNode *left, *right;
  // All three strokes are drawn outwards from the bar, so in a correct result each line starts at
  // the region's blob. The bar's value is the only thing that varies.
  explicit Crossing(int barValue) {
    left = b.node(40, 50, barValue);
    right = b.node(60, 50, barValue);
    TraceNode* w = b.node(10, 50, 20);
    TraceNode* e = b.node(90, 50, 20);
    TraceNode* s = b.node(60, 90, 20);
    b.chain(left, right, strokes::segment({40, 50}, {60, 50}), TRACE_CLASS_THICK, {barValue});
    b.chain(left, w, strokes::segment({40, 50}, {10, 50}), TRACE_CLASS_STROKE_FIRST, {20});
    b.chain(right, e, strokes::segment({60, 50}, {90, 50}), TRACE_CLASS_STROKE_FIRST, {20});
    b.chain(right, s, strokes::segment({60, 50}, {60, 90}), TRACE_CLASS_STROKE_FIRST, {20});
  }
};

TEST_F(CadVectorizer, RegionOfThreeStrokesIsFilledOnlyWhenWiderThanTwiceTheirWidth) {
  struct Case {
    // Twice the stroke width is 40, and that exact value must stay unfilled; 41 is the first to be
    // filled.
    int barValue;
    bool filled;
  } cases[] = {{40, false}, {41, true}, {55, true}, {30, false}};
  for (const Case& c : cases) {
    Crossing x(c.barValue);
    vrRecord* object = vrCadVectorizer(x.b.done(), param);
    ASSERT_NE(object, nullptr);
    auto lines = listOf(object, VR_LINE);
    // The bar itself gives no line; it lives on only as the region's blob.
    ASSERT_EQ(lines.size(), 3u);
    auto blobs = listOf(object, VR_BLOB);
    ASSERT_EQ(blobs.size(), 4u) << "the region's blob and the three free ends";
    // The region's blob stands ahead of the blobs made from free ends.
    vrJunction* region = vrAsJunction(blobs[0]);
    EXPECT_EQ(region->refCount, 3);
    EXPECT_EQ(region->width, c.barValue);
    EXPECT_EQ(region->spareCount, 1);
    // The middle of the bar, which runs from x = 40 to 60. The strokes leaving it do not pull the
    // centre away.
    EXPECT_EQ(region->centreX, 50);
    EXPECT_EQ(region->centreY, 50);
    for (vrRecord* l : lines) EXPECT_EQ(vrAsLine(l)->startJunction, region);
    if (!c.filled) {
      EXPECT_EQ(region->fills, nullptr) << c.barValue;
      EXPECT_EQ(region->pixelCount, 0);
      continue;
    }
    ASSERT_NE(region->fills, nullptr) << c.barValue;
    // Discs of radius r around every bar pixel: a rounded bar r beyond the
    // bar's ends and r above and below it.
    const int r = (c.barValue + 5) / 10 - 1;
    int lo = 1 << 30, hi = -1, up = 1 << 30, down = -1;
    // The fill may come in several polygons, so the extremes are gathered over all of them before
    // they are compared.
    for (vrFillItem* f = region->fills; f != nullptr; f = f->next) {
      ASSERT_EQ(f->kind, VR_FILL_POLYGON) << "three strokes keep the polygon kind";
      const int16_t* p = vrFillPoints(f);
      for (int k = 0; k < f->count; ++k) {
        lo = std::min<int>(lo, p[2 * k]), hi = std::max<int>(hi, p[2 * k]);
        up = std::min<int>(up, p[2 * k + 1]), down = std::max<int>(down, p[2 * k + 1]);
      }
      // The points are stored as x, y pairs, and a -1 follows the last pair.
      EXPECT_EQ(p[2 * f->count], -1);
    }
    EXPECT_EQ(lo, 40 - r);
    EXPECT_EQ(hi, 60 + r);
    EXPECT_EQ(up, 50 - r);
    EXPECT_EQ(down, 50 + r);
    // Loose limits, as the rounded ends have no simple count. The bar is 21 pixels long; with r =
    // 3 the fill must be over 73 pixels, half the plain bar's 147, and at most the enclosing box
    // of 27 x 7 = 189.
    EXPECT_GT(region->pixelCount, 21 * (2 * r + 1) / 2);
    EXPECT_LE(region->pixelCount, (21 + 2 * r) * (2 * r + 1));
  }
}

TEST_F(CadVectorizer, RegionWithoutStrokesIsFilledFromFifteenOn) {
  struct Case {
    // With no stroke to compare against, a fixed limit decides: 14 is left empty and 15 is filled.
    int value;
    bool filled;
  } cases[] = {{12, false}, {14, false}, {15, true}, {40, true}};
  for (const Case& c : cases) {
    TraceBuilder b;
    TraceNode* a = b.node(20, 30, c.value);
    TraceNode* e = b.node(35, 30, c.value);
    b.chain(a, e, strokes::segment({20, 30}, {35, 30}), TRACE_CLASS_THICK, {c.value});
    vrRecord* object = vrCadVectorizer(b.done(), param);
    ASSERT_NE(object, nullptr);
    auto blobs = listOf(object, VR_BLOB);
    ASSERT_EQ(blobs.size(), 1u) << "the region's end nodes go with its chain";
    vrJunction* blob = vrAsJunction(blobs[0]);
    EXPECT_EQ(blob->refCount, 0);
    EXPECT_EQ(blob->width, c.value);
    EXPECT_EQ(blob->fills != nullptr, c.filled) << c.value;
  }
}

TEST_F(CadVectorizer, TwoStrokesThatDoNotContinueCountSeventyTwoPercentOfTheRegion) {
  // A region of value 41 between two strokes of width 20: in line it is
  // filled (41 > 20 + 10), at a right angle only 29 counts and it is not.
  struct Case {
    bool corner;
    bool filled;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    TraceBuilder b;
    TraceNode* a = b.node(50, 50, 41);
    TraceNode* m = b.node(54, 50, 41);
    TraceNode* w = b.node(10, 50, 20);
    // The bar runs along y = 50. The first stroke leaves to the left, and the second either goes
    // on to the right or turns down by a right angle.
    const Pt far = c.corner ? Pt{54, 90} : Pt{94, 50};
    TraceNode* e = b.node(far.x, far.y, 20);
    b.chain(a, m, strokes::segment({50, 50}, {54, 50}), TRACE_CLASS_THICK, {41});
    b.chain(a, w, strokes::segment({50, 50}, {10, 50}), TRACE_CLASS_STROKE_FIRST, {20});
    b.chain(m, e, strokes::segment({54, 50}, far), TRACE_CLASS_STROKE_FIRST, {20});
    vrRecord* object = vrCadVectorizer(b.done(), param);
    ASSERT_NE(object, nullptr);
    vrJunction* region = vrAsJunction(listOf(object, VR_BLOB)[0]);
    EXPECT_EQ(region->refCount, 2);
    EXPECT_EQ(region->fills != nullptr, c.filled) << c.corner;
    // In the corner case the list is empty and the loop does nothing. In line, the kind must be
    // the plain polygon, not one of the stroke end kinds.
    for (vrFillItem* f = region->fills; f != nullptr; f = f->next)
      EXPECT_EQ(f->kind, VR_FILL_POLYGON) << "41 > 2 x 20: more than a stroke end";
  }
}

TEST_F(CadVectorizer, RegionAtOneStrokeEndIsFilledAsAStrokeEnd) {
  // Value 35 at the end of a stroke of width 20: wider than 20 + 10, not
  // wider than 2 x 20.
  TraceBuilder b;
  TraceNode* a = b.node(50, 50, 35);
  TraceNode* m = b.node(54, 50, 35);
  TraceNode* e = b.node(94, 50, 20);
  b.chain(a, m, strokes::segment({50, 50}, {54, 50}), TRACE_CLASS_THICK, {35});
  b.chain(m, e, strokes::segment({54, 50}, {94, 50}), TRACE_CLASS_STROKE_FIRST, {20});
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  vrJunction* region = vrAsJunction(listOf(object, VR_BLOB)[0]);
  EXPECT_EQ(region->refCount, 1);
  // The loop below would pass on an empty list, so the fill has to be there first.
  ASSERT_NE(region->fills, nullptr);
  for (vrFillItem* f = region->fills; f != nullptr; f = f->next)
    EXPECT_TRUE(f->kind == VR_FILL_END_POLYGON || f->kind == VR_FILL_END_DOT) << f->kind;
}

TEST_F(CadVectorizer, TinyObjectIsFittedWithLinesOnly) {
  struct Case {
    // The arc spans 60 pixels each way. Size 0 falls back to 5, which leaves it an ordinary
    // object, while 70 makes it a tiny one.
    int16_t smallMax;
    bool tiny;
  } cases[] = {{0, false}, {70, true}};
  const double cx = 10, cy = 10, r = 60;
  const Path path = strokes::arc(cx, cy, r, 0, M_PI / 2);
  for (const Case& c : cases) {
    // Set in each round, because param is shared by both.
    param->smallMax = c.smallMax;
    TraceBuilder b;
    TraceNode* a = b.node(path.front().x, path.front().y, 20);
    TraceNode* e = b.node(path.back().x, path.back().y, 20);
    b.chain(a, e, path, TRACE_CLASS_STROKE_FIRST, {20});
    vrRecord* object = vrCadVectorizer(b.done(), param);
    ASSERT_NE(object, nullptr);
    auto arcs = listOf(object, VR_ARC);
    auto lines = listOf(object, VR_LINE);
    if (!c.tiny) {
      ASSERT_EQ(arcs.size(), 1u);
      EXPECT_TRUE(lines.empty());
      vrLine* arc = vrAsLine(arcs[0]);
      EXPECT_NEAR(arc->centreX, cx, 1.5);
      EXPECT_NEAR(arc->centreY, cy, 1.5);
      EXPECT_NEAR(arc->shape.radius, r, 1.5);
      // Counter-clockwise in picture terms: from the bottom end to the right one.
      EXPECT_NEAR(arc->ends.c.startX, path.back().x, 1);
      EXPECT_NEAR(arc->ends.c.startY, path.back().y, 1);
      EXPECT_NEAR(arc->ends.c.endX, path.front().x, 1);
      EXPECT_NEAR(arc->ends.c.endY, path.front().y, 1);
      continue;
    }
    EXPECT_TRUE(arcs.empty());
    EXPECT_TRUE(listOf(object, VR_FLATARC).empty());
    // Two chords over the quarter circle would each cut 45 degrees and miss the arc by 60 x (1 -
    // cos 22.5), about 4.6 pixels, far over the tolerance of 1.
    ASSERT_GE(lines.size(), 3u);
    // The lines form one open run, so a node lies between each pair of neighbours and none at the
    // free ends.
    EXPECT_EQ(listOf(object, VR_NODE).size(), lines.size() - 1);
    // Tolerance 1: every line end within a pixel and a half of the circle.
    for (vrRecord* l : lines) {
      const vrCompactEnds& ends = vrAsLine(l)->ends.c;
      EXPECT_NEAR(std::hypot(ends.startX - cx, ends.startY - cy), r, 1.5);
      EXPECT_NEAR(std::hypot(ends.endX - cx, ends.endY - cy), r, 1.5);
    }
  }
}

TEST_F(CadVectorizer, NodeOfManyStrokesKeepsEveryReference) {
  // Thirteen strokes leave one node: more than a blob holds inline.
  TraceBuilder b;
  TraceNode* hub = b.node(100, 100, 20);
  const int kStrokes = 13;
  for (int k = 0; k < kStrokes; ++k) {
    const double a = 2 * M_PI * k / kStrokes;
    // The ends are rounded to whole pixels, as a trace holds pixel positions.
    const Pt end{int(std::lround(100 + 60 * std::cos(a))), int(std::lround(100 + 60 * std::sin(a)))};
    TraceNode* e = b.node(end.x, end.y, 20);
    b.chain(hub, e, strokes::segment({100, 100}, end), TRACE_CLASS_STROKE_FIRST, {20});
  }
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), size_t(kStrokes));
  // The hub was the first node made, and blobs follow the node list, so its blob comes first.
  vrRecord* centre = listOf(object, VR_BLOB)[0];
  // The references must stand in the order of the lines, also past the point where the inline room
  // ends.
  EXPECT_EQ(refsOf(centre), lines);
  ASSERT_NE(vrAsJunction(centre)->continuation, nullptr);
  for (vrRecord* l : lines) EXPECT_EQ(vrAsLine(l)->startJunction, centre);
}

TEST_F(CadVectorizer, RegionMeetingMoreStrokesThanSixteenBitsCountKeepsEveryReference) {
  // A bar of 32 thick pieces whose 33 nodes each let 1,000 strokes go:
  // the region's blob references 33,000 lines, past what a 16-bit count holds.
  const int kNodes = 33, kPerNode = 1000;
  TraceBuilder b;
  std::vector<TraceNode*> bar;
  for (int k = 0; k < kNodes; ++k) {
    const int x = 40 + 2 * k;
    bar.push_back(b.node(x, 50, 30));
    // Each thick piece links a node to the one before it, so the whole bar forms one region.
    if (k > 0) b.chain(bar[size_t(k - 1)], bar.back(), strokes::segment({x - 2, 50}, {x, 50}), TRACE_CLASS_THICK, {30});
    // The strokes at a node all cover the same pixels, but each has its own chain and end node and
    // so must give its own line.
    for (int s = 0; s < kPerNode; ++s)
      b.chain(bar.back(), b.node(x, 40, 20), strokes::segment({x, 50}, {x, 40}), TRACE_CLASS_STROKE_FIRST, {20});
  }
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), size_t(kNodes * kPerNode));
  vrRecord* region = listOf(object, VR_BLOB)[0];
  // The count is read through V_Ref_count, not from the refCount field that the smaller tests use.
  ASSERT_EQ(V_Ref_count(region), kNodes * kPerNode);
  auto refs = refsOf(region);
  // The order is left open here. Sorting both lists still shows a reference that is lost, doubled
  // or foreign.
  std::sort(refs.begin(), refs.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(refs, lines);
  for (vrRecord* l : lines) ASSERT_EQ(vrAsLine(l)->startJunction, region);
}

TEST_F(CadVectorizer, StrokeMarksCutAChainIntoStrokeRegionStroke) {
  // One chain of class 2: a thin stroke, a thick stretch between two marks,
  // a thin stroke again.
  TraceBuilder b;
  const Path path = strokes::segment({10, 40}, {110, 40});
  std::vector<int> values(path.size(), 20);
  // Indices 50 to 60 are thick, that is x = 60 to 70. The marks 50 and 61 name the first thick
  // pixel and the first thin one after it.
  for (int k = 50; k <= 60; ++k) values[size_t(k)] = 60;
  TraceNode* a = b.node(10, 40, 20);
  TraceNode* e = b.node(110, 40, 20);
  b.chain(a, e, path, TRACE_CLASS_STROKE_FIRST, values, {50, 61});
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), 2u);
  // The first stroke runs up to the marked pixel at index 50, x = 60; the second starts at index
  // 61, x = 71.
  EXPECT_EQ(vrAsLine(lines[0])->ends.c.endX, 60);
  EXPECT_EQ(vrAsLine(lines[1])->ends.c.startX, 71);
  auto blobs = listOf(object, VR_BLOB);
  ASSERT_EQ(blobs.size(), 3u);
  vrJunction* region = vrAsJunction(blobs[0]);
  EXPECT_EQ(refsOf(region), lines);
  EXPECT_EQ(vrAsLine(lines[0])->endJunction, region);
  EXPECT_EQ(vrAsLine(lines[1])->startJunction, region);
  EXPECT_EQ(region->width, 60);
  // The middle of the thick stretch from 60 to 70.
  EXPECT_EQ(region->centreX, 65);
  EXPECT_NE(region->fills, nullptr) << "60 > 20 + 10: filled";
}

TEST_F(CadVectorizer, ChainStartingThickBecomesAFilledEndOfItsStroke) {
  TraceBuilder b;
  const Path path = strokes::segment({10, 40}, {110, 40});
  std::vector<int> values(path.size(), 20);
  // The thick part covers indices 0 to 10, x = 10 to 20. The single mark at 11 is where the stroke
  // begins, so the line starts at x = 21.
  for (int k = 0; k <= 10; ++k) values[size_t(k)] = 60;
  TraceNode* a = b.node(10, 40, 60);
  TraceNode* e = b.node(110, 40, 20);
  b.chain(a, e, path, TRACE_CLASS_THICK_FIRST, values, {11});
  vrRecord* object = vrCadVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), 1u);
  vrLine* line = vrAsLine(lines[0]);
  EXPECT_EQ(line->ends.c.startX, 21);
  EXPECT_EQ(line->ends.c.endX, 110);
  auto blobs = listOf(object, VR_BLOB);
  // The node at the thick end is taken up by the region and leaves no blob of its own.
  ASSERT_EQ(blobs.size(), 2u) << "the region and the free end";
  vrJunction* region = vrAsJunction(blobs[0]);
  EXPECT_EQ(line->startJunction, region);
  EXPECT_EQ(line->endJunction, blobs[1]);
  EXPECT_EQ(region->width, 60);
  // The middle of x = 10 to 20, so the region is measured without the stroke that follows.
  EXPECT_EQ(region->centreX, 15);
  EXPECT_EQ(region->centreY, 40);
  ASSERT_NE(region->fills, nullptr);
  EXPECT_EQ(region->fills->kind, VR_FILL_POLYGON) << "60 > 2 x 20: more than a stroke end";
}

TEST_F(CadVectorizer, EveryMemoryFailureIsReportedAndReleasesTheCall) {
  vrtest::RecordReports recording;
  long steps = 0;
  // Round 0 fails nothing and only counts the allocations. Each later round makes the nth one
  // fail, and the loop ends once n is past that count. This works because every round builds the
  // same trace.
  for (long n = 0;; ++n) {
    // A bar of 55 is wide enough to be filled and the lone node gives a dot, so allocations for
    // fills are among those made to fail.
    Crossing x(55);
    TraceNode* dot = x.b.node(150, 150, 30);
    (void)dot;
    VrTrace* trace = x.b.done();
    // Taken after the trace is built, so the comparison covers just what the call itself takes.
    const uint64_t before = ogmmHeapBytes();
    vrtest::reports().clear();
    heapFailAt(n);
    vrRecord* object = vrCadVectorizer(trace, param);
    if (n == 0) steps = heapAllocationCount();
    // The count and the failure flag are read before heapFailAt(0) ends this round.
    const bool failed = heapFailureSeen();
    heapFailAt(0);
    if (n == 0) {
      ASSERT_NE(object, nullptr);
      vrtest::freeObject(object);
      EXPECT_EQ(ogmmHeapBytes(), before);
      continue;
    }
    if (n > steps) break;
    ASSERT_TRUE(failed) << n;
    EXPECT_EQ(object, nullptr) << n;
    // Exactly one report per failure: a helper that runs out of memory reports under its own name,
    // and its callers must pass the failure up without reporting again.
    ASSERT_EQ(vrtest::reports().size(), 1u) << n;
    const std::string& text = vrtest::reports()[0].message;
    EXPECT_TRUE(text == "vrCadVectorizer - Insufficient memory" ||
                text == "PRTITION - Insufficient memory" ||
                text == "PRTITION2 - Insufficient memory" || text == "FILLRCG - Insufficient memory")
        << text;
    EXPECT_EQ(vrtest::reports()[0].level, VR_LEVEL_FATAL);
    EXPECT_EQ(ogmmHeapBytes(), before) << n;
  }
  // Guards the loop itself: with hardly any allocations counted, it would end early and prove
  // little.
  EXPECT_GT(steps, 10);
}

TEST_F(CadVectorizer, MemoryFailureUnderTheDefaultHandlerEndsTheRunWithCodeSix) {
  Crossing x(55);
  VrTrace* trace = x.b.done();
  heapFailAt(1);
  // No recorder is set, so the fatal report does not return to the vectorizer; the guard catches
  // the end of the run and hands back its code. The very first allocation fails, which is why the
  // log carries the vectorizer's own name.
  const int code = vrRunGuarded([&] { vrCadVectorizer(trace, param); });
  heapFailAt(0);
  EXPECT_EQ(code, VR_ERR_NOMEM);
  EXPECT_NE(log().find("vrCadVectorizer - Insufficient memory"), std::string::npos);
}

}  // namespace
