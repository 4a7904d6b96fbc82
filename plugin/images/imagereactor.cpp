// The reactor that follows the active image entity: a change of the entity
// recomputes the transforms (or deactivates the raster), an erase
// deactivates it. The notifications only note what happened; the action
// waits for the entity's close, when the drawing may be touched again.
#include <memory>

#include "host/db/database.h"
#include "host/db/entity.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/dbhelpers.h"

namespace {

std::unique_ptr<GcImageReactor> imageReactor;

} // namespace

GcImageReactor::~GcImageReactor() = default;

int GcImageReactor::AttachTo(host::ObjectId id) {
  if (id.isNull()) return 0;
  watched_ = id;
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  auto entity = db->open<host::DbObject>(id, host::OpenMode::ForRead, true);
  if (!entity) return 0;
  entity->addReactor(this);
  db_ = db;
  return 1;
}

void GcImageReactor::Detach() {
  if (watched_.isNull() || db_ == nullptr) return;
  auto entity = db_->open<host::DbObject>(watched_, host::OpenMode::ForRead, true);
  if (!entity) return;
  entity->removeReactor(this);
  entity.close();
  watched_ = host::kNullId;
  db_ = nullptr;
}

void GcImageReactor::cancelled(const host::DbObject &) { state_ = 0; }

void GcImageReactor::erased(const host::DbObject &, bool erasing) { state_ = erasing ? 2 : 3; }

void GcImageReactor::goodbye(const host::DbObject &) {
  // The drawing goes with the entity: nothing is left to detach from.
  watched_ = host::kNullId;
  db_ = nullptr;
}

void GcImageReactor::modifiedGraphics(const host::DbObject &) { state_ = 1; }

void GcImageReactor::objectClosed(host::ObjectId) {
  const int state = state_;
  state_ = 0;
  if (state == 1) ZevActiveImageModified();
  else if (state == 2) ZevActiveImageErased();
}

int AttachImageReactor(host::ObjectId entityId) {
  if (imageReactor) imageReactor->Detach();
  else imageReactor = std::make_unique<GcImageReactor>();
  imageReactor->AttachTo(entityId);
  return 1;
}

int ReleaseImageReactor() {
  if (imageReactor) imageReactor->Detach();
  imageReactor.reset();
  return 1;
}

int ForgetImageReactor() {
  // The drawing that held the entity is gone with its reactors; the instance
  // is left to the module's end rather than touching a database no more.
  static std::vector<std::unique_ptr<GcImageReactor>> forgotten;
  if (imageReactor) forgotten.push_back(std::move(imageReactor));
  return 1;
}

GcImageReactor *ImageReactor() { return imageReactor.get(); }
