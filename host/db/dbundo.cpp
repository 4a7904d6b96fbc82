// Undo steps and transactions: recording first-write copies, appends and
// system-variable changes, and putting them back.
#include "host/db/dbinternal.h"
#include "host/db/block.h"
#include "host/db/entity.h"

#include <algorithm>

namespace host {

// Records what changes replace, and puts it back for undo or an aborted transaction. Writes,
// appends and variable changes are noted both in the current undo step and in each running
// transaction, which keeps its own record. Within a group the notes share openGroup_; outside one,
// each note gets a new step of its own. With undo recording off, only the transactions take notes.
// undo and abortTransaction both remove the newest record of their stack and hand it to restore.
UndoRecord *Database::currentUndo() {
  if (!undoRecording_) return nullptr;
  if (groupDepth_ > 0) return openGroup_.get();
  undoSteps_.push_back(std::make_unique<UndoRecord>());
  return undoSteps_.back().get();
}

// Each record either takes the object whole or not at all.
static void noteWrite(UndoRecord &rec, const DbObject &obj) {
  ObjectId id = obj.id();
  // An appended object is taken out whole on undo, so it needs no copy. For one already copied,
  // the first copy is the state to return to.
  if (rec.appendedSet.count(id) || rec.copied.count(id)) return;
  // Cloning and reserving can throw, so they come before the id is marked as copied; the final
  // emplace_back then has its room.
  std::unique_ptr<DbObject> copy = obj.clone();
  reserveOneMore(rec.before);
  rec.copied.insert(id);
  rec.before.emplace_back(id, std::move(copy));
}

// Has to run before the object changes, since the clone is what gets put back. A nested
// transaction takes its own copy, which may be later than the outer one's.
void Database::recordWrite(const DbObject &obj) {
  if (UndoRecord *rec = currentUndo()) noteWrite(*rec, obj);
  for (auto &t : transactions_) noteWrite(*t, obj);
}

static void noteAppend(UndoRecord &rec, ObjectId id) {
  // Room is made before the id enters the set, so set and list stay in step if memory runs out.
  reserveOneMore(rec.appended);
  if (rec.appendedSet.insert(id).second) rec.appended.push_back(id);
}

void Database::recordAppend(ObjectId id) {
  if (UndoRecord *rec = currentUndo()) noteAppend(*rec, id);
  for (auto &t : transactions_) noteAppend(*t, id);
}

static void noteSysVar(UndoRecord &rec, const std::string &name, const SysVarValue &old) {
  // Only the first old value counts: a variable going 1, 2, 3 within one step goes back to 1.
  if (rec.sysvarsSeen.count(name)) return;
  std::pair<std::string, SysVarValue> entry(name, old);
  reserveOneMore(rec.sysvars);
  rec.sysvarsSeen.insert(name);
  rec.sysvars.push_back(std::move(entry));
}

void Database::noteSysVarChange(const std::string &name, const SysVarValue &old) {
  try {
    if (UndoRecord *rec = currentUndo()) noteSysVar(*rec, name, old);
    for (auto &t : transactions_) noteSysVar(*t, name, old);
  } catch (...) {
    // Outside a group, currentUndo may already have pushed a step when a note fails. Entries whose
    // old value is still the current one are pruned, and a step left empty is removed before the
    // exception goes on.
    if (groupDepth_ == 0 && undoRecording_ && !undoSteps_.empty()) {
      pruneStep(*undoSteps_.back());
      if (undoSteps_.back()->empty()) undoSteps_.pop_back();
    }
    throw;
  }
}

void Database::sysVarChanged(const std::string &name) {
  forEachSnapshot<DatabaseReactor *>([&] { return &reactors_; }, [&](DatabaseReactor *r) { r->sysVarChanged(*this, name); });
}

// The room for the step is taken here: ending a group runs in destructors.
void Database::beginUndoGroup() {
  if (groupDepth_ == 0) {
    reserveOneMore(undoSteps_);
    openGroup_ = std::make_unique<UndoRecord>();
  }
  // Raised last, so that no group counts as open if the lines above throw. Nested groups only add
  // to the depth and share the outermost record.
  ++groupDepth_;
}

// What a step no longer needs: appends taken back (an aborted transaction)
// and copies equal to the object as it is now. A group that changed nothing
// then leaves no step.
void Database::pruneStep(UndoRecord &rec, bool sysvars) const {
  std::erase_if(rec.appended, [&](ObjectId id) { return !contains(id); });
  std::erase_if(rec.before, [&](const auto &entry) {
    // A copy whose object is gone has nowhere to go back to, so it is dropped too.
    const DbObject *now = peek(entry.first);
    return !now || now->sameState(*entry.second);
  });
  if (!sysvars) return;
  std::erase_if(rec.sysvars, [&](const auto &entry) {
    const SysVarInfo *now = sysvars_->info(entry.first);
    // A variable set from 1 to 2 and back to 1 holds the old value 1, equals it now, and drops
    // out.
    return now && now->value == entry.second;
  });
}

void Database::endUndoGroup() {
  if (groupDepth_ == 0) return;
  // Only the outermost end closes the step: going from 2 to 1 returns here, going from 1 to 0
  // carries on.
  if (--groupDepth_ > 0) return;
  if (undoRecording_) {
    pruneStep(*openGroup_);
    if (!openGroup_->empty()) undoSteps_.push_back(std::move(openGroup_));
  }
  openGroup_.reset();
}

bool Database::undoGroupOpen() const { return groupDepth_ > 0; }

std::size_t Database::undoSteps() const { return undoSteps_.size(); }

Es Database::undo() {
  // restore adds nothing to the transactions' records, so undo is refused while one is running.
  if (groupDepth_ > 0 || !transactions_.empty()) return Es::InvalidInput;
  if (anyOpen()) return Es::ObjectsOpen;
  if (undoSteps_.empty()) return Es::NothingToUndo;
  std::unique_ptr<UndoRecord> rec = std::move(undoSteps_.back());
  // Removed before restoring, because reactors run during restore and a change they make may push
  // a step of its own.
  undoSteps_.pop_back();
  restore(*rec);
  return Es::Ok;
}

// Puts back system variables, then every copied object (telling its
// reactors what changed), then takes the appended objects out, newest first.
void Database::restore(UndoRecord &rec) {
  for (auto it = rec.sysvars.rbegin(); it != rec.sysvars.rend(); ++it) {
    // The value is moved out, as the copies are below, so a record can be restored only once.
    sysvars_->restore(it->first, std::move(it->second));
    forEachSnapshot<DatabaseReactor *>([&] { return &reactors_; }, [&](DatabaseReactor *r) { r->sysVarChanged(*this, it->first); });
  }
  for (auto it = rec.before.rbegin(); it != rec.before.rend(); ++it) {
    Slot *s = slot(it->first);
    if (!s || !it->second) continue;
    std::unique_ptr<DbObject> copy = std::move(it->second);
    // Reactors attached to the live object stay attached: its list moves to the copy, not the list
    // as it was when the copy was made.
    copy->transient_.swap(s->obj->transient_);
    // The copy may carry the open state of the moment it was cloned. Both callers have checked
    // that nothing is open, so it starts out closed.
    copy->readers_ = copy->notifiers_ = 0;
    copy->writing_ = false;
    copy->mode_ = OpenMode::NotOpen;
    // The old object lives until the end of this pass because notifyChange compares the two;
    // pointers to it are dead afterwards.
    std::unique_ptr<DbObject> replaced = std::move(s->obj);
    s->obj = std::move(copy);
    notifyChange(*s->obj, *replaced, false);
  }
  for (auto it = rec.appended.rbegin(); it != rec.appended.rend(); ++it) {
    auto found = slots_.find(*it);
    if (found == slots_.end()) continue;
    // Keeps the object alive, though it is no longer in slots_, until the reactors below have been
    // told.
    std::unique_ptr<Slot> gone = std::move(found->second);
    slots_.erase(found);
    if (Slot *owner = slot(gone->obj->owner_))
      if (auto *block = dynamic_cast<BlockRecord *>(owner->obj.get())) {
        auto &list = block->entities_;
        // The search runs from the back, where late appends sit. next(at).base() turns the reverse
        // iterator into a forward one to the same element: for C in A, B, C, at.base() is the end
        // and next(at).base() is C.
        if (auto at = std::find(list.rbegin(), list.rend(), *it); at != list.rend()) list.erase(std::next(at).base());
      }
    DbObject &obj = *gone->obj;
    forEachSnapshot<DatabaseReactor *>([&] { return &reactors_; }, [&](DatabaseReactor *r) { r->objectUnappended(*this, obj); });
    forEachSnapshot<ObjectReactor *>([&] { return &obj.transient_; }, [&](ObjectReactor *r) { r->goodbye(obj); });
  }
}

void Database::startTransaction() { transactions_.push_back(std::make_unique<UndoRecord>()); }

Es Database::endTransaction() {
  if (transactions_.empty()) return Es::NoTransaction;
  // Dropping the record is enough to keep the changes, since outer transactions and undo steps
  // noted them for themselves.
  transactions_.pop_back();
  return Es::Ok;
}

Es Database::abortTransaction() {
  if (transactions_.empty()) return Es::NoTransaction;
  // Tested before the record is popped, so a refused abort leaves the transaction running.
  if (anyOpen()) return Es::ObjectsOpen;
  std::unique_ptr<UndoRecord> rec = std::move(transactions_.back());
  transactions_.pop_back();
  // Outer records may still list objects removed here; a later restore skips ids it cannot find.
  restore(*rec);
  return Es::Ok;
}

int Database::transactionDepth() const { return int(transactions_.size()); }

} // namespace host
