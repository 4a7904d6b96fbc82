// What the module uses of vector-to-raster conversion: the command bodies,
// the driver that burns drawing entities into the raster, single lines, arcs
// and circles drawn into the raster, the pen-width editor and two small
// system-variable helpers.
#pragma once

#include <cstdint>

#include "korvane/geometry.h"
#include "plugin/shell/coords.h"

// 1: the next RasterizeSelection takes every entity of the drawing.
extern int RasterizeBurnFlag;

int GRASTER();
int GTEXT();
int GCTEXT();
int GHTEXT();
int TESTPLOT();

// Mode 0: entities the user selects; mode 2: the raster under entities.
int RasterizeSelection(int mode);
// 0 when drawn or skipped, 2 when not drawn (reported).
int RasterizeLine(const double p1[2], const double p2[2], double width, const TransformLink *chain,
                  int pointsInPixels);
int RasterizeArc(const ArcShape *arc, double width);
int RasterizeCircle(const ArcShape *circle, double width);
// One segment in pixels through the engine's line; 0 done or skipped, 2 failed
// (reported).
int BurnSegment(const double from[2], const double to[2], double width);
// Pixel points: filled nonzero fills the polygon, zero draws an open polyline
// of the pen width truncated toward zero. 0 done, 2 failed (reported).
int BurnVertexList(const G_POINT *points, int count, int filled, double width);

// Outline segments of a filled glyph, kept as consecutive point pairs so that
// the whole glyph is filled in one engine call. mode 1 collects; anything else
// burns at once. The point array grows 48 points at a time and is kept for
// reuse while the module is loaded.
struct OutlineCollector {
  int32_t mode;
  G_POINT *points;
  int32_t capacity;
  int32_t count;
};
// Null until the first use points it at the module's collector.
extern OutlineCollector *ActiveOutlineCollector;
// Points ActiveOutlineCollector at the module's collector when it is null and
// answers it.
OutlineCollector *EnsureOutlineCollector();
// 0, or 1 when the array could not grow (the segment is not kept).
int CollectOutlineSegment(const double from[2], const double to[2], OutlineCollector *collector);
// In collecting mode fills every collected point as one contour list; does not
// clear the collector. 0 done or nothing to do, 2 failed (reported).
int FlushOutlineCollector(OutlineCollector *collector);
// Ends a glyph: collecting mode and count back to 0, the array kept.
void ClearOutlineCollector(OutlineCollector *collector);

// Kinds of ClipToRaster's geometry (pixels, y down): 0 point (x, y), 1 segment
// (x1, y1, x2, y2), 2 circle (cx, cy, r), 8 arc (cx, cy, r, start, end).
enum : int { kClipPoint = 0, kClipSegment = 1, kClipCircle = 2, kClipArc = 8 };
// 1 inside, 2 wholly outside, 3 crossing the current raster widened by margin
// on every side; 0 for an unknown kind.
int ClipToRaster(const double *geometry, int kind, double margin);
// 1 when the new widths were accepted, 0 when cancelled.
int EditPenWidths();

// The object-snap bits (the variable named by main text 668).
int GetOsnapMode();
// Sets the variable named by main text 262 to value; answers its old value.
int SwapPromptSysVar(int value);
