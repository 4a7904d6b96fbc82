// FileNET IMG (25, 26): the written layout byte for byte, round trips across
// tile boundaries, files of both versions put together from other coders'
// segments (G4, G3, plain, white), placement of partial tiles, segments too
// long for their length, writers closed early, header and table checks, and
// several files open at once.
#include <gtest/gtest.h>

#include <array>

#include "korvane/rio/fmt_filenetstate.h"
#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_tiled_support.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;
using namespace tiledtest;

namespace {

// Each test has its own heap object, since gtest creates the fixture anew for every TEST_F.
struct FileNetTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// Tile t's segment table as (coding, rows, length) triples.
std::vector<std::array<uint32_t, 3>> segmentsOfTile(const Bytes& b, uint32_t t) {
  // Works only for files from the project's own writer, whose image header is at 1024; those built
  // by version3 have it at 512. Directory entries are eight bytes each, starting 40 bytes into
  // that header, and hold a tile's offset from the header and its length. With one tile the offset
  // is 48, so the tile is at 1072.
  const size_t tile = 1024 + get32(b, 1064 + 8 * t);
  EXPECT_EQ(get32(b, tile), 0x33323349u);
  std::vector<std::array<uint32_t, 3>> out;
  for (uint32_t k = 0; k < get32(b, tile + 4); ++k) {
    // The four-byte entries start after the tile's magic and segment count: one byte of coding,
    // one of rows, and two of length, high byte first.
    const size_t e = tile + 8 + 4 * k;
    out.push_back({b[e], b[e + 1], uint32_t(b[e + 2]) << 8 | b[e + 3]});
  }
  return out;
}

// The header values go big-endian both ways; a short read is a stream
// failure, recorded; closing releases both directions' states.
TEST_F(FileNetTest, ValueRoutinesAndStates) {
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus st = 1;
  RCB* w = rioOpenRasterWrite(out, 40, 3, RIO_FMT_IMG3, &st, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->imgWriteState, nullptr);
  EXPECT_EQ(filenet::imgWrite8(w, 0xAB), RIO_OK);
  EXPECT_EQ(filenet::imgWrite16(w, 0x1234), RIO_OK);
  EXPECT_EQ(filenet::imgWrite32(w, 0x89ABCDEF), RIO_OK);
  // The bytes have to leave the stream before the FILE is read back. Exactly seven are expected,
  // so opening the writer must not have put out a header by itself.
  rioStreamFlush(out);
  EXPECT_EQ(fileBytes(f), (Bytes{0xAB, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF}));
  // No row was written, so the states and the RCB are released directly instead of through
  // rioCloseRaster, which would have a page to finish.
  filenet::imgFreeStates(w);
  EXPECT_EQ(w->imgWriteState, nullptr);
  rioFreeRCB(w);
  rioCloseStream(out);
  fclose(f);

  FILE* g = fileWith(Bytes{0x12, 0x34, 0x56, 0x78, 0, 0, 0, 3, 0xAB, 0xCD});
  rioStream* in = rioOpenStream(g, "r");
  // The RCB is set up by hand because these ten bytes are no image that rioOpenRasterRead could
  // open. The value routines need only the input stream and the reading flag here.
  RCB* r = rioAllocRCB(&st);
  ASSERT_NE(r, nullptr);
  r->input = in;
  r->reading = 1;
  uint32_t v8 = 0, v16 = 0, v32 = 0;
  // Reads of 1, 2 and 1 bytes split 12 34 56 78 into 0x12, 0x3456 and 0x78, so the two-byte value
  // starts at an odd offset and nothing may be aligned or skipped.
  EXPECT_EQ(filenet::imgRead8(r, &v8), RIO_OK);
  EXPECT_EQ(filenet::imgRead16(r, &v16), RIO_OK);
  EXPECT_EQ(filenet::imgRead8(r, &v32), RIO_OK);
  EXPECT_EQ(v8, 0x12u);
  EXPECT_EQ(v16, 0x3456u);
  EXPECT_EQ(v32, 0x78u);
  EXPECT_EQ(filenet::imgRead32(r, &v32), RIO_OK);
  EXPECT_EQ(v32, 3u);
  EXPECT_EQ(filenet::imgRead32(r, &v32), RIO_IO_ERROR);  // two bytes left
  EXPECT_EQ(rioGetRasterError(r), RIO_IO_ERROR);
  rioFreeRCB(r);
  rioCloseStream(in);
  fclose(g);
}

TEST_F(FileNetTest, WrittenLayout500x700) {
  BitmapModel m = randomModel(700, 500, 1);
  WriteResult w = writeModel(RIO_FMT_IMG3, m, 200, 200);
  EXPECT_EQ(w.error, RIO_OK);
  const Bytes& b = w.bytes;
  // Big-endian values: 500 columns (0x01F4) at 12, 700 rows (0x02BC) at 16, then a directory entry
  // of type 1 at 20 that places the image header at 1024. Its length follows at 28.
  EXPECT_TRUE(bytesAt(b, 0, {3, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0x01, 0xF4, 0, 0, 0x02,
                             0xBC, 0, 0, 0, 1, 0, 0, 4, 0}));
  EXPECT_EQ(get32(b, 28), b.size() - 1024);
  // ASSERT stops at the first stray byte; EXPECT could report nearly a thousand.
  for (size_t at = 32; at < 1024; ++at) ASSERT_EQ(b[at], 0) << at;
  // After the magic and version 3 come the resolution 200 at +16, 500 and 700 at +24 and +28, and
  // the tile size at +32. The tile is 1024 wide but only 700 high, since a page shorter than 1024
  // rows gets a tile of its own height.
  EXPECT_TRUE(bytesAt(b, 1024, {0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
                                0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF4, 0x00, 0x00,
                                0x02, 0xBC, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0xBC}));
  // One tile at 1072 (directory of one entry), 11 segments, the last of 60 rows.
  EXPECT_EQ(get32(b, 1064), 48u);
  EXPECT_EQ(get32(b, 1068), b.size() - 1072);
  auto segments = segmentsOfTile(b, 0);
  ASSERT_EQ(segments.size(), 11u);
  // Data starts after the eight bytes of tile head and 11 entries of four bytes, at 1124. Adding
  // every length must land exactly on the end of the file, which rules out gaps and uncounted
  // bytes.
  size_t data = 1072 + 8 + 44;
  for (size_t k = 0; k < 11; ++k) {
    EXPECT_EQ(segments[k][0], 6u);
    EXPECT_EQ(segments[k][1], k < 10 ? 64u : 60u);
    EXPECT_EQ(segments[k][2] % 4, 0u);
    data += segments[k][2];
  }
  EXPECT_EQ(data, b.size());
  ReadResult r = readBytes(b, RIO_FORMAT_DETECT);
  EXPECT_EQ(r.format, RIO_FMT_IMG3);
  EXPECT_EQ(r.model, m);
  EXPECT_EQ(r.columnDpi, 200);
  EXPECT_EQ(r.rowDpi, 200);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, RIO_OK);
}

