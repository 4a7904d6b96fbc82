/*
 * Checks how a chain of stroke vertices is cut into segments and how the pieces between the cuts
 * merge into lines and arcs. Some tests call PRTITION alone and compare the vertex indices it cuts
 * at; others go on through PartitionToSegments, MakeStrokePieces and MergePieces, in that order,
 * because the breaks travel from one step to the next inside vrStrokeWork. Segments and pieces are
 * parallel arrays, so a piece merged away leaves a null slot and the rest keep their index. Memory
 * failures are forced through heapFailAt, a setting that outlives the call and has to be put back
 * to 0.
 */
#include "cr2vlib/vrpartit.h"

#include <gtest/gtest.h>

#include <random>

#include "cr2vlib/tests/strokes.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

using strokes::Pt;
using strokes::Vertices;

class Partition : public vrtest::WithMemory {};

// Runs PRTITION alone and returns the break indices without the end mark, which is checked here
// for each caller.
std::vector<int> breaksOf(const Vertices& v, int32_t tolerance) {
  // At worst every vertex is a break, so n breaks and the end mark need n + 1 slots. A single
  // vertex still gives the two breaks 0 and 0, hence the minimum of 3. The 0xAAAA filling keeps an
  // unwritten slot from looking like vertex 0.
  std::vector<uint16_t> breaks(std::max<size_t>(size_t(v.n()) + 1, 3), 0xAAAA);
  int32_t n = PRTITION(breaks.data(), v.x.data(), v.y.data(), v.n(), tolerance);
  std::vector<int> out(breaks.begin(), breaks.begin() + n);
  EXPECT_EQ(breaks[size_t(n)], VR_LIST_END);
  return out;
}

// Takes the points as they are, without filling in the pixels between them. Coordinates are
// narrowed to 16 bits, so they must lie in 0 to 65535.
Vertices fromPoints(const std::vector<Pt>& points) {
  Vertices v;
  for (Pt p : points) {
    v.x.push_back(uint16_t(p.x));
    v.y.push_back(uint16_t(p.y));
  }
  return v;
}

// Holds a copy of the piece, not the pointer, so it stays valid after FreeStrokePieces.
struct Fitted {
  vrSegment segment;
  StrokePiece piece;
};

// Partition, pieces and merging as a vectorizer runs them; the surviving
// pieces with their segments.
std::vector<Fitted> fit(const Vertices& v, int32_t tolerance, bool tiny) {
  vrStrokeWork work{};
  work.tolerance = tolerance;
  work.tiny = tiny;
  // One slot more than the longest stroke has vertices, which leaves room for the end mark.
  std::vector<vrSegment> segments(VR_STROKE_MAX_VERTICES + 1);
  int32_t n = PartitionToSegments(&work, segments.data(), v.x.data(), v.y.data(), v.n());
  EXPECT_EQ(segments[size_t(n)].startX, VR_LIST_END);
  StrokePiece** pieces = MakeStrokePieces(&work, v.x.data(), v.y.data());
  EXPECT_NE(pieces, nullptr);
  // A gtest ASSERT needs a function returning void, so a failed allocation is recorded above and
  // then left by hand.
  if (pieces == nullptr) return {};
  MergePieces(&work, segments.data(), pieces);
  std::vector<Fitted> out;
  // The index outlives the loop because it is compared with the segment count below: merging may
  // empty slots but must not move the end mark.
  int32_t i = 0;
  for (; pieces[i] != VR_PIECES_END; ++i)
    if (pieces[i] != nullptr) out.push_back({segments[size_t(i)], *pieces[i]});
  EXPECT_EQ(i, n);
  FreeStrokePieces(pieces);
  return out;
}

