// Fuzz target: arbitrary bytes as a TGA file for our own TGA reader, under a
// small pixel limit; a picture that reads is written back as TGA.
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/render/imagecodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!in) return 0;
  host::PixelBuffer buffer;
  host::ImageReadLimits limits;
  limits.maxPixels = uint64_t(1) << 20;
  std::string reason;
  const bool read = host::codec::readTga(in, limits, &buffer, &reason);
  std::fclose(in);
  if (!read) return 0;
  FILE *out = std::fopen("/dev/null", "wb");
  if (!out) return 0;
  host::codec::writeTga(out, buffer, &reason);
  std::fclose(out);
  return 0;
}
