// Edge marking against a pixel-by-pixel reference (a black pixel with a white
// 4-neighbour, black beyond the picture), the marker short cuts, and the
// failure path that puts the selection back.
#include "rastapi/tileedge.h"

#include <gtest/gtest.h>

#include <random>

#include "rastapi/rastapi.h"
#include "korvane/rasterror.h"
#include "korvane/tests/picture_helpers.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

// Works out the edges one pixel at a time and holds EdgeTPicture, which works on whole tiles, to
// that answer. Drawings start as bitmap models or as marker words set directly, go through
// EdgeTPicture as the source, and are read back as models, so most checks concern pixels and not
// storage; the directory or the count of stored tiles is looked at where storage itself matters.
// The home picture matters when a target tile cannot be had, since the source is then merged into
// it. The fixture supplies the heap and switches off forced allocation failures after each test.
BitmapModel referenceEdges(const BitmapModel& m) {
  BitmapModel out(m.rows, m.columns);
  // At x = 0 the caller's x - 1 wraps to 4294967295 and is caught by the test against the width,
  // while y is widened first and arrives as -1. Both ways the answer is black.
  auto at = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= int64_t(m.columns) || y >= int64_t(m.rows)) return 1;
    return int(m.get(uint32_t(x), uint32_t(y)));
  };
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y) && (!at(x - 1, y) || !at(x + 1, y) || !at(x, int64_t(y) - 1) || !at(x, y + 1)))
        out.set(x, y, 1);
  return out;
}

// Puts a marker word in place of a tile. A stored tile is freed first, since the directory word is
// what leads to it and would be lost. The word is written as given, so it must be TILE_BLACK or
// TILE_WHITE.
void fillTile(TPicture* p, uint32_t tileRow, uint32_t tileColumn, uint64_t marker) {
  uint64_t* w = tpictureWord(p, tileRow, tileColumn);
  if (tileWordIsStored(*w)) FreeTile(p, tileWordTile(*w));
  *w = marker;
}

struct Edge : ::testing::Test {
  void SetUp() override { rastLastError = RAST_OK; }
  // Runs even when an ASSERT has left the test early, so a forced failure cannot carry over into
  // the next test.
  void TearDown() override { heapFailAt(0); }
  ScratchHeap heap;
};

TEST_F(Edge, MatchesTheReferenceOnRandomPictures) {
  std::mt19937 rng(41);
  // The sizes cover whole tiles and partly used ones: 70 rows leave 6 in the last row of tiles,
  // 100 columns leave 4 in the last column, and 33 rows leave a single one.
  for (auto [rows, columns] : {std::pair{96u, 128u}, {70u, 100u}, {33u, 31u}, {1u, 1u}, {5u, 200u}}) {
    for (double density : {0.5, 0.9}) {
      SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
      BitmapModel m(rows, columns);
      m.fillRandom(rng, density);
      // Some uniform tiles become markers and others stay stored, so both forms meet as
      // neighbours.
      Picture home(AllocTPicture(rows, columns)), source(pictureWithMarkers(m, rng));
      Picture target(AllocTPicture(rows, columns));
      ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
      EXPECT_EQ(modelFromPicture(target.get()), referenceEdges(m));
      EXPECT_EQ(modelFromPicture(source.get()), m);  // only read
      // Nothing is marked in the margin beyond the picture.
      const uint64_t* dir = tpictureDirectory(target.get());
      // The tiles are read directly because modelFromPicture stops at the last row and column and
      // would not show a mark in the margin.
      for (uint32_t i = 0; i < target->tileCount; ++i) {
        if (!tileWordIsStored(dir[i])) continue;
        const uint32_t tx = i % target->tilesPerRow, ty = i / target->tilesPerRow;
        for (uint32_t k = 0; k < 32; ++k) {
          const uint32_t w = rowWordToPixelOrder(tileWordTile(dir[i])->row[k]);
          if (ty * 32 + k >= rows) {
            EXPECT_EQ(w, 0u);
          }
          // For 100 columns the fourth tile has 100 - 96 = 4 columns inside. In pixel order the
          // leftmost pixel is the top bit, so ~0u >> 4 covers the 28 margin columns.
          const uint32_t inside = columns - tx * 32 >= 32 ? 32 : columns - tx * 32;
          // A full tile has no margin to check, and shifting a 32-bit value by 32 is undefined.
          if (inside < 32) {
            EXPECT_EQ(w & (~0u >> inside), 0u);
          }
        }
      }
    }
  }
}

