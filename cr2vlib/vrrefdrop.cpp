// Deferred reference removal from big blobs: the waiting records of a blob go
// in one ordered pass over its references.
#include "cr2vlib/vrrefdrop.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

vrRefDropper::Blob* vrRefDropper::counted(vrRecord* blob) {
  auto found = blobs_.find(blob);
  if (found != blobs_.end()) return &found->second;
  const int n = V_Ref_count(blob);
  if (n < smallest_) return nullptr;
  Blob b;
  b.count = n;
  for (int i = 0; i < n; ++i) ++b.counts[V_Get_topo_ref(blob, i)];
  return &blobs_.emplace(blob, std::move(b)).first->second;
}

void vrRefDropper::remove(vrRecord* blob, vrRecord* record) {
  Blob* b = counted(blob);
  if (b == nullptr) {
    V_Remove_topo_references(blob, record);
    return;
  }
  auto found = b->counts.find(record);
  if (found == b->counts.end()) return;
  b->waiting.push_back(record);  // first, so that a failure changes nothing
  b->count -= found->second;
  b->counts.erase(found);
}

int vrRefDropper::count(vrRecord* blob) const {
  auto found = blobs_.find(blob);
  return found != blobs_.end() ? found->second.count : V_Ref_count(blob);
}

void vrRefDropper::settle(vrRecord* blob) {
  auto found = blobs_.find(blob);
  if (found == blobs_.end() || found->second.waiting.empty()) return;
  std::vector<vrRecord*>& waiting = found->second.waiting;
  std::sort(waiting.begin(), waiting.end(), std::less<vrRecord*>());
  vrRemoveTopoRefsIn(blob, waiting.data(), int(waiting.size()));
  waiting.clear();
}

void vrRefDropper::settleAll() {
  for (auto& [blob, b] : blobs_) settle(blob);
}

void vrRefDropper::merge(vrRecord* a, vrRecord* b) {
  settle(a);
  settle(b);
  // Both leave the table, and a's references join b's counts before the
  // merge, so that a failure at any step leaves no blob counted wrongly: an
  // uncounted blob is counted again when needed.
  blobs_.erase(a);
  auto kept = blobs_.extract(b);
  const int na = V_Ref_count(a), nb = V_Ref_count(b);
  if (!kept.empty()) {
    Blob& counts = kept.mapped();
    for (int i = 0; i < na; ++i) ++counts.counts[V_Get_topo_ref(a, i)];
    counts.count += na;
  }
  V_Merge_blobs(a, b);
  if (kept.empty() || V_Ref_count(a) != na + nb) return;
  kept.key() = a;
  blobs_.insert(std::move(kept));
}
