// The tracer on drawn centre lines: nodes, degrees and chain codes of worked
// shapes, spur pruning and merging, references past the fourth on a node, and
// running out of memory at every point of a trace.
#include "cr2vlib/vrtracer.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cr2vlib/tests/tracing.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

using vrtest::ChainSummary;
using vrtest::Drawing;
using vrtest::Pixel;

class Tracer : public vrtest::WithMemory {};

std::string repeat(char c, int n) { return std::string(size_t(n), c); }

// A column of n pixels under the given column of a row of width w.
std::vector<std::string> columnBelow(int n, int w, int x) {
  std::string r = repeat('.', w);
  r[size_t(x)] = '#';
  return std::vector<std::string>(size_t(n), r);
}

Drawing tee(int arm, int stem, char junction = '#') {
  Drawing d{{repeat('#', 2 * arm + 1)}};
  d.rows[0][size_t(arm)] = junction;
  for (const std::string& r : columnBelow(stem, 2 * arm + 1, arm)) d.rows.push_back(r);
  return d;
}

// The right arm is traced 0, 1, 2, 3, 3, 4, 4 from (7, 0) after the left
// arm; merged onto the left arm it runs backwards, each step taking the value
// of the pixel it now arrives at.
Drawing reversedArm() {
  return Drawing{{"##.....23.", "..#......4", "...#.....5", "....#...6.", ".....#87.."}};
}

