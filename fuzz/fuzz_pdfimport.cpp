// Fuzz target: arbitrary bytes opened as a PDF by the host's image reader,
// every page's images found and each one decoded (CCITT data by our codecs,
// JPEG data checked by libjpeg, samples through qpdf's filters) under small
// limits; nothing is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/render/pdfimages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  host::PdfReadLimits limits;
  limits.image.maxPixels = uint64_t(1) << 22;
  limits.maxCodedBytes = uint64_t(1) << 22;
  host::PdfImageReader reader;
  std::string error;
  if (!reader.openMemory(data, size, &error, limits)) return 0;
  for (int page = 1; page <= reader.pageCount() && page <= 64; ++page) reader.readPage(page, &error);
  for (int i = 0; i < reader.imageCount() && i < 64; ++i) {
    host::PdfImageData image;
    reader.extract(i, &image, &error);
  }
  return 0;
}
