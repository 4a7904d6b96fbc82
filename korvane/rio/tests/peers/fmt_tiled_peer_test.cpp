// The tiled formats and Intergraph against libtiff and netpbm. Files whose
// coded data come from pamtotiff -g4 (the strip of a one-strip TIFF of each
// tile or segment) and pbmtog3, put behind our headers, read back exactly;
// and each tile (or segment, or page) of G4 data we write decodes in
// tifftopnm to our pixels when wrapped in a one-strip G4 TIFF.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_tiled_support.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;
using namespace tiledtest;

namespace {

struct TiledPeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// Drawing-like content: lines, boxes and specks, sparse enough that every
// tile's G4 page fits the smallest count field.
BitmapModel drawing(uint32_t rows, uint32_t columns, uint32_t seed) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  auto box = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    for (uint32_t y = y0; y < y0 + h && y < rows; ++y)
      for (uint32_t x = x0; x < x0 + w && x < columns; ++x) m.set(x, y, 1);
  };
  for (int i = 0; i < 60; ++i) {
    const uint32_t x = rng() % columns, y = rng() % rows, len = rng() % 600, thick = 1 + rng() % 4;
    if (i % 2) box(x, y, len, thick);
    else box(x, y, thick, len);
  }
  for (int i = 0; i < 400; ++i) box(rng() % columns, rng() % rows, 1 + rng() % 6, 1 + rng() % 9);
  return m;
}

// The G4 strip pamtotiff makes of the piece.
Bytes pamtotiffG4(const BitmapModel& piece) {
  auto pbm = tmpPath("piece.pbm");
  auto tif = tmpPath("piece.tif");
  writeFile(pbm, pbmBytes(piece));
  Bytes strip;
  if (run("pamtotiff -g4 -rowsperstrip " + std::to_string(piece.rows) + " '" + pbm.string() +
          "' > '" + tif.string() + "'") == 0)
    strip = tiffStrip(readFile(tif));
  std::filesystem::remove(pbm);
  std::filesystem::remove(tif);
  EXPECT_FALSE(strip.empty());
  return strip;
}

// The G3 rows pbmtog3 makes of the piece (EOLs, RTC; most significant bit first).
Bytes pbmtog3Data(const BitmapModel& piece) {
  auto pbm = tmpPath("piece.pbm");
  auto g3 = tmpPath("piece.g3");
  writeFile(pbm, pbmBytes(piece));
  Bytes data;
  if (run("pbmtog3 -nofixedwidth '" + pbm.string() + "' > '" + g3.string() + "'") == 0)
    data = readFile(g3);
  std::filesystem::remove(pbm);
  std::filesystem::remove(g3);
  EXPECT_FALSE(data.empty());
  return data;
}

// tifftopnm's pixels of G4 data wrapped in a one-strip TIFF.
BitmapModel libtiffPixels(const Bytes& data, uint32_t columns, uint32_t rows, uint16_t fillOrder) {
  auto tif = tmpPath("ours.tif");
  auto pbm = tmpPath("ours.pbm");
  writeFile(tif, oneStripTiff({columns, rows, 4, fillOrder}, data));
  BitmapModel out = pbmFrom("tifftopnm '" + tif.string() + "'", pbm);
  std::filesystem::remove(tif);
  std::filesystem::remove(pbm);
  return out;
}

uint32_t le16(const Bytes& b, size_t at) { return b[at] | uint32_t(b[at + 1]) << 8; }

TEST_F(TiledPeerTest, ForeignTiledG4FilesReadBack) {
  REQUIRE_TOOL("pamtotiff");
  BitmapModel m = drawing(600, 1001, 1);
  // With four tiles the C4 file is a B4 file as well.
  const Bytes file = tiledG4File(m, false, pamtotiffG4);
  for (rioFormatId format : {RIO_FORMAT_DETECT, rioFormatId(RIO_FMT_B4)}) {
    ReadResult r = readBytes(file, format);
    ASSERT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.model, crop(m, 600, 1008)) << format;
    EXPECT_EQ(r.error, RIO_EOP);
  }
}

