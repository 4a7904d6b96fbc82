// Reduced box masks against the toolkit's own reduction of a full-size
// picture with the boxes filled in: every pair of reductions the levels and
// row masks use, pictures whose sizes are and are not multiples of the
// reduction, boxes touching every edge; the row mask of a drawn page; and the
// memory failures.
#include "cleantool/boxmask.h"

#include <random>
#include <vector>

#include "cleantool/tests/textpage.h"
#include "korvane/rowaccess.h"
#include "rastapi/rastapi.h"

namespace {

using testsupport::BitmapModel;
using textpage::Pen;

// Every picture handed to keep is freed in TearDown, so a test that stops early at a failed ASSERT
// still releases what it made.
class BoxMask : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
  void TearDown() override {
    for (TPicture* p : pictures) FreeTPicture(p);
    vrtest::WithMemory::TearDown();
  }
  // Null is stored as well, since callers test the result only after keeping it; TearDown then
  // passes that null to FreeTPicture.
  TPicture* keep(TPicture* p) {
    pictures.push_back(p);
    return p;
  }
  std::vector<TPicture*> pictures;
};

// Boxes of glyph to paragraph size anywhere on the picture, cut to it, with
// boxes in the corners, along the last row and column, one pixel boxes and
// empty ones.
std::vector<scBox> scatteredBoxes(uint32_t rows, uint32_t columns, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> size(0, 90);
  const int r = int(rows) - 1, c = int(columns) - 1;
  std::vector<scBox> boxes;
  // The count grows with the area: 700 x 1200 gives 210 random boxes, 97 x 45 only one, so there
  // the fixed boxes below do most of the work.
  for (uint32_t i = 0; i < rows * columns / 4000; ++i) {
    const int x = int(random() % columns), y = int(random() % rows);
    // Both ends of a box are inclusive, hence the cut to the last column and row rather than to
    // the width and height.
    boxes.push_back({x, y, std::min(c, x + size(random)), std::min(r, y + size(random))});
  }
  boxes.push_back({0, 0, 5, 5});
  boxes.push_back({c - 3, r - 3, c, r});
  // On 1200 columns this runs from 599 to 639 in the last row; on 45 columns 22 + 40 passes the
  // edge and is cut to 44.
  boxes.push_back({c / 2, r, c / 2 + 40 > c ? c : c / 2 + 40, r});
  boxes.push_back({c, r / 3, c, r / 3 + 30 > r ? r : r / 3 + 30});
  boxes.push_back({c / 3, r / 2, c / 3, r / 2});
  // Empty because xmin exceeds xmax; it must add nothing to either mask.
  boxes.push_back({20, 20, 10, 30});
  return boxes;
}

// The boxes filled on a full-size picture, reduced by the scaler.
TPicture* scaledMask(const TPicture* like, const std::vector<scBox>& boxes, int rowShift, int columnShift) {
  TPicture* mask = rastAllocRegisterImage(const_cast<TPicture*>(like));
  for (const scBox& b : boxes)
    for (int32_t y = b.ymin; y <= b.ymax; ++y) FillSpanTPicture(mask, uint32_t(y), b.xmin, b.xmax, 1);
  // The row factor comes first: shifts 2 and 0 give 0.25 down and 1.0 across.
  TPicture* reduced = rastScaleImage(mask, 1.0 / (1 << rowShift), 1.0 / (1 << columnShift), 1);
  rastFreeImage(mask);
  return reduced;
}

