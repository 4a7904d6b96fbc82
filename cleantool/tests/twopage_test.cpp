// The despeckle driver on book scans: a two-page scan is cut at its gutter,
// cleaned page by page and put together again, a single page keeps only what
// lies in its outline, and failures leave the page as the deskew left it.
#include "cleantool/twopage.h"

#include <gtest/gtest.h>

#include "cleantool/pageclean.h"
#include "cleantool/tests/edgepage.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"
#include "tests/support/bookscan.h"

namespace {

using testsupport::BitmapModel;

class TwoPage : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

TPicture* picture(const BitmapModel& m, int32_t dpi) {
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = p->rowDPI = float(dpi);
  return p;
}

TEST_F(TwoPage, WindowsAreCutAndPlacedExactly) {
  BitmapModel m(70, 90);
  std::mt19937 rng(3);
  m.fillRandom(rng);
  TPicture* p = picture(m, 200);
  TPicture* cut = cutWindow(p, 13, 7, 60, 40);
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(cut->columns, 48u);
  ASSERT_EQ(cut->rows, 34u);
  TPicture* back = AllocRegisterTPicture(p);
  ASSERT_EQ(placePicture(back, cut, 13, 7), 1);
  ASSERT_EQ(placePicture(back, cut, -40, 60), 1);  // mostly outside: clipped
  const BitmapModel out = testsupport::modelFromPicture(back);
  for (uint32_t y = 0; y < 70; ++y)
    for (uint32_t x = 0; x < 90; ++x) {
      const bool inWindow = x >= 13 && x <= 60 && y >= 7 && y <= 40;
      const bool moved = x <= 7 && y >= 60 && m.get(x + 53, y - 53);
      EXPECT_EQ(out.get(x, y), (inWindow && m.get(x, y)) || moved) << x << "," << y;
    }
  FreeTPicture(cut);
  FreeTPicture(back);
  FreeTPicture(p);
}

struct Judged {
  int64_t border, borderLeft, text, textKept;
};

Judged judge(const bookscan::Scan& truth, const BitmapModel& out) {
  return {edgepage::count(truth.border), edgepage::common(out, truth.border),
          edgepage::count(truth.text), edgepage::common(out, truth.text)};
}

TEST_F(TwoPage, BookScansComeBackWithoutBorders) {
  struct Case {
    std::vector<bookscan::Rect> pages;
    uint32_t columns;
    double angle;
    size_t textPages;
  } cases[] = {
      {{{110, 95, 1055, 1600}, {1145, 95, 2085, 1600}}, 2200, 0.006, 2},
      {{{110, 95, 1055, 1600}, {1145, 95, 2085, 1600}}, 2200, -0.004, 1},  // a blank verso
      {{{120, 100, 1180, 1590}}, 1300, -0.005, 1},
      // Side borders of 1.45 inches, as book scanners leave them.
      {{{290, 95, 1190, 1600}, {1280, 95, 2180, 1600}}, 2470, 0.0087, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages.size() << " pages, " << c.textPages << " with text");
    bookscan::Spec spec;
    spec.pages = c.pages;
    spec.columns = c.columns;
    spec.angle = c.angle;
    spec.textPages = c.textPages;
    bookscan::Scan scan = bookscan::drawScan(spec);
    TPicture* p = picture(scan.image, spec.dpi);
    TPicture* selection = picture(BitmapModel(scan.image.rows, scan.image.columns), spec.dpi);
    // Keep inside: what lies in the pages stays whatever the other steps
    // make of it, so the text tells what the border step did.
    ASSERT_EQ(Despeckle(p, selection, kDespeckleKeepInside), p);
    ASSERT_EQ(p->rows, spec.rows);
    ASSERT_EQ(p->columns, spec.columns);
    ASSERT_FALSE(std::isnan(edgepage::deskewScan(scan, spec.dpi)));
    const BitmapModel out = testsupport::modelFromPicture(p);
    const Judged j = judge(scan, out);
    EXPECT_LE(j.borderLeft * 20, j.border) << j.borderLeft << " of " << j.border;
    EXPECT_GE(j.textKept * 100, j.text * 99) << j.textKept << " of " << j.text;
    // The selection holds the straightened pages before cleaning: the text,
    // and everything the cleaning left.
    const BitmapModel before = testsupport::modelFromPicture(selection);
    const Judged b = judge(scan, before);
    EXPECT_GE(b.textKept * 100, b.text * 99) << b.textKept << " of " << b.text;
    EXPECT_EQ(edgepage::common(out, before), edgepage::count(out));
    FreeTPicture(selection);
    FreeTPicture(p);
  }
}

// Every failure, in the deskew or in the cleaning, leaves the scan as it was
// and says so in the last-error word.
TEST_F(TwoPage, FailuresLeaveTheScanAsItWas) {
  bookscan::Spec spec;
  spec.angle = 0.004;
  const bookscan::Scan scan = bookscan::drawScan(spec);
  TPicture* p = picture(scan.image, spec.dpi);
  heapFailAt(0);
  rastLastError = RAST_OK;
  Despeckle(p, nullptr, 0);
  const long steps = heapAllocationCount();
  EXPECT_EQ(rastLastError, RAST_OK);
  const BitmapModel done = testsupport::modelFromPicture(p);
  FreeTPicture(p);
  ASSERT_NE(done, scan.image);
  int failed = 0;
  for (long n = 1; n <= steps; n += std::max(1L, steps / 16)) {
    SCOPED_TRACE(n);
    TPicture* q = picture(scan.image, spec.dpi);
    rastLastError = RAST_OK;
    heapFailAt(n);
    Despeckle(q, nullptr, 0);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    const BitmapModel out = testsupport::modelFromPicture(q);
    if (rastLastError == RAST_OK) {
      EXPECT_TRUE(out == done);
    } else {
      EXPECT_TRUE(seen);
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
      EXPECT_TRUE(out == scan.image);
      ++failed;
    }
    FreeTPicture(q);
  }
  EXPECT_GT(failed, 8);
}

}  // namespace