// The fitted line is a point and a direction scaled so that 32767 is length 1. The second point is
// therefore one pixel along the line: x 30, y 10 with dx 32767, dy 0 gives (30, 10) and (31, 10).
double distToFittedLine(const StrokePiece& p, double x, double y) {
  const vrFitLine& l = p.fit.line;
  return strokes::distToLine(x, y, l.x, l.y, l.x + l.dx / 32767.0, l.y + l.dy / 32767.0);
}

TEST_F(Partition, ThreeCollinearVerticesMakeOneSegment) {
  Vertices v = fromPoints({{0, 0}, {5, 5}, {10, 10}});
  for (int32_t t : {1, 2, 7, 1000}) EXPECT_EQ(breaksOf(v, t), (std::vector<int>{0, 2})) << t;
}

TEST_F(Partition, ACornerIsCut) {
  Vertices v = fromPoints({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(breaksOf(v, 2), (std::vector<int>{0, 1, 2}));
  // The corner lies 7.07 pixels off the chord.
  EXPECT_EQ(breaksOf(v, 7), (std::vector<int>{0, 1, 2}));
  // 7.07 is below 8, so the middle vertex is dropped and only the two ends remain.
  EXPECT_EQ(breaksOf(v, 8), (std::vector<int>{0, 2}));
}

TEST_F(Partition, ToleranceOfZeroOrBelowCutsAsTheSmallestTolerance) {
  // A fixed seed makes mt19937 give the same walk on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Vertices> shapes = {fromPoints({{0, 0}, {10, 0}, {10, 10}}),
                                  fromPoints({{3, 3}, {4, 4}}),
                                  strokes::vertices(strokes::ring(60.4, 50.2, 30))};
  Vertices walk;
  for (int i = 0, x = 300, y = 300; i < 400; ++i) {
    // Steps are -4 to 4 in each direction. The cast to int comes before the subtraction because
    // the generator's unsigned result would wrap below zero.
    x += int(random() % 9) - 4;
    y += int(random() % 9) - 4;
    walk.x.push_back(uint16_t(x));
    walk.y.push_back(uint16_t(y));
  }
  shapes.push_back(walk);
  for (const Vertices& v : shapes) {
    // The result at the smallest tolerance is the yardstick; zero and negative values have to give
    // exactly these breaks.
    const std::vector<int> smallest = breaksOf(v, VR_MIN_TOLERANCE);
    for (int32_t t : {0, -1, -32768}) EXPECT_EQ(breaksOf(v, t), smallest) << t;
  }
}

TEST_F(Partition, DegenerateChainsEndWithoutCuts) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    std::vector<int> breaks;
    int32_t pixels;  // in the one piece
  };
  // Pixels are counted as they are walked, with a vertex between two steps counted once. There and
  // back over 20 pixels is 21 pixels out and 20 more on the return, 41 in all, although only 21
  // different pixels are touched. Repeated equal vertices add nothing, so five of them still hold
  // one pixel.
  const Case cases[] = {
      {"one step", {{8, 9}, {9, 9}}, {0, 1}, 2},
      {"one vertex", {{8, 9}}, {0, 0}, 1},
      {"all equal", {{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}}, {0, 4}, 1},
      // A chord of length 0 measures nothing: the chain stays whole.
      {"there and back", {{0, 0}, {20, 0}, {0, 0}}, {0, 2}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vertices v = fromPoints(c.points);
    for (int32_t t : {0, 1, 3}) EXPECT_EQ(breaksOf(v, t), c.breaks);
    std::vector<Fitted> pieces = fit(v, 0, false);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].piece.acc.count, c.pixels);
  }
  // Both slots start as 1, so the end mark must really be written even when there are no vertices.
  // With a count of 0 the coordinate pointers may be null.
  uint16_t breaks[2] = {1, 1};
  EXPECT_EQ(PRTITION(breaks, nullptr, nullptr, 0, 2), 0);
  EXPECT_EQ(breaks[0], VR_LIST_END);
}

