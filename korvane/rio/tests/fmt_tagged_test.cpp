// Tagged format (34): the written layout, resolution flags, the tags a reader
// meets in other files, headers it refuses, and coded data that begin with the
// tag byte.
#include "korvane/rio/fmt_tagged.h"

#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

// Pages from the tagged writer, and files put together here from tag and sizeTag, are read back
// through readBytes and compared with the model or an expected open status. The coded data to
// compare with or to embed come from the DI writer through g4Msb, so pixels and bit order are
// checked against another driver. Tests that look at or patch single bytes of a written file count
// on the 46-byte header that WrittenLayoutReadsBack pins down.
struct TaggedTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The G4 data of a page, most significant bit first (the DI writer's payload).
Bytes g4Msb(const BitmapModel& m) {
  Bytes di = writeModel(RIO_FMT_DI, m, 200, 200).bytes;
  return Bytes(di.begin() + 164, di.end());
}

// Adds just the 0x9B byte and the code; any length belongs in `data`. The tags built here begin
// with a two-byte length, high byte first, except '\\', whose four bytes are the value itself.
Bytes tag(uint8_t code, Bytes data) { return Bytes{0x9B, code} + data; }
// The long form counts 0x12 = 18 bytes: four zeros, the rows, the columns, the rows again and two
// zeros. The short form counts only the 8 bytes of columns and rows, so its two closing zeros lie
// outside the length and the reader has to skip them.
Bytes sizeTag(uint32_t columns, uint32_t rows, bool prefixed) {
  Bytes d = prefixed ? Bytes{0x00, 0x12, 0, 0, 0, 0} + be32(rows) : Bytes{0x00, 0x08};
  return tag('_', d + be32(columns) + be32(rows) + Bytes{0, 0});
}

TEST_F(TaggedTest, WrittenLayoutReadsBack) {
  BitmapModel m = randomModel(120, 500, 1);
  WriteResult w = writeModel(RIO_FMT_TAGGED, m, 300, 300);
  ASSERT_EQ(w.openStatus, RIO_OK);
  const Bytes& b = w.bytes;
  // The 46-byte header and the 6-byte closing tag leave size - 52 = c - 2 bytes of coded data,
  // which is the value in the '\\' tag. c is the length of the DI payload, whose last two bytes
  // are not stored here.
  size_t c = b.size() - 50;
  EXPECT_EQ(c % 4, 0u);
  Bytes header = tag('N', {0, 2, '0', '1'}) + tag('R', {0, 2, 0, 1}) + tag('_', {0, 0x12}) +
                 Bytes(4, 0) + be32(120) + be32(500) + be32(120) + Bytes{0, 0} +
                 tag(']', {0, 2, 0, 7}) + tag('\\', be32(uint32_t(c - 2)));
  EXPECT_TRUE(bytesAt(b, 0, header));
  EXPECT_TRUE(bytesAt(b, b.size() - 6, tag(']', {0, 2, 0, 0})));
  // The coded page is the G4 data least significant bit first.
  Bytes msb = g4Msb(m);
  ASSERT_EQ(msb.size(), c);
  for (size_t i = 0; i + 2 < c; ++i) ASSERT_EQ(b[46 + i], reverseBits(msb[i])) << i;

  for (rioFormatId f : {RIO_FORMAT_DETECT, rioFormatId(RIO_FMT_TAGGED)}) {
    ReadResult r = readBytes(b, f);
    ASSERT_EQ(r.openStatus, RIO_OK);
    EXPECT_EQ(r.format, RIO_FMT_TAGGED);
    EXPECT_EQ(r.model, m);
    EXPECT_EQ(r.error, RIO_EOP);
    // Written at 300, but the file keeps only a flag, and flag 1 reads back as 400.
    EXPECT_EQ(r.columnDpi, 400);
  }
}

TEST_F(TaggedTest, ResolutionFlag) {
  BitmapModel m(2, 16);
  // The step lies right above 200: 201 already sets the flag and comes back as 400.
  for (auto [dpi, flag, back] :
       {std::tuple{200.0, 0, 200.0}, {201.0, 1, 400.0}, {300.0, 1, 400.0}}) {
    Bytes b = writeModel(RIO_FMT_TAGGED, m, dpi, dpi).bytes;
    // The N tag takes bytes 0 to 5 and the R tag 6 to 11, so the flag is the last byte of the R
    // tag.
    EXPECT_EQ(b[11], flag);
    EXPECT_EQ(readBytes(b, RIO_FORMAT_DETECT).rowDpi, back);
  }
}

TEST_F(TaggedTest, ForeignTagOrdersAndBitOrders) {
  BitmapModel m = randomModel(30, 90, 2);
  Bytes msb = g4Msb(m);
  Bytes lsb = msb;
  for (uint8_t& x : lsb) x = reverseBits(x);
  struct Case {
    const char* what;
    Bytes file;
    double dpi;
  };
  // None of these files has an N tag, so detection must accept other first tags. Order 2 means
  // most significant bit first; 0, 1 and 3 all go with reversed data. Without an R tag the
  // resolution is 400, and a length of 0 does not keep the data from being read.
  for (const Case& c : {
           Case{"no R tag, MSB first", sizeTag(90, 30, false) + tag(']', {0, 2, 2, 7}) + msb, 400},
           Case{"bit order 1",
                tag('R', {0, 2, 0, 0}) + sizeTag(90, 30, true) + tag(']', {0, 2, 1, 7}) + lsb, 200},
           Case{"bit order 3, ^ tag",
                tag('^', {0, 2, 9, 9}) + sizeTag(90, 30, true) + tag(']', {0, 2, 3, 7}) + lsb, 400},
           Case{"length tag first",
                tag('\\', be32(0)) + sizeTag(90, 30, false) + tag(']', {0, 2, 0, 7}) + lsb, 400},
       }) {
    ReadResult r = readBytes(c.file, RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK) << c.what;
    EXPECT_EQ(r.model, m) << c.what;
    EXPECT_EQ(r.columnDpi, c.dpi) << c.what;
  }
}

TEST_F(TaggedTest, CodedDataBeginningWithTheTagByte) {
  // Row 0 white (V0), row 1 white 4 then black: the data start 1 001 1011.
  BitmapModel m(3, 64);
  for (uint32_t x = 4; x < 20; ++x) m.set(x, 1, 1);
  Bytes msb = g4Msb(m);
  // Without this first byte the test would prove nothing: stored in bit order 2, the data look
  // like one more tag right after the length tag.
  ASSERT_EQ(msb[0], 0x9B);
  Bytes file = tag('N', {0, 2, '0', '1'}) + sizeTag(64, 3, true) + tag(']', {0, 2, 2, 7}) +
               tag('\\', be32(uint32_t(msb.size()))) + msb;
  ReadResult r = readBytes(file, RIO_FORMAT_DETECT);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.model, m);
}

