// PCX against netpbm and ImageMagick. Our header puts the column and row
// counts where the usual header has the last column and row index, so the
// peers see a picture one column and one row larger than ours: the extra
// column is the spare bits of our rows (white), and the test appends one
// coded white row for the extra row, which the peers would otherwise miss at
// the end of the file. Their pictures must equal ours in our rows and columns
// and be white beyond; files of the peers read by us lose their last column
// and row the same way.
//
// Polarity: the palette says which colour a set bit is; a zero palette (ours)
// means white, as netpbm writes, and netpbm's pcxtoppm follows the palette as
// we do. ImageMagick 6 ignores the palette of one-bit files and takes set bits
// for black, reading and writing, and its palette does not always agree with
// its bits (it depends on the colour order of its input). The test finds out
// which way the installed ImageMagick goes from a file that netpbm made and
// expects that polarity wherever ImageMagick reads or writes: its files read
// by us equal the netpbm page where their palette agrees with their bits and
// are its inverse where it does not, and always equal pcxtoppm's reading.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;

namespace {

struct PcxPeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

Bytes codedWhiteRow(uint32_t columns) {
  Bytes out;
  for (uint32_t left = columns / 8 + 1; left > 0;) {
    uint32_t n = std::min(left, 63u);
    out.insert(out.end(), {uint8_t(0xC0 + n), 0xFF});
    left -= n;
  }
  return out;
}

BitmapModel inverted(BitmapModel m) {
  for (uint8_t& p : m.pixels) p ^= 1;
  return m;
}

// Whether the installed ImageMagick reads a one-bit PCX made by netpbm with
// set bits black (the reverse of netpbm).
bool imageMagickInvertsOneBitPcx() {
  auto pbm = tmpPath("probe.pbm"), pcx = tmpPath("probe.pcx"), back = tmpPath("probe_back.pbm");
  EXPECT_EQ(run("pbmmake -gray 16 4 > '" + pbm.string() + "' && ppmtopcx '" + pbm.string() +
                "' > '" + pcx.string() + "'"),
            0);
  BitmapModel page = parsePbm(readFile(pbm));
  BitmapModel seen =
      pbmFrom("convert '" + pcx.string() + "' pgm:- | pamditherbw -threshold | pamtopnm", back);
  EXPECT_TRUE(seen == page || seen == inverted(page));
  for (auto& f : {pbm, pcx, back}) std::filesystem::remove(f);
  return seen == inverted(page);
}

// A peer's picture of our file: ours in our rows and columns, white beyond
// (black beyond, and everything inverted, when `flipped`).
void expectOursWithMargin(BitmapModel seen, const BitmapModel& ours, bool flipped,
                          const char* who) {
  if (flipped) seen = inverted(seen);
  ASSERT_EQ(seen.columns, ours.columns + 1) << who;
  ASSERT_EQ(seen.rows, ours.rows + 1) << who;
  EXPECT_EQ(crop(seen, ours.rows, ours.columns), ours) << who;
  for (uint32_t y = 0; y <= ours.rows; ++y) EXPECT_EQ(seen.get(ours.columns, y), 0) << who;
  for (uint32_t x = 0; x <= ours.columns; ++x) EXPECT_EQ(seen.get(x, ours.rows), 0) << who;
}

TEST_F(PcxPeerTest, PeersReadOurFiles) {
  REQUIRE_TOOL("pcxtoppm");
  REQUIRE_TOOL("convert");
  bool flipped = imageMagickInvertsOneBitPcx();
  for (uint32_t columns : {1u, 16u, 17u, 203u}) {
    BitmapModel m = randomModel(41, columns, columns + 7);
    Bytes pcx = writeModel(RIO_FMT_PCX, m, 200, 200).bytes + codedWhiteRow(columns);
    auto in = tmpPath(std::to_string(columns) + ".pcx");
    writeFile(in, pcx);
    auto out = tmpPath(std::to_string(columns) + ".pbm");
    expectOursWithMargin(
        pbmFrom("pcxtoppm '" + in.string() + "' | ppmtopgm | pamditherbw -threshold | pamtopnm",
                out),
        m, false, "pcxtoppm");
    expectOursWithMargin(
        pbmFrom("convert '" + in.string() + "' pgm:- | pamditherbw -threshold | pamtopnm", out), m,
        flipped, "convert");
    std::filesystem::remove(in);
    std::filesystem::remove(out);
  }
}

TEST_F(PcxPeerTest, WeReadImageMagickFilesOfNetpbmPages) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("pgmnoise");
  REQUIRE_TOOL("pcxtoppm");
  bool flipped = imageMagickInvertsOneBitPcx();
  struct Page {
    const char* make;
    const char* name;
  };
  for (Page p : {Page{"pbmmake -gray 37 23", "gray"},
                 {"pgmnoise -randomseed=3 130 61 | pamditherbw -threshold | pamtopnm", "noise"},
                 {"pgmnoise -randomseed=5 64 8 | pamditherbw -threshold | pamtopnm", "exact"}}) {
    auto pbm = tmpPath(std::string(p.name) + ".pbm");
    auto png = tmpPath(std::string(p.name) + ".png");
    auto pcx = tmpPath(std::string(p.name) + ".pcx");
    ASSERT_EQ(run(std::string(p.make) + " > '" + pbm.string() + "'"), 0);
    // Through a palette image, so that ImageMagick writes one plane of one bit.
    ASSERT_EQ(run("convert '" + pbm.string() + "' 'png8:" + png.string() + "' && convert '" +
                  png.string() + "' '" + pcx.string() + "'"),
              0);
    Bytes file = readFile(pcx);
    ASSERT_GT(file.size(), 128u);
    ASSERT_EQ(file[3], 1) << "bits per pixel";
    ASSERT_EQ(file[65], 1) << "planes";
    BitmapModel page = parsePbm(readFile(pbm));
    auto back = tmpPath(std::string(p.name) + "_back.pbm");
    ASSERT_EQ(
        pbmFrom("convert '" + pcx.string() + "' pgm:- | pamditherbw -threshold | pamtopnm", back),
        page)
        << "ImageMagick reads its own file back";
    bool paletteSaysSetIsBlack = file[19] + file[20] + file[21] < file[16] + file[17] + file[18];
    if (paletteSaysSetIsBlack != flipped) page = inverted(page);
    ReadResult r = readBytes(file, RIO_FORMAT_DETECT);
    ASSERT_EQ(r.openStatus, RIO_OK) << p.name;
    // Their window fields hold the last index: we see one column and row less.
    EXPECT_EQ(r.columns, int32_t(page.columns) - 1);
    EXPECT_EQ(r.rows, int32_t(page.rows) - 1);
    EXPECT_EQ(r.model, crop(page, page.rows - 1, page.columns - 1)) << p.name;
    EXPECT_EQ(r.error, RIO_EOP);
    // netpbm reads the same file as we do.
    BitmapModel theirs = pbmFrom(
        "pcxtoppm '" + pcx.string() + "' | ppmtopgm | pamditherbw -threshold | pamtopnm", back);
    EXPECT_EQ(r.model, crop(theirs, page.rows - 1, page.columns - 1)) << p.name;
    for (auto& f : {pbm, png, pcx, back}) std::filesystem::remove(f);
  }
}

}  // namespace
