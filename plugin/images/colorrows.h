// One row of any picture as colour words (red in byte 0, alpha in byte 3),
// the form in which the colour tools count, quantize and map pixels.
#pragma once

#include <cstdint>

#include "host/db/pixels.h"

// Bitonal set pixels black and clear ones white; grey, RGB and palette
// opaque unless the palette says otherwise; a palette index past the end
// black. out holds the picture's width.
void ReadColourRow(const host::PixelBuffer &pixels, int y, uint32_t *out);

inline uint32_t ColourWord(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return r | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
