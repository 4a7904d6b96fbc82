// Image files written by netpbm, libtiff's tools and ImageMagick read into
// buffers and compared pixel by pixel with the picture they were made from
// (or, for lossy and palette files, with the tool's own decoding of them).
#include <gtest/gtest.h>

#include "host/render/imagefile.h"
#include "host/render/tests/netpbm.h"

namespace {

using host::PixelModel;
using rendertest::Netpbm;

// Has outside tools make image files from the reference pictures and checks that the host's reader
// returns the right pixels, buffer model and file kind. A row of the first table becomes a file in
// makeFile, is read by the host, and is compared with what expected returns: the reference itself
// or ImageMagick's decoding of the same file. A second table has tiffcp lay out some of those
// files again in tiles or one strip. The tools are run from fixed paths, and one that is missing
// fails the test instead of skipping it.
enum class Source { Bits, Grey, Colour, FewColours };

// One row of the table: how to make a file and what reading it must give. The last two fields have
// defaults, so a row that names neither expects an exact match with the reference.
struct ReadCase {
  // Serves as the test's name, as the stem of its scratch files and as the key that kTiled looks
  // up. It must be unique and, for GoogleTest, made of letters, digits and underscores.
  const char *name;
  Source source;
  // The tool's command; "IN" is the reference netpbm file, "OUT" the file
  // made; without OUT the tool writes to standard output, which becomes it.
  std::vector<std::string> command;
  // The model the reader must choose, which need not be that of the source: 16-bit grey comes back
  // as Grey8 from a PNG but as Rgb24 from a TIFF.
  PixelModel model;
  host::ImageFileKind kind;
  // Lossy, requantised and turned files are compared with ImageMagick's
  // decoding (turned upright).
  bool decodeByTool = false;
  // Largest difference allowed in red, green or blue of a single pixel; alpha is not measured by
  // it.
  int tolerance = 0;
};

Netpbm source(Source s) {
  switch (s) {
  case Source::Bits: return rendertest::referenceBits();
  case Source::Grey: return rendertest::referenceGrey();
  case Source::Colour: return rendertest::referenceColour();
  case Source::FewColours: return rendertest::referenceFewColours();
  }
  // Reached only for a value outside the enum. The empty picture returned then has no pixels.
  return {};
}

const std::string kConvert = "/usr/bin/convert";
const std::string kTiffcp = "/usr/bin/tiffcp";

// A row with "IN" alone, such as png_bits, has its file taken from standard output. One with
// "png:OUT" writes the file itself, and the prefix tells ImageMagick the format, as the name made
// for it ends in ".img". The closing "true, 2" of the JPEG rows means comparing with the tool's
// decoding and allowing a difference of 2 per channel, since two decoders may round differently.
const ReadCase kCases[] = {
    {"png_bits", Source::Bits, {"/usr/bin/pnmtopng", "IN"}, PixelModel::Bitonal, host::ImageFileKind::Png},
    {"png_grey", Source::Grey, {"/usr/bin/pnmtopng", "IN"}, PixelModel::Grey8, host::ImageFileKind::Png},
    {"png_grey16", Source::Grey, {kConvert, "IN", "-depth", "16", "png:OUT"}, PixelModel::Grey8,
     host::ImageFileKind::Png},
    {"png_grey4", Source::FewColours, {kConvert, "IN", "-colorspace", "gray", "-depth", "4", "png:OUT"},
     PixelModel::Grey8, host::ImageFileKind::Png, true},
    {"png_rgb", Source::Colour, {"/usr/bin/pnmtopng", "IN"}, PixelModel::Rgb24, host::ImageFileKind::Png},
    {"png_rgb_interlaced", Source::Colour, {"/usr/bin/pnmtopng", "-interlace", "IN"}, PixelModel::Rgb24,
     host::ImageFileKind::Png},
    {"png_rgb48", Source::Colour, {kConvert, "IN", "-depth", "16", "png48:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Png},
    {"png_rgba", Source::Colour, {kConvert, "IN", "-alpha", "set", "png32:OUT"}, PixelModel::Rgba32,
     host::ImageFileKind::Png},
    {"png_palette", Source::FewColours, {kConvert, "IN", "png8:OUT"}, PixelModel::Palette8,
     host::ImageFileKind::Png, true},
    {"jpeg_rgb", Source::Colour, {kConvert, "IN", "-quality", "95", "jpg:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Jpeg, true, 2},
    {"jpeg_grey", Source::Grey, {kConvert, "IN", "-quality", "95", "jpg:OUT"}, PixelModel::Grey8,
     host::ImageFileKind::Jpeg, true, 2},
    {"jpeg_progressive", Source::Colour, {kConvert, "IN", "-interlace", "plane", "jpg:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Jpeg, true, 2},
    {"tiff_bits_none", Source::Bits, {"/usr/bin/pnmtotiff", "-none", "IN"}, PixelModel::Bitonal,
     host::ImageFileKind::Tiff},
    {"tiff_bits_g3", Source::Bits, {"/usr/bin/pnmtotiff", "-g3", "IN"}, PixelModel::Bitonal,
     host::ImageFileKind::Tiff},
    {"tiff_bits_g4", Source::Bits, {"/usr/bin/pnmtotiff", "-g4", "IN"}, PixelModel::Bitonal,
     host::ImageFileKind::Tiff},
    {"tiff_bits_minisblack", Source::Bits, {"/usr/bin/pnmtotiff", "-minisblack", "-packbits", "IN"},
     PixelModel::Bitonal, host::ImageFileKind::Tiff},
    {"tiff_bits_rle", Source::Bits, {kConvert, "IN", "-compress", "Fax", "tif:OUT"}, PixelModel::Bitonal,
     host::ImageFileKind::Tiff},
    {"tiff_grey_lzw", Source::Grey, {"/usr/bin/pnmtotiff", "-lzw", "IN"}, PixelModel::Grey8,
     host::ImageFileKind::Tiff},
    {"tiff_grey16", Source::Grey, {kConvert, "IN", "-depth", "16", "tif:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Tiff},
    {"tiff_rgb_flate_strips", Source::Colour, {"/usr/bin/pnmtotiff", "-flate", "-rowsperstrip", "5", "IN"},
     PixelModel::Rgb24, host::ImageFileKind::Tiff},
    {"tiff_rgb_packbits", Source::Colour, {"/usr/bin/pnmtotiff", "-packbits", "IN"}, PixelModel::Rgb24,
     host::ImageFileKind::Tiff},
    {"tiff_rgb_planar", Source::Colour, {kConvert, "IN", "-interlace", "plane", "tif:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Tiff},
    {"tiff_rgba", Source::Colour, {kConvert, "IN", "-alpha", "set", "tif:OUT"}, PixelModel::Rgba32,
     host::ImageFileKind::Tiff},
    {"tiff_palette", Source::FewColours, {"/usr/bin/pnmtotiff", "-lzw", "IN"}, PixelModel::Palette8,
     host::ImageFileKind::Tiff},
    {"tiff_jpeg_ycbcr", Source::Colour, {kConvert, "IN", "-compress", "JPEG", "-quality", "95", "tif:OUT"},
     PixelModel::Rgb24, host::ImageFileKind::Tiff, true, 3},
    {"tiff_bits_bottom_up", Source::Bits, {kConvert, "IN", "-orient", "bottom-left", "-compress", "Group4", "tif:OUT"},
     PixelModel::Bitonal, host::ImageFileKind::Tiff, true},
    {"tiff_bits_bottom_right", Source::Bits, {kConvert, "IN", "-orient", "bottom-right", "tif:OUT"},
     PixelModel::Bitonal, host::ImageFileKind::Tiff, true},
    {"tiff_grey_top_right", Source::Grey, {kConvert, "IN", "-orient", "top-right", "tif:OUT"}, PixelModel::Grey8,
     host::ImageFileKind::Tiff, true},
    {"tiff_rgb_turned", Source::Colour, {kConvert, "IN", "-orient", "left-bottom", "tif:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Tiff, true},
    {"tiff_bits_turned", Source::Bits, {kConvert, "IN", "-orient", "right-bottom", "-compress", "Group4", "tif:OUT"},
     PixelModel::Bitonal, host::ImageFileKind::Tiff, true},
    {"tiff_grey16_turned", Source::Grey, {kConvert, "IN", "-depth", "16", "-orient", "right-top", "tif:OUT"},
     PixelModel::Rgb24, host::ImageFileKind::Tiff, true},
    {"cals_bits", Source::Bits, {kConvert, "IN", "cals:OUT"}, PixelModel::Bitonal, host::ImageFileKind::Bilevel},
    {"pcx_bits", Source::Bits, {"/usr/bin/ppmtopcx", "IN"}, PixelModel::Bitonal,
     host::ImageFileKind::Bilevel},
    {"pcx_rgb_planes", Source::Colour, {"/usr/bin/ppmtopcx", "-24bit", "IN"}, PixelModel::Rgb24,
     host::ImageFileKind::Pcx},
    {"pcx_rgb_im", Source::Colour, {kConvert, "IN", "pcx:OUT"}, PixelModel::Rgb24, host::ImageFileKind::Pcx},
    {"pcx_palette256", Source::FewColours, {"/usr/bin/ppmtopcx", "-8bit", "IN"}, PixelModel::Palette8,
     host::ImageFileKind::Pcx},
    {"pcx_palette16_planes", Source::FewColours, {"/usr/bin/ppmtopcx", "-planes", "4", "IN"},
     PixelModel::Palette8, host::ImageFileKind::Pcx},
    {"pcx_palette16_packed", Source::FewColours, {"/usr/bin/ppmtopcx", "-packed", "IN"}, PixelModel::Palette8,
     host::ImageFileKind::Pcx},
    {"pcx_grey", Source::Grey, {kConvert, "IN", "-type", "Grayscale", "pcx:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Pcx, true},
    {"bmp_bits", Source::Bits, {"/usr/bin/ppmtobmp", "IN"}, PixelModel::Bitonal, host::ImageFileKind::Bmp},
    {"bmp_grey", Source::Grey, {"/usr/bin/ppmtobmp", "IN"}, PixelModel::Palette8, host::ImageFileKind::Bmp},
    {"bmp_rgb", Source::Colour, {"/usr/bin/ppmtobmp", "IN"}, PixelModel::Rgb24, host::ImageFileKind::Bmp},
    {"bmp_rgb_os2", Source::Colour, {"/usr/bin/ppmtobmp", "-os2", "IN"}, PixelModel::Rgb24,
     host::ImageFileKind::Bmp},
    {"bmp_palette", Source::FewColours, {"/usr/bin/ppmtobmp", "IN"}, PixelModel::Palette8,
     host::ImageFileKind::Bmp},
    {"bmp_rle8", Source::FewColours, {kConvert, "IN", "-type", "Palette", "-compress", "RLE", "bmp3:OUT"},
     PixelModel::Palette8, host::ImageFileKind::Bmp, true},
    {"bmp_rgba_v5", Source::Colour, {kConvert, "IN", "-alpha", "set", "bmp:OUT"}, PixelModel::Rgba32,
     host::ImageFileKind::Bmp},
    {"bmp_rgb565", Source::Colour, {kConvert, "IN", "-define", "bmp:subtype=RGB565", "bmp:OUT"},
     PixelModel::Rgb24, host::ImageFileKind::Bmp, true, 4},
    {"tga_rgb", Source::Colour, {"/usr/bin/ppmtotga", "-rgb", "-norle", "IN"}, PixelModel::Rgb24,
     host::ImageFileKind::Tga},
    {"tga_rgb_rle", Source::Colour, {"/usr/bin/ppmtotga", "-rgb", "IN"}, PixelModel::Rgb24,
     host::ImageFileKind::Tga},
    {"tga_grey_rle", Source::Grey, {"/usr/bin/ppmtotga", "-mono", "IN"}, PixelModel::Grey8,
     host::ImageFileKind::Tga},
    {"tga_mapped", Source::FewColours, {"/usr/bin/ppmtotga", "-cmap", "IN"}, PixelModel::Palette8,
     host::ImageFileKind::Tga},
    // ImageMagick writes its rows top first under a bottom-left origin, and
    // turns them upright only when told to.
    {"tga_rgba_im", Source::Colour, {kConvert, "IN", "-alpha", "set", "tga:OUT"}, PixelModel::Rgba32,
     host::ImageFileKind::Tga, true},
    {"tga_rgb_im_rle", Source::Colour, {kConvert, "IN", "-compress", "RLE", "tga:OUT"}, PixelModel::Rgb24,
     host::ImageFileKind::Tga, true},
};

// Tiled copies made by tiffcp from a file of the table.
struct TiledCase {
  const char *name;
  // Must equal the name of a row in kCases; the test fails if there is none.
  const char *from;
  // Handed to tiffcp ahead of the two file names. A "-t" among them also tells the test to expect
  // tiles.
  std::vector<std::string> options;
};

// The tile sizes do not divide the 67 by 41 picture, so the right and bottom tiles are partly
// padding: tiles of 32 by 16 take three across and three down, covering 96 by 48. With "-r 1000" a
// strip may hold more rows than the 41 there are, which leaves a single strip.
const TiledCase kTiled[] = {
    {"tiff_bits_g4_tiled", "tiff_bits_none", {"-c", "g4", "-t", "-w", "32", "-l", "16"}},
    {"tiff_grey_tiled", "tiff_grey_lzw", {"-c", "zip", "-t", "-w", "16", "-l", "32"}},
    {"tiff_rgb_tiled", "tiff_rgb_packbits", {"-c", "lzw", "-t", "-w", "48", "-l", "16"}},
    {"tiff_rgb_onestrip", "tiff_rgb_packbits", {"-c", "none", "-s", "-r", "1000"}},
    {"tiff_bits_lsb_first", "tiff_bits_none", {"-c", "none", "-f", "lsb2msb", "-s", "-r", "1000"}},
};

// The tool's file for the case, under the given name (the case's own by
// default) so that tests running side by side never share a file.
std::string makeFile(const ReadCase &c, std::string name = {}) {
  if (name.empty()) name = c.name;
  const std::string in = rendertest::scratch(name + (c.source == Source::Bits ? ".pbm"
                                                                    : c.source == Source::Grey ? ".pgm"
                                                                                               : ".ppm"));
  const std::string out = rendertest::scratch(name + ".img");
  EXPECT_TRUE(rendertest::writeNetpbm(in, source(c.source)));
  // Holds until an argument containing "OUT" turns up; then the tool opens the file itself.
  bool toStdout = true;
  std::vector<std::string> argv;
  for (std::string a : c.command) {
    if (a == "IN") a = in;
    // "IN" is replaced only as a whole argument, but "OUT" also inside one, so that a format
    // prefix stays: "png:OUT" becomes "png:" followed by the path.
    if (const auto at = a.find("OUT"); at != std::string::npos) {
      a.replace(at, 3, out);
      toStdout = false;
    }
    argv.push_back(a);
  }
  // An empty path leaves standard output alone. Redirecting it to the same file as well would have
  // two writers on one name.
  EXPECT_TRUE(rendertest::runTool(argv, toStdout ? out : std::string())) << c.name;
  return out;
}

Netpbm expected(const ReadCase &c, const std::string &file) {
  // Files that keep the picture exactly are held against the reference, without relying on a
  // second decoder.
  if (!c.decodeByTool) return source(c.source);
  const std::string decoded = file + ".ppm";
  // Targa files carry no signature for the tool to know them by.
  const std::string in = (c.kind == host::ImageFileKind::Tga ? "tga:" : "") + file;
  // The reader is expected to return turned files upright, so the tool's copy is turned by its
  // orientation tag too. Depth 8 gives a maximum sample value of 255, the only one readNetpbm
  // accepts.
  EXPECT_TRUE(rendertest::runTool({kConvert, in, "-auto-orient", "-depth", "8", "ppm:" + decoded}));
  Netpbm m;
  EXPECT_TRUE(rendertest::readNetpbm(decoded, &m));
  return m;
}

// GoogleTest finds these by argument type, which is why they stand in the namespace of the
// structs. Without them a failing case would be printed as raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const TiledCase &t, std::ostream *os) { *os << t.name; }

class ReadPeer : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadPeer, MatchesThePictureTheToolWrote) {
  const ReadCase &c = GetParam();
  const std::string file = makeFile(c);
  host::PixelBuffer buffer;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile(file, &buffer, &info, &error)) << error;
  EXPECT_EQ(buffer.model(), c.model);
  EXPECT_EQ(info.kind, c.kind);
  // A picture of the wrong size counts as a difference of 999, far above any tolerance in the
  // table, so sizes need no check of their own.
  EXPECT_LE(rendertest::largestDifference(buffer, expected(c, file)), c.tolerance);
  // The difference above leaves alpha out. The files with alpha are made from opaque pictures, so
  // each pixel must come back with 255.
  if (c.model == PixelModel::Rgba32) {
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) ASSERT_EQ(buffer.colour(x, y).a, 255);
  }
}

// Takes the row's name in place of an index, giving names such as
// Formats/ReadPeer.MatchesThePictureTheToolWrote/png_bits.
INSTANTIATE_TEST_SUITE_P(Formats, ReadPeer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.name); });

class TiledPeer : public testing::TestWithParam<TiledCase> {};

TEST_P(TiledPeer, TilesAndStripsReadAsTheWholePicture) {
  const TiledCase &t = GetParam();
  // The row is looked up by name, since the second table refers to the first by text. A misspelt
  // name leaves the pointer null and stops the test before it is used.
  const ReadCase *from = nullptr;
  for (const ReadCase &c : kCases)
    if (std::string(c.name) == t.from) from = &c;
  ASSERT_NE(from, nullptr);
  // The source file is made again under this case's name. Using the row's own name would let a
  // ReadPeer test running at the same time write the file while tiffcp reads it.
  const std::string plain = makeFile(*from, std::string(t.name) + "_source");
  const std::string tiled = rendertest::scratch(std::string(t.name) + ".tif");
  std::vector<std::string> argv{kTiffcp};
  // tiffcp takes its options first, then the input, and the output last.
  argv.insert(argv.end(), t.options.begin(), t.options.end());
  argv.push_back(plain);
  argv.push_back(tiled);
  ASSERT_TRUE(rendertest::runTool(argv));
  host::PixelBuffer buffer;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile(tiled, &buffer, &info, &error)) << error;
  EXPECT_EQ(buffer.model(), from->model);
  // An exact match is asked for: the source rows and the compressions chosen for the copies lose
  // nothing, so the reference serves without the tool's decoding.
  EXPECT_EQ(rendertest::largestDifference(buffer, source(from->source)), 0);
  // The layout reported must follow from the options. Copies without "-t" are expected as one
  // strip, so a new strip case needs a "-r" of at least the picture's 41 rows.
  const bool tiles = std::find(t.options.begin(), t.options.end(), "-t") != t.options.end();
  EXPECT_EQ(info.organisation, tiles ? host::TiffOrganisation::Tiles : host::TiffOrganisation::OneStrip);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiledPeer, testing::ValuesIn(kTiled),
                         [](const testing::TestParamInfo<TiledCase> &i) { return std::string(i.param.name); });

TEST(ReadPeerInfo, TiffCompressionAndResolutionComeFromTheFile) {
  const std::string in = rendertest::scratch("info.pbm");
  const std::string out = rendertest::scratch("info.tif");
  ASSERT_TRUE(rendertest::writeNetpbm(in, rendertest::referenceBits()));
  // The density and its unit are stored as tags in the TIFF and do not alter the pixels.
  ASSERT_TRUE(rendertest::runTool({kConvert, in, "-density", "300", "-units", "PixelsPerInch", "-compress", "Group4",
                                   "tif:" + out}));
  host::PixelBuffer buffer;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile(out, &buffer, &info, &error)) << error;
  // 4 is the TIFF code for Group 4, matching the compression asked of the tool.
  EXPECT_EQ(info.tiffCompression, 4);
  EXPECT_DOUBLE_EQ(buffer.xResolution(), 300);
  EXPECT_EQ(buffer.resolutionUnit(), host::ResolutionUnit::Inch);
}

} // namespace
