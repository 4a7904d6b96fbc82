// The maker's G3 format and the G3 row codec through the frame: pages written
// and read back, the exact bits of small rows, the header's coding bytes, and
// the decoder on hand-made data: fill, early EOLs, runs of 0, runs beyond the
// width, rows without EOL, data that stops without RTC.
#include <gtest/gtest.h>

#include <algorithm>

#include "korvane/rio/ccittg3.h"
#include "korvane/rio/tests/ccitt_support.h"
#include "korvane/rio/tests/rasterfile_support.h"

using namespace rasterfile;
using ccitttest::bitsToBytes;
using ccitttest::bytesToBits;
using testsupport::ScratchHeap;

namespace {

constexpr size_t kHeader = 128;
const std::string kEol = "000000000001";

Bytes dataOf(const Bytes& file) { return Bytes(file.begin() + kHeader, file.end()); }

// A format-4 file of the size around hand-made coded data stored most
// significant bit first, without byte-aligned rows.
Bytes g3File(uint32_t rows, uint32_t columns, const std::string& bits) {
  // The header of a page of one row, then the size asked for.
  Bytes file = writePage(BitmapModel(1, std::max(columns, 1u)), RIO_FMT_G3).file;
  file.resize(kHeader);
  for (int i = 0; i < 4; ++i) {
    file[26 + i] = uint8_t(rows >> (24 - 8 * i));
    file[30 + i] = uint8_t(columns >> (24 - 8 * i));
  }
  file[53] = 0;
  file[54] = 0;
  Bytes data = bitsToBytes(bits);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

struct Rows {
  std::vector<std::vector<int32_t>> rows;
  rioStatus status = 0;  // the result that ended the reading
};

// Reads rows straight from the driver, so that a failing row's list is seen.
Rows decodeRows(const Bytes& file, bool withoutEol = false, int maxRows = 100) {
  Rows out;
  FILE* f = fileWith(file);
  rioStream* s = rioOpenStream(f, "r");
  rioStatus st = 0;
  RCB* rcb = rioOpenRasterRead(s, RIO_FMT_G3, &st, nullptr);
  EXPECT_TRUE(rcb);
  if (rcb) {
    static_cast<rioCodecState*>(rcb->readState)->rowsWithoutEol = withoutEol;
    if (withoutEol) static_cast<rioCodecState*>(rcb->readState)->byteAlignedRows = 1;
    for (int i = 0; i < maxRows; ++i) {
      out.status = rioG3DecodeSline(rcb);
      std::vector<int32_t> row;
      for (const int32_t* p = rcb->sline;; ++p) {
        row.push_back(*p);
        if (p[0] == -1 && p[1] == -1 && (row.size() % 2) == 1) {
          row.push_back(-1);
          break;
        }
      }
      if (out.status != 0) {
        if (row.size() > 2) out.rows.push_back(row);
        break;
      }
      out.rows.push_back(row);
      ++rcb->rowsRead;
    }
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  rioCloseStream(s);
  std::fclose(f);
  return out;
}

using Row = std::vector<int32_t>;

}  // namespace

TEST(G3Format, PagesReadBackWithSizeAndResolutions) {
  ScratchHeap heap;
  struct Case {
    uint32_t rows, columns;
  } cases[] = {{1, 1},   {50, 1},    {1, 77},   {17, 33},  {40, 1000},
               {3, 13244}, {9, 32}, {5, 2560}, {5, 2561}, {4, 5200}};
  for (const Case& c : cases) {
    BitmapModel m = randomPage(c.rows, c.columns, c.rows * 1000 + c.columns);
    for (uint32_t x = 0; x < c.columns; ++x) m.set(x, 0, 1);  // a full black row
    PageWrite o;
    o.columnDpi = 400;
    o.rowDpi = 200;
    WriteResult w = writePage(m, RIO_FMT_G3, o);
    ASSERT_EQ(w.error, 0);
    const Bytes& file = w.file;
    ASSERT_GT(file.size(), kHeader);
    EXPECT_EQ(file[4], 1);
    EXPECT_EQ(file[50], 0);
    EXPECT_EQ(file[51], 1);
    EXPECT_EQ(file[53], 1);
    EXPECT_EQ(file[54], 1);
    EXPECT_EQ((file.size() - kHeader) % 4, 0u);
    ReadResult r = readPage(file);
    ASSERT_EQ(r.openStatus, 0);
    EXPECT_EQ(r.format, RIO_FMT_G3);
    EXPECT_EQ(r.error, RIO_EOP) << c.rows << "x" << c.columns;
    EXPECT_EQ(r.warning, 0);
    EXPECT_EQ(r.rowsRead, c.rows);
    EXPECT_EQ(r.columnDpi, 400);
    EXPECT_EQ(r.rowDpi, 200);
    EXPECT_TRUE(r.page == m) << c.rows << "x" << c.columns;
  }
}

TEST(G3Format, SmallRowsAreExactBits) {
  ScratchHeap heap;
  // One white row of 8: EOL, white 8, 3 fill bits so that the EOL ends a
  // byte, then the five EOLs of RTC, padded to a whole word.
  Bytes white = reversedBytes(dataOf(writePage(BitmapModel(1, 8), RIO_FMT_G3).file));
  EXPECT_EQ(bytesToBits(white), kEol + "10011" + "000" + kEol + kEol + kEol + kEol + kEol + kEol +
                                    "0000");
  // A row that begins black starts with the white code for 0; a row that ends
  // black has no last white run.
  BitmapModel m(2, 8);
  for (uint32_t x = 0; x < 3; ++x) m.set(x, 0, 1);
  for (uint32_t x = 5; x < 8; ++x) m.set(x, 1, 1);
  Bytes two = reversedBytes(dataOf(writePage(m, RIO_FMT_G3).file));
  // Fill counts follow positions in the coded data: row 1 ends at bit 26, so
  // 2 fill bits make its EOL end at 40; row 2 ends at 46 and takes 6.
  std::string expect = kEol + "00110101" "10" "1100" + "00" + kEol + "1100" "10" + "000000" + kEol;
  for (int i = 0; i < 5; ++i) expect += kEol;
  expect += "0000";
  EXPECT_EQ(bytesToBits(two), expect);
  ReadResult r = readPage(writePage(m, RIO_FMT_G3).file);
  EXPECT_EQ(r.rowsRead, 2u);
  EXPECT_TRUE(r.page == m);
}

TEST(G3Format, EveryRowAfterTheFirstBeginsOnAByte) {
  ScratchHeap heap;
  BitmapModel m = randomPage(30, 517, 9);
  Bytes data = reversedBytes(dataOf(writePage(m, RIO_FMT_G3).file));
  std::string bits = bytesToBits(data);
  // Every EOL but the first six-EOL run of RTC ends on a byte boundary.
  size_t eols = 0;
  for (size_t at = bits.find(kEol, 12); at != std::string::npos && eols < 30;
       at = bits.find(kEol, at + 12)) {
    // Skip to the EOL proper when fill zeros precede it.
    EXPECT_EQ((at + 12) % 8, 0u) << "EOL " << eols;
    ++eols;
  }
  EXPECT_EQ(eols, 30u);
}

TEST(G3Format, DecoderToleratesFillAndStopsAtRtc) {
  ScratchHeap heap;
  // Rows of 16 (white 16 is the terminating code 101010).
  std::string white16 = "101010";
  std::string bits = std::string(20, '0') + "1" + white16 + std::string(9, '0') + "1" + white16 +
                     kEol + kEol + kEol;
  Rows r = decodeRows(g3File(5, 16, bits));
  EXPECT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.status, RIO_EOP);
  // Eight 0 bits followed by other bits than 0001 are an EOL as well.
  r = decodeRows(g3File(5, 16, kEol + white16 + "00000000" "0101" + white16 + kEol + kEol));
  EXPECT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.status, RIO_EOP);
}

