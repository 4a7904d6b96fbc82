// Fuzz target for the touching-character reference reader: any bytes as a
// reference file; the patterns read must fit the grid, and a bitmap drawn
// from the input must get cut positions that rise from 0 to its right end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textrec/touching.h"

namespace {
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char name[] = "/tmp/fuzz_srfXXXXXX";
  if (!mkdtemp(name)) std::abort();
  folder = name;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = folder + "/ref.srf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  freeRefPatterns();
  const int32_t status = readRefPatterns(path.c_str());
  if (status != 0 && status != 1) std::abort();
  const int32_t count = touchReferenceCount();
  if ((status == 0) != (count > 0) || count > TOUCH_MAX_REFERENCES) std::abort();
  for (int32_t k = 0; k < count; ++k) {
    const touchRefPattern* p = touchReference(k);
    if (p->count < 1 || p->count > TOUCH_MAX_FEATURES || p->cls[TOUCH_ID_BYTES - 1] != '\0') std::abort();
  }
  if (count == 0) return 0;
  // A bitmap of the input's bits, 8 rows high.
  touchBitmap b{};
  for (size_t i = 0; i < size && i < size_t(TOUCH_GRID_COLUMNS); ++i)
    for (int y = 0; y < 8; ++y)
      if (data[i] >> y & 1) {
        b.cells[i][y] = 1;
        b.cols = int32_t(i) + 1;
        if (y + 1 > b.rows) b.rows = y + 1;
      }
  int32_t n = -1, positions[TOUCH_MAX_POSITIONS];
  const int32_t found = findSplitPositions(&b, &n, positions);
  if (b.cols == 0) return found == 0 && n == 0 ? 0 : (std::abort(), 0);
  if (found != 1 || n < 2 || n > TOUCH_MAX_POSITIONS || positions[0] != 0) std::abort();
  for (int32_t i = 1; i < n; ++i)
    if (positions[i] < positions[i - 1] || positions[i] > b.cols) std::abort();
  return 0;
}