struct Case {
  const char* name;
  Drawing drawing;
  std::map<Pixel, int> degrees;
  std::vector<ChainSummary> chains;
  int unvisited = 0;  // centre pixels a pruned spur took with it
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"horizontal line",
                 Drawing{{"########"}, 3, 5},
                 {{{3, 5}, 1}, {{10, 5}, 1}},
                 {{{3, 5}, {10, 5}, "0000000"}}});
  out.push_back({"vertical line",
                 Drawing{columnBelow(6, 1, 0), 2, 1},
                 {{{2, 1}, 1}, {{2, 6}, 1}},
                 {{{2, 1}, {2, 6}, "22222"}}});
  out.push_back({"single pixel", Drawing{{"#"}, 7, 9}, {{{7, 9}, 0}}, {}});
  out.push_back({"diagonal",
                 Drawing{{"#...", ".#..", "..#.", "...#"}},
                 {{{0, 0}, 1}, {{3, 3}, 1}},
                 {{{0, 0}, {3, 3}, "111"}}});
  out.push_back({"anti-diagonal",
                 Drawing{{"...#", "..#.", ".#..", "#..."}},
                 {{{3, 0}, 1}, {{0, 3}, 1}},
                 {{{3, 0}, {0, 3}, "333"}}});
  out.push_back({"black pixels around the centre line",
                 Drawing{{"oooooo", "######", "oooooo"}},
                 {{{0, 1}, 1}, {{5, 1}, 1}},
                 {{{0, 1}, {5, 1}, "00000"}}});
  out.push_back({"tee with long arms",
                 tee(10, 12),
                 {{{0, 0}, 1}, {{20, 0}, 1}, {{10, 0}, 3}, {{10, 12}, 1}},
                 {{{0, 0}, {10, 0}, repeat('0', 10)},
                  {{10, 0}, {20, 0}, repeat('0', 10)},
                  {{10, 0}, {10, 12}, repeat('2', 12)}}});
  out.push_back({"spur of one step is pruned and the line merged",
                 tee(10, 1),
                 {{{0, 0}, 1}, {{20, 0}, 1}},
                 {{{0, 0}, {20, 0}, repeat('0', 20)}},
                 1});
  out.push_back({"spur of two steps stays in a small object",
                 tee(10, 2),
                 {{{0, 0}, 1}, {{20, 0}, 1}, {{10, 0}, 3}, {{10, 2}, 1}},
                 {{{0, 0}, {10, 0}, repeat('0', 10)},
                  {{10, 0}, {20, 0}, repeat('0', 10)},
                  {{10, 0}, {10, 2}, "22"}}});
  out.push_back({"spur shortened by its values is pruned",
                 tee(10, 2, '3'),
                 {{{0, 0}, 1}, {{20, 0}, 1}},
                 {{{0, 0}, {20, 0}, repeat('0', 20)}},
                 2});
  out.push_back({"spur of two steps is pruned in an object of 50 columns",
                 tee(25, 2),
                 {{{0, 0}, 1}, {{50, 0}, 1}},
                 {{{0, 0}, {50, 0}, repeat('0', 50)}},
                 2});
  Drawing cap{{"###"}};
  for (const std::string& r : columnBelow(20, 3, 1)) cap.rows.push_back(r);
  out.push_back({"a junction left as an end by pruning is not pruned in turn",
                 cap,
                 {{{1, 0}, 1}, {{1, 20}, 1}},
                 {{{1, 0}, {1, 20}, repeat('2', 20)}},
                 2});
  out.push_back({"cross of diagonals",
                 Drawing{{"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
                 {{{0, 0}, 1}, {{4, 0}, 1}, {{2, 2}, 4}, {{0, 4}, 1}, {{4, 4}, 1}},
                 {{{0, 0}, {2, 2}, "11"},
                  {{4, 0}, {2, 2}, "33"},
                  {{2, 2}, {0, 4}, "33"},
                  {{2, 2}, {4, 4}, "11"}}});
  out.push_back({"plus",
                 Drawing{{"..#..", "..#..", "#####", "..#..", "..#.."}},
                 {{{2, 0}, 1}, {{0, 2}, 1}, {{2, 2}, 4}, {{4, 2}, 1}, {{2, 4}, 1}},
                 {{{2, 0}, {2, 2}, "22"},
                  {{0, 2}, {2, 2}, "00"},
                  {{2, 2}, {4, 2}, "00"},
                  {{2, 2}, {2, 4}, "22"}}});
  out.push_back({"arms meeting below are merged, the second run backwards",
                 Drawing{{"#...#", ".#.#.", "..#.."}},
                 {{{0, 0}, 1}, {{4, 0}, 1}},
                 {{{0, 0}, {4, 0}, "1177"}}});
  out.push_back({"reversed steps turn by half a turn",
                 reversedArm(),
                 {{{0, 0}, 1}, {{7, 0}, 1}},
                 {{{0, 0}, {7, 0}, "011110077654"}}});
  out.push_back({"closed ring",
                 Drawing{{".###.", "#...#", "#...#", "#...#", ".###."}},
                 {{{1, 4}, 2}},
                 {{{1, 4}, {1, 4}, "007665443221"}}});
  out.push_back({"step down through a pixel above a pixel",
                 Drawing{{"###.....", "..######"}},
                 {{{0, 0}, 1}, {{7, 1}, 1}},
                 {{{0, 0}, {7, 1}, "00200000"}}});
  return out;
}

TEST_F(Tracer, WorkedShapes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    VrFrame* frame = vrtest::frameOf(c.drawing);
    const int32_t area = frame->area;
    VrTrace* trace = VrTracer(frame);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->area, area);
    const auto s = vrtest::summarize(trace, c.drawing);
    EXPECT_EQ(s.degrees, c.degrees);
    auto want = c.chains;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(s.chains, want);
    const auto centre = c.drawing.centre();
    EXPECT_EQ(int(centre.size() - s.visited.size()), c.unvisited);
    for (const Pixel& p : s.visited) EXPECT_EQ(centre.count(p), 1u);
  }
}

TEST_F(Tracer, ChainLengthsCountAxisAndDiagonalSteps) {
  VrTrace* trace = VrTracer(vrtest::frameOf(reversedArm()));
  ASSERT_NE(trace->chains, nullptr);
  const TraceChain* c = trace->chains;
  EXPECT_EQ(c->steps, 12);
  EXPECT_EQ(c->axisSteps, 5);
  EXPECT_EQ(traceChainLength(c), 7 * 14 + 5 * 10);
  EXPECT_EQ(c->next, nullptr);
}

