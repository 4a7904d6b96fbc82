// Dictionaries, xrecords and the draw-order table.
#include "host/db/dictionary.h"

#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/names.h"

#include <algorithm>
#include <unordered_map>

namespace host {

// Implements keyed references to objects, stored group lists, and a block's draw order kept as
// sort keys. The sameState methods compare contents, which lets undo drop copies that equal the
// present object. Dictionary lookups pass over erased objects, so entries_ can hold more than
// size() counts. For draw order, fullOrder builds the present sequence from block and pairs,
// moveRelative rearranges it, and reorder turns the result back into pairs. Methods that change
// stored state need a write open.
bool Dictionary::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const Dictionary *>(&other);
  return o && DbObject::sameState(other) && entries_ == o->entries_;
}

ObjectId Dictionary::find(const std::string &key) const {
  for (const auto &[k, id] : entries_) {
    if (!sameName(k, key)) continue;
    // Without a database no entry can be looked at, so find returns null and size returns 0.
    const DbObject *obj = database() ? database()->peek(id) : nullptr;
    if (obj && !obj->isErased()) return id;
  }
  return {};
}

std::size_t Dictionary::size() const {
  std::size_t n = 0;
  for (const auto &[k, id] : entries_) {
    const DbObject *obj = database() ? database()->peek(id) : nullptr;
    // Adds 1 for a live entry and 0 otherwise: three entries with one erased give 2.
    n += obj && !obj->isErased();
  }
  return n;
}

Es Dictionary::setAt(const std::string &key, ObjectId entry) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  Database *db = database();
  if (!db) return Es::InvalidInput;
  if (key.empty()) return Es::InvalidInput;
  if (entry.isNull()) return Es::NullId;
  if (has(key)) return Es::DuplicateKey;
  const DbObject *peeked = db->peek(entry);
  if (!peeked) return Es::UnknownId;
  // An entry that already has this owner is not opened. Otherwise a failed open returns before
  // entries_ is touched.
  if (peeked->ownerId() != id()) {
    auto obj = db->open(entry, OpenMode::ForWrite);
    if (!obj) return obj.status();
    obj->setOwnerId(id());
  }
  // An erased entry under the same key gives its place up.
  std::erase_if(entries_, [&](const auto &e) { return sameName(e.first, key); });
  // The new entry goes last, even when it takes over the key of an erased one.
  entries_.emplace_back(key, entry);
  return Es::Ok;
}

Es Dictionary::remove(const std::string &key) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  ObjectId entry = find(key);
  // find skips erased entries, so removing one of those also ends here.
  if (entry.isNull()) return Es::KeyNotFound;
  if (Database *db = database()) {
    auto obj = db->open(entry, OpenMode::ForWrite);
    if (!obj) return obj.status();
    obj->setOwnerId({});
  }
  // Matches by id, not key: the object has lost its owner, so each key leading to it has to go.
  std::erase_if(entries_, [&](const auto &e) { return e.second == entry; });
  return Es::Ok;
}

std::string Dictionary::suggestName(const std::string &base) const {
  std::string stem = base.empty() ? std::string("Entry") : base;
  if (!has(stem)) return stem;
  // With "A" and "A1" taken, base "A" gives "A2". A key whose entry is erased counts as free. The
  // loop ends because the entries are finite.
  for (std::size_t i = 1;; ++i) {
    std::string name = stem + std::to_string(i);
    if (!has(name)) return name;
  }
}

bool Xrecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const Xrecord *>(&other);
  return o && DbObject::sameState(other) && data == o->data;
}

bool SortentsTable::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const SortentsTable *>(&other);
  return o && DbObject::sameState(other) && block_ == o->block_ && pairs_ == o->pairs_;
}

