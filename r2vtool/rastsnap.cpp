// The raster snap's entry: the vector modes through a vectorizing run of the
// picture, then the pixel mode on the pixels. The pixel mode looks for white
// from inside a black area by inverting a copy, never the caller's picture.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncproc.h"
#include "cr2vlib/vrcadds.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrsymbol.h"
#include "geomkit/geopoint.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "korvane/rowaccess.h"
#include "r2vtool/r2vrun.h"
#include "r2vtool/rastsnap.h"

namespace {

struct SnapRun {
  const TPicture* picture;
  r2vSnapHandler handler;
  r2vSnapRecord* snap;
};

int runSnap(vrRecogParam* param, void* context) {
  const SnapRun& run = *static_cast<const SnapRun*>(context);
  param->dpi = r2vPictureDpi(run.picture);
  param->noiseMin = 0;
  param->noiseMax = 4;
  param->recognizeSymbols = 0;
  param->smallMin = 0;
  param->smallMax = 0;
  Set_coordinate_unit(1);
  vrDatabasePair* pair = vrCadR2vImage(run.picture, param, nullptr);
  if (pair == nullptr) return R2V_NO_RESULT;
  vrDatabase* db = pair->large;
  if (db != nullptr && db->objects != nullptr) {
    vrMergeShortLinks(db);
    VrCadTopoDeseg(db, param);
    db->flatArcStepDone = 1;
    // Junction processing installs the database again; nothing else needs
    // the root the run found.
    V_Set_root(db->objects);
    V_Set_current_object(db->objects);
    Mark_right_angle_records();
    VrCadSpatialDeseg(db, param);
    VrProcessJunctions(db);
    run.handler(db, run.snap);
  }
  vrFreeVrDatabasePair(pair);
  vrMarkers.pair = nullptr;
  return R2V_DONE;
}

// Handler k serves mode bit 2^k; all share the record, so the nearest
// candidate of every mode asked for wins.
constexpr r2vSnapHandler kHandlers[] = {r2vSnapEndPoints, r2vSnapJunctions, r2vSnapNearest};

void dispatch(vrDatabase* db, r2vSnapRecord* snap) {
  for (int k = 0; k < 3; ++k)
    if (snap->mode & (1 << k)) kHandlers[k](db, snap);
}

// A pixel index near the coordinate, held where the searches' arithmetic
// stays exact.
int32_t pixelIndex(double v) { return int32_t(std::clamp(v, -1e9, 1e9)); }

// The pixel mode: the point of the nearest black pixel's square (of the
// nearest white pixel's, from inside black) nearest to the pick. false when
// the search ran out of memory.
bool snapToPixelEdge(const TPicture* picture, r2vSnapRecord* snap) {
  const double x = snap->pick.x, y = snap->pick.y;
  const bool inside = x >= 0 && y >= 0 && x < double(picture->columns) && y < double(picture->rows);
  const bool black = inside && !PixelIsWhiteTPicture(picture, int32_t(x), int32_t(y));
  rastLastError = 0;
  TPicture* inverted = nullptr;
  if (black) {
    inverted = CopyTPicture(picture);
    if (inverted == nullptr || !NotTPicture(inverted)) {
      FreeTPicture(inverted);
      rastLastError = 0;
      return false;
    }
  }
  int32_t px, py;
  const bool any = FindClosestBlackPixelTPicture(inverted != nullptr ? inverted : picture,
                                                 pixelIndex(x), pixelIndex(y), &px, &py) != 0;
  FreeTPicture(inverted);
  if (!any) {
    const bool outOfMemory = rastLastError == RAST_ERR_NOMEM;
    rastLastError = 0;
    return !outOfMemory;
  }
  const double x0 = px, y0 = py, x1 = x0 + 1, y1 = y0 + 1;
  const geoSegment edges[4] = {{x0, y0, x1, y0}, {x0, y0, x0, y1}, {x1, y1, x1, y0}, {x1, y1, x0, y1}};
  const geoPoint p{x, y};
  double best = DBL_MAX;
  geoPoint nearest{};
  for (const geoSegment& edge : edges) {
    geoPoint on;
    const double d = std::sqrt(geoNearestPointOnSegment(&edge, &p, &on));
    if (d < best) best = d, nearest = on;
  }
  if (best < snap->bestDistance && best < snap->aperture) {
    snap->bestDistance = best;
    snap->found = {nearest.x, nearest.y};
    snap->result = R2V_SNAP_PIXEL;
  }
  return true;
}

}  // namespace

int r2vSnapVectorize(const TPicture* picture, r2vSnapHandler handler, r2vSnapRecord* snap) {
  SnapRun run{picture, handler, snap};
  return r2vGuardedRun(VR_CAD, runSnap, &run) == R2V_DONE ? 1 : 0;
}

int r2vRasterSnap(const TPicture* picture, const G_POINT* pick, double aperture, int mode,
                  G_POINT* found, int* resultCode) {
  if (resultCode != nullptr) *resultCode = 0;
  if (picture == nullptr || pick == nullptr || found == nullptr || resultCode == nullptr) return 0;
  r2vSnapRecord snap{*pick, {0, 0}, mode, 0, DBL_MAX, std::trunc(aperture)};
  if (!std::isfinite(pick->x) || !std::isfinite(pick->y)) return 1;
  // Without a vector mode asked for, a run could find nothing.
  if (mode & (R2V_SNAP_END | R2V_SNAP_JUNCTION | R2V_SNAP_NEAREST))
    r2vSnapVectorize(picture, dispatch, &snap);
  *resultCode = snap.result;
  if (snap.result != 0) *found = snap.found;
  if (!(mode & R2V_SNAP_PIXEL)) return 1;
  const bool searched = snapToPixelEdge(picture, &snap);
  *resultCode = snap.result;
  if (snap.result != 0) *found = snap.found;
  return searched ? 1 : 0;
}
