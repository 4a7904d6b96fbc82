// The joint index of big blobs: per blob the address of every reference
// slot, per record its positions and per owner the positions of the
// references that held it, each in rising order chained through a table.
#include "cr2vlib/vrjointrefs.h"

#include <cstddef>
#include <new>
#include <utility>

#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

// The owners V_Has_owner answers 1 for, each once; how many.
int ownersOf(vrRecord* r, vrRecord* out[4]) {
  if (r == nullptr || !vrTypeIn(r, VR_MASK_PRIMITIVES)) return 0;
  const vrLine* line = vrAsLine(r);
  if (vrIsExtended(r)) {
    out[0] = line->own.x.owner;
    return out[0] != nullptr ? 1 : 0;
  }
  int n = 0;
  for (vrRecord* o : line->own.owners) {
    bool seen = o == nullptr;
    for (int k = 0; k < n && !seen; ++k) seen = out[k] == o;
    if (!seen) out[n++] = o;
  }
  return n;
}

}  // namespace

void vrJointRefs::appendHeld(Blob& b, vrRecord* owner, int32_t e) {
  auto [at, added] = b.owned.try_emplace(owner, e);
  if (added) return;
  int32_t last = at->second;
  while (b.held[size_t(last)].next >= 0) last = b.held[size_t(last)].next;
  b.held[size_t(last)].next = e;
}

bool vrJointRefs::read(vrRecord* blob, Blob& b) {
  if (!b.at.read(blob)) return false;  // a broken chain: read directly
  b.count = int(b.at.slots.size());
  for (int i = b.count - 1; i >= 0; --i) {
    vrRecord* owners[4];
    for (int k = ownersOf(*b.at.slots[size_t(i)], owners) - 1; k >= 0; --k) {
      auto [at, added] = b.owned.try_emplace(owners[k], int32_t(b.held.size()));
      b.held.push_back({i, added ? -1 : at->second});
      at->second = int32_t(b.held.size() - 1);
    }
  }
  return true;
}

bool vrJointRefs::readAdded(vrRecord* blob, Blob& b) {
  const int n = V_Ref_count(blob);
  for (int i = b.count; i < n; ++i) {
    vrRecord** slot = vrRefSlot(blob, i);
    if (slot == nullptr) return false;
    b.at.append(slot, i);
    vrRecord* owners[4];
    const int k = ownersOf(*slot, owners);
    for (int o = 0; o < k; ++o) {
      b.held.push_back({i, -1});
      appendHeld(b, owners[o], int32_t(b.held.size() - 1));
    }
    b.count = i + 1;
  }
  return true;
}

vrJointRefs::Blob* vrJointRefs::of(vrRecord* blob) {
  if (vrType(blob) != VR_BLOB || V_Ref_count(blob) < smallest_) return nullptr;
  auto found = blobs_.find(blob);
  try {
    if (found != blobs_.end()) {
      Blob& b = found->second;
      if (b.count == V_Ref_count(blob)) return &b;
      // References added since the read are read on.
      if (b.count < V_Ref_count(blob) && readAdded(blob, b)) return &b;
      blobs_.erase(found);
    }
    Blob b;
    if (!read(blob, b)) return nullptr;
    return &blobs_.emplace(blob, std::move(b)).first->second;
  } catch (const std::bad_alloc&) {
    blobs_.erase(blob);
    return nullptr;
  }
}

vrRecord* vrJointRefs::corresponding(vrRecord* blob, vrRecord* record) {
  Blob* b = of(blob);
  if (b != nullptr) {
    if (b->at.first.contains(record)) return record;
    const auto owned = b->owned.find(record);
    for (int32_t e = owned != b->owned.end() ? owned->second : -1; e >= 0; e = b->held[size_t(e)].next) {
      vrRecord* r = *b->at.slots[size_t(b->held[size_t(e)].position)];
      if (V_Has_owner(r, record)) return r;
    }
  }
  return Get_blob_ref_corr_to_entity(blob, record);
}

int vrJointRefs::replaceFirst(vrRecord* blob, vrRecord* from, vrRecord* to) {
  Blob* b = of(blob);
  vrRecord* owners[4];
  if (b != nullptr && ownersOf(to, owners) > 0) {
    blobs_.erase(blob);  // read again when next asked, with the owners `to` brings
    b = nullptr;
  }
  if (b == nullptr) return V_Replace_topo_references(blob, from, to);
  try {
    return b->at.replaceFirst(from, to);
  } catch (const std::bad_alloc&) {
    blobs_.erase(blob);
    return V_Replace_topo_references(blob, from, to);
  }
}
