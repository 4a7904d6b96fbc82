// Border cleaning on synthetic book scans: the background and the gutter band
// go, the text stays; objects that are not borders come back unchanged, and
// no failure loses a pixel of the page.
#include "cleantool/borderclean.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cleantool/tests/edgepage.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "primitives/fill.h"
#include "tests/support/bookscan.h"

namespace {

using testsupport::BitmapModel;

class BorderClean : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

void fill(BitmapModel& m, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) m.set(uint32_t(x), uint32_t(y), 1);
}

bool nearBorder(const BitmapModel& border, uint32_t x, uint32_t y, int d) {
  for (int v = -d; v <= d; ++v)
    for (int u = -d; u <= d; ++u) {
      const int64_t bx = int64_t(x) + u, by = int64_t(y) + v;
      if (bx >= 0 && by >= 0 && bx < border.columns && by < border.rows &&
          border.get(uint32_t(bx), uint32_t(by)))
        return true;
    }
  return false;
}

// Pixels of the characters that touch the border (8-connected to it).
int64_t touchingPixels(const bookscan::Scan& scan) {
  BitmapModel seen(scan.text.rows, scan.text.columns);
  int64_t n = 0;
  std::vector<std::pair<uint32_t, uint32_t>> stack;
  for (uint32_t y = 0; y < scan.text.rows; ++y)
    for (uint32_t x = 0; x < scan.text.columns; ++x) {
      if (!scan.text.get(x, y) || seen.get(x, y) || !nearBorder(scan.border, x, y, 1)) continue;
      stack.push_back({x, y});
      seen.set(x, y, 1);
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++n;
        for (int v = -1; v <= 1; ++v)
          for (int u = -1; u <= 1; ++u) {
            const int64_t qx = int64_t(px) + u, qy = int64_t(py) + v;
            if (qx < 0 || qy < 0 || qx >= scan.text.columns || qy >= scan.text.rows) continue;
            if (!scan.text.get(uint32_t(qx), uint32_t(qy)) || seen.get(uint32_t(qx), uint32_t(qy))) continue;
            seen.set(uint32_t(qx), uint32_t(qy), 1);
            stack.push_back({uint32_t(qx), uint32_t(qy)});
          }
      }
    }
  return n;
}

BitmapModel cleaned(const BitmapModel& m, int32_t dpi) {
  edgepage::Page p(m, dpi);
  if (findPageEdges(&p.page, 1) == 1) resolveEdgeObjects(&p.page);
  freeEdgeSet(&p.page);
  return p.model();
}

TEST_F(BorderClean, BookScansLoseTheirBordersAndKeepTheirText) {
  struct Case {
    std::vector<bookscan::Rect> pages;
    uint32_t columns;
    double angle;
  } cases[] = {
      {{{110, 95, 1055, 1600}, {1145, 95, 2085, 1600}}, 2200, 0.006},
      {{{110, 95, 1055, 1600}, {1145, 95, 2085, 1600}}, 2200, -0.004},
      {{{120, 100, 1180, 1590}}, 1300, 0.005},
      {{{120, 100, 1180, 1590}}, 1300, -0.009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages.size() << " pages, angle " << c.angle);
    bookscan::Spec spec;
    spec.pages = c.pages;
    spec.columns = c.columns;
    spec.angle = c.angle;
    bookscan::Scan scan = bookscan::drawScan(spec);
    ASSERT_NEAR(edgepage::deskewScan(scan, spec.dpi), c.angle, 0.002);
    const BitmapModel out = cleaned(scan.image, spec.dpi);
    const int64_t border = edgepage::count(scan.border);
    const int64_t left = edgepage::common(out, scan.border);
    EXPECT_LE(left * 20, border) << left << " of " << border << " border pixels left";
    // Text is kept but for the pixels of characters touching a band that lie
    // within the band's ragged-edge allowance (2 pixels at 200 dpi, and a
    // pixel of the deskew's rounding).
    int64_t lost = 0, lostAway = 0;
    for (uint32_t y = 0; y < out.rows; ++y)
      for (uint32_t x = 0; x < out.columns; ++x) {
        if (!scan.text.get(x, y) || out.get(x, y)) continue;
        ++lost;
        lostAway += nearBorder(scan.border, x, y, 3) ? 0 : 1;
      }
    EXPECT_EQ(lostAway, 0);
    EXPECT_LE(lost * 4, touchingPixels(scan)) << lost << " text pixels lost";
  }
}

