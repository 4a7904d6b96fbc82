// Row buffers of an RCB and the run-list repair and joining routines.
#include "korvane/rio/riolines.h"
#include "korvane/rio/tests/rio_test_support.h"

using namespace riotest;
using testsupport::ScratchHeap;

namespace {

Row normalized(Row runs, int32_t width) {
  runs.push_back(-1);
  runs.push_back(-1);
  rioNormalizeSline(runs.data(), width);
  return rowOf(runs.data());
}

RCB* rcbOf(int32_t columns) {
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  rcb->columns = columns;
  return rcb;
}

}  // namespace

class LinesTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(LinesTest, BufferHoldsTheLongestRowOfOddAndEvenWidths) {
  for (int32_t columns : {0, 1, 2, 7, 8, 33}) {
    RCB* rcb = rcbOf(columns);
    ASSERT_EQ(rioInitLine(rcb), RIO_OK);
    EXPECT_EQ(rcb->slineCount, 1);
    // Alternating pixels from column 0: ceil(columns / 2) runs, terminator,
    // guard pair in front.
    uint64_t runs = (uint64_t(columns) + 1) / 2;
    EXPECT_EQ(rcb->slineBytes, (2 * runs + 4) * sizeof(int32_t)) << columns;
    EXPECT_EQ(rcb->sline[-2], 0);
    EXPECT_EQ(rcb->sline[-1], 0);
    EXPECT_EQ(rcb->sline[0], -1);
    EXPECT_EQ(rcb->sline[1], -1);
    // Filling it exactly stays inside the block (ASan would say otherwise).
    for (uint64_t i = 0; i < runs; ++i) {
      rcb->sline[2 * i] = int32_t(2 * i);
      rcb->sline[2 * i + 1] = int32_t(2 * i + 1);
    }
    rcb->sline[2 * runs] = rcb->sline[2 * runs + 1] = -1;
    EXPECT_EQ(rioInitLine(rcb), RIO_OK);  // already there: nothing changes
    EXPECT_EQ(rcb->sline[0], runs ? 0 : -1);
    rioFreeRCB(rcb);
  }
}

TEST_F(LinesTest, TwoBuffersAndSwap) {
  RCB* rcb = rcbOf(10);
  ASSERT_EQ(rioInitTwoLines(rcb), RIO_OK);
  EXPECT_EQ(rcb->slineCount, 2);
  int32_t* a = rcb->sline;
  int32_t* b = rcb->previousSline;
  EXPECT_EQ(b[-2], 0);
  EXPECT_EQ(b[0], -1);
  EXPECT_EQ(rioSwapRasterSlines(rcb), RIO_OK);
  EXPECT_EQ(rcb->sline, b);
  EXPECT_EQ(rcb->previousSline, a);
  EXPECT_EQ(rioFreeLines(rcb), RIO_OK);
  EXPECT_EQ(rcb->sline, nullptr);
  EXPECT_EQ(rcb->slineCount, 0);
  EXPECT_EQ(rioSwapRasterSlines(nullptr), RIO_BAD_RCB);
  rioFreeRCB(rcb);
}

TEST_F(LinesTest, SwapWithOneBufferChangesNothing) {
  RCB* rcb = rcbOf(10);
  ASSERT_EQ(rioInitLine(rcb), RIO_OK);
  int32_t* a = rcb->sline;
  EXPECT_EQ(rioSwapRasterSlines(rcb), RIO_OK);
  EXPECT_EQ(rcb->sline, a);
  rioFreeRCB(rcb);
}

TEST_F(LinesTest, OutOfMemory) {
  RCB* rcb = rcbOf(10);
  heapFailAt(1);
  EXPECT_EQ(rioInitLine(rcb), RIO_NO_MEMORY);
  EXPECT_EQ(rcb->firstError, RIO_NO_MEMORY);
  EXPECT_EQ(rcb->slineCount, 0);
  rioClearRasterError(rcb);
  heapFailAt(2);  // the second buffer fails: the first goes as well
  EXPECT_EQ(rioInitTwoLines(rcb), RIO_NO_MEMORY);
  EXPECT_EQ(rcb->sline, nullptr);
  EXPECT_EQ(rcb->slineCount, 0);
  EXPECT_EQ(rcb->firstError, RIO_NO_MEMORY);
  heapFailAt(0);
  rioFreeRCB(rcb);
}

TEST_F(LinesTest, ImplausibleWidthsAreRefusedBeforeAllocating) {
  for (int32_t columns : {-1, RIO_MAX_COLUMNS + 1, 2147483647}) {
    RCB* rcb = rcbOf(columns);
    heapFailAt(0);
    EXPECT_EQ(rioInitLine(rcb), RIO_BAD_COLUMNS) << columns;
    EXPECT_EQ(heapAllocationCount(), 0);
    EXPECT_EQ(rcb->firstError, RIO_BAD_COLUMNS);
    rioFreeRCB(rcb);
  }
}

