// Row access: rows of the current image read and written as 32-bit words in
// file byte order, bits beyond the width white, rows outside refused.
#include "engine/tests/engine_support.h"
#include "korvane/tests/picture_helpers.h"

using namespace enginetest;

namespace {

class RowAccess : public EngineTest {};

TEST_F(RowAccess, GetRowFillsWholeWordsWithTheTailWhite) {
  ASSERT_EQ(create(70, 3), 0);
  std::vector<uint32_t> ones(3, 0xFFFFFFFFu);
  reditRow put{1, ones.data()};
  ASSERT_EQ(RasterEdit(REDIT_PUT_ROW, &put), 0);
  std::vector<uint32_t> words(4, 0xA5A5A5A5u);
  reditRow get{1, words.data()};
  ASSERT_EQ(RasterEdit(REDIT_GET_ROW, &get), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  for (int x = 0; x < 96; ++x) EXPECT_EQ((bytes[x / 8] >> (7 - x % 8)) & 1, x < 70 ? 1 : 0) << x;
  EXPECT_EQ(words[3], 0xA5A5A5A5u);  // only ceil(70 / 32) words are written
  // The bits beyond the width did not reach the picture's last tile.
  const uint64_t last = *tpictureWord(engine.current, 0, 2);
  ASSERT_TRUE(tileWordIsStored(last));
  EXPECT_EQ(tileWordTile(last)->row[1], pixelOrderToRowWord(0xFC000000u));
}

TEST_F(RowAccess, ZeroRowIntoAWhitePictureStoresNoTile) {
  ASSERT_EQ(create(100, 40), 0);
  std::vector<uint32_t> zeros(4, 0);
  for (int32_t y = 0; y < 40; ++y) {
    reditRow r{y, zeros.data()};
    ASSERT_EQ(RasterEdit(REDIT_PUT_ROW, &r), 0);
  }
  EXPECT_EQ(testsupport::storedTiles(engine.current), 0u);
}

TEST_F(RowAccess, RowsRoundTripAndNeedNoHeap) {
  const BitmapModel m = randomModel(67, 131, 1);
  ASSERT_EQ(create(131, 67), 0);
  ASSERT_TRUE(putModel(m));
  EXPECT_EQ(rastHeap, nullptr);
  EXPECT_TRUE(readModel() == m);
}

TEST_F(RowAccess, RowsOutsideOrWithoutAPictureAreRefused) {
  std::vector<uint32_t> words(2, 0xFFFFFFFFu);
  reditRow r{0, words.data()};
  EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &r), REDIT_ST_NO_IMAGE);
  EXPECT_EQ(RasterEdit(REDIT_PUT_ROW, &r), REDIT_ST_NO_IMAGE);
  ASSERT_EQ(create(40, 10), 0);
  for (int32_t row : {-1, 10, INT32_MAX}) {
    r.number = row;
    EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &r), REDIT_ST_FAILED);
    EXPECT_EQ(RasterEdit(REDIT_PUT_ROW, &r), REDIT_ST_FAILED);
  }
  EXPECT_EQ(words[0], 0xFFFFFFFFu);
  r.number = 0;
  r.bits = nullptr;
  EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &r), REDIT_ST_FAILED);
}

}  // namespace
