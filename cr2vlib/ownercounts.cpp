// The owner positions of big junctions, kept through the owner clean-up's
// losses and cuts.
#include "cr2vlib/ownercounts.h"

#include <cstddef>
#include <utility>

#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

bool endsAt(vrRecord* r, vrRecord* junction) {
  return vrAsLink(r)->startJunction == junction || vrAsLink(r)->endJunction == junction;
}

}  // namespace

bool OwnerCounts::passes(vrRecord* owner, vrRecord* junction) {
  const Positions* held = holding(junction, owner);
  if (held == nullptr) return V_Owner_passes_junction(owner, junction);
  if (vrIsExtended(owner)) return false;
  if (endsAt(owner, junction)) return false;
  return held->size() >= 2;
}

const OwnerCounts::Positions* OwnerCounts::holding(vrRecord* junction, vrRecord* owner) {
  Junction* j = indexed(junction);
  if (j == nullptr) return nullptr;
  const auto found = j->owners.find(owner);
  return found != j->owners.end() ? &found->second : &none_;
}

void OwnerCounts::lostOwner(vrRecord* piece, vrRecord* owner) {
  vrRecord* ends[] = {vrAsLink(piece)->startJunction, vrAsLink(piece)->endJunction};
  for (vrRecord* node : ends) {
    auto found = junctions_.find(node);
    if (found == junctions_.end()) continue;
    Junction& j = found->second;
    if (!j.endsOnly) {
      junctions_.erase(found);
      continue;
    }
    auto held = j.owners.find(owner);
    if (held == j.owners.end()) continue;
    std::erase_if(held->second, [&](int i) { return *j.slots[size_t(i)] == piece; });
  }
}

void OwnerCounts::cut(vrRecord* piece, vrRecord* far) {
  // A piece still referenced at the far junction no longer ends there.
  auto found = junctions_.find(far);
  if (found == junctions_.end()) return;
  Junction& j = found->second;
  for (const auto& [owner, positions] : j.owners)
    for (int i : positions)
      if (*j.slots[size_t(i)] == piece) j.endsOnly = false;
}

OwnerCounts::Junction* OwnerCounts::indexed(vrRecord* junction) {
  if (V_Ref_count(junction) < kIndexedRefs) return nullptr;
  auto found = junctions_.find(junction);
  if (found != junctions_.end()) return &found->second;
  // Read aside, so that a failure leaves no junction half read.
  Junction j;
  if (!read(junction, j)) return nullptr;
  return &junctions_.emplace(junction, std::move(j)).first->second;
}

// False when the blob's chain is short: it is then read directly.
bool OwnerCounts::read(vrRecord* junction, Junction& j) {
  const int n = V_Ref_count(junction);
  j.slots.resize(size_t(n));
  if (vrRefSlots(junction, j.slots.data()) != n) return false;
  for (int i = 0; i < n; ++i) {
    vrRecord* r = *j.slots[size_t(i)];
    if (r == nullptr || !vrTypeIn(r, VR_MASK_PRIMITIVES)) continue;
    if (!endsAt(r, junction)) j.endsOnly = false;
    if (vrIsExtended(r)) {
      if (vrAsLine(r)->own.x.owner != nullptr) j.owners[vrAsLine(r)->own.x.owner].push_back(i);
      continue;
    }
    // A record holds an owner once however many slots name it.
    vrRecord** slots = vrAsLine(r)->own.owners;
    for (int k = 0; k < 4; ++k) {
      if (slots[k] == nullptr) continue;
      bool repeated = false;
      for (int m = 0; m < k; ++m) repeated = repeated || slots[m] == slots[k];
      if (!repeated) j.owners[slots[k]].push_back(i);
    }
  }
  return true;
}
