// The reduced row mask against the toolkit's own reduction of a page-sized
// picture with the character boxes filled in, on pages whose sizes are and
// are not multiples of the reduction and whose boxes touch every edge; and
// its memory failures.
#include "cleantool/boxmask.h"

#include <random>
#include <vector>

#include "cleantool/tests/textpage.h"
#include "korvane/rowaccess.h"
#include "rastapi/rastapi.h"

namespace {

using testsupport::BitmapModel;
using textpage::Pen;

class BoxMask : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
  void TearDown() override {
    for (TPicture* p : pictures) FreeTPicture(p);
    vrtest::WithMemory::TearDown();
  }
  TPicture* keep(TPicture* p) {
    pictures.push_back(p);
    return p;
  }
  std::vector<TPicture*> pictures;
};

// Text, glyph-sized rings scattered over the page (some cut by its edges)
// and rings in the corners and along the last row and column.
BitmapModel drawPage(uint32_t rows, uint32_t columns, bool vertical) {
  BitmapModel m(rows, columns);
  textpage::drawParagraph(Pen{m, vertical}, 60, int(vertical ? rows : columns) - 60, 120, 3);
  std::mt19937 random(rows * 7919u + columns);
  std::uniform_int_distribution<int> size(8, 70);
  for (uint32_t i = 0; i < rows * columns / 6000; ++i) {
    const int w = size(random), h = size(random);
    const int x = int(random() % (columns + 20)) - 10, y = int(random() % (rows + 20)) - 10;
    Pen{m}.ring(x, y, x + w, y + h);
  }
  const int r = int(rows) - 1, c = int(columns) - 1;
  for (const auto& [x, y] : {std::pair{0, 0}, {c - 20, 0}, {0, r - 20}, {c - 20, r - 20}, {c / 2, r - 14}, {c - 12, r / 2}})
    Pen{m}.ring(x, y, x + 20, y + 20);
  return m;
}

// The page-sized mask of the character boxes, reduced by the scaler.
TPicture* reducedFullMask(const scPage& page, int32_t shift) {
  TPicture* mask = rastAllocRegisterImage(page.image);
  for (int32_t i = 0; i < page.objectCount; ++i) {
    const scObject* o = page.objectArray[i];
    const auto sized = [&](int32_t v) { return v >= page.minSize && v < page.bigSize; };
    if ((o->objClass != 0 && o->objClass != 8) || (!sized(o->width) && !sized(o->height))) continue;
    for (int32_t y = std::max(0, o->ymin); y <= std::min<int32_t>(o->ymax, page.height - 1); ++y)
      FillSpanTPicture(mask, uint32_t(y), std::max(0, o->xmin), std::min<int32_t>(o->xmax, page.width - 1), 1);
  }
  const double factor = 1.0 / double(1 << shift);
  TPicture* reduced = rastScaleImage(mask, factor, factor, 1);
  rastFreeImage(mask);
  return reduced;
}

TEST_F(BoxMask, EqualsTheReductionOfThePageSizedMask) {
  struct Case {
    uint32_t rows, columns;
    bool vertical;
  };
  const Case cases[] = {{700, 1200, false}, {703, 1205, false}, {1024, 640, true}, {641, 1031, true}, {517, 333, false}};
  for (const Case& c : cases) {
    const BitmapModel m = drawPage(c.rows, c.columns, c.vertical);
    for (const int32_t shift : {3, 4}) {
      SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " shift " << shift);
      textpage::Page tp(keep(textpage::picture(m, 300)));
      ASSERT_GT(tp.page.objectCount, 30);
      TPicture* expected = keep(reducedFullMask(tp.page, shift));
      TPicture* got = keep(reducedCharacterBoxes(&tp.page, shift));
      ASSERT_NE(expected, nullptr);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->columnDPI, 300.0f);
      EXPECT_EQ(rastImageIsAllWhite(got), 0);
      EXPECT_TRUE(testsupport::modelFromPicture(got) == testsupport::modelFromPicture(expected));
    }
  }
}

TEST_F(BoxMask, PagesSmallerThanTheReductionGiveNone) {
  BitmapModel m(7, 40);
  Pen{m}.box(2, 1, 30, 5);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  EXPECT_EQ(reducedCharacterBoxes(&tp.page, 3), nullptr);
}

TEST_F(BoxMask, EveryMemoryFailureGivesNone) {
  const BitmapModel m = drawPage(703, 1205, false);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  heapFailAt(0);
  TPicture* whole = keep(reducedCharacterBoxes(&tp.page, 3));
  const long needed = heapAllocationCount();
  ASSERT_NE(whole, nullptr);
  const BitmapModel expected = testsupport::modelFromPicture(whole);
  for (long n = 1; n <= needed + 1; ++n) {
    SCOPED_TRACE(n);
    heapFailAt(n);
    TPicture* got = reducedCharacterBoxes(&tp.page, 3);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    if (seen) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_TRUE(testsupport::modelFromPicture(got) == expected);
    }
    FreeTPicture(got);
  }
}

}  // namespace
