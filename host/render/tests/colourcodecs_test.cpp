// BMP, TGA, PCX and JPEG files without outside tools: every picture model
// written and read back, sizes from a file refused before memory is taken,
// damaged files refused, and each allocation failing in turn leaving the
// buffer and the target file as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/render/codecbytes.h"
#include "host/render/imagefile.h"
#include "host/render/tests/netpbm.h"
#include "tests/support/failing_new.h"

namespace {

using host::ImageFileKind;
using host::PixelBuffer;
using host::PixelModel;

using rendertest::slurp;
using rendertest::spill;

// Gives the same picture each time for a given model. The tests rely on this when they call it
// again to check that a buffer was left alone.
PixelBuffer pictureOf(PixelModel model) {
  if (model == PixelModel::Bitonal) return rendertest::toBuffer(rendertest::referenceBits());
  if (model == PixelModel::Grey8) return rendertest::toBuffer(rendertest::referenceGrey());
  const PixelBuffer rgb = rendertest::toBuffer(rendertest::referenceColour());
  PixelBuffer b;
  b.create(model, rgb.width(), rgb.height());
  if (model == PixelModel::Rgb24) return rgb;
  if (model == PixelModel::Palette8) {
    // Four distinct colours, with indices that stay between 0 and 3. At x = 8, y = 3 the index is
    // (2 + 1) % 4 = 3, the grey entry.
    b.setPalette({{200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}, {90, 90, 90, 255}});
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) b.row(y)[x] = uint8_t((x / 4 + y / 3) % 4);
    return b;
  }
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::copy(rgb.row(y) + 3 * x, rgb.row(y) + 3 * x + 3, b.row(y) + 4 * x);
      // Alpha changes from pixel to pixel and wraps at 256, so x = 40, y = 0 gives 280 - 256 = 24.
      // A codec that drops alpha or fills in a constant is caught.
      b.row(y)[4 * x + 3] = uint8_t(x * 7 + y);
    }
  return b;
}

struct RoundTrip {
  ImageFileKind kind;
  // The model read back may differ from the one written where the format or its reader has no
  // equal, such as a bitonal picture stored as JPEG and returned as grey.
  PixelModel model, readAs;
  int tolerance; // JPEG is lossy: its mean difference, not its largest
};

// The names become parts of scratch file names. The damaged-file test cuts three letters out of
// such a name to find the kind again.
const char *kindName(ImageFileKind k) {
  switch (k) {
  case ImageFileKind::Bmp: return "bmp";
  case ImageFileKind::Tga: return "tga";
  case ImageFileKind::Pcx: return "pcx";
  default: return "jpg";
  }
}

// Largest channel difference, alpha included when both are RGBA; or the
// mean difference of a channel.
int difference(const PixelBuffer &a, const PixelBuffer &b, bool mean = false) {
  // A size mismatch returns a number above every tolerance in use, and returning early keeps the
  // loop from reading outside the smaller picture.
  if (a.width() != b.width() || a.height() != b.height()) return 999;
  int worst = 0;
  long total = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const host::Rgba p = a.colour(x, y), q = b.colour(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      total += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      // Alpha counts only when both sides have it, so an RGBA picture read back as RGB is judged
      // by its colours. It enters the largest difference but not the mean.
      if (a.model() == PixelModel::Rgba32 && b.model() == PixelModel::Rgba32)
        worst = std::max(worst, std::abs(p.a - q.a));
    }
  // The division by three channels times the pixel count drops the fraction: a total of 500 over
  // 10 by 10 pixels is 500 / 300, reported as 1.
  return mean ? int(total / (3L * a.width() * a.height())) : worst;
}

