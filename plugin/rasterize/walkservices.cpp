// Type tests over the host's entity records, the largest scale of a chain
// and the distance measure of the polyline joints.
#include "plugin/rasterize/walkservices.h"

#include <cmath>
#include <variant>

#include "host/db/entity.h"

namespace {

template <class T> const T *recordOf(const host::DbObject *object) {
  const auto *entity = dynamic_cast<const host::Entity *>(object);
  return entity ? std::get_if<T>(&entity->data()) : nullptr;
}

} // namespace

const host::LwPolylineData *AsAcDbPolyline(const host::DbObject *o) { return recordOf<host::LwPolylineData>(o); }
const host::Polyline2dData *AsAcDb2dPolyline(const host::DbObject *o) { return recordOf<host::Polyline2dData>(o); }
const host::SplineData *AsAcDbSpline(const host::DbObject *o) { return recordOf<host::SplineData>(o); }
const host::HatchData *AsAcDbHatch(const host::DbObject *o) { return recordOf<host::HatchData>(o); }
const host::TextData *AsAcDbText(const host::DbObject *o) { return recordOf<host::TextData>(o); }

double ChainMaxScale(const TransformLink *chain) {
  if (chain == nullptr) return 1.0;
  double sx = 1, sy = 1;
  ChainScale(&sx, &sy, chain);
  return sx > sy ? sx : sy;
}

double TwiceDistanceToLine(const double point[2], const double segment[4], const double direction[2]) {
  const double ex = segment[2] - segment[0], ey = segment[3] - segment[1];
  const double cross = direction[0] * ey - direction[1] * ex;
  // Parallel lines never meet: no joint wedge is wanted there.
  if (std::fabs(cross) <= 1e-12 * (std::hypot(direction[0], direction[1]) * std::hypot(ex, ey)) || cross == 0)
    return 0.0;
  const double t = ((segment[0] - point[0]) * ey - (segment[1] - point[1]) * ex) / cross;
  return 2.0 * std::fabs(t) * std::hypot(direction[0], direction[1]);
}
