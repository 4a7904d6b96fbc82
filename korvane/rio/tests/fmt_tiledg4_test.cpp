// C4 (32) and B4 (33): header and index bytes, round trips across tile
// boundaries, the twins' differences, plain tiles, oversized G4 tiles, writers
// closed early or given too many rows, index and header checks, tiles that
// reach past the image, and several files open at once.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"
#include "korvane/rio/tests/fmt_tiled_support.h"

using namespace fmttest;

namespace {

// Turns bit images into C4 and B4 files and back, and compares pixels, status codes and single
// bytes. A model goes through writeModel into a byte vector, which a test may inspect or patch
// before readBytes decodes it; tiles the writer would not make are built by hand or by
// tiledG4File. The layout is a 128-byte header, an index of four bytes a tile (eight in one C4
// form), then tiles of 512 x 512 pixels. The header keeps the width in whole bytes, so a model
// whose width is no multiple of eight is widened by crop before the comparison.
struct TiledG4Test : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// Sizes, counts and index entries are little-endian: 0x58 0x02 gives 600. The B4 resolution at 121
// is big-endian and cannot be read with this.
uint32_t le16(const Bytes& b, size_t at) { return b[at] | uint32_t(b[at + 1]) << 8; }
void setLe16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A 1-pixel checkerboard: every row changes at every pixel and against the
// row above, G4's worst case (about 100 KB for one 512 x 512 tile).
BitmapModel checkerboard(uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) m.set(x, y, (x + y) & 1);
  return m;
}

TEST_F(TiledG4Test, RoundTripsAcrossTileBoundaries) {
  struct Case {
    uint32_t rows, columns;
  };
  // The sizes pick out the edges: 512 x 512 fills one tile exactly, 513 rows by 1025 columns spill
  // one row and one column into new tiles, and 1 x 1 leaves nearly the whole tile as padding.
  for (Case c : {Case{700, 500}, Case{3000, 2500}, Case{40, 1001}, Case{600, 1000},
                 Case{512, 512}, Case{1, 1}, Case{513, 1025}}) {
    const BitmapModel m = randomModel(c.rows, c.columns, c.rows + c.columns);
    for (rioFormatId format : {RIO_FMT_C4, RIO_FMT_B4}) {
      SCOPED_TRACE(testing::Message() << format << ": " << c.columns << " x " << c.rows);
      WriteResult w = writeModel(format, m, 300, 300);
      ASSERT_EQ(w.openStatus, RIO_OK);
      EXPECT_EQ(w.error, RIO_OK);
      EXPECT_EQ(w.warning, RIO_OK);
      ReadResult r = readBytes(w.bytes, format);
      ASSERT_EQ(r.openStatus, RIO_OK);
      const uint32_t readColumns = (c.columns + 7) / 8 * 8;
      EXPECT_EQ(r.columns, int32_t(readColumns));
      EXPECT_EQ(r.model, crop(m, c.rows, readColumns));
      EXPECT_EQ(r.error, RIO_EOP);
      EXPECT_EQ(r.warning, RIO_OK);
      // B4 stores the resolution it was opened with; a C4 file answers 0.
      EXPECT_EQ(r.columnDpi, format == RIO_FMT_B4 ? 300 : 0);
      EXPECT_EQ(r.rowDpi, format == RIO_FMT_B4 ? 300 : 0);
    }
  }
}

TEST_F(TiledG4Test, FilesOfWholeTilesFromAnotherCoder) {
  // Every tile a page of all 512 rows, the edge tiles white past the page;
  // sparse noise keeps each tile's page within a B4 count.
  BitmapModel m(600, 1001);
  std::mt19937 rng(21);
  m.fillRandom(rng, 0.05);
  for (bool b4 : {false, true}) {
    ReadResult r = readBytes(tiledtest::tiledG4File(m, b4), b4 ? RIO_FMT_B4 : RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.model, crop(m, 600, 1008));
    EXPECT_EQ(r.error, RIO_EOP);
  }
}