TEST_F(BoxMask, EqualsTheScalersReductionOfTheFullSizeMask) {
  // 1024 x 640 divides evenly by every reduction used, up to 32; 703 x 1205 leaves 7 rows and 5
  // columns over at a shift of 3.
  const std::pair<uint32_t, uint32_t> sizes[] = {{700, 1200}, {703, 1205}, {1024, 640}, {641, 1031}, {97, 45}};
  const std::pair<int, int> shifts[] = {{3, 3}, {4, 4}, {2, 2}, {1, 1}, {2, 0}, {0, 2}, {5, 5}};
  for (const auto& [rows, columns] : sizes) {
    TPicture* like = keep(textpage::picture(BitmapModel(rows, columns), 300));
    const std::vector<scBox> boxes = scatteredBoxes(rows, columns, rows + columns);
    for (const auto& [rowShift, columnShift] : shifts) {
      SCOPED_TRACE(testing::Message() << rows << " x " << columns << " shifts " << rowShift << ", " << columnShift);
      TPicture* expected = keep(scaledMask(like, boxes, rowShift, columnShift));
      TPicture* got = keep(reducedBoxMask(like, boxes.data(), int32_t(boxes.size()), rowShift, columnShift));
      ASSERT_NE(expected, nullptr);
      ASSERT_NE(got, nullptr);
      // The reduced mask carries the resolution of the full-size picture, not one divided by the
      // reduction.
      EXPECT_EQ(got->columnDPI, 300.0f);
      // Without ink in the result, two blank masks would pass the comparison below.
      EXPECT_EQ(rastImageIsAllWhite(got), 0);
      EXPECT_TRUE(testsupport::modelFromPicture(got) == testsupport::modelFromPicture(expected));
    }
  }
}

TEST_F(BoxMask, RowMaskIsTheReducedBoxesOfTheCharacterSizedObjects) {
  BitmapModel m(703, 1205);
  textpage::drawParagraph(Pen{m}, 60, 1140, 120, 3);
  textpage::drawParagraph(Pen{m, true}, 400, 680, 1000, 2);
  Pen{m}.ring(1180, 680, 1204, 702);
  Pen{m}.box(300, 500, 900, 560);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  std::vector<scBox> boxes;
  for (int32_t i = 0; i < tp.page.objectCount; ++i) {
    const scObject* o = tp.page.objectArray[i];
    // One side within minSize (inclusive) to bigSize (exclusive) is enough, so a long thin object
    // can still count.
    const auto sized = [&](int32_t v) { return v >= tp.page.minSize && v < tp.page.bigSize; };
    if ((o->objClass == 0 || o->objClass == 8) && (sized(o->width) || sized(o->height)))
      boxes.push_back({o->xmin, o->ymin, o->xmax, o->ymax});
  }
  ASSERT_GT(boxes.size(), 30u);
  // At least one object must fall outside the selection, or the filter would go untested.
  ASSERT_LT(boxes.size(), size_t(tp.page.objectCount));
  for (const int32_t shift : {3, 4}) {
    SCOPED_TRACE(shift);
    TPicture* expected = keep(scaledMask(tp.page.image, boxes, shift, shift));
    TPicture* got = keep(reducedCharacterBoxes(&tp.page, shift));
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(testsupport::modelFromPicture(got) == testsupport::modelFromPicture(expected));
  }
}

TEST_F(BoxMask, PicturesSmallerThanOneReducedPixelGiveNone) {
  TPicture* like = keep(textpage::picture(BitmapModel(7, 40), 300));
  const scBox box{2, 1, 30, 5};
  // 7 rows shifted right by 3 leave 0 rows; in the next call 40 columns shifted by 6 leave 0
  // columns. The last call keeps 7 rows and 5 columns, so it yields a mask.
  EXPECT_EQ(reducedBoxMask(like, &box, 1, 3, 3), nullptr);
  EXPECT_EQ(reducedBoxMask(like, &box, 1, 0, 6), nullptr);
  EXPECT_NE(keep(reducedBoxMask(like, &box, 1, 0, 3)), nullptr);
}

TEST_F(BoxMask, EveryMemoryFailureGivesNone) {
  BitmapModel m(703, 1205);
  textpage::drawParagraph(Pen{m}, 60, 1140, 120, 4);
  textpage::Page tp(keep(textpage::picture(m, 300)));
  heapFailAt(0);
  TPicture* whole = keep(reducedCharacterBoxes(&tp.page, 3));
  const long needed = heapAllocationCount();
  ASSERT_NE(whole, nullptr);
  const BitmapModel expected = testsupport::modelFromPicture(whole);
  // The last pass asks for a failure one past the allocations counted in the undisturbed run, so
  // it should complete and match the expected mask.
  for (long n = 1; n <= needed + 1; ++n) {
    SCOPED_TRACE(n);
    heapFailAt(n);
    TPicture* got = reducedCharacterBoxes(&tp.page, 3);
    const bool seen = heapFailureSeen();
    // The failure is switched off before the checks, so that their own allocations cannot trip it.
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
