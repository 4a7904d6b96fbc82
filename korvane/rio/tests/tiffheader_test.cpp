// What the readers make of what a header declares: sizes the data cannot
// hold and pages of no rows or columns refused at open, integer fields of any
// integer type, tags that do not change decoding ignored, palette pages read
// by their colour map, the orientation handed on, and refusals that name
// their cause.
#include <gtest/gtest.h>

#include <string>

#include "korvane/rio/tests/fmt_support.h"
#include "korvane/rio/tests/tiffbuild_support.h"

using fmttest::Bytes;
using fmttest::fileWith;
using testsupport::ScratchHeap;
using tiffbuild::TiffBuilder;

namespace {

struct Opened {
  rioStatus status = 0;
  std::string detail;  // the open's detail text, empty when none
  int32_t orientation = -1;
  std::vector<std::vector<int32_t>> rows;  // runs of each row read
  rioStatus error = 0;
};

Opened openBytes(const Bytes& bytes, rioFormatId format = RIO_FORMAT_DETECT) {
  Opened o;
  FILE* f = fileWith(bytes);
  rioStream* s = rioOpenStream(f, "r");
  if (RCB* rcb = rioOpenRasterRead(s, format, &o.status, nullptr)) {
    o.orientation = rioGetRasterOrientation(rcb);
    while (const int32_t* runs = rioReadRasterSline(rcb)) {
      std::vector<int32_t> row;
      for (; runs[0] != -1; runs += 2) row.insert(row.end(), {runs[0], runs[1]});
      o.rows.push_back(row);
      rioSwapRasterSlines(rcb);
    }
    o.error = rioGetRasterError(rcb);
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  } else if (const char* d = rioGetStreamErrorDetail(s)) {
    o.detail = d;
  }
  rioCloseStream(s);
  std::fclose(f);
  return o;
}

// An uncompressed page of `rows` rows of 16 columns whose one strip holds
// `dataRows` rows; `extra` adds entries before the IFD is written.
template <typename Extra>
Bytes uncompressedPage(uint32_t rows, uint32_t dataRows, Extra extra) {
  TiffBuilder t;
  Bytes strip;
  for (uint32_t y = 0; y < dataRows; ++y) strip.insert(strip.end(), {0xF0, 0x0F});
  tiffbuild::stripPage(t, 16, rows, 0, {strip});
  extra(t);
  t.page();
  return t.bytes();
}

Bytes uncompressedPage(uint32_t rows, uint32_t dataRows) {
  return uncompressedPage(rows, dataRows, [](TiffBuilder&) {});
}

const std::vector<int32_t> kRow{0, 4, 12, 16};

}  // namespace

TEST(TiffHeader, RowsTheDataCannotHoldAreRefused) {
  ScratchHeap heap;
  // Two billion rows over 8 bytes: refused before any row buffer or picture.
  Opened o = openBytes(uncompressedPage(2000000000, 4));
  EXPECT_EQ(o.status, RIO_BAD_HEADER);
  EXPECT_NE(o.detail.find("2000000000 rows declared"), std::string::npos) << o.detail;
  // One row more than the strip's bytes hold: its byte count says more, but
  // the file ends after two rows (the strip follows the 6-entry IFD at 8).
  TiffBuilder t;
  t.entry(256, 4, {16});
  t.entry(257, 4, {3});
  t.entry(258, 3, {1});
  t.entry(259, 3, {1});
  t.entry(273, 4, {8 + 2 + 6 * 12 + 4});
  t.entry(279, 4, {1000});
  t.page();
  ASSERT_EQ(t.data({0xF0, 0x0F, 0xF0, 0x0F}), 8u + 2 + 6 * 12 + 4);
  EXPECT_EQ(openBytes(t.bytes()).status, RIO_BAD_HEADER);
  // Exactly the rows the data holds open and read.
  o = openBytes(uncompressedPage(4, 4));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.rows, std::vector<std::vector<int32_t>>(4, kRow));
}

