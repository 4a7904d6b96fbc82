// Merging of adjacent blobs. Owners deleted during a stage are unlinked at
// once but freed only after the stage has purged them from the records it
// examined, so that no owner slot ever points at freed memory. The list holds
// 1000 owners; an owner past that is taken out of every piece of the root and
// freed on the spot instead of being left behind in slots.
#include "cr2vlib/vrblobmerge.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrfilhol";
constexpr int kListRoom = 1000;
// Marks an unlinked owner waiting in the list; no linked record carries it.
constexpr uint16_t kDropped = 0x0100;
constexpr uint16_t kPieceMask = (1u << VR_LINE) | (1u << VR_FLATARC) | (1u << VR_ARC);
constexpr uint16_t kOwnerMask =
    (1u << VR_JOINED_LINE) | (1u << VR_JOINED_FLATARC) | (1u << VR_JOINED_ARC) |
    (1u << VR_JOINED_CIRCLE);

struct RemovedList {
  vrRecord** owners = nullptr;  // kListRoom entries and the end marker
  int count = 0;
};
RemovedList removed;

vrRecord** slotsOf(vrRecord* r) { return vrAsLine(r)->own.owners; }
bool isLoop(vrRecord* r) { return vrAsLink(r)->startJunction == vrAsLink(r)->endJunction; }

void forgetEverywhere(vrRecord* owner) {
  for (vrRecord* object = V_Get_root()->next; object != nullptr; object = object->next)
    for (int type : {VR_LINE, VR_FLATARC, VR_ARC})
      for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next)
        V_Remove_owner(r, owner);
}

void purgeEverywhere() {
  for (vrRecord* object = V_Get_root()->next; object != nullptr; object = object->next)
    for (int type : {VR_LINE, VR_FLATARC, VR_ARC})
      for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next)
        V_Purge_removed_owners(r);
}

void dropOwner(vrRecord* owner) {
  if (removed.owners == nullptr || removed.count == kListRoom) {
    forgetEverywhere(owner);
    V_Delete_record(owner);
    return;
  }
  vrKeepSelectionValid(owner);
  V_Unlink_record(owner);
  owner->prev = owner->next = nullptr;
  owner->flags |= kDropped;
  removed.owners[removed.count++] = owner;
  removed.owners[removed.count] = nullptr;
}

// Purges the stage's records of its dropped owners, then frees them.
void endStage(uint16_t mask) {
  V_Select_records(mask, 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) V_Purge_removed_owners(r);
  V_End_selection();
  for (int k = 0; k < removed.count; ++k) V_Free_record(removed.owners[k]);
  removed.count = 0;
  removed.owners[0] = nullptr;
}

bool samePoint(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by) { return ax == bx && ay == by; }

void stageFatLinks() {
  V_Select_records(1u << VR_FLATARC, 0);
  for (vrRecord* f = V_Next_record(); f != nullptr; f = V_Next_record()) {
    V_Purge_removed_owners(f);
    if (slotsOf(f)[1] == nullptr) continue;
    V_Drop_duplicate_owners(f);
    bool shared = slotsOf(f)[1] != nullptr;
    if (shared && f->pixelCount != 0 && f->width / f->pixelCount >= 2 && !isLoop(f))
      V_Collapse_fat_link(f);
  }
  V_End_selection();
  endStage(1u << VR_FLATARC);
}

// Per big junction, the end there of the last piece (in reference order)
// that each owner holds. Read once: while the loop stage runs, references,
// piece ends and the pieces of every live owner stay as they were (loops
// leave their junctions only when the stage ends; a dropped owner leaves
// every piece at once and is never asked for).
class NeighbourEnds {
 public:
  using End = std::pair<uint16_t, uint16_t>;

  // Null when the junction is small enough to read directly.
  const std::unordered_map<vrRecord*, End>* of(vrRecord* j) {
    if (V_Ref_count(j) < kIndexedRefs) return nullptr;
    auto [at, added] = junctions_.try_emplace(j);
    if (added) read(j, at->second);
    return &at->second;
  }

