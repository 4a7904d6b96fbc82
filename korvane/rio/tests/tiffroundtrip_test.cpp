// TIFF pages written in each of the six formats and read back through
// detection: sizes, resolutions, strips and tiles, descriptions.
#include <gtest/gtest.h>

#include "korvane/rio/tests/rasterfile_support.h"

using namespace rasterfile;
using testsupport::ScratchHeap;

namespace {

const rioFormatId kFormats[] = {RIO_FMT_TIFF, RIO_FMT_OPT, RIO_FMT_AIM,
                                RIO_FMT_TIFF_UNCOMPRESSED, RIO_FMT_TIFF_G3, RIO_FMT_TIFF_TILED};

}  // namespace

TEST(TiffRoundTrip, EveryFormatReadsBack) {
  ScratchHeap heap;
  struct Size {
    uint32_t rows, columns;
  } sizes[] = {{1, 1}, {3, 7}, {450, 33}, {201, 1000}, {40, 1537}, {600, 600}, {1030, 100}};
  for (rioFormatId format : kFormats)
    for (const Size& s : sizes) {
      BitmapModel m = randomPage(s.rows, s.columns, s.rows * 7 + s.columns + uint32_t(format));
      PageWrite o;
      o.columnDpi = 400;
      o.rowDpi = 300;
      WriteResult w = writePage(m, format, o);
      ASSERT_EQ(w.openStatus, 0);
      EXPECT_EQ(w.error, 0) << format;
      EXPECT_EQ(w.warning, 0) << format;
      EXPECT_TRUE(w.streamOk);
      ReadResult r = readPage(w.file);
      ASSERT_EQ(r.openStatus, 0) << "format " << format << " " << s.rows << "x" << s.columns;
      EXPECT_EQ(r.format, RIO_FMT_TIFF);
      EXPECT_EQ(r.error, RIO_EOP) << "format " << format << " " << s.rows << "x" << s.columns;
      EXPECT_EQ(r.warning, 0);
      EXPECT_EQ(r.rowsRead, s.rows);
      EXPECT_EQ(r.columnDpi, 400);
      EXPECT_EQ(r.rowDpi, 300);
      EXPECT_TRUE(r.page == m) << "format " << format << " " << s.rows << "x" << s.columns;
    }
}