// Checks the promise of the partition on random chains instead of fixed break lists: the breaks
// run strictly upwards from the first vertex to the last, and each vertex between two breaks is
// strictly nearer than the tolerance to the line through them.
TEST_F(Partition, EveryVertexLiesCloserThanTheToleranceToItsChord) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 40; ++trial) {
    Vertices v;
    int x = 500, y = 500;
    const int n = 20 + int(random() % 900);
    for (int i = 0; i < n; ++i) {
      x += int(random() % 13) - 6;
      // Steps in y are -5 to 7, one more on average than in x, so the walk drifts one way instead
      // of only circling its start.
      y += int(random() % 13) - 5;
      v.x.push_back(uint16_t(x));
      v.y.push_back(uint16_t(y));
    }
    for (int32_t t : {1, 2, 4, 9}) {
      std::vector<int> b = breaksOf(v, t);
      ASSERT_GE(b.size(), 2u);
      EXPECT_EQ(b.front(), 0);
      EXPECT_EQ(b.back(), n - 1);
      for (size_t s = 0; s + 1 < b.size(); ++s) {
        ASSERT_LT(b[s], b[s + 1]);
        Pt a = v.at(b[s]), e = v.at(b[s + 1]);
        // Two equal ends define no line to measure from, so such a segment is passed over.
        if (a == e) continue;
        for (int i = b[s]; i <= b[s + 1]; ++i)
          EXPECT_LT(strokes::distToLine(v.x[i], v.y[i], a.x, a.y, e.x, e.y), t)
              << "trial " << trial << " t " << t << " vertex " << i;
      }
    }
  }
}

TEST_F(Partition, TooManyVerticesAreRefused) {
  // While this object lives, reports are collected instead of ending the run with an exception, so
  // the return value can be checked too.
  vrtest::RecordReports record;
  std::vector<uint16_t> x(VR_STROKE_MAX_VERTICES + 1, 3), y(x), breaks(x.size() + 1);
  EXPECT_EQ(PRTITION(breaks.data(), x.data(), y.data(), int32_t(x.size()), 2), 0);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrLastErrorCode, VR_ERR_INVALID);
  // The limit itself is still accepted. All vertices are the same point, so the result is just the
  // first and last index, 2 breaks.
  EXPECT_EQ(PRTITION(breaks.data(), x.data(), y.data(), VR_STROKE_MAX_VERTICES, 2), 2);
}

// Recounts each piece from the drawn path and compares count and coordinate sums. MergePieces is
// not called, so each segment still has its own piece and each piece is still a line.
TEST_F(Partition, PiecesHoldEveryPixelWalkedOnce) {
  const strokes::Path path =
      strokes::polyline({{10, 10}, {60, 12}, {65, 70}, {20, 90}, {14, 40}, {40, 30}});
  const Vertices v = strokes::vertices(path);
  vrStrokeWork work{};
  work.tolerance = 1;
  std::vector<vrSegment> segments(VR_STROKE_MAX_VERTICES + 1);
  const int32_t n = PartitionToSegments(&work, segments.data(), v.x.data(), v.y.data(), v.n());
  ASSERT_GT(n, 3);
  StrokePiece** pieces = MakeStrokePieces(&work, v.x.data(), v.y.data());
  ASSERT_NE(pieces, nullptr);
  // Each segment's vertices found on the path: the piece holds the pixels
  // between them, both ends included.
  size_t from = 0;
  for (int32_t s = 0; s < n; ++s) {
    Pt a{segments[size_t(s)].startX, segments[size_t(s)].startY};
    Pt b{segments[size_t(s)].endX, segments[size_t(s)].endY};
    // A segment has to start on the very pixel where the one before it ended, or pixels between
    // them would be lost.
    ASSERT_EQ(path[from], a);
    // The search starts one pixel on, so the start itself is never taken for the end. It has no
    // bound of its own and relies on the segment's end being a pixel of the path.
    size_t to = from + 1;
    while (!(path[to] == b)) ++to;
    int64_t count = 0, sx = 0, sy = 0;
    for (size_t i = from; i <= to; ++i) {
      ++count;
      sx += path[i].x;
      sy += path[i].y;
    }
    EXPECT_EQ(pieces[s]->kind, VR_PIECE_LINE);
    EXPECT_EQ(pieces[s]->acc.count, count) << s;
    EXPECT_EQ(pieces[s]->acc.sumX, uint32_t(sx)) << s;
    EXPECT_EQ(pieces[s]->acc.sumY, uint32_t(sy)) << s;
    // The shared pixel is the last of this piece and the first of the next, so both count it.
    from = to;
  }
  EXPECT_EQ(from, path.size() - 1);
  EXPECT_EQ(pieces[n], VR_PIECES_END);
  FreeStrokePieces(pieces);
}

