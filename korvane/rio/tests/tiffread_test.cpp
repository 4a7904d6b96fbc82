// The TIFF reader on hand-made files: byte orders, page choice and counting,
// strips without or with 0 rows per strip, resolution units, the description
// it hands on, PackBits, fill order, tiles, BlackIsZero, and damaged headers
// that must end in a status, never a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <cstring>

#include "korvane/rio/tests/ccitt_support.h"
#include "korvane/rio/tests/tiffbuild_support.h"
#include "korvane/rio/tests/tiffpages_support.h"
#include "korvane/rio/tiffstate.h"

using namespace rasterfile;
using tiffbuild::TiffBuilder;
using testsupport::ScratchHeap;

namespace {

// Rows y0 to y1 - 1 of the model as uncompressed bytes.
Bytes rowBytes(const BitmapModel& m, uint32_t y0, uint32_t y1, bool inverted = false) {
  size_t per = (m.columns + 7) / 8;
  Bytes out((y1 - y0) * per, 0);
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y) != inverted) out[(y - y0) * per + x / 8] |= uint8_t(0x80 >> (x % 8));
  if (inverted)
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = m.columns; x < per * 8; ++x) out[(y - y0) * per + x / 8] |= uint8_t(0x80 >> (x % 8));
  return out;
}

std::vector<Bytes> strips(const BitmapModel& m, uint32_t rowsPerStrip) {
  std::vector<Bytes> out;
  if (rowsPerStrip == 0) rowsPerStrip = m.rows;
  for (uint32_t y = 0; y < m.rows; y += rowsPerStrip)
    out.push_back(rowBytes(m, y, std::min(m.rows, y + rowsPerStrip)));
  return out;
}

Bytes uncompressedPage(const BitmapModel& m, uint32_t rowsPerStrip, bool big = false) {
  TiffBuilder t(big);
  tiffbuild::stripPage(t, m.columns, m.rows, rowsPerStrip, strips(m, rowsPerStrip));
  t.page();
  return t.bytes();
}

}  // namespace

TEST(TiffRead, BothByteOrdersReadTheSame) {
  ScratchHeap heap;
  BitmapModel m = randomPage(37, 77, 1);
  ReadResult little = readPage(uncompressedPage(m, 10, false));
  ReadResult big = readPage(uncompressedPage(m, 10, true));
  EXPECT_TRUE(little.page == m);
  EXPECT_TRUE(big.page == m);
  EXPECT_EQ(big.error, RIO_EOP);
  // A byte-order word that is neither is read as little-endian.
  Bytes odd = uncompressedPage(m, 10, false);
  odd[0] = odd[1] = 'X';
  EXPECT_TRUE(readPage(odd, RIO_FMT_TIFF).page == m);
}

