// Out of memory: every allocation of every allocating operation fails once in
// turn. Each time the operation reports code 1, returns its failure value and
// leaves the documented state; LeakSanitizer checks that nothing is lost.
#include <gtest/gtest.h>

#include <random>

#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"
#include "korvane/tests/picture_helpers.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/oom_sweep.h"

using namespace testsupport;

namespace {

BitmapModel randomModel(uint32_t rows, uint32_t columns, unsigned seed) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  m.fillRandom(rng);
  return m;
}

// Built on first use and shared, because setups and checks have to work from the same pixels.
const BitmapModel& content() {
  static const BitmapModel m = randomModel(100, 150, 9);  // 20 tiles, about 10 stored
  return m;
}

// 2500 columns take 79 tiles, so the two tile rows have 158 places. Pool blocks hold 31 tiles, so
// a failure can also strike between blocks, with part of the work done.
const BitmapModel& wideContent() {
  static const BitmapModel m = randomModel(64, 2500, 4);  // over 31 stored tiles
  return m;
}

struct PictureState {
  Picture picture;
  Picture result;
};

// oomSweep takes a setup that makes the state, the operation, which tells whether it succeeded,
// and a check that is told whether it failed. Here the null result is the whole check.
TEST(OutOfMemory, AllocTPicture) {
  oomSweep([] { return PictureState{}; },
        [](PictureState& s) {
          s.result.reset(AllocTPicture(100, 100));
          return s.result != nullptr;
        },
        [](PictureState&, bool) {});
}

TEST(OutOfMemory, AllocPool) {
  // No heap: code 1. No record on the new heap: null, and the pool's caller
  // reports; the code is left as it was.
  for (long n : {1, 2}) {
    // A code set beforehand shows whether AllocPool touches it: with n = 1 it must be replaced,
    // with n = 2 it must still be there.
    rastLastError = RAST_ERR_SIZE;
    heapFailAt(n);
    rastPool* pool = AllocPool(24, "pool");
    heapFailAt(0);
    EXPECT_EQ(pool, nullptr);
    EXPECT_EQ(rastLastError, n == 1 ? RAST_ERR_NOMEM : RAST_ERR_SIZE) << n;
  }
  rastPool* pool = AllocPool(24, "pool");
  EXPECT_NE(pool, nullptr);
  FreePool(pool);
}

TEST(OutOfMemory, AllocSline) {
  ScratchHeap heap;
  oomSweep([] { return 0; },
        [](int&) {
          int32_t* list = alloc_sline(100);
          // This runs on both outcomes, so after a failed allocation free_sline is given null. As
          // the list is released inside the operation, the check can expect an empty heap either
          // way.
          free_sline(list);
          return list != nullptr;
        },
        [](int&, bool) { EXPECT_EQ(HeapBytesInUse(rastHeap), 0u); });
}

TEST(OutOfMemory, CopyTPicture) {
  oomSweep([] { return PictureState{Picture(pictureFromModel(wideContent())), nullptr}; },
        [](PictureState& s) {
          s.result.reset(CopyTPicture(s.picture.get()));
          return s.result != nullptr;
        },
        [](PictureState& s, bool failed) {
          EXPECT_EQ(modelFromPicture(s.picture.get()), wideContent());
          if (!failed) {
            EXPECT_EQ(modelFromPicture(s.result.get()), wideContent());
          }
        });
}

// A protected picture with a journal holding the state before a clear.
struct ProtectedState {
  Picture picture;
  // Kept for comparing addresses only: after a successful resize the picture it pointed to has
  // been given up and must not be read.
  TPicture* original;
  int32_t journalCount;
};

TEST(OutOfMemory, ResizeOfAProtectedPictureReturnsItWhole) {
  oomSweep(
      [] {
        Picture p(pictureFromModel(wideContent()));
        EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
        ClearTPicture(p.get());
        UndoToggleTPicture(p.get());  // content showing, the clear recorded
        return ProtectedState{std::move(p), nullptr, 0};
      },
      [](ProtectedState& s) {
        s.original = s.picture.get();
        s.journalCount = s.picture->journalCount;
        // On failure the picture passed in comes back, so s.picture owns the result in both cases,
        // and a different address means success.
        TPicture* r = ResizeTPicture(s.picture.release(), 80, 2600);
        s.picture.reset(r);
        return r != s.original;
      },
      [](ProtectedState& s, bool failed) {
        TPicture* p = s.picture.get();
        if (failed) {
          // Old picture, pixels, journal and history all intact.
          EXPECT_EQ(p, s.original);
          EXPECT_EQ(modelFromPicture(p), wideContent());
          EXPECT_EQ(p->journalCount, s.journalCount);
          EXPECT_TRUE(pictureIsJournaling(p));
          // The recorded clear must have survived the failure: toggling brings it up as an
          // all-white picture of the old size.
          UndoToggleTPicture(p);
          EXPECT_EQ(modelFromPicture(p), BitmapModel(p->rows, p->columns));
        } else {
          EXPECT_TRUE(pictureIsJournaling(p));
          EXPECT_EQ(p->journalCount, 0);
        }
      });
}