TEST_F(Partition, StraightLinesAtEveryAngleStayOneLine) {
  for (int degrees = 0; degrees < 360; degrees += 3) {
    SCOPED_TRACE(degrees);
    const double a = degrees * M_PI / 180;
    const Pt from{300, 300};
    // The far end is rounded to whole pixels, so most lines are slightly off the nominal angle.
    // The checks therefore use the rounded end, not the angle.
    const Pt to{int(std::lround(300 + 140 * std::cos(a))), int(std::lround(300 + 140 * std::sin(a)))};
    const Vertices v = strokes::vertices(strokes::segment(from, to));
    for (bool tiny : {false, true}) {
      // The tiny setting is run with the finer tolerance 1, where stair steps of the raster are
      // more easily cut; merging has to bring them back to one piece.
      std::vector<Fitted> pieces = fit(v, tiny ? 1 : 2, tiny);
      ASSERT_EQ(pieces.size(), 1u);
      const Fitted& f = pieces[0];
      EXPECT_EQ(f.piece.kind, VR_PIECE_LINE);
      EXPECT_EQ(Pt(f.segment.startX, f.segment.startY), from);
      EXPECT_EQ(Pt(f.segment.endX, f.segment.endY), to);
      EXPECT_LE(distToFittedLine(f.piece, from.x, from.y), 0.75);
      EXPECT_LE(distToFittedLine(f.piece, to.x, to.y), 0.75);
    }
  }
}

TEST_F(Partition, PolylinesSplitAtTheirCorners) {
  const std::vector<std::vector<Pt>> shapes = {
      {{20, 20}, {120, 25}, {130, 110}, {40, 140}},
      {{10, 100}, {60, 20}, {110, 100}, {160, 20}, {210, 100}},
      {{50, 50}, {250, 50}, {250, 60}},
      {{30, 200}, {90, 170}, {200, 175}, {215, 60}, {150, 40}, {60, 80}},
  };
  for (const auto& corners : shapes) {
    SCOPED_TRACE(::testing::PrintToString(corners.size()) + " corners from " +
                 std::to_string(corners[0].x));
    for (bool tiny : {false, true}) {
      std::vector<Fitted> pieces = fit(strokes::vertices(strokes::polyline(corners)), 2, tiny);
      // An open polyline has one leg fewer than it has corners, so four corners must leave three
      // pieces.
      ASSERT_EQ(pieces.size(), corners.size() - 1);
      EXPECT_EQ(Pt(pieces.front().segment.startX, pieces.front().segment.startY), corners.front());
      EXPECT_EQ(Pt(pieces.back().segment.endX, pieces.back().segment.endY), corners.back());
      for (size_t i = 0; i < pieces.size(); ++i) {
        const Fitted& f = pieces[i];
        const Pt a = corners[i], b = corners[i + 1];
        EXPECT_EQ(f.piece.kind, VR_PIECE_LINE);
        if (i + 1 < pieces.size()) {
          // The cut lies on the drawing near the corner. The vertex farthest
          // from a chord can sit a few pixels past the corner when the next
          // leg runs almost along the chord, and line merging keeps such a
          // sliver on the first leg while the union stays within a pixel.
          const Pt c = corners[i + 2];
          const double x = f.segment.endX, y = f.segment.endY;
          EXPECT_LE(std::min(strokes::distToSegment(x, y, a.x, a.y, b.x, b.y),
                             strokes::distToSegment(x, y, b.x, b.y, c.x, c.y)),
                    1.0)
              << i;
          EXPECT_LE(std::hypot(x - b.x, y - b.y), 6.0) << i;
          // Merging has to carry the segment ends along with the pieces: the next surviving
          // segment starts exactly where this one stops, with no gap left by emptied slots.
          EXPECT_EQ(pieces[i + 1].segment.startX, f.segment.endX);
          EXPECT_EQ(pieces[i + 1].segment.startY, f.segment.endY);
        }
        // Samples stay 15 percent away from both corners, where a shifted cut may have given a few
        // pixels to the neighbouring leg.
        for (double s : {0.15, 0.5, 0.85})
          EXPECT_LE(distToFittedLine(f.piece, a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s), 1.0)
              << i << " at " << s;
      }
    }
  }
}

