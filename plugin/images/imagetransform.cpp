// The transforms between pixel coordinates of the active image and drawing
// coordinates, computed once per activation (and after the entity moves) so
// that every pick and every engine result converts with one multiplication.
//
// M maps pixel-centre coordinates (pixel (i, j) centred on (i, j)) to the
// model, as an image entity's own pixel-to-model transform does; the plug-in's
// pixel coordinates put pixel (i, j) on [i, i+1) x [j, j+1), hence the half
// pixel taken off before M and added after Minv.
#include <cmath>
#include <variant>

#include "geomkit/geoangle.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/imagegeom.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/dbhelpers.h"

namespace {

host::Matrix3d pixelToModel;
host::Matrix3d modelToPixel;
host::Point3d imageOrigin;
host::Vector3d imageScale{1, 1, 0};
double imageRotation = 0;

// The entity's scale: its pixel size over the pixel size it has at scale 1,
// the size it was attached at (an unknown resolution counts as 300 dpi).
host::Vector3d entityScale(host::Database &db, const host::ImageData &image) {
  double mmX = 0, mmY = 0;
  int units = 0;
  if (auto def = db.open<host::ImageDef>(image.definition, host::OpenMode::ForRead)) {
    const double mm = host::millimetresPerUnit(def->resolutionUnits);
    mmX = def->resolutionX * mm;
    mmY = def->resolutionY * mm;
    units = static_cast<int>(def->resolutionUnits);
  }
  const RastLayerState &state = RastLayerTable.current ? *RastLayerTable.current : RasterSettings;
  const int inches = state.units != 2;
  return {image.u.length() * NaturalPixelsPerUnit(units, mmX, inches),
          image.v.length() * NaturalPixelsPerUnit(units, mmY, inches), 0};
}

} // namespace

int ComputeImageTransforms(host::ObjectId imageId) {
  host::Database *db = WorkingDatabase();
  if (!db || imageId.isNull()) return 0;
  auto image = db->open<host::Entity>(imageId, host::OpenMode::ForRead);
  const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
  if (!data) return 0;
  const host::Matrix3d m =
      host::imagePixelToModel(*data) * host::Matrix3d::translation({0.5, 0.5, 0});
  host::Matrix3d inverse;
  if (!m.inverse(&inverse)) return 0;
  imageOrigin = data->origin;
  const geoPoint zero{0, 0}, u{data->u.x, data->u.y};
  imageRotation = geoAngleToPoint(&zero, &u);
  imageScale = entityScale(*db, *data);
  pixelToModel = m;
  modelToPixel = inverse;
  return 1;
}

int InitImageCoordinates() {
  const host::ObjectId id = GetZevState().GetImageId();
  if (id.isNull() || !ComputeImageTransforms(id)) return 0;
  SetRastLayerScale(imageScale.x);
  return 1;
}

double GetImageRotation() { return imageRotation; }

bool IsImageRotated() { return !(imageRotation == 0); }

double GetImageScale() {
  const double s = modelToPixel.scale();
  if (s > 1.0000001) return s;
  const double a = std::fabs(modelToPixel.m[0][0]);
  const double b = std::fabs(modelToPixel.m[0][1]);
  if (a == 0 && b == 0) return s;
  if (a == 0) return b;
  if (b == 0) return a;
  const double r = std::sqrt(a * a + b * b);
  return r > 0 ? r : s;
}

void PixelToModel(double *point) {
  const host::Point3d p = pixelToModel.apply({point[0] - 0.5, point[1] - 0.5, 0});
  point[0] = p.x;
  point[1] = p.y;
}

void PixelToModel2(double *point) { PixelToModel(point); }

void ModelToPixel(double *point) {
  const host::Point3d p = modelToPixel.apply({point[0], point[1], 0});
  point[0] = p.x + 0.5;
  point[1] = p.y + 0.5;
}

const host::Matrix3d &ImagePixelToModelMatrix() { return pixelToModel; }
const host::Matrix3d &ImageModelToPixelMatrix() { return modelToPixel; }
host::Point3d GetImageOrigin() { return imageOrigin; }
host::Vector3d GetImageScaleVector() { return imageScale; }
