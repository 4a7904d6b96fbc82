// The vectorizer's small bilevel raster: per row a sorted list of black runs,
// kept merged (runs neither overlap nor touch), taken from the object memory.
// Frames, symbol recognition and selection masks draw into one and paint it
// into a tiled picture at the end.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

struct VrRun {
  VrRun* prev;
  VrRun* next;
  uint16_t first;
  uint16_t last;  // inclusive
};

struct VrRaster {
  uint16_t rows;
  uint16_t columns;
  uint16_t iterRow;  // 0xFFFF: before the first row
  uint16_t empty;    // 1 until a run has been added
  VrRun* iterRun;
  VrRun** rowTable;  // one list head per row
  VrRun* spare;      // released runs, reused before the arena is asked
  // Per row the run last added to, or null: runs that come in growing x
  // (a frame's segments) are placed from there instead of from the row's head.
  VrRun** rowHint;
};

constexpr int VR_RASTER_MAX_POLYGON = 256;

// A new empty raster, or null after the out-of-memory report.
VrRaster* VrRasterCreate(uint16_t rows, uint16_t columns);
// 1 when the run x .. x + n - 1 of row y was added (0: rejected, or out of
// memory, which releases the raster and reports).
int VrRasterAddRun(VrRaster* raster, uint16_t x, uint16_t y, uint16_t n);
int VrRasterEraseRun(VrRaster* raster, uint16_t x, uint16_t y, uint16_t n);
void VrRasterFree(VrRaster* raster);
void VrRasterResetIter(VrRaster* raster);
// The next run in row order: 1 with its column, row and length, 0 at the end.
int VrRasterNextRun(VrRaster* raster, uint16_t* x, uint16_t* y, uint16_t* n);
int VrRasterToTPicture(TPicture* picture, const VrRaster* raster, uint16_t rowOffset);

// Drawing; mode 1 adds, mode 0 erases. Pixels outside the raster are dropped
// by the run operations' own checks, a whole span at a time.
int VrRasterDisc(int mode, VrRaster* raster, int32_t x, int32_t y, int32_t diameter);
int VrRasterThickLine(int mode, VrRaster* raster, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, int32_t width);
int VrRasterThickArc(int mode, VrRaster* raster, int32_t cx, int32_t cy, int32_t xe,
                     int32_t ye, int32_t xs, int32_t ys, int32_t width);
int VrRasterBox(int mode, VrRaster* raster, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2);
// At most VR_RASTER_MAX_POLYGON vertices as (x, y) pairs; more are refused.
int VrRasterConvexPolygon(int mode, VrRaster* raster, const int16_t* vertices,
                          int32_t count);