TEST(ColourCodecs, EveryModelReadsBackAsWritten) {
  using M = PixelModel;
  const RoundTrip cases[] = {
      {ImageFileKind::Bmp, M::Bitonal, M::Bitonal, 0}, {ImageFileKind::Bmp, M::Grey8, M::Grey8, 0},
      {ImageFileKind::Bmp, M::Palette8, M::Palette8, 0}, {ImageFileKind::Bmp, M::Rgb24, M::Rgb24, 0},
      {ImageFileKind::Bmp, M::Rgba32, M::Rgb24, 0},     {ImageFileKind::Tga, M::Bitonal, M::Bitonal, 0},
      {ImageFileKind::Tga, M::Grey8, M::Grey8, 0},      {ImageFileKind::Tga, M::Palette8, M::Palette8, 0},
      {ImageFileKind::Tga, M::Rgb24, M::Rgb24, 0},      {ImageFileKind::Tga, M::Rgba32, M::Rgba32, 0},
      {ImageFileKind::Pcx, M::Bitonal, M::Bitonal, 0},  {ImageFileKind::Pcx, M::Grey8, M::Grey8, 0},
      {ImageFileKind::Pcx, M::Palette8, M::Palette8, 0}, {ImageFileKind::Pcx, M::Rgb24, M::Rgb24, 0},
      {ImageFileKind::Pcx, M::Rgba32, M::Rgb24, 0},     {ImageFileKind::Jpeg, M::Bitonal, M::Grey8, 8},
      {ImageFileKind::Jpeg, M::Grey8, M::Grey8, 2},     {ImageFileKind::Jpeg, M::Rgb24, M::Rgb24, 6},
  };
  for (const RoundTrip &c : cases) {
    const std::string name = std::string(kindName(c.kind)) + "_" + std::to_string(int(c.model));
    SCOPED_TRACE(name);
    PixelBuffer written = pictureOf(c.model);
    // Different values across and down, so a codec that swaps the two axes or stores one of them
    // twice fails the checks below.
    written.setResolution(300, 150, host::ResolutionUnit::Inch);
    const std::string file = rendertest::scratch("cc_" + name);
    std::string error;
    ASSERT_TRUE(host::writeImageFile(written, file, {c.kind}, &error)) << error;
    PixelBuffer back;
    host::ImageFileInfo info;
    ASSERT_TRUE(host::readImageFile(file, &back, &info, &error)) << error;
    EXPECT_EQ(back.model(), c.readAs);
    // A bitonal PCX is reported under the bilevel kind, not as PCX; all other pairs report the
    // kind they were written as.
    EXPECT_EQ(info.kind, c.kind == ImageFileKind::Pcx && c.model == M::Bitonal ? ImageFileKind::Bilevel : c.kind);
    EXPECT_LE(difference(written, back, c.kind == ImageFileKind::Jpeg), c.tolerance);
    if (c.kind != ImageFileKind::Tga) {
      // Targa keeps no resolution; the others keep it to the unit they store.
      EXPECT_NEAR(host::codec::dotsPerInch(back, true), 300, 0.1);
      EXPECT_NEAR(host::codec::dotsPerInch(back, false), 150, 0.1);
    }
  }
}

TEST(ImageFileProbe, TellsWhatAReadTellsWithoutThePixels) {
  // A bitonal picture is used because the tiled TIFF, the bilevel file and the colour formats can
  // all be written from it.
  const host::PixelBuffer bits = pictureOf(PixelModel::Bitonal);
  host::ImageWriteOptions tiles{ImageFileKind::Tiff};
  tiles.tiffCompression = 4;
  tiles.organisation = host::TiffOrganisation::Tiles;
  host::ImageWriteOptions cals{ImageFileKind::Bilevel};
  cals.rasterFormat = 6;
  const host::ImageWriteOptions cases[] = {tiles, cals, {ImageFileKind::Pcx}, {ImageFileKind::Bmp},
                                           {ImageFileKind::Tga}, {ImageFileKind::Png}, {ImageFileKind::Jpeg}};
  int n = 0;
  for (const host::ImageWriteOptions &options : cases) {
    const std::string file = rendertest::scratch("probe_" + std::to_string(n++));
    std::string error;
    ASSERT_TRUE(host::writeImageFile(bits, file, options, &error)) << error;
    // The full read supplies the expected answers, so the probe is held to agree with the reader
    // and not with values listed here.
    host::ImageFileInfo read, probed;
    PixelBuffer out;
    ASSERT_TRUE(host::readImageFile(file, &out, &read, &error)) << error;
    ASSERT_TRUE(host::probeImageFile(file, &probed, &error)) << error;
    EXPECT_EQ(probed.kind, read.kind) << file;
    EXPECT_EQ(probed.rasterFormat, read.rasterFormat) << file;
    EXPECT_EQ(probed.tiffCompression, read.tiffCompression) << file;
    EXPECT_EQ(probed.organisation, read.organisation) << file;
  }
  host::ImageFileInfo info;
  std::string error;
  EXPECT_FALSE(host::probeImageFile(rendertest::scratch("probe_missing"), &info, &error));
  // Finding the text at position 0 makes this a prefix test: the message has to open with the
  // file's path. The other error checks in these tests use the same form.
  EXPECT_EQ(error.rfind(rendertest::scratch("probe_missing") + ": ", 0), 0u) << error;
}