TEST_F(TiledG4Test, ATileEndingEarlyEndsThePageAtItsRow) {
  // The second tile's page holds 100 rows: the rows before the 101st are
  // given whole, then the page ends short.
  BitmapModel m(300, 1024);
  std::mt19937 rng(22);
  m.fillRandom(rng, 0.05);
  int tiles = 0;
  // The counter lives outside the lambda, so the choice depends on the coder being called once a
  // tile in index order. Call 1 is the right-hand tile of the only tile row, as 1024 columns make
  // two tiles.
  auto coder = [&](const BitmapModel& piece) {
    return tiledtest::g4Data(tiles++ == 1 ? tiledtest::piece(piece, 0, 0, 512, 100) : piece);
  };
  ReadResult r = readBytes(tiledtest::tiledG4File(m, false, coder), RIO_FMT_C4);
  // A full row needs both tiles, so the left one's further 200 rows are not given.
  EXPECT_EQ(r.rowsDelivered, 100);
  EXPECT_EQ(r.error, RIO_BAD_ROWS);
  EXPECT_EQ(crop(r.model, 100, 1024), crop(m, 100, 1024));
}

TEST_F(TiledG4Test, HeaderAndIndexBytes) {
  BitmapModel m = randomModel(600, 1001, 5);
  for (rioFormatId format : {RIO_FMT_C4, RIO_FMT_B4}) {
    SCOPED_TRACE(format);
    const bool b4 = format == RIO_FMT_B4;
    Bytes b = writeModel(format, m, 250, 300).bytes;
    ASSERT_GT(b.size(), 256u);
    // Index at 128, two tiles across (126 bytes a row) and two down: data at 144.
    EXPECT_TRUE(bytesAt(b, 0, {0x80, 0, 0, 0, 0x58, 0x02, 0x7E, 0x00, 0, 0, 0, 0x90}));
    EXPECT_TRUE(bytesAt(b, 12, b4 ? Bytes{4, 0} : Bytes{4, 0}));
    EXPECT_TRUE(bytesAt(b, 28, {0, 1}));
    EXPECT_EQ(b[36], 4);
    EXPECT_TRUE(bytesAt(b, 38, {0, 0}));
    EXPECT_TRUE(bytesAt(b, 121, b4 ? Bytes{0, 250} : Bytes{0, 0}));
    // Bytes listed as fields are compared with themselves and so pass, which leaves the loop to
    // require zero in the rest, the user text from 41 to 120 included.
    for (size_t at = 14; at < 128; ++at) {
      const bool field = at == 28 || at == 29 || at == 36 || at == 121 || at == 122;
      EXPECT_EQ(b[at], field ? b[at] : 0) << at;
    }
    // Entries name tiles 0 to 3 in order; the counts add up to the file.
    uint64_t total = 144;
    // A C4 entry is a tile number byte, a flag byte and a 16-bit count; B4 takes the first two
    // bytes together as the number.
    for (uint32_t t = 0; t < 4; ++t) {
      EXPECT_EQ(b4 ? le16(b, 128 + 4 * t) : b[128 + 4 * t], t);
      if (!b4) {
        EXPECT_EQ(b[129 + 4 * t], 0);
      }
      // Noise tiles code larger than a B4 count allows: those are plain.
      uint32_t count = le16(b, 130 + 4 * t);
      EXPECT_EQ(count % 4, 0u);
      // A count of 0 marks a plain tile, whose size is fixed at 512 * 512 / 8 = 32768 bytes.
      total += count ? count : 32768;
    }
    EXPECT_EQ(total, b.size());
  }
}

TEST_F(TiledG4Test, OneTileFileEndsWithItsData) {
  Bytes b = writeModel(RIO_FMT_C4, BitmapModel(512, 512), 0, 0).bytes;
  // A white tile is a few bytes of G4: the filler behind the header stays.
  EXPECT_EQ(b.size(), 256u);
  EXPECT_TRUE(bytesAt(b, 128, {0, 0}));
  EXPECT_EQ(le16(b, 130), 68u);  // one V0 per row and EOFB: 536 bits in whole words
  Bytes big = writeModel(RIO_FMT_C4, randomModel(512, 512, 9), 0, 0).bytes;
  EXPECT_EQ(big.size(), 132 + le16(big, 130));
}

