// Growing, shrinking and freeing a point list. Both sides of the library
// keep lists of this layout, each with its own memory, so the few steps are
// here for both to compile in rather than crossing the boundary.
#pragma once

#include <cstdlib>

#include "dialogs/warp/warpdlg.h"

// 1 when appended, 0 when memory ran out (the list unchanged).
inline int WarpPointArrayAppend(WarpPointArray *array, WarpPoint2d p) {
  if (array->logical == array->physical) {
    const std::int32_t room = array->physical + (array->grow > 0 ? array->grow : 8);
    auto *data = static_cast<WarpPoint2d *>(std::realloc(array->data, sizeof(WarpPoint2d) * room));
    if (data == nullptr) return 0;
    array->data = data;
    array->physical = room;
  }
  array->data[array->logical++] = p;
  return 1;
}

// Removes entry index; an index outside the list does nothing.
inline void WarpPointArrayRemove(WarpPointArray *array, int index) {
  if (index < 0 || index >= array->logical) return;
  for (int i = index; i + 1 < array->logical; ++i) array->data[i] = array->data[i + 1];
  --array->logical;
}

inline void WarpPointArrayFree(WarpPointArray *array) {
  std::free(array->data);
  array->data = nullptr;
  array->physical = array->logical = 0;
}
