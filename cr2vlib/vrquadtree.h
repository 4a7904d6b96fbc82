// Spatial index of the desegmentation passes: a quadtree over the bounds of a
// database whose finest cells file records by pointer under the cells of their
// two end points. Queries collect the buckets of every cell that meets a
// rectangle; the locational read filters them. Nodes, buckets and queries come
// from rastHeap; the tree never owns or changes the records it files.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

constexpr int VR_QUAD_MAX_LEVELS = 12;
constexpr int VR_QUAD_BUCKET_ITEMS = 4;
constexpr uint32_t VR_QUAD_OUTSIDE = 15;

struct vrQuadBucket {
  vrQuadBucket* next;
  int16_t count;      // slots used, holes included
  int16_t compacted;  // 1 when made or squeezed since the last removal
  vrRecord* items[VR_QUAD_BUCKET_ITEMS];
};

// Child index = (y bit) + 2 * (x bit).
struct vrQuadNode {
  vrQuadNode* child[4];
  vrQuadBucket* bucket;
};

struct vrQuadtree {
  int32_t rootSize;
  int32_t minCell;
  int32_t unit;  // quantum of cell origins in codes, so an origin fits 12 bits
  int32_t lastLevel;
  int32_t levelSize[VR_QUAD_MAX_LEVELS];
  int32_t x0, x1, y0, y1;
  int32_t width, height;
  vrQuadNode root;  // covers 2 * rootSize each way from (x0, y0)
};

struct vrQuadEntry {
  vrQuadEntry* next;
  vrQuadBucket* bucket;
};

struct vrQuadQuery {
  vrQuadEntry* first;
  vrQuadEntry* current;
  int32_t slot;
};

// A minimum cell size that is not a power of two is taken up to the next one
// (at most 32768), so that finest cells and point codes share one grid.
// Out of memory: reported (level 6, code 6); null when the handler returns.
vrQuadtree* Create_quadtree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t minCellSize);
// Code 15 (outside) beyond the bounds, and beyond 65535 pixels from (x0, y0).
uint32_t Quadtree_point_code(const vrQuadtree* tree, int32_t x, int32_t y);
// 1 when filed; 0 after a lack of memory was reported (cells filed before it
// keep the record).
int Quadtree_insert(vrRecord* record, uint32_t code, vrQuadtree* tree);
void Quadtree_remove(vrRecord* record, uint32_t code, vrQuadtree* tree);
// Removal may release buckets: no query of the tree may be open across it.
vrQuadQuery* Quadtree_query_rect(vrQuadtree* tree, int32_t xa, int32_t ya, int32_t xb, int32_t yb);
vrRecord* Quadtree_next(vrQuadQuery* query);
void Quadtree_rewind(vrQuadQuery* query);
void Quadtree_free_query(vrQuadQuery* query);
void Free_quadtree(vrQuadtree* tree);
