// The maker's G4 format through the frame: pages written and read back, the
// exact bytes of small pages, bit order, data that ends early or without EOFB,
// row-count warnings and the restart of reader and writer between pieces.
#include <gtest/gtest.h>

#include <random>

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/tests/ccitt_support.h"
#include "korvane/rio/tests/g4file_support.h"

using namespace g4test;
using testsupport::BitmapModel;
using testsupport::ScratchHeap;

namespace {

BitmapModel randomPage(uint32_t rows, uint32_t columns, uint32_t seed) {
  std::mt19937 rng(seed);
  BitmapModel m(rows, columns);
  m.fillRandom(rng, 0.4);
  return m;
}

uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k) r |= uint8_t(((b >> k) & 1) << (7 - k));
  return r;
}

}  // namespace

TEST(G4Format, PagesReadBackWithSizeAndResolutions) {
  ScratchHeap heap;
  struct Case {
    uint32_t rows, columns;
  } cases[] = {{1, 1}, {50, 1}, {1, 77}, {17, 33}, {40, 1000}, {3, 13244}, {9, 32}};
  for (const Case& c : cases) {
    BitmapModel m = randomPage(c.rows, c.columns, c.rows * 1000 + c.columns);
    WriteOptions o;
    o.columnDpi = 400;
    o.rowDpi = 200;
    Bytes file = writeG4(m, o);
    ASSERT_GT(file.size(), kHeader);
    EXPECT_EQ(file[4], 2);
    EXPECT_EQ((file.size() - kHeader) % 4, 0u);
    ReadResult r = readG4(file);
    ASSERT_EQ(r.openStatus, 0);
    EXPECT_EQ(r.format, RIO_FMT_G4);
    EXPECT_EQ(r.error, RIO_EOP) << c.rows << "x" << c.columns;
    EXPECT_EQ(r.warning, 0);
    EXPECT_EQ(r.rowsRead, c.rows);
    EXPECT_EQ(r.columnDpi, 400);
    EXPECT_EQ(r.rowDpi, 200);
    EXPECT_TRUE(r.page == m) << c.rows << "x" << c.columns;
  }
}

TEST(G4Format, SmallPagesAreExactBytes) {
  ScratchHeap heap;
  // No rows: no page, and no file.
  EXPECT_TRUE(writeG4(BitmapModel(0, 40)).empty());
  // Ten white rows: ten V0 bits, EOFB, padded to a word.
  Bytes white = writeG4(BitmapModel(10, 100));
  EXPECT_EQ(ccitttest::bytesToBits(dataOf(white)),
            "1111111111" "000000000001" "000000000001" + std::string(30, '0'));
  ReadResult r = readG4(white);
  EXPECT_EQ(r.rowsRead, 10u);
  EXPECT_EQ(r.error, RIO_EOP);
}

TEST(G4Format, ReversedBitOrderReversesTheDataBytes) {
  ScratchHeap heap;
  BitmapModel m = randomPage(45, 301, 5);
  Bytes plain = writeG4(m);
  WriteOptions o;
  o.reverse = true;
  Bytes rev = writeG4(m, o);
  ASSERT_EQ(plain.size(), rev.size());
  EXPECT_EQ(plain[54], 0);
  EXPECT_EQ(rev[54], 1);
  for (size_t i = kHeader; i < plain.size(); ++i) ASSERT_EQ(rev[i], reversed(plain[i])) << i;
  ReadResult r = readG4(rev);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == m);
}

TEST(G4Format, DataWithoutEofbKeepsEveryRow) {
  ScratchHeap heap;
  // Sixteen white rows are two bytes of V0 codes and nothing after them;
  // eight are a single byte.
  Bytes white = writeG4(BitmapModel(16, 64));
  ReadResult r = readG4(withData(white, Bytes{0xFF, 0xFF}));
  EXPECT_EQ(r.rowsRead, 16u);
  EXPECT_EQ(r.error, RIO_EOP);
  ReadResult one = readG4(withData(writeG4(BitmapModel(8, 64)), Bytes{0xFF}));
  EXPECT_EQ(one.rowsRead, 8u);
  EXPECT_EQ(one.error, RIO_EOP);
  // A real page with its EOFB cut off, the last code ending anywhere in a byte.
  BitmapModel m = randomPage(30, 123, 9);
  Bytes file = writeG4(m);
  std::string bits = ccitttest::bytesToBits(dataOf(file));
  size_t eofb = bits.rfind("000000000001000000000001");
  ASSERT_NE(eofb, std::string::npos);
  for (bool reverse : {false, true}) {
    Bytes cut = ccitttest::bitsToBytes(bits.substr(0, eofb));
    if (reverse)
      for (uint8_t& b : cut) b = reversed(b);
    Bytes data = withData(file, cut);
    data[54] = reverse;
    ReadResult back = readG4(data);
    EXPECT_EQ(back.rowsRead, 30u);
    EXPECT_EQ(back.error, RIO_EOP);
    EXPECT_TRUE(back.page == m);
  }
}

