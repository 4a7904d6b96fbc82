// The pixel buffer: checked sizes, row layout per model, colours, palette
// and resolution.
#include <gtest/gtest.h>

#include "host/db/pixels.h"

namespace {

using host::PixelBuffer;
using host::PixelModel;
using host::PixelStatus;

struct SizeCase {
  PixelModel model;
  int64_t width, height;
  PixelStatus status;
  // Both sizes are expected to be 0 when the status is a refusal.
  size_t rowBytes, total;
};

TEST(PixelBufferSize, RowsAndTotalsAreCheckedBeforeAnyAllocation) {
  // Bitonal rows are rounded up to whole bytes: 67 pixels take (67 + 7) / 8 = 9 bytes, and 41 rows
  // take 369. In Rgb24 the same row takes 67 * 3 = 201 bytes. Sides of 2^40 would overflow 64 bits
  // if multiplied, so they have to be refused before the product is formed.
  const SizeCase cases[] = {
      {PixelModel::Bitonal, 67, 41, PixelStatus::Ok, 9, 369},
      {PixelModel::Bitonal, 8, 1, PixelStatus::Ok, 1, 1},
      {PixelModel::Grey8, 67, 41, PixelStatus::Ok, 67, 2747},
      {PixelModel::Palette8, 3, 2, PixelStatus::Ok, 3, 6},
      {PixelModel::Rgb24, 67, 41, PixelStatus::Ok, 201, 8241},
      {PixelModel::Rgba32, 67, 41, PixelStatus::Ok, 268, 10988},
      {PixelModel::Rgb24, 0, 41, PixelStatus::BadSize, 0, 0},
      {PixelModel::Rgb24, 41, -1, PixelStatus::BadSize, 0, 0},
      {PixelModel::Bitonal, PixelBuffer::kMaxSide + 1, 1, PixelStatus::BadSize, 0, 0},
      // An A0 page at 1200 dpi fits bitonal but not in colour.
      {PixelModel::Bitonal, 39732, 56196, PixelStatus::Ok, 4967, 279125532},
      {PixelModel::Rgb24, 39732, 56196, PixelStatus::BadSize, 0, 0},
      {PixelModel::Rgba32, PixelBuffer::kMaxSide, PixelBuffer::kMaxSide, PixelStatus::BadSize, 0, 0},
      {PixelModel::Bitonal, int64_t(1) << 40, int64_t(1) << 40, PixelStatus::BadSize, 0, 0},
  };
  for (const SizeCase &c : cases) {
    size_t row = 0, total = 0;
    EXPECT_EQ(PixelBuffer::checkedSize(c.model, c.width, c.height, &row, &total), c.status)
        << c.width << " x " << c.height;
    EXPECT_EQ(row, c.rowBytes);
    EXPECT_EQ(total, c.total);
  }
}

TEST(PixelBufferCreate, ARefusedSizeLeavesTheBufferAsItWas) {
  PixelBuffer b;
  ASSERT_EQ(b.create(PixelModel::Grey8, 5, 4), PixelStatus::Ok);
  // Marks the very last pixel; finding 77 there after each refusal shows that the old storage is
  // still in place.
  b.row(3)[4] = 77;
  EXPECT_EQ(b.create(PixelModel::Rgba32, 1 << 20, 1 << 20), PixelStatus::BadSize);
  EXPECT_EQ(b.create(PixelModel::Rgba32, 0, 3), PixelStatus::BadSize);
  EXPECT_EQ(b.model(), PixelModel::Grey8);
  EXPECT_EQ(b.width(), 5);
  EXPECT_EQ(b.row(3)[4], 77);
  // Two by four grey pixels need 8 bytes, so 7 is one too few.
  std::vector<uint8_t> shortData(7);
  EXPECT_EQ(b.adopt(PixelModel::Grey8, 2, 4, std::move(shortData)), PixelStatus::BadSize);
  EXPECT_EQ(b.row(3)[4], 77);
}

TEST(PixelBufferPixels, EachModelGivesItsColours) {
  PixelBuffer bits;
  ASSERT_EQ(bits.create(PixelModel::Bitonal, 13, 2), PixelStatus::Ok);
  bits.setBit(0, 0, true);
  bits.setBit(12, 1, true);
  // The leftmost pixel is the highest bit of its byte. Pixel 12 is in byte 1 at position 4, and
  // 0x80 >> 4 = 0x08.
  EXPECT_EQ(bits.row(0)[0], 0x80);
  EXPECT_EQ(bits.row(1)[1], 0x08);
  EXPECT_TRUE(bits.bit(12, 1));
  // A set bit is black and a clear one is white.
  EXPECT_EQ(bits.colour(0, 0), (host::Rgba{0, 0, 0, 255}));
  EXPECT_EQ(bits.colour(1, 0), (host::Rgba{255, 255, 255, 255}));
  bits.setBit(0, 0, false);
  EXPECT_FALSE(bits.bit(0, 0));

  PixelBuffer palette;
  ASSERT_EQ(palette.create(PixelModel::Palette8, 3, 1), PixelStatus::Ok);
  EXPECT_EQ(palette.palette().size(), 256u); // a grey ramp to start
  // A palette may have fewer than 256 entries. An index past its end, such as 9 with two entries,
  // reads as opaque black.
  ASSERT_EQ(palette.setPalette({{10, 20, 30, 255}, {1, 2, 3, 0}}), PixelStatus::Ok);
  palette.row(0)[1] = 1;
  palette.row(0)[2] = 9; // past the palette's end
  EXPECT_EQ(palette.colour(0, 0), (host::Rgba{10, 20, 30, 255}));
  EXPECT_EQ(palette.colour(1, 0), (host::Rgba{1, 2, 3, 0}));
  EXPECT_EQ(palette.colour(2, 0), (host::Rgba{0, 0, 0, 255}));
  // One entry more than a byte can index is refused, and the two-colour palette stays.
  EXPECT_EQ(palette.setPalette(std::vector<host::Rgba>(257)), PixelStatus::BadPalette);
  EXPECT_EQ(palette.palette().size(), 2u);

  PixelBuffer rgba;
  ASSERT_EQ(rgba.create(PixelModel::Rgba32, 2, 2), PixelStatus::Ok);
  // At four bytes per pixel, this is the second pixel of the second row, stored as red, green,
  // blue, alpha.
  uint8_t *p = rgba.row(1) + 4;
  p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
  EXPECT_EQ(rgba.colour(1, 1), (host::Rgba{1, 2, 3, 4}));
  PixelBuffer rgb;
  ASSERT_EQ(rgb.create(PixelModel::Rgb24, 2, 2), PixelStatus::Ok);
  rgb.fill(200);
  // The fill value goes into all three channels; a model without alpha reads as opaque.
  EXPECT_EQ(rgb.colour(1, 1), (host::Rgba{200, 200, 200, 255}));
}

TEST(PixelBufferResolution, PixelSizeFollowsTheUnit) {
  PixelBuffer b;
  // A width of 0 means the physical size is not known.
  EXPECT_EQ(b.pixelWidthMm(), 0);
  // An inch is 25.4 mm, so 254 pixels per inch give 0.1 mm and 100 give 0.254 mm. The two
  // directions are kept separately.
  b.setResolution(254, 100, host::ResolutionUnit::Inch);
  EXPECT_DOUBLE_EQ(b.pixelWidthMm(), 0.1);
  EXPECT_DOUBLE_EQ(b.pixelHeightMm(), 0.254);
  b.setResolution(10, 10, host::ResolutionUnit::Centimetre);
  EXPECT_DOUBLE_EQ(b.pixelWidthMm(), 1);
  // Without a unit the numbers give no physical size, even though they are not zero.
  b.setResolution(300, 300, host::ResolutionUnit::None);
  EXPECT_EQ(b.pixelWidthMm(), 0);
  // A negative resolution is stored as 0, the same as unknown.
  b.setResolution(-5, 300, host::ResolutionUnit::Inch);
  EXPECT_EQ(b.xResolution(), 0);
}

} // namespace