TEST(G3Format, EarlyEolLeavesTheRestOfTheRowWhite) {
  ScratchHeap heap;
  // White 5 then EOL: white to the width, as fax readers complete it.
  Rows r = decodeRows(g3File(3, 20, kEol + "1100" + kEol + "1100" "10" + kEol + kEol));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], (Row{-1, -1}));
  // White 5, black 3, EOL: white to the end.
  EXPECT_EQ(r.rows[1], (Row{5, 8, -1, -1}));
  EXPECT_EQ(r.status, RIO_EOP);
}

TEST(G3Format, RunsOfZeroInsideARowAreBadData) {
  ScratchHeap heap;
  // White 0, black 0, white 0, ...: no run list can hold these.
  std::string zeros;
  for (int i = 0; i < 200; ++i) zeros += "00110101" "0000110111";
  Rows r = decodeRows(g3File(1, 20, kEol + zeros + kEol));
  EXPECT_EQ(r.status, RIO_BAD_DATA);
  // White 5, black 0.
  r = decodeRows(g3File(1, 20, kEol + "1100" "0000110111" + kEol));
  EXPECT_EQ(r.status, RIO_BAD_DATA);
  // A run of 0 after the row is full changes nothing.
  r = decodeRows(g3File(2, 8, kEol + "10011" "0000110111" + kEol + "10011" + kEol + kEol));
  EXPECT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.status, RIO_EOP);
}

