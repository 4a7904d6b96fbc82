// The TIFF writer's files byte by byte: the IFD layout and offsets, strips of
// "VYR_STRIPS" rows, the G3 strips each complete, tiles and bands, the
// resolution rationals, descriptions, and the cases the writer must not get
// wrong: no rows, too few or too many rows for the tiles, tiny resolutions,
// a description block that ends early.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "korvane/rio/riolines.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tests/ccitt_support.h"
#include "korvane/rio/tests/tiffbuild_support.h"
#include "korvane/rio/tests/tiffpages_support.h"

using namespace rasterfile;
using tiffbuild::parseTiff;
using tiffbuild::ParsedIfd;
using testsupport::ScratchHeap;

namespace {

ParsedIfd onlyIfd(const Bytes& file) {
  std::vector<ParsedIfd> ifds = parseTiff(file);
  EXPECT_EQ(ifds.size(), 1u);
  return ifds.empty() ? ParsedIfd{} : ifds[0];
}

struct EnvStrips {
  explicit EnvStrips(const char* value) {
    if (value) setenv("VYR_STRIPS", value, 1);
    else unsetenv("VYR_STRIPS");
  }
  ~EnvStrips() { unsetenv("VYR_STRIPS"); }
};

}  // namespace

TEST(TiffWrite, LayoutOfAStrippedPage) {
  ScratchHeap heap;
  EnvStrips env(nullptr);
  BitmapModel m = randomPage(10, 100, 1);
  for (rioFormatId format : {RIO_FMT_OPT, RIO_FMT_TIFF_UNCOMPRESSED, RIO_FMT_TIFF_G3}) {
    Bytes file = writePage(m, format).file;
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));
    ParsedIfd ifd = onlyIfd(file);
    const bool t6 = format == RIO_FMT_OPT;
    const std::vector<uint16_t> tags =
        t6 ? std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 286, 287, 293, 296}
           : std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 286, 287, 296};
    EXPECT_EQ(ifd.order, tags);
    // IFD 8 to 193 (or 181), four rationals, then the strip.
    const uint32_t rationals = t6 ? 194 : 182;
    EXPECT_EQ(ifd.at(282).valueField, rationals);
    EXPECT_EQ(ifd.at(283).valueField, rationals + 8);
    EXPECT_EQ(ifd.at(286).valueField, rationals + 16);
    EXPECT_EQ(ifd.at(287).valueField, rationals + 24);
    EXPECT_EQ(ifd.at(273).values, std::vector<uint32_t>{rationals + 32});
    EXPECT_EQ(ifd.at(282).values, (std::vector<uint32_t>{300, 1}));
    EXPECT_EQ(ifd.at(286).values, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ifd.at(257).values, std::vector<uint32_t>{10});
    EXPECT_EQ(ifd.at(278).values, std::vector<uint32_t>{10});
    EXPECT_EQ(ifd.at(259).values, std::vector<uint32_t>{format == RIO_FMT_TIFF_UNCOMPRESSED ? 1u : t6 ? 4u : 3u});
    EXPECT_EQ(ifd.at(279).values[0] + rationals + 32, file.size());
    EXPECT_EQ(ifd.next, 0u);
  }
}

TEST(TiffWrite, RowsPerStripFromTheEnvironment) {
  ScratchHeap heap;
  BitmapModel m(1000, 64);
  struct Case {
    const char* value;
    rioFormatId format;
    size_t strips;
  } cases[] = {{nullptr, RIO_FMT_OPT, 5},  {"0x64", RIO_FMT_OPT, 10}, {"0", RIO_FMT_OPT, 1},
               {"abc", RIO_FMT_AIM, 1},    {"-3", RIO_FMT_OPT, 1},    {" 010", RIO_FMT_TIFF_G3, 125},
               {"0x64", RIO_FMT_TIFF, 1},  {"7", RIO_FMT_TIFF_UNCOMPRESSED, 143}};
  for (const Case& c : cases) {
    EnvStrips env(c.value);
    Bytes file = writePage(m, c.format).file;
    ParsedIfd ifd = onlyIfd(file);
    EXPECT_EQ(ifd.at(273).values.size(), c.strips) << (c.value ? c.value : "unset");
    EXPECT_EQ(ifd.at(279).values.size(), c.strips);
    EXPECT_EQ(ifd.at(278).values[0], c.strips == 1 ? 1000u : (1000 + c.strips - 1) / c.strips);
    EXPECT_TRUE(readPage(file).page == m);
  }
}

