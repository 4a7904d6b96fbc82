// The despeckle driver: what each flag does to the deskew, the selection
// picture and the removal, the transposed analysis of landscape pages, the
// active area, and failures that must leave the page and the caller's memory.
#include "cleantool/pageclean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <utility>

#include "cleantool/deskew.h"
#include "cleantool/tests/skewpage.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"

namespace {

using testsupport::BitmapModel;

constexpr double kDegree = std::numbers::pi / 180;

class DespeckleTest : public vrtest::WithMemory {
 protected:
  static TPicture* picture(const BitmapModel& m, float dpi = 200) {
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = dpi;
    return p;
  }
  testsupport::ScratchHeap heap;
};

// Text rows with a few isolated dots scattered between them.
BitmapModel textPage(uint32_t rows, uint32_t columns, double angle, unsigned seed) {
  BitmapModel m = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, seed, 100), angle);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<uint32_t> x(5, columns - 6), y(5, rows - 6);
  for (int i = 0; i < 40; ++i) m.set(x(rng), y(rng), 1);
  return m;
}

TEST_F(DespeckleTest, NullPictureGivesNothing) {
  TPicture* selection = picture(BitmapModel(10, 10));
  EXPECT_EQ(Despeckle(nullptr, selection, 0), nullptr);
  FreeTPicture(selection);
}

// A page lower than the levels' and row masks' reductions is cleaned, not
// refused as a shortage of memory.
TEST_F(DespeckleTest, PagesOfAFewRowsAreCleaned) {
  for (const uint32_t rows : {2u, 3u, 6u, 7u}) {
    SCOPED_TRACE(rows);
    BitmapModel m(rows, 60);
    for (uint32_t y = 0; y + 1 < rows; ++y)
      for (uint32_t x : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 20u, 21u, 22u, 23u, 24u, 25u, 26u}) m.set(x, y, 1);
    TPicture* p = picture(m);
    rastLastError = RAST_OK;
    EXPECT_EQ(Despeckle(p, nullptr, 0), p);
    EXPECT_EQ(rastLastError, RAST_OK);
    FreeTPicture(p);
  }
}

// A page of one row or one column is left as it is, with success: the
// selection still receives the page (it used to fail as out of memory).
TEST_F(DespeckleTest, PagesOfOneRowOrColumnStayAsTheyAre) {
  for (const auto& [rows, columns] : {std::pair(1u, 60u), std::pair(60u, 1u), std::pair(1u, 1u)}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    BitmapModel m(rows, columns);
    for (uint32_t k = 0; k < std::max(rows, columns); k += 3) m.set(rows == 1 ? k : 0, rows == 1 ? 0 : k, 1);
    for (int32_t flags : {0, 1, 8, 16}) {
      TPicture* p = picture(m);
      TPicture* selection = picture(BitmapModel(rows, columns));
      rastLastError = RAST_OK;
      EXPECT_EQ(Despeckle(p, selection, flags), p) << flags;
      EXPECT_EQ(rastLastError, RAST_OK) << flags;
      EXPECT_TRUE(testsupport::modelFromPicture(p) == m) << flags;
      EXPECT_TRUE(testsupport::modelFromPicture(selection) == m) << flags;
      FreeTPicture(p);
      FreeTPicture(selection);
    }
  }
}

// Text selection reads the page as it lies: the selection copy is the page
// unturned, with text only added or not.
TEST_F(DespeckleTest, TextSelectionNeverTurnsThePage) {
  const BitmapModel m = textPage(1000, 1100, 3 * kDegree, 4);
  for (int32_t flags : {8, 8 | 16}) {
    SCOPED_TRACE(flags);
    TPicture* p = picture(m);
    TPicture* selection = picture(BitmapModel(1000, 1100));
    EXPECT_EQ(Despeckle(p, selection, flags), p);
    EXPECT_TRUE(testsupport::modelFromPicture(selection) == m);
    EXPECT_EQ(p->rows, 1000u);
    FreeTPicture(p);
    FreeTPicture(selection);
  }
}

