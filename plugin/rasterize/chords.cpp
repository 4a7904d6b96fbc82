// The chord lists of faceted curves: taken per curve, each chord dashed.
#include "plugin/rasterize/chords.h"

#include "plugin/commands/errorreport.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/shell/paths.h"

geoPoint *TakeChordPoints(int32_t n) {
  // n chords need n + 1 points, so n may run from 0 to kMaxChords. The range is tested before the
  // cast, where a negative n would become a huge size.
  geoPoint *points = n < 0 || n >= kMaxChords + 1
                         ? nullptr
                         : static_cast<geoPoint *>(MemCalloc(static_cast<size_t>(n) + 1, sizeof(geoPoint)));
  if (points == nullptr) ReportError(1);
  return points;
}

void ReleaseChordPoints(geoPoint *points) { MemFree(points); }

// Neighbouring points form the chords: four points give three, and fewer than two draw nothing and
// answer 0.
int DrawChordList(const geoPointList *list, const DashPattern *pattern, double width, const TransformLink *chain) {
  for (int32_t i = 1; i < list->count; ++i) {
    const double a[2] = {list->points[i - 1].x, list->points[i - 1].y};
    const double b[2] = {list->points[i].x, list->points[i].y};
    if (DashLine(pattern, a, b, width, chain) == 2) return 2;
  }
  return 0;
}
