// Image entities: made in model space for a definition, sized from its
// resolution, linked to it by a reactor object; and the small operations on
// definitions and objects the image code shares (erase, unlink, clear).
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <variant>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

// Builds an image in the drawing as one unit: a definition, an entity in model space sized from
// its resolution, and the reactor link between them. CreateImageDefAndEntity runs these steps
// inside a transaction that is rolled back unless all succeed. The step functions return 0 for
// success and a status otherwise, whereas the combined call and the later helpers return 1 for
// success. DefReactorsOff silences definition reactors for the length of a scope.
DefReactorsOff::DefReactorsOff() : db_(WorkingDatabase()) {
  if (db_) db_->setImageDefReactorsEnabled(false);
}

// Turns the reactors on without regard to their earlier state, so these guards should not be
// nested: the inner one would end the outer one's effect.
DefReactorsOff::~DefReactorsOff() {
  if (db_) db_->setImageDefReactorsEnabled(true);
}

// Takes over the entity, so the caller no longer holds it even when the append fails; *id is
// written only on success.
int AppendToSpace(std::unique_ptr<host::Entity> entity, host::ObjectId *id) {
  host::Database *db = WorkingDatabase();
  if (!db) return kImageStatusNoDatabase;
  host::ObjectId out;
  const host::Es es = db->appendEntity(std::move(entity), db->modelSpaceId(), &out);
  if (es == host::Es::Ok && id) *id = out;
  return static_cast<int>(es);
}

// Only unit code 5 depends on the drawing. At 0.254 mm per pixel d is 100, which stays 100 pixels
// per inch in an inch drawing and becomes 100 / 25.4, about 3.94 per millimetre, otherwise.
double NaturalPixelsPerUnit(int units, double mmPerPixel, int drawingInInches) {
  const double d = ResolutionToDpi(units, mmPerPixel);
  return units == 5 && !drawingInInches ? d / 25.4 : d;
}

// insertion is also an output: a rotation can move it, so callers pass a copy if they need the
// original point.
int CreateImageEntity(host::ObjectId *entityId, host::ObjectId defId, int width, int height, int units,
                      double resolutionX, double, double insertion[2], double scaleX, double scaleY,
                      double rotation, int colorIndex, int keepColor, int drawingInInches,
                      const std::string &layerName) {
  if (width <= 0 || height <= 0) return kImageStatusNoEntity;
  const double d = NaturalPixelsPerUnit(units, resolutionX, drawingInInches);
  // These are the full edges in drawing units: 1000 pixels at d = 100 and scale 2 make an edge of
  // 20.
  double ux = width / d * scaleX, uy = 0;
  double vx = 0, vy = height / d * scaleY;
  if (rotation != 0) {
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double rux = ux * c - uy * s, ruy = ux * s + uy * c;
    const double rvx = vx * c - vy * s, rvy = vx * s + vy * c;
    ux = rux, uy = ruy, vx = rvx, vy = rvy;
    // The turned image still extends up and to the right of the point.
    for (double x : {ux, vx})
      if (x < 0) insertion[0] += std::fabs(x);
    // For edges of 20 and 10, a quarter turn gives u (0, 20) and v (-10, 0). The x loop adds 10 to
    // insertion[0], and here nothing is added to insertion[1].
    for (double y : {uy, vy})
      if (y < 0) insertion[1] += std::fabs(y);
  }

  host::ImageData image;
  image.definition = defId;
  image.width = width;
  image.height = height;
  image.displayOptions |= host::kImageTransparent;
  // The entity stores its vectors per pixel, so the edges are divided by the pixel counts: 20 /
  // 1000 = 0.02.
  const host::Vector3d u{ux / width, uy / width, 0}, v{vx / height, vy / height, 0};
  // A scale of 0 or a value that is not finite would give an image without a usable area, so such
  // vectors are not stored.
  if (std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(v.x) && std::isfinite(v.y) &&
      cross(u, v).length() > 0) {
    image.origin = {insertion[0], insertion[1], 0};
    image.u = u;
    image.v = v;
  } else {
    // Only a message: the entity is still appended, with the placement ImageData starts out with.
    PromptLine(PromptText(894));
    acutPrintf("\n");
  }
  auto entity = std::make_unique<host::Entity>(host::EntityData{image});
  // A non-zero keepColor leaves the new entity's own colour and ignores colorIndex.
  if (!keepColor) entity->setColorIndex(colorIndex);
  // An unknown layer name is passed over silently and the entity keeps its initial layer.
  if (!layerName.empty() && WorkingDatabase() &&
      WorkingDatabase()->hasRecord(host::TableKind::Layer, layerName))
    entity->setLayer(layerName);
  host::ObjectId id;
  if (int status = AppendToSpace(std::move(entity), &id); status != 0) return status;
  if (entityId) *entityId = id;
  return 0;
}

int AttachDefReactor(host::ObjectId defId, host::ObjectId entityId, host::ObjectId *reactorId) {
  host::Database *db = WorkingDatabase();
  if (!db) return kImageStatusNoDatabase;
  DefReactorsOff off;
  host::ObjectId rid;
  const host::Es es = db->linkImage(entityId, defId, &rid);
  if (es == host::Es::Ok && reactorId) *reactorId = rid;
  return static_cast<int>(es);
}

