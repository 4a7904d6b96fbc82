// Boolean picture operations against the pixel model on random pictures of
// white, black and stored tiles: plain, journaled (a toggle restores), with the
// source consumed, and with the Nth allocation (or every one from it) failing.
#include "korvane/boolean.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "korvane/rasterror.h"
#include "korvane/tests/picture_helpers.h"
#include "korvane/tileops.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

using TwoPictureOp = int32_t (*)(TPicture*, TPicture*, int32_t);

struct OpCase {
  const char* name;
  TwoPictureOp op;
  uint8_t (*pixel)(uint8_t d, uint8_t s);
};

const OpCase kOps[] = {
    {"or", TPictureOrTPicture, [](uint8_t d, uint8_t s) { return uint8_t(d | s); }},
    {"and", TPictureAndTPicture, [](uint8_t d, uint8_t s) { return uint8_t(d & s); }},
    {"xor", TPictureXorTPicture, [](uint8_t d, uint8_t s) { return uint8_t(d ^ s); }},
    {"andnot", TPictureAndNotTPicture, [](uint8_t d, uint8_t s) { return uint8_t(d & !s); }},
};

BitmapModel combine(const BitmapModel& d, const BitmapModel& s, uint8_t (*f)(uint8_t, uint8_t)) {
  BitmapModel out = d;
  for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = f(d.pixels[i], s.pixels[i]);
  return out;
}

BitmapModel randomModel(std::mt19937& rng, uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  m.fillRandom(rng, 0.3);
  return m;
}

// Every later tile request needs a new pool block, which heapFailAt reaches.
// The items given up stay in the picture's heap until it is destroyed.
void exhaustPool(TPicture* p) {
  p->tilePool.used = p->tilePool.perBlock;
  p->tilePool.freeList = nullptr;
  p->tilePool.freeCount = 0;
}

class BooleanTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
  std::mt19937 rng{20240611};
};

TEST_F(BooleanTest, TwoPictureOpsAgreeWithModel) {
  for (const OpCase& op : kOps)
    for (int iter = 0; iter < 30; ++iter) {
      uint32_t rows = 1 + rng() % 140, columns = 1 + rng() % 140;
      BitmapModel d = randomModel(rng, rows, columns), s = randomModel(rng, rows, columns);
      Picture dp(pictureWithMarkers(d, rng)), sp(pictureWithMarkers(s, rng));
      ASSERT_EQ(op.op(dp.get(), sp.get(), 0), 1);
      ASSERT_EQ(modelFromPicture(dp.get()), combine(d, s, op.pixel)) << op.name;
      EXPECT_EQ(modelFromPicture(sp.get()), s);
    }
}

TEST_F(BooleanTest, SamePictureAsSourceAndDestination) {
  for (const OpCase& op : kOps)
    for (bool journal : {false, true}) {
      BitmapModel d = randomModel(rng, 100, 100);
      Picture dp(pictureWithMarkers(d, rng));
      if (journal) {
        ASSERT_EQ(UndoProtectTPicture(dp.get()), 1);
      }
      ASSERT_EQ(op.op(dp.get(), dp.get(), 0), 1);
      EXPECT_EQ(modelFromPicture(dp.get()), combine(d, d, op.pixel)) << op.name;
      if (journal) {
        UndoToggleTPicture(dp.get());
        EXPECT_EQ(modelFromPicture(dp.get()), d);
      }
      // Consuming a picture into itself is refused and changes nothing.
      rastLastError = 0;
      EXPECT_EQ(op.op(dp.get(), dp.get(), 1), 0);
      EXPECT_EQ(rastLastError, journal ? RAST_ERR_SOURCE_JOURNAL : RAST_ERR_BAD_VALUE);
      UndoAbandonTPicture(dp.get());
      rastLastError = 0;
      BitmapModel now = modelFromPicture(dp.get());
      EXPECT_EQ(op.op(dp.get(), dp.get(), 1), 0);
      EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
      EXPECT_EQ(modelFromPicture(dp.get()), now);
    }
}

