// A parsed file into a fresh database: records, blocks, entities, objects,
// then every reference from the file's handles to the database's ids.
#pragma once

#include "host/db/database.h"
#include "host/dxf/parsedfile.h"

#include <memory>
#include <string>
#include <vector>

namespace host::dxf {

// Throws DxfError for what the drawing cannot do without; appends
// "FILE:LINE: ..." warnings for what is left out.
std::unique_ptr<Database> buildDatabase(const ParsedFile &file, const std::string &name,
                                        std::vector<std::string> *warnings);

} // namespace host::dxf
