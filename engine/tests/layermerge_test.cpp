// Merging one raster layer's picture into another's: the merge itself, and
// the cases it refuses (missing layer or picture, pictures of different
// sizes) or leaves alone (different canvases or resolutions).
#include <functional>

#include "engine/engineops.h"
#include "engine/handoffs.h"
#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

BitmapModel orOf(const BitmapModel& a, const BitmapModel& b) {
  BitmapModel out = a;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x)
      if (b.get(x, y)) out.set(x, y, 1);
  return out;
}

// The picture of a layer as the record names it (the current one's after the
// last call).
BitmapModel layerModel(int32_t index) {
  return testsupport::modelFromPicture(findLayer(index)->image);
}

void makeLayer(int32_t index, const BitmapModel& m) {
  ASSERT_EQ(setLayer(index), 0);
  ASSERT_EQ(create(m.columns, m.rows), 0);
  ASSERT_TRUE(putModel(m));
}

struct MergeCase {
  const char* name;
  std::function<void()> arrange;  // after layers 0 and 1 hold pictures of one size
  int32_t a, b;
  int32_t status;
  bool merged;
};
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class LayerMerge : public EngineTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LayerMerge, MergesOrLeavesBothPictures) {
  const MergeCase& c = GetParam();
  const BitmapModel first = randomModel(40, 70, 1), second = randomModel(40, 70, 2);
  makeLayer(0, first);
  makeLayer(1, second);
  c.arrange();
  const BitmapModel before0 = layerModel(0), before1 = layerModel(1);
  EXPECT_EQ(orLayerImages(c.a, c.b), c.status);
  EXPECT_TRUE(layerModel(1) == before1);
  EXPECT_TRUE(layerModel(0) == (c.merged ? orOf(first, second) : before0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerMerge,
    ::testing::Values(
        MergeCase{"same view", [] {}, 0, 1, 0, true},
        MergeCase{"into the current layer", [] { ASSERT_EQ(setLayer(0), 0); }, 0, 1, 0, true},
        MergeCase{"missing source layer", [] {}, 0, 7, REDIT_ST_NO_IMAGE, false},
        MergeCase{"missing target layer", [] {}, 7, 1, REDIT_ST_NO_IMAGE, false},
        MergeCase{"source layer without picture", [] { ASSERT_EQ(setLayer(2), 0); }, 0, 2,
                  REDIT_ST_NO_IMAGE, false},
        MergeCase{"target layer without picture", [] { ASSERT_EQ(setLayer(2), 0); }, 2, 0,
                  REDIT_ST_NO_IMAGE, false},
        MergeCase{"different sizes", [] { makeLayer(3, randomModel(41, 70, 3)); }, 0, 3,
                  REDIT_ST_SIZE, false},
        MergeCase{"different zoom canvas", [] { layerZoom(1, 70, 40, 200, 300); }, 0, 1, 0, false},
        MergeCase{"different resolution",
                  [] {
                    ASSERT_EQ(setLayer(1), 0);
                    reditDefaults d{300, 300};
                    ASSERT_EQ(RasterEdit(REDIT_SET_DEFAULTS, &d), 0);
                  },
                  0, 1, 0, false},
        MergeCase{"a layer into itself", [] {}, 1, 1, 0, false}),
    [](const auto& param) {
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// Neither direction merges a part of the larger picture.
TEST_F(EngineTest, MergeOfDifferentSizesChangesNeither) {
  const BitmapModel small = randomModel(20, 30, 4), large = randomModel(60, 90, 5);
  makeLayer(0, small);
  makeLayer(1, large);
  EXPECT_EQ(orLayerImages(1, 0), REDIT_ST_SIZE);
  EXPECT_EQ(orLayerImages(0, 1), REDIT_ST_SIZE);
  EXPECT_TRUE(layerModel(0) == small);
  EXPECT_TRUE(layerModel(1) == large);
}

}  // namespace