// Text only straightens the page first: the selection holds the page as the
// deskew leaves it.
TEST_F(DespeckleTest, TextOnlyDeskewsFirst) {
  const BitmapModel m = textPage(1000, 1100, -2 * kDegree, 6);
  TPicture* expected = picture(m);
  double angle = 0;
  Deskew(expected, &angle);
  ASSERT_NEAR(angle, -2 * kDegree, 0.003);
  TPicture* p = picture(m);
  TPicture* selection = picture(BitmapModel(1000, 1100));
  EXPECT_EQ(Despeckle(p, selection, 16), p);
  EXPECT_TRUE(testsupport::modelFromPicture(selection) == testsupport::modelFromPicture(expected));
  FreeTPicture(expected);
  FreeTPicture(p);
  FreeTPicture(selection);
}

TEST_F(DespeckleTest, SelectionReceivesThePageBeforeCleaning) {
  const BitmapModel m = textPage(800, 900, 0, 9);
  TPicture* p = picture(m);
  BitmapModel stale(800, 900);
  stale.set(3, 3, 1);
  TPicture* staleSelection = picture(stale);
  Despeckle(p, staleSelection, 0);
  EXPECT_TRUE(testsupport::modelFromPicture(staleSelection) == m);
  FreeTPicture(p);
  FreeTPicture(staleSelection);
}

// Every flag cleans the same with or without a selection picture.
TEST_F(DespeckleTest, WithoutASelectionTheSameCleaningHappens) {
  const BitmapModel m = textPage(800, 900, 0, 12);
  for (int32_t flags : {0, 1, 2, 4, 8, 16}) {
    SCOPED_TRACE(flags);
    TPicture* a = picture(m);
    TPicture* b = picture(m);
    TPicture* selection = picture(BitmapModel(800, 900));
    Despeckle(a, selection, flags);
    Despeckle(b, nullptr, flags);
    EXPECT_TRUE(testsupport::modelFromPicture(a) == testsupport::modelFromPicture(b));
    FreeTPicture(a);
    FreeTPicture(b);
    FreeTPicture(selection);
  }
}

// 12 x 9 inches at 200 dpi: size class 1, analysed upright, handed back as
// it came.
TEST_F(DespeckleTest, LandscapePagesAreAnalysedTransposed) {
  constexpr uint32_t rows = 1800, columns = 2400;
  const BitmapModel m = textPage(rows, columns, 0, 15);
  TPicture* p = picture(m);
  scPage* page = createPage(p, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->sizeClass, 1);
  EXPECT_EQ(page->transposed, 1);
  EXPECT_EQ(page->width, int32_t(rows));
  EXPECT_EQ(page->height, int32_t(columns));
  EXPECT_EQ(p->rows, columns);
  freePage(page);
  EXPECT_EQ(p->rows, rows);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
  ASSERT_EQ(VYR_initOGMMPool(), 1);
  // The object pass has the whole picture as its active area and erases
  // nothing; keeping inside the text margins takes only the lone dots the
  // margins leave outside.
  for (int32_t flags : {4, 2}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(Despeckle(p, nullptr, flags), p);
    EXPECT_EQ(p->rows, rows);
    EXPECT_EQ(p->columns, columns);
    const BitmapModel after = testsupport::modelFromPicture(p);
    if (flags == 4) {
      EXPECT_TRUE(after == m);
      continue;
    }
    int removed = 0;
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x) {
        if (after.get(x, y) == m.get(x, y)) continue;
        ++removed;
        ASSERT_EQ(m.get(x, y), 1);
        for (uint32_t v = y - 1; v <= y + 1; ++v)
          for (uint32_t u = x - 1; u <= x + 1; ++u)
            if (u != x || v != y) {
              ASSERT_EQ(m.get(u, v), 0) << x << "," << y;
            }
      }
    EXPECT_GT(removed, 0);
  }
  FreeTPicture(p);
}