// Demands a true arc: a piece of kind VR_PIECE_FLATARC fails here even if its circle fits. Centre
// and radius may each be off by one pixel, as the circle is fitted to rounded pixels.
void expectCircle(const Fitted& f, double cx, double cy, double r) {
  EXPECT_EQ(f.piece.kind, VR_PIECE_ARC);
  EXPECT_LE(std::hypot(f.piece.fit.circle.x - cx, f.piece.fit.circle.y - cy), 1.0);
  EXPECT_LE(std::fabs(f.piece.fit.circle.radius - r), 1.0);
}

TEST_F(Partition, ClosedRingsBecomeOneCircle) {
  for (double r : {12.0, 20.0, 33.0, 50.0, 80.0, 120.0}) {
    SCOPED_TRACE(r);
    const double cx = 150.3, cy = 140.6;
    const Vertices v = strokes::vertices(strokes::ring(cx, cy, r));
    std::vector<Fitted> pieces = fit(v, 2, false);
    ASSERT_EQ(pieces.size(), 1u);
    expectCircle(pieces[0], cx, cy, r);
    // Although the whole ring is one circle, its segment keeps the first and last vertex, so the
    // place where the stroke was begun is not lost.
    EXPECT_EQ(Pt(pieces[0].segment.startX, pieces[0].segment.startY), v.at(0));
    EXPECT_EQ(Pt(pieces[0].segment.endX, pieces[0].segment.endY), v.at(v.n() - 1));
  }
}

