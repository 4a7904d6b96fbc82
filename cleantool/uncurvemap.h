// Internals shared by the uncurving methods: the page as a byte map and the
// rebuild that stretches each column (or row) between two edge profiles.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "korvane/tpicture.h"

namespace uncurve {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using CBuffer = std::unique_ptr<T[], FreeDeleter>;

// count items from the C heap, or null when the size does not fit or memory
// runs out.
template <class T>
CBuffer<T> allocate(uint64_t count) {
  if (count == 0 || count > SIZE_MAX / sizeof(T)) return CBuffer<T>();
  return CBuffer<T>(static_cast<T*>(std::calloc(size_t(count), sizeof(T))));
}

// The picture's pixels, one byte each (1 black), row by row; the run buffer
// holds columns + 5 values.
void fillByteMap(const TPicture* picture, uint8_t* map, int32_t* runs);
// The same in a new buffer; null when memory runs out.
CBuffer<uint8_t> byteMapOf(const TPicture* picture);

// Edge profiles of the two sides facing each other across the picture: near
// is the top (or left) and far the bottom (or right), each a depth measured
// from its own side per column (or per row), with the depth the edge is to be
// straightened to.
struct EdgePair {
  const int32_t* nearProfile;
  int32_t nearHeight;
  const int32_t* farProfile;
  int32_t farHeight;
};

// Rebuilds the picture from its byte map: columns are stretched about the
// middle row so that both edges become straight (turned: rows about the middle
// column). The new content replaces the picture's only when every row was
// written; false leaves the picture as it was.
bool rebuildStretched(TPicture* picture, const uint8_t* map, const EdgePair& edges, bool turned);

}  // namespace uncurve