TEST_F(TiledPeerTest, ForeignFileNetFilesReadBack) {
  REQUIRE_TOOL("pamtotiff");
  REQUIRE_TOOL("pbmtog3");
  BitmapModel m = drawing(300, 1500, 2);
  ReadResult g4 = readBytes(version3(m, 1024, 200, 0, 300, segmentsOf(6, 100, pamtotiffG4)),
                            RIO_FORMAT_DETECT);
  ASSERT_EQ(g4.openStatus, RIO_OK);
  EXPECT_EQ(g4.model, m);
  EXPECT_EQ(g4.error, RIO_EOP);
  BitmapModel small = drawing(150, 700, 3);
  ReadResult g3 = readBytes(version2(small, 0x30, segmentsOf(2, 75, g4Data, pbmtog3Data)),
                            RIO_FORMAT_DETECT);
  ASSERT_EQ(g3.openStatus, RIO_OK);
  EXPECT_EQ(g3.model, small);
  EXPECT_EQ(g3.error, RIO_EOP);
  EXPECT_EQ(g3.columnDpi, 400);
}

TEST_F(TiledPeerTest, ForeignChunkedAndIntergraphFilesReadBack) {
  REQUIRE_TOOL("pamtotiff");
  BitmapModel m = drawing(700, 900, 4);
  ChunkedLayout l;
  l.tileWidth = 256;
  l.tileHeight = 512;
  l.g4 = pamtotiffG4;
  ReadResult chunked = readBytes(chunkedFile(m, l), RIO_FORMAT_DETECT);
  ASSERT_EQ(chunked.openStatus, RIO_OK);
  EXPECT_EQ(chunked.model, m);

  // Intergraph keeps its G4 bytes least significant bit first.
  Bytes data = pamtotiffG4(m);
  for (uint8_t& b : data) b = reverseBits(b);
  Bytes file(256, 0);
  file[0] = 0x08;
  file[1] = 0x09;
  file[2] = 126;
  file[4] = 24;
  file[184] = uint8_t(m.columns);
  file[185] = uint8_t(m.columns >> 8);
  file[188] = uint8_t(m.rows);
  file[189] = uint8_t(m.rows >> 8);
  ReadResult intergraph = readBytes(file + data, RIO_FORMAT_DETECT);
  ASSERT_EQ(intergraph.openStatus, RIO_OK);
  EXPECT_EQ(intergraph.model, m);
}

TEST_F(TiledPeerTest, OurTilesDecodeInLibtiff) {
  REQUIRE_TOOL("tifftopnm");
  BitmapModel m = drawing(600, 1001, 5);
  for (rioFormatId format : {RIO_FMT_C4, RIO_FMT_B4}) {
    Bytes b = writeModel(format, m, 0, 0).bytes;
    size_t at = 128 + 4 * 4;
    for (uint32_t t = 0; t < 4; ++t) {
      const uint32_t count = le16(b, 130 + 4 * t);
      ASSERT_GT(count, 0u);
      const uint32_t rows = t < 2 ? 512 : 88;
      const BitmapModel want = tiledtest::piece(m, 512 * (t % 2), 512 * (t / 2), 512, rows);
      EXPECT_EQ(libtiffPixels(Bytes(b.begin() + std::ptrdiff_t(at),
                                    b.begin() + std::ptrdiff_t(at + count)),
                              512, rows, 1),
                want)
          << format << " tile " << t;
      at += count;
    }
  }
}

TEST_F(TiledPeerTest, OurSegmentsAndPagesDecodeInLibtiff) {
  REQUIRE_TOOL("tifftopnm");
  BitmapModel m = drawing(150, 1500, 6);
  Bytes img = writeModel(RIO_FMT_IMG3, m, 0, 0).bytes;
  for (uint32_t t = 0; t < 2; ++t) {
    const size_t tile = 1024 + get32(img, 1064 + 8 * t);
    const uint32_t segments = get32(img, tile + 4);
    size_t data = tile + 8 + 4 * segments;
    for (uint32_t k = 0; k < segments; ++k) {
      const size_t e = tile + 8 + 4 * k;
      ASSERT_EQ(img[e], 6);
      const uint32_t rows = img[e + 1], length = uint32_t(img[e + 2]) << 8 | img[e + 3];
      const uint32_t width = t == 0 ? 1024 : 476;
      EXPECT_EQ(libtiffPixels(Bytes(img.begin() + std::ptrdiff_t(data),
                                    img.begin() + std::ptrdiff_t(data + length)),
                              width, rows, 1),
                tiledtest::piece(m, 1024 * t, 64 * k, width, rows))
          << "tile " << t << " segment " << k;
      data += length;
    }
  }
  Bytes intergraph = writeModel(RIO_FMT_INTERGRAPH, m, 0, 0).bytes;
  EXPECT_EQ(libtiffPixels(Bytes(intergraph.begin() + 1024, intergraph.end()), m.columns, m.rows, 2),
            m);
}

}  // namespace
