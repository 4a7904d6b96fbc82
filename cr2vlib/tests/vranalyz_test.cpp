// The analyzer on traces built by hand: classes, stroke marks and taper marks
// of worked chains for small, medium and large objects, the taper walks on
// their own, and a histogram that cannot be allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrtrace.h"
#include "platform/heap.h"

namespace {

struct Step {
  int16_t direction;
  int16_t value;
};

std::vector<Step> run(int n, int16_t direction, int16_t value) {
  return std::vector<Step>(size_t(n), Step{direction, value});
}

// Takes the left side by value, so sums such as run(...) + run(...) + run(...) extend one
// temporary and leave named operands unchanged.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Nodes, chains and chain codes over the object memory, as the tracer leaves
// them: codes open with (-1, start value) and fill blocks of 18 from the front.
class TraceBuilder {
 public:
  // Width and height are differences between opposite sides of the box, not pixel counts. Nodes
  // get no coordinates from this builder, so the box alone carries the object's size.
  TraceBuilder(int16_t width, int16_t height) {
    trace = static_cast<VrTrace*>(ogmmCalloc(1, sizeof(VrTrace)));
    trace->left = 100;
    trace->top = 200;
    trace->right = int16_t(100 + width);
    trace->bottom = int16_t(200 + height);
  }

  // The zeroed node must have refs pointed at its own inlineRefs before the first attach, which
  // writes through refs without testing it.
  TraceNode* node(int16_t value) {
    auto* n = static_cast<TraceNode*>(ogmmCalloc(1, sizeof(TraceNode)));
    n->value = value;
    n->capacity = TRACE_NODE_REFS;
    n->refs = n->inlineRefs;
    append(trace->nodes, n);
    return n;
  }

  // Appends a chain whose entry 0 repeats the start node's value and whose entry k is step k, so
  // the step count is one less than the entry count. Nothing compares the last step's value with
  // the end node; callers pass matching ones. Nodes may be the same, which makes a loop.
  TraceChain* chain(TraceNode* start, TraceNode* end, const std::vector<Step>& steps) {
    auto* c = static_cast<TraceChain*>(ogmmCalloc(1, sizeof(TraceChain)));
    c->start = start;
    c->end = end;
    c->code = newBlock(nullptr);
    ChainCodeBlock* block = c->code;
    block->entries[0] = {TRACE_FIRST_DIRECTION, start->value};
    int used = 1;
    for (const Step& s : steps) {
      // A block is added only when a step still needs room: 17 steps and the opening entry fill
      // the first block exactly and leave no empty one behind it.
      if (used == TRACE_BLOCK_ENTRIES) {
        block = newBlock(block);
        used = 0;
      }
      block->entries[used++] = {s.direction, s.value};
      ++c->steps;
      // Even directions run along an axis and odd ones along a diagonal.
      if (s.direction % 2 == 0) ++c->axisSteps;
    }
    attach(start, c);
    attach(end, c);
    append(trace->chains, c);
    return c;
  }

  // A short chain hanging from n, to raise its degree.
  void spur(TraceNode* n) { chain(n, node(n->value), run(2, 6, n->value)); }

  VrTrace* trace;

