// The positions of a big junction's references by record: the slot of each
// reference and, per record, its positions in rising order chained through
// `next`. The indexes that spare reading a page-wide blob once per item (the
// split lines' replacements, the polyline joints) keep one per junction.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cr2vlib/vrrecord.h"

struct vrRefPositions {
  std::vector<vrRecord**> slots;
  std::vector<int32_t> next;  // the next position of the same record, -1 after the last
  std::unordered_map<vrRecord*, int32_t> first;

  // Reads the junction whole; false when its chain is broken.
  bool read(vrRecord* junction);
  // Adds position k, past every other, of the record in slot `slot`.
  void append(vrRecord** slot, int32_t k);
  // The first reference to `from` becomes `to`, both chains kept rising: 1
  // when there was one, else 0. Throws std::bad_alloc, having changed
  // nothing, when `to` cannot be filed.
  int replaceFirst(vrRecord* from, vrRecord* to);
};
