// RowRun-length pictures: run edits and iteration, dilation, erosion and the
// transpose against a plain bitmap, and every out-of-memory path.
#include "korvane/ppicture.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "korvane/rasterror.h"
#include "korvane/tests/geometry_helpers.h"
#include "tests/support/bitmap_model.h"

using geomtest::BitmapModel;
using testsupport::ScratchHeap;

namespace {

using RowRun = std::tuple<int, int, int>;  // row, first, last

// Collects all runs through the picture's own iterator, turning first and length into first and
// last: first 10 with length 10 becomes 10 to 19. It rewinds the picture's cursor and leaves it at
// the end, so a test that follows the cursor must not call it between two steps.
std::vector<RowRun> runsOf(PPicture* p) {
  std::vector<RowRun> out;
  RewindPPicture(p);
  int16_t f, r, n;
  while (NextPPictureRun(p, &f, &r, &n)) out.emplace_back(r, f, f + n - 1);
  return out;
}

// Sorted, disjoint, not touching, inside the columns.
void expectInvariants(const PPicture* p) {
  // Walks the row lists directly, so the check depends on neither the iterator nor the cursor.
  for (int r = 0; r < p->rows; ++r)
    for (const PSlice* q = p->rowHeads[r]; q; q = q->next) {
      EXPECT_LE(0, q->first);
      EXPECT_LE(q->first, q->last);
      EXPECT_LT(q->last, p->columns);
      if (q->next) {
        // At least one white column must lie between two runs: after a run ending at 19 the next
        // may start at 21, while one starting at 20 should have been merged.
        EXPECT_GE(q->next->first, q->last + 2) << "row " << r;
      }
    }
}

// Paints the runs into a bitmap straight from the row lists, leaving the cursor alone, so that
// results can be compared pixel by pixel.
BitmapModel modelOf(const PPicture* p) {
  BitmapModel m(uint32_t(p->rows), uint32_t(p->columns));
  for (int r = 0; r < p->rows; ++r)
    for (const PSlice* q = p->rowHeads[r]; q; q = q->next)
      for (int x = q->first; x <= q->last; ++x) m.set(uint32_t(x), uint32_t(r), 1);
  return m;
}

// Builds a picture through BlackPSlice alone, one call for each run of the model. The model lists
// runs as pairs of first column and column after the last, ended by -1, so the difference of a
// pair is the length. The caller frees the picture.
PPicture* fromModel(const BitmapModel& m) {
  PPicture* p = AllocPPicture(int16_t(m.rows), int16_t(m.columns));
  for (uint32_t y = 0; y < m.rows; ++y) {
    auto runs = m.runs(y);
    for (size_t i = 0; runs[i] != -1; i += 2)
      EXPECT_EQ(BlackPSlice(p, int16_t(runs[i]), int16_t(y), int16_t(runs[i + 1] - runs[i])), 1);
  }
  return p;
}

// Sparse noise with some long runs, as selection windows hold.
BitmapModel sparseModel(uint32_t rows, uint32_t columns, unsigned seed, double density) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  // About one pixel in fifty starts a bar of nine, cut at the right edge; single dots come on top
  // at the given density. Equal arguments give the same model, as the generator is seeded here.
  std::bernoulli_distribution dot(density), bar(0.02);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      if (bar(rng))
        for (uint32_t k = 0; k < 9 && x + k < columns; ++k) m.set(x + k, y, 1);
      if (dot(rng)) m.set(x, y, 1);
    }
  return m;
}

// Plain reference for dilation: a pixel becomes black if it or one of its eight neighbours is
// black. Neighbours beyond the picture are skipped, which amounts to white. Coordinates are signed
// so that -1 can be tested against the border.
BitmapModel dilated(const BitmapModel& m) {
  BitmapModel out(m.rows, m.columns);
  for (int64_t y = 0; y < m.rows; ++y)
    for (int64_t x = 0; x < m.columns; ++x) {
      bool any = false;
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          int64_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < m.columns && ny < m.rows) any |= m.get(uint32_t(nx), uint32_t(ny)) != 0;
        }
      out.set(uint32_t(x), uint32_t(y), any);
    }
  return out;
}

