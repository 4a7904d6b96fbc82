// Nearest-neighbour rotation of a page about its centre in Q15 fixed point:
// the source is copied into row words once, the turned rows are written into
// a new picture, and its content replaces the page's only when every row was
// written, so a failure leaves the page as it was.
#include <cmath>
#include <cstring>

#include "cleantool/deskew.h"
#include "korvane/rowaccess.h"
#include "platform/heap.h"

namespace {

struct NamedHeap {
  HeapHandle heap;
  explicit NamedHeap(const char* name) : heap(AllocNamedHeap(0, name)) {}
  ~NamedHeap() {
    if (heap != nullptr) FreeNamedHeap(heap);
  }
  NamedHeap(const NamedHeap&) = delete;
  NamedHeap& operator=(const NamedHeap&) = delete;
};

struct OwnedPicture {
  TPicture* picture;
  ~OwnedPicture() {
    if (picture != nullptr) FreeTPicture(picture);
  }
};

}  // namespace

int RotateImage(TPicture* picture, double angle) {
  if (picture == nullptr || !std::isfinite(angle)) return 0;
  const uint32_t rows = picture->rows, columns = picture->columns;
  if (rows == 0 || columns == 0) return 1;
  const uint64_t W = (uint64_t(columns) + 31) / 32;
  NamedHeap pool("RotateImage");
  if (pool.heap == nullptr) return 0;
  const uint64_t words = (uint64_t(rows) + 1) * W;
  if (words > SIZE_MAX / 4) return 0;
  auto* buffer = static_cast<uint32_t*>(HeapAlloc(pool.heap, HEAP_ZERO_MEMORY, size_t(words * 4)));
  if (buffer == nullptr) return 0;
  uint32_t* out = buffer;
  uint32_t* source = buffer + W;
  for (uint32_t y = 0; y < rows; ++y) {
    uint32_t* row = source + uint64_t(y) * W;
    GetWordsTPicture(picture, y, 0, columns - 1, nullptr, row);
    for (uint64_t i = 0; i < W; ++i) row[i] = rowWordToPixelOrder(row[i]);
  }
  OwnedPicture turned{AllocTPicture(rows, columns)};
  if (turned.picture == nullptr) return 0;
  turned.picture->columnDPI = picture->columnDPI;
  turned.picture->rowDPI = picture->rowDPI;

  const int64_t C = int64_t(std::cos(angle) * 32768 + 0.5);
  const int64_t S = int64_t(std::sin(angle) * 32768 + 0.5);
  const int64_t cx = columns / 2, cy = rows / 2;
  const int64_t limitX = int64_t(columns) << 15, limitY = int64_t(rows) << 15;
  for (uint32_t y = 0; y < rows; ++y) {
    // Source of output pixel (0, y); each step right adds (C, S).
    int64_t sx = (cx << 15) - cx * C - (int64_t(y) - cy) * S;
    int64_t sy = (cy << 15) + (int64_t(y) - cy) * C - cx * S;
    std::memset(out, 0, size_t(W * 4));
    for (uint32_t x = 0; x < columns; ++x, sx += C, sy += S) {
      if (sx < 0 || sy < 0 || sx >= limitX || sy >= limitY) continue;
      const uint64_t px = uint64_t(sx >> 15), py = uint64_t(sy >> 15);
      if ((source[py * W + (px >> 5)] >> (31 - (px & 31))) & 1u) out[x >> 5] |= 1u << (31 - (x & 31));
    }
    for (uint64_t i = 0; i < W; ++i) out[i] = pixelOrderToRowWord(out[i]);
    if (PutWordsTPicture(turned.picture, y, 0, out, int32_t(W)) == 0) return 0;
  }
  return replacePictureContent(picture, turned.picture);
}