TEST_F(Partition, ArcsOfKnownRadiusBecomeOneArc) {
  struct Case {
    double r, from, to;
  };
  // Each case is radius, start and end angle in radians. The sweeps go from 1.2, about 69 degrees,
  // up to 1.6 pi, 288 degrees, so arcs shorter and longer than a half circle are both covered.
  const Case cases[] = {{50, 0, M_PI / 2},         {30, 0.3, 0.3 + M_PI},
                        {100, -2.0, -2.0 + 1.5 * M_PI}, {70, 1.0, 2.2},
                        {25, 4.0, 4.0 + 1.6 * M_PI}, {160, 0.2, 1.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    const double cx = 220.5, cy = 230.25;
    const strokes::Path path = strokes::arc(cx, cy, c.r, c.from, c.to);
    std::vector<Fitted> pieces = fit(strokes::vertices(path), 2, false);
    ASSERT_EQ(pieces.size(), 1u);
    expectCircle(pieces[0], cx, cy, c.r);
    EXPECT_EQ(Pt(pieces[0].segment.startX, pieces[0].segment.startY), path.front());
    EXPECT_EQ(Pt(pieces[0].segment.endX, pieces[0].segment.endY), path.back());
  }
}

// The same kind of quarter circle merges into one arc when tiny is off; with it on, several lines
// must remain.
TEST_F(Partition, TinyObjectsGetLinesOnly) {
  const strokes::Path path = strokes::arc(100, 100, 50, 0, M_PI / 2);
  std::vector<Fitted> pieces = fit(strokes::vertices(path), 1, true);
  ASSERT_GT(pieces.size(), 1u);
  for (const Fitted& f : pieces) {
    EXPECT_EQ(f.piece.kind, VR_PIECE_LINE);
    // The line stays near the true arc over its segment.
    for (double s : {0.0, 0.5, 1.0}) {
      const double x = f.segment.startX + (f.segment.endX - f.segment.startX) * s;
      const double y = f.segment.startY + (f.segment.endY - f.segment.startY) * s;
      EXPECT_LE(distToFittedLine(f.piece, x, y), 2.0);
    }
  }
}

// A straight path cut by hand at a middle vertex, as a finer partition
// would leave it.
std::vector<Fitted> twoPieces(const strokes::Path& path, size_t cut) {
  Vertices v = fromPoints({path.front(), path[cut], path.back()});
  vrStrokeWork work{};
  // The breaks are written by hand in place of PartitionToSegments. MakeStrokePieces takes them as
  // indices into the three vertices and fills in the pixels between.
  work.breaks[0] = 0;
  work.breaks[1] = 1;
  work.breaks[2] = 2;
  work.breaks[3] = VR_LIST_END;
  // The rows must match the breaks one for one, as MergePieces uses the same index for segment and
  // piece.
  vrSegment segments[3] = {{v.x[0], v.y[0], v.x[1], v.y[1]},
                           {v.x[1], v.y[1], v.x[2], v.y[2]},
                           {VR_LIST_END, VR_LIST_END, VR_LIST_END, VR_LIST_END}};
  StrokePiece** pieces = MakeStrokePieces(&work, v.x.data(), v.y.data());
  EXPECT_NE(pieces, nullptr);
  if (pieces == nullptr) return {};
  MergePieces(&work, segments, pieces);
  std::vector<Fitted> out;
  for (int i = 0; pieces[i] != VR_PIECES_END; ++i)
    if (pieces[i] != nullptr) out.push_back({segments[i], *pieces[i]});
  FreeStrokePieces(pieces);
  return out;
}

TEST_F(Partition, TwoPiecesOnOneLineMergeIntoALine) {
  std::vector<Fitted> flat = twoPieces(strokes::segment({0, 10}, {60, 10}), 30);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].piece.kind, VR_PIECE_LINE);
  EXPECT_EQ(flat[0].segment.endX, 60);
  // The cut vertex belongs to both pieces.
  EXPECT_EQ(flat[0].piece.acc.count, 62);
  // The cut lies in the middle, so counting it twice does not move the mean: the x sums are 465
  // for 0 to 30 and 1395 for 30 to 60, and 1860 / 62 is 30.
  EXPECT_EQ(flat[0].piece.fit.line.x, 30);
  EXPECT_EQ(flat[0].piece.fit.line.y, 10);
  EXPECT_EQ(flat[0].piece.fit.line.dx, 32767);
  EXPECT_EQ(flat[0].piece.fit.line.dy, 0);
  std::vector<Fitted> diagonal = twoPieces(strokes::segment({5, 5}, {45, 45}), 17);
  ASSERT_EQ(diagonal.size(), 1u);
  EXPECT_EQ(diagonal[0].piece.kind, VR_PIECE_LINE);
  // At 45 degrees both parts of the direction are 32767 / sqrt(2), which rounds to 23170.
  EXPECT_EQ(diagonal[0].piece.fit.line.dx, 23170);
}