TEST_F(TiledG4Test, IndexFormFollowsTheTileCount) {
  for (uint32_t tiles : {252u, 253u}) {
    SCOPED_TRACE(tiles);
    BitmapModel m(3, 512 * (tiles - 1) + 1);
    // These two pixels sit in the last and the first tile, so a wrong tile order or entry size
    // shows in the image.
    m.set(m.columns - 1, 1, 1);
    m.set(0, 2, 1);
    Bytes c4 = writeModel(RIO_FMT_C4, m, 0, 0).bytes;
    // At 253 tiles C4 goes over to index form 8: the count byte is then 0 and an entry takes eight
    // bytes. B4, with 16 bits for the count, keeps form 4.
    EXPECT_EQ(c4[12], tiles < 253 ? tiles : 0);
    EXPECT_EQ(c4[36], tiles < 253 ? 4 : 8);
    // Byte 28 of the index tells the entry size: with four-byte entries it starts entry 7, with
    // eight-byte ones it lies in the middle of entry 3 and is zero.
    EXPECT_EQ(c4[128 + 4 * 7], tiles < 253 ? 7 : 0);
    Bytes b4 = writeModel(RIO_FMT_B4, m, 0, 0).bytes;
    EXPECT_EQ(le16(b4, 12), tiles);
    EXPECT_EQ(b4[36], 4);
    ReadResult r = readBytes(c4, RIO_FORMAT_DETECT);
    EXPECT_EQ(r.format, RIO_FMT_C4);
    EXPECT_EQ(r.model, crop(m, 3, uint32_t(r.columns)));
    EXPECT_EQ(readBytes(b4, RIO_FMT_B4).model, r.model);
  }
}

TEST_F(TiledG4Test, ResolutionOfTheTwins) {
  BitmapModel m = randomModel(20, 30, 2);
  Bytes c4 = writeModel(RIO_FMT_C4, m, 300, 300).bytes;
  EXPECT_EQ(readBytes(c4, RIO_FMT_C4).columnDpi, 0);
  // B4 has a single resolution field. Opened with 300 across and 400 down it stores 0x012C = 300,
  // and the reader gives that for both directions.
  Bytes b4 = writeModel(RIO_FMT_B4, m, 300, 400).bytes;
  EXPECT_TRUE(bytesAt(b4, 121, {0x01, 0x2C}));
  ReadResult r = readBytes(b4, RIO_FMT_B4);
  EXPECT_EQ(r.columnDpi, 300);
  EXPECT_EQ(r.rowDpi, 300);
  // An unset resolution is stored as 200, while 40000 becomes 0 and is not replaced by that
  // default.
  EXPECT_TRUE(bytesAt(writeModel(RIO_FMT_B4, m, 0, 0).bytes, 121, {0, 200}));
  EXPECT_TRUE(bytesAt(writeModel(RIO_FMT_B4, m, 40000, 0).bytes, 121, {0, 0}));
  // A B4 file read as C4: the same pixels, no resolution.
  ReadResult asC4 = readBytes(b4, RIO_FMT_C4);
  EXPECT_EQ(asC4.model, r.model);
  EXPECT_EQ(asC4.columnDpi, 0);
  // C4 keeps its own resolution field at 38.
  Bytes withDpi = c4;
  setLe16(withDpi, 38, 400);
  EXPECT_EQ(readBytes(withDpi, RIO_FMT_C4).rowDpi, 400);
}

