// Light and heavy polylines: each segment straight or bulged, of constant
// width or tapering, in the entity's linetype; closed heavy polylines get a
// straight closing segment.
#include "plugin/rasterize/polylines.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/ocs.h"
#include "host/app/facade.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/walkservices.h"
#include "plugin/shell/dbhelpers.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTiny = 1e-8;

// Brings an angle into the range from 0 up to a full turn. fmod keeps the sign of its argument, so
// -90 degrees stays negative and needs the added turn to become 270.
double normalised(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// Whether some element of the linetype places a shape or text.
bool hasGlyphs(const host::LinetypeRecord *linetype) {
  for (const host::LinetypeElement &e : linetype->pattern)
    if (!e.style.isNull() || e.kind != host::LinetypeElement::Kind::Plain) return true;
  return false;
}

// Sets only what belongs to one segment. The first flag, the previous end width and the remembered
// first vertex carry over in the state from call to call.
int burnTo(PolylineState *state, double x0, double y0, double x1, double y1, double startWidth, double endWidth,
           double bulge) {
  state->start[0] = x0, state->start[1] = y0;
  state->end[0] = x1, state->end[1] = y1;
  state->startWidth = startWidth, state->endWidth = endWidth, state->bulge = bulge;
  state->segmentKind = std::fabs(bulge) < kTiny ? 0 : 1;
  return BurnPolylineSegment(state);
}

// Vertices are in the polyline's own plane: mapped into the drawing, where a
// plane seen from below turns the bulges the other way.
struct Plane {
  host::Matrix3d toWorld;
  double bulgeSense;
  double height;
  Plane(host::Vector3d normal, double elevation)
      : toWorld(host::ocsToWorld(normal)), bulgeSense(normal.z < 0 ? -1 : 1), height(elevation) {}
  host::Point3d world(double x, double y) const { return toWorld.apply({x, y, height}); }
};

// The closing segment of a closed polyline is burnt here by wrapping to vertex 0, with its own
// bulge and widths, so the straight closing in RasterizePolyline normally finds no gap left.
int burnLight(PolylineState *state, const host::LwPolylineData &d) {
  const Plane plane(d.normal, d.elevation);
  const size_t n = d.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    if (last && !d.closed) break;
    const host::LwPolylineVertex &v = d.vertices[i], &w = d.vertices[last ? 0 : i + 1];
    // Coincident vertices give no direction and a chord of 0. Skipping them also leaves the first
    // flag set, so the first segment with a length still counts as the first.
    if (std::fabs(v.x - w.x) < kTiny && std::fabs(v.y - w.y) < kTiny) continue;
    double sw = v.startWidth, ew = v.endWidth;
    // The constant width applies only when both vertex widths are 0; a segment tapering from 0 to
    // 2 keeps its own pair.
    if (sw == 0 && ew == 0) sw = ew = d.constantWidth;
    const host::Point3d a = plane.world(v.x, v.y), b = plane.world(w.x, w.y);
    if (burnTo(state, a.x, a.y, b.x, b.y, sw, ew, v.bulge * plane.bulgeSense) == 2) return 2;
  }
  return 0;
}

int burnHeavy(PolylineState *state, const host::Polyline2dData &d) {
  const Plane plane(d.normal, d.elevation);
  const host::Polyline2dVertex *previous = nullptr;
  for (const host::Polyline2dVertex &v : d.vertices) {
    // Spline frame vertices are control points and not on the curve, so the segment joins the
    // vertices on either side of them.
    if (v.flags & host::kVertexSplineFrame) continue;
    if (previous != nullptr) {
      const host::Point3d a = plane.world(previous->position.x, previous->position.y);
      const host::Point3d b = plane.world(v.position.x, v.position.y);
      // Widths and bulge belong to the vertex where a segment starts, hence the previous one.
      if (burnTo(state, a.x, a.y, b.x, b.y, previous->startWidth, previous->endWidth,
                 previous->bulge * plane.bulgeSense) == 2)
        return 2;
    }
    previous = &v;
  }
  return 0;
}

} // namespace

