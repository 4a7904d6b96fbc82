// Sorting of doubly linked record lists (any record whose first two fields
// are prev and next) by a per-node key or by a comparator on the nodes, the
// list relinked in the sorted order. Junction processing orders the pieces of
// a cut line along the line with it.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

struct vrSortItem {
  vrRecord* node;
  int64_t key;  // comparators read the low 32 bits as a signed value
};

using vrSortKeyFunc = int64_t (*)(vrRecord* node);
using vrSortItemCompare = int (*)(const vrSortItem* a, const vrSortItem* b);
using vrSortNodeCompare = int (*)(vrRecord* const* a, vrRecord* const* b);

// Both give the first node of the sorted list, null for an empty list. Lists
// longer than the module's scratch area (128 items, 256 nodes) take an area
// from the object memory; when that fails the lack of memory is reported and,
// should the handler return, the list is left as it was.
vrRecord* Sort_list_by_key(vrRecord* first, vrSortKeyFunc key, vrSortItemCompare compare);
vrRecord* Sort_list(vrRecord* first, vrSortNodeCompare compare);

int Compare_key_ascending(const vrSortItem* a, const vrSortItem* b);
int Compare_key_descending(const vrSortItem* a, const vrSortItem* b);
