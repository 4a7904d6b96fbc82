// Text-row cleaning on drawn, speckled text: specks inside rows go while
// periods, commas and i-dots stay; the speck density around a row; the
// thresholds that decide.
#include "cleantool/rowclean.h"

#include <random>
#include <string>
#include <vector>

#include "cleantool/pageclean.h"
#include "cleantool/sclayout.h"
#include "cleantool/scrows.h"
#include "cleantool/tests/textpage.h"

namespace {

using testsupport::BitmapModel;
using textpage::Pen;

class RowCleaning : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
  // Tests hand their pictures to keep() so that they are freed here even when an ASSERT leaves the
  // test early. By then the test's local textpage::Page is gone. The pool and the base class
  // follow, and the heap member outlives them all.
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

// Whether a box, grown by a pixel of clearance, touches no ink.
bool clear(const BitmapModel& m, int x0, int y0, int x1, int y1) {
  // Looks two pixels beyond the box on each side, so a new speck cannot join a glyph or another
  // speck into one object. A box too close to the page edge is refused as well; the tests for
  // negative values must come before the casts to unsigned.
  for (int y = y0 - 2; y <= y1 + 2; ++y)
    for (int x = x0 - 2; x <= x1 + 2; ++x)
      if (x < 0 || y < 0 || uint32_t(x) >= m.columns || uint32_t(y) >= m.rows || m.get(uint32_t(x), uint32_t(y))) return false;
  return true;
}

struct Speck {
  int x, y, size;
};

// Specks of one or two pixels in the rows' bands and in the gaps between rows.
std::vector<Speck> sprinkle(BitmapModel& m, const std::vector<int>& bases, unsigned seed, int inRow, int between) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> x(110, 1050), size(1, 2);
  std::vector<Speck> specks;
  for (int base : bases) {
    std::uniform_int_distribution<int> band(base - 17, base - 3), gap(base + 12, base + 20);
    // k moves on only when a speck was placed, so each base line gets exactly inRow + between
    // specks, the first inRow of them in the band. The loop ends only once they all fit, so ask
    // for no more than the free space can hold.
    for (int k = 0; k < inRow + between;) {
      // Braced initialisers are evaluated left to right, which fixes the order of the draws, so a
      // seed gives the same specks on each run.
      const Speck s{x(rng), k < inRow ? band(rng) : gap(rng), size(rng)};
      if (!clear(m, s.x, s.y, s.x + s.size - 1, s.y + s.size - 1)) continue;
      Pen{m}.box(s.x, s.y, s.x + s.size - 1, s.y + s.size - 1);
      specks.push_back(s);
      ++k;
    }
  }
  return specks;
}

// The smallest object whose box holds the point (a speck may sit in a ring's hole).
const scObject* objectAt(const scPage& page, int x, int y) {
  const scObject* best = nullptr;
  for (int32_t i = 0; i < page.objectCount; ++i) {
    const scObject* o = page.objectArray[i];
    if (o->xmin <= x && x <= o->xmax && o->ymin <= y && y <= o->ymax && (best == nullptr || o->mass < best->mass))
      best = o;
  }
  return best;
}

// Compares pointers along the member lists. A cleaned object stays in objectArray but leaves its
// row's list, so this is how the tests see a removal.
bool isMember(const scPage& page, const scObject* o) {
  for (int32_t i = 0; i < page.rowCount; ++i)
    for (const scObject* m = page.rowArray[i]->members; m != nullptr; m = m->next)
      if (m == o) return true;
  return false;
}

void analyse(scPage& page) {
  ASSERT_EQ(detectRows(&page), 1);
  ASSERT_EQ(buildRegions(&page), 1);
}

// Cleaning goes region by region, so analyse() must have run on the page first.
void cleanAll(scPage& page, int32_t isEnglish, int32_t isUpsidedown) {
  for (scRegion* g = page.regions; g != nullptr; g = g->next) cleanRegionRows(&page, g, isEnglish, isUpsidedown);
}

