// DI format (13): the documented header, round trips, the header values that
// steer reading (section lengths, compression, size) and refused resolutions.
#include "korvane/rio/fmt_di.h"

#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

// gtest builds a new fixture object for every TEST_F, so heap is constructed before each test body
// runs and destroyed after it.
struct DiTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// The casts make the shifts unsigned; without them a top byte of 0x80 or more would be shifted
// into the sign bit of an int. Bytes 2C 01 00 00 give 300. The caller must make sure that at + 3
// lies inside b.
uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Overwrites four bytes in place, low byte first, and never grows b. A negative value is passed as
// its two's complement, so 0xFFFFFFFB stores -5.
void setLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(DiTest, HeaderOfAWrittenFile) {
  BitmapModel m = randomModel(3000, 2000, 1);
  WriteResult w = writeModel(RIO_FMT_DI, m, 300, 300);
  ASSERT_EQ(w.openStatus, RIO_OK);
  const Bytes& b = w.bytes;
  EXPECT_TRUE(bytesAt(b, 0, {'D', 'I', 0xC8, 0x07, 1, 1, 1, 1, 0xC8, 0x07, 1, 1, 1, 1}));
  EXPECT_TRUE(bytesAt(b, 40, {0x2C, 0x01}));
  // Compression 4 in two bytes, then 2000 columns (0x07D0) and 3000 rows (0x0BB8) in four bytes
  // each, low byte first.
  EXPECT_TRUE(bytesAt(b, 132, {0x04, 0x00, 0xD0, 0x07, 0x00, 0x00, 0xB8, 0x0B, 0x00, 0x00}));
  // The data length counts what follows the 164 header bytes, and the coded data ends on a
  // four-byte boundary.
  EXPECT_EQ(le32(b, 128), b.size() - 164);
  EXPECT_EQ(le32(b, 128) % 4, 0u);
  for (size_t at : {14u, 42u, 48u, 64u, 80u, 96u, 112u, 142u}) EXPECT_EQ(b[at], 0) << at;

  ReadResult r = readBytes(b, RIO_FORMAT_DETECT);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.format, RIO_FMT_DI);
  EXPECT_EQ(r.model, m);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.warning, RIO_OK);
  EXPECT_EQ(r.columnDpi, 300);
  EXPECT_EQ(r.rowDpi, 300);
}

TEST_F(DiTest, ResolutionRoundsHalvesAwayFromZero) {
  BitmapModel m(1, 8);
  // 200.5 and -2.5 tell this rounding from truncation and from rounding to even, which would store
  // 200 and -2.
  for (auto [dpi, stored] : {std::pair{200.5, 201}, {200.4, 200}, {-2.5, -3}, {0.0, 0}}) {
    Bytes b = writeModel(RIO_FMT_DI, m, dpi, 999).bytes;
    // The field is signed: -3 is stored as FD FF, which reads as 65533 until the cast to int16_t.
    EXPECT_EQ(int16_t(b[40] | b[41] << 8), stored) << dpi;
    EXPECT_EQ(readBytes(b, RIO_FMT_DI).rowDpi, stored);
  }
}

// 40000 does not fit a signed 16-bit field, whose limit is 32767. The refusal comes with the first
// row, before a byte has reached the file.
TEST_F(DiTest, ResolutionBeyondTheFieldIsRefused) {
  WriteResult w = writeModel(RIO_FMT_DI, randomModel(4, 40, 2), 40000, 300);
  EXPECT_EQ(w.firstRowStatus, RIO_BAD_PARAMETER);
  EXPECT_EQ(w.error, RIO_BAD_PARAMETER);
  EXPECT_TRUE(w.bytes.empty());
}

TEST_F(DiTest, SectionLengthsMoveTheDataStart) {
  BitmapModel m = randomModel(40, 100, 3);
  Bytes b = writeModel(RIO_FMT_DI, m, 200, 200).bytes;
  Bytes moved(b.begin(), b.begin() + 164);
  // The 100 filler bytes go between header and data, and the length at 64 is set to match, so the
  // data now starts at 264. A reader that assumed 164 would decode the 0xEE bytes.
  moved.insert(moved.end(), 100, 0xEE);
  moved.insert(moved.end(), b.begin() + 164, b.end());
  setLe32(moved, 64, 100);
  for (size_t i = 2; i < 40; ++i) moved[i] = uint8_t(i * 13);  // never looked at when reading
  moved[40] = moved[41] = 0xFF;
  ReadResult r = readBytes(moved, RIO_FORMAT_DETECT);
  ASSERT_EQ(r.openStatus, RIO_OK);
  EXPECT_EQ(r.model, m);
  // Only the field at 40 was changed to -1, yet both directions report it, so one stored value
  // serves for columns and rows.
  EXPECT_EQ(r.columnDpi, -1);
  EXPECT_EQ(r.rowDpi, -1);
}

