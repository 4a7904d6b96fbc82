// Writers closed after fewer rows than they declared: every file format
// either completes a page of the rows it has (its header saying so), or codes
// the missing rows white, and the close answers 0; where the header cannot be
// corrected (an output that cannot be positioned) the close fails. The close
// also reports a row that failed.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct ShortCloseTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

struct Case {
  rioFormatId format;
  bool padded;  // the finishing codes the missing rows white
};

constexpr Case kCases[] = {
    {RIO_FMT_G3, false},         {RIO_FMT_G4, false},  {RIO_FMT_CALS, false}, {RIO_FMT_DI, false},
    {RIO_FMT_TAGGED, false},     {RIO_FMT_PCX, false}, {RIO_FMT_TIFF, false}, {RIO_FMT_RNL, true},
    {RIO_FMT_RLC, true},         {RIO_FMT_C4, true},   {RIO_FMT_IMG3, true},
    {RIO_FMT_INTERGRAPH, true},
};

TEST_F(ShortCloseTest, ThePageHoldsTheRowsWritten) {
  const BitmapModel m = randomModel(5, 48, 3);
  for (const Case& c : kCases) {
    WriteResult w = writeModel(c.format, m, 200, 200, 12);
    ASSERT_EQ(w.openStatus, RIO_OK) << c.format;
    EXPECT_EQ(w.closeStatus, RIO_OK) << c.format;
    EXPECT_EQ(w.streamOk, 1) << c.format;
    ReadResult r = readBytes(w.bytes, c.format);
    ASSERT_EQ(r.openStatus, RIO_OK) << c.format;
    EXPECT_EQ(r.rows, c.padded ? 12 : 5) << c.format;
    EXPECT_EQ(r.rowsDelivered, r.rows) << c.format;
    EXPECT_EQ(r.error, RIO_EOP) << c.format;
    EXPECT_EQ(r.model, c.padded ? crop(m, 12, 48) : m) << c.format;
  }
}

// A page bigger than the stream's buffer, through a writer that cannot seek
// (a pipe's): the header is gone before the close, so a short page fails.
size_t toMemory(const void* buffer, size_t size, size_t count, void* arg) {
  auto* out = static_cast<Bytes*>(arg);
  const auto* b = static_cast<const uint8_t*>(buffer);
  out->insert(out->end(), b, b + size * count);
  return count;
}

TEST_F(ShortCloseTest, AHeaderGoneDownAPipeCannotBeCorrected) {
  const BitmapModel m = randomModel(100, 2000, 4);
  for (rioFormatId format : {RIO_FMT_G3, RIO_FMT_G4, RIO_FMT_CALS, RIO_FMT_PCX}) {
    for (int32_t declared : {100, 101}) {
      Bytes sent;
      rioStream* out = rioOpenStream(nullptr, "w");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(rioStreamSetWriter(out, toMemory, &sent), 1);
      rioStatus st = RIO_OK;
      RCB* rcb = rioOpenRasterWrite(out, 2000, declared, format, &st, nullptr);
      ASSERT_NE(rcb, nullptr) << format;
      for (uint32_t y = 0; y < m.rows; ++y) {
        std::vector<int32_t> runs = m.runs(y);
        std::memcpy(rioGetRasterSline(rcb), runs.data(), runs.size() * sizeof(int32_t));
        ASSERT_EQ(rioWriteRasterSline(rcb), RIO_OK);
        rioSwapRasterSlines(rcb);
      }
      EXPECT_EQ(rioCloseRaster(rcb), declared == 100 ? RIO_OK : RIO_BAD_ROWS) << format;
      rioCloseStream(out);
      ASSERT_GT(sent.size(), size_t(RIO_STREAM_BUFFER_BYTES)) << format;
    }
  }
}

// The close answers a row that failed (here a row the PCX header refused),
// not only what the driver's close says.
TEST_F(ShortCloseTest, TheCloseReportsAFailedRow) {
  WriteResult w = writeModel(RIO_FMT_PCX, BitmapModel(2, 8), 70000, 200);
  EXPECT_EQ(w.firstRowStatus, RIO_BAD_PARAMETER);
  EXPECT_EQ(w.closeStatus, RIO_BAD_PARAMETER);
}

}  // namespace
