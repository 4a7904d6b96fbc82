// Page replacement against libtiff's tools: page 2 of a three-page file is
// replaced, and tiffinfo, tiffsplit and tiffcmp show pages 1 and 3 as they
// were, whatever the old file's layout (tiffcp's data before each IFD, our
// own IFD-first layout, big-endian, strips or tiles); a page replaced in
// place goes through a temporary file that only a complete page renames.
#include <sys/stat.h>

#include "korvane/rio/tests/peers/tiffpeer_support.h"
#include "korvane/rio/tests/tiffpages_support.h"
#include "korvane/rio/tiff.h"

using namespace peers;
using testsupport::ScratchHeap;

namespace {

std::vector<BitmapModel> threePages() {
  return {drawingPage(400, 900, 11), drawingPage(250, 1700, 12), drawingPage(333, 611, 13)};
}

std::string makeMultiPage(const ScratchDir& dir, const std::vector<BitmapModel>& pages,
                          const std::string& options, const std::string& name) {
  std::string sources;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string pbm = dir / ("p" + std::to_string(i) + ".pbm");
    EXPECT_TRUE(testsupport::writePbm(pbm, pages[i]));
    EXPECT_EQ(run("pamtotiff '" + pbm + "' > '" + pbm + ".tif'"), 0);
    sources += " '" + pbm + ".tif'";
  }
  std::string out = dir / name;
  EXPECT_EQ(run("tiffcp " + options + sources + " '" + out + "'"), 0);
  return out;
}

// tiffinfo without a word on stderr, three pages as expected, and pages 1 and
// 3 the same as the old file's by tiffcmp after tiffsplit (stripped pages).
void expectReplaced(const ScratchDir& dir, const std::string& before, const std::string& after,
                    const std::vector<BitmapModel>& expected, const std::string& what) {
  std::string err;
  ASSERT_EQ(run("tiffinfo -D '" + after + "' > '" + dir / "info.txt" + "'", &err), 0) << what;
  EXPECT_EQ(err, "") << what;
  Bytes info = readFile(dir / "info.txt");
  std::string text(info.begin(), info.end());
  size_t dirs = 0;
  for (size_t at = text.find("TIFF Directory"); at != std::string::npos;
       at = text.find("TIFF Directory", at + 1))
    ++dirs;
  EXPECT_EQ(dirs, expected.size()) << what;
  ASSERT_EQ(run("tifftopnm '" + after + "' > '" + dir / "after.pbm" + "'"), 0);
  std::vector<BitmapModel> pages = loadPbmStream(dir / "after.pbm");
  ASSERT_EQ(pages.size(), expected.size()) << what;
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(pages[i] == expected[i]) << what << " page " << i + 1;
  // tiffcmp reads scanlines only: tiled pages are compared by their pixels above.
  if (what.find("-t ") != std::string::npos) return;
  ASSERT_EQ(run("tiffsplit '" + before + "' '" + dir / "old_" + "'"), 0);
  ASSERT_EQ(run("tiffsplit '" + after + "' '" + dir / "new_" + "'"), 0);
  for (const char* page : {"aaa", "aac"}) {
    std::string a = dir / (std::string("old_") + page + ".tif");
    std::string b = dir / (std::string("new_") + page + ".tif");
    EXPECT_EQ(run("tiffcmp '" + a + "' '" + b + "'", &err), 0) << what << " " << page << err;
  }
}

}  // namespace

TEST(TiffReplacePeer, PageTwoOfThreeWhateverTheLayout) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = threePages();
  BitmapModel replacement = drawingPage(512, 1024, 99);
  std::vector<BitmapModel> expected = {pages[0], replacement, pages[2]};
  for (const char* options : {"-c g4", "-c g4 -B -r 7", "-c none -t -w 256 -l 256", "-c packbits -L -r 1"}) {
    std::string before = makeMultiPage(dir, pages, options, "before.tif");
    for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_TIFF_G3, RIO_FMT_TIFF_TILED, RIO_FMT_TIFF_UNCOMPRESSED}) {
      rasterfile::WriteResult w = tiffpages::writeReplacing(replacement, format, before, 2);
      ASSERT_EQ(w.error, 0) << options;
      std::string after = dir / "after.tif";
      writeFile(after, w.file);
      expectReplaced(dir, before, after, expected, std::string(options) + " format " + std::to_string(format));
      // The byte order stays the old file's.
      EXPECT_EQ(w.file[0], readFile(before)[0]);
    }
  }
}

