// What the fuzz targets of our own small image codecs share: arbitrary bytes
// read as one codec's file under a small pixel limit, and a picture that
// reads written back by the same codec.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/render/imagecodecs.h"

namespace codecfuzz {

using Reader = bool (*)(FILE *, const host::ImageReadLimits &, host::PixelBuffer *, std::string *);
using Writer = bool (*)(FILE *, const host::PixelBuffer &, std::string *);

inline int readAndWrite(const uint8_t *data, size_t size, Reader read, Writer write) {
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!in) return 0;
  host::PixelBuffer buffer;
  host::ImageReadLimits limits;
  limits.maxPixels = uint64_t(1) << 20;
  std::string reason;
  const bool readOk = read(in, limits, &buffer, &reason);
  std::fclose(in);
  if (!readOk) return 0;
  FILE *out = std::fopen("/dev/null", "wb");
  if (!out) return 0;
  write(out, buffer, &reason);
  std::fclose(out);
  return 0;
}

} // namespace codecfuzz
