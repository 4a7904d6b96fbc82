// Reading TIFF files made by libtiff's tiffcp from netpbm pages: every
// compression we read, strips of 1, 7 and 200 rows, tiles of 256 and 512,
// both fill orders and both byte orders, three pages a file. Each page we
// read equals what tifftopnm makes of it; LZW and 2-D G3 are refused as not
// implemented; BlackIsZero pages read the same as WhiteIsZero ones; palette
// pages, colour tags and coding options stored as SHORTs as other programs
// write them read as their pixels.
#include "korvane/rio/tests/peers/tiffpeer_support.h"
#include "korvane/rio/tests/tiffpages_support.h"

using namespace peers;
using testsupport::ScratchHeap;

namespace {

std::vector<BitmapModel> sourcePages() {
  std::vector<BitmapModel> pages;
  pages.push_back(drawingPage(300, 1234, 1));
  pages.push_back(rasterfile::randomPage(117, 517, 2));
  BitmapModel small(5, 3);
  small.set(0, 0, 1);
  small.set(2, 4, 1);
  pages.push_back(small);
  return pages;
}

// The pages as one uncompressed TIFF per page (pamtotiff), in `dir`.
std::string makeSources(const ScratchDir& dir, const std::vector<BitmapModel>& pages,
                        const std::string& pamtotiffOptions = "") {
  std::string names;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string pbm = dir / ("src" + std::to_string(i) + ".pbm");
    std::string tif = dir / ("src" + std::to_string(i) + ".tif");
    EXPECT_TRUE(testsupport::writePbm(pbm, pages[i]));
    EXPECT_EQ(run("pamtotiff " + pamtotiffOptions + " '" + pbm + "' > '" + tif + "'"), 0);
    names += " '" + tif + "'";
  }
  return names;
}

// Our reading of every page against tifftopnm's.
void expectPagesAsLibtiff(const ScratchDir& dir, const std::string& tif,
                          const std::vector<BitmapModel>& expected, const std::string& what) {
  ASSERT_EQ(run("tifftopnm -respectfillorder '" + tif + "' > '" + dir / "libtiff.pbm" + "'"), 0)
      << what;
  std::vector<BitmapModel> theirs = loadPbmStream(dir / "libtiff.pbm");
  ASSERT_EQ(theirs.size(), expected.size()) << what;
  Bytes file = readFile(tif);
  ASSERT_EQ(tiffpages::pageCount(file), int32_t(expected.size())) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    rasterfile::ReadResult r = tiffpages::readPageNumber(file, int32_t(i + 1));
    ASSERT_EQ(r.openStatus, 0) << what << " page " << i + 1;
    EXPECT_EQ(r.error, RIO_EOP) << what << " page " << i + 1;
    EXPECT_TRUE(r.page == theirs[i]) << what << " page " << i + 1;
    EXPECT_TRUE(r.page == expected[i]) << what << " page " << i + 1;
  }
}

}  // namespace

TEST(TiffReadPeer, TiffcpFilesReadAsTifftopnmReadsThem) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = sourcePages();
  const std::string sources = makeSources(dir, pages);
  const char* compressions[] = {"none", "packbits", "g3:1d", "g3:1d:fill", "g4"};
  const char* layouts[] = {"-r 1", "-r 7", "-r 200", "-t -w 256 -l 256", "-t -w 512 -l 512"};
  const char* orders[] = {"", "-f lsb2msb", "-B", "-L", "-f lsb2msb -B"};
  int variant = 0;
  for (const char* c : compressions)
    for (const char* l : layouts) {
      // Every order with every compression, the layouts taking turns.
      const char* o = orders[variant++ % 5];
      std::string options = std::string("-c ") + c + " " + l + " " + o;
      std::string tif = dir / "out.tif";
      std::string err;
      ASSERT_EQ(run("tiffcp " + options + sources + " '" + tif + "'", &err), 0) << options << err;
      expectPagesAsLibtiff(dir, tif, pages, options);
    }
}

