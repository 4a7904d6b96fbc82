// Curves drawn as chains of chords, each chord dashed on its own: the point
// list is taken for the chord count and released after drawing.
#pragma once

#include <cstdint>

#include "geomkit/geotypes.h"
#include "plugin/rasterize/linetypes.h"
#include "plugin/shell/coords.h"

// fill writes n + 1 points into the list (a tessellator of the geometry kit)
// and answers 1, or 0 when it cannot. Each chord goes to DashLine with the
// pattern, width and chain. 2 when the list cannot be had (reported as out
// of memory), the tessellation fails or a chord's burn fails.
template <class Fill>
int DrawChords(int32_t n, Fill fill, const DashPattern *pattern, double width, const TransformLink *chain);

int DrawChordList(const geoPointList *list, const DashPattern *pattern, double width, const TransformLink *chain);
// Room for n + 1 points; null after reporting when memory runs out.
geoPoint *TakeChordPoints(int32_t n);
void ReleaseChordPoints(geoPoint *points);

template <class Fill>
int DrawChords(int32_t n, Fill fill, const DashPattern *pattern, double width, const TransformLink *chain) {
  geoPoint *points = TakeChordPoints(n);
  if (points == nullptr) return 2;
  geoPointList list{};
  list.points = points;
  int result = 2;
  if (fill(&list)) result = DrawChordList(&list, pattern, width, chain);
  ReleaseChordPoints(points);
  return result;
}
