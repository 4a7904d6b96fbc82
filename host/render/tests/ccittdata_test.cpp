// Bare CCITT pages: data that libtiff codes (Group 4, Modified Huffman,
// one-dimensional Group 3) decoded by our codecs, our Group 4 decoded by
// libtiff, and the refusals: sizes past the limits, layouts not read,
// damaged data.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

#include "host/render/ccittdata.h"
#include "host/render/tests/netpbm.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/oom_sweep.h"

namespace {

using host::CcittLayout;
using host::PixelBuffer;

// The picture coded by libtiff as one strip of the compression; the
// strip's bytes.
std::vector<uint8_t> codedByLibtiff(const PixelBuffer &picture, int compression) {
  // The compression number is part of the file name, so the cases of one run do not overwrite each
  // other's files.
  const std::string path = rendertest::scratch("ccitt-" + std::to_string(compression) + ".tif");
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  // Minimum-is-white means a 0 bit is white and a 1 bit black, so the buffer's rows go to libtiff
  // as they are, with no inversion on the way in or out.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // One strip as tall as the picture keeps the coded data in a single piece; with more strips,
  // strip 0 would hold only the first rows.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(picture.height()));
  for (int y = 0; y < picture.height(); ++y)
    TIFFWriteScanline(tif, const_cast<uint8_t *>(picture.row(y)), uint32_t(y), 0);
  // Closing flushes the coded strip and the directory to disk, which the reopening for reading
  // depends on.
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  std::vector<uint8_t> strip(size_t(TIFFGetStrileByteCount(tif, 0)));
  // The raw read returns the coded bytes undecoded, which is the bare CCITT page the decoder under
  // test is given.
  EXPECT_EQ(TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
  TIFFClose(tif);
  return strip;
}

// Group 4 data decoded by libtiff.
PixelBuffer decodedByLibtiff(const std::vector<uint8_t> &coded, int width, int height) {
  const std::string path = rendertest::scratch("ccitt-ours.tif");
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  // The bytes are stored untouched; only the tags set above tell libtiff that they are Group 4 and
  // how many rows and columns to expect.
  TIFFWriteRawStrip(tif, 0, const_cast<uint8_t *>(coded.data()), tmsize_t(coded.size()));
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  PixelBuffer out;
  // libtiff writes each scanline straight into the buffer's row, so the buffer must have its full
  // size before the loop starts.
  out.create(host::PixelModel::Bitonal, width, height);
  for (int y = 0; y < height; ++y) EXPECT_EQ(TIFFReadScanline(tif, out.row(y), uint32_t(y), 0), 1);
  TIFFClose(tif);
  return out;
}

PixelBuffer reference() { return rendertest::toBuffer(rendertest::referenceBits()); }

struct LibtiffCase {
  const char *name;
  int compression;
  // Holds only the coding choices; the test copies it and adds the picture's size before decoding.
  CcittLayout layout; // columns and rows filled from the picture
};

TEST(CcittData, LibtiffCodingsDecodeToThePicture) {
  const PixelBuffer picture = reference();
  // A negative k selects Group 4 and zero the one-dimensional codes. Modified Huffman starts each
  // row on a byte boundary, hence byteAlign, while the Group 3 data has an end-of-line code to
  // mark its rows.
  const LibtiffCase cases[] = {
      {"Group 4", COMPRESSION_CCITTFAX4, {.k = -1}},
      {"Modified Huffman", COMPRESSION_CCITTRLE, {.k = 0, .byteAlign = true}},
      {"Group 3 with EOL codes", COMPRESSION_CCITTFAX3, {.k = 0, .endOfLine = true}},
  };
  for (const LibtiffCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> coded = codedByLibtiff(picture, c.compression);
    CcittLayout layout = c.layout;
    layout.columns = picture.width();
    layout.rows = picture.height();
    PixelBuffer decoded;
    std::string reason;
    ASSERT_TRUE(host::decodeCcitt(coded.data(), coded.size(), layout, {}, &decoded, &reason)) << reason;
    EXPECT_TRUE(decoded == picture);
  }
}

TEST(CcittData, OurGroup4DecodesInLibtiffAndInOurs) {
  const PixelBuffer picture = reference();
  std::vector<uint8_t> coded;
  std::string reason;
  ASSERT_TRUE(host::encodeG4(picture, &coded, &reason)) << reason;
  // libtiff serves as an independent judge: a mistake made alike in our encoder and our decoder
  // would cancel out in the round trip below but shows up here.
  EXPECT_TRUE(decodedByLibtiff(coded, picture.width(), picture.height()) == picture);
  PixelBuffer decoded;
  CcittLayout layout{.columns = picture.width(), .rows = picture.height(), .k = -1};
  ASSERT_TRUE(host::decodeCcitt(coded.data(), coded.size(), layout, {}, &decoded, &reason)) << reason;
  EXPECT_TRUE(decoded == picture);
}

TEST(CcittData, DataEndingEarlyKeepsItsRowsAndLeavesTheRestClear) {
  const PixelBuffer picture = reference();
  std::vector<uint8_t> coded;
  std::string reason;
  ASSERT_TRUE(host::encodeG4(picture, &coded, &reason));
  // Asks for five rows more than were coded, so the data ends while rows are still due. That must
  // count as success, not as damage.
  CcittLayout layout{.columns = picture.width(), .rows = picture.height() + 5, .k = -1};
  PixelBuffer decoded;
  ASSERT_TRUE(host::decodeCcitt(coded.data(), coded.size(), layout, {}, &decoded, &reason)) << reason;
  ASSERT_EQ(decoded.height(), picture.height() + 5);
  // Compares whole row bytes, so any padding bits after the last column have to match as well.
  for (int y = 0; y < picture.height(); ++y)
    EXPECT_TRUE(std::equal(picture.row(y), picture.row(y) + picture.rowBytes(), decoded.row(y))) << y;
  for (int y = picture.height(); y < decoded.height(); ++y)
    for (size_t i = 0; i < decoded.rowBytes(); ++i) EXPECT_EQ(decoded.row(y)[i], 0) << y;
}

TEST(CcittData, RefusesWhatItCannotOrMayNotDecode) {
  // The two fillers differ on purpose. In Group 4 a single 1 bit is a complete code, so the bytes
  // of ones decode well and those cases can fail only for their layout or size; the zero bytes
  // contain no code at all.
  const std::vector<uint8_t> garbage(64, 0x00);
  const std::vector<uint8_t> ones(64, 0xFF);
  struct Refusal {
    const char *name;
    const std::vector<uint8_t> *data;
    CcittLayout layout;
    // The limit of 2^31 pixels is far below the 2^40 that 2^20 by 2^20 asks for, and far above the
    // 1000 pixels of the 100 by 10 cases.
    uint64_t maxPixels;
  } refusals[] = {
      {"mixed 2-D Group 3", &ones, {.columns = 100, .rows = 10, .k = 4}, uint64_t(1) << 31},
      {"byte-aligned Group 4", &ones, {.columns = 100, .rows = 10, .k = -1, .byteAlign = true}, uint64_t(1) << 31},
      {"a size past the limit", &ones, {.columns = 1 << 20, .rows = 1 << 20, .k = -1}, uint64_t(1) << 31},
      {"no size", &ones, {.columns = 0, .rows = 10, .k = -1}, uint64_t(1) << 31},
      {"no valid code", &garbage, {.columns = 100, .rows = 10, .k = -1}, uint64_t(1) << 31},
      {"no data", nullptr, {.columns = 100, .rows = 10, .k = -1}, uint64_t(1) << 31},
  };
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.name);
    // Starts from a real picture and not an empty buffer, so that a refusal which clears or
    // resizes the output is noticed.
    PixelBuffer out = reference();
    const PixelBuffer before = out;
    std::string reason;
    host::ImageReadLimits limits;
    limits.maxPixels = r.maxPixels;
    // The case without data passes a null pointer together with a length of zero.
    EXPECT_FALSE(host::decodeCcitt(r.data ? r.data->data() : nullptr, r.data ? r.data->size() : 0, r.layout, limits,
                                   &out, &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(out == before);
  }
}

} // namespace

namespace {

// Carries one run's result from the step that calls the codec to the step that judges it. Both
// outputs start empty, so an output still empty after a failure shows that nothing was left in it.
struct Attempt {
  bool ok = false;
  std::string reason;
  std::vector<uint8_t> coded;
  PixelBuffer decoded;
};

} // namespace

// Memory running out at each step of the coding and the decoding: the call
// fails with a reason, leaves its output as it was and gives back all it took.
TEST(CcittData, EveryAllocationFailingIsMetWithAFailure) {
  const PixelBuffer picture = reference();
  std::vector<uint8_t> coded;
  std::string reason;
  // Coded before any allocation is made to fail; these bytes are what a successful encoding is
  // compared with and the input for the decoding sweep.
  ASSERT_TRUE(host::encodeG4(picture, &coded, &reason));
  testsupport::ScratchHeap heap;
  testsupport::failEachAllocation(
      [&] {
        Attempt a;
        a.ok = host::encodeG4(picture, &a.coded, &a.reason);
        return a;
      },
      [&](const Attempt &a) {
        // A run that succeeds must give exactly the undisturbed bytes; a run that fails must leave
        // no partial data and must say why.
        if (a.ok) EXPECT_EQ(a.coded, coded);
        else EXPECT_TRUE(a.coded.empty() && !a.reason.empty());
      });
  const CcittLayout layout{.columns = picture.width(), .rows = picture.height(), .k = -1};
  testsupport::failEachAllocation(
      [&] {
        Attempt a;
        a.ok = host::decodeCcitt(coded.data(), coded.size(), layout, {}, &a.decoded, &a.reason);
        return a;
      },
      [&](const Attempt &a) {
        // The same bargain for decoding: the complete picture, or an empty buffer and a reason,
        // with nothing half decoded in between.
        if (a.ok) EXPECT_TRUE(a.decoded == picture);
        else EXPECT_TRUE(a.decoded.empty() && !a.reason.empty());
      });
}