TEST_F(FileNetTest, WrittenGrid2500x3000) {
  BitmapModel m = randomModel(3000, 2500, 2);
  for (rioFormatId id : {RIO_FMT_IMG2, RIO_FMT_IMG3}) {
    Bytes b = writeModel(id, m, 300, 300).bytes;
    // Naming either version when writing produces a version 3 file.
    ASSERT_EQ(b[0], 3);
    EXPECT_EQ(get32(b, 1024 + 36), 1024u);
    // 2500 by 3000 pixels need 3 by 3 tiles of 1024. Tiles 0 to 5 hold 1024 rows, or 16 segments
    // of 64. The bottom three hold 3000 - 2048 = 952 rows: 14 segments of 64 and one of 56.
    for (uint32_t t = 0; t < 9; ++t) {
      auto segments = segmentsOfTile(b, t);
      ASSERT_EQ(segments.size(), t < 6 ? 16u : 15u) << t;
      EXPECT_EQ(segments.back()[1], t < 6 ? 64u : 56u);
    }
    ReadResult r = readBytes(b, id);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.columnDpi, 300);
  }
}

TEST_F(FileNetTest, RoundTripsAcrossTileBoundaries) {
  struct Case {
    uint32_t rows, columns;
  };
  // The sizes sit on or just past the tile edge: 1024 columns fill one tile exactly, 1025 by 1025
  // leaves tiles one pixel wide and one row high, and 2049 rows end in a third tile of a single
  // row. The struct lists rows first, while the trace prints columns first.
  for (Case c : {Case{40, 1001}, Case{600, 1024}, Case{1025, 1025}, Case{1, 1}, Case{2049, 3}}) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    BitmapModel m = randomModel(c.rows, c.columns, c.columns + c.rows);
    WriteResult w = writeModel(RIO_FMT_IMG3, m, 400, 100);
    EXPECT_EQ(w.error, RIO_OK);
    // Written as version 3 but read under the version 2 name: either name accepts both versions.
    ReadResult r = readBytes(w.bytes, RIO_FMT_IMG2);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.rowDpi, 400);
    EXPECT_EQ(r.error, RIO_EOP);
  }
}

