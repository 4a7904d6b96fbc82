// Fuzz target: arbitrary bytes as an image file of any kind the host reads
// (PNG, JPEG, TIFF, BMP, TGA, PCX, the file layer's bi-level formats), read
// into a pixel buffer under a small pixel limit, then written back as PNG
// when it read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/render/imagefile.h"

namespace {

// The input lives in one temporary file per process (the reader takes a
// path), removed when the process ends.
struct ScratchFiles {
  std::string input, output;
  ScratchFiles() {
    char in[] = "/tmp/fuzz_hostimage_XXXXXX";
    const int fd = mkstemp(in);
    if (fd >= 0) close(fd);
    input = in;
    output = input + ".png";
  }
  ~ScratchFiles() {
    std::remove(input.c_str());
    std::remove(output.c_str());
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ScratchFiles files;
  FILE *f = std::fopen(files.input.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  host::PixelBuffer buffer;
  host::ImageFileInfo info;
  host::ImageReadLimits limits;
  limits.maxPixels = uint64_t(1) << 20;
  std::string error;
  if (host::readImageFile(files.input, &buffer, &info, &error, limits))
    host::writeImageFile(buffer, files.output, {}, &error);
  return 0;
}