TEST(G4Format, DataEndingInsideARowFailsAfterTheRowsBeforeIt) {
  ScratchHeap heap;
  BitmapModel m = randomPage(20, 200, 11);
  Bytes file = writeG4(m);
  Bytes data = dataOf(file);
  data.resize(data.size() / 2);
  ReadResult r = readG4(withData(file, data));
  EXPECT_EQ(r.error, RIO_UNEXPECTED_EOF);
  EXPECT_GT(r.rowsRead, 0u);
  EXPECT_LT(r.rowsRead, 20u);
  for (uint32_t y = 0; y < r.rowsRead; ++y) EXPECT_EQ(r.page.runs(y), m.runs(y)) << y;
}

TEST(G4Format, NoDataAtAllIsRefusedAtOpen) {
  ScratchHeap heap;
  // Not even one bit a row: the declared rows cannot be there.
  Bytes file = writeG4(BitmapModel(3, 10));
  ReadResult r = readG4(withData(file, {}));
  EXPECT_EQ(r.openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(r.rowsRead, 0u);
}

TEST(G4Format, DamagedRowsAreRejected) {
  ScratchHeap heap;
  Bytes file = writeG4(BitmapModel(3, 10));
  struct Case {
    const char* bits;
    rioStatus error;
  } cases[] = {
      {"0000001111 00", RIO_UNSUPPORTED},
      {"0000001000 00", RIO_BAD_DATA},
      // Reference row (2, 4); VL3 then puts a1 at 1, before a0 = 2.
      {"001 0111 11 1 1 0000010 0000000000000", RIO_BAD_DATA},
  };
  for (const Case& c : cases) {
    ReadResult r = readG4(withData(file, ccitttest::bitsToBytes(c.bits)));
    EXPECT_EQ(r.error, c.error) << c.bits;
  }
}

TEST(G4Format, RowCountsDifferingFromTheHeaderWarn) {
  ScratchHeap heap;
  FILE* f = std::tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterWrite(s, 20, 3, RIO_FMT_G4, &status, nullptr);
  ASSERT_NE(rcb, nullptr);
  rioWriteRasterSline(rcb);
  EXPECT_EQ(rioG4Close(rcb), 0);
  EXPECT_EQ(rioGetRasterWarning(rcb), RIO_BAD_ROWS);
  rioCloseRaster(rcb);
  rioCloseStream(s);
  std::fclose(f);
}

// A driver that carries several independent pieces of G4 data (strips) in one
// stream: the writer ends and restarts each piece, the reader is put at the
// next piece's first byte and restarted.
TEST(G4Format, PiecesRestartReaderAndWriter) {
  ScratchHeap heap;
  BitmapModel m = randomPage(21, 150, 13);
  const uint32_t pieceRows = 8;
  for (bool reverse : {false, true}) {
    FILE* f = std::tmpfile();
    rioStream* out = rioOpenStream(f, "w");
    rioStatus status = 0;
    RCB* w = rioOpenRasterWrite(out, int32_t(m.columns), int32_t(m.rows), RIO_FMT_G4, &status,
                                nullptr);
    ASSERT_NE(w, nullptr);
    if (reverse) rioSetRasterReverseBitOrder(w);
    std::vector<int32_t> pieceStarts = {0};
    for (uint32_t y = 0; y < m.rows; ++y) {
      if (y > 0 && y % pieceRows == 0) {
        rioG4FinishPage(w);
        pieceStarts.push_back(rioStreamTell(out) - int32_t(kHeader));
        rioG4RestartOutput(w);
      }
      std::vector<int32_t> runs = m.runs(y);
      std::memcpy(rioGetRasterSline(w), runs.data(), runs.size() * sizeof(int32_t));
      ASSERT_EQ(rioWriteRasterSline(w), 0);
      rioSwapRasterSlines(w);
    }
    rioCloseRaster(w);
    rioCloseStream(out);
    Bytes file = fileBytes(f);
    std::fclose(f);

    FILE* in = fileWith(file);
    rioStream* s = rioOpenStream(in, "r");
    ASSERT_EQ(rioStreamMakeSeekable(s), 0);
    RCB* r = rioOpenRasterRead(s, RIO_FMT_G4, &status, nullptr);
    ASSERT_NE(r, nullptr);
    for (uint32_t y = 0; y < m.rows; ++y) {
      if (y > 0 && y % pieceRows == 0) {
        // The piece before ends in EOFB: the reader sees the end of its page.
        EXPECT_EQ(rioG4DecodeSline(r), RIO_EOP);
        ASSERT_EQ(rioStreamSeek(s, int32_t(kHeader) + pieceStarts[y / pieceRows]), 0);
        ASSERT_EQ(rioG4RestartInput(r), 0);
        rioClearRasterError(r);
      }
      const int32_t* row = rioReadRasterSline(r);
      ASSERT_NE(row, nullptr) << y;
      std::vector<int32_t> got;
      for (size_t i = 0; row[i] != -1; ++i) got.push_back(row[i]);
      got.push_back(-1);
      got.push_back(-1);
      EXPECT_EQ(got, m.runs(y)) << y;
      rioSwapRasterSlines(r);
    }
    std::free(rioGetRasterUserData(r));
    rioCloseRaster(r);
    rioCloseStream(s);
    std::fclose(in);
  }
}

TEST(G4Format, WriterAfterFinishStartsEmpty) {
  ScratchHeap heap;
  FILE* f = std::tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterWrite(s, 20, 1, RIO_FMT_G4, &status, nullptr);
  ASSERT_NE(rcb, nullptr);
  rioWriteRasterSline(rcb);
  rioG4FinishPage(rcb);
  auto* st = static_cast<rioCodecState*>(rcb->writeState);
  EXPECT_EQ(st->codePosition, 31);
  EXPECT_EQ(st->outBits, 0u);
  rioCloseRaster(rcb);
  rioCloseStream(s);
  std::fclose(f);
}

// Rows of a width other than the page's (as a tile's) over the driver's own
// buffers, with the RCB's stream and coding state.
TEST(G4Format, RowsOfAnotherWidthOverOwnBuffers) {
  ScratchHeap heap;
  using ccitttest::ListBuffer;
  using ccitttest::rowValues;
  const int32_t tile = 37;
  BitmapModel m = randomPage(12, uint32_t(tile), 17);
  FILE* f = std::tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  rioStatus status = 0;
  RCB* w = rioOpenRasterWrite(out, 100, 12, RIO_FMT_G4, &status, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(rioG4RestartOutput(w), 0);
  ListBuffer ref(rowValues(tile)), cur(rowValues(tile));
  for (uint32_t y = 0; y < m.rows; ++y) {
    cur.set(m.runs(y));
    ASSERT_EQ(rioG4EncodeRow(w, ref.list(), cur.list(), tile), 0);
    std::swap(ref, cur);
  }
  rioG4FinishPage(w);
  rioCloseRaster(w);
  rioCloseStream(out);
  Bytes data = fileBytes(f);
  std::fclose(f);

  Bytes file = withData(writeG4(BitmapModel(12, 100)), data);
  FILE* in = fileWith(file);
  rioStream* s = rioOpenStream(in, "r");
  RCB* r = rioOpenRasterRead(s, RIO_FMT_G4, &status, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(rioG4RestartInput(r), 0);
  ListBuffer a(rowValues(tile)), b(rowValues(tile));
  for (uint32_t y = 0; y < m.rows; ++y) {
    ASSERT_EQ(rioG4DecodeRow(r, a.list(), b.list(), b.end(), tile), 0) << y;
    EXPECT_EQ(b.row(), m.runs(y)) << y;
    std::swap(a, b);
  }
  EXPECT_EQ(rioG4DecodeRow(r, a.list(), b.list(), b.end(), tile), RIO_EOP);
  std::free(rioGetRasterUserData(r));
  rioCloseRaster(r);
  rioCloseStream(s);
  std::fclose(in);
}