TEST_F(FileNetTest, Version2Resolutions) {
  BitmapModel m = randomModel(150, 70, 3);
  // The upper four bits decide among the values tried: 2 gives 300, 3 gives 400, 4 gives 100, and
  // 0, 1, 5 and 15 give 200. The low bits set in 0x22 and 0xF3 do not disturb the result.
  for (auto [flags, dpi] : {std::pair{0x22, 300}, {0x30, 400}, {0x00, 200}, {0x10, 200},
                            {0x40, 100}, {0x50, 200}, {0xF3, 200}}) {
    ReadResult r = readBytes(version2(m, uint8_t(flags), segmentsOf(6, 64)), RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.format, RIO_FMT_IMG2);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.columnDpi, dpi) << flags;
    EXPECT_EQ(r.rowDpi, dpi);
  }
}

TEST_F(FileNetTest, EverySegmentCodingIsRead) {
  // Tiles of 512 by 128 cut this page into three columns, the last 76 pixels wide, and two tile
  // rows, the last 12 rows high, so each coding also meets partial tiles.
  BitmapModel m = randomModel(140, 1100, 4);
  for (uint8_t coding : {1, 2, 3, 4, 5, 6}) {
    // 255 is the most the one-byte row count can hold and exceeds the tile's 128 rows; 1 makes
    // every row its own segment.
    for (uint32_t rows : {1u, 64u, 255u}) {
      SCOPED_TRACE(testing::Message() << int(coding) << " in segments of " << rows);
      ReadResult r = readBytes(version3(m, 512, 128, 0, 150, segmentsOf(coding, rows)),
                               RIO_FORMAT_DETECT);
      ASSERT_EQ(r.openStatus, RIO_OK);
      EXPECT_EQ(r.model, m);
      EXPECT_EQ(r.error, RIO_EOP);
      EXPECT_EQ(r.columnDpi, 150);
    }
  }
  // Coding 0 stands for white rows and carries no pixels, so the result is a blank page whatever
  // the model held.
  ReadResult white = readBytes(version3(m, 512, 128, 0, 0, segmentsOf(0, 10)), RIO_FMT_IMG3);
  EXPECT_EQ(white.model, BitmapModel(140, 1100));
  EXPECT_EQ(white.error, RIO_EOP);
}

TEST_F(FileNetTest, PartialTilesArePlaced) {
  // 1500 x 300 in tiles of 1024 x 128: a 476-pixel column and a 44-row tile row.
  BitmapModel m = randomModel(300, 1500, 5);
  // The pixels expected are the same for every placement value; only their position inside the
  // partial tiles' storage may differ, and the reader has to allow for it.
  for (uint16_t placement : {0, 1, 2, 3}) {
    SCOPED_TRACE(placement);
    ReadResult r = readBytes(version3(m, 1024, 128, placement, 0, segmentsOf(6, 64)),
                             RIO_FMT_IMG3);
    ASSERT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.error, RIO_EOP);
  }
}

