// Buffers written by the host read back by netpbm, libtiff's tools and
// ImageMagick, and compared pixel by pixel with what was written.
#include <gtest/gtest.h>

#include <fstream>

#include "host/render/imagefile.h"
#include "host/render/tests/netpbm.h"
#include "korvane/rio/rioformat.h"

namespace {

using host::ImageFileKind;
using host::PixelModel;
using host::TiffOrganisation;
using rendertest::Netpbm;

// Picks the pixel layout that picture() builds, and with it the netpbm picture a tool must give
// back. Each entry of kCases pairs one of these with write options and a decoding command, and
// WritePeer writes the buffer, runs the tool on the file and compares the colours exactly. JPEG
// has a test of its own with tolerances, and the last two tests read a tool's text report instead
// of pixels.
enum class Picture { Bits, Grey, Colour, Palette, Alpha };

struct WriteCase {
  const char *name;
  Picture picture;
  host::ImageWriteOptions options;
  // The tool's decoding to netpbm: "IN" is our file, output on standard
  // output unless an argument names "OUT".
  std::vector<std::string> decode;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase; without it a failing case would be printed as raw bytes.
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

// The picture written and the netpbm picture it should decode to.
host::PixelBuffer picture(Picture p, Netpbm *expected) {
  switch (p) {
  case Picture::Bits: *expected = rendertest::referenceBits(); break;
  case Picture::Grey: *expected = rendertest::referenceGrey(); break;
  case Picture::Colour:
  case Picture::Alpha: *expected = rendertest::referenceColour(); break;
  case Picture::Palette: *expected = rendertest::referenceFewColours(); break;
  }
  host::PixelBuffer b = rendertest::toBuffer(*expected);
  // The expected picture stays the plain colour one: with every alpha at 255, dropping the channel
  // must give back the same colours.
  if (p == Picture::Alpha) {
    host::PixelBuffer rgba;
    rgba.create(PixelModel::Rgba32, b.width(), b.height());
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        const host::Rgba c = b.colour(x, y);
        uint8_t *to = rgba.row(y) + 4 * x;
        to[0] = c.r, to[1] = c.g, to[2] = c.b, to[3] = 255;
      }
    return rgba;
  }
  if (p == Picture::Palette) {
    // Indexes into a palette of the colours the picture uses.
    std::vector<host::Rgba> palette;
    host::PixelBuffer indexed;
    indexed.create(PixelModel::Palette8, b.width(), b.height());
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        const host::Rgba c = b.colour(x, y);
        // The index of a new colour equals the palette's size before it is added, so pushing it
        // makes the index valid. Colours A, B, A give 0, 1, 0. Indexes are stored in one byte, so
        // the picture may use at most 256 colours.
        size_t i = std::find(palette.begin(), palette.end(), c) - palette.begin();
        if (i == palette.size()) palette.push_back(c);
        indexed.row(y)[x] = uint8_t(i);
      }
    // Set only after the loops, since the palette grows until the last pixel has been seen.
    indexed.setPalette(palette);
    return indexed;
  }
  return b;
}

host::ImageWriteOptions png() { return {ImageFileKind::Png}; }
// The compression is the number of TIFF's own Compression tag; the case names in the table say
// which coding each one is.
host::ImageWriteOptions tiff(int compression, TiffOrganisation organisation = TiffOrganisation::Strips) {
  host::ImageWriteOptions o;
  o.kind = ImageFileKind::Tiff;
  o.tiffCompression = compression;
  o.organisation = organisation;
  return o;
}
// Here the kind alone doesn't settle the file type: rasterFormat chooses between the TIFF, CALS
// and PCX results in the table.
host::ImageWriteOptions bilevel(int format) {
  host::ImageWriteOptions o;
  o.kind = ImageFileKind::Bilevel;
  o.rasterFormat = format;
  return o;
}

host::ImageWriteOptions kind(ImageFileKind k) { return {k}; }

// kCases copies these strings at start-up, and globals of one source file are initialised from top
// to bottom, so they must stay above it.
const std::string kConvert = "/usr/bin/convert";
const std::vector<std::string> kTiffToPnm{"/usr/bin/tifftopnm", "IN"};
const std::vector<std::string> kBmpToPnm{"/usr/bin/bmptopnm", "IN"};
const std::vector<std::string> kTgaToPnm{"/usr/bin/tgatoppm", "IN"};
const std::vector<std::string> kPcxToPnm{"/usr/bin/pcxtoppm", "IN"};

