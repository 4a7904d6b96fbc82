// The group-code calls on entities: get, make, modify, delete, next, last.
// Lists carry -1 (the entity), 0 (kind), 330 (owner block), 8 (layer), 6,
// 62, 48, 370, 60 (common properties), the kind's own codes, and -3 followed
// by 1001 application groups for extended data.
#pragma once

#include "host/db/database.h"
#include "host/db/groups.h"

namespace host {

// The entity's list; UnknownId for an unknown id, WasErased for an erased
// one, WrongKind when the id names a non-entity.
Es entGet(Database &db, ObjectId id, GroupList *out);
// Makes an entity from a list and appends it to its owner block (330, model
// space when absent). Refused: unknown kind, a required group missing, an
// owner that is not a block, a linetype that does not exist. A layer that
// does not exist is created.
Es entMake(Database &db, const GroupList &list, ObjectId *out = nullptr);
// Changes the entity named by -1 to what the list says. Refused for an
// erased entity or a change of kind.
Es entMod(Database &db, const GroupList &list);
// Erases the entity, or un-erases it when it is erased.
Es entDel(Database &db, ObjectId id);
// The next entity of the drawing after `after` (the first when null), through
// model space then paper space, erased ones skipped; null at the end.
// After an entity of another block: the next entity of that block's list.
ObjectId entNext(const Database &db, ObjectId after = {});
ObjectId entLast(const Database &db);

} // namespace host