TEST_F(BooleanTest, JournalingToggleRestores) {
  for (const OpCase& op : kOps)
    for (int iter = 0; iter < 15; ++iter) {
      BitmapModel d = randomModel(rng, 130, 97), s = randomModel(rng, 130, 97);
      Picture dp(pictureWithMarkers(d, rng)), sp(pictureWithMarkers(s, rng));
      ASSERT_EQ(UndoProtectTPicture(dp.get()), 1);
      ASSERT_EQ(op.op(dp.get(), sp.get(), 0), 1);
      const BitmapModel once = combine(d, s, op.pixel);
      ASSERT_EQ(modelFromPicture(dp.get()), once) << op.name;
      const int32_t entries = dp->journalCount;
      EXPECT_LE(uint32_t(entries), dp->tileCount);
      EXPECT_EQ(uint32_t(entries), journaledWords(dp.get()));
      // A second pass journals nothing new.
      ASSERT_EQ(op.op(dp.get(), sp.get(), 0), 1);
      const BitmapModel twice = combine(once, s, op.pixel);
      EXPECT_EQ(modelFromPicture(dp.get()), twice);
      EXPECT_EQ(dp->journalCount, entries);
      UndoToggleTPicture(dp.get());
      EXPECT_EQ(modelFromPicture(dp.get()), d) << op.name;
      UndoToggleTPicture(dp.get());
      EXPECT_EQ(modelFromPicture(dp.get()), twice);
      UndoResetTPicture(dp.get());
      EXPECT_EQ(journaledWords(dp.get()), 0u);
      EXPECT_EQ(modelFromPicture(dp.get()), twice);
    }
}

TEST_F(BooleanTest, ConsumeEmptiesSourceOverCommonGrid) {
  for (const OpCase& op : kOps) {
    BitmapModel d = randomModel(rng, 90, 120), s = randomModel(rng, 90, 120);
    Picture dp(pictureWithMarkers(d, rng)), sp(pictureWithMarkers(s, rng));
    ASSERT_EQ(op.op(dp.get(), sp.get(), 1), 1);
    EXPECT_EQ(modelFromPicture(dp.get()), combine(d, s, op.pixel)) << op.name;
    for (uint32_t i = 0; i < sp->tileCount; ++i) EXPECT_EQ(tpictureDirectory(sp.get())[i], TILE_WHITE);

    // A journaling source is refused; both pictures stay as they were.
    Picture dq(pictureWithMarkers(d, rng)), sq(pictureWithMarkers(s, rng));
    ASSERT_EQ(UndoProtectTPicture(sq.get()), 1);
    rastLastError = 0;
    EXPECT_EQ(op.op(dq.get(), sq.get(), 1), 0);
    EXPECT_EQ(rastLastError, RAST_ERR_SOURCE_JOURNAL);
    EXPECT_EQ(modelFromPicture(dq.get()), d);
    EXPECT_EQ(modelFromPicture(sq.get()), s);
    // With journaling disabled the source may be consumed.
    ASSERT_EQ(UndoDisableTPicture(sq.get()), 1);
    EXPECT_EQ(op.op(dq.get(), sq.get(), 1), 1);
    EXPECT_EQ(modelFromPicture(sq.get()), BitmapModel(90, 120));
  }
}

TEST_F(BooleanTest, CommonTileGridOnly) {
  // Destination 3 x 3 tiles, source 2 x 5: they combine over 2 x 3 tiles.
  BitmapModel d = randomModel(rng, 96, 96), s(64, 160);
  for (auto& v : s.pixels) v = 1;
  Picture dp(pictureWithMarkers(d, rng)), sp(pictureWithMarkers(s, rng));
  ASSERT_EQ(TPictureOrTPicture(dp.get(), sp.get(), 1), 1);
  BitmapModel got = modelFromPicture(dp.get());
  for (uint32_t y = 0; y < 96; ++y)
    for (uint32_t x = 0; x < 96; ++x) ASSERT_EQ(got.get(x, y), y < 64 ? 1 : d.get(x, y));
  BitmapModel rest = modelFromPicture(sp.get());
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 160; ++x) ASSERT_EQ(rest.get(x, y), x < 96 ? 0 : 1);
}