TEST_F(TiledG4Test, PlainTilesAreRead) {
  // A file of one G4 tile turned into a plain one: 512 rows of 64 bytes.
  BitmapModel m = randomModel(512, 512, 3);
  Bytes plain(132, 0);
  Bytes written = writeModel(RIO_FMT_C4, m, 0, 0).bytes;
  std::copy(written.begin(), written.begin() + 128, plain.begin());
  for (uint32_t y = 0; y < 512; ++y) plain = plain + rowBytes(m, y, 64);
  // C4 takes a tile as plain when its count is 0 or its flag is 0x80; with the flag set the count
  // of 1234 is ignored and all 32768 bytes are read.
  for (auto [flag, count] : {std::pair{0x00, 0u}, {0x80, 1234u}}) {
    plain[129] = uint8_t(flag);
    setLe16(plain, 130, count);
    EXPECT_EQ(readBytes(plain, RIO_FMT_C4).model, m) << flag;
  }
  // B4: a count of 0 or below.
  plain[28] = 0;
  plain[29] = 1;
  // The B4 count is signed: 0x9000 is -28672 and means plain just as 0 does.
  for (uint32_t count : {0u, 0x9000u}) {
    // The flag 0x80 left by the loop above would be the high byte of B4's tile number.
    plain[128] = plain[129] = 0;
    setLe16(plain, 130, count);
    EXPECT_EQ(readBytes(plain, RIO_FMT_B4).model, m) << count;
  }
  // A plain tile cut short.
  Bytes cut(plain.begin(), plain.end() - 64);
  ReadResult r = readBytes(cut, RIO_FMT_B4);
  EXPECT_EQ(r.rowsDelivered, 511);
  EXPECT_EQ(r.error, RIO_UNEXPECTED_EOF);
}

TEST_F(TiledG4Test, TilesTooBigForTheirCountAreWrittenPlain) {
  // At about 200 bytes a row, the 512 rows of a tile take some 100 KB, past what a 16-bit count
  // can hold, and the 88 rows of the lower tiles some 17 KB. The width is in whole bytes already,
  // so no crop is needed.
  BitmapModel m = checkerboard(600, 1024);
  for (rioFormatId format : {RIO_FMT_C4, RIO_FMT_B4}) {
    SCOPED_TRACE(format);
    WriteResult w = writeModel(format, m, 0, 0);
    EXPECT_EQ(w.error, RIO_OK);
    // The first tile row's tiles are plain; the second's 88 rows code small
    // enough for both twins.
    const Bytes& b = w.bytes;
    for (uint32_t t = 0; t < 4; ++t) {
      EXPECT_EQ(le16(b, 130 + 4 * t) == 0, t < 2) << t;
      // In B4 this byte is the high half of the tile number and stays 0 even for a plain tile,
      // which its zero count alone gives away.
      EXPECT_EQ(b[129 + 4 * t], format == RIO_FMT_C4 && t < 2 ? 0x80 : 0) << t;
    }
    EXPECT_EQ(b.size(), 144 + 2 * 32768u + le16(b, 138) + le16(b, 142));
    EXPECT_EQ(readBytes(b, format).model, m);
  }
}

TEST_F(TiledG4Test, WriterClosedEarlyCodesWhiteRows) {
  BitmapModel m = randomModel(300, 1100, 4);
  for (rioFormatId format : {RIO_FMT_C4, RIO_FMT_B4}) {
    // 1300 rows are declared and 300 given: closing has to fill up the first tile row and code two
    // more, as 1300 rows take three.
    WriteResult w = writeModel(format, m, 0, 0, 1300);
    EXPECT_EQ(w.closeStatus, RIO_OK);
    ReadResult r = readBytes(w.bytes, format);
    ASSERT_EQ(r.rows, 1300);
    EXPECT_EQ(r.rowsDelivered, 1300);
    EXPECT_EQ(r.error, RIO_EOP);
    BitmapModel expected(1300, uint32_t(r.columns));
    for (uint32_t y = 0; y < m.rows; ++y)
      for (uint32_t x = 0; x < m.columns; ++x) expected.set(x, y, m.get(x, y));
    EXPECT_EQ(r.model, expected);
  }
}

