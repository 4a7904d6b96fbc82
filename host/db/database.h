// The drawing database: every object of one drawing, by id.
// A fresh database holds what a new drawing has: the symbol tables with their
// standard records (layer "0", linetypes CONTINUOUS/BYLAYER/BYBLOCK, text
// style STANDARD, APPID of the host, the "*ACTIVE" viewport, dimension style
// STANDARD), the block records "*Model_Space" and "*Paper_Space", the
// named-object dictionary with the group and image dictionaries' parents,
// and the system variables at their defaults.
//
// Objects are reached by opening them: open() returns a handle that closes on
// destruction and then tells reactors what happened, in this order: to the
// object's reactors modified, modifiedGraphics (entities), erased, then
// objectClosed; then the database reactors objectModified/objectErased. Many
// readers or one writer; erased objects open only when asked for.
//
// Undo works in groups (beginUndoGroup/endUndoGroup, the host's commands
// bracket themselves): the first write open of an object in a group keeps a
// copy of it, an append is remembered, and undoing the group swaps the copies
// back and un-appends what was appended. Transactions use the same records
// and restore on abort.
#pragma once

#include "host/db/object.h"
#include "host/db/groups.h"
#include "host/db/objectid.h"
#include "host/db/sysvars.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace host {

class Entity;
class ComplexEntityBuilder;
class SymbolTable;
class BlockRecord;
class Dictionary;
struct UndoRecord;

enum class TableKind { Block, Layer, Linetype, Style, Ucs, DimStyle, AppId, Vport };

// Notifications of the whole database, for editor-side watchers.
class DatabaseReactor {
public:
  virtual ~DatabaseReactor() = default;
  virtual void objectAppended(const Database &, const DbObject &) {}
  virtual void objectUnappended(const Database &, const DbObject &) {} // undo took an append back
  virtual void objectModified(const Database &, const DbObject &) {}
  virtual void objectErased(const Database &, const DbObject &, bool /*erasing*/) {}
  virtual void sysVarChanged(const Database &, const std::string & /*name*/) {}
};

// An open object. Closing (explicitly or by destruction) fires the
// notifications; abandon() closes a write open putting the object back as it
// was at the open and fires cancelled instead.
template <class T> class Opened {
public:
  Opened() = default;
  Opened(Opened &&o) noexcept : db_(o.db_), obj_(o.obj_), status_(o.status_), mode_(o.mode_) { o.db_ = nullptr, o.obj_ = nullptr; }
  Opened &operator=(Opened &&o) noexcept {
    if (this != &o) {
      close();
      db_ = o.db_, obj_ = o.obj_, status_ = o.status_, mode_ = o.mode_;
      o.db_ = nullptr, o.obj_ = nullptr;
    }
    return *this;
  }
  Opened(const Opened &) = delete;
  Opened &operator=(const Opened &) = delete;
  ~Opened() { close(); }

  Es status() const { return status_; }
  explicit operator bool() const { return obj_ != nullptr; }
  T *get() const { return obj_; }
  T *operator->() const { return obj_; }
  T &operator*() const { return *obj_; }
  inline void close();
  inline void abandon();

private:
  friend class Database;
  Opened(Database *db, T *obj, Es es, OpenMode mode) : db_(db), obj_(obj), status_(es), mode_(mode) {}
  Database *db_ = nullptr;
  T *obj_ = nullptr;
  Es status_ = Es::NullId;
  OpenMode mode_ = OpenMode::NotOpen;
};

class Database {
public:
  Database();
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  // Well-known objects.
  ObjectId tableId(TableKind kind) const;
  ObjectId modelSpaceId() const { return modelSpace_; }
  ObjectId paperSpaceId() const { return paperSpace_; }
  ObjectId namedObjectsDictionaryId() const { return nod_; }

  // True when the id names an object of this database (erased or not).
  bool contains(ObjectId id) const;
  // The kind name without opening, or nullptr.
  const char *kindOf(ObjectId id) const;
  // The object without opening it, for lookups inside the database's own
  // classes (names, owners); nullptr for an unknown id. Never for changes.
  const DbObject *peek(ObjectId id) const;
  // Every live id in creation order (for walking and saving).
  std::vector<ObjectId> allIds() const;

  // Opening. T is DbObject or a subclass; a kind mismatch gives WrongKind.
  template <class T = DbObject> Opened<T> open(ObjectId id, OpenMode mode, bool openErased = false) {
    DbObject *raw = nullptr;
    Es es = openRaw(id, mode, openErased, &raw);
    if (es != Es::Ok) return Opened<T>(nullptr, nullptr, es, OpenMode::NotOpen);
    if constexpr (std::is_same_v<T, DbObject>) {
      return Opened<T>(this, raw, Es::Ok, mode);
    } else {
      T *typed = dynamic_cast<T *>(raw);
      if (!typed) {
        closeRaw(raw, mode, false);
        return Opened<T>(nullptr, nullptr, Es::WrongKind, OpenMode::NotOpen);
      }
      return Opened<T>(this, typed, Es::Ok, mode);
    }
  }
  // Low-level open/close behind the handles.
  Es openRaw(ObjectId id, OpenMode mode, bool openErased, DbObject **out);
  void closeRaw(DbObject *obj, OpenMode mode, bool abandon);
  // Behind DbObject::upgradeOpen/downgradeOpen.
  Es upgradeObject(DbObject &obj);
  Es downgradeObject(DbObject &obj);