// 40 x 50 and 64 x 64 both take 2 x 2 tiles, so the directory need not grow. But the area past the
// old edge has to become white, and a black marker cannot hold black and white together, so the
// resize has to allocate stored tiles.
TEST(OutOfMemory, ResizeGrowingPastABlackEdgeMarker) {
  oomSweep(
      [] {
        Picture p(AllocTPicture(40, 50));
        for (uint32_t i = 0; i < p->tileCount; ++i) tpictureDirectory(p.get())[i] = TILE_BLACK;
        return ProtectedState{std::move(p), nullptr, 0};
      },
      [](ProtectedState& s) {
        s.original = s.picture.get();
        s.picture.reset(ResizeTPicture(s.picture.release(), 64, 64));
        return s.picture.get() != s.original;
      },
      [](ProtectedState& s, bool failed) {
        EXPECT_EQ(s.picture->columns, failed ? 50u : 64u);
        if (!failed) return;
        for (uint32_t i = 0; i < s.picture->tileCount; ++i)
          EXPECT_EQ(tpictureDirectory(s.picture.get())[i], TILE_BLACK);
      });
}

TEST(OutOfMemory, UndoProtectTPicture) {
  oomSweep([] { return PictureState{Picture(pictureFromModel(content())), nullptr}; },
        [](PictureState& s) { return UndoProtectTPicture(s.picture.get()) == 1; },
        [](PictureState& s, bool failed) {
          EXPECT_EQ(pictureIsProtected(s.picture.get()), !failed);
          EXPECT_EQ(s.picture->journalingEnabled, failed ? 0 : 1);
        });
}

// Every tile difference needs a copy in the target.
TEST(OutOfMemory, UndoInquireTPicture) {
  const BitmapModel& m = wideContent();
  oomSweep(
      [&] {
        Picture p(pictureFromModel(m));
        EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
        ClearTPicture(p.get());
        return PictureState{std::move(p), Picture(AllocTPicture(m.rows, m.columns))};
      },
      [](PictureState& s) { return UndoInquireTPicture(s.picture.get(), s.result.get()) == 1; },
      [&](PictureState& s, bool failed) {
        // The difference is the old content; a failed inquiry wrote part of it.
        BitmapModel target = modelFromPicture(s.result.get());
        if (!failed) {
          EXPECT_EQ(target, m);
          return;
        }
        // A target pixel may be black only where the old content is, so partial work is a subset
        // of the full difference. Being unequal to m then shows that something is missing.
        for (size_t i = 0; i < m.pixels.size(); ++i)
          ASSERT_LE(target.pixels[i], m.pixels[i]) << i;
        EXPECT_NE(target, m);
      });
}

TEST(OutOfMemory, FindClosestBlackPixelTPicture) {
  ScratchHeap heap;
  oomSweep([] { return PictureState{Picture(pictureFromModel(content())), nullptr}; },
        [](PictureState& s) {
          // Start values outside the picture: x still being -5 after a failure shows that no
          // result was stored in it.
          int32_t x = -5, y = -5;
          int found = FindClosestBlackPixelTPicture(s.picture.get(), 10, 10, &x, &y);
          if (!found) {
            EXPECT_EQ(x, -5);
          }
          return found == 1;
        },
        [](PictureState&, bool) { EXPECT_EQ(HeapBytesInUse(rastHeap), 0u); });
}

// Row writers: a fresh white picture needs a tile for each touched tile column;
// pool blocks come every 31 tiles. What was written before the failure stays.
struct RowState {
  Picture picture;
};
// 100 tiles a row need four pool blocks (31 + 31 + 31 + 7), so a row write can fail at its start
// or at a later block.
constexpr uint32_t kWideColumns = 32 * 100;

void expectWrittenPrefix(const TPicture* p, uint32_t row, bool failed) {
  std::vector<int32_t> runs = readRuns(p, row, 0, p->columns - 1);
  if (!failed) {
    EXPECT_EQ(runs, (std::vector<int32_t>{0, int32_t(p->columns)}));
    return;
  }
  // One run from column 0 that stops at a tile seam short of the width.
  ASSERT_LE(runs.size(), 2u);
  if (runs.empty()) return;
  EXPECT_EQ(runs[0], 0);
  // A block of 31 tiles covers 31 x 32 = 992 columns, so a failed write stops at 992, 1984 or
  // 2976, depending on which block was refused. A refused first block leaves no run and has
  // returned above.
  EXPECT_EQ(runs[1] % (31 * 32), 0);
  EXPECT_LT(runs[1], int32_t(p->columns));
}

