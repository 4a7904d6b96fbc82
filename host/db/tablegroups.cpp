// Symbol table records as group-code lists.
#include "host/db/tablegroups.h"

#include <cctype>
#include <string>

#include "host/db/block.h"
#include "host/db/entitydata.h"
#include "host/db/symtab.h"

namespace host {

namespace {

// Turns symbol table records into group-code lists. tableSearch maps the table's word to a kind,
// has the database find the record by name and passes its id to recordGroups, which picks the
// groups by the record's type. The list is built locally and moved to the caller's at the end, so
// a failed call leaves the output as it was.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The first entity of the block that is not erased, or null.
ObjectId firstEntity(const Database &db, const BlockRecord &block) {
  for (ObjectId id : block.entities())
    if (const DbObject *obj = db.peek(id); obj && !obj->isErased()) return id;
  return {};
}

void linetypeGroups(const LinetypeRecord &lt, GroupList &out) {
  // Group 73 gives the number of elements before they are listed, so it must agree with the loop
  // below.
  out.insert(out.end(), {{3, lt.description},
                         {72, 65},
                         {73, static_cast<int>(lt.pattern.size())},
                         {40, lt.patternLength()}});
  for (const LinetypeElement &e : lt.pattern) {
    int flags = 0;
    if (e.kind == LinetypeElement::Kind::Text) flags = 2;
    if (e.kind == LinetypeElement::Kind::Shape) flags = 4;
    // Bit 1 is added only to an element with text or a shape: text at an absolute rotation gives 2
    // | 1 = 3, a shape 5, and a plain element stays 0.
    if (flags != 0 && e.absoluteRotation) flags |= 1;
    out.push_back({49, e.length});
    out.push_back({74, flags});
    // A plain dash, gap or dot ends after 49 and 74; the next 49 starts a new element.
    if (flags == 0) continue;
    // Text has no shape number but still writes 75 as 0, so both kinds keep the same order of
    // groups.
    out.push_back({75, e.kind == LinetypeElement::Kind::Shape ? e.shapeNumber : 0});
    out.push_back({340, e.style});
    out.push_back({46, e.scale});
    out.push_back({50, e.rotation});
    out.push_back({44, e.offsetX});
    out.push_back({45, e.offsetY});
    if (e.kind == LinetypeElement::Kind::Text) out.push_back({9, e.text});
  }
}

} // namespace

bool tableKindByName(std::string_view table, TableKind *out) {
  static const struct {
    const char *name;
    TableKind kind;
  } kTables[] = {{"BLOCK", TableKind::Block}, {"LAYER", TableKind::Layer},       {"LTYPE", TableKind::Linetype},
                 {"STYLE", TableKind::Style}, {"UCS", TableKind::Ucs},           {"DIMSTYLE", TableKind::DimStyle},
                 {"APPID", TableKind::AppId}, {"VPORT", TableKind::Vport}};
  // *out is written only on a match.
  for (const auto &t : kTables)
    if (sameWord(table, t.name)) {
      *out = t.kind;
      return true;
    }
  return false;
}

Es recordGroups(const Database &db, ObjectId record, GroupList *out) {
  const auto *rec = dynamic_cast<const SymbolRecord *>(db.peek(record));
  // The cast gives null both for a missing object and for one of another type; the second peek
  // tells them apart.
  if (rec == nullptr) return db.peek(record) ? Es::WrongKind : Es::UnknownId;
  GroupList list{{-1, record}};
  if (const auto *block = dynamic_cast<const BlockRecord *>(rec)) {
    list.insert(list.end(), {{0, "BLOCK"}, {2, rec->name()}, {70, block->isAnonymous() ? 1 : 0},
                             {10, block->origin}});
    // A block whose entities are all erased, or that has none, gets no -2 group.
    if (ObjectId first = firstEntity(db, *block)) list.push_back({-2, first});
  } else if (const auto *layer = dynamic_cast<const LayerRecord *>(rec)) {
    // Frozen and locked together give 5. Being off is not a flag here but the sign of group 62:
    // colour 7 becomes -7.
    const int flags = (layer->frozen ? 1 : 0) | (layer->locked ? 4 : 0);
    list.insert(list.end(), {{0, "LAYER"}, {2, rec->name()}, {70, flags},
                             {62, layer->off ? -layer->color : layer->color}, {6, layer->linetype},
                             {290, layer->plottable ? 1 : 0}, {370, layer->lineWeight}});
  } else if (const auto *lt = dynamic_cast<const LinetypeRecord *>(rec)) {
    list.insert(list.end(), {{0, "LTYPE"}, {2, rec->name()}, {70, 0}});
    linetypeGroups(*lt, list);
  } else if (const auto *style = dynamic_cast<const TextStyleRecord *>(rec)) {
    list.insert(list.end(), {{0, "STYLE"}, {2, rec->name()}, {70, (style->isShapeFile ? 1 : 0) | (style->vertical ? 4 : 0)},
                             {40, style->height}, {41, style->widthFactor}, {50, style->obliqueAngle},
                             {71, style->generation}, {42, style->lastHeight}, {3, style->fontFile},
                             {4, style->bigFontFile}});
  } else if (const auto *dim = dynamic_cast<const DimStyleRecord *>(rec)) {
    // Adds its own 0, 2 and 70 groups, so they are not written here as in the other branches.
    dimStyleGroups(db, *dim, list);
  } else {
    // UCS, APPID and VPORT records end here with name and type only; their own fields, such as a
    // UCS origin, are not listed.
    list.insert(list.end(), {{0, rec->kindName()}, {2, rec->name()}, {70, 0}});
  }
  *out = std::move(list);
  return Es::Ok;
}

Es tableSearch(const Database &db, std::string_view table, std::string_view name, GroupList *out) {
  TableKind kind;
  if (!tableKindByName(table, &kind)) return Es::KeyNotFound;
  ObjectId id;
  if (Es es = db.getRecord(kind, std::string(name), &id); es != Es::Ok) return es;
  return recordGroups(db, id, out);
}

} // namespace host
