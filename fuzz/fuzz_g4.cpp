// Fuzz target: arbitrary G4 data behind a maker's header, read through the
// frame row by row. The first three input bytes choose the width (1 to 4096),
// the bit order and the declared rows; the rest is the coded data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

namespace {

void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint32_t columns = 1 + ((uint32_t(data[0]) << 4 | data[1] >> 4) & 0xFFF);
  bool reverse = data[1] & 1;
  uint32_t rows = 1 + data[2] * 16u;
  std::vector<uint8_t> file(128, 0);
  std::memcpy(file.data(), "VYR ", 4);
  file[4] = 2;
  file[5] = 1;
  file[6] = 3;
  file[7] = 2;
  put32(&file[10], 128);
  put32(&file[18], 3000);
  put32(&file[22], 3000);
  put32(&file[26], rows);
  put32(&file[30], columns);
  file[54] = reverse;
  file.insert(file.end(), data + 3, data + size);

  rastHeap = AllocNamedHeap(0, "fuzz");
  FILE* f = fmemopen(file.data(), file.size(), "rb");
  rioStream* s = rioOpenStream(f, "r");
  rioStatus status = 0;
  if (RCB* rcb = rioOpenRasterRead(s, RIO_FORMAT_DETECT, &status, nullptr)) {
    while (const int32_t* row = rioReadRasterSline(rcb)) {
      int32_t previous = -1;
      for (size_t i = 0; row[i] != -1; ++i) {
        if (row[i] <= previous || row[i] > int32_t(columns)) std::abort();
        previous = row[i];
      }
      rioSwapRasterSlines(rcb);
    }
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  rioCloseStream(s);
  std::fclose(f);
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  return 0;
}
