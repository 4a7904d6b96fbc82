// State shared by the parts of a save: the pair writer, the handles of the
// objects being written (an object's handle is its id's value, so a drawing
// saved twice keeps its handles) and the handles made up for what the file
// needs but the database does not hold (block begin and end markers, layouts,
// sub-entities).
#pragma once

#include "host/db/database.h"
#include "host/db/groups.h"
#include "host/dxf/pairwriter.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace host::dxf {

struct WriteContext {
  const Database &db;
  PairWriter &out;
  uint64_t nextHandle = 1;                // for made-up handles
  std::unordered_set<uint64_t> written;   // ids of every object the file holds
  uint64_t modelLayout = 0, paperLayout = 0, layoutDictionary = 0;

  uint64_t newHandle() { return nextHandle++; }
  bool isWritten(ObjectId id) const { return id && written.count(id.value) != 0; }
  // A reference to an object the file does not hold is written as 0.
  uint64_t ref(ObjectId id) const { return isWritten(id) ? id.value : 0; }
};

// The 5, 102 and 330 groups every object opens with.
void writeObjectStart(WriteContext &c, const char *type, uint64_t handle, const DbObject *obj, uint64_t owner);
// Extended data: 1001 and the application's groups.
void writeXdata(WriteContext &c, const DbObject &obj);
// Text in the file's encoding; line breaks become spaces (MTEXT writes its own
// paragraph codes before this).
void writeText(WriteContext &c, int code, const std::string &utf8);
// A group of an object's list by the value type its code carries.
void writeGroup(WriteContext &c, const Group &g, bool point2d);

// Fills c.written: every live object of a kind the file holds.
void collectWritten(WriteContext &c);

// Sections.
void writeHeader(WriteContext &c);
void writeClasses(WriteContext &c);
void writeTables(WriteContext &c);
void writeBlocksAndEntities(WriteContext &c);
void writeObjects(WriteContext &c);

// One entity with its sub-entities, owned by block record `owner`.
void writeEntity(WriteContext &c, const class Entity &e, uint64_t owner, bool paperSpace);

} // namespace host::dxf
