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

namespace {

// Translates a file into another format through one RCB that reads and
// writes (no picture between), as the batch translator does.
Bytes translate(const Bytes& in, rioFormatId to) {
  FILE* fin = fileWith(in);
  FILE* fout = std::tmpfile();
  rioStream* sin = rioOpenStream(fin, "r");
  rioStream* sout = rioOpenStream(fout, "w");
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterCopy(sin, RIO_FORMAT_DETECT, sout, to, &status);
  EXPECT_EQ(status, 0);
  if (rcb) {
    while (rioReadRasterSline(rcb)) {
      EXPECT_EQ(rioWriteRasterSline(rcb), 0);
      rioSwapRasterSlines(rcb);
    }
    EXPECT_EQ(rioGetRasterError(rcb), RIO_EOP);
    rioCloseRaster(rcb);
  }
  rioCloseStream(sin);
  rioCloseStream(sout);
  Bytes out = fileBytes(fout);
  std::fclose(fin);
  std::fclose(fout);
  return out;
}

}  // namespace

TEST(TiffRoundTrip, TranslationsThroughOneRcb) {
  ScratchHeap heap;
  BitmapModel m = randomPage(530, 700, 3);
  setenv("VYR_STRIPS", "64", 1);
  Bytes strips64 = writePage(m, RIO_FMT_OPT).file;
  setenv("VYR_STRIPS", "100", 1);
  // G4 strips of 64 rows into G4 strips of 100, the maker's G4, tiles, G3:
  // the reader's and the writer's strips restart their coding at different
  // rows without disturbing each other.
  for (rioFormatId to : {RIO_FMT_OPT, RIO_FMT_G4, RIO_FMT_TIFF_TILED, RIO_FMT_TIFF_G3, RIO_FMT_TIFF}) {
    Bytes out = translate(strips64, to);
    ReadResult r = readPage(out);
    EXPECT_EQ(r.error, RIO_EOP) << to;
    EXPECT_TRUE(r.page == m) << to;
    EXPECT_TRUE(readPage(translate(out, RIO_FMT_OPT)).page == m) << to;
  }
  unsetenv("VYR_STRIPS");
}
