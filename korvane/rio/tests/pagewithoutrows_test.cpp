// Writers closed before their first row: printer and plotter streams get no
// header, only what their finishing sends (the Raster Graphics stream sends
// none); the file formats whose finishing codes rows or fills in header
// fields still give a page, of white rows where the finishing codes the
// missing ones; TIFF gives no file at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"

using namespace fmttest;

namespace {

struct PageWithoutRowsTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

bool endsWith(const Bytes& whole, const Bytes& tail) {
  return whole.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), whole.rbegin());
}

TEST_F(PageWithoutRowsTest, StreamsGetOnlyTheirFinishing) {
  for (rioFormatId format : {RIO_FMT_RTL, RIO_FMT_PS, RIO_FMT_JDL, RIO_FMT_CRF,
                             RIO_FMT_PCL, RIO_FMT_VBF, RIO_FMT_NVJ, RIO_FMT_RLE, RIO_FMT_JD4,
                             RIO_FMT_HPGL}) {
    WriteResult none = writeModel(format, BitmapModel(0, 40), 200, 200, 3);
    ASSERT_EQ(none.openStatus, RIO_OK) << format;
    // A page of one white row ends with the same finishing, after a header.
    WriteResult one = writeModel(format, BitmapModel(1, 40), 200, 200, 1);
    EXPECT_TRUE(endsWith(one.bytes, none.bytes)) << format;
    EXPECT_GT(one.bytes.size(), none.bytes.size()) << format;
  }
}

TEST_F(PageWithoutRowsTest, FilesStillHoldTheirHeader) {
  struct Case {
    rioFormatId format;
    bool padded;  // the finishing codes the missing rows white
  } cases[] = {{RIO_FMT_RNL, true},        {RIO_FMT_RLC, true},  {RIO_FMT_OCE, true},
               {RIO_FMT_IMG3, true},       {RIO_FMT_C4, true},   {RIO_FMT_B4, true},
               {RIO_FMT_INTERGRAPH, true}, {RIO_FMT_G3, false},  {RIO_FMT_G4, false},
               {RIO_FMT_CALS, false},      {RIO_FMT_DI, false},  {RIO_FMT_TAGGED, false}};
  for (const Case& c : cases) {
    WriteResult w = writeModel(c.format, BitmapModel(0, 40), 200, 200, 3);
    ASSERT_EQ(w.openStatus, RIO_OK) << c.format;
    ReadResult r = readBytes(w.bytes, c.format);
    ASSERT_EQ(r.openStatus, RIO_OK) << c.format;
    EXPECT_EQ(r.columns, 40) << c.format;
    EXPECT_EQ(r.rows, 3) << c.format;
    EXPECT_EQ(r.rowsDelivered, c.padded ? 3 : 0) << c.format;
    EXPECT_EQ(r.model, BitmapModel(3, 40)) << c.format;
    EXPECT_EQ(r.error, c.padded ? RIO_EOP : RIO_BAD_ROWS) << c.format;
  }
  EXPECT_TRUE(writeModel(RIO_FMT_TIFF, BitmapModel(0, 40), 200, 200, 3).bytes.empty());
}

}  // namespace
