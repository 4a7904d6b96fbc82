// Selection sets: ordered sets of entities, the named sets the platform's
// calls hand out, and the previous and implied (pick-first) sets of a
// document.
#pragma once

#include "host/db/filter.h"
#include "host/db/objectid.h"

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

namespace host {

// Entities in the order they were added, each once.
class SelectionSet {
public:
  bool add(ObjectId id); // false when null or already there
  bool remove(ObjectId id); // false when not there
  bool contains(ObjectId id) const;
  std::size_t length() const { return ids_.size(); }
  // The entity at index; null past the end.
  ObjectId name(std::size_t index) const;
  const std::vector<ObjectId> &ids() const { return ids_; }
  void clear();
  friend bool operator==(const SelectionSet &a, const SelectionSet &b) { return a.ids_ == b.ids_; }

private:
  std::vector<ObjectId> ids_;
  std::unordered_set<ObjectId> members_; // so that "X" of a large drawing stays linear
};

// One entity as the selection code sees it: its id and its group list.
struct SelectionCandidate {
  ObjectId id;
  GroupList groups;
};

// "X": every candidate the filter passes (all of them without a filter), in
// the order given.
SelectionSet selectMatching(const std::vector<SelectionCandidate> &candidates,
                            const SelectionFilter *filter);

// The sets a caller holds by name. Names are never reused while the
// registry lives; at most kMaxOpenSets are open at once, as on the platform,
// so a caller that never frees its sets is told so instead of growing
// without bound.
class SelectionSets {
public:
  static constexpr std::size_t kMaxOpenSets = 128;

  // A new named set holding `set`; 0 when kMaxOpenSets are open.
  std::int64_t create(SelectionSet set = {});
  SelectionSet *find(std::int64_t name);
  bool release(std::int64_t name);
  std::size_t openCount() const { return sets_.size(); }

  // The last set a selection produced, and the set chosen before a command
  // started. Entities that were erased are taken out by forget().
  const SelectionSet &previous() const { return previous_; }
  void setPrevious(SelectionSet set) { previous_ = std::move(set); }
  const SelectionSet &implied() const { return implied_; }
  void setImplied(SelectionSet set) { implied_ = std::move(set); }
  void clearImplied() { implied_.clear(); }
  void forget(ObjectId id);

private:
  std::map<std::int64_t, SelectionSet> sets_;
  std::int64_t next_ = 1;
  SelectionSet previous_, implied_;
};

} // namespace host