TEST_F(FileNetTest, SegmentFailures) {
  BitmapModel m = randomModel(100, 60, 6);
  // Coding 7 cannot be read.
  auto seven = [](const BitmapModel& tile) {
    return std::vector<Segment>{{7, uint8_t(tile.rows), Bytes(16, 0)}};
  };
  ReadResult r = readBytes(version3(m, 64, 100, 0, 0, seven), RIO_FMT_IMG3);
  EXPECT_EQ(r.rowsDelivered, 0);
  EXPECT_EQ(r.error, RIO_INTERNAL);
  // Segments holding 70 of the tile's 100 rows.
  auto short70 = [](const BitmapModel& tile) {
    auto all = segmentsOf(6, 35)(piece(tile, 0, 0, tile.columns, 70));
    return all;
  };
  r = readBytes(version3(m, 64, 100, 0, 0, short70), RIO_FMT_IMG3);
  EXPECT_EQ(r.rowsDelivered, 70);
  EXPECT_EQ(r.error, RIO_UNEXPECTED_EOF);
  // Segments of no rows are passed over; a negative length is damage.
  auto empties = [](const BitmapModel& tile) {
    auto all = segmentsOf(6, 50)(tile);
    // The first insert must come before the one at the front, which shifts the positions. The
    // table ends up as an empty segment, 50 rows, a rowless segment with eight data bytes, and 50
    // rows. Those eight bytes have to be skipped by their length, or the last segment would be
    // decoded from the wrong place.
    all.insert(all.begin() + 1, Segment{6, 0, Bytes(8, 0xFF)});
    all.insert(all.begin(), Segment{0, 0, {}});
    return all;
  };
  EXPECT_EQ(readBytes(version3(m, 64, 100, 0, 0, empties), RIO_FMT_IMG3).model, m);
  Bytes negative = version3(m, 64, 100, 0, 0, segmentsOf(6, 50));
  const size_t tile = 512 + get32(negative, 512 + 40);
  // This is the high byte of the second entry's length: 8 bytes of tile head, 4 for the first
  // entry, 2 for coding and rows. Setting its top bit makes the length negative, and the first
  // segment's 50 rows still come out.
  negative[tile + 8 + 4 + 2] = 0x80;
  r = readBytes(negative, RIO_FMT_IMG3);
  EXPECT_EQ(r.rowsDelivered, 50);
  EXPECT_EQ(r.error, RIO_BAD_HEADER);
}

TEST_F(FileNetTest, SegmentsTooLongForTheirLengthAreWrittenPlain) {
  // Rows of single black and white pixels between white rows: about 512
  // bytes a row of G4, more than a 64-row segment's length can say.
  BitmapModel m(130, 1024);
  for (uint32_t y = 0; y < 130; y += 2)
    for (uint32_t x = 0; x < 1024; x += 2) m.set(x, y, 1);
  Bytes b = writeModel(RIO_FMT_IMG3, m, 0, 0).bytes;
  auto segments = segmentsOfTile(b, 0);
  ASSERT_EQ(segments.size(), 3u);
  // Plain rows of 1024 pixels take 128 bytes, so the segment is 8192 bytes long. Coded, 64 rows at
  // about 512 bytes come to some 32768, past the 32767 that a signed 16-bit length can hold.
  EXPECT_EQ(segments[0], (std::array<uint32_t, 3>{1, 64, 64 * 128}));
  EXPECT_EQ(segments[1], (std::array<uint32_t, 3>{1, 64, 64 * 128}));
  // The coding is chosen per segment: the last has only two rows, whose G4 data fits, so it stays
  // at 6.
  EXPECT_EQ(segments[2][0], 6u);
  EXPECT_EQ(readBytes(b, RIO_FMT_IMG3).model, m);
}

TEST_F(FileNetTest, WriterClosedEarlyCodesWhiteRows) {
  BitmapModel m = randomModel(700, 1100, 7);
  // 1500 rows are declared and 700 supplied. Unlike the DI writer, which lowers the row count at
  // close, this one keeps the declared count and fills up with white.
  WriteResult w = writeModel(RIO_FMT_IMG3, m, 0, 0, 1500);
  EXPECT_EQ(w.error, RIO_OK);
  ReadResult r = readBytes(w.bytes, RIO_FMT_IMG3);
  ASSERT_EQ(r.rows, 1500);
  EXPECT_EQ(r.rowsDelivered, 1500);
  EXPECT_EQ(r.error, RIO_EOP);
  // The piece reaches past the model's 700 rows, and those beyond it count as white.
  EXPECT_EQ(r.model, piece(m, 0, 0, 1100, 1500));
  // With 600 rows declared, the 601st is refused, but the file closed afterwards still holds the
  // first 600 intact.
  WriteResult extra = writeModel(RIO_FMT_IMG3, m, 0, 0, 600);
  EXPECT_EQ(extra.error, RIO_BAD_ROWS);
  EXPECT_EQ(readBytes(extra.bytes, RIO_FMT_IMG3).model, piece(m, 0, 0, 1100, 600));
}

