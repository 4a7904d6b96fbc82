// Generated pinhole scenes round a hub blob of hundreds of references, as a
// page of noise leaves them: far blobs joined to the hub and to each other by
// one to four tiny lines either way round (some listed twice, some too long
// or taken into a chain, a few with an owner), some the hub's start, so that collapses cascade and
// a later pair's blobs may have been merged away; the hub and most far blobs
// hold fills of either form, joined in merge order. The reference pass reads
// each pair again at the line's start blob and removes at once, as the pass
// was first written; a scene is described by record numbers to compare.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "cr2vlib/tests/mapgraph.h"
#include "cr2vlib/vrmapjunc.h"
#include "cr2vlib/vrstruct.h"

namespace pinholes {

class Scene {
 public:
  explicit Scene(unsigned seed, int fars = 60) {
    std::mt19937 rng(seed);
    vrRecord* hub = blob(1000, 1000);
    fill(hub, 3, 1280);
    std::vector<vrRecord*> far;
    for (int i = 0; i < fars; ++i) {
      far.push_back(blob(1000 + 3 * i, 1004));
      fill(far.back(), i % 3, i % 2 != 0 ? 768 : 1280);
    }
    for (int i = 0; i < 3 * fars; ++i) line(hub, blob(900, 900 + i), 40);  // plain branches
    for (int i = 0; i < 2 * fars; ++i) {
      vrRecord* a = rng() % 4 != 0 ? hub : far[rng() % far.size()];
      vrRecord* b = far[rng() % far.size()];
      if (a == b) continue;
      const unsigned kind = rng() % 10;
      const int lines = kind < 2 ? 1 : kind < 7 ? 2 : kind < 9 ? 3 : 4;
      for (int k = 0; k < lines; ++k) {
        const bool reversed = rng() % 2 != 0;
        const int pixels = rng() % 12 == 0 ? 5 : 1 + int(rng() % 4);
        vrLine* l = line(reversed ? b : a, reversed ? a : b, pixels);
        if (rng() % 15 == 0) l->flags |= rng() % 2 != 0 ? 0x0400 : 0x0800;
        if (rng() % 20 == 0) l->own.owners[0] = owner();
        if (rng() % 8 == 0) V_Add_topo_ref(a, l);
      }
    }
  }

  // Every blob references only lines still listed, and every line ends at
  // blobs still listed.
  static bool sound() {
    const std::vector<vrRecord*> blobs = vrtest::listOf(V_Get_current_object(), VR_BLOB);
    const std::vector<vrRecord*> lines = vrtest::listOf(V_Get_current_object(), VR_LINE);
    auto listed = [](const std::vector<vrRecord*>& all, vrRecord* r) {
      return std::find(all.begin(), all.end(), r) != all.end();
    };
    for (vrRecord* b : blobs)
      for (int i = 0; i < V_Ref_count(b); ++i)
        if (!listed(lines, V_Get_topo_ref(b, i))) return false;
    for (vrRecord* l : lines)
      if (!listed(blobs, vrAsLink(l)->startJunction) || !listed(blobs, vrAsLink(l)->endJunction))
        return false;
    return true;
  }

  // Blobs with their pixels, references and fills, and lines with their ends.
  std::string seen() const {
    std::string out;
    for (vrRecord* b : vrtest::listOf(V_Get_current_object(), VR_BLOB)) {
      out += "B" + number(b) + "/" + std::to_string(b->pixelCount) + ":";
      for (int i = 0; i < V_Ref_count(b); ++i) out += " " + number(V_Get_topo_ref(b, i));
      for (vrFillItem* f = vrAsJunction(b)->fills; f != nullptr; f = f->next)
        out += " F" + std::to_string(fills_.at(f)) + "/" + std::to_string(f->kind);
      out += "\n";
    }
    for (vrRecord* l : vrtest::listOf(V_Get_current_object(), VR_LINE))
      out += "L" + number(l) + " " + number(vrAsLink(l)->startJunction) + "-" +
             number(vrAsLink(l)->endJunction) + "\n";
    return out;
  }