TEST(TiffHeader, CodedRowsAreWeighedAtTheCodingsFewestBits) {
  ScratchHeap heap;
  // A T.6 row can take one bit: 2 bytes hold 16 rows, not 17.
  for (uint32_t rows : {16u, 17u}) {
    TiffBuilder t;
    const uint32_t at = t.data({0xFF, 0xFF});
    t.entry(256, 4, {16});
    t.entry(257, 4, {rows});
    t.entry(258, 3, {1});
    t.entry(259, 3, {4});
    t.entry(273, 4, {at});
    t.entry(279, 4, {2});
    t.page();
    Opened o = openBytes(t.bytes());
    if (rows == 16) {
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.rows.size(), 16u);  // sixteen V0 codes: white rows
    } else {
      EXPECT_EQ(o.status, RIO_BAD_HEADER);
    }
  }
}

TEST(TiffHeader, IntegerFieldsOfAnyIntegerType) {
  ScratchHeap heap;
  // Width, length, bits, compression and photometric as BYTE, LONG, SSHORT
  // and SLONG read as the usual SHORTs and LONGs do.
  TiffBuilder t;
  const uint32_t at = t.data({0xF0, 0x0F, 0xF0, 0x0F});
  auto field = [&](uint16_t tag, uint16_t type, uint32_t v) {
    Bytes b;
    if (type == 1 || type == 6) b = {uint8_t(v), 0, 0, 0};
    else if (type == 3 || type == 8) t.put16(b, uint16_t(v));
    else t.put32(b, v);
    b.resize(4, 0);
    t.raw(tag, type, 1, b);
  };
  field(256, 1, 16);
  field(257, 9, 2);
  field(258, 8, 1);
  field(259, 4, 1);
  field(262, 6, 0);
  field(277, 4, 1);
  t.entry(273, 4, {at});
  field(279, 3, 4);
  t.page();
  Opened o = openBytes(t.bytes());
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(o.rows, std::vector<std::vector<int32_t>>(2, kRow));
  // A negative value of a signed type is no size.
  TiffBuilder n;
  tiffbuild::stripPage(n, 16, 2, 0, {{0xF0, 0x0F, 0xF0, 0x0F}});
  n.raw(256, 9, 1, {0xFF, 0xFF, 0xFF, 0xFF});
  n.page();
  EXPECT_EQ(openBytes(n.bytes()).status, RIO_BAD_HEADER);
}

TEST(TiffHeader, TagsThatDoNotChangeDecodingAreIgnored) {
  ScratchHeap heap;
  for (uint16_t tag : {264, 265, 290, 291, 301, 318, 319}) {
    Opened o =
        openBytes(uncompressedPage(2, 2, [&](TiffBuilder& t) { t.entry(tag, 3, {1, 2, 3}); }));
    EXPECT_EQ(o.status, 0) << tag;
    EXPECT_EQ(o.rows, std::vector<std::vector<int32_t>>(2, kRow)) << tag;
  }
}

TEST(TiffHeader, PaletteIndexThatIsDarkIsBlack) {
  ScratchHeap heap;
  struct Case {
    std::vector<uint32_t> map;  // red, green, blue of indexes 0 and 1
    std::vector<int32_t> row;
  } cases[] = {
      {{0, 65535, 0, 65535, 0, 65535}, {4, 12}},         // 0 black, 1 white: set bits are white
      {{65535, 0, 65535, 0, 65535, 0}, {0, 4, 12, 16}},  // 0 white, 1 black: as WhiteIsZero
      {{0, 65535, 0, 0, 0, 0}, {4, 12}},                 // 0 black, 1 red: red is the light one
  };
  for (const Case& c : cases) {
    Bytes file = uncompressedPage(1, 1, [&](TiffBuilder& t) {
      t.entry(262, 3, {3});
      t.entry(320, 3, c.map);
    });
    Opened o = openBytes(file);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.rows.size(), 1u);
    EXPECT_EQ(o.rows[0], c.row) << c.map[0] << " " << c.map[1];
  }
  // A palette without its map cannot say which index is black.
  Opened o = openBytes(uncompressedPage(1, 1, [](TiffBuilder& t) { t.entry(262, 3, {3}); }));
  EXPECT_EQ(o.status, RIO_BAD_HEADER);
}

