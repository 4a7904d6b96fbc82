// The writers the entity walk hands an entity to, by kind: lines, rays,
// construction lines, arcs, circles, ellipses, splines, tolerances and
// polylines. The walk reads the entity's group list, settles the pen switch
// and the pen width, finds the layer's linetype and calls one of these; each
// answers 0 (burnt, also when nothing fell on the raster) or 2 (failed, the
// message shown).
#pragma once

#include "host/app/resbuf.h"
#include "plugin/shell/coords.h"

// Everything the walk knows of the entity when it calls a kind.
struct KindCall {
  const long *entity;            // the entity's name (ads_name)
  const resbuf *groups;          // its group list, head first
  int penSwitch;                 // 1: widths come from the pen table
  int width;                     // pen width in whole pixels
  const char *inheritedLinetype; // of the enclosing block reference; "" at top level
  const char *layerLinetype;     // of the entity's layer; "" when none
  int rasterFlag;                // 1 burn, 0 select
  const TransformLink *chain;    // block placement; null at top level
};

// Kinds 3, 19, 20: line, ray, construction line.
int RasterizeLineKind(const KindCall *call);
int RasterizeRayKind(const KindCall *call);
int RasterizeXlineKind(const KindCall *call);
// Kinds 1, 2, 17: arc, circle, ellipse (an ellipse's failure is not the
// entity's).
int RasterizeArcKind(const KindCall *call);
int RasterizeCircleKind(const KindCall *call);
int RasterizeEllipseKind(const KindCall *call);
// Kind 21: spline, faceted to the chord tolerance.
int RasterizeSplineKind(const KindCall *call);
// Kind 22: geometric tolerance.
int RasterizeToleranceKind(const KindCall *call);
// Kinds 0 and 23: heavy and light polylines with widths and bulges.
int RasterizePolyline(const long *entity, const TransformLink *chain, int width, const char *inheritedLinetype,
                      const char *layerLinetype);
