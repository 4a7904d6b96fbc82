// The pick definition and pick image: a blank one-bit picture the size of the
// active image, kept under "GcImage_KEY" of "GcImageDef_DICT", and a
// temporary image entity on it laid exactly over the active image, into which
// the display callbacks paint the selection's highlight.
#include <memory>
#include <new>
#include <variant>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/dbhelpers.h"

namespace {

// The reactor object of the pick image while it exists.
host::ObjectId pickReactorId;

} // namespace

// Creates and removes the pick definition and the pick image that lies on the active image.
// CreatePickDef has to succeed first, because CreatePickImage builds its entity on the definition
// id stored in the state. Both use the shared CZevState, while the id of the reactor that links
// the two objects is kept here. RemovePickImage takes away the entity and the reactor but leaves
// the definition, which the next CreatePickDef replaces.
host::ObjectId PickReactorId() { return pickReactorId; }

bool GcDefDictionary::StoreObject(std::unique_ptr<host::DbObject> object, host::ObjectId *id) {
  host::Database *db = WorkingDatabase();
  if (!db || !object) return false;
  host::ObjectId dictId;
  if (db->namedDictionary(kGcImageDefDict, &dictId, true) != host::Es::Ok) return false;
  auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForWrite);
  // An existing entry is never replaced, so the old one has to be removed before a new object is
  // stored.
  if (!dict || dict->has(kGcImageKey)) return false;
  host::ObjectId added;
  if (db->addObject(std::move(object), dictId, &added) != host::Es::Ok) return false;
  if (dict->setAt(kGcImageKey, added) != host::Es::Ok) {
    // The object is already in the database at this point; it is erased again because no key would
    // lead to it. The dictionary is closed first.
    dict.close();
    db->erase(added);
    return false;
  }
  if (id) *id = added;
  return true;
}

bool GcDefDictionary::RemoveEntry(host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!db || db->namedDictionary(kGcImageDefDict, &dictId, false) != host::Es::Ok) return false;
  auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForWrite);
  if (!dict) return false;
  // Searches by id because the key is not given. The key is copied for the call, since removal may
  // destroy the entry it refers to, and the function returns at once instead of walking on through
  // a changed dictionary.
  for (const auto &[key, entry] : dict->entries())
    if (entry == id) return dict->remove(std::string(key)) == host::Es::Ok;
  return false;
}

bool GcDefDictionary::RemovePickKey() {
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  // True means that the key is free, so a missing dictionary or entry counts as success.
  if (!db || db->namedDictionary(kGcImageDefDict, &dictId, false) != host::Es::Ok) return true;
  host::ObjectId held;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForWrite);
    if (!dict) return true;
    held = dict->find(kGcImageKey);
    if (held.isNull()) return true;
    if (host::Es es = dict->remove(kGcImageKey); es != host::Es::Ok) {
      acutPrintf("%s\n", host::statusText(es));
      return false;
    }
  }
  // Erased only after the block above has closed the dictionary and the entry is gone, so no key
  // points to an erased object.
  return EraseDbObject(held) == 1;
}

int CreateBlankBitonalImage(std::shared_ptr<host::PixelBuffer> *out, int width, int height) {
  *out = nullptr;
  // Covers both the buffer object and its pixels; on either failure *out stays null.
  try {
    auto image = std::make_shared<host::PixelBuffer>();
    if (image->create(host::PixelModel::Bitonal, width, height) != host::PixelStatus::Ok) {
      ReportError(1);
      return 0;
    }
    *out = std::move(image);
    return 1;
  } catch (const std::bad_alloc &) {
    ReportError(1);
    return 0;
  }
}

