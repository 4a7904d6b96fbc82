// An index of the reference positions of big junctions by record, for the
// pass that puts the pieces of split lines in their lines' place: each
// replacement finds the first reference to the line directly instead of
// reading the junction from its first reference, which made a page-wide blob
// cost its size once per piece. It stays true while every change to the
// junctions it has read goes through it and none gains or loses a reference.
#pragma once

#include <unordered_map>

#include "cr2vlib/refpositions.h"
#include "cr2vlib/vrrecord.h"

class jpRefIndex {
 public:
  // Junctions of fewer references than `smallest` are read directly.
  explicit jpRefIndex(int smallest = 64) : smallest_(smallest) {}

  // As V_Replace_topo_references: the first reference to `from` becomes
  // `to`; 1 when there was one, else 0.
  int replaceFirst(vrRecord* junction, vrRecord* from, vrRecord* to);
  // As V_Junction_references_record.
  bool holds(vrRecord* junction, vrRecord* record);

 private:
  // Null for a junction read directly; indexes the junction on first use.
  vrRefPositions* of(vrRecord* junction);

  int smallest_;
  std::unordered_map<vrRecord*, vrRefPositions> junctions_;
};