TEST(TiffHeader, OrientationIsHandedOnNotApplied) {
  ScratchHeap heap;
  Opened plain = openBytes(uncompressedPage(2, 2));
  EXPECT_EQ(plain.orientation, 0);
  for (uint32_t orientation : {1u, 3u, 8u}) {
    Opened o = openBytes(
        uncompressedPage(2, 2, [&](TiffBuilder& t) { t.entry(274, 3, {orientation}); }));
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(o.orientation, int32_t(orientation));
    EXPECT_EQ(o.rows, plain.rows);
  }
}

TEST(TiffHeader, RefusalsNameTheirCause) {
  ScratchHeap heap;
  struct Case {
    uint16_t tag;
    uint32_t value;
    rioStatus status;
    const char* detail;
  } cases[] = {
      {258, 8, RIO_BAD_HEADER, "8 bits per sample: only 1-bit images are read"},
      {277, 3, RIO_BAD_HEADER, "3 samples per pixel: only 1-bit images are read"},
      {259, 5, RIO_NOT_IMPLEMENTED, "TIFF compression LZW is not read"},
      {259, 32946, RIO_BAD_HEADER, "TIFF compression Deflate is not read"},
      {259, 7, RIO_BAD_HEADER, "TIFF compression JPEG is not read"},
      {259, 9999, RIO_BAD_HEADER, "TIFF compression 9999 is not read"},
      {262, 2, RIO_NOT_IMPLEMENTED, "RGB colour image: only 1-bit images are read"},
  };
  for (const Case& c : cases) {
    TiffBuilder t;
    // The refused entry first: it ends the header before the usual ones.
    t.entry(c.tag, 3, {c.value});
    tiffbuild::stripPage(t, 16, 1, 0, {{0, 0}});
    t.page();
    Opened o = openBytes(t.bytes());
    EXPECT_EQ(o.status, c.status) << c.tag;
    EXPECT_EQ(o.detail, c.detail);
  }
  // T.4 options: 2-D coding.
  TiffBuilder t;
  tiffbuild::stripPage(t, 16, 1, 0, {{0, 0}}, 3);
  t.entry(292, 4, {1});
  t.page();
  Opened o = openBytes(t.bytes());
  EXPECT_EQ(o.status, RIO_NOT_IMPLEMENTED);
  EXPECT_EQ(o.detail, "TIFF compression G3 2-D is not read");
  // A refusal without words gives none.
  o = openBytes(Bytes{'I', 'I', 43, 0, 8, 0, 0, 0});
  EXPECT_EQ(o.status, RIO_BAD_HEADER);
  EXPECT_EQ(o.detail, "");
}

TEST(TiffHeader, DetailStaysWithTheFirstError) {
  ScratchHeap heap;
  rioStatus status = 0;
  RCB* rcb = rioAllocRCB(&status);
  ASSERT_NE(rcb, nullptr);
  EXPECT_EQ(rioGetRasterErrorDetail(rcb), nullptr);
  rioRecordError(rcb, RIO_IO_ERROR);
  EXPECT_EQ(rioRecordErrorDetail(rcb, RIO_BAD_HEADER, "late %d", 1), RIO_BAD_HEADER);
  EXPECT_EQ(rioGetRasterError(rcb), RIO_IO_ERROR);
  EXPECT_EQ(rioGetRasterErrorDetail(rcb), nullptr);
  rioClearRasterError(rcb);
  rioRecordErrorDetail(rcb, RIO_BAD_HEADER, "first %d", 2);
  EXPECT_STREQ(rioGetRasterErrorDetail(rcb), "first 2");
  rioFreeRCB(rcb);
}
