// Small readers and writers of image entities and definitions: the
// definition of an entity, a definition's file and dictionary name, the
// placement copied from one entity to another, and removing a definition
// from the image dictionary.
#include <string>
#include <variant>
#include <vector>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/images/imagecommands.h"
#include "plugin/shell/dbhelpers.h"

namespace {

// Copies the names and ids out, so the dictionary is closed again before a caller opens anything
// else. A dictionary that is missing or does not open gives an empty list, the same as one without
// entries.
std::vector<std::pair<std::string, host::ObjectId>> imageDictEntries(host::Database &db) {
  std::vector<std::pair<std::string, host::ObjectId>> entries;
  host::ObjectId dictId;
  if (db.imageDictionary(&dictId, false) != host::Es::Ok) return entries;
  if (auto dict = db.open<host::Dictionary>(dictId, host::OpenMode::ForRead))
    for (const auto &entry : dict->entries()) entries.emplace_back(entry.first, entry.second);
  return entries;
}

void printStatus(host::Es es) { acutPrintf("%s\n", host::statusText(es)); }

} // namespace

// Writes *defId only on success; with no database, an entity that does not open or one that is not
// an image, it returns 0 and leaves the caller's value alone.
int GetImageDefId(host::ObjectId imageId, host::ObjectId *defId) {
  host::Database *db = WorkingDatabase();
  auto image = db ? db->open<host::Entity>(imageId, host::OpenMode::ForRead) : host::Opened<host::Entity>();
  const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
  if (!data) return 0;
  *defId = data->definition;
  return 1;
}

// An empty result can mean that the definition did not open or that its activeFile is empty.
std::string GetDefFileName(host::ObjectId defId) {
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
  return def ? def->activeFile : std::string();
}

// The dictionary is keyed by name, so finding an id means walking the entries; the first match
// wins.
std::string GetImageDictName(host::ObjectId defId) {
  host::Database *db = WorkingDatabase();
  if (!db || defId.isNull()) return {};
  for (const auto &[name, id] : imageDictEntries(*db))
    if (id == defId) return name;
  return {};
}

std::string GetImageDictNameOfImage(host::ObjectId imageId) {
  host::ObjectId defId;
  return GetImageDefId(imageId, &defId) ? GetImageDictName(defId) : std::string();
}

// A slash counts only when the path has no backslash: "C:\a\b.tif" and "/a/b.tif" both give
// "b.tif". A path ending in its separator gives an empty name.
std::string FileNamePart(const std::string &path) {
  size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

int RemoveImageDictEntry(const std::string &name) {
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!db) return 0;
  if (host::Es es = db->imageDictionary(&dictId, false); es != host::Es::Ok) {
    printStatus(es);
    return 0;
  }
  // Declared outside the block because the id is still needed once the dictionary, open for write
  // inside it, has been closed.
  host::ObjectId defId;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForWrite);
    if (!dict) {
      printStatus(dict.status());
      return 0;
    }
    // Looked up before the removal, since afterwards the name no longer leads to the definition.
    defId = dict->find(name);
    if (defId.isNull()) {
      printStatus(host::Es::KeyNotFound);
      return 0;
    }
    if (host::Es es = dict->remove(name); es != host::Es::Ok) {
      printStatus(es);
      return 0;
    }
  }
  if (host::Es es = db->erase(defId); es != host::Es::Ok) {
    printStatus(es);
    return 0;
  }
  return 1;
}

// Gathers the ids first and erases afterwards, so neither walk runs while objects are
// disappearing.
int EraseImagesOfDef(host::ObjectId defId) {
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  std::vector<host::ObjectId> doomed;
  for (host::ObjectId id : db->allIds()) {
    const auto *entity = dynamic_cast<const host::Entity *>(db->peek(id));
    if (!entity || entity->isErased()) continue;
    const auto *image = std::get_if<host::ImageData>(&entity->data());
    if (image && image->definition == defId) doomed.push_back(id);
  }
  if (auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead))
    for (host::ObjectId reactor : def->persistentReactors()) doomed.push_back(reactor);
  // An id can be listed twice, as an image and as a reactor, so the erased state is checked again
  // just before each erase. The first failure returns 0, with the earlier objects already erased.
  for (host::ObjectId id : doomed)
    if (const host::DbObject *o = db->peek(id); o && !o->isErased() && db->erase(id) != host::Es::Ok) return 0;
  return 1;
}

int CopyImageOrientation(host::ObjectId cloneId, host::ObjectId mainId) {
  host::Database *db = WorkingDatabase();
  // Held by value so that the main image is closed before the clone is opened for write.
  host::ImageData main;
  {
    auto image = db ? db->open<host::Entity>(mainId, host::OpenMode::ForRead) : host::Opened<host::Entity>();
    const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
    if (!data) {
      acutPrintf(" Can't open main image to read attributes\n");
      return 0;
    }
    main = *data;
  }
  // db cannot be null here: without a database, data was null above and the function has returned.
  auto clone = db->open<host::Entity>(cloneId, host::OpenMode::ForWrite);
  auto *data = clone ? std::get_if<host::ImageData>(clone->editData()) : nullptr;
  if (!data) {
    acutPrintf(" Can't open clone image to change attributes\n");
    return 0;
  }
  // Or-ed in, so the clone's other display options stay as they were.
  data->displayOptions |= host::kImageTransparent;
  data->origin = main.origin;
  data->u = main.u;
  data->v = main.v;
  return 1;
}