TEST(TiffWrite, EveryG3StripIsCompleteByItself) {
  ScratchHeap heap;
  EnvStrips env(nullptr);
  BitmapModel m = randomPage(1001, 300, 2);
  Bytes file = writePage(m, RIO_FMT_TIFF_G3).file;
  ParsedIfd ifd = onlyIfd(file);
  ASSERT_EQ(ifd.at(273).values.size(), 6u);
  const std::string eol = "000000000001";
  std::string rtc;
  for (int i = 0; i < 6; ++i) rtc += eol;
  for (size_t s = 0; s < 6; ++s) {
    uint32_t offset = ifd.at(273).values[s], count = ifd.at(279).values[s];
    std::string bits = ccitttest::bytesToBits(Bytes(file.begin() + offset, file.begin() + offset + count));
    EXPECT_EQ(count % 4, 0u);
    EXPECT_EQ(bits.substr(0, 12), eol) << "strip " << s;  // opens with an EOL
    size_t end = bits.find_last_of('1');
    EXPECT_EQ(bits.substr(end + 1 - rtc.size(), rtc.size()), rtc) << "strip " << s;
  }
  EXPECT_TRUE(readPage(file).page == m);
}

TEST(TiffWrite, FewerRowsThanDeclared) {
  ScratchHeap heap;
  EnvStrips env(nullptr);
  BitmapModel m = randomPage(350, 90, 3);
  for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_OPT, RIO_FMT_TIFF_TILED}) {
    PageWrite o;
    o.declaredRows = 1000;
    WriteResult w = writePage(m, format, o);
    ParsedIfd ifd = onlyIfd(w.file);
    EXPECT_EQ(ifd.at(257).values, std::vector<uint32_t>{350});
    if (format == RIO_FMT_TIFF) {
      EXPECT_EQ(ifd.at(278).values, std::vector<uint32_t>{350});
    }
    if (format == RIO_FMT_TIFF_TILED) {
      // The band cut short is coded as it stands: every tile has its data.
      EXPECT_EQ(ifd.at(324).values.size(), 1u);
      EXPECT_GT(ifd.at(325).values[0], 0u);
    }
    ReadResult r = readPage(w.file);
    EXPECT_EQ(r.error, RIO_EOP);
    EXPECT_TRUE(r.page == m) << format;
  }
}

TEST(TiffWrite, TilesAndBands) {
  ScratchHeap heap;
  BitmapModel m = randomPage(300, 2000, 4);
  Bytes file = writePage(m, RIO_FMT_TIFF_TILED).file;
  ParsedIfd ifd = onlyIfd(file);
  EXPECT_EQ(ifd.at(322).values, std::vector<uint32_t>{512});
  EXPECT_EQ(ifd.at(323).values, std::vector<uint32_t>{304});  // 300 rounded up to 16
  ASSERT_EQ(ifd.at(324).values.size(), 4u);
  EXPECT_FALSE(ifd.has(273));
  EXPECT_FALSE(ifd.has(278));
  for (size_t t = 0; t < 4; ++t) {
    uint32_t offset = ifd.at(324).values[t], count = ifd.at(325).values[t];
    std::string bits = ccitttest::bytesToBits(Bytes(file.begin() + offset, file.begin() + offset + count));
    size_t end = bits.find_last_of('1');
    EXPECT_EQ(bits.substr(end - 23, 24), "000000000001000000000001") << "tile " << t;
  }
  EXPECT_TRUE(readPage(file).page == m);
  // Two bands; the second one's last rows are white.
  BitmapModel tall = randomPage(1000, 700, 5);
  file = writePage(tall, RIO_FMT_TIFF_TILED).file;
  ifd = onlyIfd(file);
  EXPECT_EQ(ifd.at(323).values, std::vector<uint32_t>{512});
  EXPECT_EQ(ifd.at(324).values.size(), 4u);
  EXPECT_TRUE(readPage(file).page == tall);
}