TEST_F(BooleanTest, MarkersCombineWithoutTiles) {
  // OR of all-black markers into a white picture takes no tile.
  Picture d(AllocTPicture(64, 64)), s(AllocTPicture(64, 64));
  for (uint32_t i = 0; i < 4; ++i) tpictureDirectory(s.get())[i] = TILE_BLACK;
  ASSERT_EQ(TPictureOrTPicture(d.get(), s.get(), 0), 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tpictureDirectory(d.get())[i], TILE_BLACK);
  EXPECT_EQ(d->tilePool.firstBlock, nullptr);
  // XOR of two black markers is white; XOR of black with a stored tile inverts it.
  ASSERT_EQ(TPictureXorTPicture(d.get(), s.get(), 0), 1);
  EXPECT_EQ(tpictureDirectory(d.get())[0], TILE_WHITE);
  EXPECT_EQ(d->tilePool.firstBlock, nullptr);

  // OR of a black source into a stored destination tile returns the tile to
  // the destination's own pool.
  Picture e(AllocTPicture(32, 32));
  FillSpanTPicture(e.get(), 3, 1, 4, 1);
  TPictureTile* old = tileWordTile(tpictureDirectory(e.get())[0]);
  Picture b(AllocTPicture(32, 32));
  tpictureDirectory(b.get())[0] = TILE_BLACK;
  ASSERT_EQ(TPictureOrTPicture(e.get(), b.get(), 0), 1);
  EXPECT_EQ(tpictureDirectory(e.get())[0], TILE_BLACK);
  EXPECT_EQ(e->tilePool.freeList, static_cast<void*>(old));
  EXPECT_EQ(b->tilePool.freeList, nullptr);

  // AND-NOT of a stored source from a black destination is the inverse tile.
  Picture f(AllocTPicture(32, 32)), g(AllocTPicture(32, 32));
  tpictureDirectory(f.get())[0] = TILE_BLACK;
  FillSpanTPicture(g.get(), 7, 2, 30, 1);
  ASSERT_EQ(TPictureAndNotTPicture(f.get(), g.get(), 0), 1);
  BitmapModel want(32, 32);
  for (auto& v : want.pixels) v = 1;
  for (uint32_t x = 2; x <= 30; ++x) want.set(x, 7, 0);
  EXPECT_EQ(modelFromPicture(f.get()), want);
}

TEST_F(BooleanTest, JournaledStoredTileCopiedOnce) {
  Picture d(AllocTPicture(32, 32)), s(AllocTPicture(32, 32));
  FillSpanTPicture(d.get(), 0, 0, 5, 1);
  FillSpanTPicture(s.get(), 1, 0, 5, 1);
  ASSERT_EQ(UndoProtectTPicture(d.get()), 1);
  const uint64_t before = tpictureDirectory(d.get())[0];
  const TPictureTile saved = *tileWordTile(before);
  ASSERT_EQ(TPictureOrTPicture(d.get(), s.get(), 0), 1);
  EXPECT_EQ(d->journalCount, 1);
  EXPECT_EQ(d->journal[0].savedWord, before);
  EXPECT_EQ(0, std::memcmp(tileWordTile(before), &saved, sizeof saved));
  const uint64_t now = tpictureDirectory(d.get())[0];
  EXPECT_EQ(now & TILE_JOURNALED, TILE_JOURNALED);
  ASSERT_EQ(TPictureXorTPicture(d.get(), s.get(), 0), 1);
  EXPECT_EQ(d->journalCount, 1);
  EXPECT_EQ(tpictureDirectory(d.get())[0], now);
}

