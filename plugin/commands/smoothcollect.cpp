// Smoothing keeps every conversion result until the engine is done and then
// draws them back into the raster: lines, arcs, circles and triangles first
// in the order found, then the polylines in joined pieces the engine's
// polyline record takes.
#include <algorithm>
#include <new>
#include <vector>

#include "plugin/commands/conversion.h"
#include "plugin/commands/selection.h"

namespace {

// Codes each followed by their values; polylines as a header point
// (width, count) followed by their points.
std::vector<int> collectedValues;
std::vector<G_POINT> collectedPoints;
bool collectionFailed = false;

constexpr int kPieceEntries = 127;

void release() {
  std::vector<int>().swap(collectedValues);
  std::vector<G_POINT>().swap(collectedPoints);
  collectionFailed = false;
}

} // namespace

int CollectSmoothedGeometry(int code, const void *values) {
  if (collectionFailed) return 0;
  try {
    if ((code & 15) == 5) {
      const auto *v = static_cast<const double *>(values);
      if (!(v[1] >= 1 && v[1] <= 1e7)) return 1;
      const auto n = static_cast<std::size_t>(v[1]);
      const auto *points = reinterpret_cast<const G_POINT *>(v + 2);
      collectedPoints.reserve(collectedPoints.size() + n + 1);
      collectedPoints.push_back(G_POINT{v[0], static_cast<double>(n)});
      collectedPoints.insert(collectedPoints.end(), points, points + n);
      return 1;
    }
    const int count = VectorValueCount(code);
    if (count == 0) return 1;
    const auto *v = static_cast<const int *>(values);
    collectedValues.reserve(collectedValues.size() + count + 1);
    collectedValues.push_back(code);
    collectedValues.insert(collectedValues.end(), v, v + count);
    return 1;
  } catch (const std::bad_alloc &) {
    collectionFailed = true;
    return 0;
  }
}

int SmoothedGeometryComplete() { return collectionFailed ? 0 : 1; }

void OutputPolylineChunks(std::size_t *position, int n, int code, G_POINT *buffer, const G_POINT *points) {
  const G_POINT header = points[*position];
  const G_POINT *next = points + *position + 1;
  int left = n - 1;
  bool first = true;
  while (left > 0) {
    int count = 0;
    if (!first) buffer[1 + count++] = next[-1];
    const int take = std::min(left, kPieceEntries - 1);
    std::copy(next, next + take, buffer + 1 + count);
    count += take;
    next += take;
    left -= take;
    buffer[0] = G_POINT{header.x, static_cast<double>(count)};
    OutputVectorEntity(code, buffer);
    first = false;
  }
  *position += static_cast<std::size_t>(n);
}

int RedrawSmoothedGeometry(int replay) {
  if (replay == 1 && !collectionFailed) {
    for (std::size_t i = 0; i < collectedValues.size();) {
      const int code = collectedValues[i];
      OutputVectorEntity(code, collectedValues.data() + i + 1);
      i += 1 + static_cast<std::size_t>(VectorValueCount(code));
    }
    for (std::size_t i = 0; i < collectedPoints.size();) {
      const int n = static_cast<int>(collectedPoints[i].y) + 1;
      OutputPolylineChunks(&i, n, 5, SharedVertexBuffer, collectedPoints.data());
    }
  }
  release();
  return 1;
}
