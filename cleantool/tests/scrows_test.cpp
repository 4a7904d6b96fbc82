// Text-row detection on pages drawn from exact glyph geometry: rows with their
// character heights, top and base lines, in both directions, and the
// degenerate pages.
#include "cleantool/scrows.h"

#include <algorithm>
#include <vector>

#include "cleantool/tests/textpage.h"

namespace {

using testsupport::BitmapModel;
using textpage::Pen;

// Checks detectRows against text whose geometry is known to the pixel. A test draws glyphs through
// a Pen, wraps the picture in a textpage::Page, runs detectRows and then reads the rows, their
// members and the object classes from the page. The Page does not take over the picture, so keep
// records it and TearDown frees it, after the Page local to the test body is gone.
class Rows : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
  void TearDown() override {
    for (TPicture* p : pictures) FreeTPicture(p);
    freePickPool();
    vrtest::WithMemory::TearDown();
  }
  TPicture* keep(TPicture* p) {
    pictures.push_back(p);
    return p;
  }
  std::vector<TPicture*> pictures;
};

// The row whose band holds the across coordinate, or null.
const scRow* rowAt(const scPage& page, int across, int along) {
  // Row boxes are in reading coordinates: for a vertical row ymin and ymax are page columns, so
  // one lookup serves both directions.
  for (const scRow* r = page.rows; r != nullptr; r = r->next)
    if (r->ymin <= across && across <= r->ymax && r->xmin <= along && along <= r->xmax) return r;
  return nullptr;
}

int members(const scRow* r) {
  int n = 0;
  for (const scObject* m = r->members; m != nullptr; m = m->next) ++n;
  return n;
}

TEST_F(Rows, HorizontalAndVerticalRowsHaveTheirLines) {
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    // The sides of the page are exchanged along with the Pen's axes, so both directions hold the
    // same text.
    BitmapModel m(vertical ? 1200 : 700, vertical ? 700 : 1200);
    const std::vector<int> bases = textpage::drawParagraph(Pen{m, vertical}, 100, 1100, 120, 8);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    scPage& page = tp.page;
    ASSERT_NE(page.levels, nullptr);
    ASSERT_EQ(detectRows(&page), 1);
    EXPECT_EQ(page.charSize, textpage::kXHeight);
    ASSERT_EQ(page.rowCount, int32_t(bases.size()));
    ASSERT_NE(page.rowArray, nullptr);
    EXPECT_EQ(page.rowArray[0], page.rows);
    for (int base : bases) {
      SCOPED_TRACE(base);
      const scRow* r = rowAt(page, base - 5, 300);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->horizontal, vertical ? 0 : 1);
      EXPECT_EQ(r->transposed, vertical ? 1 : 0);
      EXPECT_NEAR(r->charHeight, textpage::kXHeight, 1);
      // The x-height counts both of its end lines: for base 120 the top line is 120 - 20 + 1 =
      // 101.
      EXPECT_NEAR(r->topLine, base - textpage::kXHeight + 1, 1);
      EXPECT_NEAR(r->baseLine, base, 1);
      EXPECT_LE(r->xmin, 100);
      // Lines break where the next word might pass 1100, so the right end varies and only a lower
      // bound is checked.
      EXPECT_GE(r->xmax, 950);
      EXPECT_EQ(members(r), r->memberCount);
      for (const scObject* o = r->members; o != nullptr; o = o->next) {
        EXPECT_EQ(o->objClass, 4);
        EXPECT_EQ(o->transposed, vertical ? 1 : 0);
      }
    }
    // Every character-sized glyph part is a member of its row (a dot met
    // before the band reaches its height waits for the row's completion).
    for (int32_t i = 0; i < page.objectCount; ++i) {
      const scObject* o = page.objectArray[i];
      if (o->height >= page.minSize || o->width >= page.minSize) {
        EXPECT_EQ(o->objClass, 4);
      }
    }
  }
}

TEST_F(Rows, CharacterSizeIsHeldAtTwenty) {
  BitmapModel m(600, 1200);
  Pen pen{m};
  // The rings are 26 high, yet the size is expected to stop at 20, with bounds 3 to either side.
  // Bases run 100, 160 and on to 460, which makes seven rows.
  for (int base = 100; base < 500; base += 60)
    for (int x = 100; x < 1000; x += 24) pen.ring(x, base - 25, x + 15, base);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  ASSERT_EQ(detectRows(&tp.page), 1);
  EXPECT_EQ(tp.page.charSize, 20);
  EXPECT_EQ(tp.page.charMin, 17);
  EXPECT_EQ(tp.page.charMax, 23);
  EXPECT_EQ(tp.page.rowCount, 7);
}

