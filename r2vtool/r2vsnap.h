// Snapping of converted CAD lines onto preferred directions and parallel
// grids, estimation of grid spacings the caller left open, and the small
// value-clustering table the estimation votes with.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrdbase.h"
#include "korvane/geometry.h"

// Rectify points are read in whole pairs (origin, then angle and spacing); at
// most this many points are used.
constexpr int R2V_RECTIFY_POINTS = 64;
constexpr int R2V_CLUSTER_ENTRIES = 30;

// Turns the database's unowned straight lines (extended form) onto the
// rectify list's preferred directions and grids. With estimateGrid, pairs
// whose origin x is negative get their spacing estimated from the lines and
// written back into the list, and grid neighbours are counted in alignCount.
void r2vSnapAngles(vrDatabase* db, double orthoTolerance, int orthoUseWidth,
                   double gridTolerance, int gridUseWidth, const G_PGON* rectifyInfo,
                   int estimateGrid);

// Moves a line's supporting point onto the nearest line of the grid through
// origin with direction (dx, dy) and spacing (all 1/1024 pixel) when it lies
// within the tolerance of it.
void r2vSnapToGrid(vrLine* line, vrPoint origin, int16_t dx, int16_t dy, int64_t spacing,
                   double gridTolerance, int gridUseWidth);

// Adds a value to the clustering table (0 empties it): 1, or 0 when full.
int r2vClusterAdd(int value, int tolerance);
// The value with the highest count (the first of equal counts); 0 when empty.
int r2vClusterMode();

// Re-centres unowned arcs and circles (extended form) whose ends sit at
// snapped vertical or horizontal lines so that the lines become tangents,
// and rebuilds the regression records of the ones moved.
void r2vRefitArcs();
