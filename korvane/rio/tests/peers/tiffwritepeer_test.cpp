// Our TIFF files in libtiff's hands: every format passes tiffinfo without a
// warning (also with the data decoded) and tifftopnm gives back our pixels,
// for pages with and without a description, several strip sizes and tiles.
#include <cstdlib>

#include "korvane/rio/tests/peers/tiffpeer_support.h"
#include "korvane/rio/tests/rasterfile_support.h"

using namespace peers;
using rasterfile::PageWrite;
using rasterfile::writePage;
using testsupport::ScratchHeap;

// Each file is written by writePage, saved as ours.tif, then judged twice: by tiffinfo for its
// structure and by tifftopnm for its pixels. With six formats, three sizes and the described
// variant for the largest size only, 24 files are checked.
TEST(TiffWritePeer, LibtiffReadsEveryFormatWithoutWarnings) {
  ScratchHeap heap;
  ScratchDir dir;
  const rioFormatId formats[] = {RIO_FMT_TIFF, RIO_FMT_OPT, RIO_FMT_AIM,
                                 RIO_FMT_TIFF_UNCOMPRESSED, RIO_FMT_TIFF_G3, RIO_FMT_TIFF_TILED};
  struct Size {
    uint32_t rows, columns;
  } sizes[] = {{1001, 2000}, {300, 1537}, {1, 1}};
  // An octal escape takes at most three digits, so \0002 is a NUL followed by the character 2. The
  // fields are Tiff, drawing 12, sheet, 2 and 3, each ended by a NUL, 26 bytes in all.
  char description[] = "Tiff\0drawing 12\0sheet\0002\0003";
  for (const Size& s : sizes)
    for (rioFormatId format : formats)
      for (bool described : {false, true}) {
        if (described && s.rows != 1001) continue;
        BitmapModel m = drawingPage(s.rows, s.columns, s.rows + uint32_t(format));
        PageWrite o;
        o.columnDpi = 299.9;
        if (described) {
          o.userData = description;
          // sizeof counts the embedded NULs and the final one; strlen would stop at 4, after the
          // first field.
          o.userDataSize = sizeof description;
        }
        Bytes file = writePage(m, format, o).file;
        std::string tif = dir / "ours.tif";
        writeFile(tif, file);
        std::string what = "format " + std::to_string(format) + " " + std::to_string(s.rows) +
                           "x" + std::to_string(s.columns) + (described ? " described" : "");
        std::string err;
        ASSERT_EQ(run("tiffinfo -D '" + tif + "' > '" + dir / "info.txt" + "'", &err), 0) << what;
        // A libtiff warning does not change the exit status, so stderr has to be empty as well.
        EXPECT_EQ(err, "") << what;
        if (described) {
          Bytes info = readFile(dir / "info.txt");
          std::string text(info.begin(), info.end());
          EXPECT_NE(text.find("DocumentName: drawing 12"), std::string::npos) << text;
          EXPECT_NE(text.find("PageName: sheet"), std::string::npos) << text;
          EXPECT_NE(text.find("Page Number: 2-3"), std::string::npos) << text;
        }
        ASSERT_EQ(run("tifftopnm '" + tif + "' > '" + dir / "ours.pbm" + "'", &err), 0) << err;
        // A missing or bad PBM loads as a 0 x 0 model, which equals none of these pages.
        EXPECT_TRUE(loadPbm(dir / "ours.pbm") == m) << what;
      }
}

TEST(TiffWritePeer, StripSizesFromTheEnvironment) {
  ScratchHeap heap;
  ScratchDir dir;
  BitmapModel m = drawingPage(1000, 300, 5);
  for (const char* value : {"0x64", "7", "1", "0", "abc", "-5"}) {
    // The last argument overwrites the value of the round before; with 0 every round would run
    // with 0x64.
    setenv("VYR_STRIPS", value, 1);
    for (rioFormatId format : {RIO_FMT_OPT, RIO_FMT_TIFF_G3, RIO_FMT_TIFF_UNCOMPRESSED}) {
      writeFile(dir / "ours.tif", writePage(m, format).file);
      std::string err;
      ASSERT_EQ(run("tifftopnm '" + dir / "ours.tif" + "' > '" + dir / "ours.pbm" + "'", &err), 0);
      // Leaving out the first letter matches both Warning and warning, while other messages on
      // stderr are let through.
      EXPECT_EQ(err.find("arning"), std::string::npos) << err;
      EXPECT_TRUE(loadPbm(dir / "ours.pbm") == m) << value << " format " << format;
    }
  }
  unsetenv("VYR_STRIPS");
}
