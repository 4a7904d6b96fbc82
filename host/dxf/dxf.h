// Reading and writing a whole drawing database as an ASCII DXF file (2000
// format, AC1015, or later when read).
//
// A read fills a fresh database and hands it over only when the whole file
// was read, so a failed open leaves the caller's drawing untouched. Handles
// of the file become object ids after the whole file is read; a reference
// the drawing cannot do without (an image's definition, an entity's block, a
// duplicated handle) refuses the file. Entities and objects the database does
// not model are left out with a warning naming the file, line and type.
//
// A save writes beside the target and renames over it: a failure leaves the
// old file as it was.
//
// Errors read "FILE:LINE: reason" (or "FILE: reason" when no line is to blame).
#pragma once

#include "host/db/database.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

struct ReadResult {
  std::unique_ptr<Database> db; // null when the file was refused
  std::string error;
  std::vector<std::string> warnings;
};

// Reads `data` as the contents of a file called `name` (used in messages).
ReadResult readDxf(std::string_view data, const std::string &name);
// Reads the file at path; files larger than maxBytes are refused unread.
ReadResult readDxfFile(const std::string &path, size_t maxBytes = size_t(1) << 31);

// The file text of a database; false with *error when it cannot be written
// (a value that is not a finite number). Objects are read without opening them,
// so a save sends no notifications.
// Objects of kinds the file cannot hold (a module's own classes) are left
// out, and so are images whose definition is erased.
bool writeDxf(const Database &db, std::string *out, std::string *error);
// Writes the file beside path and renames it over path.
bool saveDxfFile(const Database &db, const std::string &path, std::string *error);

} // namespace host::dxf
