// What the database's own files share: an object's slot and the record of
// one undo step or transaction.
#pragma once

#include "host/db/database.h"

#include <algorithm>
#include <cstddef>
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

// Makes room for one more element, growing as push_back would (an exact
// reserve per element would copy the whole vector each time).
template <class V> void reserveOneMore(V &v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(16, v.capacity() * 2));
}

// Calls `call` for each element of the list `live()` returns (nullptr when
// the list is gone), copying it in small batches on the stack so that
// reactors may add or remove themselves meanwhile. Never allocates: closing
// an object runs in destructors, where running out of memory cannot be
// reported.
template <class T, class Live, class Call> void forEachSnapshot(Live live, Call call) {
  constexpr std::size_t batch = 16;
  T copy[batch];
  for (std::size_t from = 0;; from += batch) {
    const std::vector<T> *list = live();
    if (!list || from >= list->size()) return;
    std::size_t n = std::min(batch, list->size() - from);
    std::copy_n(list->begin() + std::ptrdiff_t(from), n, copy);
    for (std::size_t i = 0; i < n; ++i) call(copy[i]);
  }
}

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
