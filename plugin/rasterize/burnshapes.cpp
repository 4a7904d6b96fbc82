// The bottom of vector-to-raster conversion: one line, arc, circle or vertex
// list into the current raster as one engine call with a pen width in
// pixels, after the clip test has skipped what lies wholly off the raster.
// The caller opens and closes the engine's rasterize state.
#include <cmath>
#include <cstdint>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "plugin/images/activeimage.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/rasterizestatus.h"

namespace {

// The engine's integer pen: half a pixel and more rounds up.
int32_t EnginePen(double width) { return static_cast<int32_t>(width + 0.5); }

} // namespace

// The ends are copied because the transforms work in place and the caller's points are const. The
// chain, when there is one, is applied before the drawing-to-pixel step; pointsInPixels skips only
// that second step.
int RasterizeLine(const double p1[2], const double p2[2], double width, const TransformLink *chain,
                  int pointsInPixels) {
  double from[3] = {p1[0], p1[1], 0.0};
  double to[3] = {p2[0], p2[1], 0.0};
  if (chain) {
    TransformPointByChain(from, chain);
    TransformPointByChain(to, chain);
  }
  if (!pointsInPixels) {
    WcsToPixel(from);
    WcsToPixel(to);
  }
  OutlineCollector *collector = EnsureOutlineCollector();
  // In mode 1 the segment goes to the collector instead of the raster, so neither the pen width
  // nor the clip test plays a part.
  if (collector->mode == 1) return CollectOutlineSegment(from, to, collector) == 0 ? 0 : ReportBurnStatus(27);
  return BurnSegment(from, to, width);
}

// Both ends must already be in pixels, since nothing here converts them.
int BurnSegment(const double from[2], const double to[2], double width) {
  reditLine record{};
  *REDIT_LINE_SOURCE(&record) = G_LINE{from[0], from[1], to[0], to[1]};
  // The pen is a whole number of pixels: 2.4 gives 2 and 2.5 gives 3.
  REDIT_LINE_WIDTH(&record) = EnginePen(width);
  const double geometry[4] = {from[0], from[1], to[0], to[1]};
  // A clip answer of 2 skips the engine call and still counts as success, so callers see 0 for a
  // line that left no mark.
  if (ClipToRaster(geometry, kClipSegment, width) == 2) return 0;
  return ReportBurnStatus(RasterEdit(REDIT_LINE, &record));
}

// Centre and radius are converted to pixels, and the image rotation is taken off both angles,
// which turns the arc into the raster's frame and keeps its sweep.
int RasterizeArc(const ArcShape *arc, double width) {
  double centre[3] = {arc->centreX, arc->centreY, 0.0};
  WcsToPixel(centre);
  const double rotation = GetImageRotation();
  reditArc record{};
  *REDIT_ARC_SOURCE(&record) =
      G_ARC{centre[0], centre[1], UcsLengthToPixel(arc->radius), arc->startAngle - rotation, arc->endAngle - rotation};
  REDIT_ARC_WIDTH(&record) = EnginePen(width);
  const G_ARC &a = *REDIT_ARC_SOURCE(&record);
  // Read back from the record, so the clip test judges the same pixel values the engine gets.
  const double geometry[5] = {a.xcenter, a.ycenter, a.radius, a.stangle, a.endangle};
  if (ClipToRaster(geometry, kClipArc, width) == 2) return 0;
  return ReportBurnStatus(RasterEdit(REDIT_ARC, &record));
}

// Works as RasterizeArc does, but a circle has no angles to correct for rotation.
int RasterizeCircle(const ArcShape *circle, double width) {
  double centre[3] = {circle->centreX, circle->centreY, 0.0};
  WcsToPixel(centre);
  reditCircle record{};
  *REDIT_CIRCLE_SOURCE(&record) = G_CIRC{centre[0], centre[1], UcsLengthToPixel(circle->radius)};
  REDIT_CIRCLE_WIDTH(&record) = EnginePen(width);
  const G_CIRC &c = *REDIT_CIRCLE_SOURCE(&record);
  const double geometry[3] = {c.xcenter, c.ycenter, c.radius};
  if (ClipToRaster(geometry, kClipCircle, width) == 2) return 0;
  return ReportBurnStatus(RasterEdit(REDIT_CIRCLE, &record));
}

int BurnVertexList(const G_POINT *points, int count, int filled, double width) {
  G_PLINE list{};
  G_PLINE_VERTCNT(&list) = count;
  G_PLINE_CLOSED(&list) = 1;
  // The list borrows the caller's array, which must stay alive until the engine call returns.
  G_PLINE_VERTLST(&list) = const_cast<G_POINT *>(points);
  // A filled outline goes out as a polygon and takes no pen width.
  if (filled) {
    reditPolygon polygon{};
    G_PGON_VERTCNT(&polygon) = count;
    G_PGON_CLOSED(&polygon) = 1;
    G_PGON_VERTLST(&polygon) = const_cast<G_POINT *>(points);
    return ReportBurnStatus(RasterEdit(REDIT_POLYGON, REDIT_POLYGON_POLY(&polygon)));
  }
  reditPLine record{};
  *REDIT_PLINE_SOURCE(&record) = list;
  REDIT_PLINE_WIDTH(&record) = static_cast<int32_t>(width);
  return ReportBurnStatus(RasterEdit(REDIT_PLINE, &record));
}
