// What an entity's file form adds to its group list: the subclass markers
// (100) in their places, points the file keeps in two dimensions, and angles,
// which lists hold in radians and files in degrees.
#pragma once

#include "host/db/groups.h"

#include <string_view>

namespace host::dxf {

// Group codes 50 to 58 of entity lists are angles.
inline bool isAngleCode(int code) { return code >= 50 && code <= 58; }

// Whether the point under `code` is written without z; `index` counts the
// groups of that code before this one in the list.
bool isPoint2d(std::string_view type, int code, int index);

// The list (without group 0) in file order with its subclass markers, each
// marker a string group of code 100.
GroupList withSubclassMarkers(std::string_view type, const GroupList &kindGroups);

} // namespace host::dxf