int CreateBlankImageLike(std::shared_ptr<host::PixelBuffer> *out, host::ObjectId defId, double resolution[2],
                         int *units) {
  host::Database *db = WorkingDatabase();
  int width = 0, height = 0;
  {
    // Without a database an empty handle takes the place of the definition, so the test below
    // covers both cases.
    auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
    if (!def) {
      acutPrintf(" Can't open image def\n");
      return 0;
    }
    const double mm = host::millimetresPerUnit(def->resolutionUnits);
    // Resolution and units are optional, and they are written before the pixels are checked, so
    // they can be filled although the result is 0.
    if (resolution) resolution[0] = def->resolutionX * mm, resolution[1] = def->resolutionY * mm;
    if (units) *units = static_cast<int>(def->resolutionUnits);
    if (!def->pixels()) {
      acutPrintf(" Can't open image (IeImg)\n");
      return 0;
    }
    // The size is copied out so that the definition is closed before the new pixels are allocated.
    width = def->widthPx;
    height = def->heightPx;
  }
  auto image = std::make_shared<host::PixelBuffer>();
  try {
    if (image->create(host::PixelModel::Bitonal, width, height) != host::PixelStatus::Ok) return 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  *out = std::move(image);
  return 1;
}

int CreatePickDef() {
  // Held until the function returns, so it covers the removal of the old definition as well as the
  // storing of the new one.
  DefReactorsOff off;
  CZevState &state = GetZevState();
  GcDefDictionary dictionary;
  // A definition known to the state is removed by its id; otherwise whatever is still stored under
  // the key is removed. Either way the key must be free, or StoreObject refuses.
  if (!state.GetPickDefId().isNull()) {
    const host::ObjectId old = state.GetPickDefId();
    // Forgotten before the erase, so a failure below does not leave the state naming an object
    // that may be gone.
    state.SetPickDefId(host::kNullId);
    if (!dictionary.RemoveEntry(old) || !EraseDbObject(old)) return 0;
  } else if (!dictionary.RemovePickKey()) {
    return 0;
  }
  std::shared_ptr<host::PixelBuffer> image;
  if (!CreateBlankImageLike(&image, state.GetImageDefId(), nullptr, nullptr)) return 0;
  auto def = std::make_unique<host::ImageDef>();
  if (def->setPixels(image, image->width(), image->height()) != host::Es::Ok) {
    acutPrintf("Error: Could not set the image in the def.\n");
    return 0;
  }
  host::ObjectId id;
  if (!dictionary.StoreObject(std::move(def), &id)) return 0;
  host::Database *db = WorkingDatabase();
  // Opened only to prove that it can be; the handle closes at the end of the condition, and the
  // state learns the id after that.
  if (!db->open<host::ImageDef>(id, host::OpenMode::ForWrite)) {
    acutPrintf(" Can't open image def\n");
    return 0;
  }
  state.SetPickDefId(id);
  return 1;
}

int CreatePickImageEntity(host::ObjectId *entityId, host::ObjectId pickDefId) {
  host::Database *db = WorkingDatabase();
  if (!db) return kImageStatusNoDatabase;
  // Only definition and size are set here; position and directions come later from
  // CopyImageAttributes.
  host::ImageData image;
  image.definition = pickDefId;
  if (auto def = db->open<host::ImageDef>(pickDefId, host::OpenMode::ForRead)) {
    image.width = def->widthPx;
    image.height = def->heightPx;
  } else {
    // The host's status goes back as the error code, and callers take 0 alone as success.
    return static_cast<int>(def.status());
  }
  return AppendToSpace(std::make_unique<host::Entity>(host::EntityData{image}), entityId);
}

int CopyImageAttributes(host::ObjectId pickImageId, host::ObjectId mainImageId, int colorIndex) {
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  // A copy of the data, so the main image is closed before the pick image is opened for writing.
  host::ImageData main;
  {
    auto image = db->open<host::Entity>(mainImageId, host::OpenMode::ForRead, true);
    const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
    if (!data) {
      acutPrintf(" Can't open main image to read attributes\n");
      return 0;
    }
    main = *data;
  }
  auto pick = db->open<host::Entity>(pickImageId, host::OpenMode::ForWrite);
  auto *data = pick ? std::get_if<host::ImageData>(pick->editData()) : nullptr;
  if (!data) {
    acutPrintf(" Can't open pick image to change attributes\n");
    return 0;
  }
  if (pick->setColorIndex(colorIndex) != host::Es::Ok) {
    acutPrintf(" Can't set pick image attributes.  \n");
    return 0;
  }
  // Added to the options, so the other flags stay set.
  data->displayOptions |= host::kImageTransparent;
  // Origin and both direction vectors are shared, and the pick definition has the main image's
  // pixel size, so pixel for pixel the two cover the same place.
  data->origin = main.origin;
  data->u = main.u;
  data->v = main.v;
  return 1;
}

int CreatePickImage(int colorIndex) {
  CZevState &state = GetZevState();
  host::ObjectId pick;
  if (CreatePickImageEntity(&pick, state.GetPickDefId()) != 0) return 0;
  host::ObjectId reactor;
  // No half-made pick image stays in the drawing, whether a step fails or
  // memory runs out in one.
  const auto undo = [&] {
    // The reactor is detached from the definition first, then the entity is erased and the reactor
    // object last. A null reactor skips both of its steps.
    if (!reactor.isNull()) RemoveDefReactor(state.GetPickDefId(), reactor);
    EraseDbObject(pick);
    if (!reactor.isNull()) EraseDbObject(reactor);
    return 0;
  };
  try {
    if (AttachDefReactor(state.GetPickDefId(), pick, &reactor) != 0) {
      // Nothing was attached, so undo must not try to detach it.
      reactor = host::kNullId;
      return undo();
    }
    if (!CopyImageAttributes(pick, state.GetImageId(), colorIndex)) return undo();
    SetRelativeDrawOrder(pick, state.GetImageId());
  } catch (const std::bad_alloc &) {
    return undo();
  }
  // The state is set only after the last step that can fail, so undo has no state to restore.
  pickReactorId = reactor;
  state.SetPickImageId(pick);
  state.SetMode(2);
  state.SetTargetId(pick);
  return 1;
}

void RemovePickImage() {
  CZevState &state = GetZevState();
  // Runs even when there is no pick image; only the removal below depends on one.
  TouchDefImage(state.GetPickDefId());
  state.SetMode(1);
  // The target returns to the main image before the pick image is erased, so it does not name an
  // erased entity in the meantime.
  state.SetTargetId(state.GetImageId());
  const host::ObjectId pick = state.GetPickImageId();
  if (pick.isNull()) return;
  RemoveDefReactor(state.GetPickDefId(), pickReactorId);
  EraseDbObject(pick);
  EraseDbObject(pickReactorId);
  // Both ids are cleared, so a second call stops at the null test above.
  pickReactorId = host::kNullId;
  state.SetPickImageId(host::kNullId);
}
