// Polylines burnt segment by segment: straight or bulged, of constant width
// (lines and arcs with a pen as wide as the polyline) or tapering (filled
// quadrilaterals in pixels, wedges filling the joints between them).
#pragma once

#include <cstdint>

#include "host/db/symtab.h"
#include "plugin/rasterize/linetypes.h"
#include "plugin/shell/coords.h"

struct PolylineState {
  int32_t segmentKind; // 0 line, 1 arc; informative only
  double start[2], end[2];
  double startWidth, endWidth, bulge; // widths in drawing units
  int32_t first;   // 1 until the first segment is burnt
  int32_t closing; // the added closing segment
  int32_t defaultWidth; // pixels
  char *layerName, *linetypeName;
  bool closed;
  bool linetypeGeneration; // kept, not used by the burning
  double linetypeScale;
  ArcShape arc;
  DashPattern pattern;
  const host::LinetypeRecord *complexLinetype; // null when no element has a glyph
  const TransformLink *chain;
  double previousEndWidth;
  double firstVertex[2];
  double firstStartWidth;
};

// The end of the last quadrilateral of the polyline being burnt, in pixels:
// its centre and its corners on the minus and plus side. quad is 0 when the
// segment burnt last was not a quadrilateral.
struct JointMemoryRecord {
  int quad;
  double centre[2], minus[2], plus[2];
};
extern JointMemoryRecord JointMemory;

int BurnPolylineSegment(PolylineState *state);
// One tapering straight segment in drawing coordinates; dashed when the
// pattern has elements.
int TaperedSegment(const double start[2], const double end[2], double startWidth, double endWidth, int joint,
                   const DashPattern *pattern, const TransformLink *chain, double *previousEndWidth);
// One quadrilateral (a triangle where a width is 0) from start to end, its
// sides across the side angle; widths in drawing units.
int TaperedQuad(const double start[2], const double end[2], double startWidth, double endWidth, double sideAngle,
                int joint, double *previousEndWidth);