TEST_F(BorderClean, LinesAndBulgesTouchingABandStay) {
  // A page with a scan border 100 pixels wide on the left, 80 elsewhere, and
  // one feature touching the left band from the page side.
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
  } cases[] = {
      {"rule", 100, 800, 1100, 802},     // a long line: a strip of its own
      {"bulge", 100, 600, 260, 900},     // a bulge of the band toward the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BitmapModel m(1700, 1300), feature(1700, 1300);
    fill(m, 0, 0, 1299, 79);
    fill(m, 0, 1620, 1299, 1699);
    fill(m, 0, 0, 99, 1699);
    fill(m, 1220, 0, 1299, 1699);
    // Slanted inner edges make uneven bands, as a straightened scan has.
    for (int y = 0; y < 1700; ++y) fill(m, 100, y, 100 + y / 200, y);
    for (int y = 300; y < 1400; y += 50)
      for (int x = 250; x < 1000; x += 20)
        if (y < c.y0 - 20 || y > c.y1 + 20 || x > c.x1 + 10) fill(m, x, y, x + 11, y + 21);
    fill(feature, c.x0 + 10, c.y0, c.x1, c.y1);
    fill(m, c.x0, c.y0, c.x1, c.y1);
    const BitmapModel out = cleaned(m, 200);
    EXPECT_EQ(edgepage::common(out, feature), edgepage::count(feature));
    EXPECT_FALSE(out.get(50, 50));
    EXPECT_FALSE(out.get(50, 1000));
    EXPECT_FALSE(out.get(1250, 1000));
  }
}

TEST_F(BorderClean, BulgesNeedThreeQuartersOfAnInchOfCells) {
  // A left band at 300 dpi (cells 30 pixels apart, 7 cells at least): a run
  // of bulging cells closed by a plain one keeps a rectangle only from 7
  // cells on, padded by half a cell spacing at both ends.
  for (int32_t bulging : {6, 7}) {
    SCOPED_TRACE(bulging);
    BitmapModel blank(1200, 600);
    edgepage::Page p(blank, 300);
    p.page.contentBox[2] = 599;
    p.page.contentBox[3] = 1199;
    std::vector<StripCell> cells(20);
    for (int32_t k = 0; k < 20; ++k) {
      const bool bulge = k >= 5 && k < 5 + bulging;
      cells[size_t(k)] = {100 + 30 * k, 0, bulge ? 400 : 100, bulge ? 401 : 101, 0};
    }
    EdgeStrip strip{};
    strip.xmin = 0, strip.xmax = 127, strip.ymin = 0, strip.ymax = 1199;
    strip.vertical = 1;
    strip.cellCount = 20;
    strip.cells = cells.data();
    EdgeObject edge{};
    edge.cellSpacing = 30;
    TPicture* mask = AllocRegisterTPicture(p.picture);
    FillRectangleTPicture(mask, 0, 0, 599, 1199, 1);
    p.gc.colour = 0;
    int32_t count = -1;
    ASSERT_EQ(keepProtrusionRuns(&p.page, &edge, &strip, 0, 7, 149, 0, mask, &count), 1);
    const BitmapModel m = testsupport::modelFromPicture(mask);
    if (bulging < 7) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(edgepage::count(m), 600 * 1200);
    } else {
      EXPECT_EQ(count, 1);
      const int32_t first = 100 + 30 * 5 - 15, last = 100 + 30 * 11 + 15;
      EXPECT_FALSE(m.get(300, uint32_t(first)));
      EXPECT_TRUE(m.get(300, uint32_t(first - 1)));
      EXPECT_FALSE(m.get(300, uint32_t(last)));
      EXPECT_TRUE(m.get(300, uint32_t(last + 1)));
      EXPECT_TRUE(m.get(50, 300));  // the band itself stays in the mask
    }
    FreeTPicture(mask);
  }
}

