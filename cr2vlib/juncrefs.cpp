// The reference index of big junctions: per junction, the address of every
// reference slot and, per record, its positions in ascending order chained
// through `next`.
#include "cr2vlib/juncrefs.h"

#include <cstddef>
#include <utility>

#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

jpRefIndex::Positions* jpRefIndex::of(vrRecord* junction) {
  if (V_Ref_count(junction) < smallest_) return nullptr;
  auto found = junctions_.find(junction);
  if (found != junctions_.end()) return &found->second;
  const int n = V_Ref_count(junction);
  Positions p;
  p.slots.resize(size_t(n));
  p.next.resize(size_t(n));
  p.first.reserve(size_t(n));
  if (vrRefSlots(junction, p.slots.data()) != n) return nullptr;  // a broken chain: read as before
  for (int i = n - 1; i >= 0; --i) {
    auto [at, added] = p.first.try_emplace(*p.slots[size_t(i)], i);
    p.next[size_t(i)] = added ? -1 : at->second;
    at->second = i;
  }
  return &junctions_.emplace(junction, std::move(p)).first->second;
}

int jpRefIndex::replaceFirst(vrRecord* junction, vrRecord* from, vrRecord* to) {
  Positions* p = of(junction);
  if (p == nullptr) return V_Replace_topo_references(junction, from, to);
  auto found = p->first.find(from);
  if (found == p->first.end()) return 0;
  if (from == to) return 1;
  const int32_t k = found->second;
  const int32_t after = p->next[size_t(k)];
  // Room for `to` first, so that a failure leaves the junction as it was; a
  // rehash keeps references to the elements.
  int32_t& head = p->first.try_emplace(to, -1).first->second;
  if (after < 0)
    p->first.erase(from);
  else
    p->first.find(from)->second = after;
  *p->slots[size_t(k)] = to;
  if (head < 0 || k < head) {
    p->next[size_t(k)] = head;
    head = k;
    return 1;
  }
  int32_t before = head;
  while (p->next[size_t(before)] >= 0 && p->next[size_t(before)] < k)
    before = p->next[size_t(before)];
  p->next[size_t(k)] = p->next[size_t(before)];
  p->next[size_t(before)] = k;
  return 1;
}

bool jpRefIndex::holds(vrRecord* junction, vrRecord* record) {
  Positions* p = of(junction);
  if (p == nullptr) return V_Junction_references_record(junction, record) != 0;
  return p->first.contains(record);
}