// Ridge marks on the values of a marked frame go to the node and the entry
// of their pixel and leave the values as they were; merged onto the other
// arm, the reversed arm's marks move with its values. Unmarked frames keep
// their values whole.
TEST_F(Tracer, RidgeMarksFollowTheirPixels) {
  const Drawing d = reversedArm();
  auto marked = [](int x, int y) { return (x + y) % 3 != 0; };
  for (const bool ridges : {true, false}) {
    SCOPED_TRACE(ridges);
    VrFrame* frame = vrtest::frameOf(d);
    frame->ridgesMarked = ridges ? 1 : 0;
    int y = frame->top;
    for (FrameRecd* row = frame->first; row != nullptr; row = row->next, ++y)
      vrForEachFrameRun(row, [&](FrameRun& r) {
        for (int k = 0; k < r.length; ++k)
          if (r.values != nullptr && r.values[k] != 0 && marked(r.x + k, y))
            r.values[k] = int16_t(r.values[k] | VR_NARROW_RIDGE);
      });
    VrTrace* trace = VrTracer(frame);
    ASSERT_NE(trace, nullptr);
    const TraceChain* c = trace->chains;
    ASSERT_NE(c, nullptr);
    const TraceNode* start = c->start;
    auto value = [&](int x, int yy) { return d.valueAt(x, yy) | (!ridges && marked(x, yy)); };
    EXPECT_EQ(start->value, value(start->x, start->y));
    EXPECT_EQ(start->narrowRidge != 0, ridges && marked(start->x, start->y));
    int x = start->x, at = start->y, k = 0;
    for (const ChainCodeBlock* b = c->code; b != nullptr; b = b->nextBlock)
      for (int i = 0; i < TRACE_BLOCK_ENTRIES && k <= c->steps; ++i, ++k) {
        if (k > 0) {
          x += vrtest::kStepX[b->entries[i].direction];
          at += vrtest::kStepY[b->entries[i].direction];
        }
        EXPECT_EQ(b->entries[i].value, value(x, at)) << x << "," << at;
        EXPECT_EQ(traceNarrowRidge(b, i), ridges && marked(x, at)) << x << "," << at;
      }
  }
}

TEST_F(Tracer, PrunedSpurMarksItsEndNodes) {
  Drawing cap{{"###"}};
  for (const std::string& r : columnBelow(20, 3, 1)) cap.rows.push_back(r);
  VrTrace* trace = VrTracer(vrtest::frameOf(cap));
  const auto s = vrtest::summarize(trace, cap);
  EXPECT_EQ(s.nodeFlags.at({1, 0}), 1);
  EXPECT_EQ(s.nodeFlags.at({1, 20}), 0);
}

// A staircase whose two-way nodes put several hundred chains into one merged
// path, and a comb of 301 teeth whose rows hold that many segments.
TEST_F(Tracer, LongPathsAndWideRows) {
  Drawing stairs;
  const int steps = 300;
  for (int y = 0; y < steps; ++y) {
    std::string r = repeat('.', 2 * steps + 40);
    const int from = y == 0 ? 0 : 2 * y + 28, to = 2 * y + 30 + (y == steps - 1 ? 8 : 0);
    for (int x = from; x <= to; ++x) r[size_t(x)] = '#';
    stairs.rows.push_back(r);
  }
  VrTrace* trace = VrTracer(vrtest::frameOf(stairs));
  ASSERT_NE(trace, nullptr);
  const auto s = vrtest::summarize(trace, stairs);
  ASSERT_EQ(s.chains.size(), 1u);
  EXPECT_EQ(s.degrees.size(), 2u);
  EXPECT_EQ(s.visited, stairs.centre());

  Drawing comb{{repeat('#', 601)}};
  std::string teeth = repeat('.', 601);
  for (int x = 0; x < 601; x += 2) teeth[size_t(x)] = '#';
  for (int k = 0; k < 12; ++k) comb.rows.push_back(teeth);
  trace = VrTracer(vrtest::frameOf(comb));
  ASSERT_NE(trace, nullptr);
  const auto t = vrtest::summarize(trace, comb);
  EXPECT_EQ(t.visited, comb.centre());
  int ends = 0;
  for (auto [p, degree] : t.degrees) ends += degree == 1;
  EXPECT_EQ(ends, 301);
}

