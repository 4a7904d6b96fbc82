// Dictionaries (named-object dictionary, its sub-dictionaries, extension
// dictionaries) and the draw-order table of a block.
// A dictionary owns its entries: erasing it erases them. Keys are
// case-insensitive and kept as given.
#pragma once

#include "host/db/object.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

class Dictionary : public DbObject {
public:
  Dictionary() = default;
  const char *kindName() const override { return "DICTIONARY"; }
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new Dictionary(*this)); }
  bool sameState(const DbObject &other) const override;

  // Entry by key, erased entries skipped; null when absent.
  ObjectId find(const std::string &key) const;
  bool has(const std::string &key) const { return !find(key).isNull(); }
  // Entries in key order of insertion.
  const std::vector<std::pair<std::string, ObjectId>> &entries() const { return entries_; }
  std::size_t size() const;

  // Needs a write open. setAt takes ownership of the entry (sets its owner);
  // an existing key is refused.
  Es setAt(const std::string &key, ObjectId entry);
  // Takes the entry out without erasing it; its owner becomes null.
  Es remove(const std::string &key);
  // A key not yet in the dictionary: `base` itself, else base + "1", "2" ...
  std::string suggestName(const std::string &base) const;

private:
  Dictionary(const Dictionary &) = default;
  std::vector<std::pair<std::string, ObjectId>> entries_;
};

// An xrecord: a group list stored under a dictionary key.
class Xrecord : public DbObject {
public:
  Xrecord() = default;
  const char *kindName() const override { return "XRECORD"; }
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new Xrecord(*this)); }
  bool sameState(const DbObject &other) const override;
  GroupList data;

private:
  Xrecord(const Xrecord &) = default;
};

// Draw order of one block's entities: entities listed here are drawn in the
// order of their sort handles; the others keep their own handle as sort key.
class SortentsTable : public DbObject {
public:
  SortentsTable() = default;
  const char *kindName() const override { return "SORTENTSTABLE"; }
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new SortentsTable(*this)); }
  bool sameState(const DbObject &other) const override;

  ObjectId blockId() const { return block_; }
  // The entities of the block in draw order (erased ones left out).
  std::vector<ObjectId> drawOrder() const;
  // Need a write open.
  Es moveToBottom(const std::vector<ObjectId> &ids);
  Es moveToTop(const std::vector<ObjectId> &ids);
  Es moveAbove(const std::vector<ObjectId> &ids, ObjectId target);
  Es moveBelow(const std::vector<ObjectId> &ids, ObjectId target);
  // (entity, sort handle) pairs stored, as a file keeps them.
  const std::vector<std::pair<ObjectId, std::uint64_t>> &pairs() const { return pairs_; }
  Es setPairs(std::vector<std::pair<ObjectId, std::uint64_t>> pairs);

private:
  friend class Database;
  SortentsTable(const SortentsTable &) = default;
  Es reorder(std::vector<ObjectId> order);
  Es moveRelative(const std::vector<ObjectId> &ids, ObjectId target, bool above);
  ObjectId block_;
  std::vector<std::pair<ObjectId, std::uint64_t>> pairs_;
};

} // namespace host
