// Chunked-header format (35): files put together here around G4 tiles from
// our page writer: tile grids, the tags that refuse a file, the directory walk
// (empty and passed-over slots, chains, loops), compressions, resolution
// units, absent tiles, runs past the image width, checked header values, and
// several files open at once.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_tiled_support.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;
using namespace tiledtest;

namespace {

// Builds files of G4 tiles with chunkedFile, often overwrites single header or directory fields
// with set32, and checks what the reader makes of them. A read goes from the directory blocks to
// an entry, from there to the raster chunk and its tile table, and then to the tiles, whose rows
// are joined into full page rows. The tests follow that path: good grids and variants first, then
// directory chains, absent and overhanging tiles, and refused values. The last one reads two files
// in turn.
struct ChunkedTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

using Layout = ChunkedLayout;
// Offset of the first directory block: a 4-byte offset of the next block, then seven slots of 32
// bytes, each with the offset of its entry at byte 28. A block is thus 4 + 7 * 32 = 228 bytes.
constexpr size_t kDirectory = kChunkedDirectory;
constexpr size_t kEntry = kChunkedEntry;
constexpr size_t kRaster = kChunkedRaster;

TEST_F(ChunkedTest, TileGridsReadBack) {
  struct Case {
    uint32_t rows, columns, tileWidth, tileHeight;
  };
  // The order is rows, columns, tile width, tile height. 1500 by 1000 makes a 2 by 2 grid, 37
  // columns fit inside one tile of 40, and 513 rows leave a single row for the second row of
  // tiles.
  for (Case c : {Case{1500, 1000, 512, 1024}, Case{300, 700, 256, 64}, Case{1, 1, 1, 1},
                 Case{100, 37, 40, 7}, Case{513, 512, 512, 512}}) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " in " << c.tileWidth
                                    << " x " << c.tileHeight);
    BitmapModel m = randomModel(c.rows, c.columns, c.rows * 3 + c.columns);
    Layout l;
    l.tileWidth = c.tileWidth;
    l.tileHeight = c.tileHeight;
    ReadResult r = readBytes(chunkedFile(m, l), RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.format, RIO_FMT_CHUNKED);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.error, RIO_EOP);
    EXPECT_EQ(r.warning, RIO_OK);
    EXPECT_EQ(r.columnDpi, 300);
  }
}

TEST_F(ChunkedTest, TagsCompressionsAndUnits) {
  BitmapModel m = randomModel(40, 50, 1);
  // Writes a new file from the layout on every call. The same layout is changed step by step
  // below, so each refused value must be put right before the next one is tried.
  auto open = [&](const Layout& l) { return readBytes(chunkedFile(m, l), RIO_FMT_CHUNKED); };
  Layout l;
  l.fileTag = "0FD_";
  EXPECT_EQ(open(l).openStatus, RIO_BAD_HEADER);
  l.fileTag = "0FD ";
  EXPECT_EQ(open(l).model, m);
  l.rasterTag = "6RI_";
  EXPECT_EQ(open(l).openStatus, RIO_BAD_HEADER);
  l.rasterTag = "6RI-";
  for (uint32_t compression : {7u, 0x200Fu, 0xA00Fu}) {
    l.compression = compression;
    EXPECT_EQ(open(l).model, m) << compression;
  }
  l.compression = 3;
  EXPECT_EQ(open(l).openStatus, RIO_NOT_IMPLEMENTED);
  // Back to a compression that is read, as the resolution checks need a file that opens.
  l.compression = 4;
  for (auto [value, unit, dpi] : {std::tuple{16.0, 4u, 406.4}, {300.0, 2u, 300.0},
                                  {25.0, 3u, 300.0}, {11811.0, 5u, 11811 * 0.0254},
                                  {118.11, 6u, 118.11 * 2.54}}) {
    // Unit 4 counts per millimetre, so 16 * 25.4 = 406.4 dpi; units 5 and 6 count per metre and
    // per centimetre.
    l.resolution = value;
    l.unit = unit;
    ReadResult r = open(l);
    EXPECT_DOUBLE_EQ(r.columnDpi, dpi) << unit;
    EXPECT_DOUBLE_EQ(r.rowDpi, dpi) << unit;
  }
  // A resolution that makes no sense is reported as 0 and does not stop the pixels from being
  // read.
  for (double odd : {-300.0, 0.0, std::nan(""), 1e308}) {
    l.resolution = odd;
    l.unit = 4;
    ReadResult r = open(l);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.columnDpi, 0) << odd;
  }
}

