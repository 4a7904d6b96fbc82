// Writers closed before their first row: printer and plotter streams get no
// header, only what their finishing sends (the Raster Graphics stream sends
// none); the file formats whose finishing codes rows or fills in header
// fields still give a page, of white rows where the finishing codes the
// missing ones; the formats that declare rows they cannot make up give no
// file and fail.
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
  for (rioFormatId format : {RIO_FMT_RNL, RIO_FMT_RLC, RIO_FMT_OCE, RIO_FMT_IMG3, RIO_FMT_C4,
                             RIO_FMT_B4, RIO_FMT_INTERGRAPH}) {
    WriteResult w = writeModel(format, BitmapModel(0, 40), 200, 200, 3);
    ASSERT_EQ(w.openStatus, RIO_OK) << format;
    EXPECT_EQ(w.closeStatus, RIO_OK) << format;
    ReadResult r = readBytes(w.bytes, format);
    ASSERT_EQ(r.openStatus, RIO_OK) << format;
    EXPECT_EQ(r.columns, 40) << format;
    EXPECT_EQ(r.rows, 3) << format;
    EXPECT_EQ(r.rowsDelivered, 3) << format;
    EXPECT_EQ(r.model, BitmapModel(3, 40)) << format;
    EXPECT_EQ(r.error, RIO_EOP) << format;
  }
}

// Formats whose header declares the rows and whose coding cannot make up the
// missing ones: no row makes no page, and the close says so instead of
// leaving a file no reader opens.
TEST_F(PageWithoutRowsTest, DeclaredRowFormatsFailWithoutARow) {
  for (rioFormatId format : {RIO_FMT_G3, RIO_FMT_G4, RIO_FMT_CALS, RIO_FMT_DI, RIO_FMT_TAGGED,
                             RIO_FMT_PCX, RIO_FMT_TIFF}) {
    WriteResult w = writeModel(format, BitmapModel(0, 40), 200, 200, 3);
    ASSERT_EQ(w.openStatus, RIO_OK) << format;
    EXPECT_NE(w.closeStatus, RIO_OK) << format;
    EXPECT_TRUE(w.bytes.empty()) << format;
  }
}

}  // namespace
