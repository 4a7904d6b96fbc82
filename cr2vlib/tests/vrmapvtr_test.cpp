/*
 * Builds small traces by hand, as nodes joined by chains of pixels, runs vrMapVectorizer on them
 * and checks the records listed in the object it returns. The fixture makes a MAP parameter record
 * that a test may still change before the call, since the vectorizer receives it then. Tests of a
 * single stroke go through stroke(); those for a dot, a thick region and failing memory build
 * their own traces. The checks follow the links both ways, from lines and curves to their
 * junctions and from the junctions back. The last test repeats one trace with a different
 * allocation failing each time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "cr2vlib/tests/tracebuild.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrvector.h"
#include "platform/heap.h"

namespace {

using strokes::Path;
using strokes::Pt;
using vrtest::listOf;
using vrtest::refsOf;
using vrtest::TraceBuilder;

class MapVectorizer : public vrtest::WithMemory {
 protected:
  // The base set-up runs first, before the parameter record is created. Smoothing is the
  // tolerance, in pixels, for replacing a stretch of stroke by a straight piece.
  void SetUp() override {
    WithMemory::SetUp();
    param = vrCreateVrRecogParam(VR_MAP);
    ASSERT_NE(param, nullptr);
    param->smallMax = 0;
    param->smoothing = 2;
  }
  // A stroke of width 20 along the path between two free ends.
  vrRecord* stroke(const Path& path) {
    TraceBuilder b;
    TraceNode* a = b.node(path.front().x, path.front().y, 20);
    // A closed path gets one node for both ends, so a ring starts and ends at the same junction.
    TraceNode* e = path.front() == path.back() ? a : b.node(path.back().x, path.back().y, 20);
    b.chain(a, e, path, TRACE_CLASS_STROKE_FIRST, {20});
    return vrMapVectorizer(b.done(), param);
  }
  vrRecogParam* param = nullptr;
};

// A chord over 45 degrees of this arc lies up to 40 * (1 - cos 22.5) = 3.0 pixels off it, beyond
// the smoothing of 2, while one over 30 degrees lies 1.4 off. Hence at least three lines.
TEST_F(MapVectorizer, SmallObjectIsLinesWithNodesBetween) {
  const double cx = 10, cy = 10, r = 40;
  const Path path = strokes::arc(cx, cy, r, 0, M_PI / 2);  // 40 x 40 pixels
  vrRecord* object = stroke(path);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(listOf(object, VR_CURVE).empty());
  EXPECT_TRUE(listOf(object, VR_ARC).empty());
  auto lines = listOf(object, VR_LINE);
  ASSERT_GE(lines.size(), 3u);
  auto nodes = listOf(object, VR_NODE);
  ASSERT_EQ(nodes.size(), lines.size() - 1);
  // Line k must end at node k and line k + 1 start there, and the node must list the two in that
  // order. This ties the order of both record lists to the direction of the stroke.
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    EXPECT_EQ(vrAsLine(lines[k])->endJunction, nodes[k]);
    EXPECT_EQ(vrAsLine(lines[k + 1])->startJunction, nodes[k]);
    EXPECT_EQ(refsOf(nodes[k]), (std::vector<vrRecord*>{lines[k], lines[k + 1]}));
  }
  for (vrRecord* l : lines) {
    const vrCompactEnds& e = vrAsLine(l)->ends.c;
    EXPECT_NEAR(std::hypot(e.startX - cx, e.startY - cy), r, 1.5);
    EXPECT_NEAR(std::hypot(e.endX - cx, e.endY - cy), r, 1.5);
  }
}

TEST_F(MapVectorizer, StraightStrokeIsOneLine) {
  const Path path = strokes::segment({10, 10}, {210, 110});
  vrRecord* object = stroke(path);
  ASSERT_NE(object, nullptr);
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(listOf(object, VR_CURVE).empty());
  EXPECT_TRUE(listOf(object, VR_NODE).empty());
  vrLine* line = vrAsLine(lines[0]);
  EXPECT_EQ(line->ends.c.startX, 10);
  EXPECT_EQ(line->ends.c.startY, 10);
  EXPECT_EQ(line->ends.c.endX, 210);
  EXPECT_EQ(line->ends.c.endY, 110);
  // The stroke goes 200 across and 100 down, so its direction is (2, 1).
  EXPECT_LT(vrtest::axisAngle(line->shape.d, 2, 1), 0.01);
  EXPECT_LE(strokes::distToLine(line->centreX, line->centreY, 10, 10, 210, 110), 1.0);
  EXPECT_EQ(line->pixelCount, path.size());
}

TEST_F(MapVectorizer, StrokeCutIntoSeveralPiecesThatFitOneLineIsOneLine) {
  // Bumps of one pixel: a tolerance of 1 cuts the stroke at every bump, yet
  // the whole stroke lies within a pixel of one line.
  param->smoothing = 1;
  std::vector<Pt> corners;
  // Nine corners from x = 10 to x = 330, with y alternating between 50 and 51. The line fitted
  // through them should therefore lie near y = 50.5.
  for (int k = 0; k <= 8; ++k) corners.push_back({10 + 40 * k, 50 + k % 2});
  vrRecord* object = stroke(strokes::polyline(corners));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(listOf(object, VR_CURVE).empty());
  EXPECT_TRUE(listOf(object, VR_NODE).empty());
  auto lines = listOf(object, VR_LINE);
  ASSERT_EQ(lines.size(), 1u);
  vrLine* line = vrAsLine(lines[0]);
  EXPECT_EQ(line->ends.c.startX, 10);
  EXPECT_EQ(line->ends.c.endX, 330);
  EXPECT_NEAR(line->centreY, 50.5, 0.5);
  EXPECT_LT(vrtest::axisAngle(line->shape.d, 1, 0), 0.01);
}

TEST_F(MapVectorizer, LStrokeIsOneCurveOfThreePoints) {
  const Path path = strokes::polyline({{10, 10}, {110, 10}, {110, 110}});
  vrRecord* object = stroke(path);
  ASSERT_NE(object, nullptr);
  // The curve's line1 and line2 are real line records, but they are reached through the curve and
  // not through the object's list.
  EXPECT_TRUE(listOf(object, VR_LINE).empty()) << "the end lines hang off the curve only";
  auto curves = listOf(object, VR_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  vrCurve* curve = vrAsCurve(curves[0]);
  ASSERT_EQ(curve->pointCount, 3);
  // A point is packed with x in the low 16 bits and y in the high 16, so (110, 10) is 110 + 10 *
  // 65536 = 655470.
  const uint32_t expected[] = {10u | 10u << 16, 110u | 10u << 16, 110u | 110u << 16};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(V_Get_lnpoints_pnt(curve, i, 1), expected[i]) << i;
  ASSERT_NE(curve->points, nullptr);
  // The first chunk of points refers back to its curve; a later chunk refers to the chunk before
  // it.
  EXPECT_EQ(curve->points->back, curve);
  EXPECT_EQ(curve->ends.c.startX, 10);
  EXPECT_EQ(curve->ends.c.endY, 110);
  EXPECT_EQ(curve->width, 20);
  // Both end pixels count: x from 10 to 110 is 101 pixels.
  EXPECT_EQ(curve->firstStepLength, 101u);
  EXPECT_EQ(curve->lastStepLength, 101u);
  EXPECT_EQ(curve->pixelCount, 202) << "the corner pixel belongs to both legs";

  auto blobs = listOf(object, VR_BLOB);
  ASSERT_EQ(blobs.size(), 2u);
  vrRecord* startBlob = curve->startJunction;
  vrRecord* endBlob = curve->endJunction;
  EXPECT_EQ(vrAsJunction(startBlob)->centreX, 10);
  EXPECT_EQ(vrAsJunction(endBlob)->centreY, 110);
  // The blobs list the curve alone, although line1 and line2 also name them as their end
  // junctions.
  EXPECT_EQ(refsOf(startBlob), std::vector<vrRecord*>{curve});
  EXPECT_EQ(refsOf(endBlob), std::vector<vrRecord*>{curve});

  vrLine* line1 = curve->line1;
  vrLine* line2 = curve->line2;
  ASSERT_NE(line1, nullptr);
  ASSERT_NE(line2, nullptr);
  // line1 from the corner back to the start, line2 from the corner to the end.
  EXPECT_EQ(vrType(line1), VR_LINE);
  EXPECT_EQ((std::array<int, 4>{line1->ends.c.startX, line1->ends.c.startY, line1->ends.c.endX,
                                line1->ends.c.endY}),
            (std::array<int, 4>{110, 10, 10, 10}));
  EXPECT_EQ((std::array<int, 4>{line2->ends.c.startX, line2->ends.c.startY, line2->ends.c.endX,
                                line2->ends.c.endY}),
            (std::array<int, 4>{110, 10, 110, 110}));
  // Both end lines start at the curve itself and end at a blob, so the outer junction is
  // endJunction for line1 as well, even though it lies at the curve's start.
  EXPECT_EQ(line1->startJunction, curve);
  EXPECT_EQ(line1->endJunction, startBlob);
  EXPECT_EQ(line2->startJunction, curve);
  EXPECT_EQ(line2->endJunction, endBlob);
  EXPECT_EQ(line1->centreY, 10);
  EXPECT_EQ(line1->shape.d.dirY, 0);
  EXPECT_EQ(line2->centreX, 110);
  EXPECT_EQ(line2->shape.d.dirX, 0);
  EXPECT_EQ(line1->pixelCount, 101);
  ASSERT_NE(line1->regres, nullptr);
  EXPECT_EQ(line1->regres->count, 101);
  EXPECT_EQ(line1->width, 20);
}

TEST_F(MapVectorizer, CircleIsACurveNeverAnArc) {
  const double cx = 100, cy = 100, r = 60;
  const Path path = strokes::ring(cx, cy, r);
  vrRecord* object = stroke(path);
  ASSERT_NE(object, nullptr);
  for (int t : {VR_LINE, VR_FLATARC, VR_ARC, VR_CIRCLE}) EXPECT_TRUE(listOf(object, t).empty()) << t;
  auto curves = listOf(object, VR_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  vrCurve* curve = vrAsCurve(curves[0]);
  EXPECT_EQ(curve->startJunction, curve->endJunction);
  EXPECT_GE(curve->pointCount, 5);
  for (int i = 0; i < curve->pointCount; ++i) {
    // Unpacks x from the low half and y from the high half to measure the distance from the
    // centre. The margin of 1.5 leaves room for pixel rounding.
    const uint32_t p = V_Get_lnpoints_pnt(curve, i, 1);
    EXPECT_NEAR(std::hypot(double(p & 0xFFFF) - cx, double(p >> 16) - cy), r, 1.5) << i;
  }
  auto blobs = listOf(object, VR_BLOB);
  ASSERT_EQ(blobs.size(), 1u);
  // A closed curve is listed twice by its one blob, once for each end.
  EXPECT_EQ(refsOf(blobs[0]), (std::vector<vrRecord*>{curve, curve}));
  EXPECT_EQ(curve->line1->endJunction, blobs[0]);
  EXPECT_EQ(curve->line2->endJunction, blobs[0]);
}

TEST_F(MapVectorizer, LongCurveKeepsItsPointsInChainedChunks) {
  // A zigzag of 25 legs stays 25 pieces: 26 points over two chunks.
  std::vector<Pt> corners;
  // Each leg moves 20 across and 30 up or down, far beyond the smoothing of 2, so no two legs can
  // merge and each corner must survive as a point.
  for (int k = 0; k <= 25; ++k) corners.push_back({10 + 20 * k, k % 2 == 0 ? 10 : 40});
  vrRecord* object = stroke(strokes::polyline(corners));
  ASSERT_NE(object, nullptr);
  auto curves = listOf(object, VR_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  vrCurve* curve = vrAsCurve(curves[0]);
  ASSERT_EQ(curve->pointCount, 26);
  ASSERT_NE(curve->points->forward, nullptr);
  EXPECT_EQ(curve->points->forward->back, curve->points);
  // Reading by index has to cross from the first chunk into the next without losing or repeating a
  // point.
  for (int k = 0; k <= 25; ++k)
    EXPECT_EQ(V_Get_lnpoints_pnt(curve, k, 1), uint32_t(corners[size_t(k)].x) | uint32_t(corners[size_t(k)].y) << 16) << k;
}

TEST_F(MapVectorizer, DotIsABlobWithADotFill) {
  TraceBuilder b;
  // A node without any chain is all there is of a dot.
  b.node(300, 400, 25);
  vrRecord* object = vrMapVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto blobs = listOf(object, VR_BLOB);
  ASSERT_EQ(blobs.size(), 1u);
  vrFillItem* dot = vrAsJunction(blobs[0])->fills;
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->kind, VR_FILL_DOT);
  EXPECT_EQ(vrFillDot(dot)[0], 300);
  EXPECT_EQ(vrFillDot(dot)[1], 400);
  EXPECT_EQ(vrFillDot(dot)[2], 3);
}

TEST_F(MapVectorizer, RegionStageRedirectsTheCurveEndLines) {
  // An L-stroke leaving a thick region wide enough to be filled.
  TraceBuilder b;
  TraceNode* r0 = b.node(10, 100, 60);
  TraceNode* r1 = b.node(20, 100, 60);
  TraceNode* end = b.node(120, 200, 20);
  // The thick chain between r0 and r1 becomes the region. The thin stroke starts at r1, so its
  // curve must be attached to that region instead of to a blob of its own.
  b.chain(r0, r1, strokes::segment({10, 100}, {20, 100}), TRACE_CLASS_THICK, {60});
  b.chain(r1, end, strokes::polyline({{20, 100}, {120, 100}, {120, 200}}), TRACE_CLASS_STROKE_FIRST,
          {20});
  vrRecord* object = vrMapVectorizer(b.done(), param);
  ASSERT_NE(object, nullptr);
  auto curves = listOf(object, VR_CURVE);
  ASSERT_EQ(curves.size(), 1u);
  vrCurve* curve = vrAsCurve(curves[0]);
  // Takes the region to be the first blob listed, ahead of the one at the stroke's free end.
  vrRecord* region = listOf(object, VR_BLOB)[0];
  EXPECT_EQ(curve->startJunction, region);
  // When the curve's start junction is replaced, line1 must follow, as it holds its own reference
  // to that junction.
  EXPECT_EQ(curve->line1->endJunction, region);
  EXPECT_EQ(refsOf(region), std::vector<vrRecord*>{curve});
  EXPECT_NE(vrAsJunction(region)->fills, nullptr);
}

TEST_F(MapVectorizer, EveryMemoryFailureIsReportedAndReleasesTheCall) {
  vrtest::RecordReports recording;
  long steps = 0;
  // Pass 0 runs with no failure armed and counts the allocations; pass n then makes the n-th one
  // fail. The trace is rebuilt for each pass, and the loop ends once n exceeds the count.
  for (long n = 0;; ++n) {
    TraceBuilder b;
    TraceNode* r0 = b.node(10, 100, 60);
    TraceNode* r1 = b.node(20, 100, 60);
    TraceNode* end = b.node(120, 200, 20);
    b.chain(r0, r1, strokes::segment({10, 100}, {20, 100}), TRACE_CLASS_THICK, {60});
    // The thick region, the zigzag of many points and the lone dot bring several stages of the
    // vectorizer into one call, so that failures strike in each of them.
    std::vector<Pt> corners{{20, 100}};
    for (int k = 1; k <= 21; ++k) corners.push_back({20 + 5 * k, k % 2 ? 110 : 100});
    corners.push_back({120, 200});
    b.chain(r1, end, strokes::polyline(corners), TRACE_CLASS_STROKE_FIRST, {20});
    b.node(300, 300, 30);
    VrTrace* trace = b.done();
    // Measured after the trace is built, so that a difference later on comes from the call alone.
    const uint64_t before = ogmmHeapBytes();
    vrtest::reports().clear();
    heapFailAt(n);
    vrRecord* object = vrMapVectorizer(trace, param);
    // The count and the failure flag are read right after the call, before the failure is disarmed
    // and other work can touch the heap.
    if (n == 0) steps = heapAllocationCount();
    const bool failed = heapFailureSeen();
    heapFailAt(0);
    if (n == 0) {
      ASSERT_NE(object, nullptr);
      ASSERT_EQ(listOf(object, VR_CURVE).size(), 1u);
      vrtest::freeObject(object);
      // Freeing the object must bring the heap back to its level before the call, which shows that
      // a successful call leaves no working memory behind.
      EXPECT_EQ(ogmmHeapBytes(), before);
      continue;
    }
    if (n > steps) break;
    ASSERT_TRUE(failed) << n;
    EXPECT_EQ(object, nullptr) << n;
    ASSERT_EQ(vrtest::reports().size(), 1u) << n;
    const std::string& text = vrtest::reports()[0].message;
    // The message names the stage that ran out of memory, so it varies with n, but a failure must
    // be reported exactly once.
    EXPECT_TRUE(text == "vrMapVectorizer - Insufficient memory" ||
                text == "PRTITION - Insufficient memory" ||
                text == "PRTITION2 - Insufficient memory" || text == "FILLRCG - Insufficient memory")
        << text;
    EXPECT_EQ(ogmmHeapBytes(), before) << n;
  }
  // Guards against a count near zero, with which the loop would end having tested almost nothing.
  EXPECT_GT(steps, 10);
}

}  // namespace
