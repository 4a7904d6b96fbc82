// Character extraction on hand-made pictures: 8-connectivity, tile seams,
// margins of the last tiles, the tile-major order of discovery, a picture left
// white, and every allocation failed in turn; the pixel stack's order and
// refusals; the extents of characters turned to a text direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "korvane/rasterror.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/failing_new.h"
#include "textrec/extract.h"

namespace {

using testsupport::BitmapModel;
using Pixel = std::pair<int, int>;

struct Extracted {
  std::vector<std::set<Pixel>> chars;
  BitmapModel left{1, 1};
};

Extracted extract(const BitmapModel& m) {
  TPicture* p = testsupport::pictureFromModel(m);
  rastGCRecord gc{1, 1};
  textCharNode* list = extractCharacters(p, &gc);
  Extracted out;
  for (textCharNode* n = list; n; n = n->next) {
    std::set<Pixel> pixels;
    for (int32_t i = 0; i < n->count; ++i)
      pixels.insert({int(n->points[i].x), int(n->points[i].y)});
    EXPECT_EQ(pixels.size(), size_t(n->count)) << "a pixel taken twice";
    out.chars.push_back(pixels);
  }
  freeCharsAndResults(list, nullptr);
  out.left = testsupport::modelFromPicture(p);
  FreeTPicture(p);
  return out;
}

BitmapModel withPixels(uint32_t rows, uint32_t columns, const std::vector<Pixel>& on) {
  BitmapModel m(rows, columns);
  for (auto [x, y] : on) m.set(uint32_t(x), uint32_t(y), 1);
  return m;
}

struct Case {
  const char* name;
  uint32_t rows, columns;
  std::vector<Pixel> ink;
  std::vector<size_t> sizes;  // pixels of each character in the order found
};

TEST(Extraction, ConnectivityAndOrder) {
  const Case cases[] = {
      {"empty", 40, 40, {}, {}},
      {"diagonal corner touch is one", 10, 10, {{2, 2}, {3, 3}}, {2}},
      {"one white pixel between is two", 10, 10, {{2, 2}, {4, 2}}, {1, 1}},
      {"across a vertical seam", 10, 70, {{30, 4}, {31, 4}, {32, 4}, {33, 4}}, {4}},
      {"across a horizontal seam", 70, 10, {{5, 31}, {5, 32}}, {2}},
      {"diagonal at a tile corner", 70, 70, {{31, 31}, {32, 32}}, {2}},
      {"other diagonal at a tile corner", 70, 70, {{32, 31}, {31, 32}}, {2}},
      // Ink only in the second tile row comes after ink in the first, whatever
      // their columns.
      {"tile-major order", 70, 70, {{60, 20}, {1, 40}, {1, 41}}, {1, 2}},
      // Within a tile row, a tile further left comes first even if lower.
      {"tile columns before rows", 64, 64, {{40, 2}, {3, 30}, {3, 29}, {4, 30}}, {3, 1}},
      {"last column and row", 33, 33, {{32, 32}, {0, 0}}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Extracted e = extract(withPixels(c.rows, c.columns, c.ink));
    std::vector<size_t> sizes;
    for (const auto& ch : e.chars) sizes.push_back(ch.size());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_TRUE(e.left == BitmapModel(c.rows, c.columns)) << "picture not white";
  }
}

TEST(Extraction, MarginInkOfTheLastTilesIsNeverTaken) {
  // A 40 x 40 picture has 24 margin columns and rows in its last tiles: ink put
  // there behind the picture's back is not a character.
  BitmapModel m = withPixels(40, 40, {{39, 39}});
  TPicture* p = testsupport::pictureFromModel(m);
  TPictureTile* tile = journal_writable_tile(p, tpictureWord(p, 1, 1));
  ASSERT_NE(tile, nullptr);
  tile->row[7] |= pixelOrderToRowWord(0x00FFFFFFu);  // columns 40..63 of row 39
  tile->row[8] = ~0u;                                // row 40, wholly outside
  rastGCRecord gc{1, 1};
  textCharNode* list = extractCharacters(p, &gc);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(list->points[0].x, 39);
  EXPECT_EQ(list->points[0].y, 39);
  EXPECT_EQ(list->next, nullptr);
  freeCharsAndResults(list, nullptr);
  FreeTPicture(p);
}

TEST(Extraction, BlackMarkerTileIsOneCharacter) {
  BitmapModel m(64, 64);
  for (uint32_t y = 32; y < 64; ++y)
    for (uint32_t x = 0; x < 32; ++x) m.set(x, y, 1);
  m.set(33, 31, 1);  // touches the black tile at its corner
  TPicture* p = testsupport::pictureFromModel(m);
  uint64_t* word = tpictureWord(p, 1, 0);
  FreeTile(p, tileWordTile(*word));
  *word = TILE_BLACK;
  rastGCRecord gc{1, 1};
  textCharNode* list = extractCharacters(p, &gc);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 1);  // the lone pixel is met first (tile row 0)
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->count, 1024);
  freeCharsAndResults(list, nullptr);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == BitmapModel(64, 64));
  FreeTPicture(p);
}

