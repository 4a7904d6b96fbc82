// Reads any bytes as a raster file: through detection and through every
// format number of the driver table (so each reader joins as its row is
// filled), row by row to the end of the page, and into a picture through
// ImportTPicture when the declared size is one a picture can hold quickly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/tileio.h"
#include "korvane/tpicture.h"

namespace {

// The declared size decides the picture's tile directory before any row is
// read; for readers that take a header's size on trust the import is
// skipped beyond this many tiles (a file may claim any size, and the
// allocator's refusal of absurd ones is tested elsewhere).
constexpr uint64_t kMaxTiles = uint64_t(1) << 16;
// Readers that refuse a row count their data cannot hold are imported up to
// a directory of 128 MB: only a width, which a G4 row of one bit may have
// whatever it is, takes a page beyond it.
constexpr uint64_t kMaxWeighedTiles = uint64_t(1) << 24;

// Readers that refuse a row count their data cannot hold before any memory
// is taken for it.
bool weighsDeclaredSize(rioFormatId format) {
  switch (format) {
    case RIO_FMT_RNL:
    case RIO_FMT_G3:
    case RIO_FMT_G4:
    case RIO_FMT_CALS:
    case RIO_FMT_TIFF:
    case RIO_FMT_OPT:
    case RIO_FMT_AIM:
    case RIO_FMT_TIFF_UNCOMPRESSED:
    case RIO_FMT_TIFF_G3:
    case RIO_FMT_TIFF_TILED:
      return true;
    default:
      return false;
  }
}

FILE* open(std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return fopen("/dev/null", "rb");
  return fmemopen(bytes.data(), bytes.size(), "rb");
}

// Reads the page; answers the declared size and the format read when the
// open succeeded.
bool readAll(std::vector<uint8_t>& bytes, rioFormatId format, uint64_t* tiles,
             rioFormatId* read) {
  FILE* file = open(bytes);
  if (!file) return false;
  rioStream* stream = rioOpenStream(file, "r");
  rioStatus status = RIO_OK;
  RCB* rcb = stream ? rioOpenRasterRead(stream, format, &status, nullptr) : nullptr;
  if (rcb) {
    *tiles = (uint64_t(uint32_t(rcb->rows)) / 32 + 1) * (uint64_t(uint32_t(rcb->columns)) / 32 + 1);
    *read = rcb->readFormat;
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
    uint64_t tiles = 0;
    rioFormatId read = 0;
    if (!readAll(bytes, format, &tiles, &read)) continue;
    if (tiles > (weighsDeclaredSize(read) ? kMaxWeighedTiles : kMaxTiles)) continue;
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