TEST_F(BorderClean, PagesWithoutBordersStayAsTheyAre) {
  bookscan::Spec spec;
  spec.background = false;
  spec.touching = 0;
  const bookscan::Scan scan = bookscan::drawScan(spec);
  EXPECT_EQ(cleaned(scan.image, spec.dpi), scan.image);
}

TEST_F(BorderClean, ThinFramesAreNotBorders) {
  // A ruled frame of 3-pixel lines: long edge objects whose strips carry no
  // band wide enough for a crease.
  BitmapModel m(1700, 1300);
  fill(m, 60, 60, 1240, 62);
  fill(m, 60, 1637, 1240, 1639);
  fill(m, 60, 60, 62, 1639);
  fill(m, 1237, 60, 1239, 1639);
  for (int y = 300; y < 1400; y += 50)
    for (int x = 250; x < 1000; x += 20) fill(m, x, y, x + 11, y + 21);
  edgepage::Page p(m, 200);
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  EXPECT_EQ(resolveEdgeObjects(&p.page), 1);
  for (EdgeObject* e = p.page.edgeSet->objects; e != nullptr; e = e->next)
    EXPECT_EQ(e->object->objClass, kObjectNotBorder);
  EXPECT_EQ(p.model(), m);
}

TEST_F(BorderClean, TextSelectionPutsBordersBackWhole) {
  bookscan::Spec spec;
  spec.angle = 0.005;
  const bookscan::Scan scan = bookscan::drawScan(spec);
  edgepage::Page p(scan.image, spec.dpi);
  p.page.textSelect = 1;
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  resolveEdgeObjects(&p.page);
  bool border = false;
  for (EdgeObject* e = p.page.edgeSet->objects; e != nullptr; e = e->next)
    border = border || e->object->objClass == kObjectBorder;
  EXPECT_TRUE(border);
  EXPECT_EQ(p.model(), scan.image);
}

TEST_F(BorderClean, ReleasingUnresolvedEdgeObjectsPutsThemBack) {
  bookscan::Spec spec;
  const bookscan::Scan scan = bookscan::drawScan(spec);
  edgepage::Page p(scan.image, spec.dpi);
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  EXPECT_LT(edgepage::count(p.model()), edgepage::count(scan.image));
  freeEdgeSet(&p.page);
  EXPECT_EQ(p.model(), scan.image);
}

TEST_F(BorderClean, FailuresLeaveThePageWhole) {
  bookscan::Spec spec;
  spec.columns = 1300;
  spec.pages = {{120, 100, 1180, 1590}};
  spec.angle = 0.005;
  const bookscan::Scan scan = bookscan::drawScan(spec);
  const BitmapModel done = cleaned(scan.image, spec.dpi);
  ASSERT_NE(done, scan.image);
  // Count the steps of the edge finding and cleaning alone, then fail each.
  long steps = 0;
  {
    edgepage::Page p(scan.image, spec.dpi);
    heapFailAt(0);
    findPageEdges(&p.page, 1);
    resolveEdgeObjects(&p.page);
    freeEdgeSet(&p.page);
    steps = heapAllocationCount();
  }
  ASSERT_GT(steps, 0);
  int whole = 0;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    edgepage::Page p(scan.image, spec.dpi);
    heapFailAt(n);
    if (findPageEdges(&p.page, 1) == 1) resolveEdgeObjects(&p.page);
    freeEdgeSet(&p.page);
    heapFailAt(0);
    const BitmapModel out = p.model();
    // Either the whole cleaning happened or none of it.
    EXPECT_TRUE(out == scan.image || out == done);
    whole += out == scan.image ? 1 : 0;
  }
  EXPECT_GT(whole, 0);
}

}  // namespace