TEST_F(DiTest, HeadersThatCannotBeReadAreRefused) {
  Bytes good = writeModel(RIO_FMT_DI, randomModel(5, 50, 4), 200, 200).bytes;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    rioStatus status;
  };
  for (Case c : {Case{"compression 3", 132, 3, RIO_NOT_IMPLEMENTED},
                 {"negative section length", 80, 0xFFFFFF00u, RIO_BAD_HEADER},
                 {"no columns", 134, 0, RIO_BAD_HEADER},
                 {"negative columns", 134, 0xFFFFFFFBu, RIO_BAD_HEADER},
                 {"negative rows", 138, 0xFFFFFFFFu, RIO_BAD_HEADER},
                 {"columns beyond any buffer", 134, (1u << 24) + 1, RIO_BAD_COLUMNS}}) {
    Bytes b = good;
    // Compression is only two bytes wide. A four-byte store at 132 would also clear the low half
    // of the column count at 134, and the case would no longer test compression alone.
    if (c.at == 132) {
      b[132] = uint8_t(c.value);
    } else {
      setLe32(b, c.at, c.value);
    }
    EXPECT_EQ(readBytes(b, RIO_FMT_DI).openStatus, c.status) << c.what;
  }
  Bytes far = good;
  // Each length is valid by itself, but five of them add up to 10737418235. A 32-bit sum would
  // wrap to 0x7FFFFFFB, a plausible positive number, so the total has to be judged in a wider
  // type.
  for (size_t at : {48u, 64u, 80u, 96u, 112u}) setLe32(far, at, 0x7FFFFFFF);
  EXPECT_EQ(readBytes(far, RIO_FMT_DI).openStatus, RIO_BAD_HEADER);
  // 150 bytes include the row and column counts but end before the header's 164 bytes are
  // complete.
  EXPECT_EQ(readBytes(Bytes(good.begin(), good.begin() + 150), RIO_FMT_DI).openStatus,
            RIO_UNEXPECTED_EOF);
  // A data start past the file's end: no data holds the rows declared.
  Bytes beyond = good;
  setLe32(beyond, 48, 1 << 20);
  EXPECT_EQ(readBytes(beyond, RIO_FMT_DI).openStatus, RIO_BAD_HEADER);
}

TEST_F(DiTest, RowCountsThatDifferFromTheHeader) {
  BitmapModel m = randomModel(8, 64, 5);
  // The last argument declares ten rows while the model supplies eight, so the count in the header
  // can only be settled at close.
  WriteResult w = writeModel(RIO_FMT_DI, m, 200, 200, 10);
  EXPECT_EQ(w.openStatus, RIO_OK);
  EXPECT_EQ(w.closeStatus, RIO_OK);
  // Closed short: the header says the rows the page holds.
  ReadResult r = readBytes(w.bytes, RIO_FMT_DI);
  EXPECT_EQ(r.rows, 8);
  EXPECT_EQ(r.rowsDelivered, 8);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_EQ(r.model, m);
}

TEST_F(DiTest, CopyToTheTaggedFormatAndBack) {
  BitmapModel m = randomModel(64, 300, 6);
  Bytes di = writeModel(RIO_FMT_DI, m, 300, 300).bytes;
  auto copy = [](const Bytes& src, rioFormatId to) {
    FILE* in = fileWith(src);
    FILE* out = tmpfile();
    rioStream* si = rioOpenStream(in, "r");
    rioStream* so = rioOpenStream(out, "w");
    rioStatus st;
    RCB* r = rioOpenRasterCopy(si, RIO_FORMAT_DETECT, so, to, &st);
    // EXPECT and the if below stand in for ASSERT, which cannot be used in a function that returns
    // a value.
    EXPECT_NE(r, nullptr);
    if (r) {
      // A null row ends the loop both at the end of the page and on a failure; the RIO_EOP check
      // after it tells the two apart.
      while (rioReadRasterSline(r)) {
        EXPECT_EQ(rioWriteRasterSline(r), RIO_OK);
        rioSwapRasterSlines(r);
      }
      EXPECT_EQ(rioGetRasterError(r), RIO_EOP);
      EXPECT_EQ(rioCloseRaster(r), RIO_OK);
    }
    // The raster is closed before its streams, and out is read back only once its stream is
    // closed. Its fclose comes last because a tmpfile disappears when closed.
    rioCloseStream(si);
    rioCloseStream(so);
    Bytes b = fileBytes(out);
    fclose(in);
    fclose(out);
    return b;
  };
  Bytes tagged = copy(di, RIO_FMT_TAGGED);
  EXPECT_EQ(readBytes(tagged, RIO_FORMAT_DETECT).model, m);
  EXPECT_EQ(copy(tagged, RIO_FMT_DI).size(), di.size());
  EXPECT_EQ(readBytes(copy(tagged, RIO_FMT_DI), RIO_FORMAT_DETECT).model, m);
}

}  // namespace