TEST_F(RowCleaning, SpecksInSpeckledRowsGoAndPunctuationStays) {
  BitmapModel m(700, 1200);
  const std::vector<int> bases = textpage::drawParagraph(Pen{m}, 100, 1100, 120, 6);
  // Six specks per row are there to be removed; the forty in each gap raise the density around the
  // rows, without which the rows would not be cleaned.
  const std::vector<Speck> specks = sprinkle(m, bases, 11, 6, 40);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_EQ(page.rowCount, 6);
  int deleted = 0;
  // Collected before cleaning, because membership is what cleaning changes. Specks in the gaps
  // that belong to no row are left out.
  std::vector<const scObject*> inRows;
  for (const Speck& s : specks) {
    const scObject* o = objectAt(page, s.x, s.y);
    ASSERT_NE(o, nullptr);
    if (isMember(page, o)) inRows.push_back(o);
  }
  ASSERT_GT(inRows.size(), 20u);
  cleanAll(page, 1, 0);
  for (const scObject* o : inRows) {
    // Class 2 marks an object the cleaning removed; 4 is the class of the row members that stay.
    EXPECT_EQ(o->objClass, 2) << o->xmin << "," << o->ymin;
    EXPECT_FALSE(isMember(page, o));
    ++deleted;
  }
  // Everything else in the rows stays: glyphs, stems, i-dots, periods, commas.
  for (int32_t i = 0; i < page.objectCount; ++i) {
    const scObject* o = page.objectArray[i];
    // Specks are 1 x 1 or 2 x 2, so of mass 1 or 4; this passes over them, those in the gaps
    // included. Whatever is left is drawn text and has to be in a row still.
    if (o->mass < 4 + 1 && o->width <= 2) continue;  // a speck
    EXPECT_EQ(o->objClass, 4) << o->xmin << "," << o->ymin << " " << o->width << "x" << o->height;
    EXPECT_TRUE(isMember(page, o)) << o->xmin << "," << o->ymin;
  }
  for (int32_t i = 0; i < page.rowCount; ++i) {
    int n = 0;
    // Removing a member must lower memberCount along with unlinking it, so the list is counted
    // afresh.
    for (const scObject* mm = page.rowArray[i]->members; mm != nullptr; mm = mm->next) ++n;
    EXPECT_EQ(n, page.rowArray[i]->memberCount);
  }
  EXPECT_GT(deleted, 0);
}

TEST_F(RowCleaning, ARowIsCleanedOnlyAboveTwentyNineSpecksPerUnit) {
  for (int32_t cached : {30, 31}) {  // densities 29 and 30
    SCOPED_TRACE(cached);
    BitmapModel m(700, 1200);
    const std::vector<int> bases = textpage::drawParagraph(Pen{m}, 100, 1100, 120, 3);
    sprinkle(m, bases, 5, 6, 0);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    scPage& page = tp.page;
    analyse(page);
    int before = 0, after = 0;
    for (int32_t i = 0; i < page.rowCount; ++i) {
      // The field holds the density plus one, and a value set here is used in place of a
      // measurement. Both passes draw the same page from the same seed, so the density alone
      // decides the outcome.
      page.rowArray[i]->dotDensity = cached;
      before += page.rowArray[i]->memberCount;
    }
    cleanAll(page, 1, 0);
    for (int32_t i = 0; i < page.rowCount; ++i) after += page.rowArray[i]->memberCount;
    if (cached == 30) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_LT(after, before);
    }
  }
}

TEST_F(RowCleaning, AMarkedLineMemberLeavesTheRowButKeepsItsClass) {
  BitmapModel m(700, 1200);
  const std::vector<int> bases = textpage::drawParagraph(Pen{m}, 100, 1100, 120, 3);
  sprinkle(m, bases, 7, 6, 0);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  scObject* marked = nullptr;
  for (int32_t i = 0; i < page.rowCount && marked == nullptr; ++i)
    for (scObject* o = page.rowArray[i]->members; o != nullptr; o = o->next)
      if (o->mass <= 4) marked = o;
  ASSERT_NE(marked, nullptr);
  marked->objClass = 8;
  // Stands for a density of 99, well above the limit, so that the rows are cleaned whatever
  // surrounds them.
  for (int32_t i = 0; i < page.rowCount; ++i) page.rowArray[i]->dotDensity = 100;
  cleanAll(page, 1, 0);
  EXPECT_EQ(marked->objClass, 8);
  EXPECT_FALSE(isMember(page, marked));
}

