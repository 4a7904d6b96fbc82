// Splines: faceted to 0.001 drawing units with at most 10000 points, every
// chord burnt with the spline's dashes; a chord that fails does not stop the
// others.
#include <cstdlib>
#include <vector>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/db/entity.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/facetspline.h"
#include "plugin/rasterize/linetypes.h"
#include "plugin/rasterize/walkservices.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"

namespace {

// Turns one spline entity into a chain of straight chords and draws them. The entity is opened for
// reading, and its facet points and linetype name are taken out before it is closed, so drawing
// works from local data alone. Every failure up to that point prints a message and answers 2 with
// nothing drawn.
constexpr double kSplineTolerance = 0.001;
constexpr int32_t kSplineNodeLimit = 10000;

} // namespace

int RasterizeSplineKind(const KindCall *call) {
  FacetSplineChordal facets;
  host::ObjectId id;
  const host::Es found = acdbGetObjectId(id, call->entity);
  host::Database *db = WorkingDatabase();
  if (found != host::Es::Ok || db == nullptr) {
    PrintText(PromptText(745), acadErrorStatusText(found));
    return 2;
  }
  auto entity = db->open<host::Entity>(id, host::OpenMode::ForRead);
  if (!entity) {
    PrintText(PromptText(746));
    return 2;
  }
  const host::SplineData *spline = AsAcDbSpline(entity.get());
  if (spline == nullptr) {
    PrintText(PromptText(747), entity->kindName());
    return 2;
  }
  if (!facets.InitFacetSpline(spline, kSplineTolerance, kSplineNodeLimit)) {
    PrintText(PromptText(748));
    return 2;
  }
  std::vector<host::Point3d> points;
  const bool faceted = facets.GetFacetPoints(&points);
  // The name is owned here and released with free, on the failure path below as well as after the
  // pattern is read.
  char *linetype = EntityLinetypeName(entity.get());
  entity.close();
  if (!faceted || points.empty()) {
    std::free(linetype);
    PrintText(PromptText(749));
    return 2;
  }
  DashPattern pattern{};
  ReadDashPattern(call->inheritedLinetype, call->layerLinetype, linetype, 1, &pattern);
  std::free(linetype);
  // n points give n - 1 chords, so a single point draws nothing and still answers 0. Only x and y
  // are used; z is dropped.
  for (size_t i = 1; i < points.size(); ++i) {
    const double a[2] = {points[i - 1].x, points[i - 1].y}, b[2] = {points[i].x, points[i].y};
    DashLine(&pattern, a, b, call->width, call->chain);
  }
  FreeDashPattern(&pattern);
  return 0;
}