 private:
  // The head is taken by reference so that the first item lands in the trace itself. Later items
  // go to the tail, keeping creation order; prev of the first item stays null from the zeroed
  // allocation.
  template <class T>
  static void append(T*& head, T* item) {
    if (head == nullptr) {
      head = item;
      return;
    }
    T* tail = head;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = item;
    item->prev = tail;
  }
  static ChainCodeBlock* newBlock(ChainCodeBlock* before) {
    auto* b = static_cast<ChainCodeBlock*>(ogmmCalloc(1, sizeof(ChainCodeBlock)));
    b->prevBlock = before;
    if (before != nullptr) before->nextBlock = b;
    return b;
  }
  // Adds one reference, doubling the array when it is full. The old references are copied before
  // refs is switched over, and the old array is not released: the first one lies inside the node.
  // A loop calls this twice for its node and so gives it degree 2.
  static void attach(TraceNode* n, TraceChain* c) {
    if (n->degree == n->capacity) {
      auto** grown = static_cast<TraceChain**>(ogmmCalloc(size_t(n->capacity) * 2, sizeof(TraceChain*)));
      std::memcpy(grown, n->refs, size_t(n->capacity) * sizeof(TraceChain*));
      n->refs = grown;
      n->capacity = int16_t(n->capacity * 2);
    }
    n->refs[n->degree++] = c;
  }
};

// Flattens the blocks so that an index in the result is the entry number, with the opening at 0. A
// zero value means an unused slot and ends the walk, so a built step must not have value 0; a code
// that exactly fills its last block ends at the null nextBlock instead.
std::vector<ChainCodeEntry> entriesOf(const TraceChain* c) {
  std::vector<ChainCodeEntry> out;
  for (const ChainCodeBlock* b = c->code; b != nullptr; b = b->nextBlock)
    for (const ChainCodeEntry& e : b->entries) {
      if (e.value == 0) return out;
      out.push_back(e);
    }
  return out;
}

// Stroke marks (the opening -1 aside) and taper marks by entry number.
std::vector<int> strokeMarks(const TraceChain* c) {
  std::vector<int> out;
  const auto all = entriesOf(c);
  // Starts at 1 because the opening direction, -1, has all its bits set and would read as a stroke
  // mark.
  for (size_t k = 1; k < all.size(); ++k)
    if (uint16_t(all[k].direction) & TRACE_MARK) out.push_back(int(k));
  return out;
}

std::vector<int> taperMarks(const TraceChain* c) {
  std::vector<int> out;
  const auto all = entriesOf(c);
  // Starts at 0, unlike the stroke marks: the opening entry holds an ordinary width value, so a
  // taper mark there would be real.
  for (size_t k = 0; k < all.size(); ++k)
    if (uint16_t(all[k].value) & TRACE_MARK) out.push_back(int(k));
  return out;
}

// Turns an entry number into a block and a slot, so with blocks of 18 entry 19 is slot 1 of the
// second block. There is no null test: k must lie within the blocks already built.
std::pair<ChainCodeBlock*, int> entryAt(TraceChain* c, int k) {
  ChainCodeBlock* b = c->code;
  while (k >= TRACE_BLOCK_ENTRIES) {
    b = b->nextBlock;
    k -= TRACE_BLOCK_ENTRIES;
  }
  return {b, k};
}

void strokeMark(TraceChain* c, int k) {
  auto [b, i] = entryAt(c, k);
  b->entries[i].direction = int16_t(uint16_t(b->entries[i].direction) | TRACE_MARK);
}

class Analyzer : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    param = vrCreateVrRecogParam(VR_CAD);
    ASSERT_NE(param, nullptr);
  }
  vrtest::RecordReports recording;
  vrRecogParam* param = nullptr;
};

TEST_F(Analyzer, TraceWithoutChainsIsReturnedUnchanged) {
  TraceBuilder t(200, 200);
  TraceNode* n = t.node(40);
  // Arbitrary flag bits, set to show that a trace without chains comes back with its nodes
  // untouched.
  n->flags = 0x0301;
  EXPECT_EQ(VrAnalyzer(t.trace, param), t.trace);
  EXPECT_EQ(n->flags, 0x0301);
  EXPECT_EQ(t.trace->chains, nullptr);
  EXPECT_EQ(VrAnalyzer(nullptr, param), nullptr);
  EXPECT_EQ(VrAnalyzer(t.trace, nullptr), nullptr);
  EXPECT_TRUE(vrtest::reports().empty());
}

TEST_F(Analyzer, BuiltCodesSpanBlocks) {
  TraceBuilder t(100, 100);
  // Forty steps and the opening make 41 entries, held as 18 + 18 + 5 in three blocks. Lengths are
  // in tenths of a pixel, 10 for an axis step and 14 for a diagonal one, hence 200 + 280 below.
  TraceChain* c = t.chain(t.node(30), t.node(30), run(20, 0, 30) + run(20, 1, 30));
  EXPECT_EQ(c->steps, 40);
  EXPECT_EQ(c->axisSteps, 20);
  EXPECT_EQ(traceChainLength(c), 200 + 280);
  EXPECT_EQ(entriesOf(c).size(), 41u);
  ASSERT_NE(c->code->nextBlock, nullptr);
  ASSERT_NE(c->code->nextBlock->nextBlock, nullptr);
  EXPECT_EQ(c->code->nextBlock->nextBlock->prevBlock, c->code->nextBlock);
  EXPECT_EQ(c->start->degree, 1);
}