TEST_F(Edge, BlackSquareOfMarkersGivesItsOutline) {
  Picture source(AllocTPicture(128, 128)), target(AllocTPicture(128, 128));
  Picture home(AllocTPicture(128, 128));
  // The middle four of the 4 by 4 tiles turn black, which gives a square from pixel 32 to 95 each
  // way. Each of these markers has white neighbours, so none may be skipped.
  for (uint32_t i : {1u, 2u})
    for (uint32_t j : {1u, 2u}) fillTile(source.get(), i, j, TILE_BLACK);
  ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
  BitmapModel expect(128, 128);
  for (uint32_t k = 32; k < 96; ++k) {
    expect.set(k, 32, 1);
    expect.set(k, 95, 1);
    expect.set(32, k, 1);
    expect.set(95, k, 1);
  }
  EXPECT_EQ(modelFromPicture(target.get()), expect);
}

TEST_F(Edge, SeamsBetweenTiles) {
  // Black markers side by side mark nothing along their common seams.
  Picture black(AllocTPicture(96, 128)), marks(AllocTPicture(96, 128)), home(AllocTPicture(96, 128));
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 4; ++j) fillTile(black.get(), i, j, TILE_BLACK);
  ASSERT_EQ(EdgeTPicture(home.get(), black.get(), marks.get()), 1);
  const BitmapModel m = modelFromPicture(marks.get());
  // Columns 31 and 32 lie on either side of the first seam between tiles.
  for (uint32_t y = 1; y < 95; ++y) {
    EXPECT_EQ(m.get(31, y), 0);
    EXPECT_EQ(m.get(32, y), 0);
  }
  // An all-black picture has no edge, not even along its border, and needs
  // no target tile.
  EXPECT_EQ(m, BitmapModel(96, 128));
  // An empty result must not cost memory either: a tile is allocated only once a mark has been
  // found for it.
  EXPECT_EQ(storedTiles(marks.get()), 0u);

  // Pixel (0, 0) of a stored tile: white to its left in the stored tile there,
  // black above in the stored tile there. The left comparison marks it.
  BitmapModel mm(64, 64);
  for (uint32_t x = 0; x < 64; ++x) mm.set(x, 31, 1);     // row above the tile's first row
  for (uint32_t y = 32; y < 64; ++y) mm.set(32, y, 1);    // the tile's first column
  mm.set(0, 0, 1);                                        // left tiles stored too
  // Gives the tile to the left of (32, 32) a black pixel; without it that tile would be wholly
  // white.
  mm.set(5, 40, 1);
  Picture s(pictureFromModel(mm)), t(AllocTPicture(64, 64)), h(AllocTPicture(64, 64));
  ASSERT_EQ(EdgeTPicture(h.get(), s.get(), t.get()), 1);
  EXPECT_EQ(modelFromPicture(t.get()).get(32, 32), 1);
  EXPECT_EQ(modelFromPicture(t.get()).get(5, 40), 1);  // a lone pixel is its own edge
  EXPECT_EQ(modelFromPicture(t.get()), referenceEdges(mm));
}

TEST_F(Edge, PictureBorderIsNotAnEdge) {
  // Whole black pictures, stored or as markers, with and without a margin:
  // nothing to mark. A white hole marks its four neighbours only.
  for (auto [rows, columns] : {std::pair{64u, 64u}, {40u, 70u}, {1u, 1u}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
    BitmapModel m(rows, columns);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x) m.set(x, y, 1);
    // The spans stop at the last column and row, while a marker blackens the whole tile, margin
    // included. At 40 by 70 the last tile has 6 columns and 8 rows inside the picture, and both
    // forms must give the same empty result.
    for (bool markers : {false, true}) {
      Picture source(AllocTPicture(rows, columns));
      if (markers)
        for (uint32_t i = 0; i < source->tileRows; ++i)
          for (uint32_t j = 0; j < source->tilesPerRow; ++j) fillTile(source.get(), i, j, TILE_BLACK);
      else
        for (uint32_t y = 0; y < rows; ++y) FillSpanTPicture(source.get(), y, 0, columns - 1, 1);
      Picture home(AllocTPicture(rows, columns)), target(AllocTPicture(rows, columns));
      ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
      EXPECT_EQ(modelFromPicture(target.get()), BitmapModel(rows, columns));
    }
    // A single pixel has no room for a hole at (1, 1) with four neighbours.
    if (rows < 3) continue;
    m.set(1, 1, 0);
    Picture source(pictureFromModel(m)), home(AllocTPicture(rows, columns));
    Picture target(AllocTPicture(rows, columns));
    ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
    BitmapModel want(rows, columns);
    // Two of these, (0, 1) and (1, 0), lie on the picture's border; they are marked because of the
    // hole, not the border.
    for (auto [x, y] : {std::pair{0u, 1u}, {2u, 1u}, {1u, 0u}, {1u, 2u}}) want.set(x, y, 1);
    EXPECT_EQ(modelFromPicture(target.get()), want);
  }
}

