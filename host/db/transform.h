// transformBy for entity records: an affine map of the drawing applied to one
// entity.
//
// Every kind takes similarity maps (moves, turns, uniform scales, mirrors).
// Under other affine maps (non-uniform scale, shear):
// - points, lines, rays, construction lines, splines, solids, traces,
//   leaders, 3-D polylines, dimensions' points and images map exactly;
// - ellipses map to the ellipse the map makes (new axes and parameters);
// - arcs and circles BECOME ELLIPSES, so that a block reference scaled
//   unevenly explodes to what it shows;
// - 2-D and light polylines and hatches map when they have no bulges, widths
//   or curved edges, and are refused otherwise;
// - texts, multiline texts, attributes, shapes, tolerance frames and block
//   references are refused.
// Mirrors keep what is read the same way as before: a mirrored text or
// attribute is drawn backwards (generation flag 2), a mirrored block
// reference gets a negative x scale, arcs and bulges swap their direction.
// A hatch with curved edges takes no mirror. A refused map leaves the record
// as it was. A dimension's points move but its block is not redrawn.
#pragma once

#include "host/db/entitydata.h"

#include <string>

namespace host {

// False with the reason when the map cannot be applied; singular maps are
// always refused.
bool transformEntity(EntityData &data, const Matrix3d &map, std::string *why);

} // namespace host
