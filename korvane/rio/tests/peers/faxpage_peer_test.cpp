// Fax pages against libtiff: a page of text at fax size (1728 x 2328, one
// strip, 1-D G3 with fill bits before each EOL as fax programs store them)
// reads as libtiff's tifftopnm reads it; rows whose EOL follows bits that are
// no code are taken as libtiff takes them (the row ends at its width, the next
// one after the EOL), so that every later row stays in place; and a G4 page
// whose StripByteCounts is 0 reads, as libtiff reads it, to the end of the file.
#include "korvane/rio/tests/peers/tiffpeer_support.h"
#include "korvane/rio/tests/tiffpages_support.h"

using namespace peers;
using testsupport::ScratchHeap;

namespace {

constexpr uint32_t kColumns = 1728;
constexpr uint32_t kRows = 2328;

// The text page as a one-strip TIFF of the given compression; empty when a
// tool is missing or fails.
std::string faxPage(const ScratchDir& dir, const std::string& compression) {
  std::string text;
  const char* words[] = {"drawing", "scale", "revision", "sheet", "bolt", "flange", "section",
                         "detail", "weld", "tolerance", "A-A", "12.5", "M8x20", "2026"};
  for (int line = 0; line < 60; ++line) {
    for (int w = 0; w < 9; ++w) text += std::string(words[(line * 7 + w * 3) % 14]) + " ";
    text += "\n";
  }
  const std::string pbm = dir / "page.pbm", plain = dir / "page.tif", out = dir / "fax.tif";
  writeFile(dir / "text.txt", Bytes(text.begin(), text.end()));
  if (run("pbmtext -builtin fixed < '" + dir / "text.txt" + "' | pnmtile " +
          std::to_string(kColumns) + " " + std::to_string(kRows) + " > '" + pbm + "'") != 0 ||
      run("pamtotiff -miniswhite '" + pbm + "' > '" + plain + "'") != 0 ||
      run("tiffcp -c " + compression + " -r " + std::to_string(kRows) + " '" + plain + "' '" + out +
          "'") != 0)
    return "";
  return out;
}

// The first IFD's entry for the tag: its value's offset in the file, or 0.
size_t entryValueAt(const Bytes& file, uint16_t tag) {
  auto u16 = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
  const size_t ifd = size_t(file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24);
  for (size_t i = 0, n = u16(ifd); i < n; ++i)
    if (u16(ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i + 8;
  return 0;
}

uint32_t u32(const Bytes& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

// The page as libtiff reads it.
BitmapModel libtiffPage(const ScratchDir& dir, const Bytes& file) {
  writeFile(dir / "in.tif", file);
  if (run("tifftopnm '" + dir / "in.tif" + "' > '" + dir / "libtiff.pbm" + "' 2>/dev/null") != 0)
    return BitmapModel(0, 0);
  return loadPbm(dir / "libtiff.pbm");
}

// The strip's bits with `extra` put right before the EOL that ends each of
// the rows listed (after the row's codes and fill bits).
Bytes withBitsBeforeEols(const Bytes& file, const std::vector<int>& rows, const std::string& extra) {
  const uint32_t offset = u32(file, entryValueAt(file, 273));
  const uint32_t count = u32(file, entryValueAt(file, 279));
  std::string bits;
  for (uint32_t i = 0; i < count; ++i)
    for (int b = 7; b >= 0; --b) bits += char('0' + ((file[offset + i] >> b) & 1));
  std::string out;
  size_t at = 0;
  int eol = 0;
  for (size_t next; (next = bits.find("000000000001", at)) != std::string::npos; ++eol) {
    out += bits.substr(at, next - at);
    // EOL number eol ends row eol - 1 (the strip opens with an EOL).
    if (std::find(rows.begin(), rows.end(), eol - 1) != rows.end()) out += extra;
    out += "000000000001";
    at = next + 12;
  }
  out += bits.substr(at);
  Bytes strip;
  for (size_t i = 0; i < out.size(); i += 8) {
    uint8_t v = 0;
    for (size_t b = 0; b < 8; ++b) v = uint8_t(v << 1 | (i + b < out.size() && out[i + b] == '1'));
    strip.push_back(v);
  }
  // The new strip at the end of the file, the strip entries pointing at it.
  Bytes result = file;
  const uint32_t newOffset = uint32_t(result.size());
  result.insert(result.end(), strip.begin(), strip.end());
  for (int i = 0; i < 4; ++i) {
    result[entryValueAt(file, 273) + i] = uint8_t(newOffset >> (8 * i));
    result[entryValueAt(file, 279) + i] = uint8_t(strip.size() >> (8 * i));
  }
  return result;
}

TEST(FaxPagePeer, FillBitsBeforeEachEolReadAsLibtiffReadsThem) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::string tif = faxPage(dir, "g3:1d:fill");
  if (tif.empty()) GTEST_SKIP() << "netpbm or libtiff tools missing";
  const Bytes file = readFile(tif);
  const BitmapModel source = loadPbm(dir / "page.pbm");
  ASSERT_EQ(source.rows, kRows);
  const BitmapModel theirs = libtiffPage(dir, file);
  ASSERT_TRUE(theirs == source);
  rasterfile::ReadResult r = rasterfile::readPage(file);
  ASSERT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == theirs);

    // Bits after full rows that are no EOL (here a white run of 4): libtiff
  // skips them to the EOL, and so do we; no row moves.
  const Bytes damaged = withBitsBeforeEols(file, {300, 901, 1700}, "1011");
  const BitmapModel theirsDamaged = libtiffPage(dir, damaged);
  ASSERT_EQ(theirsDamaged.rows, kRows);
  EXPECT_TRUE(theirsDamaged == source);
  r = rasterfile::readPage(damaged);
  ASSERT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == theirsDamaged);
}

TEST(FaxPagePeer, G4StripWithoutAByteCountRunsToTheEndOfTheFile) {
  ScratchHeap heap;
  ScratchDir dir;
  const std::string tif = faxPage(dir, "g4");
  if (tif.empty()) GTEST_SKIP() << "netpbm or libtiff tools missing";
  Bytes file = readFile(tif);
  const size_t counts = entryValueAt(file, 279);
  ASSERT_NE(counts, 0u);
  for (int i = 0; i < 4; ++i) file[counts + i] = 0;
  const BitmapModel theirs = libtiffPage(dir, file);
  ASSERT_TRUE(theirs == loadPbm(dir / "page.pbm"));
  rasterfile::ReadResult r = rasterfile::readPage(file);
  ASSERT_EQ(r.openStatus, 0);
  EXPECT_EQ(r.error, RIO_EOP);
  EXPECT_TRUE(r.page == theirs);
}

}  // namespace