TEST(TiffRead, PagesAreChosenAndCounted) {
  ScratchHeap heap;
  TiffBuilder t;
  std::vector<BitmapModel> pages = {randomPage(5, 9, 1), randomPage(7, 20, 2), randomPage(3, 3, 3)};
  for (const BitmapModel& m : pages) {
    tiffbuild::stripPage(t, m.columns, m.rows, m.rows, strips(m, m.rows));
    if (&m != &pages[0]) t.entry(254, 4, {2});  // a page of a multi-page file
    t.page();
  }
  EXPECT_TRUE(readPage(t.bytes()).page == pages[0]);
  EXPECT_EQ(tiffpages::pageCount(t.bytes()), 3);
  for (int32_t p = 1; p <= 3; ++p) {
    ReadResult r = tiffpages::readPageNumber(t.bytes(), p);
    EXPECT_TRUE(r.page == pages[size_t(p - 1)]) << p;
    EXPECT_EQ(r.warning, p == 1 ? 0 : RIO_TIFF_WARNING);
  }
  // Beyond the last page, or a negative answer: bad header.
  EXPECT_EQ(tiffpages::readPageNumber(t.bytes(), 4).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(tiffpages::readPageNumber(t.bytes(), -1).openStatus, RIO_BAD_HEADER);
  tiffpages::wantedPage() = 0;
  auto countPlusOne = [](int32_t count) { return count == 0 ? 0 : count + 1; };
  EXPECT_EQ(readPage(t.bytes(), RIO_FORMAT_DETECT, countPlusOne).openStatus, RIO_BAD_HEADER);
}

TEST(TiffRead, IfdChainsThatLoopEndInBadHeader) {
  ScratchHeap heap;
  BitmapModel m = randomPage(4, 8, 1);
  TiffBuilder t;
  tiffbuild::stripPage(t, 8, 4, 4, strips(m, 4));
  uint32_t first = t.page();
  tiffbuild::stripPage(t, 8, 4, 4, strips(m, 4));
  t.page();
  t.linkLastTo(first);
  tiffpages::countSeen() = -1;
  EXPECT_EQ(readPage(t.bytes(), RIO_FORMAT_DETECT, tiffpages::countPages).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(tiffpages::readPageNumber(t.bytes(), 1000000).openStatus, RIO_BAD_HEADER);
  EXPECT_TRUE(tiffpages::readPageNumber(t.bytes(), 2).page == m);
}

TEST(TiffRead, RowsPerStripAbsentOrZero) {
  ScratchHeap heap;
  BitmapModel m = randomPage(20, 30, 4);
  // Absent, one strip: every row from it.
  EXPECT_TRUE(readPage(uncompressedPage(m, 0)).page == m);
  // 0 with one strip means all rows.
  TiffBuilder t;
  tiffbuild::stripPage(t, 30, 20, 0, {rowBytes(m, 0, 20)});
  t.entry(278, 4, {0});
  t.page();
  EXPECT_TRUE(readPage(t.bytes()).page == m);
  // 0 with two strips means nothing: bad header, not a division by zero.
  TiffBuilder two;
  tiffbuild::stripPage(two, 30, 20, 0, {rowBytes(m, 0, 10), rowBytes(m, 10, 20)});
  two.entry(278, 4, {0});
  two.page();
  EXPECT_EQ(readPage(two.bytes()).openStatus, RIO_BAD_HEADER);
  // A strip count that does not fit the rows.
  TiffBuilder wrong;
  tiffbuild::stripPage(wrong, 30, 20, 7, {rowBytes(m, 0, 7), rowBytes(m, 7, 20)});
  wrong.page();
  EXPECT_EQ(readPage(wrong.bytes()).openStatus, RIO_BAD_HEADER);
}

TEST(TiffRead, CentimetreResolutionWhicheverComesFirst) {
  ScratchHeap heap;
  BitmapModel m(2, 8);
  for (bool unitFirst : {true, false}) {
    TiffBuilder t;
    tiffbuild::stripPage(t, 8, 2, 2, {rowBytes(m, 0, 2)});
    if (unitFirst) t.entry(296, 3, {3});
    t.entry(282, 5, {300, 1});
    t.entry(283, 5, {2000, 3});
    if (!unitFirst) t.entry(296, 3, {3});
    t.page();
    ReadResult r = readPage(t.bytes());
    EXPECT_DOUBLE_EQ(r.columnDpi, 762);
    EXPECT_DOUBLE_EQ(r.rowDpi, 666 * 2.54);
  }
  TiffBuilder zero;
  tiffbuild::stripPage(zero, 8, 2, 2, {rowBytes(m, 0, 2)});
  zero.entry(282, 5, {300, 0});
  zero.page();
  EXPECT_EQ(readPage(zero.bytes()).openStatus, RIO_BAD_HEADER);
}

TEST(TiffRead, TheDescriptionTravelsAsUserData) {
  ScratchHeap heap;
  BitmapModel m(2, 8);
  TiffBuilder t;
  tiffbuild::stripPage(t, 8, 2, 2, {rowBytes(m, 0, 2)});
  t.text(269, "scan");
  t.page();
  ReadResult r = readPage(t.bytes());
  EXPECT_EQ(std::string(r.userData.begin(), r.userData.end()), std::string("Tiff\0scan\0\0" "0\0" "0\0", 15));
  TiffBuilder full;
  tiffbuild::stripPage(full, 8, 2, 2, {rowBytes(m, 0, 2)});
  full.text(269, "a longer document name");
  full.text(285, "p");
  full.entry(297, 3, {4, 9});
  full.page();
  r = readPage(full.bytes());
  EXPECT_EQ(std::string(r.userData.begin(), r.userData.end()),
            std::string("Tiff\0a longer document name\0p\0" "4\0" "9\0", 34));
  // A page name alone is dropped.
  TiffBuilder name;
  tiffbuild::stripPage(name, 8, 2, 2, {rowBytes(m, 0, 2)});
  name.text(285, "p");
  name.page();
  EXPECT_TRUE(readPage(name.bytes()).userData.empty());
}

TEST(TiffRead, PackBitsRows) {
  ScratchHeap heap;
  // Row 1: literal FF 00, control 128 (nothing), replicate AA twice.
  // Row 2: a replicate run of 100 bytes that reaches past the row's 4 bytes
  // is clipped; row 3 follows it.
  Bytes data = {1, 0xFF, 0x00, 128, 255, 0xAA, 157, 0x0F, 0xFD, 0x81};
  TiffBuilder t;
  tiffbuild::stripPage(t, 32, 3, 3, {data}, 32773);
  t.page();
  ReadResult r = readPage(t.bytes());
  ASSERT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.rowsRead, 3u);
  BitmapModel m(3, 32);
  auto setByte = [&](uint32_t y, uint32_t i, uint8_t b) {
    for (int k = 0; k < 8; ++k) m.set(i * 8 + uint32_t(k), y, b & (0x80 >> k));
  };
  setByte(0, 0, 0xFF);
  setByte(0, 2, 0xAA);
  setByte(0, 3, 0xAA);
  for (uint32_t i = 0; i < 4; ++i) setByte(1, i, 0x0F);
  for (uint32_t i = 0; i < 4; ++i) setByte(2, i, 0x81);
  EXPECT_TRUE(r.page == m);
  // The data ending inside a row (the strip is the end of the file): two
  // rows of one run each, then a literal of 4 bytes with 1 there.
  TiffBuilder cut;
  tiffbuild::stripPage(cut, 32, 3, 3, {Bytes{}}, 32773);
  uint32_t ifd = cut.page();
  cut.patch32(ifd + 2 + 12 * 5 + 8, cut.data(Bytes{0xFD, 0xFF, 0xFD, 0x0F, 3, 0xFF}));
  cut.patch32(ifd + 2 + 12 * 7 + 8, 6);
  EXPECT_EQ(readPage(cut.bytes()).error, RIO_UNEXPECTED_EOF);
}

TEST(TiffRead, FillOrderTwoOverManyBuffers) {
  ScratchHeap heap;
  BitmapModel m = randomPage(300, 1000, 6);  // 37 500 bytes in one strip
  Bytes plain = uncompressedPage(m, 300);
  Bytes data = rowBytes(m, 0, 300);
  for (uint8_t& b : data) b = reversed(b);
  TiffBuilder t;
  tiffbuild::stripPage(t, 1000, 300, 300, {data});
  t.entry(266, 3, {2});
  t.page();
  EXPECT_TRUE(readPage(t.bytes()).page == m);
  EXPECT_TRUE(readPage(plain).page == m);
  TiffBuilder bad;
  tiffbuild::stripPage(bad, 1000, 300, 300, {data});
  bad.entry(266, 3, {3});
  bad.page();
  EXPECT_EQ(readPage(bad.bytes()).openStatus, RIO_BAD_HEADER);
}

TEST(TiffRead, TilesAssembleAndClipAtTheWidth) {
  ScratchHeap heap;
  // 40 columns in tiles 16 wide and 8 long: 3 tile columns, the last
  // reaching 8 pixels past the image; those pixels are black in the file.
  BitmapModel m = randomPage(20, 40, 7, 0.6);
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 10; x < 22; ++x) m.set(x, y, 1);  // runs across a tile border
  TiffBuilder t;
  std::vector<uint32_t> offsets, counts;
  for (uint32_t ty = 0; ty < 3; ++ty)
    for (uint32_t tx = 0; tx < 3; ++tx) {
      Bytes tile(2 * 8, 0);
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
          uint32_t ix = tx * 16 + x, iy = ty * 8 + y;
          bool black = ix >= 40 || (iy < 20 && m.get(ix, iy));
          if (black) tile[y * 2 + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
      offsets.push_back(t.data(tile));
      counts.push_back(16);
    }
  // Tile tags before the image size, as a careless writer might put them.
  t.entry(322, 3, {16});
  t.entry(323, 3, {8});
  t.entry(324, 4, offsets);
  t.entry(325, 3, counts);
  t.entry(256, 3, {40});
  t.entry(257, 3, {20});
  t.entry(258, 3, {1});
  t.entry(259, 3, {1});
  t.page();
  ReadResult r = readPage(t.bytes());
  ASSERT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == m);
}

