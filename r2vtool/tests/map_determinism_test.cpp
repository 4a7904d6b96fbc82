// The MAP road's result depends on the picture alone: a dense noise page,
// with many pinholes ringed by two tiny lines, vectorized again after memory
// of a record's size was taken and held (so every record lands elsewhere)
// delivers the same lines, curves and polylines in the same order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrrecord.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/bitmap_model.h"

namespace {

std::vector<double>& delivered() {
  static std::vector<double> all;
  return all;
}

void collect(int kind, void* data) {
  std::vector<double>& out = delivered();
  out.push_back(kind);
  if (kind == 1) {
    const int* d = static_cast<const int*>(data);
    out.insert(out.end(), d, d + 5);
  } else if (kind == 5) {
    const double* d = static_cast<const double*>(data);
    out.insert(out.end(), d, d + 2 + 2 * size_t(d[1]));
  }
}

testsupport::BitmapModel noisePage(uint32_t side, uint32_t seed, uint32_t blackPercent) {
  std::mt19937 rng(seed);
  testsupport::BitmapModel m(side, side);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      if (rng() % 100 < blackPercent) m.set(x, y, 1);
  return m;
}

class MapDeterminism : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;

  static std::vector<double> mapResult(const TPicture* p) {
    const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    delivered().clear();
    ogmmDestroy();
    EXPECT_EQ(VYR_initOGMMPool(), 1);
    EXPECT_EQ(r2vMapImage(p, 64, widths, 2, 0, 0, 0, 0, 'P', collect), R2V_DONE);
    return delivered();
  }
};

TEST_F(MapDeterminism, SamePageGivesSameResultWhereverRecordsLand) {
  TPicture* p = testsupport::pictureFromModel(noisePage(120, 6, 60));
  p->rowDPI = p->columnDPI = 300;
  const std::vector<double> first = mapResult(p);
  ASSERT_GT(first.size(), 1000u);
  for (int held : {7, 13, 29, 61}) {
    SCOPED_TRACE(held);
    std::vector<void*> blocks;
    for (int i = 0; i < held; ++i) blocks.push_back(std::malloc(32 + VR_RECORD_BYTES));
    const std::vector<double> again = mapResult(p);
    for (void* b : blocks) std::free(b);
    EXPECT_EQ(again.size(), first.size());
    EXPECT_TRUE(again == first);
  }
  FreeTPicture(p);
}

}  // namespace