TEST_F(TiledG4Test, RowsBeyondTheDeclaredCountAreRefused) {
  WriteResult w = writeModel(RIO_FMT_C4, randomModel(520, 40, 6), 0, 0, 512);
  EXPECT_EQ(w.error, RIO_BAD_ROWS);
  ReadResult r = readBytes(w.bytes, RIO_FMT_C4);
  EXPECT_EQ(r.model, crop(randomModel(520, 40, 6), 512, 40));
}

TEST_F(TiledG4Test, SizesTheHeaderCannotHoldAreRefused) {
  // Both sizes go into signed 16-bit fields: 32767 bytes a row allow 262136 columns, and one more
  // would need byte 32768. The second case uses the widest legal row, so that the row count alone
  // is at fault.
  for (auto [columns, rows, status] :
       {std::tuple{262137, 1, RIO_BAD_COLUMNS}, {262136, 32768, RIO_BAD_ROWS},
        {0, 10, RIO_BAD_COLUMNS}, {10, 0, RIO_BAD_ROWS}}) {
    FILE* f = tmpfile();
    rioStream* out = rioOpenStream(f, "w");
    rioStatus st = 0;
    RCB* rcb = rioOpenRasterWrite(out, columns, rows, RIO_FMT_B4, &st, nullptr);
    EXPECT_EQ(rcb, nullptr);
    EXPECT_EQ(st, status) << columns << " x " << rows;
    rioCloseStream(out);
    fclose(f);
  }
}

