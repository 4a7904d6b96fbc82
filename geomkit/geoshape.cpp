// Shape nodes and their data blocks, allocated with calloc so that a failure
// is a NULL result rather than an exception.
#include "geomkit/geoshape.h"

#include <cstdlib>

#include "geomkit/geotypes.h"

namespace {

// Room of a kind's data block in 8-byte words; 0 for unlisted kinds.
size_t dataWords(int32_t kind) {
  switch (kind) {
    case 1:
      return 4;
    case 2:
    case 4:
    case 16:
    case 32:
      return 9;
    case 8:
    case 64:
    case 512:
    case 1024:
      return 15;
    case 128:
    case 256:
      return 6;
    case 2048:
      return 10;
    default:
      return 0;
  }
}

static_assert(sizeof(geoSegment) <= 4 * 8 && sizeof(geoCircle) <= 9 * 8);
static_assert(sizeof(geoEllipse) <= 9 * 8 && sizeof(geoArc) <= 15 * 8);
static_assert(sizeof(geoEllipticalArc) == 15 * 8 && sizeof(geoPointList) <= 6 * 8);
static_assert(5 * sizeof(geoPoint) == 10 * 8);

}  // namespace

void* geoNewShapeData(int32_t kind) {
  const size_t words = dataWords(kind);
  return words ? std::calloc(words, 8) : nullptr;
}

void geoFreeShapeData(int32_t, void* data) { std::free(data); }

geoShape* geoNewShape(int32_t kind) {
  void* data = geoNewShapeData(kind);
  if (!data) return nullptr;
  auto* node = static_cast<geoShape*>(std::calloc(1, sizeof(geoShape)));
  if (!node) {
    std::free(data);
    return nullptr;
  }
  node->kind = kind;
  node->data = data;
  return node;
}

// A loop rather than recursion, so that a long chain cannot exhaust the stack.
void geoFreeShapeList(geoShape* first) {
  while (first) {
    geoShape* next = first->next;
    std::free(first->data);
    std::free(first);
    first = next;
  }
}
