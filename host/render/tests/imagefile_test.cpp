// Image files without outside tools: every bi-level format of the raster file
// layer written and read back, and the refusals: sizes a file may not make
// the host allocate, damaged and foreign files, writes that cannot be done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "host/render/imagefile.h"
#include "host/render/tests/netpbm.h"
#include "korvane/rastheap.h"
#include "korvane/rio/rioformat.h"
#include "tests/support/oom_sweep.h"

namespace {

using host::ImageFileKind;
using host::PixelBuffer;
using host::PixelModel;

using rendertest::slurp;
using rendertest::spill;

// Sends reference pictures through the host's image file layer and back, comparing bits, colours,
// resolution and error text. Where a read has to fail, the buffer passed in starts as a small grey
// one filled with 42, so comparing it with a fresh copy shows a partial change. Writes that have
// to fail are aimed at a file with known old contents, which is read again afterwards. The tests
// share one scratch folder and are kept apart by file name alone. The last test repeats bi-level
// reads and writes while heap allocations are made to fail one after another.
PixelBuffer marker() {
  PixelBuffer b;
  b.create(PixelModel::Grey8, 3, 2);
  b.fill(42);
  return b;
}

// Gives the format number the reader should report for a file written as the given one.
// RIO_FMT_IMG2 comes back as RIO_FMT_IMG3 and RIO_FMT_B4 as RIO_FMT_C4; other numbers come back
// unchanged.
int sameHeader(int format) {
  return format == RIO_FMT_IMG2 ? RIO_FMT_IMG3 : format == RIO_FMT_B4 ? RIO_FMT_C4 : format;
}

TEST(BilevelFormats, EveryWritableFormatReadsBackAsWritten) {
  const PixelBuffer bits = rendertest::toBuffer(rendertest::referenceBits());
  std::vector<int> roundTrip;
  // Format numbers start at 1 and RIO_FORMAT_COUNT is itself a format, hence the inclusive bound.
  for (int format = 1; format <= RIO_FORMAT_COUNT; ++format) {
    const std::string file = rendertest::scratch("rt_" + std::to_string(format));
    host::ImageWriteOptions options;
    options.kind = ImageFileKind::Bilevel;
    options.rasterFormat = format;
    std::string error;
    // A format that cannot be written is no failure at this point, but its message has to begin
    // with the path. Calling rfind with position 0 can match only at the start, so a result of 0
    // is a prefix test. The list at the end of the test notices when a format stops being
    // writable.
    if (!host::writeImageFile(bits, file, options, &error)) {
      EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
      continue;
    }
    PixelBuffer back;
    host::ImageFileInfo info;
    // Written but not recognised on reading: the format is left out of roundTrip, and the list at
    // the end decides whether that was expected.
    if (!host::readImageFile(file, &back, &info, &error)) continue;
    // Formats sharing a header read as the first of them, and some pad rows
    // to their own unit: the picture is compared where it was written, and
    // what lies beyond must be clear.
    if (info.kind == ImageFileKind::Bilevel) {
      EXPECT_EQ(info.rasterFormat, sameHeader(format)) << format;
    }
    EXPECT_EQ(back.model(), PixelModel::Bitonal) << format;
    // Padding may make the picture larger but not smaller. If rows of 67 pixels come back as 72,
    // columns 67 to 71 have no counterpart in the reference and must read as clear.
    ASSERT_GE(back.width(), bits.width());
    ASSERT_GE(back.height(), bits.height());
    for (int y = 0; y < back.height(); ++y)
      for (int x = 0; x < back.width(); ++x)
        ASSERT_EQ(back.bit(x, y), x < bits.width() && y < bits.height() && bits.bit(x, y))
            << "format " << format << " at " << x << ", " << y;
    roundTrip.push_back(format);
  }
  // The formats the file layer both writes and detects on reading.
  const std::vector<int> expected{3, 4, 5, 6, 10, 13, 15, 17, 20, 22, 23, 25, 26, 27, 31, 32, 33, 34};
  // The loop runs upwards, so the list is in rising order. A newly supported format fails here
  // just as a lost one does, and the list has to be changed with it.
  EXPECT_EQ(roundTrip, expected);
}

// A PNG chunk with its length and checksum.
std::string chunk(const std::string &type, const std::string &data) {
  std::string out;
  // The length is four bytes, highest first, and counts the data alone: the 13 bytes of an IHDR
  // give 00 00 00 0d. The type and the checksum are not part of it.
  for (int s = 24; s >= 0; s -= 8) out += char((data.size() >> s) & 0xff);
  const std::string body = type + data;
  // The checksum covers the type as well as the data, but not the length, so both are joined
  // first.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(body.data()), uInt(body.size()));
  out += body;
  for (int s = 24; s >= 0; s -= 8) out += char((crc >> s) & 0xff);
  return out;
}

// A PNG whose header claims the given size, followed by a data chunk too
// short for it.
std::string pngHeader(uint32_t width, uint32_t height) {
  std::string ihdr;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr += char((v >> s) & 0xff);
  // The explicit length of 5 is needed because the literal holds zero bytes; without it the string
  // would end at the first of them and the header would be shorter than the 13 bytes PNG asks for.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  // The signature and checksums are valid, so the claimed size is what the reader has to object
  // to. The data chunk holds a single byte that is no picture.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "x") + chunk("IEND", "");
}

TEST(ImageFileLimits, ASizeFromTheFileIsNeverTrustedForMemory) {
  const std::string png = rendertest::scratch("huge.png");
  // The claim is 2^30 by 2^30, that is 2^60 pixels, from a file of well under a hundred bytes.
  spill(png, pngHeader(1u << 30, 1u << 30));
  PixelBuffer out = marker();
  std::string error;
  EXPECT_FALSE(host::readImageFile(png, &out, nullptr, &error));
  EXPECT_EQ(error.rfind(png + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_EQ(out, marker());

  // A JPEG's frame header patched to 65000 x 65000.
  const std::string jpeg = rendertest::scratch("huge.jpg");
  const std::string small = rendertest::scratch("small.ppm");
  ASSERT_TRUE(rendertest::writeNetpbm(small, rendertest::referenceColour()));
  // The JPEG is made by ImageMagick, so this part of the test needs /usr/bin/convert to be
  // installed.
  ASSERT_TRUE(rendertest::runTool({"/usr/bin/convert", small, "jpg:" + jpeg}));
  std::string bytes = slurp(jpeg);
  // FF C0 marks a baseline frame header. After the marker come two bytes of length and one of
  // sample precision, which puts the height at offsets 5 and 6 and the width at 7 and 8.
  const size_t sof = bytes.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // Both sizes are stored high byte first: 0xfd is 253 and 0xe8 is 232, and 253 * 256 + 232 =
  // 65000.
  bytes[sof + 5] = bytes[sof + 7] = char(0xfd);
  bytes[sof + 6] = bytes[sof + 8] = char(0xe8);
  spill(jpeg, bytes);
  EXPECT_FALSE(host::readImageFile(jpeg, &out, nullptr, &error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;

  // The caller's pixel limit holds for every kind.
  const std::string tif = rendertest::scratch("limit.tif");
  ASSERT_TRUE(host::writeImageFile(rendertest::toBuffer(rendertest::referenceColour()), tif,
                                   {ImageFileKind::Tiff}, &error))
      << error;
  host::ImageReadLimits limits;
  // The reference has 67 * 41 = 2747 pixels. A limit of 2746 must refuse it and a limit of 2747
  // must let it through, so the limit itself is still allowed.
  limits.maxPixels = 67 * 41 - 1;
  EXPECT_FALSE(host::readImageFile(tif, &out, nullptr, &error, limits));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  limits.maxPixels = 67 * 41;
  EXPECT_TRUE(host::readImageFile(tif, &out, nullptr, &error, limits)) << error;
}

TEST(ImageFileErrors, DamagedAndForeignFilesAreRefusedNamingTheFile) {
  std::string error;
  const std::string png = rendertest::scratch("whole.png");
  ASSERT_TRUE(host::writeImageFile(rendertest::toBuffer(rendertest::referenceColour()), png, {}, &error));
  const std::string cut = rendertest::scratch("cut.png");
  // The first 200 bytes keep the PNG signature, so the copy is still taken for a PNG and has to
  // fail as damaged rather than as foreign.
  spill(cut, slurp(png).substr(0, 200));
  const std::string text = rendertest::scratch("notes.txt");
  spill(text, "these are not pixels\n");
  const std::string empty = rendertest::scratch("empty_file.png");
  spill(empty, "");
  const std::string tifCut = rendertest::scratch("cut.tif");
  const std::string tif = rendertest::scratch("whole.tif");
  host::ImageWriteOptions lzw;
  lzw.kind = ImageFileKind::Tiff;
  // 5 is the TIFF code for LZW.
  lzw.tiffCompression = 5;
  ASSERT_TRUE(host::writeImageFile(rendertest::toBuffer(rendertest::referenceColour()), tif, lzw, &error));
  spill(tifCut, slurp(tif).substr(0, 300));
  // A bi-level page whose header claims 60001 rows and holds 41.
  const std::string claims = rendertest::scratch("claims.pcx");
  host::ImageWriteOptions pcx;
  pcx.kind = ImageFileKind::Bilevel;
  pcx.rasterFormat = RIO_FMT_PCX;
  ASSERT_TRUE(host::writeImageFile(rendertest::toBuffer(rendertest::referenceBits()), claims, pcx, &error));
  std::string header = slurp(claims);
  // A PCX header holds the index of the last row at offsets 10 and 11, low byte first. 0xea60 is
  // 60000, and counting from row 0 that makes 60001 rows.
  header[10] = char(0x60), header[11] = char(0xea);
  spill(claims, header);
  // A pipe with no writer: opening it to read would wait for ever.
  const std::string fifo = rendertest::scratch("pipe.png");
  // A pipe left by an earlier run would make mkfifo fail, since it does not replace an existing
  // name.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char *says;
  } cases[] = {
      {cut, "bad PNG data"},
      {text, "not an image file"},
      {empty, "empty"},
      {tifCut, ""},
      {rendertest::scratch("missing.png"), "No such file"},
      {rendertest::scratch(""), "not a regular file"},
      {fifo, "not a regular file"},
      {claims, "EOF"},
  };
  for (const auto &c : cases) {
    // A fresh buffer for each case, so a change made by one file cannot show up as the failure of
    // the next.
    PixelBuffer out = marker();
    EXPECT_FALSE(host::readImageFile(c.path, &out, nullptr, &error)) << c.path;
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(out, marker());
  }
}

TEST(ImageFileWrite, ARefusedWriteLeavesTheTargetAsItWas) {
  const std::string target = rendertest::scratch("kept.tif");
  spill(target, "old contents");
  const PixelBuffer grey = rendertest::toBuffer(rendertest::referenceGrey());
  std::string error;
  host::ImageWriteOptions g4;
  g4.kind = ImageFileKind::Tiff;
  // 4 is the TIFF code for Group 4, which codes black and white only; a grey picture cannot be
  // stored with it.
  g4.tiffCompression = 4;
  EXPECT_FALSE(host::writeImageFile(grey, target, g4, &error));
  EXPECT_NE(error.find("bitonal"), std::string::npos) << error;
  host::ImageWriteOptions cals;
  cals.kind = ImageFileKind::Bilevel;
  cals.rasterFormat = RIO_FMT_CALS;
  EXPECT_FALSE(host::writeImageFile(grey, target, cals, &error));
  EXPECT_EQ(error.rfind(target + ": ", 0), 0u) << error;
  // This call passes the bitonal reference, so the refusal has to come from the format number and
  // not from the picture's model.
  cals.rasterFormat = 99;
  EXPECT_FALSE(host::writeImageFile(rendertest::toBuffer(rendertest::referenceBits()), target, cals, &error));
  EXPECT_FALSE(host::writeImageFile(PixelBuffer(), target, {}, &error));
  // One check after all four refused writes is enough: a change made by an earlier one would still
  // show here.
  EXPECT_EQ(slurp(target), "old contents");
}

TEST(ImageFileWrite, PngKeepsResolutionAndPaletteTransparency) {
  PixelBuffer b;
  ASSERT_EQ(b.create(PixelModel::Palette8, 4, 3), host::PixelStatus::Ok);
  // Entry 0 is opaque red and entry 1 fully transparent blue, so losing the alpha values of the
  // palette would change the colour read at (2, 1).
  b.setPalette({{255, 0, 0, 255}, {0, 0, 255, 0}});
  b.row(1)[2] = 1;
  // The two axes differ so that a swap would be noticed. PNG stores whole pixels per metre: 40 and
  // 20 per centimetre become 4000 and 2000 without rounding, which is what lets the test compare
  // exactly.
  b.setResolution(40, 20, host::ResolutionUnit::Centimetre);
  const std::string file = rendertest::scratch("palette.png");
  std::string error;
  ASSERT_TRUE(host::writeImageFile(b, file, {}, &error)) << error;
  PixelBuffer back;
  ASSERT_TRUE(host::readImageFile(file, &back, nullptr, &error)) << error;
  EXPECT_EQ(back.model(), PixelModel::Palette8);
  EXPECT_EQ(back.colour(2, 1), (host::Rgba{0, 0, 255, 0}));
  EXPECT_EQ(back.colour(0, 0), (host::Rgba{255, 0, 0, 255}));
  EXPECT_DOUBLE_EQ(back.xResolution(), 40);
  EXPECT_DOUBLE_EQ(back.yResolution(), 20);
  EXPECT_EQ(back.resolutionUnit(), host::ResolutionUnit::Centimetre);
}

} // namespace

namespace {

// What one run under failing allocations leaves behind, carried from the lambda that does the work
// to the one that checks it. Reads fill out, writes fill target, and both fill ok and error.
struct Attempt {
  bool ok;
  std::string error;
  PixelBuffer out;
  std::string target;
};

// Bi-level reading and writing take their working memory from the toolkit's
// heap: each of those allocations failing in turn leaves the buffer or the
// target file as it was, with a message.
TEST(ImageFileMemory, EveryFailedAllocationOfTheFileLayerIsReported) {
  const PixelBuffer bits = rendertest::toBuffer(rendertest::referenceBits());
  for (const int format : {int(RIO_FMT_CALS), int(RIO_FMT_PCX), int(RIO_FMT_G4), int(RIO_FMT_RLC)}) {
    SCOPED_TRACE("format " + std::to_string(format));
    const std::string source = rendertest::scratch("oom_source_" + std::to_string(format));
    host::ImageWriteOptions options;
    options.kind = ImageFileKind::Bilevel;
    options.rasterFormat = format;
    std::string error;
    // The source is written before any allocation is made to fail, so the reads below start from a
    // sound file.
    ASSERT_TRUE(host::writeImageFile(bits, source, options, &error)) << error;
    testsupport::failEachAllocation(
        [&] {
          Attempt a;
          // The marker is set anew for each attempt, as a successful read replaces it.
          a.out = marker();
          a.ok = host::readImageFile(source, &a.out, nullptr, &a.error);
          return a;
        },
        [&](const Attempt &a) {
          EXPECT_FALSE(a.ok);
          EXPECT_EQ(a.error.rfind(source + ": ", 0), 0u) << a.error;
          EXPECT_EQ(a.out, marker());
        });
    const std::string target = rendertest::scratch("oom_target_" + std::to_string(format));
    spill(target, "old contents");
    testsupport::failEachAllocation(
        [&] {
          Attempt a;
          a.ok = host::writeImageFile(bits, target, options, &a.error);
          // The contents are taken before the line below can restore them, so the check sees what
          // the write itself left.
          a.target = slurp(target);
          // A write that succeeds replaces the target. The old contents are put back so that a
          // further attempt again starts from them.
          if (a.ok) spill(target, "old contents");
          return a;
        },
        [&](const Attempt &a) {
          EXPECT_FALSE(a.ok);
          EXPECT_EQ(a.error.rfind(target + ": ", 0), 0u) << a.error;
          EXPECT_EQ(a.target, "old contents");
        });
  }
}

} // namespace
