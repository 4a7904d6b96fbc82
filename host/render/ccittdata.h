// Bare CCITT coded pages, as PDF files carry them (no file format around
// the data): a bitonal buffer coded as Group 4 for an export, and Group 4 or
// one-dimensional Group 3 data decoded into a bitonal buffer for an import.
// Both go through the raster file layer's own codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/db/pixels.h"
#include "host/render/imagefile.h"

namespace host {

// How a page was coded, with the meaning of the PDF filter's parameters.
struct CcittLayout {
  int columns = 1728;
  int rows = 0;           // the picture's height
  int k = 0;              // < 0 Group 4, 0 one-dimensional Group 3, > 0 mixed (not read)
  bool byteAlign = false; // each row starts on a byte boundary
  bool endOfLine = false; // rows are preceded by EOL codes
};

// The buffer's rows coded as Group 4 with the end-of-page code; set pixels
// are the black runs. False with a reason when memory is short or the
// buffer is not bitonal.
bool encodeG4(const PixelBuffer &bitonal, std::vector<uint8_t> *out, std::string *reason);

// Decodes rows of layout.columns pixels, black runs as set pixels, into
// *out (replaced only on success). Data that ends before layout.rows rows
// leaves the rest clear; coding errors after the first row keep the rows
// decoded before them. False with a reason when the size passes the limits,
// the layout is one not read here, or not even one row decodes.
bool decodeCcitt(const uint8_t *data, size_t size, const CcittLayout &layout, const ImageReadLimits &limits,
                 PixelBuffer *out, std::string *reason);

} // namespace host
