// Shape nodes: chains of geometry of mixed kinds, each node with a data block
// whose size is fixed by its kind. These are the only functions of the kit
// that allocate.
#pragma once

#include <cstdint>

// Kinds: 1 segment; 2, 4 circle; 8 arc; 16, 32 ellipse; 64 elliptical arc;
// 128, 256 point list; 512, 1024 blocks the kit does not read; 2048 the
// five corner points of a closed rectangle.
struct geoShape {
  int32_t kind;
  void* data;
  geoShape* next;
};

// A new node of the kind with a zeroed data block and no next node; NULL for
// an unlisted kind or when memory runs out.
geoShape* geoNewShape(int32_t kind);
// Frees every node of the chain from this one on with its data block; NULL is
// accepted.
void geoFreeShapeList(geoShape* first);
// A zeroed data block of the kind's size alone; NULL for an unlisted kind or
// when memory runs out.
void* geoNewShapeData(int32_t kind);
void geoFreeShapeData(int32_t kind, void* data);