// Eight lines of 12 pixels from one pixel: the trace covers every pixel and
// ends in the eight tips.
TEST_F(Tracer, StarOfEightLines) {
  const int r = 12, w = 2 * r + 1;
  Drawing star{std::vector<std::string>(size_t(w), repeat('.', w))};
  for (int k = -r; k <= r; ++k) {
    star.rows[size_t(r)][size_t(r + k)] = '#';
    star.rows[size_t(r + k)][size_t(r)] = '#';
    star.rows[size_t(r + k)][size_t(r + k)] = '#';
    star.rows[size_t(r + k)][size_t(r - k)] = '#';
  }
  VrTrace* trace = VrTracer(vrtest::frameOf(star));
  ASSERT_NE(trace, nullptr);
  const auto s = vrtest::summarize(trace, star);
  EXPECT_EQ(s.visited, star.centre());
  int ends = 0;
  for (auto [p, degree] : s.degrees) {
    ends += degree == 1;
    EXPECT_NE(degree, 2) << "merged away";
    if (degree > 2) {
      EXPECT_LE(std::abs(p.first - r) + std::abs(p.second - r), 2) << "junctions sit at the centre";
    }
  }
  EXPECT_EQ(ends, 8);
}

// A node's count and room are not held to 16 bits: past 32,767 references it
// still grows, and a removal deep in the array keeps the rest in order.
TEST_F(Tracer, NodesHoldMoreReferencesThanSixteenBitsCount) {
  TraceNode node{};
  node.capacity = TRACE_NODE_REFS;
  node.refs = node.inlineRefs;
  std::vector<TraceChain> chains(40000);
  for (TraceChain& c : chains) ASSERT_TRUE(TraceAddNodeRef(&node, &c));
  ASSERT_EQ(node.degree, 40000);
  EXPECT_GE(node.capacity, 40000);
  ASSERT_TRUE(TraceRemoveNodeRef(&node, &chains[35000]));
  EXPECT_FALSE(TraceRemoveNodeRef(&node, &chains[35000]));
  ASSERT_EQ(node.degree, 39999);
  EXPECT_EQ(node.refs[34999], &chains[34999]);
  EXPECT_EQ(node.refs[35000], &chains[35001]);
  EXPECT_EQ(node.refs[39998], &chains[39999]);
}

// A node that gets more chains than its four inline references grows its
// array; removing a chain finds a reference past the fourth.
TEST_F(Tracer, NodesHoldMoreThanFourChains) {
  vrTraceBegin();
  TraceCell hub[1] = {{TRACE_CELL_PLAIN, 20, {nullptr}, nullptr}};
  TraceSegment hubSegment{10, 10, hub};
  ASSERT_EQ(TraceMakeNode(&hubSegment, 0, 10), 1);
  TraceNode* node = hub[0].node;
  std::vector<TraceCell> tips(9, TraceCell{TRACE_CELL_PLAIN, 10, {nullptr}, nullptr});
  TraceSegment tipSegment{0, 8, tips.data()};
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(TraceMakeNode(&tipSegment, i, 0), 1);
    ASSERT_EQ(TraceLink(hub, 0, tips.data(), i, i % 8), 1);
  }
  EXPECT_EQ(node->degree, 9);
  EXPECT_GE(node->capacity, 9);
  std::vector<TraceChain*> chains(node->refs, node->refs + 9);
  VrTrace trace;
  vrTraceEnd(&trace);
  TraceDetachChain(&trace, chains[6]);
  ASSERT_EQ(node->degree, 8);
  for (int i = 0, k = 0; i < 9; ++i)
    if (i != 6) {
      EXPECT_EQ(node->refs[k++], chains[size_t(i)]);
    }
  int nodes = 0;
  for (TraceNode* n = trace.nodes; n != nullptr; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 9) << "the tip left without a chain is gone";
  for (TraceChain* c : chains) {
    EXPECT_EQ(c->start, node);
    EXPECT_EQ(c->steps, 1);
  }
  for (int i = 8; i >= 0; --i)
    if (i != 6) TraceDetachChain(&trace, chains[size_t(i)]);
  EXPECT_EQ(trace.nodes, nullptr);
}

