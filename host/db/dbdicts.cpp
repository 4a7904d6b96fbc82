// Dictionaries reached from the database: named-object sub-dictionaries,
// draw-order tables, the image dictionary, raster variables and image links.
#include "host/db/block.h"
#include "host/db/dbinternal.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"

namespace host {

namespace {

// The entry `key` of dictionary `dict`, made by `make` when absent and asked
// for. WrongKind when the entry is there but is not a T.
template <class T, class Make>
Es entryOf(Database &db, ObjectId dict, const std::string &key, ObjectId *out, bool create, Make make) {
  // Only peeked at, so a plain lookup neither opens the dictionary nor notifies anyone.
  auto *d = dynamic_cast<const Dictionary *>(db.peek(dict));
  if (!d) return Es::WrongKind;
  ObjectId found = d->find(key);
  if (!found.isNull()) {
    if (!dynamic_cast<const T *>(db.peek(found))) return Es::WrongKind;
    *out = found;
    return Es::Ok;
  }
  if (!create) return Es::KeyNotFound;
  // Adding the object and listing it become one undo step. The group is declared before the handle
  // and so ends after the dictionary has closed.
  UndoGroup group(db);
  // Opened before the object is made, so a dictionary that someone else has open leaves no
  // unlisted object behind.
  auto open = db.open<Dictionary>(dict, OpenMode::ForWrite);
  if (!open) return open.status();
  ObjectId id;
  if (Es es = db.addObject(make(), dict, &id); es != Es::Ok) return es;
  if (Es es = open->setAt(key, id); es != Es::Ok) return es;
  *out = id;
  return Es::Ok;
}
} // namespace

Es Database::namedDictionary(const std::string &key, ObjectId *out, bool create) {
  return entryOf<Dictionary>(*this, nod_, key, out, create, [] { return std::make_unique<Dictionary>(); });
}

Es Database::sortentsTable(ObjectId block, ObjectId *out, bool create) {
  auto *rec = dynamic_cast<const BlockRecord *>(peek(block));
  if (!rec) return contains(block) ? Es::WrongKind : Es::UnknownId;
  // Joins a new extension dictionary and the table inside it into one step; the group in entryOf
  // nests within this one.
  UndoGroup group(*this);
  ObjectId ext = rec->extensionDictionary();
  if (ext.isNull()) {
    if (!create) return Es::KeyNotFound;
    // `this->` is needed because the local `open` hides the member function in its own
    // initialiser. The handle closes at the end of this block, before the table is looked up.
    auto open = this->open<BlockRecord>(block, OpenMode::ForWrite);
    if (!open) return open.status();
    if (Es es = open->createExtensionDictionary(&ext); es != Es::Ok) return es;
  }
  return entryOf<SortentsTable>(*this, ext, "ACAD_SORTENTS", out, create, [&] {
    auto table = std::make_unique<SortentsTable>();
    table->block_ = block;
    return table;
  });
}

Es Database::imageDictionary(ObjectId *out, bool create) { return namedDictionary("ACAD_IMAGE_DICT", out, create); }

Es Database::rasterVariables(ObjectId *out, bool create) {
  return entryOf<RasterVariables>(*this, nod_, "ACAD_IMAGE_VARS", out, create,
                                  [] { return std::make_unique<RasterVariables>(); });
}

// The file name without folder and extension: the name a definition is
// listed under unless one is given.
static std::string baseName(const std::string &path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  // Only the last extension goes: "a/plan.v2.png" gives "plan.v2". A leading dot is kept, so
  // ".png" does not become an empty name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

Es Database::addImageDef(std::unique_ptr<ImageDef> def, const std::string &name, ObjectId *out) {
  if (!def || def->database()) return Es::InvalidInput;
  UndoGroup group(*this);
  ObjectId dictId;
  if (Es es = imageDictionary(&dictId, true); es != Es::Ok) return es;
  // Stays open for write until the entry is set, so no other open can take the name between the
  // check and setAt.
  auto dict = open<Dictionary>(dictId, OpenMode::ForWrite);
  if (!dict) return dict.status();
  std::string key = name;
  // Only a generated name is adjusted to be unique; a given name already in use is refused.
  if (key.empty()) key = dict->suggestName(baseName(def->sourceFile));
  else if (dict->has(key)) return Es::DuplicateKey;
  ObjectId id;
  if (Es es = addObject(std::move(def), dictId, &id); es != Es::Ok) return es;
  if (Es es = dict->setAt(key, id); es != Es::Ok) return es;
  if (out) *out = id;
  return Es::Ok;
}

Es Database::linkImage(ObjectId image, ObjectId def, ObjectId *reactor) {
  // Checked before anything is opened, so a wrong definition leaves the image untouched.
  if (!dynamic_cast<const ImageDef *>(peek(def))) return contains(def) ? Es::WrongKind : Es::UnknownId;
  UndoGroup group(*this);
  auto ent = open<Entity>(image, OpenMode::ForWrite);
  if (!ent) return ent.status();
  auto *data = std::get_if<ImageData>(ent->editData());
  if (!data) return Es::WrongKind;
  // Needed for write because the definition's list of persistent reactors changes below.
  auto defOpen = open<ImageDef>(def, OpenMode::ForWrite);
  if (!defOpen) return defOpen.status();
  ObjectId rid;
  // The last step that can return an error; up to here the image keeps its old link.
  if (Es es = addObject(std::make_unique<ImageDefReactor>(), image, &rid); es != Es::Ok) return es;
  // An image moved to another definition stops counting for the old one.
  if (!data->reactor.isNull()) {
    // When the image is linked again to the same definition, defOpen already holds it for write
    // and a second open would be refused.
    if (data->definition == def) defOpen->removePersistentReactor(data->reactor);
    else if (auto old = open(data->definition, OpenMode::ForWrite)) old->removePersistentReactor(data->reactor);
    ent->removePersistentReactor(data->reactor);
    // Must come before data->reactor is overwritten, which is the only place here that still names
    // the old reactor.
    erase(data->reactor);
  }
  data->definition = def;
  data->reactor = rid;
  // The reactor object listens to both ends, the image and its definition.
  ent->addPersistentReactor(rid);
  defOpen->addPersistentReactor(rid);
  if (reactor) *reactor = rid;
  return Es::Ok;
}

} // namespace host