TEST_F(TiledG4Test, BadHeadersAndIndexes) {
  const Bytes good = writeModel(RIO_FMT_C4, randomModel(600, 1001, 7), 0, 0).bytes;
  // Overwrites bytes in a copy and keeps its length, so a case differs from the good file in one
  // place. The patch must lie inside the file.
  auto patched = [&](size_t at, Bytes bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    rioFormatId format;
    rioStatus status;
  };
  // Index entries start at 128, so 132 is the second one, whose number was 1. Impossible values
  // give RIO_BAD_HEADER, and a file cut inside the header or index gives RIO_IO_ERROR: 138 bytes
  // stop in the third of four entries. The B4 cases reuse the C4 file, as the two formats share
  // the fields concerned.
  const Case cases[] = {
      {"index offset 64", patched(0, {64}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"index form 9", patched(36, {9}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"B4 word 2", patched(28, {0, 2}), RIO_FMT_B4, RIO_NOT_IMPLEMENTED},
      {"tile number 4 of 4", patched(132, {4}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"tile 0 twice", patched(132, {0}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"B4 tile -1", patched(132, {0xFF, 0xFF}), RIO_FMT_B4, RIO_BAD_HEADER},
      {"no rows", patched(4, {0, 0}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"negative rows", patched(4, {0, 0x80}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"no bytes per row", patched(6, {0, 0}), RIO_FMT_C4, RIO_BAD_HEADER},
      {"B4 index beyond 2 GB", patched(0, {0, 0, 0, 0x80}), RIO_FMT_B4, RIO_BAD_HEADER},
      {"short header", Bytes(good.begin(), good.begin() + 100), RIO_FMT_C4, RIO_IO_ERROR},
      {"short index", Bytes(good.begin(), good.begin() + 138), RIO_FMT_C4, RIO_IO_ERROR},
  };
  for (const Case& c : cases) {
    ReadResult r = readBytes(c.file, c.format);
    EXPECT_EQ(r.openStatus, c.status) << c.what;
  }
}

TEST_F(TiledG4Test, RunsPastTheImageWidthAreCut) {
  // The tile holds black across all 512 columns; the header says 8.
  BitmapModel m(20, 512);
  // Three-pixel runs that swap colour from row to row. In odd rows the black run over pixels 6 to
  // 8 crosses the new edge at 8, so it has to be shortened and not merely dropped.
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 512; ++x) m.set(x, y, (x / 3 + y) % 2);
  Bytes b = writeModel(RIO_FMT_C4, m, 0, 0).bytes;
  setLe16(b, 6, 1);
  ReadResult r = readBytes(b, RIO_FMT_C4);
  ASSERT_EQ(r.columns, 8);
  EXPECT_EQ(r.model, crop(m, 20, 8));
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST_F(TiledG4Test, UserDataTextTravels) {
  Bytes b = writeModel(RIO_FMT_B4, randomModel(10, 10, 1), 0, 0).bytes;
  for (int i = 0; i < 80; ++i) b[41 + size_t(i)] = uint8_t('a' + i % 26);
  FILE* f = fileWith(b);
  rioStream* in = rioOpenStream(f, "r");
  FILE* g = tmpfile();
  rioStream* out = rioOpenStream(g, "w");
  rioStatus st = 1;
  RCB* rcb = rioOpenRasterCopy(in, RIO_FMT_B4, out, RIO_FMT_B4, &st);
  ASSERT_NE(rcb, nullptr);
  const auto* data = static_cast<const char*>(rioGetRasterUserData(rcb));
  ASSERT_EQ(rioGetRasterUserDataSize(rcb), 83u);
  EXPECT_EQ(std::string(data, 3), std::string("B4", 3));
  EXPECT_EQ(std::memcmp(data + 3, b.data() + 41, 80), 0);
  while (rioReadRasterSline(rcb)) {
    rioWriteRasterSline(rcb);
    rioSwapRasterSlines(rcb);
  }
  rioCloseRaster(rcb);
  rioCloseStream(out);
  rioCloseStream(in);
  Bytes copy = fileBytes(g);
  fclose(g);
  fclose(f);
  EXPECT_TRUE(bytesAt(copy, 41, Bytes(b.begin() + 41, b.begin() + 121)));
  // Another format's record, or none, gives zero text.
  Bytes plain = writeModel(RIO_FMT_C4, randomModel(10, 10, 1), 0, 0).bytes;
  EXPECT_TRUE(bytesAt(plain, 41, Bytes(80, 0)));
}

TEST_F(TiledG4Test, FilesOpenSideBySide) {
  BitmapModel a = randomModel(700, 600, 11), b = randomModel(530, 1030, 12);
  Bytes fa = writeModel(RIO_FMT_C4, a, 0, 0).bytes, fb = writeModel(RIO_FMT_B4, b, 0, 0).bytes;
  Bytes fc = writeModel(RIO_FMT_C4, b, 0, 0).bytes;
  FILE* files[3] = {fileWith(fa), fileWith(fb), fileWith(fc)};
  const rioFormatId formats[3] = {RIO_FMT_C4, RIO_FMT_B4, RIO_FMT_C4};
  const BitmapModel* models[3] = {&a, &b, &b};
  rioStream* streams[3];
  RCB* rcbs[3];
  for (int i = 0; i < 3; ++i) {
    streams[i] = rioOpenStream(files[i], "r");
    rioStatus st = 1;
    rcbs[i] = rioOpenRasterRead(streams[i], formats[i], &st, nullptr);
    ASSERT_NE(rcbs[i], nullptr);
    // The caller owns the user data and frees it while the block still gives the pointer.
    std::free(rioGetRasterUserData(rcbs[i]));
  }
  // Rows are taken in turn from all three files, so tile state shared between open files would mix
  // their pixels.
  for (uint32_t y = 0; y < 700; ++y)
    for (int i = 0; i < 3; ++i) {
      if (y >= models[i]->rows) continue;
      const int32_t* s = rioReadRasterSline(rcbs[i]);
      ASSERT_NE(s, nullptr);
      std::vector<int32_t> want = models[i]->runs(y);
      std::vector<int32_t> got;
      // A row is pairs of run start and run end, closed by -1. The white columns that pad the
      // width to whole bytes add no run, so the lists match without a crop.
      for (; s[0] != -1; s += 2) got.insert(got.end(), {s[0], s[1]});
      got.insert(got.end(), {-1, -1});
      ASSERT_EQ(got, want) << i << " row " << y;
      rioSwapRasterSlines(rcbs[i]);
    }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rioCloseRaster(rcbs[i]), RIO_OK);
    rioCloseStream(streams[i]);
    fclose(files[i]);
  }
}

}  // namespace