// A minimal header of each format claiming a picture of width x height.
std::string bmpClaiming(int32_t width, int32_t height) {
  // The pixel offset 54 is the 14-byte file header plus the 40-byte info header. Width and height
  // are stored as signed 32-bit values, and a negative height means that rows run from the top
  // down.
  uint8_t h[54] = {'B', 'M'};
  put32le(h + 10, 54);
  put32le(h + 14, 40);
  put32le(h + 18, uint32_t(width));
  put32le(h + 22, uint32_t(height));
  put16le(h + 26, 1);
  put16le(h + 28, 24);
  // The length is passed explicitly because the header is full of zero bytes, at which a plain C
  // string would end. The five bytes after it stand where the claimed pixels should be.
  return std::string(reinterpret_cast<char *>(h), sizeof h) + "short";
}
std::string tgaClaiming(int width, int height) {
  // Targa sizes are 16-bit fields, so 65535 is the largest side that can be claimed.
  uint8_t h[18] = {0, 0, 2};
  put16le(h + 12, uint32_t(width));
  put16le(h + 14, uint32_t(height));
  h[16] = 24;
  return std::string(reinterpret_cast<char *>(h), sizeof h) + "short";
}
std::string pcxClaiming(int width, int height) {
  uint8_t h[128] = {0x0a, 5, 1, 8};
  // PCX stores the last column and row, not the size: a width of 65534 is written as 65533.
  put16le(h + 8, uint32_t(width - 1));
  put16le(h + 10, uint32_t(height - 1));
  h[65] = 3;
  // Bytes per line are rounded up to an even number, so 5 becomes 6. At 65535 the rounding would
  // give 65536 and overflow the 16-bit field, while 65534 is even and stays.
  put16le(h + 66, uint32_t(width + (width & 1)));
  return std::string(reinterpret_cast<char *>(h), sizeof h) + "short";
}

TEST(ColourCodecs, DeclaredSizesAreCheckedBeforeMemoryIsTaken) {
  // The claimed products also probe the arithmetic: 2^20 by 2^20 is 2^40, which is zero when cut
  // to 32 bits, and 60000 by 60000 is 3.6 billion, beyond a signed 32-bit number.
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"huge.bmp", bmpClaiming(1 << 20, 1 << 20)},
      {"huge_topdown.bmp", bmpClaiming(60000, -60000)},
      {"huge.tga", tgaClaiming(65535, 65535)},
      {"huge.pcx", pcxClaiming(65534, 65534)},
  };
  host::ImageReadLimits limits;
  // About 16.8 million pixels, well under the smallest claim in the table.
  limits.maxPixels = uint64_t(1) << 24;
  for (const auto &c : cases) {
    const std::string file = rendertest::scratch(c.name);
    spill(file, c.bytes);
    PixelBuffer out;
    std::string error;
    // Only the growth of the counter during the read matters, since earlier work has already added
    // to it.
    const unsigned long long before = testsupport::bytesAsked.load();
    EXPECT_FALSE(host::readImageFile(file, &out, nullptr, &error, limits)) << c.name;
    // The reason has to be the size. These files are also far too short, and a complaint about
    // missing data would mean the size check came too late.
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    // Allows a megabyte for buffers and messages, while even the smallest of these pictures would
    // need over 10 gigabytes at three bytes a pixel.
    EXPECT_LT(testsupport::bytesAsked.load() - before, 1u << 20) << c.name;
  }
}

