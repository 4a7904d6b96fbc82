// Type names of the entity kinds, in the order of the variant's alternatives.
#include "host/db/entitydata.h"

namespace host {

namespace {
constexpr const char *kTypeNames[] = {
    "POINT", "LINE",  "RAY",      "XLINE",      "ARC",    "CIRCLE",   "ELLIPSE",  "SPLINE",
    "SOLID", "TRACE", "TEXT",     "MTEXT",      "ATTDEF", "ATTRIB",   "INSERT",   "POLYLINE",
    "LWPOLYLINE", "HATCH", "LEADER", "SHAPE", "TOLERANCE", "DIMENSION", "IMAGE"};
static_assert(std::size(kTypeNames) == std::variant_size_v<EntityVariant>);
} // namespace

const char *entityTypeName(const EntityData &data) { return kTypeNames[data.index()]; }

} // namespace host