// One worked chain and its expected result. In the table, class 0 is no stroke, class 2 a chain
// that starts inside its stroke, and class 1 one that starts outside it, with the first mark
// opening the stroke. Marks and tapers are entry numbers as counted by entriesOf.
struct Case {
  std::string name;
  int16_t width, height;
  int16_t smallMax, lineWidthMax;
  int16_t startValue, endValue;
  int startSpurs, endSpurs;  // chains beyond this one at each end
  std::vector<Step> steps;
  uint16_t cls;
  std::vector<int> marks, tapers;
};

// Values 30 with a junction value at the end, then 30 again: a stroke of
// constant width 3 along 100 steps.
std::vector<Step> strokeInto(int16_t direction, int16_t endValue) {
  return run(99, direction, 30) + run(1, direction, endValue);
}

std::vector<Step> fromValues(const std::vector<int16_t>& values, int16_t direction) {
  std::vector<Step> out;
  for (int16_t v : values) out.push_back({direction, v});
  return out;
}

// Rises from a start value of 30 over eleven axis steps, 110 tenths in all. A last value of 63
// gives 33 / 110, exactly 0.3, and is refused; 62 gives 32 / 110, about 0.29, and passes.
std::vector<Step> slope(int16_t last) {
  return fromValues({33, 36, 39, 42, 45, 48, 51, 54, 57, 60, last}, 0);
}

