// Dotted leaders and a dashed rule on a text page, between two paragraphs
// and 50 to 160 pixels below the last text row, where the text margins put
// them outside the active area: the line-feature tables mark them as lines of
// small objects, and the clean-up keeps the same marks in both places.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cleantool/pageclean.h"
#include "cleantool/tests/skewpage.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rasterror.h"

namespace {

using testsupport::BitmapModel;

void fill(BitmapModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  for (uint32_t y = y0; y <= y1; ++y)
    for (uint32_t x = x0; x <= x1; ++x) m.set(x, y, 1);
}

class Leaders : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

TEST_F(Leaders, LeadersAndDashesBelowTheTextBlockStay) {
  constexpr uint32_t rows = 1900, columns = 1400;
  // Two paragraphs of 200 dpi text (rows every 46 pixels), the second ending
  // with its last row on y 1424.
  std::vector<skewpage::Box> text;
  for (const skewpage::Box& b : skewpage::textRows(rows, columns, 38, 200))
    if ((b.y1 < 820 || b.y0 > 980) && b.y1 <= 1430) text.push_back(b);
  const double lastRow = std::max_element(text.begin(), text.end(), [](auto& a, auto& b) { return a.y1 < b.y1; })->y1;
  BitmapModel page = skewpage::drawTurned(rows, columns, text, 0);
  BitmapModel marks(rows, columns);
  // Leaders of 3 x 3 dots every 9 pixels and a rule of 10 x 3 dashes every 16,
  // once between the paragraphs and once below the text block.
  for (uint32_t y : {860u, uint32_t(lastRow) + 60})
    for (uint32_t x = 260; x + 3 < 1150; x += 9) fill(marks, x, y, x + 2, y + 2);
  for (uint32_t y : {930u, uint32_t(lastRow) + 150})
    for (uint32_t x = 220; x + 10 < 1200; x += 16) fill(marks, x, y, x + 9, y + 2);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x)
      if (marks.get(x, y)) page.set(x, y, 1);
  TPicture* p = testsupport::pictureFromModel(page);
  p->columnDPI = p->rowDPI = 200;
  rastLastError = RAST_OK;
  ASSERT_EQ(Despeckle(p, nullptr, 0), p);
  ASSERT_EQ(rastLastError, RAST_OK);
  const BitmapModel out = testsupport::modelFromPicture(p);
  FreeTPicture(p);
  size_t between = 0, below = 0, betweenKept = 0, belowKept = 0;
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      if (!marks.get(x, y)) continue;
      const bool under = y > lastRow;
      (under ? below : between) += 1;
      (under ? belowKept : betweenKept) += out.get(x, y) ? 1 : 0;
    }
  // Below the text block as between the paragraphs: the same marks stay
  // (all but the leaders' last dots past the tables' reach, 27 pixels).
  EXPECT_EQ(belowKept, betweenKept);
  EXPECT_EQ(below, between);
  EXPECT_GE(betweenKept * 100, between * 99) << betweenKept << " of " << between;
}

}  // namespace