TEST_F(TaggedTest, RefusedHeaders) {
  Bytes data = g4Msb(randomModel(4, 16, 3));
  Bytes size = sizeTag(16, 4, true);
  Bytes g4 = tag(']', {0, 2, 2, 7});
  struct Case {
    const char* what;
    Bytes file;
    rioStatus status;
  };
  // The run is only 120 zeros, but the 6-byte N tag and the 12 bytes of this size tag put it at
  // offsets 18 to 137, across offset 128.
  Bytes longZeros = tag('_', Bytes{0, 8} + be32(16) + be32(4)) + Bytes(120, 0) + g4 + data;
  // The status tells the cases apart: a missing compression tag counts like an unsupported
  // compression, not like a damaged header, and too many columns have a status of their own.
  // 0xFFFFFFFF rows are -1 as a signed count.
  for (const Case& c : {
           Case{"unknown code S",
                tag('N', {0, 2, 0, 0}) + tag('S', {0, 2, 0, 0}) + size + g4 + data, RIO_BAD_HEADER},
           Case{"code outside the range",
                tag('N', {0, 2, 0, 0}) + tag(0x20, {0, 2, 0, 0}) + size + g4 + data,
                RIO_BAD_HEADER},
           Case{"compression 4", tag('N', {0, 2, 0, 0}) + size + tag(']', {0, 2, 2, 4}) + data,
                RIO_NOT_IMPLEMENTED},
           Case{"no compression tag", tag('N', {0, 2, 0, 0}) + size + data, RIO_NOT_IMPLEMENTED},
           Case{"bit order 4", tag('N', {0, 2, 0, 0}) + size + tag(']', {0, 2, 4, 7}) + data,
                RIO_BAD_HEADER},
           Case{"no size tag", tag('N', {0, 2, 0, 0}) + g4 + data, RIO_BAD_HEADER},
           Case{"no columns", tag('N', {0, 2, 0, 0}) + sizeTag(0, 4, true) + g4 + data,
                RIO_BAD_HEADER},
           Case{"negative rows", tag('N', {0, 2, 0, 0}) + sizeTag(16, 0xFFFFFFFF, true) + g4 + data,
                RIO_BAD_HEADER},
           Case{"huge columns", tag('N', {0, 2, 0, 0}) + sizeTag(0x7FFFFFFF, 4, true) + g4 + data,
                RIO_BAD_COLUMNS},
           Case{"zero run past 128 bytes", tag('N', {0, 2, 0, 0}) + longZeros, RIO_BAD_HEADER},
           Case{"file ends inside a tag", tag('N', {0, 2, 0, 0}) + Bytes{0x9B, 'R', 0},
                RIO_BAD_HEADER},
           Case{"header only", tag('N', {0, 2, 0, 0}) + size + g4, RIO_BAD_HEADER},
       }) {
    EXPECT_EQ(readBytes(c.file, RIO_FORMAT_DETECT).openStatus, c.status) << c.what;
  }
}

