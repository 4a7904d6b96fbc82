// Dash finding on the CAD road depends on the picture alone: a page of dashed
// lines vectorized again after memory of a record's size was taken and held
// (so every record lands elsewhere) delivers the same entities in the same
// order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrrecord.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/drawgen.h"

namespace {

std::vector<int>& delivered() {
  static std::vector<int> all;
  return all;
}

void collect(int kind, int* data, vrRecord*) {
  delivered().push_back(kind);
  delivered().insert(delivered().end(), data, data + 5);
}

class DashDeterminism : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;

  static std::vector<int> cadResult(const TPicture* p) {
    delivered().clear();
    ogmmDestroy();
    EXPECT_EQ(VYR_initOGMMPool(), 1);
    EXPECT_EQ(r2vCadImage(p, 0, 0, 0, 0, 1, 1, collect, nullptr, 0, 0, 1, 20), R2V_DONE);
    return delivered();
  }
};

TEST_F(DashDeterminism, DashedLinesComeOutTheSameWhereverRecordsLand) {
  testsupport::Drawing d(400, 400);
  // Dashed lines of different patterns, each its own owner of many pieces.
  for (int row = 0; row < 12; ++row) {
    const double y = 20 + 30 * row, dash = 12 + 2 * (row % 5), gap = 6 + row % 4;
    for (double x = 20 + 3 * (row % 3); x + dash <= 380; x += dash + gap)
      testsupport::draw(d, {testsupport::TrueEntity::Line, 2.0 + row % 2, {x, y, x + dash, y}});
  }
  TPicture* p = testsupport::pictureFromModel(d.page);
  p->rowDPI = p->columnDPI = 300;
  const std::vector<int> first = cadResult(p);
  ASSERT_GT(first.size(), 12u * 6);
  for (int held : {7, 13, 29, 61}) {
    SCOPED_TRACE(held);
    std::vector<void*> blocks;
    for (int i = 0; i < held; ++i) blocks.push_back(std::malloc(32 + VR_RECORD_BYTES));
    const std::vector<int> again = cadResult(p);
    for (void* b : blocks) std::free(b);
    EXPECT_TRUE(again == first);
  }
  FreeTPicture(p);
}

}  // namespace