TEST(ColourCodecs, DamagedFilesAreRefusedAndTheBufferKept) {
  std::string error;
  // Each name holds its own test case: in "cc_bmp_3" the three letters from position 3 give the
  // format and the last digit is the number of the PixelModel. Reordering that enum changes which
  // models are tested.
  const std::string sources[] = {"cc_bmp_3", "cc_tga_3", "cc_pcx_3", "cc_bmp_0", "cc_pcx_2"};
  for (const std::string &name : sources) {
    const std::string whole = rendertest::scratch(name);
    const std::string kind = name.substr(3, 3);
    const ImageFileKind k = kind == "bmp" ? ImageFileKind::Bmp : kind == "tga" ? ImageFileKind::Tga : ImageFileKind::Pcx;
    // Writes the source anew, so this test does not depend on the round-trip test having run
    // first.
    ASSERT_TRUE(host::writeImageFile(pictureOf(PixelModel(name.back() - '0')), whole, {k}, &error)) << error;
    const std::string cut = whole + "_cut";
    // 300 bytes reach past the fixed headers of all three formats (54, 18 and 128 bytes), so the
    // reader accepts the header and meets the damage in what follows.
    spill(cut, slurp(whole).substr(0, 300));
    PixelBuffer out = pictureOf(PixelModel::Grey8);
    EXPECT_FALSE(host::readImageFile(cut, &out, nullptr, &error)) << name;
    EXPECT_EQ(error.rfind(cut + ": ", 0), 0u) << error;
    EXPECT_EQ(out, pictureOf(PixelModel::Grey8));
  }
}

struct Attempt {
  bool ok = false;
  std::string error, target;
  PixelBuffer out;
};

// Runs the attempt with its nth allocation failing, for n = 0, 1 ... until
// one goes through; check judges each failed one.
template <class Run, class Check> void failEachAllocation(Run run, Check check) {
  long steps = 0;
  for (long n = 0;; ++n) {
    Attempt a;
    // Filled before the countdown is set, so that building the picture does not use up the
    // allowance meant for the call under test.
    a.out = pictureOf(PixelModel::Grey8);
    testsupport::allocationsLeft = n;
    a.ok = run(&a);
    // A count below zero shows that the call asked for more than its n allocations, so one was
    // refused. With n = 0 that is the very first.
    const bool failed = testsupport::allocationsLeft.load() < 0;
    // Must come before the checks, because traces, messages and comparisons allocate memory too.
    testsupport::allocationsLeft = -1;
    if (!failed) break;
    SCOPED_TRACE("allocation " + std::to_string(n + 1));
    check(a);
    ++steps;
  }
  // Without at least one failed allocation the loop would pass having tested nothing.
  EXPECT_GT(steps, 0);
}

TEST(ColourCodecs, EveryFailedAllocationLeavesBufferAndFileAsTheyWere) {
  for (const ImageFileKind kind : {ImageFileKind::Bmp, ImageFileKind::Tga, ImageFileKind::Pcx, ImageFileKind::Jpeg}) {
    for (const PixelModel model : {PixelModel::Bitonal, PixelModel::Palette8, PixelModel::Rgb24}) {
      SCOPED_TRACE(std::string(kindName(kind)) + " model " + std::to_string(int(model)));
      const PixelBuffer picture = pictureOf(model);
      // Named by format alone, so each model overwrites the last one's source; it is written in
      // full before any allocation is made to fail.
      const std::string source = rendertest::scratch(std::string("oomcc_") + kindName(kind));
      std::string error;
      ASSERT_TRUE(host::writeImageFile(picture, source, {kind}, &error)) << error;
      const std::string target = source + "_target";
      spill(target, "old contents");
      // Has to be the same picture that failEachAllocation puts into each attempt's buffer, since
      // the comparison after a failed read rests on it.
      const PixelBuffer kept = pictureOf(PixelModel::Grey8);
      failEachAllocation([&](Attempt *a) { return host::readImageFile(source, &a->out, nullptr, &a->error); },
                         [&](const Attempt &a) {
                           // Reading is stricter than writing below: here no refused allocation
                           // may be passed over, and each must end in an error with the buffer
                           // unchanged.
                           EXPECT_FALSE(a.ok);
                           EXPECT_EQ(a.error.rfind(source + ": ", 0), 0u) << a.error;
                           EXPECT_TRUE(a.out == kept);
                         });
      failEachAllocation([&](Attempt *a) { return host::writeImageFile(picture, target, {kind}, &a->error); },
                         [&](const Attempt &a) {
                           // A missing stream buffer only slows the write down.
                           if (a.ok) {
                             // The successful write has replaced the target, so the old contents
                             // are put back for the next attempt to be judged against.
                             spill(target, "old contents");
                             return;
                           }
                           EXPECT_EQ(a.error.rfind(target + ": ", 0), 0u) << a.error;
                           // The old contents must still be there in full, which rules out writing
                           // into the target before the new file is complete.
                           EXPECT_TRUE(slurp(target) == "old contents");
                         });
    }
  }
}

} // namespace
