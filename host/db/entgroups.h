// Entity records to and from group-code lists (the entget/entmake form).
//
// The list form: the type name under group 0, points as one Point3d under
// their first code (10, 11 ...), references as ObjectId, angles in RADIANS
// (codes 50-58 and the hatch pattern angle 52 hold radians here; a DXF file
// holds degrees and the file layer converts). The database core adds the
// groups every entity shares (-1, 330, 5, 8, 62, 6, 48, 60, 370 ...) around
// what these functions write and reads them itself; the readers here skip
// every code their kind does not use.
//
// Complex entities travel as sequences, one list per entity, the way the
// platform's list calls hand them out: a 2-D polyline is its POLYLINE header
// (66 = 1), one VERTEX list per vertex, then SEQEND; a block reference with
// attributes is its INSERT (66 = 1), one ATTRIB list each, then SEQEND. The
// writers give each list of the sequence by index; the readers build a record
// from the header and then take each sub-entity list in turn (entmakeseq.h
// assembles the sequence for entmake).
#pragma once

#include "host/db/entitydata.h"
#include "host/db/groups.h"

#include <cstddef>
#include <string>

namespace host {

// Group 0 and the kind's own groups; for complex entities, the header only.
GroupList entityToGroups(const EntityData &data);

// A record from a list whose group 0 names its kind. False, with the reason
// in *why and *out untouched, when the type is unknown or is a sub-entity
// (VERTEX, ATTRIB, SEQEND), when a required group is missing, a value has the
// wrong kind, or a count contradicts the list.
bool groupsToEntity(const GroupList &list, EntityData *out, std::string *why);

// Sub-entities of a complex entity: vertices of a 2-D polyline, attributes of
// a block reference (none for other kinds). The lists are indexed 0 ..
// count-1, and index count is the SEQEND list; count is 0 (and no SEQEND) for
// an entity without sub-entities.
std::size_t subEntityCount(const EntityData &data);
GroupList subEntityToGroups(const EntityData &data, std::size_t index);

// Whether a header list says sub-entities follow (group 66 non-zero) and
// which type they have ("VERTEX", "ATTRIB"); null when none follow.
const char *subEntityTypeExpected(const GroupList &header);

// Adds one sub-entity list (a VERTEX to a 2-D polyline, an ATTRIB to a block
// reference) to a record read from its header. False with the reason when
// the list is not of the kind the record takes or is refused.
bool appendSubEntity(EntityData &data, const GroupList &list, std::string *why);

} // namespace host