TEST(Extraction, PointsComeNewestFirst) {
  // The seed is collected first, so it is the last point of its character.
  const Extracted e = extract(withPixels(8, 8, {{1, 1}, {2, 1}, {3, 1}}));
  ASSERT_EQ(e.chars.size(), 1u);
  TPicture* p = testsupport::pictureFromModel(withPixels(8, 8, {{1, 1}, {2, 1}, {3, 1}}));
  rastGCRecord gc{1, 1};
  textCharNode* list = extractCharacters(p, &gc);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->points[2].x, 1);
  EXPECT_EQ(list->points[0].x, 3);
  freeCharsAndResults(list, nullptr);
  FreeTPicture(p);
}

TEST(Extraction, RefusesABadColourAndANullPicture) {
  TPicture* p = testsupport::pictureFromModel(withPixels(8, 8, {{1, 1}}));
  rastGCRecord gc{2, 1};
  rastLastError = 0;
  EXPECT_EQ(extractCharacters(p, &gc), nullptr);
  EXPECT_EQ(rastLastError, 5);
  EXPECT_EQ(testsupport::modelFromPicture(p).get(1, 1), 1);
  gc.colour = 1;
  rastLastError = 0;
  EXPECT_EQ(extractCharacters(nullptr, &gc), nullptr);
  EXPECT_EQ(rastLastError, 7);
  FreeTPicture(p);
  textPixelStack a{}, b{}, c{};
  EXPECT_EQ(seedFillStep(nullptr, &a, &b, &c, TPixelAddress{}, 1, 0), 0);
  EXPECT_EQ(rastLastError, 7);
  textCharNode *head = nullptr, *tail = nullptr;
  EXPECT_EQ(makeCharNode(&head, &tail, &c), 0);
  EXPECT_EQ(rastLastError, 18);
}

// With each allocation failed in turn, extraction ends, leaks nothing, takes
// no pixel that was not ink, and fails whole with code 19: a list short of a
// character, or holding a character short of pixels, would be read as a
// complete page.
TEST(Extraction, EveryAllocationFailedInTurn) {
  BitmapModel m(70, 300);
  std::mt19937 rng(5);
  for (int k = 0; k < 40; ++k) {
    const uint32_t x0 = rng() % 280, y0 = rng() % 50, w = 1 + rng() % 18, h = 1 + rng() % 18;
    for (uint32_t y = y0; y < y0 + h; ++y)
      for (uint32_t x = x0; x < x0 + w; ++x) m.set(x, y, (x + y) % 3 != 0);
  }
  size_t ink = 0;
  for (uint8_t v : m.pixels) ink += v;
  long allocations = 0;
  const auto run = [&](long failAt, size_t* taken, size_t* chars) {
    TPicture* p = testsupport::pictureFromModel(m);
    rastGCRecord gc{1, 1};
    rastLastError = 0;
    testsupport::allocationsLeft = failAt;
    textCharNode* list = extractCharacters(p, &gc);
    allocations = 1000000000 - testsupport::allocationsLeft;
    testsupport::allocationsLeft = -1;
    std::set<Pixel> seen;
    *chars = 0;
    for (textCharNode* n = list; n; n = n->next, ++*chars)
      for (int32_t i = 0; i < n->count; ++i) {
        const int x = int(n->points[i].x), y = int(n->points[i].y);
        EXPECT_EQ(m.get(uint32_t(x), uint32_t(y)), 1);
        EXPECT_TRUE(seen.insert({x, y}).second);
      }
    *taken = seen.size();
    freeCharsAndResults(list, nullptr);
    const BitmapModel left = testsupport::modelFromPicture(p);
    for (size_t i = 0; i < left.pixels.size(); ++i) {
      if (left.pixels[i]) {
        EXPECT_EQ(m.pixels[i], 1);
      }
    }
    FreeTPicture(p);
  };
  size_t whole, chars;
  run(1000000000, &whole, &chars);
  ASSERT_EQ(whole, ink);
  const long count = allocations;
  ASSERT_GT(count, long(chars));
  // Memory is taken per character and per growth of a stack, never per pixel.
  EXPECT_LT(count, long(ink) / 10);
  for (long n = 0; n < count; ++n) {
    SCOPED_TRACE(n);
    size_t taken, found;
    run(n, &taken, &found);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(rastLastError, RAST_ERR_FAILED);
  }
}

