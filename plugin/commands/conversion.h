// Raster-to-vector conversion as the commands see it: the results the
// conversion hands back made into entities (or drawn back into the raster
// while smoothing), the smoothing collection, the trace worker, the
// command-line settings and the picks the settings dialogs ask for, and the
// width helpers the conversion and the draw commands share.
#pragma once

#include <cstddef>

#include "host/app/facade.h"
#include "korvane/geometry.h"
#include "plugin/shell/coords.h"

// Process values of the conversion: smoothing or edge mode of the running
// conversion (1 while it runs as such), the smoothing runs counter, the last
// picked raster line width (pixels) and the trace method (a SelectMethod).
extern int SmoothingMode;
extern int EdgeMode;
extern int SmoothingRuns;
extern int PickedLineWidth;
extern int TraceMethod;
// Set by the first engine call of the vector output that failed; the output
// draws nothing more until a conversion clears it.
extern int VectorOutputFailed;

// Entities made since ResetVectorCounts; failed counts results whose entity
// could not be made.
struct VectorCountsRecord {
  int lines, arcs, circles, polylines, others, failed;
};
extern VectorCountsRecord VectorCounts;
void ResetVectorCounts();

// Whether make added an entity to the drawing (the entity makers answer 1
// even when the drawing refused the entity).
template <class Make> bool MadeEntity(Make make) {
  ads_name before{}, after{};
  const bool had = acdbEntLast(before) == host::RTNORM;
  make();
  if (acdbEntLast(after) != host::RTNORM) return false;
  return !had || before[0] != after[0] || before[1] != after[1];
}

// A conversion result: the low four bits of code are the kind (1 line, 2 arc,
// 3 circle, 4 triangle: ints in 1/1024 pixel; 5 polyline: doubles {width,
// n, x0, y0, ...} in pixels); the bits above select the layer. 1.
int OutputVectorEntity(int code, const void *values);
// Null (the current layer) below 17, the linestyle layer up to 256, the
// hatch layer above.
const char *VectorLayerName(int code);
// A width in 1/1024 pixel as the smoothing draws it, in whole pixels.
int VectorLineWidth(int width);
// Radians in [0, 2 pi) of a pixel point seen from centre, y turned upwards.
double PointAngle(const double centre[2], const double point[2]);
// The number of ints a result of that code carries (0 for kinds without).
int VectorValueCount(int code);

// The result callback of smoothing runs: 1, or 0 when the geometry could
// not be kept (the collection is then marked failed).
int CollectSmoothedGeometry(int code, const void *values);
// 1 when every result of the run so far was kept.
int SmoothedGeometryComplete();
// replay 1 draws everything collected back into the raster; the collection
// is released in any case. 1.
int RedrawSmoothedGeometry(int replay);
// Feeds the polyline whose header is points[*position] (n entries: header
// and points) to the output in joined pieces of at most 127 entries through
// buffer (room for 128); *position moves past it.
void OutputPolylineChunks(std::size_t *position, int n, int code, G_POINT *buffer, const G_POINT *points);

using TraceLineMaker = int (*)(const double *line, double width, int pen, const char *layer);
using TraceArcMaker = int (*)(const ArcRec *arc, double width, int pen, const char *layer);
using TraceCircleMaker = int (*)(const CircleRec *circle, double width, int pen, const char *layer);
// The pick-and-fit loop of the trace commands: erase 1 erases each picked
// raster object once its entity is made.
int TraceRasterEntities(int erase, TraceLineMaker line, TraceArcMaker arc, TraceCircleMaker circle);

// The smoothing width prompt; width in drawing units in and out. 0 when
// cancelled.
int AskSmoothingWidth(double *width);
// The settings on the command line: type 0 conversion, 1 smoothing, 2 edge
// conversion; 1 when every prompt was answered, 0 when one was cancelled.
int AskConvertSettings(int type, double *width);
// A follow-up request of the settings dialogs (16, 32, 48, 64, 80): 2 after
// a pick that reopens the dialog, 1 after a new gap, -1 cancelled, 0 other.
int ConvertDialogAction(int request, double *value);
// A line by two points: its midpoint in pixels and its direction in degrees
// folded into -90..90. 0 when no line was given.
int PickLineAngle(double midpoint[2], double *angle);
// A distance in pixels; 0 when none was given.
int AskConversionDistance(double *pixels);

// Measures a raster line's width at a pick into PickedLineWidth; 0 when no
// point was given.
int PickLineWidth();
// The pen of the current raster whose width is nearest (width in 1/1024
// pixel); the lower index on a tie.
int NearestPenIndex(int width);

// type 0 line or contour conversion, 1 smoothing, 2 edge conversion; 1 when
// the engine finished with status 0.
int VectorizeSelection(int type);
