// The groups the line and curve kinds read from an entity's group list, and
// the pen width of an entity's own colour.
#pragma once

#include "host/app/resbuf.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/shell/coords.h"

// Lines, rays and construction lines: 6 linetype, 10 first point, 11 second
// point (a ray's or construction line's direction), 48 linetype scale (1
// when absent), 62 colour.
struct LineGroups {
  const char *linetype; // points into the list; null when absent
  double first[2], second[2];
  double linetypeScale;
  int colour;
};
LineGroups ReadLineGroups(const resbuf *groups);

struct CurveGroups {
  ArcShape shape;
  const char *linetype;
  int colour;
};
// 6 linetype, 10 centre, 40 radius, 50 and 51 start and end angle, 62
// colour.
void ReadArcGroups(const resbuf *groups, CurveGroups *out);
// 6, 10 centre, 11 major axis end relative to the centre, 40 axis ratio, 41
// and 42 start and end parameter (0 and 2 pi when absent), 62, and 210 whose
// negative z mirrors the parameters.
void ReadEllipseGroups(const resbuf *groups, CurveGroups *out);

// The call's width, or with the pen switch on and a colour of its own, the
// pen of that colour.
int KindPenWidth(const KindCall *call, int colour);