RowState wideWhite() { return RowState{Picture(AllocTPicture(40, kWideColumns))}; }

TEST(OutOfMemory, PutSlineTPicture) {
  oomSweep(wideWhite,
        [](RowState& s) {
          std::vector<int32_t> runs = sline({0, int32_t(kWideColumns)});
          return PutSlineTPicture(s.picture.get(), 5, runs.data(), 1) == 1;
        },
        [](RowState& s, bool failed) { expectWrittenPrefix(s.picture.get(), 5, failed); });
}

TEST(OutOfMemory, FillSpanTPicture) {
  oomSweep(wideWhite,
        [](RowState& s) {
          // The last column of a span is included, whereas a run ends before its second number:
          // 3199 here and 3200 in a run list mean the same width.
          return FillSpanTPicture(s.picture.get(), 6, 0, int32_t(kWideColumns) - 1, 1) == 1;
        },
        [](RowState& s, bool failed) { expectWrittenPrefix(s.picture.get(), 6, failed); });
}

TEST(OutOfMemory, PutWordsTPicture) {
  oomSweep(wideWhite,
        [](RowState& s) {
          std::vector<uint32_t> words(kWideColumns / 32, ~0u);
          return PutWordsTPicture(s.picture.get(), 7, 0, words.data(), int32_t(words.size())) == 1;
        },
        [](RowState& s, bool failed) { expectWrittenPrefix(s.picture.get(), 7, failed); });
}

TEST(OutOfMemory, OrWordsTPicture) {
  oomSweep(wideWhite,
        [](RowState& s) {
          // Or-ing all ones into a white row gives the same black row as putting them, so the same
          // prefix check serves.
          std::vector<uint32_t> words(kWideColumns / 32, ~0u);
          return OrWordsTPicture(s.picture.get(), 8, 0, words.data(), int32_t(words.size())) == 1;
        },
        [](RowState& s, bool failed) { expectWrittenPrefix(s.picture.get(), 8, failed); });
}

TEST(OutOfMemory, PutColumnSlineTPicture) {
  // 1280 rows are 40 tile rows, more than one pool block of 31, and column 40 needs one tile in
  // each of them.
  oomSweep([] { return RowState{Picture(AllocTPicture(32 * 40, 64))}; },
        [](RowState& s) {
          std::vector<int32_t> rows = sline({0, 32 * 40});
          return PutColumnSlineTPicture(s.picture.get(), 40, rows.data(), 1) == 1;
        },
        [](RowState& s, bool failed) {
          uint32_t black = 0;
          // Counts black pixels from the top down to the first white one. After a failure that is
          // 0 or 992, the rows covered by one full block.
          while (black < s.picture->rows && !PixelIsWhiteTPicture(s.picture.get(), 40, black))
            ++black;
          EXPECT_EQ(black == s.picture->rows, !failed);
          if (failed) {
            EXPECT_EQ(black % (31 * 32), 0u);
          }
        });
}

TEST(OutOfMemory, JournalWritableTileLeavesTheWordAlone) {
  oomSweep(
      [] {
        // Fill the pool's first block so that the next tile needs a new block.
        Picture p(AllocTPicture(32, 32 * 32));
        // The run blackens tile columns 0 to 30, which uses 31 tiles, and leaves column 31 white.
        // Writing to stored tile 5 under the journal needs a second tile, since the old one is
        // kept for the toggle, and that one has to come from a new block.
        std::vector<int32_t> runs = sline({0, 31 * 32});
        EXPECT_EQ(PutSlineTPicture(p.get(), 0, runs.data(), 1), 1);
        EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
        return RowState{std::move(p)};
      },
      [](RowState& s) {
        return journal_writable_tile(s.picture.get(), tpictureWord(s.picture.get(), 0, 5)) !=
               nullptr;
      },
      [](RowState& s, bool failed) {
        uint64_t w = *tpictureWord(s.picture.get(), 0, 5);
        EXPECT_EQ(s.picture->journalCount, failed ? 0 : 1);
        EXPECT_EQ(w & TILE_JOURNALED, failed ? 0u : 1u);
        // Tile column 5 spans columns 160 to 191. They read black on both outcomes: either the old
        // tile is still in place or the new one carries its pixels.
        EXPECT_EQ(readRuns(s.picture.get(), 0, 160, 191), (std::vector<int32_t>{160, 192}));
      });
}

}  // namespace
