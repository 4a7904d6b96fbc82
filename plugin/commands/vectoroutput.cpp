// Each conversion result made into an entity on its layer with the pen its
// width chooses, or, while smoothing, drawn back into the raster at the
// width the settings give. Values come in 1/1024 pixel (polylines in pixels).
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/selection.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/settingsdialogs.h"

// Turns each converted shape either into a drawing entity or into an engine drawing call on the
// raster. OutputVectorEntity takes the layer from the whole code and the shape from its low four
// bits, then hands the raw values to one output function. Each of those scales to pixels where
// needed and branches on SmoothingMode: drawBack sends the shape to RasterEdit, otherwise it is
// converted to drawing coordinates, made and counted. Failures show in VectorCounts.failed or in
// VectorOutputFailed, not in the return value.
int SmoothingMode = 0;
int EdgeMode = 0;
int SmoothingRuns = 0;
int PickedLineWidth = 0;
// Once nonzero it makes drawBack skip every further call. Nothing in these functions sets it back
// to 0, so whoever starts a new smoothing has to.
int VectorOutputFailed = 0;
VectorCountsRecord VectorCounts = {};

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kUnit = 1024.0;

// Without a current layer the general raster settings apply.
const RastLayerState &state() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

void counted(bool made, int *counter) {
  if (made) ++*counter;
  else ++VectorCounts.failed;
}

// An engine drawing call of the smoothing; the first failure is reported
// and stops the drawing.
void drawBack(int32_t code, void *record) {
  if (VectorOutputFailed) return;
  const int32_t status = RasterEdit(code, record);
  if (status == 0) return;
  VectorOutputFailed = 1;
  ReportError(status);
}

int penFor(int width) { return ConvertSettings.byWidth == 1 ? NearestPenIndex(width) : -1; }

void outputLine(const int *v, const char *layer) {
  // Values are x1, y1, x2, y2 and width; 1536 becomes pixel 1.5. The width stays unscaled because
  // penFor and VectorLineWidth take it raw.
  G_LINE line{v[0] / kUnit, v[1] / kUnit, v[2] / kUnit, v[3] / kUnit};
  if (SmoothingMode) {
    reditLine r{};
    *REDIT_LINE_SOURCE(&r) = line;
    REDIT_LINE_WIDTH(&r) = VectorLineWidth(v[4]);
    drawBack(REDIT_LINE, &r);
    return;
  }
  double p[4] = {line.x1, line.y1, line.x2, line.y2};
  PixelToUcsSegment(p, p + 2);
  counted(MadeEntity([&] { MakeLineEntity(p, 0.0, penFor(v[4]), layer); }), &VectorCounts.lines);
}

void outputArc(const int *v, const char *layer) {
  const double centre[2] = {v[0] / kUnit, v[1] / kUnit};
  const double start[2] = {v[3] / kUnit, v[4] / kUnit}, end[2] = {v[5] / kUnit, v[6] / kUnit};
  // Values are centre, radius, start point, end point and width. The angles are worked out while
  // the points are still pixels, as PointAngle expects y to grow downwards; PixelToUcsArc converts
  // the whole arc later.
  ArcRec arc{centre[0], centre[1], v[2] / kUnit, PointAngle(centre, start), PointAngle(centre, end)};
  // A shape of no radius is no geometry: nothing to make or draw.
  if (!(arc.radius > 0)) return;
  if (SmoothingMode) {
    reditArc r{};
    *REDIT_ARC_SOURCE(&r) = G_ARC{arc.centreX, arc.centreY, arc.radius, arc.startAngle, arc.endAngle};
    REDIT_ARC_WIDTH(&r) = VectorLineWidth(v[7]);
    drawBack(REDIT_ARC, &r);
    return;
  }
  PixelToUcsArc(&arc);
  counted(MadeEntity([&] { MakeArcEntity(&arc, 0.0, penFor(v[7]), layer); }), &VectorCounts.arcs);
}

void outputCircle(const int *v, const char *layer) {
  CircleRec circle{v[0] / kUnit, v[1] / kUnit, v[2] / kUnit};
  if (!(circle.radius > 0)) return;
  if (SmoothingMode) {
    reditCircle r{};
    *REDIT_CIRCLE_SOURCE(&r) = G_CIRC{circle.centreX, circle.centreY, circle.radius};
    REDIT_CIRCLE_WIDTH(&r) = VectorLineWidth(v[3]);
    drawBack(REDIT_CIRCLE, &r);
    return;
  }
  PixelToUcsCircle(&circle);
  counted(MadeEntity([&] { MakeCircleEntity(&circle, 0.0, penFor(v[3]), layer); }), &VectorCounts.circles);
}

void outputTriangle(const int *v, const char *layer) {
  for (int i = 0; i < 3; ++i) SharedVertexBuffer[i] = G_POINT{v[2 * i] / kUnit, v[2 * i + 1] / kUnit};
  // The engine polygon needs its first corner repeated to close it, hence four vertices; the
  // entity branch reads only the first three. The buffer is shared, so its contents last only
  // until the next user fills it.
  SharedVertexBuffer[3] = SharedVertexBuffer[0];
  if (SmoothingMode) {
    G_PGON polygon{};
    polygon.vertcnt = 4;
    polygon.closed = 1;
    polygon.vertlst = SharedVertexBuffer;
    drawBack(REDIT_POLYGON, &polygon);
    return;
  }
  double quad[6];
  for (int i = 0; i < 3; ++i) {
    quad[2 * i] = SharedVertexBuffer[i].x;
    quad[2 * i + 1] = SharedVertexBuffer[i].y;
    PixelToUcs(quad + 2 * i);
  }
  // A triangle's six values carry no width, so there is no pen to choose and -1 is passed.
  counted(MadeEntity([&] { MakeQuadEntity(quad, -1, layer); }), &VectorCounts.others);
}

