// Page layout on drawn pages: pictures and large graphics, regions of similar
// rows, columns, margins and the verdicts on what lies outside the text.
#include "cleantool/sclayout.h"

#include <algorithm>
#include <random>
#include <vector>

#include "cleantool/rowstrips.h"
#include "cleantool/scrows.h"
#include "cleantool/tests/textpage.h"
#include "platform/heap.h"

namespace {

using testsupport::BitmapModel;
using textpage::Pen;

class Layout : public vrtest::WithMemory {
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

// The analysis steps in the driver's order, up to the columns and margins.
void analyse(scPage& page) {
  ASSERT_EQ(findPictures(&page), 1);
  ASSERT_EQ(detectRows(&page), 1);
  ASSERT_EQ(buildRegions(&page), 1);
  ASSERT_EQ(buildColumns(&page), 1);
  ASSERT_EQ(findMargins(&page), 1);
}

const scObject* objectAt(const scPage& page, int x, int y) {
  for (int32_t i = 0; i < page.objectCount; ++i) {
    const scObject* o = page.objectArray[i];
    if (o->xmin <= x && x <= o->xmax && o->ymin <= y && y <= o->ymax) return o;
  }
  return nullptr;
}

// Noise dense enough to run together at half resolution, inside a box.
void photograph(BitmapModel& m, int x0, int y0, int x1, int y1, unsigned seed, double density = 0.45) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution ink(density);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (ink(rng)) m.set(uint32_t(x), uint32_t(y), 1);
}

TEST_F(Layout, APhotographsPiecesArePictureMembersAndASparseFrameIsAGraphic) {
  BitmapModel m(1200, 1500);
  Pen pen{m};
  textpage::drawParagraph(pen, 100, 1400, 120, 4);
  photograph(m, 150, 500, 650, 900, 7);
  pen.ring(800, 450, 1350, 1000);      // a frame: large but not dense
  pen.box(1000, 1050, 1015, 1080);     // small, beside everything
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  ASSERT_EQ(findPictures(&page), 1);
  int members = 0;
  for (const scObject* o = page.pictureMembers; o != nullptr; o = o->next) {
    ++members;
    EXPECT_EQ(o->objClass, 4);
    EXPECT_TRUE(o->xmin >= 150 && o->xmax <= 651 && o->ymin >= 500 && o->ymax <= 901) << o->xmin << "," << o->ymin;
  }
  EXPECT_GT(members, 0);
  for (int32_t i = 0; i < page.objectCount; ++i) {
    const scObject* o = page.objectArray[i];
    const bool inPhoto = o->xmin >= 150 && o->xmax <= 650 && o->ymin >= 500 && o->ymax <= 900;
    if (inPhoto) {
      EXPECT_EQ(o->objClass, 4) << o->xmin << "," << o->ymin;
    }
  }
  ASSERT_NE(objectAt(page, 800, 700), nullptr);
  EXPECT_EQ(objectAt(page, 800, 700)->objClass, 16);
  EXPECT_EQ(objectAt(page, 1005, 1060)->objClass, 0);
  EXPECT_EQ(objectAt(page, 101, 110)->objClass, 0);  // text is left to the rows
}

TEST_F(Layout, APhotographFillingThePageLeavesNoGraphics) {
  BitmapModel m(900, 1200);
  photograph(m, 20, 20, 1180, 880, 3, 0.6);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  ASSERT_EQ(findPictures(&tp.page), 1);
  int pictured = 0;
  for (int32_t i = 0; i < tp.page.objectCount; ++i) {
    EXPECT_NE(tp.page.objectArray[i]->objClass, 16);
    pictured += tp.page.objectArray[i]->objClass == 4;
  }
  EXPECT_GT(pictured, 0);
}

TEST_F(Layout, ADenseBarSixteenTimesLongerThanWideIsAGraphic) {
  for (int length : {640, 638}) {
    SCOPED_TRACE(length);
    BitmapModel m(900, 1000);
    Pen{m}.box(100, 100, 139, 100 + length - 1);
    textpage::Page tp(keep(textpage::picture(m, 100)));
    ASSERT_EQ(findPictures(&tp.page), 1);
    EXPECT_EQ(tp.page.objectArray[0]->objClass, length == 640 ? 16 : 4);
  }
}

// Rows made by hand: the region rule reads only their boxes and orientation.
scRow* handRow(scPage& page, int y0, int height, int x0 = 100, int x1 = 900) {
  auto* r = static_cast<scRow*>(heap_alloc_zeroed(1, sizeof(scRow)));
  r->xmin = x0, r->xmax = x1, r->ymin = y0, r->ymax = y0 + height - 1;
  r->width = x1 - x0 + 1, r->height = height;
  r->horizontal = 1;
  r->realCount = 5;
  r->next = page.rows;
  if (page.rows != nullptr) page.rows->prev = r;
  page.rows = r;
  ++page.rowCount;
  return r;
}

TEST_F(Layout, ARegionAdmitsRowsFromHalfToTwiceItsFirstRowsHeight) {
  struct Case {
    int height;
    int regions;
  };
  const Case cases[] = {{6, 2}, {7, 1}, {20, 1}, {43, 1}, {44, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    BitmapModel m(600, 1000);
    Pen{m}.box(10, 500, 12, 502);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    scPage& page = tp.page;
    ASSERT_EQ(page.smoothWidth, 3);
    handRow(page, 100, 20);
    handRow(page, 130, c.height);
    ASSERT_EQ(buildRegions(&page), 1);
    EXPECT_EQ(page.regionCount, c.regions);
    if (c.regions == 1) {
      EXPECT_EQ(page.regions->rowCount, 2);
      EXPECT_EQ(page.regions->rows->ymin, 100);
    }
  }
}

TEST_F(Layout, RowsOfOtherPlacesStartRegionsOfTheirOwn) {
  BitmapModel m(600, 1000);
  Pen{m}.box(10, 500, 12, 502);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  handRow(page, 100, 20);
  handRow(page, 122, 20, 1500, 1600);  // beside the region: skipped, not ending it
  handRow(page, 125, 20, 850, 1400);   // overlaps the row above by too little: ends the region
  handRow(page, 300, 20);            // far below
  scRow* vertical = handRow(page, 400, 20);
  vertical->horizontal = 0;
  ASSERT_EQ(buildRegions(&page), 1);
  EXPECT_EQ(page.regionCount, 5);
  for (const scRegion* g = page.regions; g != nullptr; g = g->next) {
    EXPECT_EQ(g->rowCount, 1);
    EXPECT_EQ(g->horizontal, g->rows == vertical ? 0 : 1);
    EXPECT_EQ(g->width, g->xmax - g->xmin - 1);
  }
}

struct TwoColumns {
  std::vector<int> left, leftLower, right;
  int lone;
};

// Two columns of text on a letter-like page: the left one in two paragraphs,
// the right one in one, and a single line under the right column.
TwoColumns drawTwoColumns(BitmapModel& m) {
  Pen pen{m};
  TwoColumns t;
  t.left = textpage::drawParagraph(pen, 200, 1050, 300, 10);
  t.leftLower = textpage::drawParagraph(pen, 200, 1050, 300 + 12 * textpage::kPitch, 8);
  t.right = textpage::drawParagraph(pen, 1200, 2050, 300, 12);
  t.lone = 300 + 22 * textpage::kPitch;
  textpage::drawLine(pen, 1200, t.lone, "oolo plo oi");
  return t;
}

// The box of the ink inside a window.
struct Ink {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
};
Ink inkIn(const BitmapModel& m, int wx0, int wy0, int wx1, int wy1) {
  Ink k;
  for (int y = wy0; y <= wy1; ++y)
    for (int x = wx0; x <= wx1; ++x)
      if (m.get(uint32_t(x), uint32_t(y))) k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y), k.x1 = std::max(k.x1, x), k.y1 = std::max(k.y1, y);
  return k;
}

const scColumn* columnAt(const scPage& page, int x, int y) {
  for (const scColumn* c = page.columns; c != nullptr; c = c->next)
    if (c->xmin <= x && x <= c->xmax && c->ymin <= y && y <= c->ymax) return c;
  return nullptr;
}

TEST_F(Layout, ColumnsAndMarginsFollowTheText) {
  BitmapModel m(2850, 2250);
  const TwoColumns t = drawTwoColumns(m);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_EQ(page.columnCount, 3);
  const int mid = 1125, loneTop = t.lone - textpage::kAscender;
  const Ink leftInk = inkIn(m, 0, 0, mid, 2849), rightInk = inkIn(m, mid, 0, 2249, loneTop - 1);
  const Ink loneInk = inkIn(m, mid, loneTop, 2249, 2849);
  const scColumn* left = columnAt(page, 600, t.left[3]);
  const scColumn* right = columnAt(page, 1600, t.right[3]);
  const scColumn* lone = columnAt(page, 1250, t.lone);
  ASSERT_TRUE(left != nullptr && right != nullptr && lone != nullptr);
  ASSERT_EQ(left->regionCount, 2);
  EXPECT_LT(left->regions->ymin, left->regions->next->ymin);  // top to bottom
  EXPECT_EQ(right->regionCount, 1);
  EXPECT_EQ(lone->regionCount, 1);  // one row joins no column
  EXPECT_EQ(lone->regions->rowCount, 1);
  const struct {
    const scColumn* column;
    Ink ink;
  } expected[] = {{left, leftInk}, {right, rightInk}, {lone, loneInk}};
  for (const auto& e : expected) {
    const scRegion* g = e.column->regions;
    const int32_t p = g->height / g->rowCount;  // the column's own tolerance
    EXPECT_NEAR(e.column->xmin, e.ink.x0, p);
    EXPECT_NEAR(e.column->xmax, e.ink.x1, p);
    EXPECT_NEAR(e.column->ymin, e.ink.y0, p);
    EXPECT_NEAR(e.column->ymax, e.ink.y1, p);
  }
  // The margins: the union of the columns (the lone line counts by its
  // characters), widened by dpi / 50.
  EXPECT_EQ(page.xmin, std::min({left->xmin, right->xmin, lone->xmin}) - 6);
  EXPECT_EQ(page.ymin, std::min({left->ymin, right->ymin, lone->ymin}) - 6);
  EXPECT_EQ(page.xmax, std::max({left->xmax, right->xmax, lone->xmax}) + 6);
  EXPECT_EQ(page.ymax, std::max({left->ymax, right->ymax, lone->ymax}) + 6);
  EXPECT_NEAR(page.xmin, leftInk.x0, 12);
  EXPECT_NEAR(page.ymax, loneInk.y1, 12);
}

TEST_F(Layout, VerticalTextMakesTransposedRegionsAndItsOwnMargins) {
  BitmapModel m(2850, 2250);
  const std::vector<int> bases = textpage::drawParagraph(Pen{m, true}, 200, 2600, 300, 12);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_EQ(page.regionCount, 1);
  ASSERT_EQ(page.columnCount, 1);
  const scColumn* c = page.columns;
  const scRegion* g = c->regions;
  EXPECT_EQ(g->horizontal, 0);
  EXPECT_EQ(g->transposed, 1);
  EXPECT_EQ(c->transposed, 1);
  EXPECT_EQ(g->rowCount, int32_t(bases.size()));
  // Row coordinates run along the text (page y) and across it (page x).
  const Ink ink = inkIn(m, 0, 0, 2249, 2849);
  const int32_t p = g->height / g->rowCount;
  EXPECT_NEAR(c->xmin, ink.y0, p);
  EXPECT_NEAR(c->xmax, ink.y1, p);
  EXPECT_NEAR(c->ymin, ink.x0, p);
  EXPECT_NEAR(c->ymax, ink.x1, p);
  // The margins are in page coordinates: the column turned back, widened by dpi / 50.
  EXPECT_EQ(page.xmin, c->ymin - 6);
  EXPECT_EQ(page.xmax, c->ymax + 6);
  EXPECT_EQ(page.ymin, c->xmin - 6);
  EXPECT_EQ(page.ymax, c->xmax + 6);
}

TEST_F(Layout, AnyPageUnderSevenBySevenInchesKeepsItsActiveArea) {
  BitmapModel m(2850, 1800);  // six inches wide
  textpage::drawParagraph(Pen{m}, 200, 1500, 300, 20);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  analyse(tp.page);
  EXPECT_GE(tp.page.columnCount, 1);
  EXPECT_EQ(tp.page.xmin, 0);
  EXPECT_EQ(tp.page.ymin, 0);
  EXPECT_EQ(tp.page.xmax, 1799);
  EXPECT_EQ(tp.page.ymax, 2849);
}

TEST_F(Layout, OutsideTheTextRulesCloseByStayAndSpecksGo) {
  // The active area of the page without the marks, then the marks at known
  // distances from it: they change neither rows nor columns.
  int32_t areaBottom, areaRight;
  {
    BitmapModel m(2850, 2250);
    drawTwoColumns(m);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    analyse(tp.page);
    areaBottom = tp.page.ymax;
    areaRight = tp.page.xmax;
    ASSERT_LT(areaBottom, 2600);
  }
  struct Mark {
    int x0, y0, x1, y1;
    int cls;
  };
  const Mark marks[] = {
      {300, areaBottom + 30, 749, areaBottom + 31, 16},   // a rule 0.1 inch below
      {1300, areaBottom + 60, 1749, areaBottom + 61, 2},  // the same 0.2 inch below
      {areaRight + 20, 400, areaRight + 21, 849, 16},     // upright, 0.07 inch to the right
      {500, areaBottom + 150, 511, areaBottom + 161, 4},  // solid, mpRatio 300
      {900, areaBottom + 150, 901, areaBottom + 151, 2},  // a speck
      {30, 40, 31, 41, 2},                                // a speck in the corner
  };
  BitmapModel m(2850, 2250);
  drawTwoColumns(m);
  for (const Mark& k : marks) Pen{m}.box(k.x0, k.y0, k.x1, k.y1);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_EQ(page.ymax, areaBottom);
  ASSERT_EQ(classifyBorderObjects(&page), 1);
  for (const Mark& k : marks) {
    const scObject* o = objectAt(page, k.x0, k.y0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->objClass, k.cls) << k.x0 << "," << k.y0;
  }
  // Text inside stays as the rows left it.
  EXPECT_EQ(objectAt(page, 205, 290)->objClass, 4);
}

TEST_F(Layout, RowsOutsideTheActiveAreaAreJudgedByTheirShape) {
  BitmapModel m(2850, 2250);
  drawTwoColumns(m);
  Pen pen{m};
  // Small characters under the text: too small to count for the margins.
  for (int x = 200; x < 600; x += 15) pen.ring(x, 2700, x + 9, 2711);   // close set: text-like
  for (int x = 200; x < 440; x += 42) pen.ring(x, 2760, x + 18, 2771);  // gaps wider than marks
  for (int x = 200; x < 900; x += 60) pen.box(x, 2800, x + 4, 2804);   // loose dots, no row
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  ASSERT_LT(page.ymax, 2650);
  ASSERT_EQ(classifyBorderObjects(&page), 1);
  for (int x = 200; x < 600; x += 15) {
    EXPECT_EQ(objectAt(page, x, 2700)->objClass, 4) << x;
  }
  for (int x = 200; x < 440; x += 42) {
    EXPECT_EQ(objectAt(page, x, 2760)->objClass, 2) << x;
  }
  for (int x = 200; x < 900; x += 60) {
    EXPECT_EQ(objectAt(page, x, 2800)->objClass, 2) << x;
  }
}

TEST_F(Layout, DegenerateAreasAndPagesTakeTheirPaths) {
  BitmapModel m(700, 1200);
  Pen{m}.box(100, 100, 140, 140);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  scPage& page = tp.page;
  analyse(page);
  EXPECT_EQ(page.regionCount, page.rowCount);  // one blot, at most one row
  EXPECT_LE(page.columnCount, 1);
  EXPECT_EQ(classifyBorderObjects(&page), 1);
  page.xmin = page.xmax = 50;
  EXPECT_EQ(classifyBorderObjects(&page), 0);
  scPage none{};
  std::vector<int32_t> h(20);
  none.histogram = h.data(), none.histogramWork = h.data() + 10, none.histogramSize = 10;
  EXPECT_EQ(findPictures(&none), 1);
  EXPECT_EQ(buildRegions(&none), 1);
  EXPECT_EQ(buildColumns(&none), 1);
  EXPECT_EQ(findMargins(&none), 1);
  EXPECT_EQ(classifyBorderObjects(&none), 0);
}

// A crowded page of hand rows on a coarse lattice, so that many share bands,
// edges and heights: mostly running across, some up and down, some of one
// character, a few as wide as the page.
void crowdedRows(scPage& page, unsigned seed, int count) {
  std::mt19937 rng(seed);
  for (int k = 0; k < count; ++k) {
    const int x0 = 10 * int(rng() % 100), y0 = 10 * int(rng() % 60);
    const int width = rng() % 20 == 0 ? 1000 : 10 * (1 + int(rng() % 30));
    scRow* r = handRow(page, y0, 10 + 5 * int(rng() % 6), x0, x0 + width - 1);
    r->horizontal = rng() % 6 == 0 ? 0 : 1;
    r->realCount = rng() % 4 == 0 ? 1 : 5;
  }
}

// What the regions hold, row by row, in list order.
std::vector<std::vector<int32_t>> regionsOf(const scPage& page) {
  std::vector<std::vector<int32_t>> out;
  for (const scRegion* g = page.regions; g != nullptr; g = g->next) {
    out.push_back({g->xmin, g->ymin, g->xmax, g->ymax, g->horizontal, g->rowCount});
    for (const scRow* r = g->rows; r != nullptr; r = r->next)
      out.back().insert(out.back().end(), {r->xmin, r->ymin, r->xmax, r->ymax, r->fit});
  }
  return out;
}

// The rows in sorted order as a plain stable sort of the list puts them:
// across and one-character rows first, then by top and left edge, ties in
// list order.
std::vector<scRow*> stablySorted(const scPage& page) {
  std::vector<scRow*> rows;
  for (scRow* r = page.rows; r != nullptr; r = r->next) rows.push_back(r);
  std::stable_sort(rows.begin(), rows.end(), [](const scRow* a, const scRow* b) {
    const bool ga = !(a->horizontal || a->realCount == 1), gb = !(b->horizontal || b->realCount == 1);
    if (ga != gb) return ga < gb;
    return a->ymin != b->ymin ? a->ymin < b->ymin : a->xmin < b->xmin;
  });
  return rows;
}

std::vector<scRow*> listed(const scPage& page) {
  std::vector<scRow*> rows;
  const scRow* previous = nullptr;
  for (scRow* r = page.rows; r != nullptr; previous = r, r = r->next) {
    EXPECT_EQ(r->prev, previous);
    rows.push_back(r);
  }
  return rows;
}

// Crowded rows sort by counting passes, rows spread far apart by merging the
// list, and memory running out for the counts merges too: all as the stable
// sort.
TEST_F(Layout, RowsSortAsAStableSortOfTheList) {
  BitmapModel m(700, 1100);
  Pen{m}.box(10, 650, 12, 652);
  for (unsigned seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    for (int failAt : {0, 1}) {
      textpage::Page tp(keep(textpage::picture(m, 300)));
      crowdedRows(tp.page, seed, 1 + int(seed * 53 % 300));
      if (seed % 3 == 2) handRow(tp.page, 2000000000, 20, -2000000000, -1999999000);
      const std::vector<scRow*> expected = stablySorted(tp.page);
      heapFailAt(failAt);
      sortRows(&tp.page);
      heapFailAt(0);
      EXPECT_EQ(listed(tp.page), expected);
    }
  }
}

TEST_F(Layout, TheStripIndexGathersTheRegionsAsTheBandWalk) {
  BitmapModel m(700, 1100);
  Pen{m}.box(10, 650, 12, 652);
  for (unsigned seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    textpage::Page walked(keep(textpage::picture(m, 300))), indexed(keep(textpage::picture(m, 300)));
    for (scPage* page : {&walked.page, &indexed.page}) {
      crowdedRows(*page, seed, 1 + int(seed * 37 % 400));
      // Now and then a row far off, or many rows far wider than the page,
      // so that the strips must widen.
      if (seed % 3 == 2) handRow(*page, 2000, 20, -2000000000, -1999999000);
      for (int k = 0; seed % 5 == 4 && k < 100; ++k) handRow(*page, 10 * (k % 60), 20, 0, 4000 + 10 * k);
    }
    sortRows(&walked.page);
    ASSERT_EQ(groupRegions(&walked.page, nullptr), 1);
    sortRows(&indexed.page);
    scRowStrips* strips = newRowStrips(&indexed.page);
    ASSERT_NE(strips, nullptr);
    ASSERT_EQ(groupRegions(&indexed.page, strips), 1);
    freeRowStrips(strips);
    EXPECT_EQ(regionsOf(indexed.page), regionsOf(walked.page));
    if (seed == 1) {
      EXPECT_GT(walked.page.regionCount, 10);
      EXPECT_LT(walked.page.regionCount, walked.page.rowCount);
    }
  }
}

// Memory running out for the sort's counts or the index leaves the list merge
// or the band walk: the same regions; running out for a region's record says so.
TEST_F(Layout, RegionsAreTheSameOrFailedWhateverAllocationFails) {
  BitmapModel m(700, 1100);
  Pen{m}.box(10, 650, 12, 652);
  textpage::Page whole(keep(textpage::picture(m, 300)));
  crowdedRows(whole.page, 7, 200);
  heapFailAt(0);
  ASSERT_EQ(buildRegions(&whole.page), 1);
  const long count = heapAllocationCount();
  ASSERT_GT(count, 3);
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    textpage::Page tp(keep(textpage::picture(m, 300)));
    crowdedRows(tp.page, 7, 200);
    heapFailAt(n);
    const int built = buildRegions(&tp.page);
    heapFailAt(0);
    if (built == 1) {
      EXPECT_EQ(regionsOf(tp.page), regionsOf(whole.page));
    }
    if (n == 1) {
      EXPECT_EQ(built, 1);
    }
  }
}

}  // namespace

