// Whether geometry in pixels lies on the current raster widened by the pen
// width: the clip tests work y-up, so rows are turned over first. Only the
// verdict is asked for, so the curve tests allocate nothing.
#include <cmath>

#include "plugin/commands/cliptests.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/rasterize.h"

int ClipToRaster(const double *geometry, int kind, double margin) {
  const RastLayerState *layer = RastLayerTable.current;
  const double width = layer ? layer->pixelWidth : 0.0;
  const double height = layer ? layer->pixelHeight : 0.0;
  const G_EXTENTS rect{-margin, -margin, width + margin, height + margin};
  switch (kind) {
  case kClipPoint: {
    const G_POINT p{geometry[0], height - geometry[1]};
    return PointRectTest(&p, &rect);
  }
  case kClipSegment: {
    const G_LINE s{geometry[0], height - geometry[1], geometry[2], height - geometry[3]};
    if (std::fabs(s.x1 - s.x2) < geoEpsilon && std::fabs(s.y1 - s.y2) < geoEpsilon) {
      const G_POINT p{s.x1, s.y1};
      return PointRectTest(&p, &rect);
    }
    G_LINE inside, first, second;
    return ClipLineToRect(&s, &rect, &inside, &first, &second);
  }
  case kClipCircle: {
    const geoCircle c{geometry[0], height - geometry[1], geometry[2]};
    return ClipCircleToRect(&c, &rect, 0, nullptr, nullptr);
  }
  case kClipArc: {
    const geoArc a{geometry[0], height - geometry[1], geometry[2], geometry[3], geometry[4]};
    return ClipArcToRect(&a, &rect, 0, nullptr, nullptr);
  }
  default:
    return 0;
  }
}
