// The database core: ids, slots, opening and closing with the notifications
// that follow, appending and erasing.
#include "host/db/database.h"

#include "host/db/block.h"
#include "host/db/dbinternal.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/entmakeseq.h"
#include "host/db/names.h"
#include "host/db/symtab.h"

#include <algorithm>
#include <unordered_set>

namespace host {

// Keeps every object in a slot under its id and counts the object's readers, notifiers and single
// writer. A write open clones the object into the slot and records it for undo before any edit;
// the close compares the object with that clone, or puts the clone back when the open is
// abandoned, and tells the reactors the outcome. Appends are recorded too, but need no write open.
// Callbacks may change the database, so change notifications look the object up again by id for
// each reactor instead of holding a reference.
Database::Database()
    : sysvars_(std::make_unique<SysVars>(this)), builder_(std::make_unique<ComplexEntityBuilder>()) {
  // Every member is constructed by now. SysVars was handed `this` earlier, before tables_ and the
  // undo lists existed, so its constructor must not use those.
  createDefaults();
}

// Objects say goodbye as they go; database reactors are not told.
Database::~Database() {
  for (auto &[id, slot] : slots_) {
    DbObject &obj = *slot->obj;
    // No slot is freed until the body ends, so a goodbye handler can still look up the other
    // objects.
    forEachSnapshot<ObjectReactor *>([&] { return &obj.transient_; }, [&](ObjectReactor *r) { r->goodbye(obj); });
  }
}

// The enumerator's value is the index, so TableKind and the size of tables_ have to grow together.
ObjectId Database::tableId(TableKind kind) const { return tables_[int(kind)]; }

Database::Slot *Database::slot(ObjectId id) const {
  auto it = slots_.find(id);
  return it == slots_.end() ? nullptr : it->second.get();
}

bool Database::contains(ObjectId id) const { return slot(id) != nullptr; }

const DbObject *Database::peek(ObjectId id) const {
  Slot *s = slot(id);
  // Erased objects keep their slot and are returned too; callers that care check isErased().
  return s ? s->obj.get() : nullptr;
}

const char *Database::kindOf(ObjectId id) const {
  const DbObject *obj = peek(id);
  return obj ? obj->kindName() : nullptr;
}

std::vector<ObjectId> Database::allIds() const {
  std::vector<ObjectId> ids;
  ids.reserve(slots_.size());
  // Erased objects are listed as well.
  for (const auto &[id, slot] : slots_) ids.push_back(id);
  return ids;
}

// Derives the single visible mode from the counts: writing beats reading, reading beats notifying.
// One reader and two notifiers give ForRead, and when that reader closes, ForNotify. Call it after
// each change to the counts or the write flag, or mode_ goes stale.
static void updateMode(DbObject &, OpenMode &mode, int readers, int notifiers, bool writing) {
  mode = writing ? OpenMode::ForWrite
         : readers > 0 ? OpenMode::ForRead
         : notifiers > 0 ? OpenMode::ForNotify
                         : OpenMode::NotOpen;
}

Es Database::openRaw(ObjectId id, OpenMode mode, bool openErased, DbObject **out) {
  *out = nullptr;
  if (id.isNull()) return Es::NullId;
  Slot *s = slot(id);
  if (!s) return Es::UnknownId;
  DbObject &obj = *s->obj;
  if (obj.erased_ && !openErased) return Es::WasErased;
  switch (mode) {
  case OpenMode::ForRead:
    if (obj.writing_) return Es::WasOpenForWrite;
    ++obj.readers_;
    break;
  // Succeeds even while the object is open for read or write, so a reactor object can be notified
  // whoever else has it open.
  case OpenMode::ForNotify:
    ++obj.notifiers_;
    break;
  case OpenMode::ForWrite:
    if (obj.writing_) return Es::WasOpenForWrite;
    // Notifiers do not block a writer, only readers and another writer do.
    if (obj.readers_ > 0) return Es::WasOpenForRead;
    beginWrite(*s);
    break;
  case OpenMode::NotOpen: return Es::InvalidInput;
  }
  updateMode(obj, obj.mode_, obj.readers_, obj.notifiers_, obj.writing_);
  *out = s->obj.get();
  return Es::Ok;
}

// Everything the close will need is taken here, so that running out of
// memory fails the open and the close cannot fail.
void Database::beginWrite(Slot &s) {
  DbObject &obj = *s.obj;
  // Cloned before writing_ is set and before the undo record is made, so a failed clone leaves the
  // object and the history untouched.
  std::unique_ptr<DbObject> copy = obj.clone();
  try {
    recordWrite(obj);
  } catch (...) {
    // recordWrite may already have started a step for this write; an empty one must not remain as
    // something to undo.
    dropRedundantStep();
    throw;
  }
  s.openCopy = std::move(copy);
  obj.writing_ = true;
  updateMode(obj, obj.mode_, obj.readers_, obj.notifiers_, obj.writing_);
  ObjectId id = obj.id_;
  // Runs with the write flag already set, so a reactor that tries to open the object itself for
  // read or write is refused.
  forEachSnapshot<ObjectReactor *>([&] { return transientOf(id); }, [&](ObjectReactor *r) {
    if (DbObject *o = peekLive(id)) r->openedForModify(*o);
  });
}

// A step of its own that ended up recording nothing goes.
void Database::dropRedundantStep() {
  // Inside a group, or with recording off, the last step belongs to earlier work and must stay.
  // System variables are left out of the pruning because comparing them may copy a string, and
  // this also runs after memory has run out.
  if (groupDepth_ == 0 && undoRecording_ && !undoSteps_.empty()) {
    pruneStep(*undoSteps_.back(), false);
    if (undoSteps_.back()->empty()) undoSteps_.pop_back();
  }
}

DbObject *Database::peekLive(ObjectId id) const {
  Slot *s = slot(id);
  return s ? s->obj.get() : nullptr;
}

const std::vector<ObjectReactor *> *Database::transientOf(ObjectId id) const {
  DbObject *o = peekLive(id);
  return o ? &o->transient_ : nullptr;
}

void Database::closeRaw(DbObject *obj, OpenMode mode, bool abandon) {
  Slot *s = slot(obj->id_);
  if (!s || s->obj.get() != obj) return;
  bool closesWrite = false;
  switch (mode) {
  case OpenMode::ForNotify:
    if (obj->notifiers_ > 0) --obj->notifiers_;
    break;
  case OpenMode::ForRead: // a read open that was upgraded closes the write
    if (obj->readers_ > 0) --obj->readers_;
    else closesWrite = obj->writing_;
    break;
  case OpenMode::ForWrite: // a write open that was downgraded closes a read
    if (obj->writing_) closesWrite = true;
    else if (obj->readers_ > 0) --obj->readers_;
    break;
  case OpenMode::NotOpen: return;
  }
  // A closing write sends its notifications from endWrite, including objectClosed, so the code
  // below must not run for it as well.
  if (closesWrite) {
    endWrite(*s, abandon, true);
    return;
  }
  updateMode(*obj, obj->mode_, obj->readers_, obj->notifiers_, obj->writing_);
  if (mode == OpenMode::ForRead) {
    ObjectId id = obj->id_;
    forEachSnapshot<ObjectReactor *>([&] { return transientOf(id); }, [&](ObjectReactor *r) { r->objectClosed(id); });
  }
}

void Database::endWrite(Slot &s, bool abandon, bool fireClosed) {
  // Taken out of the slot first: once writing_ is cleared a reactor may open the object for write
  // again, and that open stores its own copy there.
  std::unique_ptr<DbObject> before = std::move(s.openCopy);
  DbObject *obj = s.obj.get();
  obj->writing_ = false;
  if (abandon && before) {
    // Transient reactors are not part of the abandoned edit: those added or removed during the
    // open stay that way.
    before->transient_.swap(obj->transient_);
    before->notifiers_ = obj->notifiers_;
    before->readers_ = 0;
    before->writing_ = false;
    // The edited object is destroyed here and the copy takes its place, so pointers and references
    // to the edited one end with this line.
    s.obj = std::move(before);
    obj = s.obj.get();
    updateMode(*obj, obj->mode_, obj->readers_, obj->notifiers_, obj->writing_);
    ObjectId id = obj->id_;
    forEachSnapshot<ObjectReactor *>([&] { return transientOf(id); }, [&](ObjectReactor *r) {
      if (DbObject *o = peekLive(id)) r->cancelled(*o);
    });
  } else {
    updateMode(*obj, obj->mode_, obj->readers_, obj->notifiers_, obj->writing_);
    if (before) notifyChange(*obj, *before, fireClosed);
  }
  // A write open outside any group that changed nothing leaves no step.
  dropRedundantStep();
}

void Database::notifyChange(DbObject &obj, const DbObject &before, bool closing) {
  bool erasedChanged = before.erased_ != obj.erased_;
  // Compare the rest of the state with the erase flag taken out.
  bool wasErased = obj.erased_;
  // Borrowing the old flag lets a pure erase count as unchanged otherwise, so it fires erased
  // without modified.
  obj.erased_ = before.erased_;
  bool changed = !obj.sameState(before);
  obj.erased_ = wasErased;
  ObjectId id = obj.id_;
  auto transient = [&] { return transientOf(id); };
  auto toTransient = [&](auto &&call) {
    forEachSnapshot<ObjectReactor *>(transient, [&](ObjectReactor *r) {
      if (DbObject *o = peekLive(id)) call(*r, *o);
    });
  };
  // An open for write without an actual change reports neither modified nor erased, and the
  // database reactors hear nothing.
  if (!changed && !erasedChanged) {
    if (closing) forEachSnapshot<ObjectReactor *>(transient, [&](ObjectReactor *r) { r->objectClosed(id); });
    return;
  }

  // Settled before the first callback, since obj may no longer exist after one.
  bool isEntity = dynamic_cast<Entity *>(&obj) != nullptr;
  // Reactors may open the object for read meanwhile; it is not open for write.
  auto toPersistent = [&](auto &&call) {
    auto persistent = [&]() -> const std::vector<ObjectId> * {
      DbObject *o = peekLive(id);
      return o ? &o->persistent_ : nullptr;
    };
    forEachSnapshot<ObjectId>(persistent, [&](ObjectId rid) {
      // An erased or unknown reactor id fails to open and is passed over. The object is looked up
      // after that open, just before the call.
      if (auto r = open(rid, OpenMode::ForNotify))
        if (DbObject *o = peekLive(id)) call(*r, *o);
    });
  };
  if (changed) {
    toTransient([](ObjectReactor &r, DbObject &o) { r.modified(o); });
    if (isEntity) toTransient([](ObjectReactor &r, DbObject &o) { r.modifiedGraphics(o); });
    toPersistent([](DbObject &r, DbObject &o) { r.onModified(o); });
  }
  if (erasedChanged) {
    // The flag is read at the time of the call, so a reactor hears the current state even if an
    // earlier one changed it.
    toTransient([](ObjectReactor &r, DbObject &o) { r.erased(o, o.erased_); });
    toPersistent([](DbObject &r, DbObject &o) { r.onErased(o, o.erased_); });
  }
  if (closing) forEachSnapshot<ObjectReactor *>(transient, [&](ObjectReactor *r) { r->objectClosed(id); });
  forEachSnapshot<DatabaseReactor *>([&] { return &reactors_; }, [&](DatabaseReactor *r) {
    DbObject *o = peekLive(id);
    if (!o) return;
    if (changed) r->objectModified(*this, *o);
    if (erasedChanged) r->objectErased(*this, *o, o->erased_);
  });
}

Es Database::upgradeObject(DbObject &obj) {
  Slot *s = slot(obj.id_);
  if (!s || s->obj.get() != &obj) return Es::UnknownId;
  if (obj.writing_) return Es::Ok;
  // The one reader has to be the caller itself; with two, the other would see the object change
  // under its read open.
  if (obj.readers_ != 1) return obj.readers_ == 0 ? Es::InvalidInput : Es::WasOpenForRead;
  // The read count is dropped only after beginWrite returns, so if that throws, the caller still
  // holds its read open.
  beginWrite(*s);
  obj.readers_ = 0;
  updateMode(obj, obj.mode_, obj.readers_, obj.notifiers_, obj.writing_);
  return Es::Ok;
}

Es Database::downgradeObject(DbObject &obj) {
  Slot *s = slot(obj.id_);
  if (!s || s->obj.get() != &obj) return Es::UnknownId;
  if (!obj.writing_) return Es::Ok;
  // The edits are kept and reported now, but objectClosed is held back because the object stays
  // open for read.
  endWrite(*s, false, false);
  ++s->obj->readers_;
  updateMode(*s->obj, s->obj->mode_, s->obj->readers_, s->obj->notifiers_, s->obj->writing_);
  return Es::Ok;
}

bool Database::anyOpen() const {
  for (const auto &[id, s] : slots_)
    if (s->obj->readers_ > 0 || s->obj->writing_ || s->obj->notifiers_ > 0) return true;
  return false;
}

Es Database::addObject(std::unique_ptr<DbObject> obj, ObjectId owner, ObjectId *out) {
  // An object that already belongs to a database is refused, as it would end up with two owners.
  if (!obj || obj->db_) return Es::InvalidInput;
  if (!owner.isNull() && !contains(owner)) return Es::UnknownId;
  // The number is used up even if the append fails below; the next object simply gets a higher
  // one.
  ObjectId id{nextId_++};
  obj->id_ = id;
  obj->owner_ = owner;
  obj->db_ = this;
  obj->mode_ = OpenMode::NotOpen;
  obj->readers_ = obj->notifiers_ = 0;
  obj->writing_ = false;
  auto s = std::make_unique<Slot>();
  s->obj = std::move(obj);
  DbObject &added = *s->obj;
  slots_.emplace(id, std::move(s));
  try {
    recordAppend(id);
  } catch (...) {
    // No reactor has been told yet, so removing the slot takes the append back completely.
    slots_.erase(id);
    dropRedundantStep();
    throw;
  }
  forEachSnapshot<DatabaseReactor *>([&] { return &reactors_; }, [&](DatabaseReactor *r) {
    // An earlier reactor may have removed the object, and `added` would then refer to nothing.
    if (contains(id)) r->objectAppended(*this, added);
  });
  if (out) *out = id;
  return Es::Ok;
}

ObjectId Database::referencedBlock(const Entity &ent) const {
  if (auto *ref = std::get_if<BlockReferenceData>(&ent.data())) {
    // A stored id wins over the name; the name is only looked up when no id is set.
    if (!ref->blockId.isNull()) return ref->blockId;
    ObjectId id;
    return getRecord(TableKind::Block, ref->blockName, &id) == Es::Ok ? id : ObjectId{};
  }
  if (auto *dim = std::get_if<DimensionData>(&ent.data())) {
    if (!dim->blockId.isNull()) return dim->blockId;
    ObjectId id;
    return !dim->blockName.empty() && getRecord(TableKind::Block, dim->blockName, &id) == Es::Ok ? id : ObjectId{};
  }
  return {};
}

// Walks the blocks reachable from `inserted` with a work list and looks for `into`. If A holds a
// reference to B, putting A into B starts at A, pushes B, finds it equal to `into` and returns
// true. Inserting a block into itself is caught on the first pass.
bool Database::wouldCycle(ObjectId into, ObjectId inserted) const {
  std::vector<ObjectId> work{inserted};
  std::unordered_set<ObjectId> seen;
  while (!work.empty()) {
    ObjectId b = work.back();
    work.pop_back();
    if (b == into) return true;
    // A block reached by several routes is expanded once, which also ends the walk if the data
    // already holds a loop.
    if (!seen.insert(b).second) continue;
    auto *rec = dynamic_cast<const BlockRecord *>(peek(b));
    if (!rec) continue;
    for (ObjectId e : rec->entities_) {
      auto *ent = dynamic_cast<const Entity *>(peek(e));
      if (!ent || ent->isErased()) continue;
      ObjectId next = referencedBlock(*ent);
      if (!next.isNull()) work.push_back(next);
    }
  }
  return false;
}


Es Database::appendEntity(std::unique_ptr<Entity> ent, ObjectId block, ObjectId *out) {
  if (!ent || ent->db_) return Es::InvalidInput;
  if (block.isNull()) block = modelSpace_;
  if (!hasRecord(TableKind::Layer, ent->layer())) return Es::KeyNotFound;
  if (!hasRecord(TableKind::Linetype, ent->linetype())) return Es::KeyNotFound;
  // The block is only peeked at, so an append works while it is open for read or write.
  auto *peeked = dynamic_cast<const BlockRecord *>(peek(block));
  if (!peeked) return contains(block) ? Es::WrongKind : Es::UnknownId;
  if (peeked->isErased()) return Es::WasErased;
  // A reference names an existing block that does not contain `block`.
  bool isRef = std::holds_alternative<BlockReferenceData>(ent->data());
  if (isRef || std::holds_alternative<DimensionData>(ent->data())) {
    ObjectId target = referencedBlock(*ent);
    // A reference without a block is refused, but a dimension whose block cannot be found is
    // appended as it is.
    if (target.isNull()) {
      if (isRef) return Es::KeyNotFound;
    } else {
      auto *rec = dynamic_cast<const BlockRecord *>(peek(target));
      if (!rec || rec->isErased()) return Es::KeyNotFound;
      if (rec->isLayout() || wouldCycle(block, target)) return Es::SelfReference;
      // The entity is not in a database yet, so it is writable.
      if (auto *ref = std::get_if<BlockReferenceData>(ent->editData())) {
        // Id and name are both taken from the record, so they agree whichever of them the caller
        // supplied.
        ref->blockId = target;
        ref->blockName = rec->name();
      } else if (auto *dim = std::get_if<DimensionData>(ent->editData())) {
        dim->blockId = target;
        dim->blockName = rec->name();
      }
    }
  }
  // The block's list grows in place rather than through a write open: a
  // copy of a 100,000-entity list per append would make loading quadratic.
  // Taking the append back removes the id again. When the block is open for
  // write, the state its open started from gains the entity too, so that
  // abandoning that open keeps the entity in the list. Room is made first:
  // once the entity is in, nothing may fail.
  Slot &owner = *slot(block);
  auto &list = static_cast<BlockRecord &>(*owner.obj).entities_;
  auto *atOpen = dynamic_cast<BlockRecord *>(owner.openCopy.get());
  reserveOneMore(list);
  if (atOpen) reserveOneMore(atOpen->entities_);
  ObjectId id;
  if (Es es = addObject(std::move(ent), block, &id); es != Es::Ok) return es;
  list.push_back(id);
  if (atOpen) atOpen->entities_.push_back(id);
  if (out) *out = id;
  return Es::Ok;
}

Es Database::erase(ObjectId id, bool erasing) {
  // Declared before the handle so that it outlives it: the close and its notifications still fall
  // inside the group.
  UndoGroup group(*this);
  auto obj = open(id, OpenMode::ForWrite, true);
  if (!obj) return obj.status();
  return erase(*obj, erasing);
}

// What a drawing cannot do without: tables, the layouts, the named-object
// dictionary, layer 0 and the standard linetypes and style.
static bool isPermanent(const Database &db, const DbObject &obj) {
  ObjectId id = obj.id();
  if (id == db.modelSpaceId() || id == db.paperSpaceId() || id == db.namedObjectsDictionaryId()) return true;
  if (dynamic_cast<const SymbolTable *>(&obj)) return true;
  if (auto *rec = dynamic_cast<const SymbolRecord *>(&obj)) {
    const std::string &n = rec->name();
    // Each record kind returns its own answer. The layer name is compared exactly, the others
    // without regard to case.
    if (dynamic_cast<const LayerRecord *>(&obj)) return n == "0";
    if (dynamic_cast<const LinetypeRecord *>(&obj))
      return sameName(n, "CONTINUOUS") || sameName(n, "BYLAYER") || sameName(n, "BYBLOCK");
    if (dynamic_cast<const TextStyleRecord *>(&obj) || dynamic_cast<const DimStyleRecord *>(&obj))
      return sameName(n, "STANDARD");
    if (dynamic_cast<const ViewportRecord *>(&obj)) return sameName(n, "*ACTIVE");
  }
  return false;
}

Es Database::erase(DbObject &obj, bool erasing) {
  if (obj.db_ != this || !obj.writing_) return Es::NotOpenForWrite;
  if (obj.erased_ == erasing) return Es::Ok;
  // Only erasing is refused; bringing an object back is always allowed here.
  if (erasing && isPermanent(*this, obj)) return Es::InvalidInput;
  // Makes the object and what it owns a single undo step.
  UndoGroup group(*this);
  // Owned objects go and come back with their owner.
  std::vector<ObjectId> owned;
  // The ids are copied first, so the loop below does not walk the dictionary's entries while
  // reactors run.
  if (auto *dict = dynamic_cast<Dictionary *>(&obj))
    for (const auto &[key, id] : dict->entries()) owned.push_back(id);
  if (!obj.extDict_.isNull()) owned.push_back(obj.extDict_);
  // An entry owned by something else is left alone, and so is one already in the wanted state. The
  // recursion handles nested dictionaries.
  for (ObjectId id : owned)
    if (const DbObject *o = peek(id); o && o->ownerId() == obj.id_ && o->isErased() != erasing)
      if (Es es = erase(id, erasing); es != Es::Ok) return es;
  obj.erased_ = erasing;
  return Es::Ok;
}

void Database::addReactor(DatabaseReactor *r) {
  // Null and repeated registrations are ignored, so a reactor is told once per event.
  if (r && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void Database::removeReactor(DatabaseReactor *r) { std::erase(reactors_, r); }

} // namespace host
