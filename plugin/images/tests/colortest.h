// Test support for the colour tools: colour pictures of known colours
// written as PNG files and attached, and the pixels a definition holds.
#pragma once

#include "plugin/images/tests/imagetest.h"

#include <set>
#include <string>

#include "plugin/images/imagecommands.h"

namespace colortest {

// A picture of the model, each pixel coloured by paint(x, y).
template <class Paint>
host::PixelBuffer picture(host::PixelModel model, int width, int height, Paint paint) {
  host::PixelBuffer b;
  EXPECT_EQ(b.create(model, width, height), host::PixelStatus::Ok);
  for (int y = 0; y < height; ++y) {
    uint8_t *row = b.row(y);
    for (int x = 0; x < width; ++x) {
      const host::Rgba c = paint(x, y);
      switch (model) {
      case host::PixelModel::Rgb24: row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b; break;
      case host::PixelModel::Rgba32:
        row[4 * x] = c.r, row[4 * x + 1] = c.g, row[4 * x + 2] = c.b, row[4 * x + 3] = c.a;
        break;
      default: row[x] = c.r; break; // grey level or palette index
      }
    }
  }
  return b;
}

// Writes the picture as a PNG in the folder and attaches it.
inline host::ObjectId attach(imagetest::Session &s, const std::filesystem::path &dir, const std::string &name,
                             const host::PixelBuffer &pixels) {
  const std::string path = (dir / name).string();
  std::string error;
  EXPECT_TRUE(host::writeImageFile(pixels, path, host::ImageWriteOptions{}, &error)) << error;
  return imagetest::attachAt(s, path, 0);
}

inline host::ObjectId defOf(host::ObjectId imageId) {
  host::ObjectId defId;
  EXPECT_EQ(GetImageDefId(imageId, &defId), 1);
  return defId;
}

inline std::shared_ptr<host::PixelBuffer> pixelsOf(imagetest::Session &s, host::ObjectId imageId) {
  auto def = s.db().open<host::ImageDef>(defOf(imageId), host::OpenMode::ForRead);
  return def ? def->pixels() : nullptr;
}

inline bool modifiedOf(imagetest::Session &s, host::ObjectId imageId) {
  auto def = s.db().open<host::ImageDef>(defOf(imageId), host::OpenMode::ForRead);
  return def && def->modified;
}

inline std::set<uint32_t> distinctColours(const host::PixelBuffer &b) {
  std::set<uint32_t> seen;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const host::Rgba c = b.colour(x, y);
      seen.insert(c.r | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16) | (uint32_t(c.a) << 24));
    }
  return seen;
}

} // namespace colortest