// Burns the segment held in the state: straight or arc by the bulge, constant or tapering by the
// widths. It then updates the state for the next segment, so segments must come in drawing order.
int BurnPolylineSegment(PolylineState *state) {
  // The start is kept for the closing segment. This has to happen before the first flag is cleared
  // at the end.
  if (state->first && state->closed) {
    state->firstVertex[0] = state->start[0], state->firstVertex[1] = state->start[1];
    state->firstStartWidth = state->startWidth;
  }
  const double sw = state->startWidth, ew = state->endWidth;
  // Drawing widths are scaled by the insert chain and turned into pixels, using the larger end.
  // The default width, used when both are 0, is in pixels already.
  const double width = sw != 0 || ew != 0 ? UcsLengthToPixel(std::fmax(sw, ew) * LargerChainScale(state->chain))
                                          : state->defaultWidth;
  const bool tapering = sw != ew;
  int result;
  if (std::fabs(state->bulge) < kTiny) {
    if (tapering) {
      // The joint argument is 0 for the first segment, which has no earlier end to join to.
      result = TaperedSegment(state->start, state->end, sw, ew, !state->first, &state->pattern, state->chain,
                              &state->previousEndWidth);
    } else {
      // No quadrilateral is drawn here, so a tapering segment that follows must not build a wedge
      // on corners left from an older one.
      JointMemory.quad = 0;
      result = state->complexLinetype ? ComplexLinetypeLine(state->complexLinetype, state->start, state->end, width,
                                                            state->linetypeScale, state->chain)
                                      : DashLine(&state->pattern, state->start, state->end, width, state->chain);
    }
  } else {
    JointMemory.quad = 0;
    const double k = std::fabs(state->bulge);
    const double dx = state->end[0] - state->start[0], dy = state->end[1] - state->start[1];
    const double c = std::hypot(dx, dy), t = std::atan2(dy, dx);
    // The bulge is the tangent of a quarter of the arc's angle, so h is that quarter and the sweep
    // is 4h. The radius c/(4k) + kc/4 follows from the chord c.
    const double r = c / (4 * k) + k * c / 4, h = std::atan(k);
    // Arcs run counterclockwise, so a negative bulge starts from the segment's end point. From
    // (0,0) to (2,0) with bulge 1, c is 2, r is 1 and h is 45 degrees; s becomes 180 degrees, the
    // centre (1,0) and the end angle 0, a half circle below the chord.
    const double s = normalised(state->bulge > 0 ? t - kPi / 2 - 2 * h : t + kPi / 2 - 2 * h);
    const double *from = state->bulge > 0 ? state->start : state->end;
    state->arc = ArcShape{from[0] - r * std::cos(s), from[1] - r * std::sin(s), r, 0, s, normalised(s + 4 * h), 0};
    result = tapering ? WideArc(&state->arc, &state->pattern, sw, state->chain)
                      : DashedArc(&state->arc, &state->pattern, width, state->chain);
  }
  state->first = 0;
  state->previousEndWidth = ew;
  return result;
}

int RasterizePolyline(const long *entity, const TransformLink *chain, int width, const char *inheritedLinetype,
                      const char *layerLinetype) {
  host::ObjectId id;
  host::Database *db = WorkingDatabase();
  if (db == nullptr || acdbGetObjectId(id, entity) != host::Es::Ok) return 2;
  host::Opened<host::Entity> opened = db->open<host::Entity>(id, host::OpenMode::ForRead);
  const host::LwPolylineData *light = AsAcDbPolyline(opened.get());
  const host::Polyline2dData *heavy = AsAcDb2dPolyline(opened.get());
  if (!opened || (light == nullptr && heavy == nullptr) || (heavy != nullptr && heavy->is3d())) return 2;

  // Zeroing the state gives ReadDashPattern an empty pattern to release and leaves complexLinetype
  // null for plain linetypes.
  PolylineState state{};
  state.first = 1;
  state.defaultWidth = width;
  state.layerName = EntityLayerName(opened.get());
  state.linetypeName = EntityLinetypeName(opened.get());
  state.linetypeScale = opened->linetypeScale();
  state.closed = light ? light->closed : heavy->closed();
  state.linetypeGeneration = light ? light->plinegen : false;
  state.chain = chain;
  ReadDashPattern(inheritedLinetype, layerLinetype, state.linetypeName, 1, &state.pattern);
  host::Opened<host::LinetypeRecord> linetype = OpenLinetypeRecord(inheritedLinetype, layerLinetype, state.linetypeName);
  // The state only borrows the record, so the handle has to stay open until the last segment is
  // burnt.
  if (linetype && hasGlyphs(linetype.get())) state.complexLinetype = linetype.get();
  JointMemory.quad = 0;

  int result = light ? burnLight(&state, *light) : burnHeavy(&state, *heavy);
  // Runs only if a segment was burnt and its end misses the first vertex. The added segment is
  // straight and goes from the last end width to the first start width, so it tapers when these
  // differ.
  if (result == 0 && state.closed && !state.first &&
      (std::fabs(state.end[0] - state.firstVertex[0]) > kTiny || std::fabs(state.end[1] - state.firstVertex[1]) > kTiny)) {
    state.closing = 1;
    result = burnTo(&state, state.end[0], state.end[1], state.firstVertex[0], state.firstVertex[1],
                    state.previousEndWidth, state.firstStartWidth, 0);
  }
  // The joint memory is shared by all polylines; clearing it keeps the next one from joining to
  // this one's end.
  JointMemory.quad = 0;
  FreeDashPattern(&state.pattern);
  std::free(state.layerName);
  std::free(state.linetypeName);
  // Only 2 counts as failure, so other nonzero segment results are reported as 0.
  return result == 2 ? 2 : 0;
}
