// Rows of every pixel model read as colour words, a whole row per call so the
// hot loops of counting and reduction stay free of per-pixel dispatch.
#include "plugin/images/colorrows.h"

#include <array>

void ReadColourRow(const host::PixelBuffer &pixels, int y, uint32_t *out) {
  const uint8_t *row = pixels.row(y);
  const int w = pixels.width();
  switch (pixels.model()) {
  case host::PixelModel::Bitonal:
    for (int x = 0; x < w; ++x)
      out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? ColourWord(0, 0, 0, 255) : ColourWord(255, 255, 255, 255);
    break;
  case host::PixelModel::Grey8:
    for (int x = 0; x < w; ++x) out[x] = ColourWord(row[x], row[x], row[x], 255);
    break;
  case host::PixelModel::Palette8: {
    std::array<uint32_t, 256> words;
    words.fill(ColourWord(0, 0, 0, 255));
    const auto &palette = pixels.palette();
    for (size_t i = 0; i < palette.size() && i < words.size(); ++i)
      words[i] = ColourWord(palette[i].r, palette[i].g, palette[i].b, palette[i].a);
    for (int x = 0; x < w; ++x) out[x] = words[row[x]];
    break;
  }
  case host::PixelModel::Rgb24:
    for (int x = 0; x < w; ++x, row += 3) out[x] = ColourWord(row[0], row[1], row[2], 255);
    break;
  case host::PixelModel::Rgba32:
    for (int x = 0; x < w; ++x, row += 4) out[x] = ColourWord(row[0], row[1], row[2], row[3]);
    break;
  }
}