// Any pattern of pixels, thinned or not, traces into chains that step only
// onto its pixels and end at nodes referring to them.
TEST_F(Tracer, SeededPatternsGiveWellFormedGraphs) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2300; ++round) {
    const int most = round < 2000 ? 8 : 30;
    const int w = 2 + int(rng() % unsigned(most)), h = 1 + int(rng() % unsigned(most));
    const unsigned density = 200 + rng() % 600;
    Drawing d;
    for (int y = 0; y < h; ++y) {
      std::string r = repeat('.', w);
      for (char& c : r) c = rng() % 1000 < density ? '#' : '.';
      if (r[0] == '.') r[0] = 'o';
      d.rows.push_back(r);
    }
    std::string shown;
    for (const std::string& r : d.rows) shown += r + "\n";
    SCOPED_TRACE(shown);
    VrTrace* trace = VrTracer(vrtest::frameOf(d));
    ASSERT_NE(trace, nullptr);
    for (const TraceChain* c = trace->chains; c != nullptr; c = c->next)
      ASSERT_TRUE(c->start != nullptr && c->end != nullptr);
    vrtest::summarize(trace, d);
    if (HasFailure()) return;
    ogmmFreePool(0);
  }
}

TEST_F(Tracer, EmptyFrameGivesAnEmptyTrace) {
  VrTrace* trace = VrTracer(vrtest::frameOf(Drawing{{"ooo", ".o."}, 4, 4}));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->nodes, nullptr);
  EXPECT_EQ(trace->chains, nullptr);
  EXPECT_EQ(trace->left, 4);
  EXPECT_EQ(trace->bottom, 5);
  EXPECT_EQ(VrTracer(nullptr), nullptr);
}

// The frame is built, then the arena is left with r bytes in its block and
// the heap refuses every new one: each r fails a later allocation of the
// trace, until the whole trace fits.
TEST_F(Tracer, RunningOutOfMemoryAnywhereReports) {
  Drawing d = tee(40, 30);
  for (std::string& r : d.rows) r += "....#....#";
  for (size_t y = 0; y < d.rows.size(); ++y) d.rows[y][size_t(81 + 4 + (y % 2))] = '#';
  const auto want = vrtest::summarize(VrTracer(vrtest::frameOf(d)), d);
  int failures = 0;
  bool whole = false;
  for (uint64_t room = 0; !whole; room += 16) {
    SCOPED_TRACE("room " + std::to_string(room));
    ogmmDestroy();
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    VrFrame* frame = vrtest::frameOf(d);
    ASSERT_NE(ogmmAlloc(OGMM_BLOCK_SIZE - OGMM_ALIGN), nullptr);  // a whole block
    ASSERT_NE(ogmmAlloc(OGMM_BLOCK_SIZE - OGMM_ALIGN - room), nullptr);
    heapRefuseAbove(40);
    VrTrace* trace = nullptr;
    int code;
    if (room % 32 == 0) {
      vrtest::RecordReports record;
      vrtest::reports().clear();
      trace = VrTracer(frame);
      code = trace != nullptr ? 0 : vrLastErrorCode;
      if (trace == nullptr) {
        ASSERT_EQ(vrtest::reports().size(), 1u);
        EXPECT_EQ(vrtest::reports()[0].message, "VrTracer - Insufficient memory");
      }
    } else {
      code = vrRunGuarded([&] { trace = VrTracer(frame); });
    }
    heapRefuseAbove(SIZE_MAX);
    if (trace != nullptr) {
      whole = true;
      const auto got = vrtest::summarize(trace, d);
      EXPECT_EQ(got.degrees, want.degrees);
      EXPECT_EQ(got.chains, want.chains);
    } else {
      ++failures;
      EXPECT_EQ(code, VR_ERR_NOMEM);
    }
    ASSERT_LT(room, 200000u);
  }
  EXPECT_GT(failures, 50);
}

}  // namespace
