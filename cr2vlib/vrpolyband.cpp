// Chains that stop at both ends of one band of ink another chain has taken:
// where a curve runs along another for a stretch, their strokes merge into
// one band, and the ends alone cannot tell which arm continues which. A
// chain that the band would close straight at both ends gets a copy of it,
// so both drawn curves stay whole.
#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

bool isBlob(vrRecord* j) { return j != nullptr && vrType(j) == VR_BLOB; }

// Whether r, one of e's references, is a line taken by another chain (owned
// or in another polyline) that runs between e and s and continues the
// polyline straight at both; bandAtEnd tells whether its start lies at e.
bool isBand(vrRecord* polyline, vrRecord* r, vrRecord* e, vrRecord* s, int* bandAtEnd) {
  if (r == nullptr || vrType(r) != VR_LINE || vrIsExtended(r)) return false;
  const int atStart = End_junction(r, 1) == e ? 1 : 0;
  if (End_junction(r, atStart) != e || End_junction(r, !atStart) != s) return false;
  vrRecord* taker = Polyline_of(r);
  if (taker == polyline || (taker == nullptr && (r->flags & VR_FLAG_MERGE_MARKS) == 0)) return false;
  if (Direction_difference(polyline, 0, r, atStart) <= VR_ANGLE_150 ||
      Direction_difference(polyline, 1, r, !atStart) <= VR_ANGLE_150)
    return false;
  *bandAtEnd = atStart;
  return true;
}

// The lines each big blob references, by their other end and in reference
// order, so that a polyline ending at a page-wide blob reads only the lines
// to its other end. The pass only adds references (copies of bands) and puts
// crossovers in the place of others, so a blob is read on over what it has
// gained, and an entry whose slot no longer holds its line is passed over.
// A failure to take memory leaves the blob read whole.
class BandIndex {
 public:
  struct Entry {
    vrRecord** slot;
    vrRecord* line;
  };
  using Entries = std::vector<Entry>;

  // Blobs of fewer references than `smallest` are read whole.
  explicit BandIndex(int smallest) : smallest_(smallest) {}

  // The entries of e's lines to s; null when e is read whole.
  const Entries* linesTo(vrRecord* e, vrRecord* s) {
    if (V_Ref_count(e) < smallest_) return nullptr;
    try {
      Blob& b = blobs_[e];
      if (!readOn(e, b)) {
        blobs_.erase(e);
        return nullptr;
      }
      const auto found = b.byFar.find(s);
      return found != b.byFar.end() ? &found->second : &none_;
    } catch (const std::bad_alloc&) {
      blobs_.erase(e);
      return nullptr;
    }
  }

 private:
  struct Blob {
    int count = 0;
    std::unordered_map<vrRecord*, Entries> byFar;
  };

  static bool readOn(vrRecord* e, Blob& b) {
    const int n = V_Ref_count(e);
    if (n < b.count) return false;
    for (int i = b.count; i < n; ++i) {
      vrRecord** slot = vrRefSlot(e, i);
      if (slot == nullptr) return false;
      vrRecord* r = *slot;
      b.count = i + 1;
      if (r == nullptr || vrType(r) != VR_LINE || vrIsExtended(r)) continue;
      const int atStart = End_junction(r, 1) == e ? 1 : 0;
      if (End_junction(r, atStart) != e) continue;
      b.byFar[End_junction(r, !atStart)].push_back({slot, r});
    }
    return true;
  }

  int smallest_;
  std::unordered_map<vrRecord*, Blob> blobs_;
  const Entries none_{};
};

// A band the polyline would close on, read at its end junction.
vrRecord* sharedBand(vrRecord* polyline, BandIndex& index, int* bandAtEnd) {
  vrRecord* s = End_junction(polyline, 1);
  vrRecord* e = End_junction(polyline, 0);
  if (!isBlob(s) || !isBlob(e) || s == e) return nullptr;
  if (const BandIndex::Entries* lines = index.linesTo(e, s)) {
    for (const BandIndex::Entry& k : *lines)
      if (*k.slot == k.line && isBand(polyline, k.line, e, s, bandAtEnd)) return k.line;
    return nullptr;
  }
  const int n = V_Ref_count(e);
  for (int i = 0; i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(e, i);
    if (isBand(polyline, r, e, s, bandAtEnd)) return r;
  }
  return nullptr;
}

}  // namespace

int Close_chains_on_shared_bands(int indexedRefs) {
  // Polylines, and curves no chain took.
  std::vector<vrRecord*> open;
  V_Select_records(uint16_t((1u << VR_POLYLINE) | (1u << VR_CURVE)), 0);
  while (vrRecord* p = V_Next_record())
    if (vrType(p) == VR_POLYLINE ||
        (Polyline_of(p) == nullptr && (p->flags & VR_FLAG_MERGE_MARKS) == 0))
      open.push_back(p);
  V_End_selection();
  int closed = 0;
  BandIndex index(indexedRefs);
  for (vrRecord* p : open) {
    int atEnd = 0;
    vrRecord* band = sharedBand(p, index, &atEnd);
    if (band == nullptr) continue;
    // The copy goes again unless the ring takes it, also when a fatal
    // report ends the run part way.
    struct Copy {
      vrRecord* record;
      bool kept = false;
      ~Copy() {
        if (!kept && record != nullptr) Drop_line_copy(record);
      }
    } copy{Copy_line_at_ends(band, nullptr, 0)};
    if (copy.record == nullptr) return closed;
    copy.record->flags = uint16_t(copy.record->flags & ~VR_FLAG_MERGE_MARKS);
    vrRecord* members[2] = {p, copy.record};
    const uint32_t forward[2] = {1, uint32_t(atEnd)};
    vrPolyChain ring{};
    ring.startNode = ring.endNode = End_junction(p, 1);
    ring.pixelCount =
        uint16_t(std::min<uint32_t>(uint32_t(p->pixelCount) + band->pixelCount, 32767));
    if (Make_compound_chain(members, 2, forward, &ring, 0) == nullptr) return closed;
    copy.kept = true;
    ++closed;
  }
  return closed;
}
