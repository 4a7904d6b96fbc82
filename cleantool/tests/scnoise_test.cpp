// Noisy cells and speck classes: patch growth over crafted noise counts,
// speck verdicts on shapes whose measures are worked out by hand, and a
// seeded text page with a patch of impulse noise, dust and scratches.
#include "cleantool/scnoise.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cleantool/pageclean.h"
#include "cr2vlib/tests/vrtest.h"
#include "tests/support/components.h"

namespace {

using testsupport::BitmapModel;

class NoiseTest : public vrtest::WithMemory {
 protected:
  // Page model, grid and noise counts of the picture, as the analysis makes them.
  scPage* analyse(TPicture* p) {
    scPage* page = createPage(p, 0);
    if (page == nullptr) return nullptr;
    if (buildGrid(page->levels, 0, 1, std::max(page->xmax, page->ymax), &page->grid) == 0) return nullptr;
    countNoise(page);
    return page;
  }
  void release(scPage* page) {
    freePage(page);
    ASSERT_EQ(VYR_initOGMMPool(), 1);
  }
  testsupport::ScratchHeap heap;
};

TEST_F(NoiseTest, PatchesGrowFromStrongCellsThroughFairOnes) {
  struct Case {
    std::vector<int16_t> noise;  // 5 x 4 grid, row by row
    int32_t flagged;
    std::vector<int> noisy;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 29, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {}},
      {{0, 0, 0, 0, 0, 0, 30, 15, 15, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0}, 3, {6, 7, 8}},
      // 14 does not join; a cell only reached through it stays out
      {{0, 0, 0, 0, 0, 30, 14, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, 2, {5, 19}},
      // diagonal neighbours join too; clamped at the grid's edges
      {{30, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0}, 3, {0, 6, 12}},
  };
  for (const Case& c : cases) {
    std::vector<scGridCell> cells(20);
    for (size_t i = 0; i < 20; ++i) cells[i].noise = c.noise[i];
    scPage page{};
    page.grid = {40, 40, 5, 4, 20, cells.data()};
    EXPECT_EQ(flagNoisyGrids(&page), c.flagged);
    std::vector<int> noisy;
    for (int i = 0; i < 20; ++i)
      if (cells[size_t(i)].noisy != 0) noisy.push_back(i);
    EXPECT_EQ(noisy, c.noisy);
  }
}

// A 240 x 240 page at 200 dpi (cells of 40) covered with a lattice of small
// marks (two-pixel dashes or single pixels, every 4 pixels), cleared around
// a test shape whose top-left corner sits late in its cell.
struct Shape {
  const char* name;
  std::vector<std::pair<int, int>> pixels;  // relative to (110, 110)
  bool singles;                              // lattice of single pixels
  bool lattice;
  bool speck;
};

std::vector<std::pair<int, int>> bar(int w, int h) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back({x, y});
  return out;
}

std::vector<std::pair<int, int>> stairs(int run, int rows) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < run; ++x) out.push_back({y * run + x, y});
  return out;
}