TEST_F(ChunkedTest, DirectoryWalk) {
  BitmapModel m = randomModel(30, 30, 2);
  const Bytes base = chunkedFile(m, Layout{});
  // A passed-over entry: tag "0AR_", or no raster chunk.
  Bytes passed = base;
  const size_t extra = passed.size();
  passed = passed + Bytes{'0', 'A', 'R', '_', 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0};
  passed = passed + Bytes{'E', 'N', 'T', '_', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The first two slots now lead to entries that cannot be used, so the walk has to go on to the
  // good one in the seventh slot.
  set32(passed, kDirectory + 4 + 28, uint32_t(extra));
  set32(passed, kDirectory + 4 + 32 + 28, uint32_t(extra + 16));
  EXPECT_EQ(readBytes(passed, RIO_FMT_CHUNKED).model, m);

  // The usable entry in the second block of the chain.
  Bytes chained = base + Bytes(228, 0);
  const size_t second = base.size();
  // The entry moves to the fourth slot of the new block, its old slot is cleared, and the first
  // block is linked to the second. It can then be found only by following the chain.
  set32(chained, second + 4 + 32 * 3 + 28, uint32_t(kEntry));
  set32(chained, kDirectory + 4 + 32 * 6 + 28, 0);
  set32(chained, kDirectory, uint32_t(second));
  EXPECT_EQ(readBytes(chained, RIO_FMT_CHUNKED).model, m);

  // The chain ends, or comes back to a block it passed, without an entry.
  Bytes ended = chained;
  set32(ended, second + 4 + 32 * 3 + 28, 0);
  EXPECT_EQ(readBytes(ended, RIO_FMT_CHUNKED).openStatus, RIO_BAD_HEADER);
  // One loop leads back to the first block and one from the second block to itself; both must end
  // in a refusal and not in an endless walk.
  for (size_t back : {kDirectory, second}) {
    Bytes loop = ended;
    set32(loop, second, uint32_t(back));
    EXPECT_EQ(readBytes(loop, RIO_FMT_CHUNKED).openStatus, RIO_BAD_HEADER) << back;
  }
  // A block that cannot be reached ends the chain; one cut short is a read failure.
  Bytes unreachable = ended;
  set32(unreachable, second, 0x90000000);
  EXPECT_EQ(readBytes(unreachable, RIO_FMT_CHUNKED).openStatus, RIO_BAD_HEADER);
  // The second block is the last 228 bytes of the file, so 128 of them remain: its start can be
  // reached but it cannot be read in full.
  Bytes cut(ended.begin(), ended.end() - 100);
  EXPECT_EQ(readBytes(cut, RIO_FMT_CHUNKED).openStatus, RIO_IO_ERROR);
}

TEST_F(ChunkedTest, AbsentTilesAreWhite) {
  BitmapModel m = randomModel(700, 1100, 3);
  Layout l;
  l.tileWidth = 300;
  l.tileHeight = 200;
  // 1100 columns need four tiles of 300, so tiles are numbered row * 4 + column, and 1, 4, 7 and
  // so on are left out.
  l.absent = [](uint32_t t) { return t % 3 == 1; };
  ReadResult r = readBytes(chunkedFile(m, l), RIO_FMT_CHUNKED);
  ASSERT_EQ(r.openStatus, RIO_OK);
  // The expected page is the source with those tiles cleared: the pixel at column 300 of row 0 is
  // in tile 1 and turns white.
  BitmapModel want = m;
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (((y / 200) * 4 + x / 300) % 3 == 1) want.set(x, y, 0);
  EXPECT_EQ(r.model, want);
  EXPECT_EQ(r.error, RIO_EOP);
  // A negative byte count is absent too, wherever its offset points.
  Bytes b = chunkedFile(m, Layout{});
  // The first tile's table entry is its offset at byte 92 and its byte count at 96. The count
  // becomes -16 and the offset is unusable as well, so the count has to be looked at first.
  set32(b, kRaster + 92 + 4, 0xFFFFFFF0);
  set32(b, kRaster + 92, 0xFFFFFFFF);
  ReadResult negative = readBytes(b, RIO_FMT_CHUNKED);
  BitmapModel firstWhite = m;
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) firstWhite.set(x, y, 0);
  EXPECT_EQ(negative.model, firstWhite);
}

