// Tessellation of arcs, circles, ellipses and elliptical arcs into point
// lists for rasterising and clipping. The caller sets the list's point array
// with room for n + 1 points (at least 2 for geoTessellateEllipticalArc2);
// each function writes the points, the count and a flag of 0, recomputes the
// list's box and returns 1.
//
// n = 0 writes the one point the rule leaves (the arc's end point, the
// circle's and ellipse's point at angle 0, the elliptical arc's start). A
// negative n, or one whose n + 1 points cannot be counted, writes nothing
// and returns 0. Equal start and end angles tessellate the whole turn.
#pragma once

#include <cstdint>

#include "geomkit/geotypes.h"

// n points from the start angle on, each turned by the arc's sweep / n from
// the one before, then the end point computed exactly.
int geoTessellateArc(const geoArc* arc, int32_t n, geoPointList* list);
// From angle 0 turned by 2 pi / n each; the last point repeats the first.
int geoTessellateCircle(const geoCircle* circle, int32_t n, geoPointList* list);
// Parameters 0, 2 pi / n, ...; the last point repeats the first.
int geoTessellateEllipse(const geoEllipse* ellipse, int32_t n, geoPointList* list);
// Parameters t0, t0 + d, ..., t0 + n d with d the sweep from t0 to t1 over n.
int geoTessellateEllipticalArc(const geoEllipticalArc* arc, int32_t n, geoPointList* list);
// The stored start point, parameters t0 + d ... t0 + (n - 1) d, then the
// stored end point; below n = 2 the two stored points alone.
int geoTessellateEllipticalArc2(const geoEllipticalArc* arc, int32_t n, geoPointList* list);