TEST_F(NoiseTest, SpecksAreThinOrCompactLowInkObjects) {
  const Shape shapes[] = {
      // 1 x 40: mass 40, perimeter 82, ratio 48 below 50, thin
      {"hair", bar(1, 40), false, true, true},
      // 3 x 40: ratio 139
      {"stroke", bar(3, 40), false, true, false},
      // 2 x 40: mass 80 is heavy (limit 66), ratio 95
      {"straight scratch", bar(2, 40), false, true, false},
      // runs of 2 touching at corners: mass 40, perimeter 120, ratio 33, 40 x 20
      {"stepped scratch", stairs(2, 20), false, true, true},
      // runs of 8, 4 rows: ratio 44 but 32 x 4 is too long for its width
      {"long steps", stairs(8, 4), false, true, false},
      {"block", bar(10, 10), false, true, false},
      // among single pixels only objects under 6 pixels go
      {"hair of 5 among dots", bar(1, 5), true, true, true},
      {"hair of 6 among dots", bar(1, 6), true, true, false},
      {"hair of 6 among dashes", bar(1, 6), false, true, true},
      {"hair on a clean page", bar(1, 40), false, false, false},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    BitmapModel m(240, 240);
    if (s.lattice)
      for (uint32_t y = 0; y < 240; y += 4)
        for (uint32_t x = 0; x < 240; x += 4) {
          m.set(x, y, 1);
          if (!s.singles) m.set(x + 1, y, 1);
        }
    int w = 0, h = 0;
    for (auto [x, y] : s.pixels) w = std::max(w, x + 1), h = std::max(h, y + 1);
    for (int y = 107; y < 110 + h + 3; ++y)
      for (int x = 107; x < 110 + w + 3; ++x) m.set(uint32_t(x), uint32_t(y), 0);
    for (auto [x, y] : s.pixels) m.set(uint32_t(110 + x), uint32_t(110 + y), 1);
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = 200;
    scPage* page = analyse(p);
    ASSERT_NE(page, nullptr);
    classifyNoise(page, 1);
    int32_t latticeSpecks = 0, latticeMarks = 0;
    for (int32_t i = 0; i < page->objectCount; ++i) {
      const scObject* o = page->objectArray[i];
      if (o->xmin == 110 && o->ymin == 110) {
        EXPECT_EQ(o->objClass == SC_CLASS_SPECK, s.speck);
      } else {
        ++latticeMarks;
        latticeSpecks += o->objClass == SC_CLASS_SPECK ? 1 : 0;
      }
    }
    EXPECT_EQ(latticeSpecks, latticeMarks);
    release(page);
    FreeTPicture(p);
  }
}

TEST_F(NoiseTest, ModeTwoKeepsEverythingElse) {
  BitmapModel m(240, 240);
  for (uint32_t y = 0; y < 120; y += 4)
    for (uint32_t x = 0; x < 120; x += 4) m.set(x, y, 1);
  for (uint32_t y = 150; y < 170; ++y)
    for (uint32_t x = 150; x < 170; ++x) m.set(x, y, 1);
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = 200;
  scPage* page = analyse(p);
  ASSERT_NE(page, nullptr);
  classifyNoise(page, 2);
  for (int32_t i = 0; i < page->objectCount; ++i) {
    const scObject* o = page->objectArray[i];
    EXPECT_EQ(o->objClass, o->xmin == 150 ? 4 : SC_CLASS_SPECK);
  }
  release(page);
  FreeTPicture(p);
}

// Resolution thresholds: at 300 dpi and above the small size and the limits
// grow; a hair 1 pixel wide and 5 long is small below 360 dpi and not from
// dpi / 60 = 6 on.
TEST_F(NoiseTest, SmallSizeFollowsTheResolution) {
  struct Case {
    float dpi;
    int32_t smallSize;
  } cases[] = {{200, 5}, {359, 5}, {360, 6}, {600, 10}, {0, 5}};
  BitmapModel m(100, 100);
  m.set(5, 5, 1);
  for (const Case& c : cases) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = c.dpi;
    scPage* page = analyse(p);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(scSmallSize(), c.smallSize);
    release(page);
    FreeTPicture(p);
  }
}

