// The MAP width classes: eight distinct widths fill the class table, which
// then takes no end mark (found by fuzzing: the mark went past the table).
#include <gtest/gtest.h>

#include <array>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/bitmap_model.h"

namespace {

class MapWidths : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
};

void ignoreContour(int, void*) {}

TEST_F(MapWidths, EightDistinctWidthsFillTheTable) {
  struct Row {
    std::array<int, 8> given, sorted;
  };
  const Row rows[] = {
      {{9, 8, 7, 6, 5, 4, 3, 2}, {2, 3, 4, 5, 6, 7, 8, 9}},
      {{4, 4, 2, 8, 6, 6, 3, 5}, {2, 3, 4, 5, 6, 8, -1, 5}},
  };
  for (const Row& r : rows) {
    std::array<int, 8> w = r.given;
    r2vSortLineWidths(w.data());
    EXPECT_EQ(w, r.sorted);
  }
}

TEST_F(MapWidths, EightDistinctWidthsConvert) {
  testsupport::BitmapModel page(40, 40);
  for (uint32_t x = 4; x < 36; ++x)
    for (uint32_t y = 18; y < 21; ++y) page.set(x, y, 1);
  TPicture* p = testsupport::pictureFromModel(page);
  const double widths[8] = {2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(r2vMapImage(p, 64, widths, 2, 0, 0, 0, 0, 'P', ignoreContour), R2V_DONE);
  FreeTPicture(p);
}

}  // namespace