TEST(G3Format, RunsBeyondTheWidthFail) {
  ScratchHeap heap;
  // White 8 in a row of 5.
  Rows r = decodeRows(g3File(1, 5, kEol + "10011" + kEol));
  EXPECT_EQ(r.status, RIO_BAD_COLUMNS);
  // Make-up codes that add up past the width fail before their terminating code.
  std::string makeups;
  for (int i = 0; i < 5000; ++i) makeups += "000000011111";  // 2560 each
  r = decodeRows(g3File(1, 5000, kEol + makeups + kEol));
  EXPECT_EQ(r.status, RIO_BAD_COLUMNS);
}

TEST(G3Format, RowsWithoutEolEndAtTheWidth) {
  ScratchHeap heap;
  // Byte-aligned rows of 16 (white 16 then fill to the byte), then an EOL
  // where a row should begin: the end of the page.
  std::string bits = "101010" "00" "1100" "10" "10011" "00000" + kEol;
  Rows r = decodeRows(g3File(5, 16, bits), true);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], (Row{-1, -1}));
  EXPECT_EQ(r.rows[1], (Row{5, 8, -1, -1}));  // white 5, black 3, white 8
  EXPECT_EQ(r.status, RIO_EOP);
}

TEST(G3Format, DataThatStopsWithoutRtcKeepsItsLastRow) {
  ScratchHeap heap;
  BitmapModel m = randomPage(12, 333, 4);
  Bytes file = writePage(m, RIO_FMT_G3).file;
  // Cut the RTC and the padding off, leaving an odd length.
  Bytes data = reversedBytes(dataOf(file));
  std::string bits = bytesToBits(data);
  size_t rtc = bits.rfind(kEol + kEol + kEol + kEol + kEol + kEol);
  ASSERT_NE(rtc, std::string::npos);
  Bytes cut = bitsToBytes(bits.substr(0, rtc + 12));
  if (cut.size() % 2 == 0) cut.push_back(0);
  Bytes f2(file.begin(), file.begin() + kHeader);
  Bytes rev = reversedBytes(cut);
  f2.insert(f2.end(), rev.begin(), rev.end());
  ReadResult r = readPage(f2);
  EXPECT_EQ(r.rowsRead, 12u);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == m);
  // Cut inside the last row: the row is lost and the page is short.
  Bytes inside = bitsToBytes(bits.substr(0, rtc - 20));
  Bytes f3(file.begin(), file.begin() + kHeader);
  Bytes rev3 = reversedBytes(inside);
  f3.insert(f3.end(), rev3.begin(), rev3.end());
  r = readPage(f3);
  EXPECT_EQ(r.rowsRead, 11u);
  EXPECT_EQ(r.error, RIO_UNEXPECTED_EOF);
}

// A page closed short holds the rows written, its header saying so.
TEST(G3Format, RowCountsAreCheckedAtClose) {
  ScratchHeap heap;
  BitmapModel m = randomPage(10, 64, 2);
  PageWrite o;
  o.declaredRows = 12;
  WriteResult w = writePage(m, RIO_FMT_G3, o);
  EXPECT_EQ(w.warning, 0);
  ReadResult r = readPage(w.file);
  EXPECT_EQ(r.rowsRead, 10u);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == m);
}

TEST(G3Format, RowsBeyondWhatTheCodesCanHoldAreRefused) {
  ScratchHeap heap;
  // Rows of no columns, or a million rows over a few bytes (each row needs a
  // code of its own): refused before any row is read.
  const std::string bits = kEol + "00110101" + kEol + "1011";
  EXPECT_EQ(readPage(g3File(2, 0, bits)).openStatus, RIO_BAD_HEADER);
  EXPECT_EQ(readPage(g3File(1000000, 8, bits)).openStatus, RIO_BAD_HEADER);
  ReadResult r = readPage(g3File(2, 8, bits));
  EXPECT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.rowsRead, 1u);
}
