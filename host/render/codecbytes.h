// Byte-level help shared by the small codecs of our own (BMP, TGA, PCX):
// whole reads and writes (the little-endian fields are the file layer's), and
// the step that turns rows of palette indexes into the buffer model the
// palette calls for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/render/imagecodecs.h"
#include "korvane/rio/fmt_fields.h"

namespace host::codec {

inline bool readExact(FILE *file, void *to, size_t n) { return std::fread(to, 1, n, file) == n; }
inline bool writeExact(FILE *file, const void *from, size_t n) { return std::fwrite(from, 1, n, file) == n; }

// The position of black in a palette of exactly black and white, else -1:
// such files hold a bitonal picture.
int blackOfTwoTone(const std::vector<Rgba> &palette);
// Whether the palette is the 256-step grey ramp, index i being grey i.
bool isGreyRamp(const std::vector<Rgba> &palette);

// Rows of one index byte a pixel (width * height bytes) into *out: Bitonal for
// a black-and-white palette, Grey8 for the grey ramp, Palette8 otherwise.
// False with a reason when memory for the bits cannot be had.
bool adoptIndexed(int width, int height, std::vector<uint8_t> &&indexes, std::vector<Rgba> palette,
                  const ImageReadLimits &limits, PixelBuffer *out, std::string *reason);

// Row y of any buffer as r, g, b triples (width * 3 bytes); alpha is dropped.
void rowAsRgb(const PixelBuffer &buffer, int y, uint8_t *rgb);

// The buffer's resolution in pixels a metre (0 when it has none) and in dots
// an inch (0 when none).
uint32_t pixelsPerMetre(const PixelBuffer &buffer, bool across);
double dotsPerInch(const PixelBuffer &buffer, bool across);

// After the last write: flushed and free of errors, else false with a reason.
bool flushedCleanly(FILE *file, const char *what, std::string *reason);

} // namespace host::codec
