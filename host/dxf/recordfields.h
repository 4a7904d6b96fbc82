// Table records and image objects from their file groups (the writers are in
// tablewriter.cpp and objectwriter.cpp). Angles of records are degrees in the
// file; `radiansPerDegree` converts them.
#pragma once

#include "host/db/database.h"
#include "host/db/imagedef.h"
#include "host/dxf/parsedfile.h"

#include <memory>
#include <string>

namespace host::dxf {

// An empty record of the table's kind.
std::unique_ptr<DbObject> newRecord(TableKind kind, const std::string &name);
// Fields other than references (which are not ids yet).
void fillRecord(DbObject &record, const FileObject &o, double radiansPerDegree);
// References of linetype elements and dimension styles, from groups whose
// handles are already ids.
void fillRecordReferences(DbObject &record, const GroupList &groups);

void fillImageDef(ImageDef &d, const FileObject &o);
void fillRasterVariables(RasterVariables &v, const FileObject &o);

} // namespace host::dxf