// Many rows come in pairs on either side of a limit. Width 17 fails when lineWidthMax is 32, whose
// half is 16, and passes at 34. Counting the opening entry, each width occurs three times in
// DominantWidthThreeTimes and four times in its partner. Stroke marks by a junction sit at the
// last whole step within 0.72 of its value: 30 gives 21.6 tenths, so two steps; 50 gives 36, so
// three; 60 gives 43.2, so four.
std::vector<Case> cases() {
  std::vector<Case> all = {
      {"SmallObjectIsAStroke", 20, 20, 32, 32, 300, 300, 0, 0, run(30, 0, 300), 2, {}, {}},
      {"SmallBelowALargeSmallSize", 55, 55, 60, 32, 300, 300, 0, 0, run(30, 0, 300), 2, {}, {}},
      {"MediumThinEnds", 39, 39, 32, 32, 10, 12, 0, 0, run(29, 0, 20) + run(1, 0, 12), 2, {}, {}},
      {"MediumThickEnd", 39, 39, 32, 32, 10, 300, 0, 0, run(29, 0, 20) + run(1, 0, 300), 0, {}, {}},
      // Thin ends make a medium object's chain a stroke; a large object's
      // chain of width 30 is thicker than any stroke.
      {"MediumOnOneSide", 49, 10, 32, 32, 10, 12, 0, 0, run(29, 0, 300) + run(1, 0, 12), 2, {}, {}},
      {"LargeAtFifty", 50, 10, 32, 32, 10, 12, 0, 0, run(29, 0, 300) + run(1, 0, 12), 0, {}, {}},
      {"StraightStrokeFreeEnds", 100, 4, 32, 32, 30, 30, 0, 0, run(100, 0, 30), 2, {}, {}},
      {"StrokeIntoEqualJunction", 100, 4, 32, 32, 30, 30, 0, 2, run(100, 0, 30), 2, {98}, {}},
      {"StrokeIntoWideJunction", 100, 8, 32, 32, 30, 50, 0, 2, strokeInto(0, 50), 2, {97},
       {97, 98, 99}},
      {"VerticalStrokeIntoWideJunction", 8, 100, 32, 32, 30, 50, 0, 2, strokeInto(2, 50), 2, {97},
       {97, 98, 99}},
      {"StrokeBetweenJunctions", 100, 8, 32, 32, 50, 50, 2, 2, run(99, 0, 30) + run(1, 0, 50), 1,
       {3, 97}, {1, 2, 97, 98, 99}},
      {"StrokeOutOfJunction", 100, 8, 32, 32, 60, 30, 2, 0,
       fromValues({50, 40}, 0) + run(98, 0, 30), 1, {4}, {1, 2, 3}},
      {"TaperStopsAtTheWidest", 100, 8, 32, 32, 60, 30, 2, 0,
       fromValues({70, 40}, 0) + run(98, 0, 30), 1, {4}, {2, 3}},
      {"DominantWidthThreeTimes", 100, 8, 32, 32, 10, 40, 0, 0,
       run(2, 0, 10) + run(3, 0, 20) + run(3, 0, 30) + run(3, 0, 40), 0, {}, {}},
      {"DominantWidthFourTimes", 100, 8, 32, 32, 10, 40, 0, 0,
       run(3, 0, 10) + run(4, 0, 20) + run(4, 0, 30) + run(4, 0, 40), 2, {7}, {7, 8, 9}},
      {"DominantWidthTooWide", 100, 40, 32, 32, 170, 170, 0, 0, run(100, 0, 170), 0, {}, {}},
      {"DominantWidthHalfTheLargest", 100, 40, 32, 34, 170, 170, 0, 0, run(100, 0, 170), 2, {},
       {}},
      {"BandTooSparse", 100, 100, 32, 32, 100, 100, 0, 0, run(18, 1, 100), 0, {}, {}},
      {"BandJustFullEnough", 100, 100, 32, 32, 100, 100, 0, 0, run(19, 1, 100), 2, {}, {}},
      {"ThreeInTenIsNoStroke", 100, 8, 32, 32, 30, 63, 0, 0, slope(63), 0, {}, {}},
      {"JustUnderThreeInTen", 100, 8, 32, 32, 30, 62, 0, 0, slope(62), 2, {}, {}},
      {"EndsAlreadyCoverTheChain", 100, 8, 32, 32, 50, 50, 0, 0, run(9, 0, 50) + run(1, 0, 50), 0,
       {}, {}},
      // 40,000 in 16 bits would read as negative and pass for a thin chain.
      {"HugeEndValuesDoNotWrap", 3000, 8, 32, 32, 20000, 20000, 0, 0,
       run(2999, 0, 30) + run(1, 0, 20000), 0, {}, {}},
  };
  return all;
}

TEST_F(Analyzer, ClassesAndMarksOfWorkedChains) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Drops the traces of the case before. The param object is still used after this call, so it
    // must not live in that pool.
    ogmmFreePool(0);
    param->smallMax = c.smallMax;
    param->lineWidthMax = c.lineWidthMax;
    TraceBuilder t(c.width, c.height);
    TraceNode* start = t.node(c.startValue);
    TraceNode* end = t.node(c.endValue);
    TraceChain* chain = t.chain(start, end, c.steps);
    // Bits below the class field, set beforehand to check that writing the class leaves them
    // alone.
    chain->flags = 0x0205;
    // Each spur adds one to the node's degree, so two spurs and the chain itself make a junction
    // of degree 3, while no spurs leave a free end of degree 1.
    for (int k = 0; k < c.startSpurs; ++k) t.spur(start);
    for (int k = 0; k < c.endSpurs; ++k) t.spur(end);
    const auto before = entriesOf(chain);

    ASSERT_EQ(VrAnalyzer(t.trace, param), t.trace);
    EXPECT_EQ(traceChainClass(chain), c.cls);
    EXPECT_EQ(chain->flags & 0x0FFF, 0x0205);
    EXPECT_EQ(strokeMarks(chain), c.marks);
    EXPECT_EQ(taperMarks(chain), c.tapers);
    const auto after = entriesOf(chain);
    ASSERT_EQ(after.size(), before.size());
    // The opening is left out because its direction of -1 would not survive the 0x7FFF mask. For
    // the other entries, stripping the mark bit must give back exactly what was built.
    for (size_t k = 1; k < after.size(); ++k) {
      EXPECT_EQ(after[k].direction & 0x7FFF, before[k].direction) << k;
      EXPECT_EQ(after[k].value & 0x7FFF, before[k].value) << k;
    }
    EXPECT_TRUE(vrtest::reports().empty());
  }
}