// Pixels beyond the picture count as black.
BitmapModel eroded(const BitmapModel& m) {
  // Erosion as the counterpart: a pixel stays black only if no neighbour inside the picture is
  // white. The result starts as true and outside neighbours are skipped, so the border does not
  // eat into a black area.
  BitmapModel out(m.rows, m.columns);
  for (int64_t y = 0; y < m.rows; ++y)
    for (int64_t x = 0; x < m.columns; ++x) {
      bool all = true;
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          int64_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < m.columns && ny < m.rows) all &= m.get(uint32_t(nx), uint32_t(ny)) != 0;
        }
      out.set(uint32_t(x), uint32_t(y), all);
    }
  return out;
}

TEST(PPicture, RunEditsMergeSplitAndClip) {
  ScratchHeap heap;
  PPicture* p = AllocPPicture(4, 100);
  ASSERT_NE(p, nullptr);
  BlackPSlice(p, 10, 0, 10);
  BlackPSlice(p, 30, 0, 10);
  // Columns 21 to 25 leave column 20 white, so this stays a run of its own although it nearly
  // touches 10 to 19.
  BlackPSlice(p, 21, 0, 5);
  EXPECT_EQ(runsOf(p), (std::vector<RowRun>{{0, 10, 19}, {0, 21, 25}, {0, 30, 39}}));
  // One pixel at column 20 touches both neighbours and joins three pieces into 10 to 25.
  BlackPSlice(p, 20, 0, 1);
  EXPECT_EQ(runsOf(p), (std::vector<RowRun>{{0, 10, 25}, {0, 30, 39}}));
  BlackPSlice(p, 26, 0, 4);
  EXPECT_EQ(runsOf(p), (std::vector<RowRun>{{0, 10, 39}}));

  BlackPSlice(p, 0, 1, 3);
  BlackPSlice(p, 10, 1, 3);
  // The run belongs between two existing ones and touches neither, so it must be inserted in
  // order.
  BlackPSlice(p, 5, 1, 1);
  EXPECT_EQ(runsOf(p), (std::vector<RowRun>{{0, 10, 39}, {1, 0, 2}, {1, 5, 5}, {1, 10, 12}}));

  // Clearing columns 15 and 16 inside a run splits it, leaving 10 to 14 and 17 to 39.
  WhitePSlice(p, 15, 0, 2);
  EXPECT_EQ(runsOf(p)[0], RowRun(0, 10, 14));
  EXPECT_EQ(runsOf(p)[1], RowRun(0, 17, 39));
  // A length beyond the 100 columns is clipped; the whole of row 1 goes, and only the two pieces
  // of row 0 remain.
  WhitePSlice(p, 0, 1, 101);
  EXPECT_EQ(runsOf(p).size(), 2u);

  // Clipping at the left shortens the run as well: ten columns from -5 leave 0 to 4. At the right,
  // 20 columns from 95 leave 95 to 99.
  BlackPSlice(p, -5, 2, 10);
  BlackPSlice(p, 95, 3, 20);
  EXPECT_EQ(runsOf(p), (std::vector<RowRun>{{0, 10, 14}, {0, 17, 39}, {2, 0, 4}, {3, 95, 99}}));
  // Requests outside the picture are no failure and change nothing.
  for (auto [f, r, n] : {RowRun{0, -1, 5}, RowRun{0, 4, 5}, RowRun{0, 0, 0}, RowRun{100, 0, 5}, RowRun{-20, 0, 10}}) {
    // In turn these are a row above, a row below, no length, a start past the last column, and a
    // run that ends at column -11 before the picture begins.
    EXPECT_EQ(BlackPSlice(p, int16_t(f), int16_t(r), int16_t(n)), 1);
    EXPECT_EQ(WhitePSlice(p, int16_t(f), int16_t(r), int16_t(n)), 1);
  }
  EXPECT_EQ(runsOf(p).size(), 4u);
  FreePPicture(p);

  PPicture* wide = AllocPPicture(1, 30000);
  // The end, 20000 + 20000 = 40000, does not fit into 16 bits, so it has to be clipped in wider
  // arithmetic.
  BlackPSlice(wide, 20000, 0, 20000);
  EXPECT_EQ(runsOf(wide), (std::vector<RowRun>{{0, 20000, 29999}}));
  FreePPicture(wide);
}

