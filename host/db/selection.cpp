// Selection sets and the registry of named ones.
#include "host/db/selection.h"

#include <algorithm>

namespace host {

// Keeps each selection set twice, as a vector for order and as a hash set for quick membership
// tests, so add, remove and clear must change both. selectMatching fills such a set from
// candidates, and the registry stores finished sets under integer names.
bool SelectionSet::add(ObjectId id) {
  if (id.isNull() || !members_.insert(id).second) return false;
  ids_.push_back(id);
  return true;
}

bool SelectionSet::remove(ObjectId id) {
  if (!members_.count(id)) return false;
  // Linear search; erasing then shifts later entities down one index, so a loop over indexes must
  // allow for it.
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it == ids_.end()) return false;
  ids_.erase(it);
  members_.erase(id);
  return true;
}

bool SelectionSet::contains(ObjectId id) const { return members_.count(id) > 0; }

void SelectionSet::clear() {
  ids_.clear();
  members_.clear();
}

ObjectId SelectionSet::name(std::size_t index) const {
  return index < ids_.size() ? ids_[index] : ObjectId{};
}

SelectionSet selectMatching(const std::vector<SelectionCandidate> &candidates,
                            const SelectionFilter *filter) {
  SelectionSet out;
  for (const SelectionCandidate &c : candidates)
    if (!filter || filter->matches(c.groups)) out.add(c.id);
  return out;
}

std::int64_t SelectionSets::create(SelectionSet set) {
  if (sets_.size() >= kMaxOpenSets) return 0;
  // Counting starts at 1, which leaves 0 free to mean failure.
  std::int64_t name = next_++;
  sets_.emplace(name, std::move(set));
  return name;
}

SelectionSet *SelectionSets::find(std::int64_t name) {
  auto it = sets_.find(name);
  return it == sets_.end() ? nullptr : &it->second;
}

bool SelectionSets::release(std::int64_t name) { return sets_.erase(name) > 0; }

void SelectionSets::forget(ObjectId id) {
  // Sets held by name are not touched and keep the id.
  previous_.remove(id);
  implied_.remove(id);
}

} // namespace host
