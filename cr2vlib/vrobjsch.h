// Selection by size: the grabbed objects a conversion drops as noise, sets
// apart as small objects, or vectorizes as the page's drawing.
#pragma once

#include <cstdint>

#include "cr2vlib/vrobjgb.h"
#include "cr2vlib/vrparam.h"

struct vrObjectSelection {
  int32_t firstColumn, lastColumn, firstRow, lastRow;
  double dpi;
  VrObjectSet* large;  // the input set, without noise and small objects
  VrObjectSet* small;  // same extents; its objects and keep lists
};

vrObjectSelection* vrSelectObjectsBySize(VrObjectSet* set, const vrRecogParam* param);
// Releases the record only: both sets stay with their new owners.
void vrFreeObjectSelection(vrObjectSelection* selection);
