// The reference index of big junctions: one record of positions per
// junction, read on first use.
#include "cr2vlib/juncrefs.h"

#include <utility>

#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

vrRefPositions* jpRefIndex::of(vrRecord* junction) {
  if (V_Ref_count(junction) < smallest_) return nullptr;
  auto found = junctions_.find(junction);
  if (found != junctions_.end()) return &found->second;
  vrRefPositions p;
  if (!p.read(junction)) return nullptr;  // a broken chain: read as before
  return &junctions_.emplace(junction, std::move(p)).first->second;
}

int jpRefIndex::replaceFirst(vrRecord* junction, vrRecord* from, vrRecord* to) {
  vrRefPositions* p = of(junction);
  return p != nullptr ? p->replaceFirst(from, to) : V_Replace_topo_references(junction, from, to);
}

bool jpRefIndex::holds(vrRecord* junction, vrRecord* record) {
  vrRefPositions* p = of(junction);
  if (p == nullptr) return V_Junction_references_record(junction, record) != 0;
  return p->first.contains(record);
}
