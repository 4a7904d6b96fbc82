// Locational reads of the desegmentation passes: the records filed in the
// quadtree under cells near a search region that have an end point inside it,
// or the records that end at a junction; the standard search regions (a square
// around a point, a box ahead of a line end, a band along the circle beyond an
// arc end) and the polygon clipping and point-in-polygon test they need.
// Regions are vertex arrays of (x, y) pixel pairs ended by -1.
#pragma once

#include <cstdint>

#include "cr2vlib/vrquadtree.h"
#include "cr2vlib/vrrecord.h"

// Vertices the read's region holds after clipping; an arc-end region has 26
// before it.
constexpr int VR_REGION_CAPACITY = 64;
constexpr int VR_REGION_ARC_VERTICES = 26;

// Gives the two points of a record that a spatial read tests against its region.
using vrReadFilter = void (*)(vrRecord* record, uint16_t* x1, uint16_t* y1, uint16_t* x2,
                              uint16_t* y2);

void Set_read_tree(vrQuadtree* tree);
vrQuadtree* Current_quadtree();
void Set_read_types(uint16_t mask);
// count 0: a read of the records ending at the junction; otherwise a read of
// the region. A region that does not fit the region buffer once clipped is
// reported (level 6, code 7) and read as empty when the handler returns.
void Open_locational_read(vrRecord* junction, const int32_t* vertices, int count, int typeSwitch,
                          int markSwitch, vrReadFilter filter);
vrRecord* Next_locational_record();
void Close_locational_read();
void Clear_read_marks();
// The default filter: the record's start and end point in the compact form.
void Endpoints_of_record(vrRecord* record, uint16_t* x1, uint16_t* y1, uint16_t* x2, uint16_t* y2);

// Region builders; out holds 2 * vertices + 1 values (5 vertices for the
// square and the line end, VR_REGION_ARC_VERTICES for the arc end).
void Region_square(int32_t x, int32_t y, int32_t* out, int* outCount, int32_t half);
void Region_line_end(vrRecord* line, int atStart, int32_t* out, int* outCount, int32_t reach);
void Region_arc_end(vrRecord* arc, int atStart, int32_t* out, int* outCount, int32_t reach);

void Set_clip_window(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// 0 wholly inside (copied), 1 clipped, 2 the window itself, 255 empty. out
// holds 2 * capacity + 1 values; a result with more vertices is reported
// (level 6, code 7) and given as empty when the handler returns.
int Clip_polygon(const int32_t* vertices, int count, int hint, int32_t* out, int* outCount,
                 int capacity);
// Bounds of the last clipped polygon; after an empty result x0 > x1.
void Region_bounds(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
int Polygon_orientation(const int32_t* vertices, int count);
// 1 inside, 0 outside, -1 on a vertex or an edge.
int Point_in_region(int32_t x, int32_t y, const int32_t* vertices, int count, int hint);