// Heavy periods raise the dot limit for a language with dots; without (or
// with a single dot) the character weight alone sets it.
TEST_F(RowCleaning, TheDotLimitFollowsThePeriodsWhereTheLanguageHasThem) {
  struct Case {
    int32_t isEnglish;
    int periods;
    bool deleted;
  };
  // The same speck of mass 10 is judged in each case. Six periods with the language flag lift the
  // limit above it and it goes; with the flag off, or with only the first word followed by a
  // period, the limit stays below it and it is kept.
  const Case cases[] = {{1, 6, true}, {0, 6, false}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.isEnglish << " " << c.periods);
    BitmapModel m(400, 1200);
    Pen pen{m};
    const int base = 150;
    std::string text;
    for (int k = 0; k < 6; ++k) text += k < c.periods ? "oolo; " : "oolo ";
    const int x = textpage::drawLine(pen, 100, base, text);
    // A hollow 4 x 3 speck of mass 10 inside the row, clear of the glyphs.
    const int sx = x + 4, sy = base - 12;
    // The box covers 4 x 3 = 12 pixels, and clearing the two in the middle leaves the mass of 10
    // checked below.
    pen.box(sx, sy, sx + 3, sy + 2);
    m.set(uint32_t(sx + 1), uint32_t(sy + 1), 0);
    m.set(uint32_t(sx + 2), uint32_t(sy + 1), 0);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    scPage& page = tp.page;
    analyse(page);
    const scObject* speck = objectAt(page, sx, sy);
    ASSERT_NE(speck, nullptr);
    ASSERT_EQ(speck->mass, 10);
    ASSERT_TRUE(isMember(page, speck));
    for (int32_t i = 0; i < page.rowCount; ++i) page.rowArray[i]->dotDensity = 100;
    cleanAll(page, c.isEnglish, 0);
    EXPECT_EQ(speck->objClass, c.deleted ? 2 : 4);
  }
}

// Upside down, the periods hang from the top line: only the turned dot band
// finds them.
TEST_F(RowCleaning, UpsideDownTheDotsAreLookedForUnderTheTopLine) {
  for (int32_t isUpsidedown : {1, 0}) {
    SCOPED_TRACE(isUpsidedown);
    BitmapModel m(400, 1200);
    Pen pen{m, false, true};
    const int base = 150;
    const int x = textpage::drawLine(pen, 100, base, "oolo; oolo; oolo; oolo; oolo; oolo;");
    // Mirrors the speck's place in the upright test: its rows 138 to 140 become 259 to 261 on a
    // page of 400 rows. The final - 2 makes sy the top of the box, since the plain Pen below does
    // not flip.
    const int sx = x + 4, sy = int(m.rows) - 1 - (base - 12) - 2;
    Pen{m}.box(sx, sy, sx + 3, sy + 2);
    m.set(uint32_t(sx + 1), uint32_t(sy + 1), 0);
    m.set(uint32_t(sx + 2), uint32_t(sy + 1), 0);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    scPage& page = tp.page;
    analyse(page);
    const scObject* speck = objectAt(page, sx, sy);
    ASSERT_NE(speck, nullptr);
    ASSERT_EQ(speck->mass, 10);
    ASSERT_TRUE(isMember(page, speck));
    for (int32_t i = 0; i < page.rowCount; ++i) page.rowArray[i]->dotDensity = 100;
    cleanAll(page, 1, isUpsidedown);
    // The page is the same in both passes. With the flag at 0 the periods are not found, the limit
    // stays at the character weight, and the speck survives.
    EXPECT_EQ(speck->objClass, isUpsidedown ? 2 : 4);
  }
}