TEST_F(DespeckleTest, SizeClassesFollowTheLongerSide) {
  struct Case {
    uint32_t rows, columns;
    float dpi;
    int32_t sizeClass, dpiSeen;
  } cases[] = {
      {1999, 1700, 200, 0, 200},  // 9 whole inches: up to 9 is class 0
      {2000, 1700, 200, 1, 200},
      {3199, 1700, 200, 1, 200},  // 15 whole inches
      {3200, 1700, 200, 2, 200},
      {2099, 1100, 100, 2, 100},  // 20 is not above 20
      {2100, 1100, 100, 3, 100},
      {2000, 1000, 0, 1, 200},    // no resolution: 200 dpi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " at " << c.dpi);
    BitmapModel m(c.rows, c.columns);
    m.set(10, 10, 1);
    TPicture* p = picture(m, c.dpi);
    scPage* page = createPage(p, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->sizeClass, c.sizeClass);
    EXPECT_EQ(page->dpi, c.dpiSeen);
    EXPECT_EQ(page->transposed, 0);
    freePage(page);
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    FreeTPicture(p);
  }
}

// The page's thresholds from its resolution, strict noise raising the
// minimum size unless the object pass is chosen.
TEST_F(DespeckleTest, ThresholdsComeFromTheResolution) {
  struct Case {
    float dpi;
    int32_t flags, minSize, smoothWidth, bigSize, strict;
  } cases[] = {
      {200, 0, 6, 2, 150, 0}, {300, 0, 10, 3, 225, 0}, {100, 0, 5, 2, 75, 0},
      {200, 1, 10, 2, 150, 1}, {400, 1, 13, 4, 300, 1}, {200, 1 | 4, 6, 2, 150, 0},
  };
  BitmapModel m(300, 300);
  m.set(10, 10, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " flags " << c.flags);
    TPicture* p = picture(m, c.dpi);
    scPage* page = createPage(p, c.flags);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->minSize, c.minSize);
    EXPECT_EQ(page->smoothWidth, c.smoothWidth);
    EXPECT_EQ(page->bigSize, c.bigSize);
    EXPECT_EQ(page->strictNoise, c.strict);
    EXPECT_EQ(page->histogramSize, int32_t(c.dpi));
    EXPECT_EQ(page->mpRatioLimit, 75);
    EXPECT_EQ(page->chainCapacity, 300 / 8);
    EXPECT_EQ(scKeepInside(), (c.flags & 4) != 0);
    freePage(page);
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    FreeTPicture(p);
  }
}

// Keep inside: an unjudged speck inside the active area stays, one outside
// it goes; without the flag both go.
TEST_F(DespeckleTest, KeepInsideSparesTheActiveArea) {
  BitmapModel m(400, 400);
  for (uint32_t y = 100; y < 103; ++y)
    for (uint32_t x = 100; x < 103; ++x) m.set(x, y, 1), m.set(x + 250, y + 250, 1);
  for (int32_t flags : {0, 2}) {
    SCOPED_TRACE(flags);
    TPicture* p = picture(m);
    scPage* page = createPage(p, flags);
    ASSERT_NE(page, nullptr);
    page->xmin = page->ymin = 50;
    page->xmax = page->ymax = 300;
    EXPECT_EQ(analyzePage(page, p, 1), 1);
    freePage(page);
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    const BitmapModel after = testsupport::modelFromPicture(p);
    EXPECT_EQ(after.get(101, 101), flags == 2 ? 1 : 0);
    EXPECT_EQ(after.get(351, 351), 0);
    FreeTPicture(p);
  }
}

// The object pass keeps everything inside the active area, which without a
// page outline is the whole page.
TEST_F(DespeckleTest, ObjectPassWithoutAnOutlineErasesNothing) {
  const BitmapModel m = textPage(800, 900, 0, 21);
  TPicture* p = picture(m);
  EXPECT_EQ(Despeckle(p, nullptr, 4), p);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
  FreeTPicture(p);
}

