// The tile-row span writer: random spans (several to a row, overlapping,
// out of order within a row, reaching outside the picture) over content with
// white, black and stored tiles give exactly the model's pixels; tiles that
// every row of a band covers whole become markers without storage; partial
// edge tiles never do; out of memory reports code 1.
#include "primitives/spanband.h"

#include <gtest/gtest.h>

#include "primitives/tests/draw_support.h"
#include "korvane/rasterror.h"
#include "tests/support/oom_sweep.h"

using namespace drawtest;

namespace {

TEST(TileBandWriter, RandomSpansMatchTheModel) {
  testsupport::ScratchHeap heap;
  const std::pair<uint32_t, uint32_t> sizes[] = {{130, 200}, {96, 96}, {70, 257}, {33, 40}};
  for (auto [rows, columns] : sizes)
    for (int round = 0; round < 6; ++round) {
      Scene s(rows, columns, rows + columns + unsigned(round));
      std::mt19937 rng(unsigned(round) * 31 + columns);
      const int colour = round % 2;
      SpanSet spans;
      {
        TileBandWriter out(s.picture.get(), colour);
        for (int64_t y = -5; y < int64_t(rows) + 5; ++y) {
          const int n = int(rng() % 4) + (round >= 4);
          for (int k = 0; k < n; ++k) {
            // Wide spans (whole tiles) as well as short ones.
            int64_t a = int64_t(rng() % (columns + 40)) - 20;
            int64_t b = a + (rng() % 3 == 0 ? int64_t(rng() % 8) : int64_t(rng() % (columns + 20)));
            if (round >= 4) a = -3, b = int64_t(columns) + 3;  // every row whole
            ASSERT_TRUE(out.put(y, a, b));
            spans.add(y, a, b);
          }
        }
        ASSERT_TRUE(out.finish());
      }
      spans.paint(&s.model, colour);
      ASSERT_EQ(firstDifference(s.now(), s.model), "") << rows << "x" << columns << " round " << round;
      if (round >= 4) {
        // All whole tiles inside the picture are markers of the colour.
        for (uint32_t tr = 0; (tr + 1) * 32 <= rows; ++tr)
          for (uint32_t tc = 0; (tc + 1) * 32 <= columns; ++tc)
            EXPECT_EQ(*tpictureWord(s.picture.get(), tr, tc), colour ? TILE_BLACK : TILE_WHITE);
      }
    }
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

TEST(TileBandWriter, OnlyTilesCoveredByAllRowsBecomeMarkers) {
  testsupport::ScratchHeap heap;
  Picture p(AllocTPicture(64, 100));
  {
    TileBandWriter out(p.get(), 1);
    for (int64_t y = 0; y < 64; ++y) {
      // Tile column 0 is covered by two touching spans, tile 1 misses row 40,
      // tile 2 is covered whole, tile 3 is the partial edge tile.
      ASSERT_TRUE(out.put(y, 0, 20));
      ASSERT_TRUE(out.put(y, 21, 40));
      if (y != 40) {
        ASSERT_TRUE(out.put(y, 41, 63));
      }
      ASSERT_TRUE(out.put(y, 64, 99));
    }
    ASSERT_TRUE(out.finish());
  }
  EXPECT_EQ(*tpictureWord(p.get(), 0, 0), TILE_BLACK);
  EXPECT_EQ(*tpictureWord(p.get(), 1, 0), TILE_BLACK);
  EXPECT_EQ(*tpictureWord(p.get(), 0, 1), TILE_BLACK);
  EXPECT_TRUE(tileWordIsStored(*tpictureWord(p.get(), 1, 1)));
  EXPECT_EQ(*tpictureWord(p.get(), 0, 2), TILE_BLACK);
  EXPECT_TRUE(tileWordIsStored(*tpictureWord(p.get(), 0, 3)));
  EXPECT_EQ(testsupport::readRuns(p.get(), 40, 0, 99), (std::vector<int32_t>{0, 41, 64, 100}));
}

TEST(TileBandWriter, OutOfMemoryGivesCodeOne) {
  testsupport::ScratchHeap heap;
  testsupport::oomSweep([] { return Picture(AllocTPicture(300, 300)); },
                        [](Picture& p) {
                          TileBandWriter out(p.get(), 1);
                          for (int64_t y = 0; y < 300; ++y)
                            for (int64_t x = 0; x < 300; x += 7)
                              if (!out.put(y, x + y % 5, x + 3 + y % 3)) return false;
                          return out.finish();
                        },
                        [](Picture&, bool) { EXPECT_EQ(HeapBytesInUse(rastHeap), 0u); });
}

}  // namespace