// A combine that cannot have its tiles changes nothing in either picture,
// journaled or not, consuming or not, whether one allocation fails or every
// one from then on. The pools start full, so every tile needs a new block.
TEST_F(BooleanTest, OutOfMemoryLeavesBothPicturesAsTheyWere) {
  for (const OpCase& op : kOps)
    for (bool journal : {false, true})
      for (int32_t consume : {0, 1})
        for (bool persistent : {false, true}) {
          SCOPED_TRACE(testing::Message() << op.name << " journal " << journal << " consume "
                                          << consume << " persistent " << persistent);
          BitmapModel d = randomModel(rng, 150, 150), s = randomModel(rng, 150, 150);
          // Tile 0 is a black marker over a stored source tile, which every
          // operation but OR turns into a new tile.
          for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) d.set(x, y, 1), s.set(x, y, (x ^ y) & 1);
          const BitmapModel result = combine(d, s, op.pixel);
          auto run = [&](long failAt) {
            std::mt19937 same(7);
            Picture dp(pictureWithMarkers(d, same)), sp(pictureWithMarkers(s, same));
            uint64_t* first = tpictureDirectory(dp.get());
            if (tileWordIsStored(*first)) FreeTile(dp.get(), tileWordTile(*first));
            *first = TILE_BLACK;
            if (journal) {
              EXPECT_EQ(UndoProtectTPicture(dp.get()), 1);
            }
            exhaustPool(dp.get());
            rastLastError = 0;
            if (persistent) heapFailFrom(failAt);
            else heapFailAt(failAt);
            const int32_t ok = op.op(dp.get(), sp.get(), consume);
            const long used = heapAllocationCount();
            heapFailAt(0);
            if (ok) {
              EXPECT_EQ(modelFromPicture(dp.get()), result);
              return used;
            }
            EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
            EXPECT_EQ(modelFromPicture(dp.get()), d) << "fail at " << failAt;
            EXPECT_EQ(modelFromPicture(sp.get()), s) << "fail at " << failAt;
            EXPECT_EQ(dp->journalCount, 0);
            EXPECT_EQ(journaledWords(dp.get()), 0u);
            // The same combine succeeds once memory is back.
            EXPECT_EQ(op.op(dp.get(), sp.get(), consume), 1);
            EXPECT_EQ(modelFromPicture(dp.get()), result);
            if (journal) {
              UndoToggleTPicture(dp.get());
              EXPECT_EQ(modelFromPicture(dp.get()), d);
            }
            return -1L;
          };
          const long needed = run(0);
          ASSERT_GT(needed, 0);
          for (long n = 1; n <= needed; ++n) EXPECT_EQ(run(n), -1L) << "allocation " << n;
        }
}

// Tiles reserved for a combine let it run later with no memory left at all:
// what a recovery that must not fail relies on.
TEST_F(BooleanTest, ReservedCombineRunsWithoutMemory) {
  for (const OpCase& op : kOps)
    for (bool journal : {false, true}) {
      SCOPED_TRACE(testing::Message() << op.name << " journal " << journal);
      BitmapModel d = randomModel(rng, 300, 260), s = randomModel(rng, 300, 260);
      Picture dp(pictureWithMarkers(d, rng)), sp(pictureWithMarkers(s, rng));
      if (journal) {
        ASSERT_EQ(UndoProtectTPicture(dp.get()), 1);
      }
      exhaustPool(dp.get());
      const int32_t code = int32_t(&op - kOps);
      // Reserving fails as a whole and leaves the pixels alone.
      heapFailAt(1);
      EXPECT_EQ(TPictureReserveCombine(dp.get(), sp.get(), code), 0);
      heapFailAt(0);
      EXPECT_EQ(modelFromPicture(dp.get()), d);
      ASSERT_EQ(TPictureReserveCombine(dp.get(), sp.get(), code), 1);
      heapFailFrom(1);
      const int32_t ok = op.op(dp.get(), sp.get(), 1);
      heapFailAt(0);
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(modelFromPicture(dp.get()), combine(d, s, op.pixel));
      EXPECT_EQ(modelFromPicture(sp.get()), BitmapModel(300, 260));
    }
}

TEST_F(BooleanTest, EqualsAnd) {
  for (int iter = 0; iter < 20; ++iter) {
    BitmapModel a = randomModel(rng, 100, 70), b = randomModel(rng, 100, 70);
    Picture ap(pictureWithMarkers(a, rng)), bp(pictureWithMarkers(b, rng));
    Picture dp(AllocTPicture(100, 70));
    ASSERT_EQ(TPictureEqualsTPictureAndTPicture(dp.get(), ap.get(), bp.get()), 1);
    EXPECT_EQ(modelFromPicture(dp.get()), combine(a, b, kOps[1].pixel));
  }
  // A journaling destination is refused.
  Picture a(AllocTPicture(40, 40)), d(AllocTPicture(40, 40));
  ASSERT_EQ(UndoProtectTPicture(d.get()), 1);
  rastLastError = 0;
  EXPECT_EQ(TPictureEqualsTPictureAndTPicture(d.get(), a.get(), a.get()), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_SOURCE_JOURNAL);
  // A copy that cannot be made leaves the destination clear.
  BitmapModel m = randomModel(rng, 128, 128);
  for (auto& v : m.pixels) v = v || (rng() % 3 == 0);
  Picture mp(pictureFromModel(m)), e(AllocTPicture(128, 128));
  heapFailAt(1);
  EXPECT_EQ(TPictureEqualsTPictureAndTPicture(e.get(), mp.get(), mp.get()), 0);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  EXPECT_EQ(storedTiles(e.get()), 0u);
  EXPECT_EQ(modelFromPicture(e.get()), BitmapModel(128, 128));
}

