// Raster Graphics RLE rows against libtiff: the PackBits rows of a stream,
// wrapped in a one-strip TIFF with compression 32773, decode in tifftopnm to
// our pixels. Our rows carry columns / 8 + 1 bytes, so the TIFF is given that
// many bytes' worth of width and the spare pixels must come out white.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;

namespace {

struct RasterGraphicsPeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

TEST_F(RasterGraphicsPeerTest, RowsDecodeInLibtiff) {
  REQUIRE_TOOL("tifftopnm");
  for (uint32_t columns : {1u, 8u, 100u, 777u, 2048u}) {
    BitmapModel m = randomModel(60, columns, columns);
    for (uint32_t x = 0; x < columns; ++x) m.set(x, 3, x % 3 == 0);  // no runs at all
    Bytes stream = writeModel(RIO_FMT_RLE, m, 300, 300).bytes;
    uint32_t per = columns / 8 + 1;
    Bytes tiff =
        oneStripTiff({per * 8, m.rows, 32773, 1}, Bytes(stream.begin() + 76, stream.end()));
    auto tif = tmpPath(std::to_string(columns) + ".tif");
    auto pbm = tmpPath(std::to_string(columns) + ".pbm");
    writeFile(tif, tiff);
    BitmapModel seen = pbmFrom("tifftopnm '" + tif.string() + "'", pbm);
    ASSERT_EQ(seen.columns, per * 8) << columns;
    ASSERT_EQ(seen.rows, m.rows);
    EXPECT_EQ(crop(seen, m.rows, columns), m) << columns;
    EXPECT_EQ(BitmapModel(seen.rows, seen.columns - columns),
              [&] {
                BitmapModel rest(seen.rows, seen.columns - columns);
                for (uint32_t y = 0; y < seen.rows; ++y)
                  for (uint32_t x = columns; x < seen.columns; ++x)
                    rest.set(x - columns, y, seen.get(x, y));
                return rest;
              }())
        << "spare pixels of " << columns;
    std::filesystem::remove(tif);
    std::filesystem::remove(pbm);
  }
}

}  // namespace