void outputPolyline(const double *v, const char *layer) {
  const double count = v[1];
  // Values are width, point count, then x and y pairs. Written this way round the test also
  // rejects NaN, and the upper bound keeps the cast to int in range.
  if (!(count >= 1 && count <= 1e7)) return;
  const int n = static_cast<int>(count);
  const int width = static_cast<int>(v[0]);
  std::vector<G_POINT> points;
  try {
    // A failed allocation counts as this shape's failure: in smoothing it stops the drawing and is
    // reported, otherwise it only adds to the failed count.
    points.resize(n);
  } catch (const std::bad_alloc &) {
    if (SmoothingMode) {
      VectorOutputFailed = 1;
      ReportError(27);
    } else {
      ++VectorCounts.failed;
    }
    return;
  }
  // The copy, and the x pointers used below, rely on G_POINT being exactly two doubles, x then y.
  std::memcpy(points.data(), v + 2, sizeof(G_POINT) * n);
  if (SmoothingMode) {
    reditPLine r{};
    REDIT_PLINE_SOURCE(&r)->vertcnt = n;
    REDIT_PLINE_SOURCE(&r)->closed = 0;
    REDIT_PLINE_SOURCE(&r)->vertlst = points.data();
    REDIT_PLINE_WIDTH(&r) = VectorLineWidth(width);
    drawBack(REDIT_PLINE, &r);
    return;
  }
  for (G_POINT &p : points) PixelToUcs(&p.x);
  const auto *xy = &points.data()->x;
  const int pen = penFor(width);
  counted(MadeEntity([&] {
            if (ConvertSettings.splineOutput == 1) MakeSplineEntity(n, xy, 0.0, pen, layer);
            else MakePolylineEntity(n, xy, 0.0, pen, layer);
          }),
          &VectorCounts.polylines);
}

} // namespace

void ResetVectorCounts() { VectorCounts = {}; }

// Codes 17 to 256 go to the line layer and higher ones to the hatch layer, so 18 and 258 are both
// arcs (low bits 2) on different layers. Codes below 17 get a null layer.
const char *VectorLayerName(int code) {
  if (code < 17) return nullptr;
  return code <= 256 ? LinestyleLayerName : HatchLayerName;
}

// Must match the highest index each output function reads, such as v[7] for an arc. A polyline
// answers 0 because its length stands in its own data.
int VectorValueCount(int code) {
  switch (code & 15) {
  case 1: return 5;
  case 2: return 8;
  case 3: return 4;
  case 4: return 6;
  default: return 0;
  }
}

int VectorLineWidth(int width) {
  const RastLayerState &s = state();
  switch (ConvertSettings.widthMode) {
  case 1: {
    // When units is 2, unitsPerInch is divided by 25.4 first. A pen width of 0.25 at 100 dpi with
    // one unit per inch gives 25 pixels; fractions are cut off.
    const double perInch = s.units == 2 ? s.unitsPerInch / 25.4 : s.unitsPerInch;
    return static_cast<int>(s.penTable[NearestPenIndex(width)].width * s.dpi / perInch);
  }
  // The traced width itself, from 1/1024 pixel: 2560 is 2.5 and rounds to 3.
  case 2: return static_cast<int>(std::round(width / kUnit));
  // The fixed width is in drawing units: the active image says how many
  // pixels that is.
  default: return static_cast<int>(UcsLengthToPixel(s.lineWidth));
  }
}

double PointAngle(const double centre[2], const double point[2]) {
  // Pixel y grows downwards, so the difference is reversed to make angles run counterclockwise.
  // From centre (10,10) the point (10,4) lies above and gives a quarter turn; a point equal to the
  // centre gives the same.
  const double dy = centre[1] - point[1];
  if (point[0] == centre[0]) return dy >= 0 ? kTwoPi / 4 : 3 * kTwoPi / 4;
  double a = std::atan2(dy, point[0] - centre[0]);
  if (a < 0) a += kTwoPi;
  // Adding a full turn to a tiny negative angle can round to the full turn itself, which is folded
  // to 0 so that the result stays below it.
  return a >= kTwoPi ? a - kTwoPi : a;
}

// Kinds 1 to 4 read values as ints and kind 5 as doubles, so the caller's buffer must match the
// code. Other kinds are ignored, and the answer is 1 even when nothing was made.
int OutputVectorEntity(int code, const void *values) {
  const char *layer = VectorLayerName(code);
  const int *v = static_cast<const int *>(values);
  switch (code & 15) {
  case 1: outputLine(v, layer); break;
  case 2: outputArc(v, layer); break;
  case 3: outputCircle(v, layer); break;
  case 4: outputTriangle(v, layer); break;
  case 5: outputPolyline(static_cast<const double *>(values), layer); break;
  default: break;
  }
  return 1;
}
