// The kinds whose geometry comes from the group list: lines, rays and
// construction lines (ends on the raster's extents), arcs, circles and
// ellipses, each burnt with the dashes of its linetype.
#include <cmath>
#include <numbers>

#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/entitywalk.h"
#include "plugin/rasterize/kindgroups.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// A straight segment in the entity's linetype: through the linetype's
// record when the table has one (continuous included), else its pattern.
int burnLine(const KindCall *call, const LineGroups &g, const double *from, const double *to) {
  const int width = KindPenWidth(call, g.colour);
  auto record = OpenLinetypeRecord(call->inheritedLinetype, call->layerLinetype, g.linetype);
  if (record) return ComplexLinetypeLine(record.get(), from, to, width, g.linetypeScale, call->chain);
  DashPattern pattern{};
  ReadDashPattern(call->inheritedLinetype, call->layerLinetype, g.linetype, g.linetypeScale, &pattern);
  const int result = DashLine(&pattern, from, to, width, call->chain);
  FreeDashPattern(&pattern);
  return result;
}

// The raster's extents in the drawing (xmin, ymin, xmax, ymax), from its
// pixel size through the active image's transform: the raster state keeps
// extents in its own units per inch, which need not be the image's scale.
struct Extents {
  double box[4];
  Extents() {
    const RastLayerState *state = RastLayerTable.current ? RastLayerTable.current : &RasterSettings;
    double a[2] = {0, state->pixelHeight}, b[2] = {state->pixelWidth, 0};
    PixelToWcs(a);
    PixelToWcs(b);
    box[0] = std::fmin(a[0], b[0]), box[1] = std::fmin(a[1], b[1]);
    box[2] = std::fmax(a[0], b[0]), box[3] = std::fmax(a[1], b[1]);
  }
};

} // namespace

int RasterizeLineKind(const KindCall *call) {
  const LineGroups g = ReadLineGroups(call->groups);
  return burnLine(call, g, g.first, g.second);
}

int RasterizeRayKind(const KindCall *call) {
  const LineGroups g = ReadLineGroups(call->groups);
  const Extents extents;
  const double *box = extents.box;
  const double bx = g.first[0], by = g.first[1], u = g.second[0], v = g.second[1];
  double end[2];
  if (std::fabs(u) < 1e-8) {
    end[0] = bx, end[1] = v == 1 ? box[3] : box[1];
  } else if (std::fabs(v) < 1e-8) {
    end[0] = u == 1 ? box[2] : box[0], end[1] = by;
  } else {
    end[0] = u < 0 ? box[0] : box[2];
    end[1] = by + v / u * (end[0] - bx);
  }
  return burnLine(call, g, g.first, end);
}

int RasterizeXlineKind(const KindCall *call) {
  const LineGroups g = ReadLineGroups(call->groups);
  const Extents extents;
  const double *box = extents.box;
  const double bx = g.first[0], by = g.first[1], u = g.second[0], v = g.second[1];
  double a[2], b[2];
  if (std::fabs(u) < 1e-8) {
    a[0] = b[0] = bx;
    a[1] = v == 1 ? box[1] : box[3];
    b[1] = v == 1 ? box[3] : box[1];
  } else if (std::fabs(v) < 1e-8) {
    a[1] = b[1] = by;
    a[0] = u == 1 ? box[0] : box[2];
    b[0] = u == 1 ? box[2] : box[0];
  } else {
    a[0] = u < 0 ? box[2] : box[0];
    b[0] = u < 0 ? box[0] : box[2];
    a[1] = by + v / u * (a[0] - bx);
    b[1] = by + v / u * (b[0] - bx);
  }
  return burnLine(call, g, a, b);
}

int RasterizeArcKind(const KindCall *call) {
  CurveGroups g;
  ReadArcGroups(call->groups, &g);
  DashPattern pattern{};
  ReadDashPattern(call->inheritedLinetype, call->layerLinetype, g.linetype, 1, &pattern);
  const int result = DashedArc(&g.shape, &pattern, KindPenWidth(call, g.colour), call->chain);
  FreeDashPattern(&pattern);
  return result;
}

int RasterizeCircleKind(const KindCall *call) {
  CurveGroups g;
  ReadArcGroups(call->groups, &g);
  DashPattern pattern{};
  ReadDashPattern(call->inheritedLinetype, call->layerLinetype, g.linetype, 1, &pattern);
  const int result = DashedCircle(&g.shape, &pattern, KindPenWidth(call, g.colour), call->chain);
  FreeDashPattern(&pattern);
  return result;
}

int RasterizeEllipseKind(const KindCall *call) {
  CurveGroups g;
  ReadEllipseGroups(call->groups, &g);
  DashPattern pattern{};
  ReadDashPattern(call->inheritedLinetype, call->layerLinetype, g.linetype, 1, &pattern);
  const int width = KindPenWidth(call, g.colour);
  if (std::fabs(g.shape.endAngle - g.shape.startAngle) < kTurn)
    DashedEllipticalArc(&g.shape, &pattern, width, call->chain);
  else
    DashedEllipse(&g.shape, &pattern, width, call->chain);
  FreeDashPattern(&pattern);
  return 0;
}