TEST_F(Edge, WhiteSourceNullsAndSizes) {
  Picture home(AllocTPicture(64, 80)), source(AllocTPicture(64, 80)), target(AllocTPicture(64, 80));
  FillSpanTPicture(target.get(), 3, 0, 79, 1);  // stale content is cleared
  ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
  EXPECT_EQ(storedTiles(target.get()), 0u);
  EXPECT_EQ(modelFromPicture(target.get()), BitmapModel(64, 80));

  FillSpanTPicture(source.get(), 10, 5, 50, 1);
  const BitmapModel before = modelFromPicture(source.get());
  // Null pictures are turned away before anything is cleared or merged, and no code is set.
  EXPECT_EQ(EdgeTPicture(home.get(), source.get(), nullptr), 0);
  EXPECT_EQ(EdgeTPicture(nullptr, source.get(), target.get()), 0);
  EXPECT_EQ(EdgeTPicture(home.get(), nullptr, target.get()), 0);
  EXPECT_EQ(rastLastError, RAST_OK);
  EXPECT_EQ(modelFromPicture(source.get()), before);
  EXPECT_EQ(modelFromPicture(home.get()), BitmapModel(64, 80));
  // 80 and 81 columns both take three tiles per row, so the size check has to compare pixels and
  // not tiles.
  Picture other(AllocTPicture(64, 81));
  EXPECT_EQ(EdgeTPicture(home.get(), source.get(), other.get()), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  EXPECT_EQ(modelFromPicture(source.get()), before);
}

TEST_F(Edge, NoTargetTilePutsTheSelectionBack) {
  std::mt19937 rng(43);
  BitmapModel m(100, 130), homeModel(100, 130);
  m.fillRandom(rng);
  homeModel.fillRandom(rng, 0.2);
  long count;
  {
    Picture home(pictureFromModel(homeModel)), source(pictureFromModel(m));
    Picture target(AllocTPicture(100, 130));
    // Called after the pictures are built, so that the count covers only what EdgeTPicture
    // allocates.
    heapFailAt(0);
    ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
    count = heapAllocationCount();
  }
  // With a count of 0 the loop below would not run and the test would pass without checking
  // anything.
  ASSERT_GT(count, 0);
  BitmapModel merged(100, 130);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 130; ++x) merged.set(x, y, m.get(x, y) | homeModel.get(x, y));
  // Fails each allocation in turn. The pictures are rebuilt each time because a failure empties
  // the source and changes home; the models stay the same, so the count still fits. A later
  // failure can leave marked tiles in the target, which must be cleared too.
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    Picture home(pictureFromModel(homeModel)), source(pictureFromModel(m));
    Picture target(AllocTPicture(100, 130));
    heapFailAt(n);
    const int32_t result = EdgeTPicture(home.get(), source.get(), target.get());
    // Switched off before the pictures are read back and freed.
    heapFailAt(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(modelFromPicture(home.get()), merged);
    EXPECT_EQ(rastImageIsAllWhite(source.get()), 1);
    EXPECT_EQ(rastImageIsAllWhite(target.get()), 1);
  }
}

TEST_F(Edge, JournalingTargetCanBeUndone) {
  std::mt19937 rng(47);
  BitmapModel m(64, 96), old(64, 96);
  m.fillRandom(rng);
  old.fillRandom(rng);
  Picture home(AllocTPicture(64, 96)), source(pictureFromModel(m)), target(pictureFromModel(old));
  // Must come before the edge call, so that both the clearing of the old content and the new marks
  // can be undone.
  ASSERT_EQ(UndoProtectTPicture(target.get()), 1);
  ASSERT_EQ(EdgeTPicture(home.get(), source.get(), target.get()), 1);
  EXPECT_EQ(modelFromPicture(target.get()), referenceEdges(m));
  // One toggle has to take back the whole call, not just the marks.
  UndoToggleTPicture(target.get());
  EXPECT_EQ(modelFromPicture(target.get()), old);
}

}  // namespace
