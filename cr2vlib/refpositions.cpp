// Reading, extending and rewriting the reference positions of one junction.
#include "cr2vlib/refpositions.h"

#include <cstddef>

#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

bool vrRefPositions::read(vrRecord* junction) {
  const int n = V_Ref_count(junction);
  slots.resize(size_t(n));
  next.resize(size_t(n));
  first.reserve(size_t(n));
  if (vrRefSlots(junction, slots.data()) != n) return false;
  // Walking backwards and prepending makes each chain rise: for slots A, B, A, position 2 is filed
  // first, then 0 becomes the head with 2 as its next.
  for (int i = n - 1; i >= 0; --i) {
    auto [at, added] = first.try_emplace(*slots[size_t(i)], i);
    next[size_t(i)] = added ? -1 : at->second;
    at->second = i;
  }
  return true;
}

// k must equal the size of slots before the call, because next is indexed by it.
void vrRefPositions::append(vrRecord** slot, int32_t k) {
  slots.push_back(slot);
  next.push_back(-1);
  auto [at, added] = first.try_emplace(*slot, k);
  if (added) return;
  int32_t last = at->second;
  while (next[size_t(last)] >= 0) last = next[size_t(last)];
  next[size_t(last)] = k;
}

int vrRefPositions::replaceFirst(vrRecord* from, vrRecord* to) {
  auto found = first.find(from);
  if (found == first.end()) return 0;
  // Going on could erase the very entry that head refers to below.
  if (from == to) return 1;
  const int32_t k = found->second;
  const int32_t after = next[size_t(k)];
  // Room for `to` first, so that a failure changes nothing; a rehash keeps
  // references to the elements.
  int32_t& head = first.try_emplace(to, -1).first->second;
  if (after < 0)
    first.erase(from);
  else
    first.find(from)->second = after;
  *slots[size_t(k)] = to;
  // A head of -1 means that `to` was filed just now and has no other position.
  if (head < 0 || k < head) {
    next[size_t(k)] = head;
    head = k;
    return 1;
  }
  // With `to` at 1 and 4 and k at 3, the walk stops at 1 and the chain becomes 1, 3, 4.
  int32_t before = head;
  while (next[size_t(before)] >= 0 && next[size_t(before)] < k) before = next[size_t(before)];
  next[size_t(k)] = next[size_t(before)];
  next[size_t(before)] = k;
  return 1;
}