TEST_F(BooleanTest, NotInvertsAndRestoresOnFailure) {
  for (bool journal : {false, true}) {
    BitmapModel d = randomModel(rng, 100, 100);
    Picture dp(pictureWithMarkers(d, rng));
    if (journal) {
      ASSERT_EQ(UndoProtectTPicture(dp.get()), 1);
    }
    ASSERT_EQ(NotTPicture(dp.get()), 1);
    BitmapModel inv = d;
    for (auto& v : inv.pixels) v = !v;
    EXPECT_EQ(modelFromPicture(dp.get()), inv);
    ASSERT_EQ(NotTPicture(dp.get()), 1);
    EXPECT_EQ(modelFromPicture(dp.get()), d);
    if (journal) {
      EXPECT_EQ(journaledWords(dp.get()), dp->tileCount);
      EXPECT_EQ(uint32_t(dp->journalCount), dp->tileCount);
    }
  }
  // Journaling and running out of tiles. 31 stored tiles fill the first pool
  // block: the spare tile fails first (nothing changes), then a tile midway
  // (the picture keeps its contents and every word handled is journaled).
  BitmapModel d = randomModel(rng, 32, 992);
  for (uint32_t t = 0; t < 31; ++t) d.set(t * 32, 0, 1);
  for (long n = 1; n <= 2; ++n) {
    Picture dp(pictureFromModel(d));
    ASSERT_EQ(storedTiles(dp.get()), 31u);
    ASSERT_EQ(UndoProtectTPicture(dp.get()), 1);
    rastLastError = 0;
    heapFailAt(n);
    EXPECT_EQ(NotTPicture(dp.get()), 0);
    heapFailAt(0);
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
    EXPECT_EQ(modelFromPicture(dp.get()), d) << n;
    EXPECT_EQ(uint32_t(dp->journalCount), journaledWords(dp.get()));
    EXPECT_EQ(dp->journalCount, n == 1 ? 0 : 31);
    UndoToggleTPicture(dp.get());
    EXPECT_EQ(modelFromPicture(dp.get()), d);
  }
}

TEST_F(BooleanTest, AndTileWithPattern) {
  TPictureTile pattern;
  for (int r = 0; r < 32; ++r) pattern.row[r] = r % 2 ? 0x0F0F0F0Fu : 0xFFFF0000u;
  BitmapModel pm(32, 32);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      auto* bytes = reinterpret_cast<const uint8_t*>(&pattern.row[y]);
      pm.set(x, y, (bytes[x / 8] >> (7 - x % 8)) & 1);
    }
  for (bool journal : {false, true}) {
    BitmapModel d = randomModel(rng, 96, 64);
    Picture dp(pictureWithMarkers(d, rng));
    if (journal) {
      ASSERT_EQ(UndoProtectTPicture(dp.get()), 1);
    }
    ASSERT_EQ(TPictureAndTile(dp.get(), &pattern), 1);
    BitmapModel want = d;
    for (uint32_t y = 0; y < 96; ++y)
      for (uint32_t x = 0; x < 64; ++x) want.set(x, y, d.get(x, y) & pm.get(x % 32, y % 32));
    EXPECT_EQ(modelFromPicture(dp.get()), want);
    if (journal) {
      UndoToggleTPicture(dp.get());
      EXPECT_EQ(modelFromPicture(dp.get()), d);
    }
  }
}