TEST_F(RowCleaning, TheRingAroundARowCountsItsUnclassifiedSpecks) {
  BitmapModel m(700, 1200);
  const std::vector<int> bases = textpage::drawParagraph(Pen{m}, 100, 1100, 200, 1);
  std::vector<Speck> around = sprinkle(m, bases, 3, 0, 25);
  Pen{m}.box(600, 400, 601, 401);  // far below the ring
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_EQ(page.rowCount, 1);
  scRow* r = page.rowArray[0];
  // The ring is two thirds of the row's shorter side wide: a row with h = 24 gets l = 16. Sides
  // are differences of coordinates, one less than the pixel counts, and the expected area below
  // relies on that.
  const int w = r->xmax - r->xmin, h = r->ymax - r->ymin, l = 2 * std::min(w, h) / 3;
  const int rx0 = r->xmin - l, ry0 = r->ymin - l, rx1 = r->xmax + l, ry1 = r->ymax + l;
  int inside = 0;
  // A speck counts only if its whole box lies within the ring's outer edge.
  for (const Speck& s : around)
    inside += s.x >= rx0 && s.x + s.size - 1 <= rx1 && s.y >= ry0 && s.y + s.size - 1 <= ry1;
  int32_t specks = -1, area = -1;
  const int density = rowDotDensity(&page, r, &specks, &area);
  EXPECT_EQ(specks, inside);
  EXPECT_EQ(area, (ry1 - ry0) * (rx1 - rx0) - w * h);
  // Specks per 100000 pixels of ring, rounded down. With w = 1000, h = 24 and l = 16 the area is
  // 1032 * 56 - 24000 = 33792, and 25 specks give 73.
  EXPECT_EQ(density, inside * 100000 / area);
  EXPECT_EQ(r->dotDensity, density + 1);
  specks = area = -1;
  EXPECT_EQ(rowDotDensity(&page, r, &specks, &area), density);  // from the cache
}

TEST_F(RowCleaning, ARowAtThePageEdgeHasItsRingCutToThePage) {
  BitmapModel m(200, 1200);
  // The text starts at column 0 with its base line at 28, so a full ring would reach past the left
  // and top edges. The area must still come out positive, as the density is divided by it.
  const std::vector<int> bases = textpage::drawParagraph(Pen{m}, 0, 1190, 28, 1);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_EQ(page.rowCount, 1);
  int32_t specks = -1, area = -1;
  EXPECT_EQ(rowDotDensity(&page, page.rowArray[0], &specks, &area), 0);
  EXPECT_EQ(specks, 0);
  EXPECT_GT(area, 0);
}

// The whole clean-up: the speckled page comes back as it was drawn, its
// periods, commas and i-dots with it.
TEST_F(RowCleaning, DespeckleTakesTheSpecksAndLeavesThePunctuation) {
  BitmapModel text(1100, 1200);
  textpage::drawParagraph(Pen{text}, 100, 1100, 200, 14);
  BitmapModel m = text;
  std::vector<int> bases;
  // These have to equal the base lines drawParagraph used, or the specks would miss the rows'
  // bands.
  for (int k = 0; k < 14; ++k) bases.push_back(200 + k * textpage::kPitch);
  const std::vector<Speck> specks = sprinkle(m, bases, 21, 6, 30);
  TPicture* p = keep(textpage::picture(m, 300));
  // Despeckle returns the picture it was given, cleaned in place, so the result is read from p.
  ASSERT_EQ(Despeckle(p, nullptr, 0), p);
  const BitmapModel after = testsupport::modelFromPicture(p);
  int64_t lost = 0, left = 0;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      // Counts both directions: drawn pixels that vanished and added pixels that remain. Both at
      // zero means the page equals the drawing pixel for pixel.
      lost += text.get(x, y) && !after.get(x, y);
      left += !text.get(x, y) && after.get(x, y);
    }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(left, 0);
  // sprinkle() places 14 * (6 + 30) = 504 specks, so fewer rows or specks would trip this check.
  EXPECT_GT(specks.size(), 500u);
}

}  // namespace
