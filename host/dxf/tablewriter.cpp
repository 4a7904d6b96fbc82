// The TABLES section: one table per record kind, records in the order they
// were added. The VIEW table is written empty: the database keeps no views.
#include "host/db/block.h"
#include "host/db/symtab.h"
#include "host/dxf/writecontext.h"

#include <numbers>

namespace host::dxf {

namespace {

// Writes the TABLES section from the database's symbol tables. writeTables fixes the order of the
// tables; writeTable gathers the records to be written, announces their number through tableStart
// and passes each to writeRecord, which picks the writer for its type and adds the extended data.
// The record writers begin with recordStart and then emit the fields that fillRecord and
// fillRecordReferences read back. Angles are radians in the records and degrees in the file, so pi
// / 2 is written as 90.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// count goes out ahead of the records, so the caller must know it before writing the first one.
// Owner 0 says that the table has no owner.
void tableStart(WriteContext &c, const char *name, uint64_t handle, int count) {
  c.out.text(0, "TABLE");
  c.out.text(2, name);
  c.out.handle(5, handle);
  c.out.handle(330, 0);
  c.out.text(100, "AcDbSymbolTable");
  c.out.integer(70, count);
  // Compared as a string_view because == on two char pointers would compare addresses, not text.
  if (std::string_view(name) == "DIMSTYLE") c.out.text(100, "AcDbDimStyleTable");
}

void recordStart(WriteContext &c, const SymbolRecord &r, const char *subclass) {
  // Must come before the first 100: readObject takes an object's handle and owner only ahead of
  // that marker.
  writeObjectStart(c, r.kindName(), r.id().value, &r, r.ownerId().value);
  c.out.text(100, "AcDbSymbolTableRecord");
  c.out.text(100, subclass);
  writeText(c, 2, r.name());
}

// Centre, height and aspect come from the record; the other view settings are fixed values, so
// reading the file back restores just those three and the name.
void writeVport(WriteContext &c, const ViewportRecord &v) {
  recordStart(c, v, "AcDbViewportTableRecord");
  c.out.integer(70, 0);
  c.out.point2d(10, {0, 0, 0});
  c.out.point2d(11, {1, 1, 0});
  c.out.point2d(12, v.center);
  c.out.point2d(13, {0, 0, 0});
  c.out.point2d(14, {1, 1, 0});
  c.out.point2d(15, {10, 10, 0});
  c.out.point(16, {0, 0, 1});
  c.out.point(17, {0, 0, 0});
  c.out.real(40, v.height);
  c.out.real(41, v.aspect);
  c.out.real(42, 50);
  c.out.real(43, 0);
  c.out.real(44, 0);
  c.out.real(50, 0);
  c.out.real(51, 0);
  c.out.integer(71, 0);
  c.out.integer(72, 1000);
  c.out.integer(73, 1);
  c.out.integer(74, 3);
  c.out.integer(75, 0);
  c.out.integer(76, 0);
  c.out.integer(77, 0);
  c.out.integer(78, 0);
}

// Element flags (group 74): 1 absolute rotation, 2 text, 4 shape.
void writeLinetype(WriteContext &c, const LinetypeRecord &l) {
  recordStart(c, l, "AcDbLinetypeTableRecord");
  c.out.integer(70, 0);
  writeText(c, 3, l.description);
  c.out.integer(72, 65);
  // The number of elements, which has to agree with the 49 groups written by the loop below.
  c.out.integer(73, static_cast<int64_t>(l.pattern.size()));
  c.out.real(40, l.patternLength());
  for (const LinetypeElement &e : l.pattern) {
    // Has to be the first group of an element, since both fillLinetype and fillRecordReferences
    // start a new element at 49.
    c.out.real(49, e.length);
    const int flags = (e.absoluteRotation ? 1 : 0) | (e.kind == LinetypeElement::Kind::Text ? 2 : 0) |
                      (e.kind == LinetypeElement::Kind::Shape ? 4 : 0);
    c.out.integer(74, flags);
    // A plain dash, dot or gap ends here; style, scale, rotation and offsets are written just for
    // text and shapes.
    if (e.kind == LinetypeElement::Kind::Plain) continue;
    // Text elements have no shape number and write 0 in its place.
    c.out.integer(75, e.kind == LinetypeElement::Kind::Shape ? e.shapeNumber : 0);
    c.out.handle(340, c.ref(e.style));
    c.out.real(46, e.scale);
    c.out.real(50, e.rotation * kDegrees);
    c.out.real(44, e.offsetX);
    c.out.real(45, e.offsetY);
    if (e.kind == LinetypeElement::Kind::Text) writeText(c, 9, e.text);
  }
}

void writeLayer(WriteContext &c, const LayerRecord &l) {
  recordStart(c, l, "AcDbLayerTableRecord");
  // A layer both frozen and locked gives 5, which fillRecord takes apart again.
  c.out.integer(70, (l.frozen ? 1 : 0) | (l.locked ? 4 : 0));
  // Off is stored as a negative colour: colour 3 becomes -3.
  c.out.integer(62, l.off ? -l.color : l.color);
  writeText(c, 6, l.linetype);
  // Left out for a plottable layer, because the reader takes a missing 290 as plottable.
  if (!l.plottable) c.out.integer(290, 0);
  c.out.integer(370, l.lineWeight);
}

void writeStyle(WriteContext &c, const TextStyleRecord &s) {
  recordStart(c, s, "AcDbTextStyleTableRecord");
  // Bit 1 is a shape file and bit 4 vertical text, the same bits fillRecord tests.
  c.out.integer(70, (s.isShapeFile ? 1 : 0) | (s.vertical ? 4 : 0));
  c.out.real(40, s.height);
  c.out.real(41, s.widthFactor);
  c.out.real(50, s.obliqueAngle * kDegrees);
  c.out.integer(71, s.generation);
  c.out.real(42, s.lastHeight);
  writeText(c, 3, s.fontFile);
  writeText(c, 4, s.bigFontFile);
}

void writeUcs(WriteContext &c, const UcsRecord &u) {
  recordStart(c, u, "AcDbUCSTableRecord");
  c.out.integer(70, 0);
  c.out.point(10, u.origin);
  // The axes are vectors in the record but are written as points, three reals under 11, 21 and 31.
  c.out.point(11, {u.xAxis.x, u.xAxis.y, u.xAxis.z});
  c.out.point(12, {u.yAxis.x, u.yAxis.y, u.yAxis.z});
  c.out.integer(79, 0);
  c.out.real(146, 0);
}

void writeAppId(WriteContext &c, const AppIdRecord &a) {
  recordStart(c, a, "AcDbRegAppTableRecord");
  c.out.integer(70, 0);
}

void writeDimStyle(WriteContext &c, const DimStyleRecord &d) {
  recordStart(c, d, "AcDbDimStyleTableRecord");
  c.out.integer(70, 0);
  c.out.real(40, d.scale);
  c.out.real(41, d.arrowSize);
  c.out.real(140, d.textHeight);
  c.out.real(147, d.gap);
  // Written only if the text style itself goes into the file, so the handle never points at an
  // object left out. Without the group the reader leaves the style unset.
  if (c.isWritten(d.textStyle)) c.out.handle(340, d.textStyle.value);
}

void writeBlockRecord(WriteContext &c, const BlockRecord &b) {
  recordStart(c, b, "AcDbBlockTableRecord");
  // Model and paper space name their layout objects; the other blocks have no layout and write 0.
  if (b.id() == c.db.modelSpaceId()) c.out.handle(340, c.modelLayout);
  else if (b.id() == c.db.paperSpaceId()) c.out.handle(340, c.paperLayout);
  else c.out.handle(340, 0);
}

void writeRecord(WriteContext &c, const DbObject &r) {
  if (auto *v = dynamic_cast<const ViewportRecord *>(&r)) writeVport(c, *v);
  else if (auto *l = dynamic_cast<const LinetypeRecord *>(&r)) writeLinetype(c, *l);
  else if (auto *y = dynamic_cast<const LayerRecord *>(&r)) writeLayer(c, *y);
  else if (auto *s = dynamic_cast<const TextStyleRecord *>(&r)) writeStyle(c, *s);
  else if (auto *u = dynamic_cast<const UcsRecord *>(&r)) writeUcs(c, *u);
  else if (auto *a = dynamic_cast<const AppIdRecord *>(&r)) writeAppId(c, *a);
  else if (auto *d = dynamic_cast<const DimStyleRecord *>(&r)) writeDimStyle(c, *d);
  else if (auto *b = dynamic_cast<const BlockRecord *>(&r)) writeBlockRecord(c, *b);
  // Comes after the record's own groups, because readObject refuses ordinary group codes once
  // extended data has begun.
  writeXdata(c, r);
}

void writeTable(WriteContext &c, TableKind kind, const char *name) {
  const ObjectId tableId = c.db.tableId(kind);
  std::vector<ObjectId> records;
  // The records are filtered before anything is written, so that the count covers those going into
  // the file. If the id leads to no symbol table, the list stays empty and an empty table is
  // written.
  if (auto *table = dynamic_cast<const SymbolTable *>(c.db.peek(tableId)))
    for (ObjectId r : table->records())
      if (c.isWritten(r)) records.push_back(r);
  tableStart(c, name, tableId.value, static_cast<int>(records.size()));
  for (ObjectId r : records) {
    if (const DbObject *rec = c.db.peek(r)) writeRecord(c, *rec);
  }
  c.out.text(0, "ENDTAB");
}

} // namespace

void writeTables(WriteContext &c) {
  c.out.text(0, "SECTION");
  c.out.text(2, "TABLES");
  writeTable(c, TableKind::Vport, "VPORT");
  writeTable(c, TableKind::Linetype, "LTYPE");
  writeTable(c, TableKind::Layer, "LAYER");
  writeTable(c, TableKind::Style, "STYLE");
  // No database table stands behind VIEW, so it takes a new handle where the others use their
  // table's id.
  tableStart(c, "VIEW", c.newHandle(), 0);
  c.out.text(0, "ENDTAB");
  writeTable(c, TableKind::Ucs, "UCS");
  writeTable(c, TableKind::AppId, "APPID");
  writeTable(c, TableKind::DimStyle, "DIMSTYLE");
  writeTable(c, TableKind::Block, "BLOCK_RECORD");
  c.out.text(0, "ENDSEC");
}

} // namespace host::dxf