// The arc pieces made straight from its pixels: the accumulators of the two
// halves of the path, with their segments.
std::vector<Fitted> mergeArcHalves(const strokes::Path& path, bool tiny) {
  vrSegment segments[3] = {
      {uint16_t(path.front().x), uint16_t(path.front().y), uint16_t(path[path.size() / 2].x),
       uint16_t(path[path.size() / 2].y)},
      {uint16_t(path[path.size() / 2].x), uint16_t(path[path.size() / 2].y),
       uint16_t(path.back().x), uint16_t(path.back().y)},
      {VR_LIST_END, VR_LIST_END, VR_LIST_END, VR_LIST_END}};
  // Regres_add_point adds to what is already there, so the accumulators have to start at zero. The
  // middle pixel goes into both halves, just as a cut vertex does.
  StrokePiece halves[2]{};
  for (size_t i = 0; i < path.size(); ++i) {
    if (i <= path.size() / 2)
      Regres_add_point(&halves[0].acc, uint16_t(path[i].x), uint16_t(path[i].y));
    if (i >= path.size() / 2)
      Regres_add_point(&halves[1].acc, uint16_t(path[i].x), uint16_t(path[i].y));
  }
  // The array and the pieces come from the heap that FreeStrokePieces gives them back to; pieces
  // on the stack could not be handed over. The third slot is for the end mark.
  StrokePiece** pieces = static_cast<StrokePiece**>(ogmmHeapCalloc(3, sizeof(StrokePiece*)));
  for (int i = 0; i < 2; ++i) {
    pieces[i] = static_cast<StrokePiece*>(ogmmHeapCalloc(1, sizeof(StrokePiece)));
    *pieces[i] = halves[i];
    pieces[i]->kind = VR_PIECE_LINE;
  }
  pieces[2] = VR_PIECES_END;
  vrStrokeWork work{};
  work.tiny = tiny;
  MergePieces(&work, segments, pieces);
  std::vector<Fitted> out;
  for (int i = 0; i < 2; ++i)
    if (pieces[i] != nullptr) out.push_back({segments[i], *pieces[i]});
  FreeStrokePieces(pieces);
  return out;
}

TEST_F(Partition, QuarterCircleOfTwoPiecesIsAnArc) {
  std::vector<Fitted> pieces = mergeArcHalves(strokes::arc(120, 120, 50, M_PI, 1.5 * M_PI), false);
  ASSERT_EQ(pieces.size(), 1u);
  expectCircle(pieces[0], 120, 120, 50);
  // The arc runs from 180 to 270 degrees with y growing along the sine, so it ends at (120, 120 -
  // 50). The merged segment must have taken over the end of the second half.
  EXPECT_EQ(pieces[0].segment.endX, 120);
  EXPECT_EQ(pieces[0].segment.endY, 70);
}

TEST_F(Partition, ANearlyStraightArcIsFlatAndKeepsItsCircle) {
  // Over 0.18 radians a radius of 400 gives an arc about 72 pixels long that rises only 400 * (1 -
  // cos 0.09), about 1.6 pixels, above its chord.
  const double cx = 300, cy = 500, r = 400;
  const strokes::Path path = strokes::arc(cx, cy, r, -M_PI / 2 - 0.09, -M_PI / 2 + 0.09);
  std::vector<Fitted> pieces = mergeArcHalves(path, false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].piece.kind, VR_PIECE_FLATARC);
  const vrFitCircle& c = pieces[0].piece.fit.circle;
  // On so short an arc, quite different centres and radii fit nearly the same pixels. The fitted
  // circle is therefore judged by its distance from the true arc, not by its centre and radius.
  for (double a = -M_PI / 2 - 0.09; a <= -M_PI / 2 + 0.09; a += 0.01)
    EXPECT_LE(std::fabs(std::hypot(cx + r * std::cos(a) - c.x, cy + r * std::sin(a) - c.y) -
                        c.radius),
              1.0);
  // The same pixels with tiny set must come out as a line, so the kind depends on the setting and
  // not on the shape alone.
  std::vector<Fitted> tiny = mergeArcHalves(path, true);
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_EQ(tiny[0].piece.kind, VR_PIECE_LINE);
}