 private:
  vrRecord* blob(int32_t x, int32_t y) {
    vrRecord* b = vrtest::blobAt(x, y);
    b->pixelCount = 4;
    numbers_[b] = int(numbers_.size());
    return b;
  }
  // Fill items of one kind (a stroke-end dot or a dot), numbered.
  void fill(vrRecord* b, int count, int16_t kind) {
    for (int k = 0; k < count; ++k) {
      vrFillItem* f = V_Create_fill_item(kind, 0);
      f->next = vrAsJunction(b)->fills;
      vrAsJunction(b)->fills = f;
      fills_[f] = int(fills_.size());
    }
  }
  // An owner ending elsewhere, which a collapse leaves as it is.
  vrRecord* owner() {
    vrRecord* o = V_Create_record(VR_JOINED_LINE);
    V_Set_compact_ends(vrAsLine(o), 9000, 9000, 9100, 9000);
    V_Link_record(o);
    numbers_[o] = int(numbers_.size());
    return o;
  }
  vrLine* line(vrRecord* s, vrRecord* e, int pixels) {
    vrLine* l = vrAsLine(V_Create_record(VR_LINE));
    l->startJunction = s;
    l->endJunction = e;
    l->pixelCount = uint16_t(pixels);
    l->width = 10;
    V_Link_record(l);
    V_Add_topo_ref(s, l);
    V_Add_topo_ref(e, l);
    numbers_[l] = int(numbers_.size());
    return l;
  }
  std::string number(vrRecord* r) const {
    const auto found = numbers_.find(r);
    return found != numbers_.end() ? std::to_string(found->second) : "?";
  }

  std::unordered_map<vrRecord*, int> numbers_;
  std::unordered_map<vrFillItem*, int> fills_;
};

inline bool tinyFreeLine(vrRecord* r) {
  if (vrType(r) != VR_LINE || r->pixelCount >= 5 || (r->flags & 0x0C00) != 0) return false;
  const vrLinkRecord* l = vrAsLink(r);
  return l->startJunction != nullptr && l->endJunction != nullptr &&
         l->startJunction != l->endJunction && vrType(l->startJunction) == VR_BLOB &&
         vrType(l->endJunction) == VR_BLOB;
}

// The one other tiny line joining the line's blobs, read at its start blob.
inline vrRecord* twinByWalk(vrRecord* line) {
  if (!tinyFreeLine(line)) return nullptr;
  const vrLinkRecord* l = vrAsLink(line);
  vrRecord* twin = nullptr;
  for (int i = 0; i < V_Ref_count(l->startJunction); ++i) {
    vrRecord* r = V_Get_topo_ref(l->startJunction, i);
    if (r == nullptr || r == line || r == twin || !tinyFreeLine(r)) continue;
    const vrLinkRecord* t = vrAsLink(r);
    const bool same = (t->startJunction == l->startJunction && t->endJunction == l->endJunction) ||
                      (t->startJunction == l->endJunction && t->endJunction == l->startJunction);
    if (!same) continue;
    if (twin != nullptr) return nullptr;
    twin = r;
  }
  return twin;
}

inline void collapseByWalk() {
  std::vector<std::pair<vrRecord*, vrRecord*>> twins;
  std::vector<vrRecord*> taken;
  V_Select_records(uint16_t(1u << VR_LINE), 0);
  while (vrRecord* line = V_Next_record())
    if (vrRecord* twin = twinByWalk(line);
        twin != nullptr && std::find(taken.begin(), taken.end(), line) == taken.end()) {
      twins.push_back({line, twin});
      taken.push_back(twin);
    }
  V_End_selection();
  for (auto [line, twin] : twins) {
    if (twinByWalk(line) != twin) continue;
    V_Collapse_fat_link(line);
    V_Remove_topo_references(vrAsLink(twin)->startJunction, twin);
    V_Delete_record(twin);
  }
}

}  // namespace pinholes
