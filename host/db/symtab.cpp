// Symbol tables and records: lookup by name, renaming, state comparison.
#include "host/db/symtab.h"

#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/names.h"

namespace host {

// Looks records up by name, guards renames against clashes and decides whether two objects hold
// equal state. A table stores only record ids, so a lookup resolves each id through the database
// and compares names one by one; setName uses that lookup on the owning table. Each sameState
// casts first, then asks its base class, then compares its own fields, so a field added to a
// record needs adding there too.
const char *SymbolTable::kindName() const {
  switch (kind_) {
  case TableKind::Block: return "BLOCK_RECORD_TABLE";
  case TableKind::Layer: return "LAYER_TABLE";
  case TableKind::Linetype: return "LTYPE_TABLE";
  case TableKind::Style: return "STYLE_TABLE";
  case TableKind::Ucs: return "UCS_TABLE";
  case TableKind::DimStyle: return "DIMSTYLE_TABLE";
  case TableKind::AppId: return "APPID_TABLE";
  case TableKind::Vport: return "VPORT_TABLE";
  }
  return "TABLE";
}

bool SymbolTable::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const SymbolTable *>(&other);
  // Compares the ids in order, not the records behind them: renaming a layer leaves its table's
  // state equal.
  return o && DbObject::sameState(other) && kind_ == o->kind_ && records_ == o->records_;
}

ObjectId SymbolTable::find(const std::string &name) const {
  Database *db = database();
  if (!db) return {};
  for (ObjectId id : records_) {
    auto *rec = dynamic_cast<const SymbolRecord *>(db->peek(id));
    // Skipping erased records frees their names for new ones, although their ids stay in the list.
    if (rec && !rec->isErased() && sameName(rec->name(), name)) return id;
  }
  return {};
}

bool SymbolRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const SymbolRecord *>(&other);
  return o && DbObject::sameState(other) && name_ == o->name_;
}

Es SymbolRecord::setName(const std::string &name) {
  // The checks all come before the assignment, so a refused rename leaves the old name in place.
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (name.empty()) return Es::InvalidInput;
  if (Database *db = database()) {
    auto *table = dynamic_cast<const SymbolTable *>(db->peek(ownerId()));
    ObjectId clash = table ? table->find(name) : ObjectId{};
    // Finding the record itself is no clash, so "Walls" can become "WALLS". Without a database or
    // an owning table there is nothing to compare with and the name is accepted.
    if (!clash.isNull() && clash != id()) return Es::DuplicateKey;
  }
  name_ = name;
  return Es::Ok;
}

bool LayerRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const LayerRecord *>(&other);
  return o && SymbolRecord::sameState(other) && color == o->color && linetype == o->linetype && off == o->off &&
         frozen == o->frozen && locked == o->locked && plottable == o->plottable && lineWeight == o->lineWeight;
}

double LinetypeRecord::patternLength() const {
  double sum = 0;
  // Gaps are stored negative, so a plain sum would cancel: 12, -6, 0, -6 gives 24, not 0.
  for (const LinetypeElement &e : pattern) sum += e.length < 0 ? -e.length : e.length;
  return sum;
}

bool LinetypeRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const LinetypeRecord *>(&other);
  return o && SymbolRecord::sameState(other) && description == o->description && pattern == o->pattern;
}

bool TextStyleRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const TextStyleRecord *>(&other);
  // The reals are compared exactly, without a tolerance.
  return o && SymbolRecord::sameState(other) && fontFile == o->fontFile && bigFontFile == o->bigFontFile &&
         height == o->height && widthFactor == o->widthFactor && obliqueAngle == o->obliqueAngle &&
         isShapeFile == o->isShapeFile && vertical == o->vertical && generation == o->generation &&
         lastHeight == o->lastHeight;
}

bool UcsRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const UcsRecord *>(&other);
  return o && SymbolRecord::sameState(other) && origin == o->origin && xAxis == o->xAxis && yAxis == o->yAxis;
}

bool DimStyleRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const DimStyleRecord *>(&other);
  return o && SymbolRecord::sameState(other) && textHeight == o->textHeight && arrowSize == o->arrowSize &&
         gap == o->gap &&
         scale == o->scale && textStyle == o->textStyle;
}

bool AppIdRecord::sameState(const DbObject &other) const {
  // There are no fields of its own to compare; the cast keeps a record of another type with the
  // same name from counting as equal.
  return dynamic_cast<const AppIdRecord *>(&other) && SymbolRecord::sameState(other);
}

bool ViewportRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const ViewportRecord *>(&other);
  return o && SymbolRecord::sameState(other) && center == o->center && height == o->height && aspect == o->aspect;
}

bool BlockRecord::isLayout() const {
  // "*Paper_Space" is 12 characters long and is matched as a prefix, so "*Paper_Space0" counts as
  // a layout too, while "*Model_Space" must match in full.
  return sameName(name(), "*Model_Space") || (name().size() >= 12 && sameName(name().substr(0, 12), "*Paper_Space"));
}

bool BlockRecord::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const BlockRecord *>(&other);
  return o && SymbolRecord::sameState(other) && origin == o->origin && description == o->description &&
         entities_ == o->entities_;
}

} // namespace host