TEST_F(TaggedTest, CopyFromTaggedToTagged) {
  // The writer's open comes second and must leave the reader's bit order and
  // resolution as its header set them.
  BitmapModel m = randomModel(50, 130, 5);
  // 200 is chosen because it differs from the 400 a file without an R tag gets; at 300 a lost flag
  // could go unnoticed.
  Bytes src = writeModel(RIO_FMT_TAGGED, m, 200, 200).bytes;
  FILE* in = fileWith(src);
  FILE* out = tmpfile();
  rioStream* si = rioOpenStream(in, "r");
  rioStream* so = rioOpenStream(out, "w");
  rioStatus st;
  RCB* r = rioOpenRasterCopy(si, RIO_FORMAT_DETECT, so, RIO_FMT_TAGGED, &st);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rioGetRasterColumnDPI(r), 200);
  // One RCB serves both sides, so each row is written before the swap.
  while (rioReadRasterSline(r)) {
    EXPECT_EQ(rioWriteRasterSline(r), RIO_OK);
    rioSwapRasterSlines(r);
  }
  EXPECT_EQ(rioGetRasterError(r), RIO_EOP);
  EXPECT_EQ(rioCloseRaster(r), RIO_OK);
  // Closing the streams leaves the FILEs open, so the output can still be read and compared below.
  rioCloseStream(si);
  rioCloseStream(so);
  EXPECT_EQ(fileBytes(out), src);
  fclose(in);
  fclose(out);
}

TEST_F(TaggedTest, RowsAfterTheDeclaredCountEndThePage) {
  BitmapModel m = randomModel(10, 40, 4);
  // The size tag holds the rows twice, at offsets 20 and 28. Byte 31 is the low byte of the second
  // copy; the first still says 10, so the reader must go by the second.
  Bytes b = writeModel(RIO_FMT_TAGGED, m, 200, 200).bytes;
  // Declare 6 rows: the page ends there although more are coded.
  b[31] = 6;
  ReadResult r = readBytes(b, RIO_FMT_TAGGED);
  EXPECT_EQ(r.rowsDelivered, 6);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.model, crop(m, 6, 40));
}

}  // namespace
