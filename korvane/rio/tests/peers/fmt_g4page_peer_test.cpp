// The G4 pages of the DI and tagged formats against libtiff: our coded data,
// wrapped in a one-strip G4 TIFF (fill order 1 for DI, 2 for the tagged
// format's least-significant-bit-first data), decode in tifftopnm to our
// pixels; and the G4 strip that pamtotiff makes, put behind a DI header and
// behind tagged headers of either bit order, reads back exactly through us.
// (pamtotiff's -lsb2msb reverses the pixels it hands to libtiff rather than
// the coded bytes, so the least-significant-bit-first data are made here by
// reversing its strip, and libtiff checks them as fill order 2.)
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;

namespace {

struct G4PagePeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes diHeader(uint32_t columns, uint32_t rows, uint32_t dataBytes) {
  Bytes h(164, 0);
  h[0] = 'D';
  h[1] = 'I';
  h[40] = 200;
  auto put = [&](size_t at, const Bytes& v) {
    std::copy(v.begin(), v.end(), h.begin() + std::ptrdiff_t(at));
  };
  put(128, le32(dataBytes));
  h[132] = 4;
  put(134, le32(columns));
  put(138, le32(rows));
  return h;
}

Bytes taggedHeader(uint32_t columns, uint32_t rows, uint8_t bitOrder, uint32_t dataBytes) {
  return Bytes{0x9B, 'N', 0, 2, '0', '1', 0x9B, 'R', 0, 2, 0, 1, 0x9B, '_', 0, 0x12, 0, 0, 0, 0} +
         be32(rows) + be32(columns) + be32(rows) +
         Bytes{0, 0, 0x9B, ']', 0, 2, bitOrder, 7, 0x9B, '\\'} + be32(dataBytes);
}

std::vector<std::pair<const char*, BitmapModel>> pages() {
  std::vector<std::pair<const char*, BitmapModel>> out;
  out.emplace_back("random", randomModel(150, 1000, 1));
  out.emplace_back("narrow", randomModel(40, 9, 2));
  BitmapModel lines(64, 3000);  // runs past 2560, vertical edges
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = y * 7; x < 2700 + y; ++x) lines.set(x, y, (y / 4) % 2);
  out.emplace_back("long runs", lines);
  return out;
}

TEST_F(G4PagePeerTest, OurPayloadsDecodeInLibtiff) {
  REQUIRE_TOOL("tifftopnm");
  for (auto& [name, m] : pages()) {
    Bytes di = writeModel(RIO_FMT_DI, m, 300, 300).bytes;
    Bytes tagged = writeModel(RIO_FMT_TAGGED, m, 300, 300).bytes;
    // The tagged page's last two coded bytes lie under its closing tag.
    struct Case {
      const char* format;
      Bytes payload;
      uint16_t fillOrder;
    } cases[] = {{"DI", Bytes(di.begin() + 164, di.end()), 1},
                 {"tagged", Bytes(tagged.begin() + 46, tagged.end() - 6), 2}};
    for (const Case& c : cases) {
      auto tif = tmpPath(std::string(c.format) + ".tif");
      auto pbm = tmpPath(std::string(c.format) + ".pbm");
      writeFile(tif, oneStripTiff({m.columns, m.rows, 4, c.fillOrder}, c.payload));
      EXPECT_EQ(pbmFrom("tifftopnm '" + tif.string() + "'", pbm), m) << name << " " << c.format;
      std::filesystem::remove(tif);
      std::filesystem::remove(pbm);
    }
  }
}

TEST_F(G4PagePeerTest, PamtotiffDataReadsBackThroughUs) {
  REQUIRE_TOOL("pamtotiff");
  REQUIRE_TOOL("tifftopnm");
  for (auto& [name, m] : pages()) {
    auto pbm = tmpPath("page.pbm");
    auto tif = tmpPath("page.tif");
    writeFile(pbm, pbmBytes(m));
    ASSERT_EQ(run("pamtotiff -g4 -rowsperstrip " + std::to_string(m.rows) + " '" + pbm.string() +
                  "' > '" + tif.string() + "'"),
              0);
    Bytes strip = tiffStrip(readFile(tif));
    ASSERT_FALSE(strip.empty()) << name;
    uint32_t n = uint32_t(strip.size());

    ReadResult di = readBytes(diHeader(m.columns, m.rows, n) + strip, RIO_FORMAT_DETECT);
    ASSERT_EQ(di.openStatus, RIO_OK);
    EXPECT_EQ(di.model, m) << name << " DI";
    EXPECT_EQ(di.error, RIO_EOP);

    ReadResult msb = readBytes(taggedHeader(m.columns, m.rows, 2, n) + strip, RIO_FORMAT_DETECT);
    ASSERT_EQ(msb.openStatus, RIO_OK);
    EXPECT_EQ(msb.model, m) << name << " tagged, bit order 2";

    // The same data stored least significant bit first (TIFF fill order 2,
    // which libtiff confirms), behind a tagged header of bit order 0.
    Bytes lsb = strip;
    for (uint8_t& b : lsb) b = reverseBits(b);
    writeFile(tif, oneStripTiff({m.columns, m.rows, 4, 2}, lsb));
    auto back = tmpPath("back.pbm");
    ASSERT_EQ(pbmFrom("tifftopnm '" + tif.string() + "'", back), m) << name;
    ReadResult t = readBytes(taggedHeader(m.columns, m.rows, 0, n) + lsb, RIO_FORMAT_DETECT);
    ASSERT_EQ(t.openStatus, RIO_OK);
    EXPECT_EQ(t.model, m) << name << " tagged, bit order 0";
    for (auto& f : {pbm, tif, back}) std::filesystem::remove(f);
  }
}

}  // namespace
