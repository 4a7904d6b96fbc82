// Symbol-table access of the database and the contents of a fresh drawing.
#include "host/db/block.h"
#include "host/db/dbinternal.h"
#include "host/db/dictionary.h"
#include "host/db/names.h"
#include "host/db/symtab.h"

namespace host {

// Finds symbol-table records by name, adds new ones, and fills an empty database with its tables
// and first records. Lookups peek at a table without opening it, while addRecord opens it for
// write inside an undo group. createDefaults adds its records through addRecord, so the tables
// have to exist before the first of them.
Es Database::getRecord(TableKind kind, const std::string &name, ObjectId *out) const {
  // A table id that leads to no object, or to one of another class, makes this null, and the
  // lookup then ends as KeyNotFound.
  auto *table = dynamic_cast<const SymbolTable *>(peek(tableId(kind)));
  ObjectId id = table ? table->find(name) : ObjectId{};
  if (id.isNull()) return Es::KeyNotFound;
  if (out) *out = id;
  return Es::Ok;
}

bool Database::hasRecord(TableKind kind, const std::string &name) const {
  return getRecord(kind, name, nullptr) == Es::Ok;
}

Es Database::blockId(const std::string &name, ObjectId *out) const { return getRecord(TableKind::Block, name, out); }

// The record class each table takes.
static bool fitsTable(TableKind kind, const DbObject &rec) {
  // Each cast gives null for a record of another class, and that pointer becomes the bool result.
  switch (kind) {
  case TableKind::Block: return dynamic_cast<const BlockRecord *>(&rec);
  case TableKind::Layer: return dynamic_cast<const LayerRecord *>(&rec);
  case TableKind::Linetype: return dynamic_cast<const LinetypeRecord *>(&rec);
  case TableKind::Style: return dynamic_cast<const TextStyleRecord *>(&rec);
  case TableKind::Ucs: return dynamic_cast<const UcsRecord *>(&rec);
  case TableKind::DimStyle: return dynamic_cast<const DimStyleRecord *>(&rec);
  case TableKind::AppId: return dynamic_cast<const AppIdRecord *>(&rec);
  case TableKind::Vport: return dynamic_cast<const ViewportRecord *>(&rec);
  }
  return false;
}

Es Database::addRecord(TableKind kind, std::unique_ptr<DbObject> record, ObjectId *out) {
  // The null test comes first because fitsTable dereferences the record, and fitsTable is what
  // makes the static_cast below valid.
  if (!record || record->db_ || !fitsTable(kind, *record)) return Es::InvalidInput;
  auto &rec = static_cast<SymbolRecord &>(*record);
  if (rec.name().empty()) return Es::InvalidInput;
  if (hasRecord(kind, rec.name())) return Es::DuplicateKey;
  beginUndoGroup();
  Es es = Es::Ok;
  {
    // The inner block closes the table before endUndoGroup compares objects with their copies.
    auto table = open<SymbolTable>(tableId(kind), OpenMode::ForWrite);
    ObjectId id;
    if (!table) es = table.status();
    else if ((es = addObject(std::move(record), table->id(), &id)) == Es::Ok) {
      // Listed only once addObject has succeeded, so a refused record leaves no id in the table.
      table->records_.push_back(id);
      if (out) *out = id;
    }
  }
  endUndoGroup();
  return es;
}

void Database::createDefaults() {
  bool recording = undoRecording_;
  // With recording off, currentUndo gives null and endUndoGroup drops its record, so the default
  // contents leave no step to undo. The earlier setting, not simply true, comes back at the end.
  undoRecording_ = false;
  for (TableKind kind : {TableKind::Block, TableKind::Layer, TableKind::Linetype, TableKind::Style, TableKind::Ucs,
                         TableKind::DimStyle, TableKind::AppId, TableKind::Vport})
    addObject(std::make_unique<SymbolTable>(kind), {}, &tables_[int(kind)]);
  addRecord(TableKind::Block, std::make_unique<BlockRecord>("*Model_Space"), &modelSpace_);
  addRecord(TableKind::Block, std::make_unique<BlockRecord>("*Paper_Space"), &paperSpace_);
  for (const char *name : {"ByBlock", "ByLayer", "Continuous"}) {
    auto lt = std::make_unique<LinetypeRecord>(name);
    lt->description = sameName(name, "Continuous") ? "Solid line" : "";
    addRecord(TableKind::Linetype, std::move(lt));
  }
  addRecord(TableKind::Layer, std::make_unique<LayerRecord>("0"));
  addRecord(TableKind::Style, std::make_unique<TextStyleRecord>("Standard"));
  addRecord(TableKind::DimStyle, std::make_unique<DimStyleRecord>("Standard"));
  addRecord(TableKind::AppId, std::make_unique<AppIdRecord>("ACAD"));
  auto vport = std::make_unique<ViewportRecord>("*Active");
  // The view comes from the system variables, so sysvars_ has to be set up before this runs.
  vport->center = sysvars_->getPoint("VIEWCTR");
  vport->height = sysvars_->getReal("VIEWSIZE");
  vport->aspect = 420.0 / 297.0;
  addRecord(TableKind::Vport, std::move(vport));
  addObject(std::make_unique<Dictionary>(), {}, &nod_);
  ObjectId groups;
  namedDictionary("ACAD_GROUP", &groups, true);
  undoRecording_ = recording;
}

} // namespace host