TEST(TiffReadPeer, BlackIsZeroPagesReadTheSame) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = sourcePages();
  const std::string sources = makeSources(dir, pages, "-minisblack");
  ASSERT_EQ(run("tiffinfo '" + dir / "src0.tif" + "' | grep -q min-is-black"), 0);
  for (const char* options : {"-c none -r 7", "-c packbits -t -w 256 -l 256", "-c g3:1d -r 200",
                              "-c g4 -r 7", "-c g4 -t -w 256 -l 256", "-c g4"}) {
    std::string tif = dir / "out.tif";
    ASSERT_EQ(run(std::string("tiffcp ") + options + sources + " '" + tif + "'"), 0);
    expectPagesAsLibtiff(dir, tif, pages, options);
  }
}

TEST(TiffReadPeer, LzwAndTwoDimensionalG3AreNotImplemented) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = sourcePages();
  const std::string sources = makeSources(dir, pages);
  for (const char* c : {"lzw", "g3:2d"}) {
    std::string tif = dir / "out.tif";
    ASSERT_EQ(run(std::string("tiffcp -c ") + c + sources + " '" + tif + "'"), 0);
    rasterfile::ReadResult r = rasterfile::readPage(readFile(tif));
    EXPECT_EQ(r.openStatus, RIO_NOT_IMPLEMENTED) << c;
  }
}

namespace {

// Sets the type of the first IFD's entry for `tag` to SHORT (a little-endian
// file keeps a LONG value's low half where a SHORT stands).
bool entryAsShort(Bytes& file, uint16_t tag) {
  auto u16 = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
  if (file.size() < 8 || file[0] != 'I') return false;
  const size_t ifd = size_t(file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24);
  for (size_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (u16(e) != tag) continue;
    file[e + 2] = 3;
    file[e + 3] = 0;
    return true;
  }
  return false;
}

}  // namespace

TEST(TiffReadPeer, PaletteAndColourTagsAsImageMagickWritesThem) {
  ScratchHeap heap;
  ScratchDir dir;
  const BitmapModel page = drawingPage(120, 333, 4);
  ASSERT_TRUE(testsupport::writePbm(dir / "src.pbm", page));
  // ImageMagick's palette TIFF: index 0 black, with WhitePoint and
  // PrimaryChromaticities; then the same as G4 strips and with CellLength.
  ASSERT_EQ(
      run("/usr/bin/convert '" + dir / "src.pbm" + "' -type Palette '" + dir / "p.tif" + "'"), 0);
  ASSERT_EQ(run("tiffinfo -c '" + dir / "p.tif" + "' > '" + dir / "info.txt" + "'"), 0);
  const Bytes infoBytes = readFile(dir / "info.txt");
  const std::string info(infoBytes.begin(), infoBytes.end());
  ASSERT_NE(info.find("palette"), std::string::npos) << info;
  ASSERT_NE(info.find("0:     0     0     0"), std::string::npos) << info;
  ASSERT_NE(info.find("White Point"), std::string::npos) << info;
  ASSERT_EQ(run("tiffcp -c g4 '" + dir / "p.tif" + "' '" + dir / "p4.tif" + "'"), 0);
  ASSERT_EQ(run("tiffset -s 265 4 '" + dir / "p4.tif" + "'"), 0);
  for (const char* name : {"p.tif", "p4.tif"}) {
    rasterfile::ReadResult r = rasterfile::readPage(readFile(dir / name));
    ASSERT_EQ(r.openStatus, 0) << name;
    EXPECT_EQ(r.error, RIO_EOP) << name;
    EXPECT_TRUE(r.page == page) << name;
  }
}

TEST(TiffReadPeer, CodingOptionsStoredAsShorts) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::vector<BitmapModel> pages = sourcePages();
  const std::string source = makeSources(dir, {pages[0]});
  struct Case {
    const char* compression;
    uint16_t tag;
  } cases[] = {{"g3:1d", 292}, {"g4", 293}};
  for (const Case& c : cases) {
    const std::string out = dir / "o.tif";
    ASSERT_EQ(run(std::string("tiffcp -c ") + c.compression + source + " '" + out + "'"), 0);
    // tiffcp leaves T6Options out; tiffset writes either as LONG.
    ASSERT_EQ(run("tiffset -s " + std::to_string(c.tag) + " 0 '" + out + "'"), 0);
    Bytes file = readFile(dir / "o.tif");
    ASSERT_TRUE(entryAsShort(file, c.tag)) << c.compression;
    rasterfile::ReadResult r = rasterfile::readPage(file);
    ASSERT_EQ(r.openStatus, 0) << c.compression;
    EXPECT_TRUE(r.page == pages[0]) << c.compression;
  }
}
