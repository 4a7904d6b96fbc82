// Selection by size: what is dropped as noise, what moves to the small set
// and into which of its lists, on pages of boxes of chosen sizes.
#include "cr2vlib/vrobjsch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "tests/support/bitmap_model.h"

namespace {

struct Box {
  int w, h;
};

// Boxes in a row, 3 columns apart, solid except when fewer pixels are asked.
VrObjectSet* grab(const std::vector<Box>& boxes, int pixelsOfFirst = 0) {
  int columns = 2;
  int rows = 2;
  for (const Box& b : boxes) {
    columns += b.w + 3;
    rows = std::max(rows, b.h + 2);
  }
  testsupport::BitmapModel m{uint32_t(rows), uint32_t(columns)};
  int x0 = 1;
  bool first = true;
  for (const Box& b : boxes) {
    int left = first && pixelsOfFirst > 0 ? pixelsOfFirst : b.w * b.h;
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x)
        if (left-- > 0 || (x == b.w - 1 && y == b.h - 1)) m.set(uint32_t(x0 + x), uint32_t(1 + y), 1);
    x0 += b.w + 3;
    first = false;
  }
  TPicture* p = testsupport::pictureFromModel(m);
  VrObjectSet* set = VrObjectGrabberImage(p);
  FreeTPicture(p);
  return set;
}

std::vector<std::pair<int, int>> sizes(const VrObject* list) {
  std::vector<std::pair<int, int>> out;
  for (const VrObject* o = list; o != nullptr; o = o->next)
    out.push_back({o->maxColumn - o->minColumn + 1, o->lastRow - o->firstRow + 1});
  std::sort(out.begin(), out.end());
  return out;
}

int listLength(const VrObject* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

class SelectBySize : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
  vrRecogParam param{};
  void SetUp() override {
    WithMemory::SetUp();
    param.noiseMin = 0;
    param.noiseMax = 4;
  }
};

TEST_F(SelectBySize, NoiseAndTinyObjectsGo) {
  // 3 pixels in a 2 x 2 box are dropped whatever the noise range says.
  param.noiseMax = 0;
  VrObjectSet* set = grab({{2, 2}, {2, 2}}, 2);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count, 2);
  vrObjectSelection* s = vrSelectObjectsBySize(set, &param);
  EXPECT_EQ(s->large->count, 1);
  EXPECT_EQ(sizes(s->large->objects), (std::vector<std::pair<int, int>>{{2, 2}}));
  EXPECT_EQ(s->small->count, 0);

  param.noiseMax = 4;
  VrObjectSet* page = grab({{4, 4}, {5, 1}, {1, 5}, {4, 5}});
  s = vrSelectObjectsBySize(page, &param);
  EXPECT_EQ(sizes(s->large->objects),
            (std::vector<std::pair<int, int>>{{1, 5}, {4, 5}, {5, 1}}));
  EXPECT_EQ(s->large->count, 3);
}

TEST_F(SelectBySize, SmallObjectsByMode) {
  param.smallMin = 10;
  param.smallMax = 32;
  struct Case {
    int16_t mode;
    int largeCount, smallCount, vectorise, keep;
  };
  // A 6 x 6 object below smallMin, a 20 x 20 one inside the range, a 40 x 40
  // one above it.
  for (const Case& c : {Case{2, 1, 2, 2, 0}, Case{1, 1, 2, 0, 2}, Case{0, 1, 1, 0, 0}}) {
    SCOPED_TRACE(c.mode);
    param.smallObjectMode = c.mode;
    vrObjectSelection* s = vrSelectObjectsBySize(grab({{6, 6}, {20, 20}, {40, 40}}), &param);
    EXPECT_EQ(s->large->count, c.largeCount);
    EXPECT_EQ(sizes(s->large->objects), (std::vector<std::pair<int, int>>{{40, 40}}));
    EXPECT_EQ(s->small->count, c.smallCount);
    EXPECT_EQ(listLength(s->small->objects), c.vectorise);
    EXPECT_EQ(listLength(s->small->keep), c.keep);
    EXPECT_EQ(s->small->firstColumn, s->large->firstColumn);
    EXPECT_EQ(s->small->lastRow, s->large->lastRow);
    EXPECT_EQ(s->dpi, s->large->dpi);
  }
}

TEST_F(SelectBySize, FrontEndSettingsOnlyRemoveNoise) {
  param.smallMin = param.smallMax = 0;
  param.smallObjectMode = 2;
  vrObjectSelection* s = vrSelectObjectsBySize(grab({{3, 3}, {7, 2}, {30, 30}}), &param);
  EXPECT_EQ(s->large->count, 2);
  EXPECT_EQ(s->small->count, 0);
  EXPECT_EQ(s->small->objects, nullptr);
}

}  // namespace
