// Explode of polylines and block references into simpler entity records.
//
// A 2-D or light polyline becomes one line per straight segment and one arc
// per bulged segment (the closing segment included, zero-length segments
// left out); widths are dropped, as the platform's explode drops them. Arcs
// keep the polyline's normal and elevation; lines are in world coordinates.
// A 3-D polyline becomes lines. Of a spline- or curve-fitted polyline the
// fitted vertices are used, the frame (control) vertices left out.
//
// A block reference becomes its block's entities mapped by the reference's
// transform (blockTransform in extents.h); the database core hands in the
// block's entity records and base point, so explode never opens anything.
// The reference's attributes are dropped and the block's attribute
// definitions come out, as on the platform. An array reference (more than one
// column or row) is refused, and so is a map an entity cannot take
// (transform.h): nothing is returned then.
#pragma once

#include "host/db/entitydata.h"

#include <string>
#include <vector>

namespace host {

// False with the reason when the record is not a polyline.
bool explodePolyline(const EntityData &polyline, std::vector<EntityData> *out, std::string *why);

bool explodeBlockReference(const BlockReferenceData &ref, Point3d blockBase,
                           const std::vector<EntityData> &blockEntities,
                           std::vector<EntityData> *out, std::string *why);

} // namespace host