TEST_F(Analyzer, EveryChainOfAnObjectIsClassified) {
  // A T of a long stroke and a short thick spur in an object 120 wide.
  TraceBuilder t(120, 60);
  TraceNode* left = t.node(30);
  TraceNode* junction = t.node(30);
  TraceNode* right = t.node(30);
  TraceNode* foot = t.node(60);
  TraceChain* a = t.chain(left, junction, run(60, 0, 30));
  TraceChain* b = t.chain(junction, right, run(60, 0, 30));
  // Three steps make this spur 30 tenths long, less than the value 60 at its foot. It also brings
  // the junction to degree 3, which is what gives the two long chains their marks.
  TraceChain* spur = t.chain(junction, foot, run(3, 2, 60));
  ASSERT_EQ(VrAnalyzer(t.trace, param), t.trace);
  // Each long chain keeps its stroke up to 0.72 x 30 tenths from the junction.
  EXPECT_EQ(traceChainClass(a), 2);
  EXPECT_EQ(strokeMarks(a), std::vector<int>({58}));
  // This chain leaves the junction, so its mark opens the stroke at entry 2; the one before runs
  // into the junction, so its mark closes the stroke two steps from the end.
  EXPECT_EQ(traceChainClass(b), 1);
  EXPECT_EQ(strokeMarks(b), std::vector<int>({2}));
  EXPECT_EQ(traceChainClass(spur), 0);
}

TEST_F(Analyzer, ClosedLoopHasNoJunctionZones) {
  TraceBuilder t(60, 60);
  TraceNode* n = t.node(30);
  TraceChain* loop =
      t.chain(n, n, run(60, 0, 30) + run(60, 2, 30) + run(60, 4, 30) + run(60, 6, 30));
  // Both references come from the one chain. Degree 2 therefore marks no branching, and no part of
  // the stroke is cut away at the node.
  ASSERT_EQ(n->degree, 2);
  ASSERT_EQ(VrAnalyzer(t.trace, param), t.trace);
  EXPECT_EQ(traceChainClass(loop), 2);
  EXPECT_TRUE(strokeMarks(loop).empty());
}

TEST_F(Analyzer, WidthsBeyondTheHistogramAreNotCounted) {
  // Widths 1 to 366 once each fill the table; ten entries of the new width 0
  // would otherwise make a stroke at the chain's end.
  std::vector<Step> steps;
  // Width 1 comes from the start node through the opening entry; these 365 steps supply 2 to 366.
  // The largest value, 3660, still fits an int16_t.
  for (int16_t w = 2; w <= 366; ++w) steps.push_back({0, int16_t(10 * w)});
  steps = steps + run(10, 0, 3);
  TraceBuilder t(500, 8);
  TraceChain* c = t.chain(t.node(10), t.node(3), steps);
  ASSERT_EQ(VrAnalyzer(t.trace, param), t.trace);
  EXPECT_EQ(traceChainClass(c), 0);
  EXPECT_TRUE(strokeMarks(c).empty());
}

// The values fall from 80 at entry 14 to 30 at entry 19, the mark. Entry 19 is in the second
// block, while 16 and 17 are in the first, so the walk has to follow prevBlock to reach them.
TEST_F(Analyzer, TaperBeforeMarkWalksBackAcrossBlocks) {
  TraceBuilder t(100, 8);
  const auto values = run(14, 0, 80) + fromValues({70, 60, 50, 40, 30}, 0) + run(10, 0, 30);
  TraceChain* c = t.chain(t.node(80), t.node(30), values);
  strokeMark(c, 19);
  auto [block, index] = entryAt(c, 19);
  ASSERT_NE(block, c->code);
  TaperBeforeMark(block, index);
  // 40, 50 and 60 lie within 30 tenths of the mark; 70 lies 40 back.
  EXPECT_EQ(taperMarks(c), std::vector<int>({16, 17, 18}));
}