TEST_F(Rows, ATallRuleMetWhileChainingIsAGraphic) {
  BitmapModel m(700, 1200);
  Pen pen{m};
  const int x = textpage::drawLine(pen, 100, 300, "oolo ooo lool oo");
  // x already lies past the gap after the last ring, so 15 white columns separate that ring from
  // the rule. The rule is 316 rows high against 28 for the tallest glyph, so the limit of 100
  // below tells them apart.
  pen.box(x + 10, 285, x + 13, 600);  // a rule from the row's band down, well within reach
  textpage::Page tp(keep(textpage::picture(m, 300)));
  ASSERT_EQ(detectRows(&tp.page), 1);
  ASSERT_EQ(tp.page.rowCount, 1);
  for (int32_t i = 0; i < tp.page.objectCount; ++i) {
    const scObject* o = tp.page.objectArray[i];
    EXPECT_EQ(o->objClass, o->height > 100 ? 16 : 4) << o->xmin;
  }
}

TEST_F(Rows, DegeneratePagesGiveNoRowsWithoutFault) {
  struct Case {
    const char* name;
    void (*draw)(Pen&);
    int rows;
  };
  const Case cases[] = {
      {"empty", [](Pen&) {}, 0},
      {"one speck", [](Pen& p) { p.box(300, 300, 301, 301); }, 0},
      {"specks only", [](Pen& p) { for (int x = 50; x < 1100; x += 37) p.box(x, (x * 7) % 600, x + 2, (x * 7) % 600 + 2); }, 0},
      {"one glyph", [](Pen& p) { p.ring(500, 300, 513, 319); }, 1},
      {"one large blot", [](Pen& p) { p.box(100, 100, 900, 500); }, 0},
      {"one row", [](Pen& p) { textpage::drawLine(p, 100, 300, "oolo pi. lool"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapModel m(700, 1200);
    Pen pen{m};
    c.draw(pen);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    // A return of 1 means the detection ran through, even where no row is found; only rowCount
    // tells whether there is text.
    ASSERT_EQ(detectRows(&tp.page), 1);
    EXPECT_EQ(tp.page.rowCount, c.rows);
    EXPECT_GE(tp.page.charSize, tp.page.minSize);
  }
}

// Pages below one pixel of the row masks' reduction, with character-sized
// objects on them, are no memory failure.
TEST_F(Rows, PagesBelowOneReducedPixelGiveNoRows) {
  struct Case {
    uint32_t rows, columns;
    double dpi;
  };
  for (const Case& c : {Case{7, 80, 300}, Case{80, 7, 300}, Case{15, 120, 600}}) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " at " << c.dpi);
    BitmapModel m(c.rows, c.columns);
    Pen{m}.box(1, 1, std::min<int>(int(c.columns) - 2, 30), std::min<int>(int(c.rows) - 2, 30));
    textpage::Page tp(keep(textpage::picture(m, c.dpi)));
    // Makes sure that the detection has an object to work on; otherwise this would only repeat the
    // blank page.
    ASSERT_GT(tp.page.objectCount, 0);
    EXPECT_EQ(detectRows(&tp.page), 1);
    EXPECT_EQ(tp.page.rowCount, 0);
  }
}

TEST_F(Rows, EveryMemoryFailureIsReported) {
  BitmapModel m(700, 1200);
  textpage::drawParagraph(Pen{m}, 100, 1100, 120, 3);
  TPicture* p = keep(textpage::picture(m, 300));
  long needed;
  {
    textpage::Page tp(p);
    heapFailAt(0);
    ASSERT_EQ(detectRows(&tp.page), 1);
    needed = heapAllocationCount();
  }
  // Every failure is told: a row silently lost would leave its text to the
  // removal of the unclassified.
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    textpage::Page tp(p);
    // The Page is built before the failure is set, so only allocations inside detectRows are hit,
    // the same ones that were counted above.
    heapFailAt(n);
    const int result = detectRows(&tp.page);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_EQ(result, seen ? 0 : 1);
  }
}

}  // namespace