TEST(PPicture, IterationEmptySeekAndEditsUnderTheCursor) {
  ScratchHeap heap;
  PPicture* p = AllocPPicture(10, 50);
  int16_t f, r, n;
  // A new picture can be iterated without a rewind and reports its end at once.
  EXPECT_EQ(NextPPictureRun(p, &f, &r, &n), nullptr);
  // Each row's run starts at the column of its own number, so the row a seek landed on shows in
  // the result.
  for (int row = 0; row < 10; ++row) BlackPSlice(p, int16_t(row), int16_t(row), 3);
  SeekPPicture(p, 5);
  ASSERT_NE(NextPPictureRun(p, &f, &r, &n), nullptr);
  EXPECT_EQ(r, 5);
  // A negative row seeks to the start.
  SeekPPicture(p, -3);
  ASSERT_NE(NextPPictureRun(p, &f, &r, &n), nullptr);
  EXPECT_EQ(r, 0);

  // Removing the run the cursor names moves the cursor on within the row.
  BlackPSlice(p, 20, 3, 2);
  BlackPSlice(p, 30, 3, 2);
  SeekPPicture(p, 3);
  // Returns the run at 3 and leaves the cursor on the one at 20, which the next call then removes.
  ASSERT_NE(NextPPictureRun(p, &f, &r, &n), nullptr);
  EXPECT_EQ(f, 3);
  WhitePSlice(p, 20, 3, 2);
  ASSERT_NE(NextPPictureRun(p, &f, &r, &n), nullptr);
  EXPECT_EQ(std::tuple(r, f), std::tuple(int16_t(3), int16_t(30)));
  // So does absorbing it into a run before it.
  SeekPPicture(p, 3);
  NextPPictureRun(p, &f, &r, &n);
  // Columns 3 to 32 swallow the run at 30 that the cursor names. Row 3 has nothing left to report,
  // so the iteration must go on with row 4.
  BlackPSlice(p, 3, 3, 30);
  ASSERT_NE(NextPPictureRun(p, &f, &r, &n), nullptr);
  EXPECT_EQ(r, 4);

  WhitePSlice(p, 0, 0, 50);
  for (int row = 1; row < 10; ++row) WhitePSlice(p, 0, int16_t(row), 50);
  RewindPPicture(p);
  EXPECT_EQ(NextPPictureRun(p, &f, &r, &n), nullptr);
  // Whitening every run does not set the empty flag again; ClearPPicture does. So empty == 0 does
  // not promise that there is a run.
  EXPECT_EQ(p->empty, 0);

  ClearPPicture(p);
  EXPECT_EQ(p->empty, 1);
  RewindPPicture(p);
  EXPECT_EQ(NextPPictureRun(p, &f, &r, &n), nullptr);
  // A cleared picture must take new runs just as a new one does.
  BlackPSlice(p, 1, 1, 1);
  EXPECT_EQ(runsOf(p), (std::vector<RowRun>{{1, 1, 1}}));
  FreePPicture(p);
}

