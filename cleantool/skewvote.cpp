// The angle table the skew measures vote into: bins of nearby angles, the
// heaviest with enough votes wins.
#include <algorithm>
#include <cmath>

#include "cleantool/deskew.h"

namespace {

struct AngleBin {
  double mean;
  int32_t count;  // 0: empty, and ends the used bins
  int32_t weight;
};

struct AngleTable {
  AngleBin bins[SC_ANGLE_BINS];
  int32_t columns, rows;
  double minimumLength;
  double maximumAngle;
};

// Line and row measures share this one table, so an answer must be read before the next reset.
AngleTable table;

}  // namespace

void resetAngleTable(double maximumAngle, double minimumLength, int32_t columns, int32_t rows) {
  table = AngleTable{};
  table.maximumAngle = maximumAngle;
  table.minimumLength = minimumLength;
  table.columns = columns;
  table.rows = rows;
}

double angleTableMaximum() { return table.maximumAngle; }
double angleTableMinimumLength() { return table.minimumLength; }
int32_t angleTableColumns() { return table.columns; }
int32_t angleTableRows() { return table.rows; }

void voteAngle(double angle, double tolerance, int32_t weight) {
  AngleBin* bin = nullptr;
  // Bins fill in order, so the first empty one ends the search. The first match wins, not the
  // closest: with a mean of 0.010 and tolerance 0.005, 0.014 joins and 0.016 looks further.
  for (AngleBin& b : table.bins) {
    if (b.count == 0) {
      bin = &b;
      break;
    }
    if (b.mean >= angle - tolerance && b.mean <= angle + tolerance) {
      bin = &b;
      break;
    }
  }
  if (bin == nullptr) {
    // With the table full, the lightest bin gives way and is cleared, so its old mean has no part
    // in the new one.
    bin = &table.bins[0];
    for (AngleBin& b : table.bins)
      if (b.weight < bin->weight) bin = &b;
    *bin = AngleBin{};
  }
  const int32_t n = bin->count;
  // Weights are line lengths or row sizes; a page cannot overflow them, but
  // saturate rather than wrap.
  const int64_t w = int64_t(bin->weight) + weight;
  bin->weight = int32_t(w > INT32_MAX ? INT32_MAX : w);
  bin->mean = (n * bin->mean + angle) / (n + 1);
  bin->count = n + 2;
}

// Weight decides among bins that reach minimumCount, and the earlier bin wins a tie. On 0 the
// angle is left untouched; a null angle is allowed.
int32_t bestAngle(int32_t minimumCount, double* angle) {
  const AngleBin* best = nullptr;
  for (const AngleBin& b : table.bins) {
    if (b.count == 0) break;
    if (b.count >= minimumCount && (best == nullptr || b.weight > best->weight)) best = &b;
  }
  if (best == nullptr) return 0;
  if (angle != nullptr) *angle = std::fabs(best->mean) < 1e-8 ? 0.0 : best->mean;
  return best->count;
}

// Weighted standard deviation of the bin means within window of around. Means 0.01 and 0.03 of
// equal weight give 0.01.
double angleSpread(double around, double window, double* share) {
  double weights = 0, sum = 0, squares = 0, own = 0;
  for (const AngleBin& b : table.bins) {
    if (b.count == 0) break;
    if (std::fabs(b.mean - around) > window) continue;
    weights += b.weight;
    sum += double(b.weight) * b.mean;
    squares += double(b.weight) * b.mean * b.mean;
    // The comparison is exact, so share counts a bin only if around is its very mean.
    if (b.mean == around) own += b.weight;
  }
  // With no weight in the window, share is 1 and the spread 0.
  if (share != nullptr) *share = weights > 0 ? own / weights : 1.0;
  if (weights <= 0) return 0.0;
  const double mean = sum / weights;
  // Rounding can push the difference slightly below zero, which sqrt would turn into NaN.
  return std::sqrt(std::max(0.0, squares / weights - mean * mean));
}
