// Despeckle over pages crowded with paragraphs (horizontal and vertical) or
// short labels: rows, regions and columns as the drawing lays them out, specks
// in the gutters erased and the text kept, and the layout and cleaned page
// pinned to what they were before the layout steps were made n log n.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cleantool/pageclean.h"
#include "cleantool/sclayout.h"
#include "cleantool/scrows.h"
#include "cleantool/tests/textpage.h"

namespace {

using testsupport::BitmapModel;

constexpr int kAcross = 4, kDown = 5, kMargin = 60;

class DenseLayout : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
  void TearDown() override {
    freePickPool();
    vrtest::WithMemory::TearDown();
  }
};

struct Drawn {
  BitmapModel text{2850, 2250};
  BitmapModel specked{1, 1};
  int lines = 0;
};

// Single-pixel specks in the gutters between the cells, clear of the text.
const Drawn& drawn() {
  static const Drawn d = [] {
    Drawn r;
    r.lines = textpage::drawParagraphGrid(r.text, kAcross, kDown, kMargin);
    r.specked = r.text;
    const int cw = int(r.text.columns) / kAcross, ch = int(r.text.rows) / kDown;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> along(30, 2800), side(-kMargin / 3, kMargin / 3);
    for (int i = 1; i < kAcross; ++i)
      for (int k = 0; k < 12; ++k) {
        const int y = std::min(along(rng), int(r.text.rows) - 30);
        r.specked.set(uint32_t(i * cw + side(rng)), uint32_t(y), 1);
      }
    for (int i = 1; i < kDown; ++i)
      for (int k = 0; k < 12; ++k) {
        const int x = std::min(along(rng), int(r.text.columns) - 30);
        r.specked.set(uint32_t(x), uint32_t(i * ch + side(rng)), 1);
      }
    return r;
  }();
  return d;
}

uint64_t mix(uint64_t h, int64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ uint64_t((v >> (8 * i)) & 0xff)) * 1099511628211ull;
  return h;
}

TEST_F(DenseLayout, EveryLineIsARowAndEveryParagraphARegionInOneOrder) {
  const Drawn& d = drawn();
  TPicture* picture = textpage::picture(d.specked, 300);
  ASSERT_NE(picture, nullptr);
  {
    textpage::Page tp(picture);
    scPage& page = tp.page;
    ASSERT_EQ(findPictures(&page), 1);
    ASSERT_EQ(detectRows(&page), 1);
    EXPECT_EQ(page.rowCount, d.lines);
    ASSERT_EQ(buildRegions(&page), 1);
    EXPECT_EQ(page.regionCount, kAcross * kDown);
    ASSERT_EQ(buildColumns(&page), 1);
    uint64_t h = 14695981039346656037ull;
    int32_t regions = 0;
    for (const scColumn* c = page.columns; c != nullptr; c = c->next) {
      h = mix(h, c->xmin), h = mix(h, c->ymin), h = mix(h, c->xmax), h = mix(h, c->ymax);
      for (const scRegion* g = c->regions; g != nullptr; g = g->next, ++regions) {
        if (g->next != nullptr) {
          EXPECT_LT(g->ymax, g->next->ymin);  // top to bottom
        }
        for (const scRow* r = g->rows; r != nullptr; r = r->next) {
          h = mix(h, r->xmin), h = mix(h, r->ymin), h = mix(h, r->xmax), h = mix(h, r->ymax);
          h = mix(h, r->horizontal), h = mix(h, r->memberCount);
        }
      }
    }
    EXPECT_EQ(regions, kAcross * kDown);
    // Recorded from the quadratic selection of rows, areas and regions.
    EXPECT_EQ(page.columnCount, 9);
    EXPECT_EQ(h, 6147417159271033437u);
  }
  FreeTPicture(picture);
}

TEST_F(DenseLayout, DespeckleErasesTheGutterSpecksAndKeepsEveryGlyph) {
  const Drawn& d = drawn();
  TPicture* picture = textpage::picture(d.specked, 300);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(Despeckle(picture, nullptr, 0), picture);
  const BitmapModel after = testsupport::modelFromPicture(picture);
  FreeTPicture(picture);
  int64_t lost = 0, left = 0;
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < after.pixels.size(); ++i) {
    lost += d.text.pixels[i] != 0 && after.pixels[i] == 0 ? 1 : 0;
    left += d.text.pixels[i] == 0 && after.pixels[i] != 0 ? 1 : 0;
    if (after.pixels[i] != 0) h = mix(h, int64_t(i));
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(left, 0);
  // Recorded from the quadratic selection of rows, areas and regions.
  EXPECT_EQ(h, 4595046060848545318u);
}

// Short labels crowding a drawing: as many rows, regions and columns as labels.
TEST_F(DenseLayout, CrowdedLabelsKeepTheirLayoutAndTheirInk) {
  BitmapModel m(1500, 1200);
  const int labels = textpage::drawLabelGrid(m, 100, 70);
  TPicture* picture = textpage::picture(m, 300);
  ASSERT_NE(picture, nullptr);
  uint64_t h = 14695981039346656037ull;
  {
    textpage::Page tp(picture);
    scPage& page = tp.page;
    ASSERT_EQ(findPictures(&page), 1);
    ASSERT_EQ(detectRows(&page), 1);
    ASSERT_EQ(buildRegions(&page), 1);
    ASSERT_EQ(buildColumns(&page), 1);
    EXPECT_EQ(page.rowCount, labels);
    for (const scColumn* c = page.columns; c != nullptr; c = c->next)
      for (const scRegion* g = c->regions; g != nullptr; g = g->next)
        for (const scRow* r = g->rows; r != nullptr; r = r->next) h = mix(mix(h, r->xmin), r->ymin);
    EXPECT_EQ(page.regionCount, labels);
    EXPECT_EQ(page.columnCount, labels);
  }
  ASSERT_EQ(Despeckle(picture, nullptr, 0), picture);
  const BitmapModel after = testsupport::modelFromPicture(picture);
  FreeTPicture(picture);
  EXPECT_TRUE(after == m);
  // Recorded from the quadratic selection of rows, areas and regions.
  EXPECT_EQ(h, 11207595278931590488u);
}

// Paragraphs on the left three fifths and labels beside them: the text
// margins leave every label row outside the active area, each judged against
// the rows inside; the labels not lined up with a text row go.
TEST_F(DenseLayout, LabelsBesideTheTextAreJudgedAgainstTheRowsInside) {
  BitmapModel m(2339, 1654);
  const uint32_t split = m.columns * 3 / 5;
  BitmapModel text(m.rows, split), labels(m.rows, m.columns - split);
  textpage::drawParagraphGrid(text, 2, 4, kMargin);
  textpage::drawLabelGrid(labels, 100, 70);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, x < split ? text.get(x, y) : labels.get(x - split, y));
  TPicture* picture = textpage::picture(m, 200);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(Despeckle(picture, nullptr, 0), picture);
  const BitmapModel after = testsupport::modelFromPicture(picture);
  FreeTPicture(picture);
  int64_t lost = 0, left = 0;
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < after.pixels.size(); ++i) {
    lost += m.pixels[i] != 0 && after.pixels[i] == 0 ? 1 : 0;
    left += m.pixels[i] == 0 && after.pixels[i] != 0 ? 1 : 0;
    if (after.pixels[i] != 0) h = mix(h, int64_t(i));
  }
  EXPECT_GT(lost, 0);
  EXPECT_EQ(left, 0);
  // Recorded from the scan of every row for every row outside.
  EXPECT_EQ(h, 1130991872715022130u);
}

}  // namespace
