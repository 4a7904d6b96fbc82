// Group-code lists of symbol table records, for the table search calls and
// for reading a record by its name: blocks (with their first entity under
// -2), layers, linetypes (with their elements), text styles and the rest.
#pragma once

#include <string_view>

#include "host/db/database.h"
#include "host/db/groups.h"

namespace host {

// The table named (BLOCK, LAYER, LTYPE, STYLE, UCS, DIMSTYLE, APPID, VPORT,
// without case); false for another name.
bool tableKindByName(std::string_view table, TableKind *out);
// The record's list; WrongKind when the id names no symbol record.
Es recordGroups(const Database &db, ObjectId record, GroupList *out);
// A dimension style's groups after its -1 (dimstylegroups.cpp): 0, 2, 70,
// 40 scale, 41 arrow size, 140 text height, 147 gap, and 340 its text
// style when that record is there.
class DimStyleRecord;
void dimStyleGroups(const Database &db, const DimStyleRecord &style, GroupList &out);
// The list of the record named in the table named; KeyNotFound for an
// unknown table or name (erased records are skipped).
Es tableSearch(const Database &db, std::string_view table, std::string_view name, GroupList *out);

} // namespace host