TEST(PPicture, RandomEditsMatchABitmap) {
  ScratchHeap heap;
  std::mt19937 rng(7);
  const int rows = 12, columns = 90;
  PPicture* p = AllocPPicture(rows, columns);
  BitmapModel m(rows, columns);
  // The ranges go past the picture on all sides and include lengths of -1 and 0. Two of the three
  // colour values mean black, so the rows fill up enough for merges and splits.
  std::uniform_int_distribution<int> first(-10, columns + 5), row(-1, rows), length(-1, 40), colour(0, 2);
  for (int step = 0; step < 3000; ++step) {
    int f = first(rng), r = row(rng), n = length(rng), c = colour(rng);
    ASSERT_EQ(c ? BlackPSlice(p, int16_t(f), int16_t(r), int16_t(n)) : WhitePSlice(p, int16_t(f), int16_t(r), int16_t(n)), 1);
    // The model has to be clipped by hand, where the picture does it by itself; for a length of 0
    // or less the loop does not run.
    if (r >= 0 && r < rows)
      for (int x = std::max(f, 0); x < f + n && x < columns; ++x) m.set(uint32_t(x), uint32_t(r), c != 0);
    // Checking now and then narrows down which edits broke the lists, at less cost than doing so
    // at each step.
    if (step % 100 == 0) expectInvariants(p);
  }
  expectInvariants(p);
  EXPECT_TRUE(modelOf(p) == m);
  FreePPicture(p);
}

TEST(PPicture, DilationErosionAndClosingMatchTheReference) {
  ScratchHeap heap;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Sizes grow from 27 x 53 to 62 x 118, and the density alternates between sparse and dense.
    const uint32_t rows = 20 + seed * 7, columns = 40 + seed * 13;
    BitmapModel m = sparseModel(rows, columns, seed, seed % 2 ? 0.08 : 0.35);
    // Edge rows and columns exercise the picture's borders.
    if (seed == 3)
      for (uint32_t x = 0; x < columns; ++x) m.set(x, 0, 1), m.set(x, rows - 1, 1);
    if (seed == 4)
      for (uint32_t y = 0; y < rows; ++y) m.set(0, y, 1), m.set(columns - 1, y, 1);
    PPicture* p = fromModel(m);
    PPicture* d = AllocPPicture(int16_t(rows), int16_t(columns));
    PPicture* e = AllocPPicture(int16_t(rows), int16_t(columns));
    ASSERT_EQ(DilatePPicture(p, d), 1);
    expectInvariants(d);
    EXPECT_TRUE(modelOf(d) == dilated(m));
    ASSERT_EQ(ErodePPicture(p, e), 1);
    expectInvariants(e);
    EXPECT_TRUE(modelOf(e) == eroded(m));

    // The selection code's closing: P dilated into H, P cleared, H eroded into P.
    ClearPPicture(p);
    // Here p is the target after having been the source, so it also shows that a cleared picture
    // can take a result.
    ASSERT_EQ(ErodePPicture(d, p), 1);
    BitmapModel closed = modelOf(p);
    EXPECT_TRUE(closed == eroded(dilated(m)));
    // Closing may add pixels but must not remove one, at the border either, since the outside
    // counts as black for erosion.
    for (size_t i = 0; i < m.pixels.size(); ++i) ASSERT_LE(m.pixels[i], closed.pixels[i]) << "closing lost a pixel";
    FreePPicture(p);
    FreePPicture(d);
    FreePPicture(e);
  }
}