TEST_F(Analyzer, TaperBeforeMarkStopsAtTheMarkBefore) {
  TraceBuilder t(100, 8);
  const auto values = run(14, 0, 80) + fromValues({70, 60, 50, 40, 30}, 0) + run(10, 0, 30);
  TraceChain* c = t.chain(t.node(80), t.node(30), values);
  // Entry 17 is only 20 tenths from the mark at 19 and would otherwise be tapered; its own stroke
  // mark ends the walk, leaving entry 18 alone.
  strokeMark(c, 17);
  strokeMark(c, 19);
  auto [block, index] = entryAt(c, 19);
  TaperBeforeMark(block, index);
  EXPECT_EQ(taperMarks(c), std::vector<int>({18}));
}

// Entry 17 is the last slot of the first block, so the walk crosses into the next one at once. The
// marked entry itself is tapered here, whereas TaperBeforeMark leaves its own out. An entry is
// tapered only while the next is wider: in StopsAtTheWidest, 19 is within reach at 28 tenths but
// is followed by an equal 45.
TEST_F(Analyzer, TaperAfterMarkOnDiagonals) {
  struct Row {
    std::string name;
    std::vector<int16_t> values;  // entries 1 on; the mark sits at entry 17
    std::vector<int> tapers;
  };
  const std::vector<Row> rows = {
      // Diagonal steps of 14: 18 and 19 lie within a = 30 of the mark, 20 beyond.
      {"Widening", std::vector<int16_t>(16, 30) + std::vector<int16_t>{30, 40, 50, 60, 70},
       {17, 18, 19}},
      {"StopsAtTheWidest", std::vector<int16_t>(16, 30) + std::vector<int16_t>{30, 40, 45, 45},
       {17, 18}},
      {"NarrowingIsLeftAlone", std::vector<int16_t>(16, 30) + std::vector<int16_t>{30, 20, 20},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TraceBuilder t(100, 100);
    TraceChain* c = t.chain(t.node(30), t.node(r.values.back()), fromValues(r.values, 1));
    strokeMark(c, 17);
    auto [block, index] = entryAt(c, 17);
    TaperAfterMark(block, index);
    EXPECT_EQ(taperMarks(c), r.tapers);
  }
}

TEST_F(Analyzer, HistogramOutOfMemoryIsReportedAndLeavesTheTraceAlone) {
  TraceBuilder t(100, 4);
  TraceChain* c = t.chain(t.node(30), t.node(30), run(100, 0, 30));
  // Taken after the trace is built, so the later comparisons show only what the analyzer itself
  // holds on to, after failed and successful runs alike.
  const uint64_t bytes = ogmmHeapBytes();
  heapFailAt(1);
  EXPECT_EQ(VrAnalyzer(t.trace, param), nullptr);
  EXPECT_TRUE(heapFailureSeen());
  // Injection is switched off before the checks that follow, so that they run with a working heap.
  heapFailAt(0);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].level, VR_LEVEL_FATAL);
  EXPECT_EQ(vrtest::reports()[0].message, "VrAnalyzer - Insufficient memory");
  EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);
  EXPECT_NE(log().find("cr2vlib/source/vranalyz"), std::string::npos);
  EXPECT_EQ(c->flags, 0);
  EXPECT_TRUE(strokeMarks(c).empty());
  EXPECT_EQ(ogmmHeapBytes(), bytes);

  // Under the default handler the report ends the run with its code.
  vrErrorHandler recorder = vrSetErrorHandler(nullptr);
  heapFailAt(1);
  EXPECT_EQ(vrRunGuarded([&] { VrAnalyzer(t.trace, param); }), VR_ERR_NOMEM);
  heapFailAt(0);
  vrSetErrorHandler(recorder);
  EXPECT_EQ(ogmmHeapBytes(), bytes);

  // The same trace is analysed again with memory available: it must still be whole after two
  // failed runs, and must now get its class.
  ASSERT_EQ(VrAnalyzer(t.trace, param), t.trace);
  EXPECT_EQ(traceChainClass(c), 2);
  EXPECT_EQ(ogmmHeapBytes(), bytes);
}

}  // namespace
