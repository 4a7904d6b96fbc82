// What the database's own files share: an object's slot and the record of
// one undo step or transaction.
#pragma once

#include "host/db/database.h"

#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace host {

struct Database::Slot {
  std::unique_ptr<DbObject> obj;
  // The state at the write open: what abandon puts back and what the close
  // compares against to know which notifications to send.
  std::unique_ptr<DbObject> openCopy;
};

// Copies of objects as they were before their first write open, objects
// appended, and system variables before their first change.
struct UndoRecord {
  std::vector<std::pair<ObjectId, std::unique_ptr<DbObject>>> before;
  std::unordered_set<ObjectId> copied;
  std::vector<ObjectId> appended;
  std::unordered_set<ObjectId> appendedSet;
  std::vector<std::pair<std::string, SysVarValue>> sysvars;
  std::set<std::string> sysvarsSeen;

  bool empty() const { return before.empty() && appended.empty() && sysvars.empty(); }
};

// Makes everything one call does a single undo step, even when the caller
// did not open a group.
struct UndoGroup {
  Database &db;
  explicit UndoGroup(Database &d) : db(d) { db.beginUndoGroup(); }
  ~UndoGroup() { db.endUndoGroup(); }
  UndoGroup(const UndoGroup &) = delete;
  UndoGroup &operator=(const UndoGroup &) = delete;
};

} // namespace host
