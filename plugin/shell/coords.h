// Pixels of the active raster and drawing coordinates, one for the other:
// points, lengths, boxes, circles, arcs and vertex lists through the active
// image's transform; placement chains with their 65535-pixel limit; arc end
// and middle points; the rubber box of scale references; and the marker
// lines that show a polygon while its points are picked.
//
// Points are two doubles (x, y) changed in place (an ads_point fits: its z
// is left alone). Boxes are four doubles x0, y0, x1, y1.
#pragma once

#include <cstdint>

#include "host/db/objectid.h"
#include "korvane/geometry.h"

namespace host {
class Database;
}

// One placement step of a chain: the first link is applied first. A pivot
// or an angle within 1e-8 of 0 counts as absent. The caller owns the links.
struct TransformLink {
  double scaleX, scaleY;
  double angle; // radians, counter-clockwise
  double offsetX, offsetY;
  double pivotX, pivotY;
  TransformLink *next;
};

// A circle, arc or ellipse handed through a chain; radius2 and rotation are
// set only when the shape becomes elliptical.
struct ArcShape {
  double centreX, centreY, radius, radius2, startAngle, endAngle, rotation;
};

// Counter-clockwise from start to end, angles in radians.
struct ArcRec {
  double centreX, centreY, radius, startAngle, endAngle;
};

// Also carries a point with a length.
struct CircleRec {
  double centreX, centreY, radius;
};

// The marker lines of the point inputs: slot n-1 holds the line ending at the
// n-th marker point; slot 0 is never used, so at most 128 lines exist.
struct MarkerLineTable {
  static constexpr int kSlots = 129;
  int count;
  double lastX, lastY; // the last marker point, UCS
  host::ObjectId lines[kSlots];
};
extern MarkerLineTable MarkerLines;

// A stored scale and origin; no conversion here reads it.
struct RasterFrame {
  double scale;
  double originX, originY;
};

// Results of a chain are valid only up to this coordinate or radius.
constexpr double kChainPixelLimit = 65535.0;

// Pixel <-> drawing conversions through the active image's transform.
void PixelToUcs(double *point);
void PixelToUcsCopy(double *point);
void PixelToWcs(double *point);
void PixelToUcsSegment(double *p1, double *p2);
void PixelToUcsBox(double *box);
void PixelToUcsVertices(G_PGON *record);
double PixelLengthToUcs(double length);
double PixelLengthToDrawing(double length);
void PixelToUcsCircle(CircleRec *circle);
void PixelToUcsArc(ArcRec *arc);
void UcsToPixel(double *point);
void WcsToPixel(double *point);
void UcsToPixelCopy(double *point);
void UcsToPixelSegment(double *p1, double *p2);
void UcsToPixelBox(double *box);
void UcsToPixelVertices(G_PGON *record);
void UcsToPixelVertices(G_PLINE *record);
double UcsLengthToPixel(double length);
double DrawingLengthToPixel(double length);
void UcsToPixelCircle(CircleRec *circle);
void UcsToPixelArc(ArcRec *arc);
void SetRasterFrame(double scale, const double *origin);
void GetRasterFrame(double *scale, double *origin);

// Transform chains; a null chain is no transform.
void ChainScale(double *sx, double *sy, const TransformLink *chain);
double ChainRotate(double *angle, const TransformLink *chain);
int TransformPointByChain(double *point, const TransformLink *chain);
int TransformCircleShape(ArcShape *shape, const TransformLink *chain);
int TransformArcShape(ArcShape *shape, const TransformLink *chain);

// Arcs, rubber box, marker lines.
int ArcPoints(const ArcRec *arc, double *start, double *middle, double *end);
int DrawRubberBox(const double *a, const double *b, int colour, int highlight);
void AddMarkerPoint(double pixelX, double pixelY);
void EraseMarkerLines();
void AddMarkerLine(const double *from, const double *to);
void UcsNormal(host::Database *db, double *normal);
uint16_t ParseHex4(const char *digits);
