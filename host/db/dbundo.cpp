// Undo steps and transactions: recording first-write copies, appends and
// system-variable changes, and putting them back.
#include "host/db/dbinternal.h"
#include "host/db/entity.h"

namespace host {

UndoRecord *Database::currentUndo() {
  if (!undoRecording_) return nullptr;
  if (groupDepth_ > 0) return openGroup_.get();
  undoSteps_.push_back(std::make_unique<UndoRecord>());
  return undoSteps_.back().get();
}

static void noteWrite(UndoRecord &rec, const DbObject &obj) {
  ObjectId id = obj.id();
  if (rec.appendedSet.count(id) || !rec.copied.insert(id).second) return;
  rec.before.emplace_back(id, obj.clone());
}

void Database::recordWrite(const DbObject &obj) {
  if (UndoRecord *rec = currentUndo()) noteWrite(*rec, obj);
  for (auto &t : transactions_) noteWrite(*t, obj);
}

static void noteAppend(UndoRecord &rec, ObjectId id) {
  if (rec.appendedSet.insert(id).second) rec.appended.push_back(id);
}

void Database::recordAppend(ObjectId id) {
  if (UndoRecord *rec = currentUndo()) noteAppend(*rec, id);
  for (auto &t : transactions_) noteAppend(*t, id);
}

static void noteSysVar(UndoRecord &rec, const std::string &name, const SysVarValue &old) {
  if (rec.sysvarsSeen.insert(name).second) rec.sysvars.emplace_back(name, old);
}

void Database::noteSysVarChange(const std::string &name, const SysVarValue &old) {
  if (UndoRecord *rec = currentUndo()) noteSysVar(*rec, name, old);
  for (auto &t : transactions_) noteSysVar(*t, name, old);
  for (DatabaseReactor *r : std::vector<DatabaseReactor *>(reactors_)) r->sysVarChanged(*this, name);
}

void Database::beginUndoGroup() {
  if (groupDepth_++ == 0) openGroup_ = std::make_unique<UndoRecord>();
}

void Database::endUndoGroup() {
  if (groupDepth_ == 0) return;
  if (--groupDepth_ > 0) return;
  if (undoRecording_ && !openGroup_->empty()) undoSteps_.push_back(std::move(openGroup_));
  openGroup_.reset();
}

bool Database::undoGroupOpen() const { return groupDepth_ > 0; }

std::size_t Database::undoSteps() const { return undoSteps_.size(); }

Es Database::undo() {
  if (groupDepth_ > 0 || !transactions_.empty()) return Es::InvalidInput;
  if (anyOpen()) return Es::ObjectsOpen;
  if (undoSteps_.empty()) return Es::NothingToUndo;
  std::unique_ptr<UndoRecord> rec = std::move(undoSteps_.back());
  undoSteps_.pop_back();
  restore(*rec);
  return Es::Ok;
}

// Puts back system variables, then every copied object (telling its
// reactors what changed), then takes the appended objects out, newest first.
void Database::restore(UndoRecord &rec) {
  for (auto it = rec.sysvars.rbegin(); it != rec.sysvars.rend(); ++it) {
    sysvars_->restore(it->first, it->second);
    for (DatabaseReactor *r : std::vector<DatabaseReactor *>(reactors_)) r->sysVarChanged(*this, it->first);
  }
  for (auto it = rec.before.rbegin(); it != rec.before.rend(); ++it) {
    Slot *s = slot(it->first);
    if (!s || !it->second) continue;
    std::unique_ptr<DbObject> copy = std::move(it->second);
    copy->transient_ = s->obj->transient_;
    copy->readers_ = copy->notifiers_ = 0;
    copy->writing_ = false;
    copy->mode_ = OpenMode::NotOpen;
    std::unique_ptr<DbObject> replaced = std::move(s->obj);
    s->obj = std::move(copy);
    notifyChange(*s->obj, *replaced, false);
  }
  for (auto it = rec.appended.rbegin(); it != rec.appended.rend(); ++it) {
    auto found = slots_.find(*it);
    if (found == slots_.end()) continue;
    std::unique_ptr<Slot> gone = std::move(found->second);
    slots_.erase(found);
    for (DatabaseReactor *r : std::vector<DatabaseReactor *>(reactors_)) r->objectUnappended(*this, *gone->obj);
    for (ObjectReactor *r : std::vector<ObjectReactor *>(gone->obj->transient_)) r->goodbye(*gone->obj);
  }
}

void Database::startTransaction() { transactions_.push_back(std::make_unique<UndoRecord>()); }

Es Database::endTransaction() {
  if (transactions_.empty()) return Es::NoTransaction;
  transactions_.pop_back();
  return Es::Ok;
}

Es Database::abortTransaction() {
  if (transactions_.empty()) return Es::NoTransaction;
  if (anyOpen()) return Es::ObjectsOpen;
  std::unique_ptr<UndoRecord> rec = std::move(transactions_.back());
  transactions_.pop_back();
  restore(*rec);
  return Es::Ok;
}

int Database::transactionDepth() const { return int(transactions_.size()); }

} // namespace host