TEST(TiffWrite, TooManyRowsForTheTilesAreDropped) {
  ScratchHeap heap;
  BitmapModel m = randomPage(150, 600, 6);
  PageWrite o;
  o.declaredRows = 100;
  WriteResult w = writePage(m, RIO_FMT_TIFF_TILED, o);
  EXPECT_EQ(w.warning, RIO_BAD_ROWS);
  EXPECT_EQ(w.error, 0);
  ParsedIfd ifd = onlyIfd(w.file);
  EXPECT_EQ(ifd.at(257).values, std::vector<uint32_t>{100});
  EXPECT_EQ(ifd.at(324).values.size(), 2u);
  ReadResult r = readPage(w.file);
  ASSERT_EQ(r.rowsRead, 100u);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 600; ++x) ASSERT_EQ(r.page.get(x, y), m.get(x, y));
}

TEST(TiffWrite, NoRowsFailsTheClose) {
  ScratchHeap heap;
  for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_OPT, RIO_FMT_AIM, RIO_FMT_TIFF_UNCOMPRESSED,
                             RIO_FMT_TIFF_G3, RIO_FMT_TIFF_TILED})
    for (int32_t declared : {0, 20}) {
      PageWrite o;
      o.declaredRows = declared;
      WriteResult w = writePage(BitmapModel(0, 40), format, o);
      EXPECT_EQ(w.openStatus, 0);
      // No reader opens an empty file: the close must not pass it as written.
      EXPECT_TRUE(w.file.empty()) << format;
      EXPECT_FALSE(w.streamOk) << format << " declared " << declared;
    }
  // Declared 0 rows and rows written anyway: one strip holds them.
  BitmapModel m = randomPage(20, 40, 7);
  PageWrite o;
  o.declaredRows = 0;
  WriteResult w = writePage(m, RIO_FMT_TIFF, o);
  EXPECT_TRUE(readPage(w.file).page == m);
}

TEST(TiffWrite, WidthsWithoutARow) {
  ScratchHeap heap;
  FILE* f = std::tmpfile();
  rioStream* s = rioOpenStream(f, "w");
  for (int32_t columns : {0, RIO_MAX_COLUMNS + 1, INT32_MAX}) {
    rioStatus status = 0;
    EXPECT_EQ(rioOpenRasterWrite(s, columns, 10, RIO_FMT_TIFF_TILED, &status, nullptr), nullptr);
    EXPECT_EQ(status, RIO_BAD_COLUMNS) << columns;
  }
  rioCloseStream(s);
  std::fclose(f);
}

TEST(TiffWrite, ResolutionRationals) {
  ScratchHeap heap;
  struct Case {
    double dpi;
    uint32_t numerator, denominator;
  } cases[] = {{200, 200, 1},
               {300, 300, 1},
               {299.9, 2147483433u, 7160665u},
               {-300, 300, 1},
               {0.5, 1073741823u, 2147483647u},
               {1e-9, 2, 2147483647u}};
  for (const Case& c : cases) {
    PageWrite o;
    o.columnDpi = c.dpi;
    WriteResult w = writePage(BitmapModel(2, 8), RIO_FMT_TIFF, o);
    EXPECT_EQ(w.error, 0);
    EXPECT_EQ(onlyIfd(w.file).at(282).values, (std::vector<uint32_t>{c.numerator, c.denominator}))
        << c.dpi;
  }
  // 0 becomes 200; too large a resolution cannot be written.
  PageWrite zero;
  zero.columnDpi = 0;
  zero.rowDpi = 0;
  ParsedIfd ifd = onlyIfd(writePage(BitmapModel(2, 8), RIO_FMT_TIFF, zero).file);
  EXPECT_EQ(ifd.at(282).values, (std::vector<uint32_t>{200, 1}));
  EXPECT_EQ(ifd.at(283).values, (std::vector<uint32_t>{200, 1}));
  PageWrite huge;
  huge.rowDpi = 3e9;
  EXPECT_EQ(writePage(BitmapModel(2, 8), RIO_FMT_TIFF, huge).firstRowStatus, RIO_INTERNAL);
}