TEST_F(ChunkedTest, RunsPastTheImageWidthAreCut) {
  // Tiles 64 wide over a page of 100 columns: the second tile column reaches
  // 28 pixels past the page, and its tiles are black there.
  BitmapModel wide(50, 128);
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 128; ++x) wide.set(x, y, (x / 5 + y) % 3 != 0 || x >= 100);
  Layout l;
  l.tileWidth = 64;
  l.tileHeight = 16;
  Bytes b = chunkedFile(wide, l);
  // Only the column count in the header changes. 100 columns still need two tiles of 64, as 128
  // did, so the tile table stays valid.
  set32(b, kRaster + 64, 100);
  ReadResult r = readBytes(b, RIO_FMT_CHUNKED);
  ASSERT_EQ(r.columns, 100);
  EXPECT_EQ(r.model, piece(wide, 0, 0, 100, 50));
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST_F(ChunkedTest, CheckedHeaderValues) {
  BitmapModel m = randomModel(40, 50, 4);
  const Bytes good = chunkedFile(m, Layout{});
  // Starts from the good file each time, so a case has one wrong value and its status belongs to
  // that value alone.
  auto with = [&](size_t at, uint32_t value) {
    Bytes b = good;
    set32(b, at, value);
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    rioStatus status;
  };
  // In the raster chunk the columns are at byte 64, the rows at 68, and the tile width and height
  // at 72 and 76. The case of 204800 rows asks for 400 tiles of 512 rows, far more than the table
  // has.
  const Case cases[] = {
      {"count 0", with(12, 0), RIO_BAD_HEADER},
      {"no columns", with(kRaster + 64, 0), RIO_BAD_HEADER},
      {"negative rows", with(kRaster + 68, 0x80000000), RIO_BAD_HEADER},
      {"tile width 0", with(kRaster + 72, 0), RIO_BAD_HEADER},
      {"tile height 0", with(kRaster + 76, 0), RIO_BAD_HEADER},
      {"tiles of one pixel, their table not in the file", with(kRaster + 72, 1), RIO_BAD_HEADER},
      {"page beyond what is read", with(kRaster + 68, 0x7FFFFFFF), RIO_BAD_HEADER},
      {"columns beyond a row buffer", with(kRaster + 64, 0x7FFFFFFF), RIO_BAD_HEADER},
      {"tile table not in the file", with(kRaster + 68, 40 * 512 * 10), RIO_BAD_HEADER},
      {"raster chunk cut", Bytes(good.begin(), good.begin() + kRaster + 50), RIO_BAD_HEADER},
      {"raster chunk beyond 2 GB", with(kEntry + 4, 0x80000000), RIO_IO_ERROR},
      {"tile beyond 2 GB", with(kRaster + 92, 0x80000000), RIO_BAD_HEADER},
  };
  for (const Case& c : cases) {
    ReadResult r = readBytes(c.file, RIO_FMT_CHUNKED);
    EXPECT_EQ(r.openStatus, c.status) << c.what;
  }
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 0;
  // The format can only be read, so opening it for writing gives no RCB and a status that says so.
  EXPECT_EQ(rioOpenRasterWrite(out, 10, 10, RIO_FMT_CHUNKED, &st, nullptr), nullptr);
  EXPECT_EQ(st, RIO_NOT_IMPLEMENTED);
  rioCloseStream(out);
  fclose(f);
}

TEST_F(ChunkedTest, FilesOpenSideBySide) {
  BitmapModel a = randomModel(300, 400, 5), b = randomModel(200, 900, 6);
  Layout la, lb;
  la.tileWidth = 128;
  la.tileHeight = 100;
  Bytes fa = chunkedFile(a, la), fb = chunkedFile(b, lb);
  FILE* files[2] = {fileWith(fa), fileWith(fb)};
  rioStream* streams[2];
  RCB* rcbs[2];
  for (int i = 0; i < 2; ++i) {
    streams[i] = rioOpenStream(files[i], "r");
    rioStatus st = 1;
    rcbs[i] = rioOpenRasterRead(streams[i], RIO_FORMAT_DETECT, &st, nullptr);
    ASSERT_NE(rcbs[i], nullptr);
  }
  const BitmapModel* models[2] = {&a, &b};
  // The rows are read in turn from both files, so anything the two readers shared, such as a tile
  // position or a reference row, would show up as a wrong row.
  for (uint32_t y = 0; y < 300; ++y)
    for (int i = 0; i < 2; ++i) {
      // The second page has 200 rows; after that the first one is read alone up to 300.
      if (y >= models[i]->rows) continue;
      const int32_t* s = rioReadRasterSline(rcbs[i]);
      ASSERT_NE(s, nullptr);
      std::vector<int32_t> want = models[i]->runs(y);
      // The row is compared before the swap, while s still points to it.
      ASSERT_EQ(std::vector<int32_t>(s, s + want.size()), want) << i << " row " << y;
      rioSwapRasterSlines(rcbs[i]);
    }
  for (int i = 0; i < 2; ++i) {
    // The raster is closed before its stream, and the stream before its file.
    EXPECT_EQ(rioCloseRaster(rcbs[i]), RIO_OK);
    rioCloseStream(streams[i]);
    fclose(files[i]);
  }
}

}  // namespace
