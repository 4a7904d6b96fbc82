// The lines of a patterned hatch, as an explode gives them: each line family
// of the pattern laid over the boundary and cut at the boundary's edges by
// the even-odd rule. User-defined patterns (an angle and a spacing, crossed
// when doubled) and a few predefined continuous patterns are known; solid
// fills and other patterns are refused with the reason.
#pragma once

#include <string>
#include <vector>

#include "host/db/entitydata.h"

namespace host {

// Families are laid with imperial spacings when metric is false, else ISO.
// A pattern that would give more than maxLines lines is refused.
bool hatchPatternLines(const HatchData &hatch, bool metric, std::vector<EntityData> *out, std::string *why,
                       std::size_t maxLines = 1000000);

} // namespace host
