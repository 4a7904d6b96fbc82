// Dispatch of the group-code mapping by kind, and the sub-entity lists of
// complex entities.
#include "host/db/entgroups.h"

#include "host/db/kindgroups.h"

#include <strings.h>

namespace host {
namespace {

// Converts entity records to group-code lists and back, including the vertex and attribute lists
// that follow a polyline or block reference. Reading matches group 0 against a table whose rows
// point to instances of this template, which fill a local record and hand it over only on success.
// For a sequence, subEntityTypeExpected tells from the header what follows, and appendSubEntity
// adds one list at a time. Writing goes the other way, with subEntityToGroups giving each list by
// index. Refused input gives false and a reason.
template <class T> bool readAs(GroupReader &in, EntityData *out) {
  T d;
  if (!kindgroups::read(in, d)) return false;
  *out = std::move(d);
  return true;
}

// Pairs a type name with its reader; readAs gives the readers of all kinds one signature, so they
// fit in one table.
struct Kind {
  const char *name;
  bool (*read)(GroupReader &, EntityData *);
};

// Searched by groupsToEntity. VERTEX and ATTRIB have no row, because they are read only through
// appendSubEntity.
constexpr Kind kKinds[] = {
    {"POINT", readAs<PointData>},
    {"LINE", readAs<LineData>},
    {"RAY", readAs<RayData>},
    {"XLINE", readAs<XlineData>},
    {"ARC", readAs<ArcData>},
    {"CIRCLE", readAs<CircleData>},
    {"ELLIPSE", readAs<EllipseData>},
    {"SPLINE", readAs<SplineData>},
    {"SOLID", readAs<SolidData>},
    {"TRACE", readAs<TraceData>},
    {"TEXT", readAs<TextData>},
    {"MTEXT", readAs<MTextData>},
    {"ATTDEF", readAs<AttributeDefinitionData>},
    {"INSERT", readAs<BlockReferenceData>},
    {"POLYLINE", readAs<Polyline2dData>},
    {"LWPOLYLINE", readAs<LwPolylineData>},
    {"HATCH", readAs<HatchData>},
    {"LEADER", readAs<LeaderData>},
    {"SHAPE", readAs<ShapeData>},
    {"TOLERANCE", readAs<ToleranceData>},
    {"DIMENSION", readAs<DimensionData>},
    {"IMAGE", readAs<ImageData>},
};

// Returns false so that a caller can set the reason and fail in one statement; a null why is
// accepted.
bool refuse(std::string *why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// Every normal (210) a list gives must have a direction.
bool normalUsable(const GroupList &list) {
  for (const Group &g : list)
    if (g.code == 210)
      if (const auto *p = std::get_if<Point3d>(&g.value))
        if (!((*p - Point3d{}).length() > 0)) return false;
  return true;
}

} // namespace

GroupList entityToGroups(const EntityData &data) {
  GroupList out{{0, entityTypeName(data)}};
  std::visit([&](const auto &d) { kindgroups::write(d, out); }, data);
  return out;
}

bool groupsToEntity(const GroupList &list, EntityData *out, std::string *why) {
  const Group *type = findGroup(list, 0);
  if (!type) return refuse(why, "group 0 (entity type) is missing");
  const auto *name = std::get_if<std::string>(&type->value);
  if (!name) return refuse(why, "group 0 (entity type) must hold a string");
  for (const Kind &k : kKinds) {
    // Case does not matter: "line" finds LINE.
    if (strcasecmp(k.name, name->c_str()) != 0) continue;
    GroupReader in(list, k.name);
    // Read into a local so that *out stays untouched when the list is refused.
    EntityData d;
    // Reported through the reader, so this failure takes the same path as the others and the
    // kind's own read is not run.
    if (!normalUsable(list)) in.fail("group 210 (normal) must not be zero");
    if (!in.ok() || !k.read(in, &d)) return refuse(why, in.reason());
    *out = std::move(d);
    return true;
  }
  // These names are known but cannot stand alone, so they get a reason of their own instead of
  // "unknown entity type".
  for (const char *sub : {"VERTEX", "ATTRIB", "SEQEND"})
    if (strcasecmp(sub, name->c_str()) == 0)
      return refuse(why, *name + ": made only after the entity it belongs to");
  return refuse(why, "unknown entity type \"" + *name + "\"");
}

std::size_t subEntityCount(const EntityData &data) {
  if (const auto *p = std::get_if<Polyline2dData>(&data)) return p->vertices.size();
  if (const auto *b = std::get_if<BlockReferenceData>(&data)) return b->attributes.size();
  return 0;
}

GroupList subEntityToGroups(const EntityData &data, std::size_t index) {
  GroupList out;
  if (index >= subEntityCount(data)) {
    // With three vertices, indexes 0 to 2 give vertices, 3 gives SEQEND and 4 an empty list.
    // Requiring index > 0 keeps an entity without sub-entities from getting a SEQEND.
    if (index == subEntityCount(data) && index > 0) out.emplace_back(0, "SEQEND");
    return out;
  }
  if (const auto *p = std::get_if<Polyline2dData>(&data)) {
    kindgroups::writeVertex(p->vertices[index], p->is3d(), out);
  } else if (const auto *b = std::get_if<BlockReferenceData>(&data)) {
    out.emplace_back(0, "ATTRIB");
    kindgroups::write(b->attributes[index], out);
  }
  return out;
}

const char *subEntityTypeExpected(const GroupList &header) {
  const Group *type = findGroup(header, 0);
  const Group *follow = findGroup(header, 66);
  int v = 0;
  // A missing group 66, one that does not read as an integer, and a zero all mean that nothing
  // follows.
  if (!type || !follow || !groupInt(*follow, v) || v == 0) return nullptr;
  const auto *name = std::get_if<std::string>(&type->value);
  if (!name) return nullptr;
  if (strcasecmp(name->c_str(), "POLYLINE") == 0) return "VERTEX";
  if (strcasecmp(name->c_str(), "INSERT") == 0) return "ATTRIB";
  return nullptr;
}

bool appendSubEntity(EntityData &data, const GroupList &list, std::string *why) {
  const Group *type = findGroup(list, 0);
  const auto *name = type ? std::get_if<std::string>(&type->value) : nullptr;
  if (!name) return refuse(why, "group 0 (entity type) is missing");
  if (auto *p = std::get_if<Polyline2dData>(&data)) {
    // SEQEND is refused here too, so the caller has to recognise the end of the sequence itself.
    if (strcasecmp(name->c_str(), "VERTEX") != 0)
      return refuse(why, *name + ": a polyline takes only VERTEX lists before SEQEND");
    GroupReader in(list, "VERTEX");
    Polyline2dVertex v;
    if (!kindgroups::read(in, v)) return refuse(why, in.reason());
    // Whether the polyline is 3-D is asked of the polyline when writing, so the flag is not kept
    // on each vertex.
    v.flags &= ~kVertex3d;
    p->vertices.push_back(v);
    return true;
  }
  if (auto *b = std::get_if<BlockReferenceData>(&data)) {
    if (strcasecmp(name->c_str(), "ATTRIB") != 0)
      return refuse(why, *name + ": a block reference takes only ATTRIB lists before SEQEND");
    GroupReader in(list, "ATTRIB");
    AttributeData a;
    if (!kindgroups::read(in, a)) return refuse(why, in.reason());
    // Reached only after a successful read, so a refused list leaves the record as it was.
    b->attributes.push_back(std::move(a));
    return true;
  }
  return refuse(why, *name + ": the entity takes no sub-entities");
}

} // namespace host