TEST(TiffRead, BadTileAndStripGeometry) {
  ScratchHeap heap;
  auto tiled = [](uint32_t w, uint32_t l, uint32_t count) {
    TiffBuilder t;
    t.entry(256, 3, {40});
    t.entry(257, 3, {20});
    t.entry(259, 3, {1});
    t.entry(322, 4, {w});
    t.entry(323, 4, {l});
    std::vector<uint32_t> values(count, 8);
    t.entry(324, 4, values);
    t.entry(325, 4, values);
    t.page();
    return t.bytes();
  };
  EXPECT_EQ(readPage(tiled(0, 8, 3)).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(readPage(tiled(16, 0, 3)).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(readPage(tiled(16, 8, 4)).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(readPage(tiled(1u << 30, 8, 3)).openStatus, RIO_BAD_HEADER);
  // A StripOffsets entry of no values.
  TiffBuilder none;
  none.entry(256, 3, {8});
  none.entry(257, 3, {2});
  none.entry(259, 3, {1});
  none.raw(273, 4, 0, {0, 0, 0, 0});
  none.raw(279, 4, 0, {0, 0, 0, 0});
  none.page();
  EXPECT_EQ(readPage(none.bytes()).openStatus, RIO_BAD_HEADER);
  // Two billion strips of one row that the file cannot back: the tables
  // grow only as values arrive, so this ends in a short read, not in memory.
  TiffBuilder many;
  many.entry(256, 3, {8});
  many.entry(257, 4, {2000000000});
  many.entry(259, 3, {1});
  many.entry(278, 3, {1});
  many.raw(273, 4, 2000000000, {8, 0, 0, 0});
  many.raw(279, 4, 2000000000, {8, 0, 0, 0});
  many.page();
  EXPECT_EQ(readPage(many.bytes()).openStatus, RIO_IO_ERROR);
  // Zero width, missing length.
  TiffBuilder zero;
  tiffbuild::stripPage(zero, 0, 2, 2, {Bytes{0, 0}});
  zero.page();
  EXPECT_EQ(readPage(zero.bytes()).openStatus, RIO_BAD_HEADER);
  TiffBuilder noLength;
  noLength.entry(256, 3, {8});
  noLength.entry(259, 3, {1});
  noLength.entry(273, 4, {8});
  noLength.entry(279, 4, {2});
  noLength.page();
  EXPECT_EQ(readPage(noLength.bytes()).openStatus, RIO_BAD_HEADER);
}

TEST(TiffRead, WideRowsBeyondSixteenBitCounts) {
  ScratchHeap heap;
  BitmapModel m(2, 600000);  // 75 000 bytes a row
  for (uint32_t x = 0; x < 600000; x += 7) m.set(x, 0, 1);
  for (uint32_t x = 524280; x < 524300; ++x) m.set(x, 1, 1);
  ReadResult r = readPage(uncompressedPage(m, 1));
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == m);
}

TEST(TiffRead, RefusedTagsAndOptions) {
  ScratchHeap heap;
  BitmapModel m(2, 8);
  struct Case {
    uint16_t tag, type;
    std::vector<uint32_t> values;
    uint32_t compression;
    rioStatus status;
  } cases[] = {
      {301, 3, {1, 2, 3}, 1, 0},                       // TransferFunction: changes no pixel
      {262, 3, {2}, 1, RIO_NOT_IMPLEMENTED},           // RGB
      {292, 4, {1}, 3, RIO_NOT_IMPLEMENTED},           // 2-D T.4
      {292, 4, {2}, 3, RIO_NOT_IMPLEMENTED},           // uncompressed mode
      {292, 4, {9}, 3, RIO_BAD_HEADER},
      {292, 4, {4}, 3, 0},                             // fill bits
      {293, 4, {4}, 4, RIO_BAD_HEADER},
      {258, 3, {8}, 1, RIO_BAD_HEADER},
      {277, 3, {3}, 1, RIO_BAD_HEADER},
      {255, 3, {7}, 1, RIO_BAD_HEADER},
      {296, 3, {5}, 1, RIO_BAD_HEADER},
      {259, 3, {7}, 1, RIO_BAD_HEADER},                // JPEG
  };
  for (const Case& c : cases) {
    TiffBuilder t;
    Bytes data = c.compression == 1 ? rowBytes(m, 0, 2) : Bytes{0, 1, 0, 1, 0, 1};
    tiffbuild::stripPage(t, 8, 2, 2, {data}, c.compression);
    t.entry(c.tag, c.type, c.values);
    t.page();
    EXPECT_EQ(readPage(t.bytes()).openStatus, c.status) << c.tag;
  }
}

TEST(TiffRead, BlackIsZeroIsUndoneForEveryCompression) {
  ScratchHeap heap;
  BitmapModel m = randomPage(40, 50, 8);
  TiffBuilder t;
  tiffbuild::stripPage(t, 50, 40, 40, {rowBytes(m, 0, 40, true)});
  t.entry(262, 3, {1});
  t.page();
  EXPECT_TRUE(readPage(t.bytes()).page == m);
}

// G3 1-D rows as fax readers (libtiff) take them: a run of 0 inside a row
// changes nothing, a run past the width ends the row there (white on, a
// warning), and bits after a full row that are no EOL are passed over to the
// EOL, so that no later row moves.
TEST(TiffRead, G3RowsAreTakenAsFaxReadersTakeThem) {
  ScratchHeap heap;
  const std::string eol = "000000000001";
  const std::string bits = eol + "101010" + eol +                          // white 16
                           "1011" "011" "00111" + eol +                    // W4 B4, W10 past the end
                           "0111" "10" "00110101" "10" "10011" + eol +     // W2 B3 W0 B3 W8
                           "101010" "1011" + eol +                         // W16, then W4 too many
                           "10011" "000101" + eol;                         // W8 B8
  TiffBuilder t;
  tiffbuild::stripPage(t, 16, 5, 5, {ccitttest::bitsToBytes(bits)}, 3);
  t.page();
  ReadResult r = readPage(t.bytes());
  ASSERT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.rowsRead, 5u);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, RIO_BAD_DATA);
  BitmapModel expected(5, 16);
  for (uint32_t x = 4; x < 8; ++x) expected.set(x, 1, 1);
  for (uint32_t x = 2; x < 8; ++x) expected.set(x, 2, 1);
  for (uint32_t x = 8; x < 16; ++x) expected.set(x, 4, 1);
  EXPECT_TRUE(r.page == expected);
}