namespace {

// The changes of one attach, undone unless committed: an attach that fails
// at any step (a thrown allocation failure included) leaves the drawing as
// it was.
class AttachChanges {
public:
  explicit AttachChanges(host::Database *db) : db_(db) {
    if (db_) db_->startTransaction();
  }
  // Runs on each way out of attachOnce, exceptions included, and rolls back unless keep() was
  // called.
  ~AttachChanges() {
    if (!db_) return;
    if (kept_) db_->endTransaction();
    else db_->abortTransaction();
  }
  // A copy would end the same transaction a second time.
  AttachChanges(const AttachChanges &) = delete;
  AttachChanges &operator=(const AttachChanges &) = delete;
  void keep() { kept_ = true; }

private:
  host::Database *db_;
  bool kept_ = false;
};

int attachOnce(std::string &name, const std::string &path, const double insertion[2], double scaleX, double scaleY,
               double rotation, int colorIndex, int keepColor, int drawingInInches, host::ObjectId *entityId,
               const std::string &layerName) {
  // Has to come before the first change to the drawing, since only what follows the start of the
  // transaction can be undone.
  AttachChanges changes(WorkingDatabase());
  host::ObjectId defId;
  int width = 0, height = 0, units = 0;
  double resolution[2] = {0, 0};
  if (CreateImageDef(name, path, &defId, &width, &height, &units, resolution) != 0) return 0;
  // Unit code 0 keeps the raster unit at 0; otherwise an inch drawing gets 5 and any other gets 1.
  // A failure here is printed by the call but does not stop the attach.
  SetRasterUserScale(units == 0 ? 0 : drawingInInches ? 5 : 1);
  // A copy, because CreateImageEntity shifts the point for turned images.
  double at[2] = {insertion[0], insertion[1]};
  host::ObjectId id;
  if (CreateImageEntity(&id, defId, width, height, units, resolution[0], resolution[1], at, scaleX, scaleY, rotation,
                        colorIndex, keepColor, drawingInInches, layerName) != 0)
    return 0;
  if (AttachDefReactor(defId, id, nullptr) != 0) return 0;
  // Belongs after the last step that can fail; an earlier call would commit an image without its
  // link.
  changes.keep();
  if (entityId) *entityId = id;
  return 1;
}

} // namespace

int CreateImageDefAndEntity(std::string &name, const std::string &path, const double insertion[2], double scaleX,
                            double scaleY, double rotation, double, int colorIndex, int keepColor,
                            int drawingInInches, host::ObjectId *entityId, const std::string &layerName) {
  try {
    return attachOnce(name, path, insertion, scaleX, scaleY, rotation, colorIndex, keepColor, drawingInInches,
                      entityId, layerName);
  } catch (const std::bad_alloc &) {
    // By now unwinding has destroyed the AttachChanges object, so the drawing is already rolled
    // back when the message appears.
    PromptLine(PromptText(892));
    acutPrintf("\n");
    return 0;
  }
}

int RemoveDefReactor(host::ObjectId defId, host::ObjectId reactorId) {
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForWrite);
  if (!def) {
    acutPrintf(" Cannot open image def: %s\n", host::statusText(def.status()));
    return 0;
  }
  const auto &reactors = def->persistentReactors();
  // A reactor that is not on the list counts as removed, so calling this twice does no harm.
  if (std::find(reactors.begin(), reactors.end(), reactorId) == reactors.end()) return 1;
  if (host::Es es = def->removePersistentReactor(reactorId); es != host::Es::Ok) {
    acutPrintf("\n Cannot remove def reactor: %s\n", host::statusText(es));
    return 0;
  }
  return 1;
}

int EraseDbObject(host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  auto object = db->open<host::DbObject>(id, host::OpenMode::ForWrite, true);
  if (!object) {
    acutPrintf("%s Can't open object to erase from ACAD database\n", host::statusText(object.status()));
    return 0;
  }
  if (host::Es es = db->erase(*object); es != host::Es::Ok) {
    acutPrintf("%s\n", host::statusText(es));
    return 0;
  }
  return 1;
}

int TouchDefImage(host::ObjectId defId) {
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForWrite) : host::Opened<host::ImageDef>();
  if (!def) {
    acutPrintf(" Can't open image def\n");
    return 0;
  }
  const auto &pixels = def->pixels();
  if (!pixels) {
    acutPrintf(" Can't open image (IeImg)\n");
    return 0;
  }
  // A new buffer rather than clearing in place: undo keeps the old one.
  auto blank = std::make_shared<host::PixelBuffer>();
  // Keeps the old model and size, so a colour image stays a colour image when it is blanked.
  if (blank->create(pixels->model(), pixels->width(), pixels->height()) != host::PixelStatus::Ok) {
    acutPrintf(" Can't open image (IeImg)\n");
    return 0;
  }
  // The new buffer has to be given the palette and resolution explicitly, or the blanked image
  // would lose them. Both are read before setPixels replaces the buffer that pixels refers to.
  blank->setPalette(pixels->palette());
  blank->setResolution(pixels->xResolution(), pixels->yResolution(), pixels->resolutionUnit());
  return def->setPixels(std::move(blank), def->widthPx, def->heightPx) == host::Es::Ok ? 1 : 0;
}