// Every entity of the block, erased ones included, by sort key: its sort
// handle when listed, else its own id.
static std::vector<ObjectId> fullOrder(const Database *db, ObjectId block,
                                       const std::vector<std::pair<ObjectId, std::uint64_t>> &pairs) {
  auto *rec = db ? dynamic_cast<const BlockRecord *>(db->peek(block)) : nullptr;
  if (!rec) return {};
  std::unordered_map<ObjectId, std::uint64_t> keys;
  // If an entity is listed twice, the later pair wins.
  for (const auto &[ent, key] : pairs) keys[ent] = key;
  std::vector<ObjectId> order = rec->entities();
  auto key = [&](ObjectId id) {
    auto it = keys.find(id);
    return it == keys.end() ? id.value : it->second;
  };
  // Entities 10, 11, 12 with pairs 10→12 and 12→10 come out as 12, 11, 10. The sort is stable, so
  // equal keys keep the block's order.
  std::stable_sort(order.begin(), order.end(), [&](ObjectId a, ObjectId b) { return key(a) < key(b); });
  return order;
}

std::vector<ObjectId> SortentsTable::drawOrder() const {
  std::vector<ObjectId> order = fullOrder(database(), block_, pairs_);
  std::erase_if(order, [&](ObjectId id) {
    // database() is not null here: without one fullOrder returns an empty list and this is never
    // called.
    const DbObject *obj = database()->peek(id);
    return !obj || obj->isErased();
  });
  return order;
}

// Stores an order as the permutation of the entities' own ids that gives it,
// listing only the entities whose key is not their own id.
Es SortentsTable::reorder(std::vector<ObjectId> order) {
  std::vector<ObjectId> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<ObjectId, std::uint64_t>> pairs;
  // The entity at position i gets the i-th smallest id as its key. Order 12, 10, 11 stores 12→10,
  // 10→11, 11→12, which fullOrder sorts back to 12, 10, 11. An entity whose key would be its own
  // id needs no pair.
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] != sorted[i]) pairs.emplace_back(order[i], sorted[i].value);
  pairs_ = std::move(pairs);
  return Es::Ok;
}

// Takes `ids` out of the order and puts them back, in their relative order,
// just above or below `target`, or on top or at the bottom when it is null.
// Top is drawn last.
Es SortentsTable::moveRelative(const std::vector<ObjectId> &ids, ObjectId target, bool above) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  std::vector<ObjectId> order = fullOrder(database(), block_, pairs_);
  auto listed = [](const std::vector<ObjectId> &v, ObjectId id) { return std::find(v.begin(), v.end(), id) != v.end(); };
  for (ObjectId id : ids)
    if (!listed(order, id)) return Es::InvalidInput;
  // A target among the moved ids is refused, since it would be gone from the order when its place
  // is looked up. All checks come before any change.
  if (!target.isNull() && (!listed(order, target) || listed(ids, target))) return Es::InvalidInput;
  std::vector<ObjectId> moved;
  // Walking the order rather than ids keeps the relative order and makes duplicates in ids
  // harmless.
  for (ObjectId id : order)
    if (listed(ids, id)) moved.push_back(id);
  std::erase_if(order, [&](ObjectId id) { return listed(ids, id); });
  std::size_t at = above ? order.size() : 0;
  if (!target.isNull()) {
    // Looked up after the removal, which shifts positions. With order 1, 2, 3, 4, ids 4 and 1
    // above target 2 leave 2, 3; the place is 0 + 1, giving 2, 1, 4, 3.
    at = std::size_t(std::find(order.begin(), order.end(), target) - order.begin());
    if (above) ++at;
  }
  order.insert(order.begin() + std::ptrdiff_t(at), moved.begin(), moved.end());
  return reorder(std::move(order));
}

Es SortentsTable::moveToBottom(const std::vector<ObjectId> &ids) {
  return moveRelative(ids, {}, false);
}

Es SortentsTable::moveToTop(const std::vector<ObjectId> &ids) { return moveRelative(ids, {}, true); }

Es SortentsTable::moveAbove(const std::vector<ObjectId> &ids, ObjectId target) {
  // A null target would mean the top to moveRelative, so it is refused here; moveBelow does the
  // same for the bottom.
  return target.isNull() ? Es::NullId : moveRelative(ids, target, true);
}

Es SortentsTable::moveBelow(const std::vector<ObjectId> &ids, ObjectId target) {
  return target.isNull() ? Es::NullId : moveRelative(ids, target, false);
}

Es SortentsTable::setPairs(std::vector<std::pair<ObjectId, std::uint64_t>> pairs) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  // Stored as given: fullOrder ignores pairs for entities outside the block.
  pairs_ = std::move(pairs);
  return Es::Ok;
}

} // namespace host