// Kept classes stay; 0, 2 and 64 go, a one-pixel-thin one by its box rows,
// and a transposed record is read in page coordinates.
TEST_F(DespeckleTest, RemovalErasesTheNoiseClasses) {
  BitmapModel m(300, 300);
  for (uint32_t y = 20; y < 60; ++y) m.set(40, y, 1);           // upright hair
  for (uint32_t x = 80; x < 120; ++x) m.set(x, 30, 1);          // level hair
  for (uint32_t y = 100; y < 110; ++y)
    for (uint32_t x = 100; x < 110; ++x) m.set(x, y, 1), m.set(x + 50, y, 1), m.set(x + 100, y, 1);
  m.set(41, 70, 1);  // a dot under the upright hair's box, its own object
  TPicture* p = picture(m);
  scPage* page = createPage(p, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->objectCount, 6);
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    if (o->xmin == 40) o->objClass = 64;
    if (o->ymin == 30) o->objClass = 2, transposeObject(o);
    if (o->xmin == 100) o->objClass = 4;
    if (o->xmin == 150) o->objClass = 66;
    if (o->xmin == 200) o->objClass = 16;
    if (o->xmin == 41) o->objClass = 8;
  }
  EXPECT_EQ(analyzePage(page, p, 1), 1);
  freePage(page);
  BitmapModel expected = m;
  for (uint32_t y = 20; y < 60; ++y) expected.set(40, y, 0);
  for (uint32_t x = 80; x < 120; ++x) expected.set(x, 30, 0);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == expected);
  FreeTPicture(p);
}

// Row members are the text: selection erases them, text only keeps them.
TEST_F(DespeckleTest, TextModesWorkOnRowMembers) {
  BitmapModel m(200, 300);
  for (uint32_t x : {20u, 60u, 100u})
    for (uint32_t y = 50; y < 70; ++y)
      for (uint32_t d = 0; d < 12; ++d) m.set(x + d, y, 1);
  for (uint32_t y = 150; y < 160; ++y) m.set(250, y, 1);
  for (int32_t flags : {8, 16}) {
    SCOPED_TRACE(flags);
    TPicture* p = picture(m);
    scPage* page = createPage(p, flags);
    ASSERT_NE(page, nullptr);
    scRow row{};
    for (int32_t i = page->objectCount - 1; i >= 0; --i) {
      scObject* o = page->objectArray[i];
      if (o->ymin != 50) continue;
      o->next = row.members;
      row.members = o;
      if (o->xmin == 60) transposeObject(o);  // a member of a vertical row
    }
    page->rows = &row;
    selectTextObjects(page);
    page->rows = nullptr;
    freePage(page);
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    const BitmapModel after = testsupport::modelFromPicture(p);
    for (uint32_t x : {25u, 65u, 105u}) EXPECT_EQ(after.get(x, 60), flags == 16 ? 1 : 0);
    EXPECT_EQ(after.get(250, 155), flags == 16 ? 0 : 1);
    FreeTPicture(p);
  }
}

// A page model built on the objects the deskew kept cleans the page as one
// that grabs the page itself, for each way of cleaning.
TEST_F(DespeckleTest, KeptObjectsCleanAsAFreshGrab) {
  BitmapModel m = textPage(600, 600, 0, 31);
  for (uint32_t y = 450; y < 540; y += 3)
    for (uint32_t x = 40; x < 130; x += 3) m.set(x, y, 1);
  for (int32_t flags : {0, 1, 2, 4, 16}) {
    SCOPED_TRACE(flags);
    auto clean = [&](bool keep) {
      TPicture* p = picture(m);
      scLevel* kept = nullptr;
      double a = 1;
      if (keep) {
        DeskewKeepingObjects(p, &a, &kept);
        EXPECT_EQ(a, 0.0);
        EXPECT_NE(kept, nullptr);
      }
      scPage* page = createPage(p, flags, kept);
      EXPECT_NE(page, nullptr);
      if (page != nullptr) {
        EXPECT_EQ(page->levels == kept, keep);
        EXPECT_EQ(analyzePage(page, p, 1), 1);
        freePage(page);
      }
      EXPECT_EQ(VYR_initOGMMPool(), 1);
      const BitmapModel out = testsupport::modelFromPicture(p);
      FreeTPicture(p);
      return out;
    };
    const BitmapModel fresh = clean(false);
    EXPECT_TRUE(clean(true) == fresh);
    if (flags == 0) {
      EXPECT_FALSE(fresh == m);
    }
  }
}