 private:
  static constexpr int kIndexedRefs = 64;

  static void read(vrRecord* j, std::unordered_map<vrRecord*, End>& ends) {
    for (int i = 0, n = V_Ref_count(j); i < n; ++i) {
      vrRecord* nb = V_Get_topo_ref(j, i);
      if (nb == nullptr || !vrTypeIn(nb, kPieceMask) || isLoop(nb)) continue;
      const vrCompactEnds& ne = vrAsLink(nb)->ends.c;
      const End end = vrAsLink(nb)->startJunction == j ? End{ne.startX, ne.startY}
                                                       : End{ne.endX, ne.endY};
      if (vrIsExtended(nb)) {
        if (vrAsLine(nb)->own.x.owner != nullptr) ends[vrAsLine(nb)->own.x.owner] = end;
        continue;
      }
      for (vrRecord* o : vrAsLine(nb)->own.owners)
        if (o != nullptr) ends[o] = end;
    }
  }

  std::unordered_map<vrRecord*, std::unordered_map<vrRecord*, End>> junctions_;
};

// The end a neighbour of the loop's junction gives an owner of the loop;
// false when no piece there holds it.
bool neighbourEnd(vrRecord* loop, vrRecord* j, vrRecord* w, NeighbourEnds* index, uint16_t& x,
                  uint16_t& y) {
  if (const auto* ends = index != nullptr ? index->of(j) : nullptr) {
    const auto at = ends->find(w);
    if (at == ends->end()) return false;
    x = at->second.first;
    y = at->second.second;
    return true;
  }
  bool found = false;
  for (int i = 0, n = V_Ref_count(j); i < n; ++i) {
    vrRecord* nb = V_Get_topo_ref(j, i);
    if (nb == nullptr || nb == loop || !vrTypeIn(nb, kPieceMask) || isLoop(nb) ||
        !V_Has_owner(nb, w))
      continue;
    const vrCompactEnds& ne = vrAsLink(nb)->ends.c;
    const bool atStart = vrAsLink(nb)->startJunction == j;
    x = atStart ? ne.startX : ne.endX;
    y = atStart ? ne.startY : ne.endY;
    found = true;
  }
  return found;
}

void adoptNeighbourEnds(vrRecord* loop, NeighbourEnds* index) {
  vrRecord* j = vrAsLink(loop)->startJunction;
  const vrCompactEnds& le = vrAsLink(loop)->ends.c;
  for (vrRecord* w : vrAsLine(loop)->own.owners) {
    if (w == nullptr) break;
    vrCompactEnds& we = vrAsLink(w)->ends.c;
    bool moveStart = samePoint(we.startX, we.startY, le.startX, le.startY) ||
                     samePoint(we.startX, we.startY, le.endX, le.endY);
    bool moveEnd = !moveStart && (samePoint(we.endX, we.endY, le.startX, le.startY) ||
                                  samePoint(we.endX, we.endY, le.endX, le.endY));
    uint16_t x, y;
    if ((!moveStart && !moveEnd) || !neighbourEnd(loop, j, w, index, x, y)) continue;
    if (moveStart)
      we.startX = x, we.startY = y;
    else
      we.endX = x, we.endY = y;
  }
}

// Loops leave their junctions together once the walk is over, one pass per
// junction, then go in the order they were met.
void dropLoops(std::vector<vrRecord*>& loops) {
  std::vector<std::pair<vrRecord*, vrRecord*>> byJunction;
  byJunction.reserve(loops.size());
  for (vrRecord* r : loops) byJunction.emplace_back(vrAsLink(r)->startJunction, r);
  std::sort(byJunction.begin(), byJunction.end());
  std::vector<vrRecord*> sorted(loops.size());
  for (std::size_t a = 0, b; a < byJunction.size(); a = b) {
    for (b = a; b < byJunction.size() && byJunction[b].first == byJunction[a].first; ++b)
      sorted[b - a] = byJunction[b].second;
    vrRemoveTopoRefsIn(byJunction[a].first, sorted.data(), int(b - a));
  }
  for (vrRecord* r : loops) V_Delete_record(r);
  loops.clear();
}

