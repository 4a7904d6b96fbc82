// The object base: saved-state comparison, reactors, extension dictionary,
// extended data and the status texts.
#include "host/db/object.h"

#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/names.h"

#include <algorithm>

namespace host {

// Gives statuses their text and carries out the edits on an object's saved state. Each edit of
// that state calls assertWrite first and returns its status before touching a field; transient
// reactors are outside this guard. An object with no database counts as writable, so its owner,
// persistent reactors and xdata can be set, but the calls that need the database (extension
// dictionary creation, upgrade, downgrade) answer InvalidInput.
const char *statusText(Es es) {
  switch (es) {
  case Es::Ok: return "ok";
  case Es::NullId: return "null object id";
  case Es::UnknownId: return "no such object";
  case Es::WasErased: return "object is erased";
  case Es::WasOpenForRead: return "object is open for read";
  case Es::WasOpenForWrite: return "object is open for write";
  case Es::NotOpenForWrite: return "object is not open for write";
  case Es::WrongKind: return "object is of another kind";
  case Es::KeyNotFound: return "name not found";
  case Es::DuplicateKey: return "name already in use";
  case Es::InvalidInput: return "invalid input";
  case Es::SelfReference: return "block would contain itself";
  case Es::ObjectsOpen: return "objects are open";
  case Es::NothingToUndo: return "nothing to undo";
  case Es::NoTransaction: return "no transaction";
  case Es::ReadOnly: return "read-only variable";
  case Es::WrongType: return "value of the wrong type";
  }
  return "unknown status";
}

// Kind names are compared as text, not by pointer. Persistent reactors and xdata are compared in
// order, so the same entries added in another order count as a different state.
bool DbObject::sameState(const DbObject &o) const {
  return std::string_view(kindName()) == o.kindName() && id_ == o.id_ && owner_ == o.owner_ &&
         erased_ == o.erased_ && persistent_ == o.persistent_ && extDict_ == o.extDict_ && xdata_ == o.xdata_;
}

Es DbObject::setOwnerId(ObjectId owner) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  owner_ = owner;
  return Es::Ok;
}

Es DbObject::addPersistentReactor(ObjectId reactor) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (reactor.isNull()) return Es::NullId;
  // Adding a reactor twice keeps one entry and still returns Ok, so one removal is enough.
  if (std::find(persistent_.begin(), persistent_.end(), reactor) == persistent_.end()) persistent_.push_back(reactor);
  return Es::Ok;
}

Es DbObject::removePersistentReactor(ObjectId reactor) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  std::erase(persistent_, reactor);
  return Es::Ok;
}

void DbObject::addReactor(ObjectReactor *reactor) {
  if (reactor && std::find(transient_.begin(), transient_.end(), reactor) == transient_.end())
    transient_.push_back(reactor);
}

void DbObject::removeReactor(ObjectReactor *reactor) { std::erase(transient_, reactor); }

Es DbObject::createExtensionDictionary(ObjectId *out) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (!db_) return Es::InvalidInput;
  if (extDict_.isNull()) {
    ObjectId dict;
    // extDict_ is set only after addObject succeeds, so a failed call leaves it null and can be
    // repeated.
    if (Es es = db_->addObject(std::make_unique<Dictionary>(), id_, &dict); es != Es::Ok) return es;
    extDict_ = dict;
  }
  if (out) *out = extDict_;
  return Es::Ok;
}

Es DbObject::releaseExtensionDictionary() {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (extDict_.isNull()) return Es::Ok;
  {
    // The inner block destroys this read handle before erase is called, so the function's own
    // reader is gone by then.
    auto dict = db_->open<Dictionary>(extDict_, OpenMode::ForRead);
    if (!dict) return dict.status();
    if (dict->size() != 0) return Es::InvalidInput;
  }
  if (Es es = db_->erase(extDict_); es != Es::Ok) return es;
  extDict_ = {};
  return Es::Ok;
}

// The pointer refers into xdata_, so a later setXdata on this object can leave it dangling.
const GroupList *DbObject::xdata(const std::string &app) const {
  for (const XdataEntry &e : xdata_)
    if (sameName(e.app, app)) return &e.groups;
  return nullptr;
}

Es DbObject::setXdata(const std::string &app, GroupList groups) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  // This check comes before the removal branch too: an empty list for an unregistered application
  // gives KeyNotFound.
  if (db_ && !db_->hasRecord(TableKind::AppId, app)) return Es::KeyNotFound;
  auto it = std::find_if(xdata_.begin(), xdata_.end(), [&](const XdataEntry &e) { return sameName(e.app, app); });
  if (groups.empty()) {
    if (it != xdata_.end()) xdata_.erase(it);
  } else if (it != xdata_.end()) {
    // Only the groups are replaced. An entry stored as "Abc" and set again as "ABC" keeps the
    // spelling "Abc" and its place.
    it->groups = std::move(groups);
  } else {
    xdata_.push_back({app, std::move(groups)});
  }
  return Es::Ok;
}

Es DbObject::upgradeOpen() {
  if (!db_) return Es::InvalidInput;
  return db_->upgradeObject(*this);
}

Es DbObject::downgradeOpen() {
  if (!db_) return Es::InvalidInput;
  return db_->downgradeObject(*this);
}

} // namespace host
