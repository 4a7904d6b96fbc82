// Chains that stop at both ends of one band of ink another chain has taken:
// where a curve runs along another for a stretch, their strokes merge into
// one band, and the ends alone cannot tell which arm continues which. A
// chain that the band would close straight at both ends gets a copy of it,
// so both drawn curves stay whole.
#include <algorithm>
#include <vector>

#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstruct.h"

namespace {

bool isBlob(vrRecord* j) { return j != nullptr && vrType(j) == VR_BLOB; }

// A line taken by another chain (owned or in another polyline) that runs
// between the chain's two end junctions and continues it straight at both;
// bandAtEnd tells whether its start lies at the chain's end.
vrRecord* sharedBand(vrRecord* polyline, int* bandAtEnd) {
  vrRecord* s = End_junction(polyline, 1);
  vrRecord* e = End_junction(polyline, 0);
  if (!isBlob(s) || !isBlob(e) || s == e) return nullptr;
  const int n = V_Ref_count(e);
  for (int i = 0; i < n; ++i) {
    vrRecord* r = V_Get_topo_ref(e, i);
    if (r == nullptr || vrType(r) != VR_LINE || vrIsExtended(r)) continue;
    const int atStart = End_junction(r, 1) == e ? 1 : 0;
    if (End_junction(r, atStart) != e || End_junction(r, !atStart) != s) continue;
    vrRecord* taker = Polyline_of(r);
    if (taker == polyline || (taker == nullptr && (r->flags & VR_FLAG_MERGE_MARKS) == 0)) continue;
    if (Direction_difference(polyline, 0, r, atStart) <= VR_ANGLE_150 ||
        Direction_difference(polyline, 1, r, !atStart) <= VR_ANGLE_150)
      continue;
    *bandAtEnd = atStart;
    return r;
  }
  return nullptr;
}

}  // namespace

int Close_chains_on_shared_bands() {
  // Polylines, and curves no chain took.
  std::vector<vrRecord*> open;
  V_Select_records(uint16_t((1u << VR_POLYLINE) | (1u << VR_CURVE)), 0);
  while (vrRecord* p = V_Next_record())
    if (vrType(p) == VR_POLYLINE ||
        (Polyline_of(p) == nullptr && (p->flags & VR_FLAG_MERGE_MARKS) == 0))
      open.push_back(p);
  V_End_selection();
  int closed = 0;
  for (vrRecord* p : open) {
    int atEnd = 0;
    vrRecord* band = sharedBand(p, &atEnd);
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