TEST_F(FileNetTest, BadHeaders) {
  BitmapModel m = randomModel(100, 60, 8);
  const Bytes good = version3(m, 32, 16, 0, 0, segmentsOf(6, 16));
  // The unchanged file must read correctly first, so that each refusal below can be put down to
  // the one value altered.
  ASSERT_EQ(readBytes(good, RIO_FMT_IMG3).model, m);
  // Works on a copy, leaving good untouched for the next case.
  auto with = [&](size_t at, uint32_t value) {
    Bytes b = good;
    set32(b, at, value);
    return b;
  };
  Bytes noImageHeader = with(32, 5);
  Bytes badTile = good;
  // The first tile's offset is stored 40 bytes into the image header and counts from that header's
  // start at 512. The byte overwritten is the first of the tile's magic.
  badTile[512 + get32(good, 512 + 40)] = 'X';
  struct Case {
    const char* what;
    Bytes file;
    rioStatus status;
  };
  // Values impossible in themselves are header errors, while a position or count that merely leads
  // past the end of the file shows up as a failed read, RIO_IO_ERROR. The column case is about the
  // number of tiles: 0xFFFFFF columns in tiles 32 wide would need 524288 across.
  const Case cases[] = {
      {"version 4", with(0, 0x04000000), RIO_UNKNOWN_FORMAT},
      {"no type-1 entry", noImageHeader, RIO_BAD_HEADER},
      {"magic", with(512, 0x12345679), RIO_BAD_HEADER},
      {"tile magic", badTile, RIO_BAD_HEADER},
      {"no columns", with(512 + 24, 0), RIO_BAD_HEADER},
      {"negative rows", with(512 + 28, 0x80000000), RIO_BAD_HEADER},
      {"tile width 0", with(512 + 32, 0), RIO_BAD_HEADER},
      {"tile height 0", with(512 + 36, 0), RIO_BAD_HEADER},
      {"tile columns beyond what is read", with(512 + 24, 0xFFFFFF), RIO_BAD_HEADER},
      {"rows beyond what is read", with(512 + 28, 0x7FFFFFFF), RIO_BAD_HEADER},
      {"image header beyond 2 GB", with(36, 0x90000000), RIO_BAD_HEADER},
      {"negative segment count", with(512 + get32(good, 552) + 4, 0xFFFFFFFF), RIO_BAD_HEADER},
      {"huge segment count", with(512 + get32(good, 552) + 4, 0x7FFFFFFF), RIO_BAD_HEADER},
      {"tile beyond the file", with(552, 0x7FFF0000), RIO_IO_ERROR},
      {"many directory entries", with(4, 0x10000000), RIO_IO_ERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readBytes(c.file, RIO_FORMAT_DETECT).openStatus, c.status) << c.what;
  }
  // A version byte other than 2 and 3 is refused when the format is named.
  EXPECT_EQ(readBytes(with(0, 0x04000000), RIO_FMT_IMG3).openStatus, RIO_BAD_HEADER);
  Bytes v2 = version2(m, 0, segmentsOf(6, 64));
  v2[4] = 0x80;
  EXPECT_EQ(readBytes(v2, RIO_FMT_IMG2).openStatus, RIO_BAD_HEADER);
}

TEST_F(FileNetTest, FilesOpenSideBySide) {
  // The two files differ in size, tile grid, coding and segment length, so any state shared
  // between the readers would show up as wrong rows.
  BitmapModel a = randomModel(1100, 1030, 9), b = randomModel(200, 300, 10);
  Bytes fa = writeModel(RIO_FMT_IMG3, a, 0, 0).bytes;
  Bytes fb = version3(b, 64, 32, 3, 0, segmentsOf(2, 7));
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
  // Rows are taken alternately from both files until the shorter one runs out after 200; the other
  // then continues alone to 1100.
  for (uint32_t y = 0; y < 1100; ++y)
    for (int i = 0; i < 2; ++i) {
      if (y >= models[i]->rows) continue;
      const int32_t* s = rioReadRasterSline(rcbs[i]);
      ASSERT_NE(s, nullptr) << i << " row " << y;
      std::vector<int32_t> want = models[i]->runs(y);
      // The expected runs include the closing -1 pair, so comparing want.size() values also checks
      // that the row ends where it should.
      ASSERT_EQ(std::vector<int32_t>(s, s + want.size()), want) << i << " row " << y;
      rioSwapRasterSlines(rcbs[i]);
    }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rioCloseRaster(rcbs[i]), RIO_OK);
    rioCloseStream(streams[i]);
    fclose(files[i]);
  }
}

}  // namespace
