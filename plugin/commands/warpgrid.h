// The grid of target points the warp command lays over a region: columns
// every cell width from the region's left edge and rows every cell height
// from its bottom edge, the last column and row on the region's far edges.
#pragma once

#include <vector>

#include "dialogs/warp/warpdlg.h"

// At most this many grid points: each one is asked for its source point.
inline constexpr int kMaxWarpGridPoints = 1024;

// The grid points row by row from ymin, each row from xmin. A column or row
// that would fall on the one before it (where the region divides exactly
// into cells in one direction but not the other) is left out, so no point
// repeats. Empty when the cell has no size, is larger than the region in
// either direction, or gives more than kMaxWarpGridPoints points.
std::vector<WarpPoint2d> WarpGridPoints(double xmin, double ymin, double xmax, double ymax, double cellWidth,
                                        double cellHeight);