TEST_F(BooleanTest, PackingAndAllWhiteAllBlack) {
  // A journaled tile cleared pixel by pixel packs to the white marker and
  // keeps its journal mark.
  Picture p(AllocTPicture(64, 64)), s(AllocTPicture(64, 64));
  EXPECT_EQ(TPictureIsAllWhite(p.get()), 1);
  FillSpanTPicture(p.get(), 40, 3, 3, 1);
  FillSpanTPicture(s.get(), 41, 5, 5, 1);
  ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
  ASSERT_EQ(TPictureOrTPicture(p.get(), s.get(), 0), 1);
  EXPECT_EQ(TPictureIsAllWhite(p.get()), 0);
  FillSpanTPicture(p.get(), 40, 3, 3, 0);
  FillSpanTPicture(p.get(), 41, 5, 5, 0);
  EXPECT_EQ(TPictureIsAllWhite(p.get()), 1);
  EXPECT_EQ(tpictureDirectory(p.get())[2], TILE_WHITE | TILE_JOURNALED);
  UndoToggleTPicture(p.get());
  EXPECT_EQ(modelFromPicture(p.get()).get(3, 40), 1);

  // Stored all-black tiles pack; one with a single white pixel does not.
  Picture q(AllocTPicture(64, 64));
  for (uint32_t y = 0; y < 64; ++y) FillSpanTPicture(q.get(), y, 0, 63, 1);
  FillSpanTPicture(q.get(), 63, 63, 63, 0);
  EXPECT_EQ(storedTiles(q.get()), 4u);
  PackWhiteTPicture(q.get());
  EXPECT_EQ(storedTiles(q.get()), 4u);
  EXPECT_EQ(TPictureIsAllBlack(q.get()), 0);
  EXPECT_EQ(storedTiles(q.get()), 1u);
  FillSpanTPicture(q.get(), 63, 63, 63, 1);
  EXPECT_EQ(TPictureIsAllBlack(q.get()), 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tpictureDirectory(q.get())[i], TILE_BLACK);
}

// The non-packing check answers as the packing one on pictures of white,
// black and stored tiles (stored all-white tiles among them, journal marks
// on some), and leaves every directory word as it was.
TEST_F(BooleanTest, HoldsOnlyWhiteAnswersAsThePackingCheckWithoutPacking) {
  struct Case {
    const char* name;
    void (*make)(TPicture*);
    int32_t white;
  };
  const Case cases[] = {
      {"empty", [](TPicture*) {}, 1},
      {"a pixel in the last tile", [](TPicture* p) { FillSpanTPicture(p, 95, 95, 95, 1); }, 0},
      {"stored tiles cleared again",
       [](TPicture* p) {
         for (uint32_t y = 0; y < 96; y += 7) FillSpanTPicture(p, y, 0, 95, 1);
         for (uint32_t y = 0; y < 96; y += 7) FillSpanTPicture(p, y, 0, 95, 0);
       },
       1},
      {"cleared tiles, then one pixel",
       [](TPicture* p) {
         for (uint32_t y = 0; y < 96; y += 7) FillSpanTPicture(p, y, 0, 95, 1);
         for (uint32_t y = 0; y < 96; y += 7) FillSpanTPicture(p, y, 0, 95, 0);
         FillSpanTPicture(p, 80, 70, 70, 1);
       },
       0},
      {"a black marker", [](TPicture* p) { *tpictureWord(p, 1, 2) = TILE_BLACK; }, 0},
      {"journaled white words",
       [](TPicture* p) {
         UndoProtectTPicture(p);
         FillSpanTPicture(p, 40, 0, 95, 1);
         FillSpanTPicture(p, 40, 0, 95, 0);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(AllocTPicture(96, 96));
    c.make(p.get());
    const std::vector<uint64_t> words(tpictureDirectory(p.get()),
                                      tpictureDirectory(p.get()) + p->tileCount);
    const int32_t answer = TPictureHoldsOnlyWhite(p.get());
    EXPECT_EQ(answer, c.white);
    EXPECT_EQ(std::vector<uint64_t>(tpictureDirectory(p.get()),
                                    tpictureDirectory(p.get()) + p->tileCount),
              words);
    Picture copy(CopyTPicture(p.get()));
    EXPECT_EQ(answer, TPictureIsAllWhite(copy.get()));
  }
}

}  // namespace
