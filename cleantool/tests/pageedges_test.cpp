// Page edges and gutter: synthetic book scans drawn from exact geometry give
// the gutter split and the page corners, unturned bands give outlines exactly
// three pixels inside them, and the tile strips follow their rules.
#include "cleantool/pageedges.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cleantool/tests/edgepage.h"
#include "cr2vlib/tests/vrtest.h"
#include "tests/support/bookscan.h"

namespace {

using testsupport::BitmapModel;

class PageEdges : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

void fill(BitmapModel& m, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) m.set(uint32_t(x), uint32_t(y), 1);
}

double distance(const G_POINT& a, bookscan::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The scan, straightened as the driver does, splits at the gutter: the
// gutter line on the band's centre line, shared by both pages, and the outer
// corners of both pages within a twentieth of an inch.
void expectSplitAtTheGutter(const bookscan::Spec& spec) {
  bookscan::Scan scan = bookscan::drawScan(spec);
  ASSERT_NEAR(edgepage::deskewScan(scan, spec.dpi), spec.angle, 0.002);
  edgepage::Page p(scan.image, spec.dpi);
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  EXPECT_EQ(p.page.edgeSet->gutterKind, 2);
  const G_POINT* one = p.page.edgeSet->outlines[0].vertlst;
  const G_POINT* two = p.page.edgeSet->outlines[1].vertlst;
  const double tenth = spec.dpi * 0.05;
  for (const G_POINT& g : {one[1], one[2]})
    EXPECT_NEAR(g.x, bookscan::xAt(scan.gutterTop, scan.gutterBottom, g.y), tenth);
  EXPECT_EQ(one[1].x, two[0].x);
  EXPECT_EQ(one[2].x, two[3].x);
  EXPECT_LT(distance(one[0], scan.corners[0][0]), tenth);
  EXPECT_LT(distance(one[3], scan.corners[0][3]), tenth);
  EXPECT_LT(distance(two[1], scan.corners[1][1]), tenth);
  EXPECT_LT(distance(two[2], scan.corners[1][2]), tenth);
}

TEST_F(PageEdges, TwoPageScansSplitAtTheGutter) {
  for (double angle : {-0.008, -0.003, 0.004, 0.009}) {
    SCOPED_TRACE(angle);
    bookscan::Spec spec;
    spec.angle = angle;
    expectSplitAtTheGutter(spec);
  }
}

// Book scanners leave side borders wider than the strip finder's least run
// (1.5 inches): 1.45 inches here, level and turned half a degree. The side
// borders must not carry the top border's strip down the page.
TEST_F(PageEdges, WideSideBordersStillSplitAtTheGutter) {
  for (double angle : {0.0, 0.0087}) {
    SCOPED_TRACE(angle);
    bookscan::Spec spec;
    spec.angle = angle;
    spec.columns = 2470;
    spec.pages = {{290, 95, 1190, 1600}, {1280, 95, 2180, 1600}};
    expectSplitAtTheGutter(spec);
  }
}

TEST_F(PageEdges, UpperAndLowerPagesSplitAtAHorizontalGutter) {
  // A two-page scan turned on its side: the gutter runs across.
  bookscan::Spec spec;
  spec.angle = 0.004;
  bookscan::Scan scan = bookscan::drawScan(spec);
  ASSERT_NEAR(edgepage::deskewScan(scan, spec.dpi), spec.angle, 0.002);
  BitmapModel across(scan.image.columns, scan.image.rows);
  for (uint32_t y = 0; y < scan.image.rows; ++y)
    for (uint32_t x = 0; x < scan.image.columns; ++x) across.set(y, x, scan.image.get(x, y));
  edgepage::Page p(across, spec.dpi);
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  EXPECT_EQ(p.page.edgeSet->gutterKind, 1);
  const G_POINT* one = p.page.edgeSet->outlines[0].vertlst;
  const G_POINT* two = p.page.edgeSet->outlines[1].vertlst;
  // Upper page: its gutter side is vertices 2 and 3; the lower page starts there.
  for (const G_POINT& g : {one[2], one[3]})
    EXPECT_NEAR(g.y, bookscan::xAt(scan.gutterTop, scan.gutterBottom, g.x), spec.dpi * 0.05);
  EXPECT_EQ(one[3].y, two[0].y);
  EXPECT_EQ(one[2].y, two[1].y);
}

TEST_F(PageEdges, OnePageScansKeepOneOutline) {
  bookscan::Spec spec;
  spec.columns = 1300;
  spec.pages = {{120, 100, 1180, 1590}};
  spec.angle = 0.005;
  bookscan::Scan scan = bookscan::drawScan(spec);
  ASSERT_NEAR(edgepage::deskewScan(scan, spec.dpi), spec.angle, 0.002);
  edgepage::Page p(scan.image, spec.dpi);
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  EXPECT_EQ(p.page.edgeSet->gutterKind, 0);
  const G_POINT* one = p.page.edgeSet->outlines[0].vertlst;
  for (int k = 0; k < 4; ++k) EXPECT_LT(distance(one[k], scan.corners[0][k]), spec.dpi * 0.05) << k;
}

TEST_F(PageEdges, StraightBandsPutTheOutlineThreePixelsInside) {
  // Bands of 85, 85, 110 and 110 pixels on a 200 dpi page, a few text rows.
  BitmapModel m(1700, 1300);
  fill(m, 0, 0, 1299, 84);
  fill(m, 0, 1615, 1299, 1699);
  fill(m, 0, 0, 109, 1699);
  fill(m, 1190, 0, 1299, 1699);
  for (int y = 300; y < 1400; y += 50)
    for (int x = 250; x < 1000; x += 20) fill(m, x, y, x + 11, y + 21);
  edgepage::Page p(m, 200);
  ASSERT_EQ(findPageEdges(&p.page, 1), 1);
  ASSERT_NE(p.page.edgeSet, nullptr);
  EXPECT_EQ(p.page.edgeSet->gutterKind, 0);
  const G_POINT* one = p.page.edgeSet->outlines[0].vertlst;
  EXPECT_DOUBLE_EQ(one[0].x, 110 + 3);
  EXPECT_DOUBLE_EQ(one[0].y, 85 + 3);
  EXPECT_DOUBLE_EQ(one[1].x, 1190 - 3);
  EXPECT_DOUBLE_EQ(one[2].y, 1615 - 3);
  EXPECT_DOUBLE_EQ(one[3].x, 110 + 3);
}

TEST_F(PageEdges, PagesWithoutBordersHaveNoEdgeObjects) {
  bookscan::Spec spec;
  spec.background = false;
  spec.touching = 0;
  const bookscan::Scan scan = bookscan::drawScan(spec);
  edgepage::Page p(scan.image, spec.dpi);
  EXPECT_EQ(findPageEdges(&p.page, 1), 1);
  EXPECT_EQ(p.page.edgeSet, nullptr);
  EXPECT_EQ(p.model(), scan.image);
}

TEST_F(PageEdges, ContentUnderAnInchGivesNoContentBox) {
  BitmapModel m(600, 600);
  fill(m, 100, 100, 297, 400);  // 198 pixels wide at 200 dpi
  edgepage::Page p(m, 200);
  EXPECT_EQ(findPageEdges(&p.page, 1), 0);
  EXPECT_EQ(p.page.edgeSet, nullptr);
  EXPECT_EQ(p.model(), m);
}

TEST_F(PageEdges, ContentBoxCountsObjectsOfTheLeastSize) {
  BitmapModel m(300, 300);
  fill(m, 10, 10, 12, 12);    // 3 x 3: too small
  fill(m, 50, 60, 53, 90);    // 4 wide, 31 high: counted
  fill(m, 120, 40, 200, 43);  // counted
  edgepage::Page p(m, 200);
  double box[4];
  EXPECT_EQ(contentBoxOfObjects(p.page.objects, 300, 300, 4, 4, box), 2);
  EXPECT_EQ(box[0], 50);
  EXPECT_EQ(box[1], 40);
  EXPECT_EQ(box[2], 200);
  EXPECT_EQ(box[3], 90);
  EXPECT_EQ(contentBoxOfObjects(nullptr, 300, 200, 4, 4, box), 0);
  EXPECT_EQ(box[0], 300);
  EXPECT_EQ(box[1], 200);
}

// Tile maps for the strip finder: '#' a non-white tile.
TPicture* tiles(const std::vector<std::string>& rows) {
  TPicture* p = AllocTPicture(uint32_t(rows.size() * 32), uint32_t(rows[0].size() * 32));
  p->columnDPI = p->rowDPI = 320;  // an inch is 10 tile rows
  for (size_t j = 0; j < rows.size(); ++j)
    for (size_t i = 0; i < rows[j].size(); ++i)
      if (rows[j][i] == '#') FillSpanTPicture(p, uint32_t(j * 32), int32_t(i * 32), int32_t(i * 32), 1);
  return p;
}

struct StripBox {
  int32_t xmin, ymin, xmax, ymax;
  bool operator==(const StripBox&) const = default;
};

std::vector<StripBox> stripsOf(const std::vector<std::string>& map, int32_t minRun) {
  TPicture* p = tiles(map);
  EdgeObject edge{};
  edge.picture = p;
  const int made = findTileStrips(&edge, p, minRun, 0);
  std::vector<StripBox> out;
  for (const EdgeStrip* s = edge.strips; s != nullptr; s = s->next)
    out.insert(out.begin(), {s->xmin, s->ymin, s->xmax, s->ymax});
  EXPECT_EQ(made, int(out.size()));
  FreeTPicture(p);
  return out;
}

TEST_F(PageEdges, TileStripsFollowLongRuns) {
  struct Case {
    std::vector<std::string> map;
    std::vector<StripBox> strips;
  } cases[] = {
      // Two bands: short runs between them are forgotten.
      {{"######..", "######..", "..##....", "........", "..######", "..######"},
       {{0, 0, 191, 63}, {64, 128, 255, 191}}},
      // A run touching the last tile column joins the open strip without overlap.
      {{"####........", "####....####", "............"}, {{0, 0, 383, 63}}},
      // Runs shorter than the threshold never open a strip.
      {{"###.###.", "###....."}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(stripsOf(c.map, 4), c.strips);
}

}  // namespace