void stageLoops() {
  NeighbourEnds index;
  std::vector<vrRecord*> loops;
  V_Select_records(kPieceMask, 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    V_Purge_removed_owners(r);
    if (isLoop(r) && slotsOf(r)[0] != nullptr) {
      adoptNeighbourEnds(r, &index);
      loops.push_back(r);
    } else if (slotsOf(r)[1] != nullptr) {
      V_Drop_duplicate_owners(r);
    }
  }
  V_End_selection();
  dropLoops(loops);
  endStage(kPieceMask);
}

int primitiveTypeOf(int ownerType) {
  switch (ownerType) {
    case VR_JOINED_LINE:
      return VR_LINE;
    case VR_JOINED_FLATARC:
      return VR_FLATARC;
    case VR_JOINED_ARC:
      return VR_ARC;
    default:
      return VR_CIRCLE;
  }
}

void stageLoopingOwners() {
  V_Select_records(kOwnerMask, 0);
  for (vrRecord* o = V_Next_record(); o != nullptr; o = V_Next_record()) {
    if (!isLoop(o)) continue;
    vrRecord* j = vrAsLink(o)->startJunction;
    bool held = false;
    for (int i = 0, n = V_Ref_count(j); i < n && !held; ++i) {
      vrRecord* r = V_Get_topo_ref(j, i);
      held = r != nullptr && V_Has_owner(r, o);
    }
    if (held) continue;
    V_Set_record_type(o, primitiveTypeOf(vrType(o)));
    V_Add_topo_ref(j, o);
    V_Add_topo_ref(j, o);
  }
  V_End_selection();
}

}  // namespace

void V_Drop_duplicate_owners(vrRecord* record) {
  vrRecord** slots = slotsOf(record);
  const vrCompactEnds& re = vrAsLink(record)->ends.c;
  for (int k = 0; k < 4 && slots[k] != nullptr;) {
    vrRecord* w = slots[k];
    const vrCompactEnds& we = vrAsLink(w)->ends.c;
    bool same = samePoint(we.startX, we.startY, re.startX, re.startY) &&
                samePoint(we.endX, we.endY, re.endX, re.endY);
    bool reversed = samePoint(we.startX, we.startY, re.endX, re.endY) &&
                    samePoint(we.endX, we.endY, re.startX, re.startY);
    if (!same && !reversed) {
      ++k;
      continue;
    }
    V_Remove_owner(record, w);
    dropOwner(w);
    if (slots[0] == nullptr) {
      record->flags = uint16_t(record->flags & ~VR_FLAG_MERGE_MARKS);
      return;
    }
  }
}

void V_Purge_removed_owners(vrRecord* record) {
  if (removed.count == 0) return;
  vrRecord** slots = slotsOf(record);
  for (int k = 0; k < 4 && slots[k] != nullptr;) {
    if (slots[k]->flags & kDropped)
      V_Remove_owner(record, slots[k]);
    else
      ++k;
  }
}

void Merge_adjacent_blobs() {
  removed.owners = static_cast<vrRecord**>(ogmmHeapCalloc(kListRoom + 1, sizeof(vrRecord*)));
  if (removed.owners == nullptr) {
    vrLogError(kSource, 231, VR_LEVEL_FATAL, VR_ERR_NOMEM,
               "Merge_adjacent_blobs - Insufficient memory", nullptr, 0);
    return;
  }
  removed.count = 0;
  // A run ended by a report mid-stage still leaves no slot naming a freed owner.
  struct Release {
    ~Release() {
      if (removed.count > 0) {
        V_End_selection();
        purgeEverywhere();
      }
      for (int k = 0; k < removed.count; ++k) V_Free_record(removed.owners[k]);
      ogmmHeapFree(removed.owners);
      removed = {};
    }
  } release;
  stageFatLinks();
  stageLoops();
  stageLoopingOwners();
}
