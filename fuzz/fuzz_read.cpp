// Reads any bytes as a raster file: through detection and through every
// format number of the driver table (so each reader joins as its row is
// filled), row by row to the end of the page, and into a picture through
// ImportTPicture, whose memory follows the rows the file delivers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/tileio.h"
#include "korvane/tpicture.h"

namespace {

FILE* open(std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return fopen("/dev/null", "rb");
  return fmemopen(bytes.data(), bytes.size(), "rb");
}

// Reads the page; true when the open succeeded.
bool readAll(std::vector<uint8_t>& bytes, rioFormatId format) {
  FILE* file = open(bytes);
  if (!file) return false;
  rioStream* stream = rioOpenStream(file, "r");
  rioStatus status = RIO_OK;
  RCB* rcb = stream ? rioOpenRasterRead(stream, format, &status, nullptr) : nullptr;
  if (rcb) {
    while (rioReadRasterSline(rcb)) rioSwapRasterSlines(rcb);
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  if (stream) rioCloseStream(stream);
  fclose(file);
  return rcb != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rastHeap = AllocNamedHeap(0, "fuzz");
  std::vector<uint8_t> bytes(data, data + size);
  for (rioFormatId format = RIO_FORMAT_DETECT; format <= RIO_FORMAT_COUNT; ++format) {
    if (!readAll(bytes, format)) continue;
    FILE* file = open(bytes);
    void* userData = nullptr;
    if (TPicture* picture = ImportTPicture(file, format, nullptr, nullptr, &userData, nullptr))
      FreeTPicture(picture);
    std::free(userData);
    fclose(file);
  }
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  return 0;
}