TEST(PPicture, DilateAndErodeEdgeCases) {
  ScratchHeap heap;
  PPicture* p = AllocPPicture(5, 5);
  PPicture* d = AllocPPicture(5, 5);
  BlackPSlice(p, 0, 0, 1);
  DilatePPicture(p, d);
  // A dot in the corner grows only to the right and down, giving 2 x 2 pixels.
  EXPECT_EQ(runsOf(d), (std::vector<RowRun>{{0, 0, 1}, {1, 0, 1}}));
  FreePPicture(p);
  FreePPicture(d);

  // A run of 32766 columns widens beyond the 16-bit length and is clipped.
  PPicture* wide = AllocPPicture(3, 32767);
  PPicture* wd = AllocPPicture(3, 32767);
  BlackPSlice(wide, 1, 1, 32766);
  ASSERT_EQ(DilatePPicture(wide, wd), 1);
  // The run from 1 to 32766 grows by one on both sides to 0 to 32767, which is 32768 columns;
  // clipping to the width takes the last one off, in the rows above and below as well.
  EXPECT_EQ(runsOf(wd), (std::vector<RowRun>{{0, 0, 32766}, {1, 0, 32766}, {2, 0, 32766}}));
  FreePPicture(wide);
  FreePPicture(wd);

  // An all-black picture erodes to itself; an empty one stays empty.
  PPicture* full = AllocPPicture(4, 6);
  PPicture* out = AllocPPicture(4, 6);
  for (int r = 0; r < 4; ++r) BlackPSlice(full, 0, int16_t(r), 6);
  ErodePPicture(full, out);
  // Holds only because pixels beyond the picture count as black; otherwise the outermost ring
  // would vanish.
  EXPECT_TRUE(modelOf(out) == modelOf(full));
  ClearPPicture(full);
  ClearPPicture(out);
  RewindPPicture(full);
  ErodePPicture(full, out);
  EXPECT_EQ(out->empty, 1);
  FreePPicture(full);
  FreePPicture(out);
}

TEST(PPicture, TransposeMatchesTheReference) {
  ScratchHeap heap;
  PPicture* p = AllocPPicture(6, 6);
  PPicture* t = AllocPPicture(6, 6);
  BlackPSlice(p, 2, 0, 3);
  BlackPSlice(p, 2, 1, 3);
  ASSERT_EQ(MirrorPPicture(p, t), 1);
  // Columns 2 to 4 of rows 0 and 1 become rows 2 to 4 with columns 0 to 1. The two source rows add
  // touching pixels, which must end up as one run.
  EXPECT_EQ(runsOf(t), (std::vector<RowRun>{{2, 0, 1}, {3, 0, 1}, {4, 0, 1}}));
  FreePPicture(p);
  FreePPicture(t);

  for (unsigned seed = 1; seed <= 4; ++seed) {
    BitmapModel m = sparseModel(17 * seed, 9 + 23 * seed, seed, 0.3);
    PPicture* src = fromModel(m);
    // A target larger than needed; the extra rows and columns stay white.
    PPicture* dst = AllocPPicture(int16_t(m.columns + 5), int16_t(m.rows + 3));
    ASSERT_EQ(MirrorPPicture(src, dst), 1);
    expectInvariants(dst);
    BitmapModel expect(m.columns + 5, m.rows + 3);
    // Starts from a white model of the target's size, so a stray pixel in the extra rows or
    // columns would show.
    for (uint32_t y = 0; y < m.rows; ++y)
      for (uint32_t x = 0; x < m.columns; ++x) expect.set(y, x, m.get(x, y));
    EXPECT_TRUE(modelOf(dst) == expect);
    FreePPicture(src);
    FreePPicture(dst);
  }

  // A target too small for the transpose keeps only what fits.
  PPicture* src = AllocPPicture(4, 4);
  PPicture* small = AllocPPicture(2, 3);
  for (int r = 0; r < 4; ++r) BlackPSlice(src, 0, int16_t(r), 4);
  ASSERT_EQ(MirrorPPicture(src, small), 1);
  // Of the full 4 x 4 transpose, two rows of three columns fit; cutting the rest off still counts
  // as success.
  EXPECT_EQ(runsOf(small), (std::vector<RowRun>{{0, 0, 2}, {1, 0, 2}}));
  FreePPicture(src);
  FreePPicture(small);
}

