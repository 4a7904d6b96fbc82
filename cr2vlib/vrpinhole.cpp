// Pinhole pairs of the MAP junction preparation: two tiny lines joining the
// same two blobs ring a hole in the ink where two curves cross, and both go
// while the blobs become one crossing. On a page of noise nearly every pair
// meets one page-wide blob, so each pair is checked at its smaller blob and
// the references of its two lines leave the big blobs in one pass at the end
// instead of a pass over the page-wide blob per pair. Renaming the merged
// blob in the fields that name it waits for that pass too: the page-wide
// blob is often the one merged into a small one, pair after pair.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cr2vlib/vrmapjunc.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

// A line of fewer than 5 pixels between two blobs, taken into nothing yet.
bool tinyFreeLine(vrRecord* r) {
  if (vrType(r) != VR_LINE || r->pixelCount >= 5 || (r->flags & 0x0C00) != 0) return false;
  const vrLinkRecord* l = vrAsLink(r);
  return l->startJunction != nullptr && l->endJunction != nullptr &&
         l->startJunction != l->endJunction && vrType(l->startJunction) == VR_BLOB &&
         vrType(l->endJunction) == VR_BLOB;
}

// The tiny lines each blob references, by blob and far end, each record once:
// the pairs of a whole unchanged list with every blob walked once, not once
// per line (a page of noise leaves blobs of many thousand branches).
class TwinIndex {
 public:
  vrRecord* twinOf(vrRecord* line) {
    if (!tinyFreeLine(line)) return nullptr;
    const vrLinkRecord* l = vrAsLink(line);
    walk(l->startJunction);
    const auto found = ends.find({l->startJunction, l->endJunction});
    if (found == ends.end()) return nullptr;
    vrRecord* twin = nullptr;
    for (vrRecord* r : found->second) {
      if (r == line) continue;
      if (r == nullptr || twin != nullptr) return nullptr;  // more than one other
      twin = r;
    }
    return twin;
  }

 private:
  using Key = std::pair<vrRecord*, vrRecord*>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      const std::hash<vrRecord*> h;
      return h(k.first) * 31 + h(k.second);
    }
  };
  // Three distinct lines at most; a null fourth entry stands for more.
  using Lines = std::vector<vrRecord*>;

  void walk(vrRecord* blob) {
    if (!walked.insert(blob).second) return;
    const int n = V_Ref_count(blob);
    for (int i = 0; i < n; ++i) {
      vrRecord* r = V_Get_topo_ref(blob, i);
      if (r == nullptr || !tinyFreeLine(r)) continue;
      const vrLinkRecord* t = vrAsLink(r);
      if (t->startJunction != blob && t->endJunction != blob) continue;
      Lines& lines = ends[{blob, t->startJunction == blob ? t->endJunction : t->startJunction}];
      if (lines.size() > 3 || std::find(lines.begin(), lines.end(), r) != lines.end()) continue;
      lines.push_back(lines.size() < 3 ? r : nullptr);
    }
  }

  std::unordered_set<vrRecord*> walked;
  std::unordered_map<Key, Lines, KeyHash> ends;
};

// A value per blob, in slots taken up front, so that nothing is allocated
// between a merge and its note here. Open addressing: at most `most` keys in
// at least twice as many slots.
template <class V>
class BlobTable {
 public:
  explicit BlobTable(size_t most) : slots_(std::bit_ceil(2 * most + 2)) { used_.reserve(most); }

  V find(vrRecord* key) const {
    const Slot& s = slots_[at(key)];
    return s.key == key ? s.value : nullptr;
  }
  void set(vrRecord* key, V value) {
    Slot& s = slots_[at(key)];
    if (s.key == nullptr) used_.push_back(size_t(&s - slots_.data()));
    s = {key, value};
  }
  void clear() {
    for (size_t i : used_) slots_[i] = {};
    used_.clear();
  }

