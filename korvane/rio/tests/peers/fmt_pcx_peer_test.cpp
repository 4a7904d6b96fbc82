// PCX against netpbm and ImageMagick, both ways, at widths around the byte
// boundaries and an odd height: the pages must come through whole, no column
// or row more or fewer.
//
// Polarity: netpbm's pcxtoppm follows the palette (a zero palette meaning set
// bits white); ImageMagick 6 ignores the palette of one-bit files and takes
// set bits for black, reading and writing, and its palette does not always
// agree with its bits (it depends on the colour order of its input). Our
// files set bits black with a palette that says so, which both read alike:
// each must see the page itself, never its inverse. For the files ImageMagick
// writes, the test finds out which way the installed ImageMagick goes from a
// file that netpbm made: its files read by us equal the page where their
// palette agrees with their bits and are its inverse where it does not.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;

namespace {

struct PcxPeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

constexpr uint32_t kWidths[] = {1, 7, 8, 9, 33};
// Widths for our files: odd ones and those at multiples of 8 and 16.
constexpr uint32_t kOurWidths[] = {1, 7, 8, 9, 15, 16, 17, 33, 64, 1001};
constexpr uint32_t kRows = 13;

BitmapModel inverted(BitmapModel m) {
  for (uint8_t& p : m.pixels) p ^= 1;
  return m;
}

// Whether the installed ImageMagick reads a one-bit PCX made by netpbm with
// set bits black (the reverse of netpbm).
bool imageMagickInvertsOneBitPcx() {
  auto pbm = tmpPath("probe.pbm"), pcx = tmpPath("probe.pcx"), back = tmpPath("probe_back.pbm");
  EXPECT_EQ(run("pbmmake -gray 16 4 > '" + pbm.string() + "' && ppmtopcx '" + pbm.string() +
                "' > '" + pcx.string() + "' 2>/dev/null"),
            0);
  BitmapModel page = parsePbm(readFile(pbm));
  BitmapModel seen =
      pbmFrom("/usr/bin/convert '" + pcx.string() + "' pgm:- | pamditherbw -threshold | pamtopnm", back);
  EXPECT_TRUE(seen == page || seen == inverted(page));
  for (auto& f : {pbm, pcx, back}) std::filesystem::remove(f);
  return seen == inverted(page);
}

TEST_F(PcxPeerTest, PeersReadOurFilesAsThePage) {
  REQUIRE_TOOL("pcxtoppm");
  REQUIRE_TOOL("/usr/bin/convert");
  for (uint32_t columns : kOurWidths) {
    BitmapModel m = randomModel(kRows, columns, columns + 7);
    auto in = tmpPath(std::to_string(columns) + ".pcx");
    writeFile(in, writeModel(RIO_FMT_PCX, m, 200, 200).bytes);
    auto out = tmpPath(std::to_string(columns) + ".pbm");
    EXPECT_EQ(
        pbmFrom("pcxtoppm '" + in.string() + "' | ppmtopgm | pamditherbw -threshold | pamtopnm",
                out),
        m)
        << "pcxtoppm, " << columns << " columns";
    EXPECT_EQ(pbmFrom("/usr/bin/convert '" + in.string() +
                          "' pgm:- | pamditherbw -threshold | pamtopnm",
                      out),
              m)
        << "convert, " << columns << " columns";
    std::filesystem::remove(in);
    std::filesystem::remove(out);
  }
}

TEST_F(PcxPeerTest, WeReadNetpbmFilesAsThePage) {
  REQUIRE_TOOL("ppmtopcx");
  for (uint32_t columns : kWidths) {
    BitmapModel page = randomModel(kRows, columns, columns + 11);
    auto pbm = tmpPath(std::to_string(columns) + ".pbm");
    auto pcx = tmpPath(std::to_string(columns) + ".pcx");
    writeFile(pbm, pbmBytes(page));
    ASSERT_EQ(run("ppmtopcx '" + pbm.string() + "' > '" + pcx.string() + "' 2>/dev/null"), 0);
    Bytes file = readFile(pcx);
    ASSERT_GT(file.size(), 128u);
    ASSERT_EQ(file[3], 1) << "bits per pixel";
    ASSERT_EQ(file[65], 1) << "planes";
    ReadResult r = readBytes(file, RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK) << columns;
    EXPECT_EQ(r.columns, int32_t(columns));
    EXPECT_EQ(r.rows, int32_t(kRows));
    EXPECT_EQ(r.model, page) << columns << " columns";
    EXPECT_EQ(r.error, RIO_EOP);
    std::filesystem::remove(pbm);
    std::filesystem::remove(pcx);
  }
}

TEST_F(PcxPeerTest, WeReadImageMagickFilesAsThePage) {
  REQUIRE_TOOL("/usr/bin/convert");
  REQUIRE_TOOL("ppmtopcx");
  const bool flipped = imageMagickInvertsOneBitPcx();
  for (uint32_t columns : kWidths) {
    BitmapModel page = randomModel(kRows, columns, columns + 13);
    auto pbm = tmpPath(std::to_string(columns) + ".pbm");
    auto png = tmpPath(std::to_string(columns) + ".png");
    auto pcx = tmpPath(std::to_string(columns) + ".pcx");
    writeFile(pbm, pbmBytes(page));
    // Through a palette image, so that ImageMagick writes one plane of one bit.
    ASSERT_EQ(run("/usr/bin/convert '" + pbm.string() + "' 'png8:" + png.string() + "' && /usr/bin/convert '" +
                  png.string() + "' '" + pcx.string() + "'"),
              0);
    Bytes file = readFile(pcx);
    ASSERT_GT(file.size(), 128u);
    ASSERT_EQ(file[3], 1) << "bits per pixel";
    ASSERT_EQ(file[65], 1) << "planes";
    const bool paletteSaysSetIsBlack =
        file[19] + file[20] + file[21] < file[16] + file[17] + file[18];
    ReadResult r = readBytes(file, RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK) << columns;
    EXPECT_EQ(r.columns, int32_t(columns));
    EXPECT_EQ(r.rows, int32_t(kRows));
    EXPECT_EQ(r.model, paletteSaysSetIsBlack == flipped ? page : inverted(page))
        << columns << " columns";
    EXPECT_EQ(r.error, RIO_EOP);
    for (auto& f : {pbm, png, pcx}) std::filesystem::remove(f);
  }
}

}  // namespace
