// Geometry of the band searched about an arc: the ends widened along the
// circle, the sector polygon that cuts the band, the rows each side of the
// circle covers, and the point of a circle nearest to a given one. Points are
// (x, y) with y growing downwards; angles grow clockwise on the screen.
#pragma once

#include <cstdint>

struct ArcPoint {
  int64_t x, y;
};

// An empty range is lo 32767, hi 0.
struct RowRange {
  int32_t lo = 32767, hi = 0;
  bool empty() const { return lo > hi; }
  bool holds(int32_t row) const { return row >= lo && row <= hi; }
};

struct SideRanges {
  RowRange left[2], right[2];
};

// Widens the arc from end 3 to end 1 by half pixels at each end along the
// circle; false when the widened arc would close the circle.
bool extend_arc_ends(ArcPoint centre, ArcPoint end1, ArcPoint end3, int32_t half, int32_t radius,
                     ArcPoint* wide1, ArcPoint* wide3);

// p becomes centre + (p - centre) * multiplier / divisor, truncated.
ArcPoint scale_arc_end(ArcPoint centre, ArcPoint p, int64_t divisor, int64_t multiplier);

// The sector of the band about the arc as a polygon of (row, column) pairs
// (at most 12 vertices) and its box cut to columns x 0..maxX, rows 0..maxY.
struct ArcCorridor {
  int32_t vertices[24];
  int32_t count;
  int64_t xmin, ymin, xmax, ymax;
};
ArcCorridor arc_corridor(ArcPoint centre, ArcPoint end1, ArcPoint end3, int32_t half,
                         int32_t radius, int64_t maxX, int64_t maxY);

// The rows of the circle's left (x < cx) and right sides that the arc from
// end 3 to end 1 (growing angle) covers, each side in up to two ranges; equal
// ends mean the whole circle.
SideRanges arc_side_ranges(ArcPoint end1, ArcPoint end3, ArcPoint centre, int32_t radius);

// The point of the circle nearest to p, rounded; false for p at the centre.
bool nearest_on_circle(ArcPoint p, ArcPoint centre, int32_t radius, ArcPoint* out);

// Quadrants about the centre, numbered in the order of growing angle:
// lower-right, lower-left, upper-left, upper-right.
int arcQuadrant(ArcPoint p, ArcPoint centre);