TEST_F(LinesTest, Normalize) {
  EXPECT_EQ(normalized({0, 5, 5, 8, 10, 10, 12, 40}, 20), (Row{0, 8, 12, 20}));
  EXPECT_EQ(normalized({0, 10, 2, 5}, 30), (Row{0, 10}));
  EXPECT_EQ(normalized({20, 25}, 20), Row{});
  EXPECT_EQ(normalized({1, 3, 25, 30, 5, 6}, 20), (Row{1, 3}));
  EXPECT_EQ(normalized({}, 20), Row{});
  EXPECT_EQ(normalized({-5, 3, 6, 7}, 20), (Row{0, 3, 6, 7}));
  EXPECT_EQ(normalized({10, 20, 12, 15}, 30), (Row{10, 20}));
  EXPECT_EQ(normalized({2, 4, 4, 6, 7, 9}, 30), (Row{2, 6, 7, 9}));
}

TEST_F(LinesTest, AppendJoinsAndShifts) {
  int32_t dst[16] = {80, 85, 90, 100, -1, -1};
  int32_t src[] = {0, 3, 7, 9, -1, -1};
  int32_t* last = rioAppendSline(&dst[3], src, 100);
  EXPECT_EQ(rowOf(dst), (Row{80, 85, 90, 103, 107, 109}));
  EXPECT_EQ(*last, 109);
  EXPECT_EQ(last, &dst[5]);

  int32_t empty[] = {-1, -1};
  EXPECT_EQ(rioAppendSline(last, empty, 5), last);
  EXPECT_EQ(rowOf(dst), (Row{80, 85, 90, 103, 107, 109}));

  int32_t start[16] = {-1, -1};
  last = rioAppendSline(&start[0], src, 10);
  EXPECT_EQ(rowOf(start), (Row{10, 13, 17, 19}));
  EXPECT_EQ(*last, 19);

  // The whole source merges into the last run.
  int32_t one[] = {5, 8, -1, -1};
  int32_t d2[8] = {0, 10, -1, -1};
  last = rioAppendSline(&d2[1], one, 2);
  EXPECT_EQ(rowOf(d2), (Row{0, 10}));
  EXPECT_EQ(last, &d2[1]);
}

TEST_F(LinesTest, AppendWithinCutsAtTheWidth) {
  // As the plain join where everything fits.
  int32_t dst[16] = {80, 85, 90, 100, -1, -1};
  int32_t src[] = {0, 3, 7, 9, -1, -1};
  int32_t* last = rioAppendSlineWithin(&dst[3], src, 100, 200);
  EXPECT_EQ(rowOf(dst), (Row{80, 85, 90, 103, 107, 109}));
  EXPECT_EQ(last, &dst[5]);

  // A tile reaching past the row: runs from the width on are dropped, the
  // one across it is cut, and nothing is written beyond the row's room.
  const int32_t width = 7;
  int32_t row[2 + 2 * ((width + 1) / 2) + 2 + 8];
  std::fill(std::begin(row), std::end(row), 99);
  int32_t* list = row + 2;
  list[0] = list[1] = -1;
  int32_t tile[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, -1, -1};
  last = rioAppendSlineWithin(list, tile, 0, width);
  EXPECT_EQ(rowOf(list), (Row{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(*last, 7);
  EXPECT_EQ(list[2 * ((width + 1) / 2) + 2], 99);  // the row's room ends at the terminator

  // A second piece wholly past the width changes nothing.
  int32_t past[] = {0, 4, -1, -1};
  EXPECT_EQ(rioAppendSlineWithin(last, past, 7, width), last);
  EXPECT_EQ(rowOf(list), (Row{0, 1, 2, 3, 4, 5, 6, 7}));

  // Pieces that touch, overlap or are out of order merge into the last run,
  // so the joined row stays a valid list.
  int32_t joined[16] = {-1, -1};
  int32_t messy[] = {-3, 2, 2, 4, 3, 6, 1, 2, 8, 9, -1, -1};
  last = rioAppendSlineWithin(joined, messy, 0, 100);
  EXPECT_EQ(rowOf(joined), (Row{0, 6, 8, 9}));
  int32_t touching[] = {0, 2, -1, -1};
  rioAppendSlineWithin(last, touching, 9, 100);
  EXPECT_EQ(rowOf(joined), (Row{0, 6, 8, 11}));

  // An empty start and an empty piece.
  int32_t none[] = {-1, -1};
  int32_t blank[4] = {-1, -1, 99, 99};
  EXPECT_EQ(rioAppendSlineWithin(blank, none, 5, 10), blank);
  EXPECT_EQ(rowOf(blank), Row{});
}