namespace {

// The index answers as the scan over every row does, ties included: rows on a
// coarse lattice so that many share bands, gaps and heights, some reaching
// outside the active area, some with lines far apart or boxes left inverted.
TEST(AlignedRows, TheIndexAnswersAsTheScanOverEveryRow) {
  testsupport::ScratchHeap heap;
  std::mt19937 rng(40);
  for (int trial = 0; trial < 60; ++trial) {
    scPage page{};
    page.charSize = 6 + int32_t(rng() % 4);
    page.charMin = page.charSize - 2;
    page.xmin = 100 + int32_t(rng() % 10), page.xmax = page.xmin + 400 + int32_t(rng() % 10);
    page.ymin = 0, page.ymax = 2000;
    const int count = 1 + int(rng() % 600);
    std::vector<scRow> rows(static_cast<size_t>(count));
    std::vector<scRow*> array;
    for (scRow& r : rows) {
      r.xmin = page.xmin - 100 + 10 * int32_t(rng() % 70);
      r.xmax = r.xmin + 10 * int32_t(rng() % 20);
      r.ymin = 10 * int32_t(rng() % 30);
      r.height = 10 * (2 + int32_t(rng() % 2));
      // Boxes grown after their heights were taken, touching their neighbours
      // or now and then inverted.
      const int32_t grown[] = {0, 0, 1, 5, -r.height - 5};
      r.ymax = r.ymin + r.height - 1 + grown[rng() % 5];
      r.topLine = r.ymin + int32_t(rng() % 3) * 50;
      r.baseLine = r.ymax - int32_t(rng() % 3) * 50;
      array.push_back(&r);
    }
    page.rowArray = array.data();
    page.rowCount = count;
    scAlignedRows* index = newAlignedRows(&page);
    ASSERT_NE(index, nullptr);
    int aligned = 0;
    for (const scRow& r : rows) {
      const int plain = hasAlignedRow(&page, &r);
      ASSERT_EQ(hasAlignedRowIn(index, &page, &r), plain) << "trial " << trial << " row " << (&r - rows.data());
      aligned += plain;
    }
    freeAlignedRows(index);
    if (trial == 0) {
      EXPECT_GT(aligned, 0);
    }
  }
}

}  // namespace