  // Adds an object owned by `owner` (null for none) and returns its id; the
  // object is not open afterwards. Entities go through appendEntity.
  Es addObject(std::unique_ptr<DbObject> obj, ObjectId owner, ObjectId *out = nullptr);
  // Appends an entity to a block's list (model space by default). Refused
  // when the block is erased, the entity's layer or linetype is unknown, or
  // a block reference would make the block contain itself.
  Es appendEntity(std::unique_ptr<Entity> ent, ObjectId block = {}, ObjectId *out = nullptr);

  // Erase or un-erase through a short write open.
  Es erase(ObjectId id, bool erasing = true);
  // Erase through an open handle (the object must be open for write).
  Es erase(DbObject &obj, bool erasing = true);

  // Symbol tables: records by name, case-insensitively.
  Es getRecord(TableKind kind, const std::string &name, ObjectId *out) const;
  bool hasRecord(TableKind kind, const std::string &name) const;
  // Adds a record (any SymbolRecord subclass of the table's kind).
  Es addRecord(TableKind kind, std::unique_ptr<DbObject> record, ObjectId *out = nullptr);

  // Block records: "*Model_Space", "*Paper_Space" and user blocks.
  Es blockId(const std::string &name, ObjectId *out) const;
  // True when inserting block `inserted` into block `into` would make a
  // block contain itself, directly or through other blocks.
  bool wouldCycle(ObjectId into, ObjectId inserted) const;

  // Named-object dictionary lookups with sub-dictionary creation.
  Es namedDictionary(const std::string &key, ObjectId *out, bool create);

  // Draw order of a block, kept in its extension dictionary.
  Es sortentsTable(ObjectId block, ObjectId *out, bool create);

  // Images: the image dictionary and the raster-variables object under the
  // named-object dictionary, definitions added under a unique name (empty
  // name: the file's base name, made unique), and the reactor object linking
  // an image entity to its definition.
  Es imageDictionary(ObjectId *out, bool create);
  Es rasterVariables(ObjectId *out, bool create);
  Es addImageDef(std::unique_ptr<class ImageDef> def, const std::string &name, ObjectId *out = nullptr);
  Es linkImage(ObjectId image, ObjectId def, ObjectId *reactor = nullptr);

  // The sequence of lists entmake is assembling a complex entity from.
  ComplexEntityBuilder &entmakeBuilder() { return *builder_; }

  SysVars &sysVars() { return *sysvars_; }
  const SysVars &sysVars() const { return *sysvars_; }

  // Reactors on the whole database (not owned).
  void addReactor(DatabaseReactor *r);
  void removeReactor(DatabaseReactor *r);

  // Undo of the host's own commands. Groups nest; only the outermost one is
  // an undo step. Operations outside any group are steps of their own.
  void beginUndoGroup();
  void endUndoGroup();
  bool undoGroupOpen() const;
  std::size_t undoSteps() const;
  Es undo(); // the last step
  // Leaves the undo history as it is but stops recording (for loading).
  void setUndoRecording(bool on) { undoRecording_ = on; }

  // Transactions: nested; abort restores every object opened for write in
  // it and removes what it appended.
  void startTransaction();
  Es endTransaction();
  Es abortTransaction();
  int transactionDepth() const;

  // Switch for the notifications image-definition reactors pass on to their
  // definitions (the plug-in turns it off around bulk changes).
  void setImageDefReactorsEnabled(bool on) { imageDefReactors_ = on; }
  bool imageDefReactorsEnabled() const { return imageDefReactors_; }

  // Implementation detail shared with the record classes.
  struct Slot;
  Slot *slot(ObjectId id) const;
  // A system variable is about to change from `old`: recorded for undo
  // before the change, so that a failure here leaves it unchanged.
  void noteSysVarChange(const std::string &name, const SysVarValue &old);
  void sysVarChanged(const std::string &name);

private:
  UndoRecord *currentUndo();
  void beginWrite(Slot &slot);
  void endWrite(Slot &slot, bool abandon, bool fireClosed);
  void recordWrite(const DbObject &obj);
  void recordAppend(ObjectId id);
  // Tells every reactor of a change from `before` to the object's state:
  // the object's reactors (objectClosed last when `closing`), then the
  // database's.
  void notifyChange(DbObject &obj, const DbObject &before, bool closing);
  void restore(UndoRecord &rec);
  // Drops what a step no longer needs; system variables only when asked,
  // as comparing them may copy a string.
  void pruneStep(UndoRecord &rec, bool sysvars = true) const;
  void dropRedundantStep();
  DbObject *peekLive(ObjectId id) const;
  const std::vector<ObjectReactor *> *transientOf(ObjectId id) const;
  bool anyOpen() const;
  void createDefaults();
  ObjectId referencedBlock(const Entity &ent) const;

  std::uint64_t nextId_ = 1;
  std::map<ObjectId, std::unique_ptr<Slot>> slots_;
  std::vector<DatabaseReactor *> reactors_;
  std::unique_ptr<SysVars> sysvars_;
  std::unique_ptr<ComplexEntityBuilder> builder_;
  ObjectId tables_[8];
  ObjectId modelSpace_, paperSpace_, nod_;
  std::vector<std::unique_ptr<UndoRecord>> undoSteps_;
  std::unique_ptr<UndoRecord> openGroup_;
  int groupDepth_ = 0;
  std::vector<std::unique_ptr<UndoRecord>> transactions_;
  bool undoRecording_ = true;
  bool imageDefReactors_ = true;
};

template <class T> void Opened<T>::close() {
  if (obj_ && db_) db_->closeRaw(obj_, mode_, false);
  obj_ = nullptr;
  db_ = nullptr;
}

template <class T> void Opened<T>::abandon() {
  if (obj_ && db_) db_->closeRaw(obj_, mode_, true);
  obj_ = nullptr;
  db_ = nullptr;
}

} // namespace host