// Every allocation of a page model built on kept objects failed in turn: the
// model comes whole or not at all, and the kept objects go either way.
TEST_F(DespeckleTest, KeptObjectsGoWithAFailedModel) {
  const BitmapModel m = textPage(500, 600, 0, 30);
  for (int32_t flags : {0, 4}) {
    SCOPED_TRACE(flags);
    TPicture* p = picture(m);
    const size_t inUse = HeapBytesInUse(rastHeap);
    auto kept = [&] {
      scLevel* levels = nullptr;
      double a = 0;
      DeskewKeepingObjects(p, &a, &levels);
      EXPECT_NE(levels, nullptr);
      return levels;
    };
    scLevel* levels = kept();
    heapFailAt(0);
    scPage* page = createPage(p, flags, levels);
    const long count = heapAllocationCount();
    ASSERT_NE(page, nullptr);
    const int32_t objects = page->objectCount;
    freePage(page);
    ASSERT_GT(count, 3);
    for (long n = 1; n <= count; ++n) {
      SCOPED_TRACE(n);
      ASSERT_EQ(VYR_initOGMMPool(), 1);
      levels = kept();
      heapFailAt(n);
      page = createPage(p, flags, levels);
      heapFailAt(0);
      if (page != nullptr) {
        EXPECT_EQ(page->levels, levels);
        EXPECT_EQ(page->objectCount, objects);
        EXPECT_EQ(page->levels->next != nullptr, flags == 0);
      }
      freePage(page);
      EXPECT_EQ(HeapBytesInUse(rastHeap), inUse);
      EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
    }
    ASSERT_EQ(VYR_initOGMMPool(), 1);
    FreeTPicture(p);
  }
}

// The caller's scratch heap, object memory and error handler come back as
// they were, and what it allocated stays valid; every allocation of a run
// failed in turn leaves the page either cleaned as without failure or as it
// was.
TEST_F(DespeckleTest, FailuresLeaveThePageAndTheCallersMemory) {
  BitmapModel m = textPage(500, 600, 0, 30);
  for (uint32_t y = 400; y < 480; y += 3)  // a patch of speckle for the noise step
    for (uint32_t x = 20; x < 100; x += 3) m.set(x, y, 1);
  vrtest::RecordReports record;
  auto* held = static_cast<unsigned char*>(ogmmAlloc(200));
  auto* scratch = static_cast<unsigned char*>(heap_alloc(64));
  ASSERT_TRUE(held && scratch);
  std::memset(held, 0xA5, 200);
  std::memset(scratch, 0x3C, 64);
  const HeapHandle callerScratch = rastHeap;
  const int blocks = ogmmBlockCount();
  auto check = [&] {
    EXPECT_EQ(rastHeap, callerScratch);
    EXPECT_TRUE(ogmmReady());
    EXPECT_EQ(ogmmBlockCount(), blocks);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(held[i], 0xA5);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(scratch[i], 0x3C);
    EXPECT_EQ(vrSetErrorHandler(vrtest::recordingHandler), vrtest::recordingHandler);
  };
  for (int32_t flags : {0, 8}) {
    SCOPED_TRACE(flags);
    BitmapModel cleaned(1, 1);
    long count;
    {
      TPicture* p = picture(m);
      heapFailAt(0);
      Despeckle(p, nullptr, flags);
      count = heapAllocationCount();
      cleaned = testsupport::modelFromPicture(p);
      FreeTPicture(p);
      check();
    }
    ASSERT_GT(count, 10);
    const long step = count > 300 ? count / 300 : 1;
    for (long n = 1; n <= count; n += step) {
      SCOPED_TRACE(n);
      TPicture* p = picture(m);
      TPicture* selection = picture(BitmapModel(500, 600));
      rastLastError = RAST_OK;
      heapFailAt(n);
      EXPECT_EQ(Despeckle(p, selection, flags), p);
      heapFailAt(0);
      // A failure is said in the last-error word and leaves the page as it
      // was; a success is the whole cleaning.
      const BitmapModel after = testsupport::modelFromPicture(p);
      const BitmapModel kept = testsupport::modelFromPicture(selection);
      if (rastLastError == RAST_OK) {
        EXPECT_TRUE(after == cleaned);
        EXPECT_TRUE(kept == m);
      } else {
        EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
        EXPECT_TRUE(after == m);
        EXPECT_TRUE(kept == BitmapModel(500, 600));
      }
      FreeTPicture(p);
      FreeTPicture(selection);
      check();
    }
  }
}

}  // namespace
