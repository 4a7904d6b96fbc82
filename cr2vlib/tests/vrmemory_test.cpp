// The object memory while a page is vectorized: each object's memory is taken
// back when the object is done, so the arena a conversion needs beyond the
// grabbed objects does not grow with the number of objects on the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrr2v.h"
#include "tests/support/drawgen.h"

namespace {

// Arena blocks held after each object of a conversion, read by its progress
// calls.
std::vector<int> blocksAfterObjects;
void recordBlocks(double, double) { blocksAfterObjects.push_back(ogmmBlockCount()); }

class ConversionMemory : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;

  static vrRecogParam* cadParam() {
    vrRecogParam* param = vrCreateVrRecogParam(VR_CAD);
    EXPECT_NE(param, nullptr);
    param->dpi = 300;
    param->noiseMin = 0;
    param->noiseMax = 4;
    param->smallMin = param->smallMax = 0;
    param->lineWidthMax = 64;
    return param;
  }

  // The most arena blocks the conversion held beyond the grabbed objects'.
  int blocksToConvert(const testsupport::BitmapModel& page) {
    TPicture* p = testsupport::pictureFromModel(page);
    p->rowDPI = p->columnDPI = 300;
    vrRecogParam* param = cadParam();
    VrObjectSet* set = vrGrabImageObjects(p);
    EXPECT_NE(set, nullptr);
    const int grabbed = ogmmBlockCount();
    vrDatabasePair* pair = vrCadR2vObjects(set, param, nullptr);
    EXPECT_NE(pair, nullptr);
    EXPECT_NE(pair->large->objects, nullptr);
    const int taken = ogmmMostBlocks() - grabbed;
    FreeTPicture(p);
    ogmmDestroy();
    EXPECT_EQ(VYR_initOGMMPool(), 1);
    return taken;
  }
};

// The same drawing once, and four times side by side.
TEST_F(ConversionMemory, ArenaStaysFlatAsObjectsAreAdded) {
  const testsupport::Drawing d = testsupport::seededDrawing(2, 800, 1000);
  testsupport::BitmapModel four(d.page.rows, d.page.columns * 4);
  for (uint32_t copy = 0; copy < 4; ++copy)
    for (uint32_t y = 0; y < d.page.rows; ++y)
      for (uint32_t x = 0; x < d.page.columns; ++x)
        if (d.page.get(x, y)) four.set(copy * d.page.columns + x, y, 1);
  const int once = blocksToConvert(d.page);
  const int fourTimes = blocksToConvert(four);
  EXPECT_LE(fourTimes, once + 1) << "once " << once;
}

// Small shapes whose traces merge paths of two-way nodes: a page of 900 of
// one takes no more arena than a page of one.
TEST_F(ConversionMemory, ArenaStaysFlatAsMergedTracesAreAdded) {
  const std::vector<std::vector<std::string>> shapes = {
      {"#...#", ".#.#.", "..#.."},
      {"#####################", "..........#.........."},
      {"..####..", ".######.", "##....##", "##....##", "##....##", ".######.", "..####.."},
  };
  constexpr uint32_t kCell = 32, kAcross = 30;
  for (const std::vector<std::string>& shape : shapes) {
    SCOPED_TRACE(shape[0]);
    auto page = [&](uint32_t count) {
      testsupport::BitmapModel m(kCell * ((count + kAcross - 1) / kAcross), kCell * kAcross);
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t left = kCell * (k % kAcross) + 2, top = kCell * (k / kAcross) + 2;
        for (uint32_t y = 0; y < shape.size(); ++y)
          for (uint32_t x = 0; x < shape[y].size(); ++x)
            if (shape[y][x] == '#') m.set(left + x, top + y, 1);
      }
      return m;
    };
    const int once = blocksToConvert(page(1));
    EXPECT_LE(blocksToConvert(page(900)), once + 1) << "once " << once;
  }
}

// A large cross-hatched object takes many fresh blocks; they go back when it
// is done, so that after it and after the small objects that follow the
// arena holds no more than a block beyond what the grab took.
TEST_F(ConversionMemory, LargeObjectGivesItsBlocksBack) {
  constexpr uint32_t kSide = 400;
  testsupport::BitmapModel page(kSide + 100, kSide);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      if ((x / 3 + y / 3) % 4 != 0 || x < 4 || y < 4) page.set(x, y, 1);
  for (uint32_t k = 0; k < 40; ++k)  // Vs of 7 pixels
    for (uint32_t y = 0; y < 3; ++y) {
      page.set(10 * k + 2 + y, kSide + 20 + y, 1);
      page.set(10 * k + 6 - y, kSide + 20 + y, 1);
    }
  TPicture* p = testsupport::pictureFromModel(page);
  p->rowDPI = p->columnDPI = 300;
  VrObjectSet* set = vrGrabImageObjects(p);
  ASSERT_NE(set, nullptr);
  const int grabbed = ogmmBlockCount();
  blocksAfterObjects.clear();
  vrDatabasePair* pair = vrCadR2vObjects(set, cadParam(), recordBlocks);
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(blocksAfterObjects.size(), 41u);
  EXPECT_GE(ogmmMostBlocks(), grabbed + 16);
  for (int blocks : blocksAfterObjects) EXPECT_LE(blocks, grabbed + 1);
  EXPECT_LE(ogmmBlockCount(), grabbed + 1);
  FreeTPicture(p);
}

}  // namespace
