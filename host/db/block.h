// Block records: model space, paper space and user blocks.
// A block record is a table record that owns an ordered list of entities;
// block references point at it. The database refuses an append that would
// make a block contain a reference to itself, directly or through others.
#pragma once

#include "host/db/symtab.h"

namespace host {

class BlockRecord : public SymbolRecord {
public:
  explicit BlockRecord(std::string name) : SymbolRecord(std::move(name)) {}
  HOST_DB_RECORD(BlockRecord, "BLOCK_RECORD")

  Point3d origin; // base point
  std::string description;
  bool isLayout() const; // "*Model_Space" or "*Paper_Space..."
  bool isAnonymous() const { return !name().empty() && name()[0] == '*' && !isLayout(); }

  // Entities in drawing order of appending, erased ones included.
  const std::vector<ObjectId> &entities() const { return entities_; }

private:
  friend class Database;
  std::vector<ObjectId> entities_;
};

} // namespace host