TEST(PPicture, EmptyOrNegativeSizesAreRefused) {
  ScratchHeap heap;
  // Covers a negative value, a zero on one side or both, and the smallest 16-bit number.
  for (auto [rows, columns] : {std::pair(-1, 10), std::pair(10, 0), std::pair(0, 0), std::pair(5, -32768)}) {
    rastLastError = RAST_OK;
    EXPECT_EQ(AllocPPicture(int16_t(rows), int16_t(columns)), nullptr);
    EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  }
}

TEST(PPictureOutOfMemory, AllocationAndRunEdits) {
  ScratchHeap heap;
  rastLastError = RAST_OK;
  heapFailAt(1);
  EXPECT_EQ(AllocPPicture(10, 10), nullptr);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);

  PPicture* p = AllocPPicture(3, 100);
  rastLastError = RAST_OK;
  heapFailAt(1);  // the node pool's first block
  // The picture itself exists, but a node for the run cannot be had: the call returns 0 and the
  // row must stay empty.
  EXPECT_EQ(BlackPSlice(p, 5, 0, 5), 0);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  EXPECT_TRUE(runsOf(p).empty());

  FreePPicture(p);

  // A full row to split, then single pixels until the pool's block is used up,
  // so that the next node needs a new block.
  p = AllocPPicture(10, 100);
  BlackPSlice(p, 0, 9, 100);
  // The pixels stand two columns apart, so none merge and each uses one node. They fill 50 to a
  // row from row 0 on, which keeps them off the full run in row 9 while k is below 450.
  for (int k = 0; p->nodePool.used < p->nodePool.perBlock; ++k)
    ASSERT_EQ(BlackPSlice(p, int16_t(k % 50 * 2), int16_t(k / 50), 1), 1);
  const auto before = runsOf(p);
  rastLastError = RAST_OK;
  heapFailAt(1);
  // Clearing 10 to 14 would leave 0 to 9 and 15 to 99, one run more than before, and the pool has
  // no node left for it.
  EXPECT_EQ(WhitePSlice(p, 10, 9, 5), 0);  // the split needs a node
  // Column 1 joins the pixels at 0 and 2, so the number of runs falls by one, as the count below
  // expects.
  EXPECT_EQ(BlackPSlice(p, 1, 0, 1), 1);   // a merge needs none
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  // The failed split must leave the run whole, not cut short at column 9.
  EXPECT_EQ(runsOf(p).back(), RowRun(9, 0, 99));
  EXPECT_EQ(runsOf(p).size(), before.size() - 1);
  expectInvariants(p);
  FreePPicture(p);
}

TEST(PPictureOutOfMemory, MorphologyAndTransposeFailEachAllocation) {
  ScratchHeap heap;
  const BitmapModel m = sparseModel(40, 120, 11, 0.3);
  using State = std::pair<PPicture*, PPicture*>;
  // The source is 40 x 120 and the target 120 x 200, large enough for the dilation and for the
  // transpose, which needs 120 x 40. Each state owns both pictures.
  auto setup = [&] { return State(fromModel(m), AllocPPicture(int16_t(m.rows + 80), int16_t(m.columns + 80))); };
  // The success flag is ignored: even a result cut off halfway must have sorted, separate runs,
  // and both pictures must still be freeable.
  auto check = [](State& s, bool) {
    expectInvariants(s.second);
    FreePPicture(s.first);
    FreePPicture(s.second);
  };
  geomtest::oomSweep(setup, [](State& s) { return DilatePPicture(s.first, s.second) == 1; }, check);
  geomtest::oomSweep(setup, [](State& s) { return MirrorPPicture(s.first, s.second) == 1; }, check);
  // Erosion gets a target of exactly the source's size, as in the reference test above.
  auto setupSame = [&] { return State(fromModel(m), AllocPPicture(int16_t(m.rows), int16_t(m.columns))); };
  geomtest::oomSweep(setupSame, [](State& s) { return ErodePPicture(s.first, s.second) == 1; }, check);
}

}  // namespace