// The files written from this table get no extension, so prefixes such as "cals:" and "tga:" tell
// ImageMagick which format to read. The RGBA cases expect the opaque colour picture.
const WriteCase kCases[] = {
    {"png_bits", Picture::Bits, png(), {"/usr/bin/pngtopnm", "IN"}},
    {"png_grey", Picture::Grey, png(), {"/usr/bin/pngtopnm", "IN"}},
    {"png_rgb", Picture::Colour, png(), {"/usr/bin/pngtopnm", "IN"}},
    {"png_rgba", Picture::Alpha, png(), {kConvert, "IN", "-alpha", "off", "ppm:OUT"}},
    {"png_palette", Picture::Palette, png(), {"/usr/bin/pngtopnm", "IN"}},
    {"tiff_bits_none", Picture::Bits, tiff(1), kTiffToPnm},
    {"tiff_bits_rle", Picture::Bits, tiff(2), kTiffToPnm},
    {"tiff_bits_g3", Picture::Bits, tiff(3), kTiffToPnm},
    {"tiff_bits_g4_onestrip", Picture::Bits, tiff(4, TiffOrganisation::OneStrip), kTiffToPnm},
    {"tiff_bits_g4_tiles", Picture::Bits, tiff(4, TiffOrganisation::Tiles), kTiffToPnm},
    {"tiff_grey_lzw", Picture::Grey, tiff(5), kTiffToPnm},
    {"tiff_grey_tiles", Picture::Grey, tiff(8, TiffOrganisation::Tiles), kTiffToPnm},
    {"tiff_rgb_deflate", Picture::Colour, tiff(8), kTiffToPnm},
    {"tiff_rgb_packbits_tiles", Picture::Colour, tiff(32773, TiffOrganisation::Tiles), kTiffToPnm},
    {"tiff_rgba_lzw", Picture::Alpha, tiff(5), kTiffToPnm},
    {"tiff_palette", Picture::Palette, tiff(5), kTiffToPnm},
    {"bilevel_tiff_g4", Picture::Bits, bilevel(RIO_FMT_TIFF), kTiffToPnm},
    {"bilevel_tiff_g3", Picture::Bits, bilevel(RIO_FMT_TIFF_G3), kTiffToPnm},
    {"bilevel_tiff_uncompressed", Picture::Bits, bilevel(RIO_FMT_TIFF_UNCOMPRESSED), kTiffToPnm},
    {"bilevel_cals", Picture::Bits, bilevel(RIO_FMT_CALS), {kConvert, "cals:IN", "pbm:OUT"}},
    {"bilevel_pcx", Picture::Bits, bilevel(RIO_FMT_PCX), {"/usr/bin/pcxtoppm", "IN"}},
    {"bmp_bits", Picture::Bits, kind(ImageFileKind::Bmp), kBmpToPnm},
    {"bmp_grey", Picture::Grey, kind(ImageFileKind::Bmp), kBmpToPnm},
    {"bmp_palette", Picture::Palette, kind(ImageFileKind::Bmp), kBmpToPnm},
    {"bmp_rgb", Picture::Colour, kind(ImageFileKind::Bmp), kBmpToPnm},
    {"bmp_rgba", Picture::Alpha, kind(ImageFileKind::Bmp), {kConvert, "bmp:IN", "ppm:OUT"}},
    {"tga_bits", Picture::Bits, kind(ImageFileKind::Tga), kTgaToPnm},
    {"tga_grey", Picture::Grey, kind(ImageFileKind::Tga), kTgaToPnm},
    {"tga_palette", Picture::Palette, kind(ImageFileKind::Tga), kTgaToPnm},
    {"tga_rgb", Picture::Colour, kind(ImageFileKind::Tga), {kConvert, "tga:IN", "ppm:OUT"}},
    {"tga_rgba", Picture::Alpha, kind(ImageFileKind::Tga), {kConvert, "tga:IN", "-alpha", "off", "ppm:OUT"}},
    {"pcx_bits", Picture::Bits, kind(ImageFileKind::Pcx), kPcxToPnm},
    {"pcx_grey", Picture::Grey, kind(ImageFileKind::Pcx), kPcxToPnm},
    {"pcx_palette", Picture::Palette, kind(ImageFileKind::Pcx), {kConvert, "pcx:IN", "ppm:OUT"}},
    {"pcx_rgb", Picture::Colour, kind(ImageFileKind::Pcx), kPcxToPnm},
};

class WritePeer : public testing::TestWithParam<WriteCase> {};

TEST_P(WritePeer, TheToolReadsWhatWasWritten) {
  const WriteCase &c = GetParam();
  Netpbm expected;
  // This call also fills expected, so nothing may read expected before it.
  const host::PixelBuffer buffer = picture(c.picture, &expected);
  // The case name keeps the cases from overwriting each other's files.
  const std::string file = rendertest::scratch(std::string("w_") + c.name);
  const std::string decoded = file + ".pnm";
  std::string error;
  ASSERT_TRUE(host::writeImageFile(buffer, file, c.options, &error)) << error;
  bool toStdout = true;
  std::vector<std::string> argv;
  // Taken by value because the placeholders are replaced in place while the table is const.
  // "cals:IN" becomes "cals:" followed by the path; an argument with OUT also means the tool
  // writes its own file, so its standard output isn't needed.
  for (std::string a : c.decode) {
    if (const auto at = a.find("IN"); at != std::string::npos) a.replace(at, 2, file);
    if (const auto at = a.find("OUT"); at != std::string::npos) {
      a.replace(at, 3, decoded);
      toStdout = false;
    }
    argv.push_back(a);
  }
  ASSERT_TRUE(rendertest::runTool(argv, toStdout ? decoded : std::string()));
  Netpbm got;
  ASSERT_TRUE(rendertest::readNetpbm(decoded, &got));
  // The sizes must match before the loops, which index both pictures by the size of the decoded
  // one.
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  int worst = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      // Comparing through colour() lets a tool return a bitonal or grey picture as a colour one
      // and still match.
      const host::Rgba p = got.colour(x, y), q = expected.colour(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  EXPECT_EQ(worst, 0);
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, WritePeer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WriteCase> &i) { return std::string(i.param.name); });

