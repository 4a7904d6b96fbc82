// The base of every object the drawing database holds.
// An object knows its id, its owner, whether it is erased and how it is open;
// it carries the reactors that watch it (transient ones as pointers, which
// undo does not touch; persistent ones as ids of objects in the same
// database, which are part of its saved state), its extension dictionary and
// its extended data by registered application. Subclasses are copyable
// records: undo and transactions keep a copy of an object the first time it
// is opened for write, and restore it by swapping the copy back.
#pragma once

#include "host/db/groups.h"
#include "host/db/objectid.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

class Database;
class DbObject;

enum class OpenMode { NotOpen, ForRead, ForWrite, ForNotify };

// Outcome of a database call; Ok is the only success.
enum class Es {
  Ok,
  NullId,          // the id is null
  UnknownId,       // no such object in this database (never was, or un-appended)
  WasErased,       // the object is erased and erased objects were not asked for
  WasOpenForRead,  // a write open met readers
  WasOpenForWrite, // a read or write open met a writer
  NotOpenForWrite, // a change was made through a handle that cannot change
  WrongKind,       // the object is not of the kind asked for
  KeyNotFound,     // no table record or dictionary entry of that name
  DuplicateKey,    // the name is taken
  InvalidInput,    // a value or group list that cannot be used
  SelfReference,   // a block would contain itself
  ObjectsOpen,     // undo or abort while objects are open
  NothingToUndo,
  NoTransaction,
  ReadOnly,        // a system variable that cannot be set
  WrongType,       // a system variable set with the wrong kind of value
};

// Text of a status for messages.
const char *statusText(Es es);

// Notifications to an object's reactors. Transient reactors derive from this;
// persistent reactors are DbObjects that override the on... receivers below.
class ObjectReactor {
public:
  virtual ~ObjectReactor() = default;
  virtual void openedForModify(const DbObject &) {}
  virtual void modified(const DbObject &) {}
  virtual void modifiedGraphics(const DbObject &) {} // entities only
  virtual void erased(const DbObject &, bool /*erasing*/) {}
  virtual void objectClosed(ObjectId) {}
  virtual void goodbye(const DbObject &) {}   // the object is being deleted
  virtual void cancelled(const DbObject &) {} // a write open was abandoned
};

// Extended data of one registered application, without its 1001 group.
struct XdataEntry {
  std::string app;
  GroupList groups;
  friend bool operator==(const XdataEntry &, const XdataEntry &) = default;
};

class DbObject {
public:
  DbObject() = default;
  virtual ~DbObject() = default;

  ObjectId id() const { return id_; }
  ObjectId ownerId() const { return owner_; }
  Database *database() const { return db_; }
  bool isErased() const { return erased_; }
  OpenMode openMode() const { return mode_; }
  bool isReadEnabled() const { return mode_ != OpenMode::NotOpen; }
  // An object not yet added to a database is freely writable.
  bool isWriteEnabled() const { return !db_ || mode_ == OpenMode::ForWrite; }

  // The DXF name of the object's kind ("LINE", "LAYER", "DICTIONARY" ...).
  virtual const char *kindName() const = 0;
  virtual std::unique_ptr<DbObject> clone() const = 0;
  // Same saved state (kind, owner, erased, reactors by id, extension
  // dictionary, xdata and the subclass's fields); transient reactors and the
  // open state are not compared.
  virtual bool sameState(const DbObject &other) const;

  // Changes below need the object open for write (Es::NotOpenForWrite else).
  Es setOwnerId(ObjectId owner);

  // Persistent reactors: objects of the same database told of changes.
  const std::vector<ObjectId> &persistentReactors() const { return persistent_; }
  Es addPersistentReactor(ObjectId reactor);
  Es removePersistentReactor(ObjectId reactor);

  // Transient reactors are not owned and are not part of the saved state.
  void addReactor(ObjectReactor *reactor);
  void removeReactor(ObjectReactor *reactor);
  const std::vector<ObjectReactor *> &transientReactors() const { return transient_; }

  ObjectId extensionDictionary() const { return extDict_; }
  // Creates the extension dictionary if there is none (needs a write open).
  Es createExtensionDictionary(ObjectId *out = nullptr);
  // Erases it; refused while it still has entries.
  Es releaseExtensionDictionary();

  // Extended data by application; the application must be in the APPID table.
  const std::vector<XdataEntry> &xdata() const { return xdata_; }
  const GroupList *xdata(const std::string &app) const;
  Es setXdata(const std::string &app, GroupList groups); // empty list removes it

  // Upgrade a read open to write (only when this is the sole reader).
  Es upgradeOpen();
  Es downgradeOpen();

  // Receivers for objects used as persistent reactors of others. Called with
  // this object open for notify.
  virtual void onModified(const DbObject &) {}
  virtual void onErased(const DbObject &, bool /*erasing*/) {}
  virtual void onGoodbye(const DbObject &) {}

protected:
  DbObject(const DbObject &) = default;
  DbObject &operator=(const DbObject &) = default;
  // Write-guard used by subclass setters.
  Es assertWrite() const { return isWriteEnabled() ? Es::Ok : Es::NotOpenForWrite; }

private:
  friend class Database;
  ObjectId id_;
  ObjectId owner_;
  Database *db_ = nullptr;
  bool erased_ = false;
  OpenMode mode_ = OpenMode::NotOpen;
  int readers_ = 0;   // read opens
  int notifiers_ = 0; // notify opens
  bool writing_ = false;
  std::vector<ObjectId> persistent_;
  std::vector<ObjectReactor *> transient_;
  ObjectId extDict_;
  std::vector<XdataEntry> xdata_;
};

} // namespace host