TEST(PixelStack, LastInFirstOutAcrossGrowthAndRefusesUnderflow) {
  textPixelStack s{};
  for (uint32_t i = 0; i < 1000; ++i) {
    const TPixelAddress a{i, i + 1, i % 32, 1u << (i % 32)};
    ASSERT_EQ(PushPixelAddress(&s, &a), 1);
  }
  for (uint32_t i = 1000; i-- > 0;) {
    TPixelAddress a{};
    ASSERT_EQ(PopPixelAddress(&s, &a), 1);
    EXPECT_EQ(a.tileColumn, i);
    EXPECT_EQ(a.tileRow, i + 1);
  }
  TPixelAddress a{};
  rastLastError = 0;
  EXPECT_EQ(PopPixelAddress(&s, &a), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_NULL_ARG);
  freePixelStack(&s);
  // A stack that cannot grow keeps what it holds.
  ASSERT_EQ(PushPixelAddress(&s, &a), 1);
  for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(PushPixelAddress(&s, &a), 1);
  testsupport::allocationsLeft = 0;
  EXPECT_EQ(PushPixelAddress(&s, &a), 0);
  testsupport::allocationsLeft = -1;
  EXPECT_EQ(rastLastError, RAST_ERR_FAILED);
  EXPECT_EQ(s.depth, 256u);
  freePixelStack(&s);
}

textCharNode* column(double x, double y0, double y1, textPoint* storage) {
  int32_t n = 0;
  for (double y = y0; y <= y1; ++y) storage[n++] = {x, y};
  return new textCharNode{nullptr, 0, 0, n, storage};
}

TEST(CharacterGeometry, ExtentsAlongATextDirection) {
  textPoint a[32], b[32];
  textCharNode* first = column(5, 10, 30, a);
  first->next = column(9, 12, 14, b);
  textCharResult r2{}, r1{&r2};
  rotateCharExtents(first, &r1, 0);
  double sx, sy;
  lastExtentShifts(&sx, &sy);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  EXPECT_EQ(std::vector<double>(r1.extents, r1.extents + 4), (std::vector<double>{5, 5, 10, 30}));
  EXPECT_EQ(std::vector<double>(r2.extents, r2.extents + 4), (std::vector<double>{9, 9, 12, 14}));
  // Turned by 90 degrees the column runs along x' from -30 to -10: the shift
  // that makes it non-negative is 31.
  rotateCharExtents(first, &r1, 90);
  lastExtentShifts(&sx, &sy);
  EXPECT_EQ(sx, 31);
  EXPECT_EQ(sy, 0);
  EXPECT_NEAR(r1.extents[0], -30 + 31, 1e-5);
  EXPECT_NEAR(r1.extents[1], -10 + 31, 1e-5);
  EXPECT_NEAR(r1.extents[2], 5, 1e-5);
  EXPECT_NEAR(r2.extents[0], -14 + 31, 1e-5);
  delete first->next;
  delete first;
}

TEST(CharacterGeometry, RotationTurnsCounterClockwiseOnScreen) {
  double x, y;
  // A point to the right of the centre goes up the screen (smaller row).
  rotatePointAbout(0, 1, 10, 10, 20, 10, &x, &y);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
}

}  // namespace
