// Image definitions, their reactor objects and the raster variables.
#include "host/db/imagedef.h"

#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"

namespace host {

// The pointer form of the cast gives null for another kind of object, so a mismatch compares as
// different instead of throwing.
bool RasterVariables::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const RasterVariables *>(&other);
  return o && DbObject::sameState(other) && frame == o->frame && quality == o->quality && units == o->units;
}

// Pixels are compared by buffer address, not by content, which stays cheap for large scans; two
// equal images in separate buffers count as different.
bool ImageDef::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const ImageDef *>(&other);
  return o && DbObject::sameState(other) && sourceFile == o->sourceFile && activeFile == o->activeFile &&
         widthPx == o->widthPx && heightPx == o->heightPx && resolutionX == o->resolutionX &&
         resolutionY == o->resolutionY && resolutionUnits == o->resolutionUnits && modified == o->modified &&
         pixels_ == o->pixels_;
}

Es ImageDef::setPixels(std::shared_ptr<PixelBuffer> pixels, int width, int height) {
  // Both checks come before the first assignment, so a refused call leaves the old buffer and size
  // in place.
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (!pixels || width <= 0 || height <= 0) return Es::InvalidInput;
  pixels_ = std::move(pixels);
  widthPx = width;
  heightPx = height;
  return Es::Ok;
}

Es ImageDef::unload() {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  // Drops only this object's share of the buffer; a copy that still holds it keeps the pixels
  // alive. The size fields stay.
  pixels_.reset();
  return Es::Ok;
}

int ImageDef::entityCount() const {
  const Database *db = database();
  if (!db) return 0;
  int n = 0;
  for (ObjectId rid : persistentReactors()) {
    const DbObject *r = db->peek(rid);
    // Reactors of other kinds are passed over. A link counts only while both the reactor object
    // and the image that owns it exist and are not erased.
    if (!r || r->isErased() || !dynamic_cast<const ImageDefReactor *>(r)) continue;
    const DbObject *image = db->peek(r->ownerId());
    n += image && !image->isErased();
  }
  return n;
}

// The definition passes a linked image's change on to whoever watches the
// definition itself.
void ImageDef::onModified(const DbObject &) {
  // Loops over a copy of the list, because a called reactor may add or remove reactors and so
  // invalidate the iterators.
  for (ObjectReactor *r : std::vector<ObjectReactor *>(transientReactors())) r->modified(*this);
}

void ImageDef::onErased(const DbObject &, bool) {
  // An image being erased or restored does not erase the definition, so its watchers hear of a
  // modification.
  for (ObjectReactor *r : std::vector<ObjectReactor *>(transientReactors())) r->modified(*this);
}

bool ImageDefReactor::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const ImageDefReactor *>(&other);
  return o && DbObject::sameState(other) && classVersion == o->classVersion;
}

// The definition an image entity refers to, when notices are on.
static ObjectId noticeTarget(const DbObject &self, const DbObject &notifier) {
  Database *db = self.database();
  // A null id tells the callers to drop the notice.
  if (!db || !db->imageDefReactorsEnabled()) return {};
  auto *ent = dynamic_cast<const Entity *>(&notifier);
  auto *image = ent ? std::get_if<ImageData>(&ent->data()) : nullptr;
  return image ? image->definition : ObjectId{};
}

void ImageDefReactor::onModified(const DbObject &notifier) {
  ObjectId defId = noticeTarget(*this, notifier);
  if (defId.isNull()) return;
  // A target id is found only through a database, so database() is not null here. If the
  // definition cannot be opened, the notice ends here.
  if (auto def = database()->open(defId, OpenMode::ForNotify)) def->onModified(notifier);
}

void ImageDefReactor::onErased(const DbObject &notifier, bool erasing) {
  ObjectId defId = noticeTarget(*this, notifier);
  if (defId.isNull()) return;
  if (auto def = database()->open(defId, OpenMode::ForNotify)) def->onErased(notifier, erasing);
}

} // namespace host
