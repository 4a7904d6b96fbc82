// Grid points of the warp command's Generate Grid action.
#include "plugin/commands/warpgrid.h"

#include <algorithm>
#include <cmath>

namespace {

// The positions along one direction: from lo every step, then hi; count is
// how many the grid takes (one decision for both directions), and a
// position equal to the one before is not repeated.
std::vector<double> Positions(double lo, double hi, double step, int count) {
  std::vector<double> out;
  double at = lo;
  for (int i = 0; i < count; ++i) {
    if (out.empty() || at != out.back()) out.push_back(at);
    at += std::min(step, hi - at);
  }
  return out;
}

} // namespace

std::vector<WarpPoint2d> WarpGridPoints(double xmin, double ymin, double xmax, double ymax, double cellWidth,
                                        double cellHeight) {
  const double w = xmax - xmin, h = ymax - ymin;
  if (!(cellWidth > 0) || !(cellHeight > 0) || cellWidth > w || cellHeight > h) return {};
  const double nx = std::trunc(w / cellWidth), ny = std::trunc(h / cellHeight);
  if ((nx + 2) * (ny + 2) > kMaxWarpGridPoints * 4.0) return {};
  const bool exact = nx * cellWidth + xmin == xmax && ny * cellHeight + ymin == ymax;
  const int columns = static_cast<int>(nx) + (exact ? 1 : 2), rows = static_cast<int>(ny) + (exact ? 1 : 2);
  const std::vector<double> xs = Positions(xmin, xmax, cellWidth, columns);
  const std::vector<double> ys = Positions(ymin, ymax, cellHeight, rows);
  if (xs.size() * ys.size() > static_cast<size_t>(kMaxWarpGridPoints)) return {};
  std::vector<WarpPoint2d> out;
  out.reserve(xs.size() * ys.size());
  for (double y : ys)
    for (double x : xs) out.push_back({x, y});
  return out;
}