TEST(TiffReplacePeer, OurOwnLayoutAndEveryPage) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = threePages();
  std::string before = makeMultiPage(dir, pages, "-c g4", "tiffcp.tif");
  // Replacing each page in turn by itself leaves a file in our layout: every
  // IFD before its data.
  std::string ours = dir / "ours.tif";
  std::string source = before;
  for (int32_t page = 1; page <= 3; ++page) {
    rasterfile::WriteResult w = tiffpages::writeReplacing(pages[size_t(page - 1)], RIO_FMT_OPT, source, page);
    ASSERT_EQ(w.error, 0);
    writeFile(ours, w.file);
    source = dir / "ours_copy.tif";
    writeFile(source, w.file);
  }
  BitmapModel replacement = rasterfile::randomPage(77, 333, 5);
  for (int32_t page = 1; page <= 3; ++page) {
    rasterfile::WriteResult w = tiffpages::writeReplacing(replacement, RIO_FMT_TIFF, ours, page);
    ASSERT_EQ(w.error, 0);
    std::vector<BitmapModel> expected = pages;
    expected[size_t(page - 1)] = replacement;
    writeFile(dir / "after.tif", w.file);
    std::string err;
    ASSERT_EQ(run("tiffinfo -D '" + dir / "after.tif" + "' > /dev/null", &err), 0);
    EXPECT_EQ(err, "");
    ASSERT_EQ(run("tifftopnm '" + dir / "after.tif" + "' > '" + dir / "after.pbm" + "'"), 0);
    std::vector<BitmapModel> got = loadPbmStream(dir / "after.pbm");
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(got[i] == expected[i]) << "page " << page << " " << i;
  }
}

TEST(TiffReplacePeer, InPlaceThroughATemporaryFile) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = threePages();
  std::string path = makeMultiPage(dir, pages, "-c g4", "doc.tif");
  ::chmod(path.c_str(), 0640);
  Bytes original = readFile(path);
  BitmapModel replacement = drawingPage(100, 200, 3);

  auto replaceInPlace = [&](int32_t page) {
    char temporary[4096];
    FILE* f = tifOpenReplacement(path.c_str(), temporary, sizeof temporary);
    EXPECT_TRUE(f);
    rioStream* s = rioOpenStream(f, "w");
    rioStatus status = 0;
    tiffpages::replacedPath() = path;
    tiffpages::replacedPage() = page;
    RCB* rcb = rioOpenRasterWrite(s, int32_t(replacement.columns), int32_t(replacement.rows),
                                  RIO_FMT_TIFF, &status, tiffpages::replacePage);
    rioStatus rowStatus = 0;
    for (uint32_t y = 0; y < replacement.rows && rowStatus == 0; ++y) {
      std::vector<int32_t> runs = replacement.runs(y);
      std::copy(runs.begin(), runs.end(), rioGetRasterSline(rcb));
      rowStatus = rioWriteRasterSline(rcb);
      rioSwapRasterSlines(rcb);
    }
    rioStatus error = rioGetRasterError(rcb);
    rioCloseRaster(rcb);
    bool written = rioCloseStream(s) == 1 && (error == 0 || error == RIO_EOP);
    EXPECT_EQ(tifCommitReplacement(f, temporary, path.c_str(), written), 0);
    return error;
  };

  // Page 7 of three: the header fails, the old file stays as it was and no
  // temporary file is left.
  EXPECT_EQ(replaceInPlace(7), RIO_BAD_PARAMETER);
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(run("ls '" + dir.path + "' | grep -q 'doc.tif.'"), 256);

  EXPECT_EQ(replaceInPlace(2), 0);
  ASSERT_EQ(run("tifftopnm '" + path + "' > '" + dir / "now.pbm" + "'"), 0);
  std::vector<BitmapModel> got = loadPbmStream(dir / "now.pbm");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0] == pages[0]);
  EXPECT_TRUE(got[1] == replacement);
  EXPECT_TRUE(got[2] == pages[2]);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(run("ls '" + dir.path + "' | grep -q 'doc.tif.'"), 256);
}