 private:
  struct Slot {
    vrRecord* key = nullptr;
    V value = nullptr;
  };
  // The key's slot, or the empty one where it would go.
  size_t at(vrRecord* key) const {
    const size_t mask = slots_.size() - 1;
    size_t i = (reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15u >> 20 & mask;
    while (slots_[i].key != nullptr && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }

  std::vector<Slot> slots_;
  std::vector<size_t> used_;
};

// The pairs of one list, collapsed in order. The two lines of a collapsed
// pair stay referenced by the kept blob (and undeleted) until the end, when
// every blob holding them loses them in one pass and they are deleted in the
// order they went; a failure on the way does the same, so that no blob is
// left referencing a deleted record. A merged blob likewise stays listed,
// and named by the fields that named it, until then: meanwhile those fields
// are read through what it was merged into; as in any collapse of these
// stages only its own references, now the kept blob's, can name it, and at
// the end each kept blob's references are renamed in one pass.
class PairCollapse {
 public:
  explicit PairCollapse(std::vector<std::pair<vrRecord*, vrRecord*>> pairs)
      : pairs_(std::move(pairs)),
        state_(pairs_.size(), kLive),
        into_(pairs_.size()),
        fillsEnd_(2 * pairs_.size()) {
    pairOf_.reserve(2 * pairs_.size());
    for (size_t i = 0; i < pairs_.size(); ++i) {
      pairOf_.emplace(pairs_[i].first, i);
      pairOf_.emplace(pairs_[i].second, i);
    }
    waiting_.reserve(pairs_.size());
    merged_.reserve(pairs_.size());
    roots_.reserve(pairs_.size());
    goneSorted_.reserve(2 * pairs_.size());
  }
  ~PairCollapse() { settle(); }
  PairCollapse(const PairCollapse&) = delete;
  PairCollapse& operator=(const PairCollapse&) = delete;

  void run() {
    for (size_t i = 0; i < pairs_.size(); ++i) {
      auto [line, twin] = pairs_[i];
      if (gone(line) || gone(twin) || twinNow(line) != twin) continue;  // changed by an earlier collapse
      if (hasOwner(line)) {
        // Owners are moved by reading the junctions: those must be whole.
        // The twin goes from both its blobs: two when the merge failed.
        settle();
        V_Collapse_fat_link(line);
        const vrLinkRecord* t = vrAsLink(twin);
        V_Remove_topo_references(t->startJunction, twin);
        if (t->endJunction != t->startJunction) V_Remove_topo_references(t->endJunction, twin);
        V_Delete_record(twin);
        continue;
      }
      collapse(i);
    }
    settle();
  }

 private:
  enum State : char { kLive, kWaiting, kSettled };

  bool gone(vrRecord* r) const {
    const auto found = pairOf_.find(r);
    return found != pairOf_.end() && state_[found->second] == kWaiting;
  }

  static bool hasOwner(vrRecord* line) {
    return !vrIsExtended(line) && vrAsLine(line)->own.owners[0] != nullptr;
  }

  // The blob a junction field names now, after the merges not yet renamed.
  vrRecord* current(vrRecord* junction) {
    vrRecord* root = junction;
    while (vrRecord* into = into_.find(root)) root = into;
    while (junction != root) {  // later reads go straight to the root
      vrRecord* next = into_.find(junction);
      into_.set(junction, root);
      junction = next;
    }
    return root;
  }

  static vrRecord* renamed(vrRecord* junction, void* self) {
    return static_cast<PairCollapse*>(self)->current(junction);
  }

  struct Ends {
    vrRecord* start;
    vrRecord* end;
  };

  // A line's blobs now; both null unless it is a tiny free line.
  Ends tinyFreeEnds(vrRecord* r) {
    if (vrType(r) != VR_LINE || r->pixelCount >= 5 || (r->flags & 0x0C00) != 0) return {};
    const vrLinkRecord* l = vrAsLink(r);
    if (l->startJunction == nullptr || l->endJunction == nullptr) return {};
    Ends e{current(l->startJunction), current(l->endJunction)};
    if (e.start == e.end || vrType(e.start) != VR_BLOB || vrType(e.end) != VR_BLOB) return {};
    return e;
  }

  // The one other tiny line joining the line's two blobs, or none, read at
  // the blob of fewer references: each such line ends at both and so is
  // referenced by both.
  vrRecord* twinNow(vrRecord* line) {
    const Ends l = tinyFreeEnds(line);
    if (l.start == nullptr) return nullptr;
    vrRecord* blob = V_Ref_count(l.end) < V_Ref_count(l.start) ? l.end : l.start;
    vrRecord* twin = nullptr;
    const int n = V_Ref_count(blob);
    for (int i = 0; i < n; ++i) {
      vrRecord* r = V_Get_topo_ref(blob, i);
      if (r == nullptr || r == line || r == twin || gone(r)) continue;
      const Ends t = tinyFreeEnds(r);
      if (t.start == nullptr) continue;
      if (!((t.start == l.start && t.end == l.end) || (t.start == l.end && t.end == l.start)))
        continue;
      if (twin != nullptr) return nullptr;
      twin = r;
    }
    return twin;
  }

  // As collapsing the line and removing its twin, the references of both
  // left waiting in the blobs.
  void collapse(size_t i) {
    vrRecord* line = pairs_[i].first;
    vrLinkRecord* l = vrAsLink(line);
    vrRecord* kept = current(l->startJunction);
    vrRecord* merged = current(l->endJunction);
    holding_.insert(kept);
    holding_.insert(merged);
    state_[i] = kWaiting;
    waiting_.push_back(i);
    vrJunction* start = vrAsJunction(kept);
    start->pixelCount = vrAddPixels(start->pixelCount, uint64_t(l->width) * l->pixelCount);
    vrFillEnds ends{fillsEnd_.find(kept), fillsEnd_.find(merged)};
    if (!vrMergeBlobsKeepingNames(kept, merged, &ends)) return;
    fillsEnd_.set(kept, ends.a);
    holding_.erase(merged);
    into_.set(merged, kept);
    merged_.push_back(merged);
  }

  void settle() {
    fillsEnd_.clear();
    if (!merged_.empty()) {
      roots_.clear();
      for (vrRecord* blob : merged_) roots_.push_back(current(blob));
      std::sort(roots_.begin(), roots_.end(), std::less<vrRecord*>());
      roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
      for (vrRecord* root : roots_) vrRenameJunctions(root, renamed, this);
      for (vrRecord* blob : merged_) V_Delete_record(blob);
      merged_.clear();
      into_.clear();
    }
    if (waiting_.empty()) return;
    goneSorted_.clear();
    for (size_t i : waiting_) {
      goneSorted_.push_back(pairs_[i].first);
      goneSorted_.push_back(pairs_[i].second);
    }
    std::sort(goneSorted_.begin(), goneSorted_.end(), std::less<vrRecord*>());
    for (vrRecord* blob : holding_)
      vrRemoveTopoRefsIn(blob, goneSorted_.data(), int(goneSorted_.size()));
    holding_.clear();
    for (size_t i : waiting_) {
      state_[i] = kSettled;
      V_Delete_record(pairs_[i].first);
      V_Delete_record(pairs_[i].second);
    }
    waiting_.clear();
  }

  std::vector<std::pair<vrRecord*, vrRecord*>> pairs_;
  std::vector<State> state_;
  std::unordered_map<vrRecord*, size_t> pairOf_;
  std::unordered_set<vrRecord*> holding_;  // blobs that may reference waiting lines
  std::vector<size_t> waiting_;            // pairs collapsed, in order
  std::vector<vrRecord*> goneSorted_;
  BlobTable<vrRecord*> into_;         // merged blob -> blob merged into
  BlobTable<vrFillItem**> fillsEnd_;  // where a kept blob's fill list ends
  std::vector<vrRecord*> merged_;  // in the order merged
  std::vector<vrRecord*> roots_;
};

}  // namespace

// The pair's first line in list order is the one collapsed (it decides which
// blob is kept and the order of the crossing's branches), never the one at
// the lower address.
void Collapse_pinhole_pairs() {
  std::vector<std::pair<vrRecord*, vrRecord*>> twins;
  {
    std::unordered_set<vrRecord*> taken;
    TwinIndex index;
    V_Select_records(uint16_t(1u << VR_LINE), 0);
    while (vrRecord* line = V_Next_record())
      if (vrRecord* twin = index.twinOf(line); twin != nullptr && !taken.contains(line)) {
        twins.push_back({line, twin});
        taken.insert(twin);
      }
    V_End_selection();
  }
  PairCollapse(std::move(twins)).run();
}