TEST_F(Partition, RunningOutOfMemoryForTheStackIsReported) {
  const Vertices v = strokes::vertices(strokes::ring(60, 60, 40));
  std::vector<uint16_t> breaks(size_t(v.n()) + 1);
  // The bytes in use are compared at the end, which shows that neither the reported nor the thrown
  // failure keeps memory.
  const uint64_t before = ogmmHeapBytes();
  {
    vrtest::RecordReports record;
    // The argument is the number of the allocation that fails, counted from here; 0 turns failing
    // off again.
    heapFailAt(1);
    EXPECT_EQ(PRTITION(breaks.data(), v.x.data(), v.y.data(), v.n(), 2), 0);
    heapFailAt(0);
    ASSERT_EQ(vrtest::reports().size(), 1u);
    EXPECT_EQ(vrtest::reports()[0].message, "PRTITION - Insufficient memory");
    EXPECT_EQ(vrtest::reports()[0].level, VR_LEVEL_FATAL);
    EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);
    // A failed partition leaves no breaks of the stroke before it to cut.
    vrStrokeWork work{};
    work.tolerance = 2;
    vrSegment segments[VR_STROKE_MAX_VERTICES + 1];
    // A successful run first, so that the work really holds breaks that the failing run below
    // could leave behind.
    ASSERT_GT(PartitionToSegments(&work, segments, v.x.data(), v.y.data(), v.n()), 1);
    heapFailAt(1);
    EXPECT_EQ(PartitionToSegments(&work, segments, v.x.data(), v.y.data(), v.n()), 0);
    heapFailAt(0);
    EXPECT_EQ(segments[0].startX, VR_LIST_END);
    StrokePiece** pieces = MakeStrokePieces(&work, v.x.data(), v.y.data());
    // No segments is not a failure: the result is an array holding only the end mark, while null
    // stands for lack of memory.
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces[0], VR_PIECES_END);
    FreeStrokePieces(pieces);
  }
  // The default handler ends the run by throwing.
  heapFailAt(1);
  EXPECT_THROW(PRTITION(breaks.data(), v.x.data(), v.y.data(), v.n(), 2), vrError);
  heapFailAt(0);
  EXPECT_EQ(ogmmHeapBytes(), before);
}

TEST_F(Partition, RunningOutOfMemoryForPiecesLeavesNothing) {
  const Vertices v = strokes::vertices(strokes::polyline({{0, 0}, {40, 3}, {45, 50}, {3, 60}}));
  vrStrokeWork work{};
  work.tolerance = 2;
  vrSegment segments[VR_STROKE_MAX_VERTICES + 1];
  const int32_t segmentCount = PartitionToSegments(&work, segments, v.x.data(), v.y.data(), v.n());
  ASSERT_GE(segmentCount, 3);
  vrtest::RecordReports record;
  const uint64_t before = ogmmHeapBytes();
  heapFailAt(0);
  // A trial run that is freed at once, only to count the allocations one build makes.
  FreeStrokePieces(MakeStrokePieces(&work, v.x.data(), v.y.data()));
  const long steps = heapAllocationCount();
  // One allocation for the array of pointers and one for each piece; three segments would make 4.
  ASSERT_EQ(steps, segmentCount + 1);
  for (long n = 1; n <= steps; ++n) {
    heapFailAt(n);
    EXPECT_EQ(MakeStrokePieces(&work, v.x.data(), v.y.data()), nullptr) << n;
    // Confirms that the chosen allocation was reached, so the null result comes from the forced
    // failure.
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_EQ(ogmmHeapBytes(), before) << n;
  }
  // Unlike PRTITION, MakeStrokePieces reports nothing on lack of memory; the null result is the
  // only sign its caller gets.
  EXPECT_TRUE(vrtest::reports().empty());
}

}  // namespace