// Glyph-like marks drawn with strokes 2 to 3 pixels wide: rings, bars,
// hooks; rows of them, a dotted leader, and a patch of impulse noise, dust
// and hair scratches. The specks cover the noise; no glyph or dot is one.
TEST_F(NoiseTest, TextPageKeepsGlyphsAndLeadersAndLosesTheNoisePatch) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    constexpr uint32_t rows = 1000, columns = 1200;
    BitmapModel text(rows, columns), noise(rows, columns);
    std::uniform_int_distribution<int> glyphKind(0, 3), glyphWidth(10, 16), stroke(2, 3);
    auto fill = [&](BitmapModel& b, int x0, int y0, int x1, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) b.set(uint32_t(x), uint32_t(y), 1);
    };
    for (int base = 130; base < 900; base += 50) {
      if (base == 430) {  // a dotted leader instead of text
        for (int x = 100; x < 1100; x += 8) fill(text, x, base - 2, x + 2, base);
        continue;
      }
      for (int x = 100; x + 20 < 1100;) {
        const int w = glyphWidth(rng), s = stroke(rng), h = 22;
        switch (glyphKind(rng)) {
          case 0:  // ring
            fill(text, x, base - h, x + w, base);
            for (int y = base - h + s; y < base - s; ++y)
              for (int xx = x + s; xx < x + w - s; ++xx) text.set(uint32_t(xx), uint32_t(y), 0);
            break;
          case 1:  // upright bar with a foot
            fill(text, x + w / 2 - 1, base - h - 6, x + w / 2 - 1 + s, base);
            fill(text, x, base - s, x + w, base);
            break;
          case 2:  // hook
            fill(text, x, base - h, x + s, base);
            fill(text, x, base - h, x + w, base - h + s);
            fill(text, x + w - s, base - h, x + w, base - h / 2);
            break;
          default:  // cross
            fill(text, x + w / 2 - 1, base - h, x + w / 2 - 1 + s, base);
            fill(text, x, base - h / 2, x + w, base - h / 2 + s);
        }
        x += w + 5 + (glyphKind(rng) == 0 ? 12 : 0);
      }
    }
    // The patch: 300 x 200 pixels over the text's right side.
    std::bernoulli_distribution impulse(0.04);
    std::uniform_int_distribution<int> px(800, 1099), py(600, 799);
    for (int y = 600; y < 800; ++y)
      for (int x = 800; x < 1100; ++x)
        if (impulse(rng)) noise.set(uint32_t(x), uint32_t(y), 1);
    for (int i = 0; i < 60; ++i) {  // dust: plus shapes
      const int x = px(rng), y = py(rng);
      for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        noise.set(uint32_t(x + dx), uint32_t(y + dy), 1);
    }
    std::uniform_int_distribution<int> sx(800, 1079), sy(600, 759);
    for (int i = 0; i < 4; ++i) {  // hair scratches, upright and slanting
      const int x = sx(rng), y = sy(rng);
      for (int d = 0; d < 40; ++d) noise.set(uint32_t(x + (i % 2) * d / 2), uint32_t(y + d), 1);
    }
    // Noise touching a glyph becomes part of it: keep the patch clear of the text.
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x)
        if (noise.get(x, y) != 0)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (text.get(uint32_t(int(x) + dx), uint32_t(int(y) + dy)) != 0) noise.set(x, y, 0);
    BitmapModel page(rows, columns);
    int64_t noisePixels = 0;
    for (size_t i = 0; i < page.pixels.size(); ++i) {
      page.pixels[i] = text.pixels[i] | noise.pixels[i];
      noisePixels += noise.pixels[i];
    }
    TPicture* p = testsupport::pictureFromModel(page);
    p->columnDPI = p->rowDPI = 200;
    scPage* model = analyse(p);
    ASSERT_NE(model, nullptr);
    classifyNoise(model, 1);
    for (int32_t i = 0; i < model->objectCount; ++i)
      if (model->objectArray[i]->objClass == SC_CLASS_SPECK) eraseObject(nullptr, p, model->objectArray[i]);
    release(model);
    const BitmapModel after = testsupport::modelFromPicture(p);
    int64_t textLost = 0, noiseLeft = 0;
    for (size_t i = 0; i < page.pixels.size(); ++i) {
      textLost += text.pixels[i] != 0 && after.pixels[i] == 0 ? 1 : 0;
      noiseLeft += noise.pixels[i] != 0 && after.pixels[i] != 0 ? 1 : 0;
    }
    EXPECT_EQ(textLost, 0);
    // Clumps holding a full 2 x 2 square carry too much ink for a speck; they
    // are left to the row analysis, which keeps only what lies in rows.
    EXPECT_LT(noiseLeft * 7, noisePixels) << noiseLeft << " of " << noisePixels;
    FreeTPicture(p);
  }
}

}  // namespace
