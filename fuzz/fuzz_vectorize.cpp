// Runs the CAD and MAP front ends on small bitmaps made from the input: the
// first two bytes give the width and height (1 to 64), the rest the pixels.
// Only statuses may come out, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>

#include "cr2vlib/ogmm.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"
#include "r2vtool/r2vtool.h"

namespace {

void ignoreLine(int, int*, vrRecord*) {}
void ignoreContour(int, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t columns = 1 + data[0] % 64, rows = 1 + data[1] % 64;
  data += 2;
  size -= 2;
  rastHeap = AllocNamedHeap(0, "fuzz");
  TPicture* picture = AllocTPicture(rows, columns);
  if (picture != nullptr) {
    int32_t runs[2 * 64 + 2];
    for (uint32_t y = 0; y < rows; ++y) {
      int n = 0;
      for (uint32_t x = 0; x < columns; ++x) {
        const size_t bit = size_t(y) * columns + x;
        const bool black = bit / 8 < size && ((data[bit / 8] >> (bit % 8)) & 1) != 0;
        if (!black) continue;
        if (n > 0 && runs[n - 1] == int32_t(x)) runs[n - 1] = int32_t(x) + 1;
        else {
          runs[n++] = int32_t(x);
          runs[n++] = int32_t(x) + 1;
        }
      }
      runs[n] = runs[n + 1] = -1;
      PutSlineTPicture(picture, y, runs, 1);
    }
    const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    if (VYR_initOGMMPool() != 0) {
      r2vCadImage(picture, 0, 0, 0, 0, 0, 0, ignoreLine, nullptr, 1, 0, 0, 0);
      ogmmDestroy();
    }
    if (VYR_initOGMMPool() != 0) {
      r2vMapImage(picture, 64, widths, 2, 0, 0, 0, 0, 'P', ignoreContour);
      ogmmDestroy();
    }
    FreeTPicture(picture);
  }
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  return 0;
}