TEST(TiffWrite, Descriptions) {
  ScratchHeap heap;
  BitmapModel m(2, 8);
  auto described = [&](const std::string& block, uint64_t size) {
    PageWrite o;
    std::string copy = block;
    o.userData = copy.data();
    o.userDataSize = size;
    return writePage(m, RIO_FMT_TIFF, o);
  };
  // A three-letter name stands in its entry; a five-letter one after the
  // rationals. Names are stored with their NUL.
  std::string three("Tiff\0abc\0\0" "0\0" "0\0", 14);
  ParsedIfd ifd = onlyIfd(described(three, three.size()).file);
  EXPECT_EQ(ifd.at(269).count, 4u);
  EXPECT_EQ(ifd.at(269).values, (std::vector<uint32_t>{'a', 'b', 'c', 0}));
  EXPECT_EQ(ifd.at(285).count, 1u);  // an empty page name
  EXPECT_FALSE(ifd.has(297));        // page number and count both 0
  std::string five("Tiff\0abcde\0pg\0" "3\0" "7\0", 18);
  Bytes file = described(five, five.size()).file;
  ifd = onlyIfd(file);
  EXPECT_EQ(ifd.at(269).valueField, 8u + 2u + 12u * ifd.order.size() + 4u + 32u);
  EXPECT_EQ(ifd.at(297).values, (std::vector<uint32_t>{3, 7}));
  // The description read back is the one written.
  ReadResult r = readPage(file);
  EXPECT_EQ(std::string(r.userData.begin(), r.userData.end()), five);
  // A block that ends before its fifth string is not read past its size.
  std::string cut("Tiff\0abcde\0pg\0" "3", 15);
  ifd = onlyIfd(described(cut, cut.size()).file);
  EXPECT_FALSE(ifd.has(269));
  // Not a description at all.
  ifd = onlyIfd(described(std::string("Cals\0x\0", 7), 7).file);
  EXPECT_FALSE(ifd.has(269));
}

TEST(TiffWrite, UnsizedDescriptionIsReadNoFurtherThanTheReaderMakesOne) {
  ScratchHeap heap;
  BitmapModel m = randomPage(4, 40, 3);
  // A block handed over without its size whose second string has no end
  // within the longest description a reader makes: taken as no description,
  // and never read beyond that length.
  const size_t size = TIF_DESCRIPTION_MAX_BYTES + 64;
  std::vector<char> block(size, 'a');
  std::memcpy(block.data(), "Tiff", 5);
  block[size - 1] = '\0';
  PageWrite o;
  o.userData = block.data();
  WriteResult w = writePage(m, RIO_FMT_TIFF, o);
  ASSERT_TRUE(w.streamOk);
  EXPECT_FALSE(onlyIfd(w.file).has(269));
  // The same without its size, ending in time: the reader's block.
  const char description[] = "Tiff\0plan\0sheet 2\0" "2\0" "5";
  o.userData = const_cast<char*>(description);
  w = writePage(m, RIO_FMT_TIFF, o);
  ParsedIfd ifd = onlyIfd(w.file);
  ASSERT_TRUE(ifd.has(269));
  EXPECT_EQ(ifd.at(297).values, (std::vector<uint32_t>{2, 5}));
}
