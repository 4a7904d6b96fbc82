// Region fill and outline: a thick region repainted as a union of discs into
// a small run-length fill raster, cut into vertical slices of overlapping
// runs, and each slice described as a fill item, a dot or a closed polygon
// built from the slice's left and right edges.
#pragma once

#include <cstdint>

#include "cr2vlib/vrpartit.h"
#include "cr2vlib/vrrecord.h"

struct FillRun {
  FillRun* prev;
  FillRun* next;
  uint16_t first, last;  // columns, inclusive
};

struct FillRaster {
  FillRaster* nextBand;  // always null
  int32_t firstRow, lastRow;
  FillRun** rows;  // per row a list sorted by x, runs neither overlapping nor touching
  // Per row the run last added to or grown, or null: discs painted along a
  // chain land next to it, so the search starts there, not at the row's head.
  FillRun** near;
};

// A slice holds at most this many runs; its lists need one more entry for
// the closing VR_LIST_END.
constexpr int32_t VR_SLICE_MAX_RUNS = 999;
// A polygon item holds at most this many vertices.
constexpr int32_t VR_FILL_MAX_VERTICES = 254;

enum : int16_t {
  VR_FILL_POLYGON = 512,
  VR_FILL_DOT = 768,
  VR_FILL_END_POLYGON = 1024,
  VR_FILL_END_DOT = 1280,
};

// The outline state of one slice: its two edges' segment lists and the
// junction whose centre and width a round slice takes.
struct vrFillWork {
  vrStrokeWork edge;
  vrSegment left[VR_SLICE_MAX_RUNS + 1];
  vrSegment right[VR_SLICE_MAX_RUNS + 1];
  const vrJunction* junction;
};

// An empty raster for rows firstRow..lastRow, or null when memory ran out
// (nothing reported: the vectorizer reports in its own name).
FillRaster* CreateFillRaster(int32_t firstRow, int32_t lastRow);
void FreeFillRaster(FillRaster* raster);

// Adds the run [x0, x1] to row y, merging it with the runs it overlaps or
// touches. Rows outside the raster and columns outside 0..65535 are dropped.
// 1 when added, 0 after the memory report.
int PRTITION2(FillRaster* raster, int32_t y, int32_t x0, int32_t x1);

// Paints a filled disc of radius r around (x, y) as whole-row spans (a radius
// below 1 paints nothing). 1 when painted, 0 after the memory report.
int PaintDisc(FillRaster* raster, int32_t x, int32_t y, int32_t r);

// Removes the topmost slice (one run per row down consecutive rows, each
// overlapping the one above) and returns its run count, 0 when the raster is
// empty. The three lists get room for VR_SLICE_MAX_RUNS + 1 entries.
int32_t GetFillSlice(FillRaster* raster, uint16_t* firsts, uint16_t* lasts, uint16_t* rows,
                     int32_t* area);

// The fill item of the slice whose edges are in the work's segment lists: a
// dot at the junction when the slice is round, else the polygon of its
// edges. Null after the memory report or for edges that make no polygon.
vrFillItem* FILLRCG(vrFillWork* work, int32_t area);

// Partitions both edges of a slice, the tolerance growing from 1 pixel until
// the polygon has at most VR_FILL_MAX_VERTICES vertices, then FILLRCG. A
// slice of one run gives null and no report.
vrFillItem* OutlineFillSlice(vrFillWork* work, const uint16_t* firsts, const uint16_t* lasts,
                             const uint16_t* rows, int32_t count, int32_t area);