// JPEG is lossy: the tools' decoding of our file must match our own
// decoding of it, and both must stay near the picture written.
TEST(WritePeerJpeg, ToolsDecodeWhatOurReaderDecodes) {
  for (const Picture p : {Picture::Bits, Picture::Grey, Picture::Colour}) {
    Netpbm expected;
    const host::PixelBuffer buffer = picture(p, &expected);
    const std::string file = rendertest::scratch("w_jpeg_" + std::to_string(int(p)) + ".jpg");
    std::string error;
    ASSERT_TRUE(host::writeImageFile(buffer, file, kind(ImageFileKind::Jpeg), &error)) << error;
    host::PixelBuffer ours;
    ASSERT_TRUE(host::readImageFile(file, &ours, nullptr, &error)) << error;
    for (const std::vector<std::string> &tool :
         {std::vector<std::string>{"/usr/bin/jpegtopnm", file}, {kConvert, file, "ppm:" + file + ".ppm"}}) {
      // jpegtopnm writes to standard output while convert is given an output name. Both end in the
      // same .ppm file, so each result must be read before the next tool runs.
      const bool toStdout = tool[0] != kConvert;
      ASSERT_TRUE(rendertest::runTool(tool, toStdout ? file + ".ppm" : std::string()));
      Netpbm theirs;
      ASSERT_TRUE(rendertest::readNetpbm(file + ".ppm", &theirs));
      // JPEG decoders may round differently, hence the allowance of one level.
      EXPECT_LE(rendertest::largestDifference(ours, theirs), 1) << tool[0];
    }
    long total = 0;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x) {
        const host::Rgba a = ours.colour(x, y), b = expected.colour(x, y);
        total += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    // The mean error over all samples, three a pixel. The division drops the fraction: 100 pixels
    // make 300 samples, and a total of 2699 still gives 8 and passes.
    EXPECT_LE(total / (3L * expected.width * expected.height), 8);
  }
}

// Fax coding starts over at every strip: a G4 page in strips has long ones.
TEST(WritePeerStrips, FaxStripsAreLong) {
  host::PixelBuffer page;
  ASSERT_EQ(page.create(PixelModel::Bitonal, 4000, 3000), host::PixelStatus::Ok);
  // One set pixel on every seventh row, moving right with y; the remainder keeps x inside the
  // page's width.
  for (int y = 0; y < page.height(); y += 7) page.setBit(y % page.width(), y, true);
  const std::string file = rendertest::scratch("w_g4_strips.tif");
  std::string error;
  // tiff(4) asks for ordinary strips rather than OneStrip, so the strip length is the writer's own
  // choice.
  ASSERT_TRUE(host::writeImageFile(page, file, tiff(4), &error)) << error;
  const std::string report = file + ".txt";
  ASSERT_TRUE(rendertest::runTool({"/usr/bin/tiffinfo", file}, report));
  std::ifstream in(report);
  std::string line;
  // Stays 0 when the report has no such line, which fails the check below.
  long rows = 0;
  while (std::getline(in, line))
    if (const auto at = line.find("Rows/Strip: "); at != std::string::npos) rows = std::stol(line.substr(at + 12));
  // With 3000 rows in the page, this allows two strips at most.
  EXPECT_GE(rows, 2000);
}

TEST(WritePeerResolution, TheDensityGoesIntoTheFile) {
  Netpbm expected;
  host::PixelBuffer buffer = picture(Picture::Colour, &expected);
  // The two densities differ so that swapping x and y would show.
  buffer.setResolution(200, 100, host::ResolutionUnit::Inch);
  const std::string file = rendertest::scratch("w_density.tif");
  std::string error;
  ASSERT_TRUE(host::writeImageFile(buffer, file, tiff(5), &error)) << error;
  const std::string report = file + ".txt";
  ASSERT_TRUE(rendertest::runTool({kConvert, file, "-format", "%x %y %U", "info:"}, report));
  FILE *f = std::fopen(report.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Zeroed so that an empty report compares as an empty string instead of uninitialised memory.
  char text[128] = {};
  std::fgets(text, sizeof text, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text), "200 100 PixelsPerInch");
}

} // namespace
