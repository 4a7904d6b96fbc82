// A drawing holding one of everything the DXF files carry (every entity
// kind, complex linetypes, blocks with attributes, an image with its
// definition, draw order, extension dictionaries, extended data), and a dump
// of a database that names objects instead of ids, so that two databases
// compare field by field whatever ids they gave out.
#pragma once

#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entgroups.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"
#include "host/db/sysvars.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dxftest {

using namespace host;

// Builds the entity from its data, names its layer and hands it over to the database, returning
// the id it got there. The default block, an empty id, stands for model space. The checks are
// EXPECT, not ASSERT, because a fatal gtest assertion can't be used in a function that returns a
// value.
inline ObjectId addEntity(Database &db, const EntityData &data, ObjectId block = {}, const char *layer = "0") {
  auto e = std::make_unique<Entity>(data);
  EXPECT_EQ(e->setLayer(layer), Es::Ok);
  ObjectId id;
  EXPECT_EQ(db.appendEntity(std::move(e), block, &id), Es::Ok) << entityTypeName(data);
  return id;
}

inline TextData sampleText(const char *s) {
  TextData t;
  t.position = {1, 2, 0};
  t.alignmentPoint = {5, 2, 0};
  t.height = 2.5;
  t.text = s;
  t.rotation = 0.3;
  t.widthFactor = 0.8;
  t.oblique = 0.1;
  t.hAlign = TextHAlign::Center;
  t.vAlign = TextVAlign::Middle;
  return t;
}

// Every entity kind in model space, a block FRAME with an attribute
// definition referenced with attributes, a dimension's block, an image.
inline std::unique_ptr<Database> sampleDrawing() {
  // The order of the steps follows the references. Styles come first because linetype elements and
  // the dimension style hold their ids, linetypes come before the layers that name them, and
  // blocks before the references to them. A failed step is recorded and the build goes on, so a
  // later failure may just follow from an earlier one.
  auto db = std::make_unique<Database>();
  Database &d = *db;
  // Tables.
  auto shapes = std::make_unique<TextStyleRecord>("LTYPESHP");
  shapes->isShapeFile = true;
  shapes->fontFile = "ltypeshp.shx";
  ObjectId shapeStyle, romans;
  EXPECT_EQ(d.addRecord(TableKind::Style, std::move(shapes), &shapeStyle), Es::Ok);
  auto r = std::make_unique<TextStyleRecord>("ROMANS");
  r->fontFile = "romans.shx";
  r->height = 0;
  r->widthFactor = 0.9;
  r->obliqueAngle = 0.2;
  EXPECT_EQ(d.addRecord(TableKind::Style, std::move(r), &romans), Es::Ok);
  auto upright = std::make_unique<TextStyleRecord>("VERTICAL");
  upright->fontFile = "romans.shx";
  upright->vertical = true;
  EXPECT_EQ(d.addRecord(TableKind::Style, std::move(upright)), Es::Ok);
  auto dashed = std::make_unique<LinetypeRecord>("DASHED");
  dashed->description = "Dashed __ __ __";
  dashed->pattern = {{0.5}, {-0.25}};
  EXPECT_EQ(d.addRecord(TableKind::Linetype, std::move(dashed)), Es::Ok);
  auto complexType = std::make_unique<LinetypeRecord>("FENCE");
  complexType->description = "Fence ---x---x---";
  LinetypeElement shape;
  // The shape has length 0, while the text below sits in a gap of 0.2. Both hold their style as an
  // id, so a read has to link them to its own records.
  shape.length = 0;
  shape.kind = LinetypeElement::Kind::Shape;
  shape.shapeNumber = 132;
  shape.style = shapeStyle;
  shape.scale = 0.1;
  shape.offsetX = -0.1;
  LinetypeElement text;
  text.length = -0.2;
  text.kind = LinetypeElement::Kind::Text;
  text.text = "GAS";
  text.style = romans;
  text.scale = 0.1;
  text.rotation = 0.5;
  text.absoluteRotation = true;
  text.offsetY = -0.05;
  complexType->pattern = {{0.25}, shape, {-0.1}, text};
  EXPECT_EQ(d.addRecord(TableKind::Linetype, std::move(complexType)), Es::Ok);
  auto walls = std::make_unique<LayerRecord>("WALLS");
  walls->color = 3;
  walls->linetype = "DASHED";
  walls->lineWeight = 35;
  EXPECT_EQ(d.addRecord(TableKind::Layer, std::move(walls)), Es::Ok);
  auto hidden = std::make_unique<LayerRecord>("Hidden Ünïcode");
  hidden->color = 5;
  hidden->off = true;
  hidden->frozen = true;
  hidden->locked = true;
  hidden->plottable = false;
  hidden->linetype = "FENCE";
  EXPECT_EQ(d.addRecord(TableKind::Layer, std::move(hidden)), Es::Ok);
  auto ucs = std::make_unique<UcsRecord>("TILTED");
  ucs->origin = {10, 20, 0};
  ucs->xAxis = {0.6, 0.8, 0};
  ucs->yAxis = {-0.8, 0.6, 0};
  EXPECT_EQ(d.addRecord(TableKind::Ucs, std::move(ucs)), Es::Ok);
  auto dim = std::make_unique<DimStyleRecord>("ARCH");
  dim->textHeight = 3.5;
  dim->arrowSize = 1.5;
  dim->scale = 50;
  dim->gap = 0.8;
  dim->textStyle = romans;
  EXPECT_EQ(d.addRecord(TableKind::DimStyle, std::move(dim)), Es::Ok);
  EXPECT_EQ(d.addRecord(TableKind::AppId, std::make_unique<AppIdRecord>("KORVANE_TEST")), Es::Ok);
  EXPECT_EQ(d.sysVars().set("PDMODE", SysVarValue{std::int64_t{35}}), Es::Ok);
  EXPECT_EQ(d.sysVars().set("LTSCALE", SysVarValue{0.1}), Es::Ok);
  EXPECT_EQ(d.sysVars().set("CLAYER", SysVarValue{std::string("WALLS")}), Es::Ok);

  // Blocks.
  auto frame = std::make_unique<BlockRecord>("FRAME");
  frame->origin = {1, 1, 0};
  frame->description = "Title frame";
  ObjectId frameId, dimBlock;
  EXPECT_EQ(d.addRecord(TableKind::Block, std::move(frame), &frameId), Es::Ok);
  addEntity(d, LineData{{0, 0, 0}, {100, 0, 0}}, frameId);
  addEntity(d, AttributeDefinitionData{sampleText("?"), "TITLE", "Title of the sheet", kAttVerify, 20}, frameId);
  EXPECT_EQ(d.addRecord(TableKind::Block, std::make_unique<BlockRecord>("*D1"), &dimBlock), Es::Ok);
  addEntity(d, LineData{{0, 0, 0}, {10, 0, 0}}, dimBlock);

  // Entities of every kind.
  addEntity(d, PointData{{1, 2, 3}, 0.5, kZAxis, 0.25});
  const ObjectId line = addEntity(d, LineData{{0, 0, 0}, {10, 5, 0}, 0, kZAxis}, {}, "WALLS");
  addEntity(d, RayData{{1, 1, 0}, {0, 1, 0}});
  addEntity(d, XlineData{{1, 1, 0}, {0.6, 0.8, 0}});
  addEntity(d, ArcData{{3, 4, 0}, 2, 0.5, 2.5, 0, kZAxis});
  // Kept because the hatch names it as a source object and the line's extended data points at it.
  const ObjectId circle = addEntity(d, CircleData{{3, 4, 0}, 7, 1, kZAxis});
  addEntity(d, EllipseData{{0, 0, 0}, {4, 0, 0}, 0.5, 0.2, 3.0, kZAxis});
  SplineData s;
  s.degree = 3;
  s.rational = true;
  // The count has to be control points + degree + 1, here 4 + 3 + 1 = 8, with one weight for each
  // control point.
  s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  s.controlPoints = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  s.weights = {1, 0.5, 0.5, 1};
  s.fitPoints = {{0, 0, 0}, {4, 0, 0}};
  s.startTangent = {1, 0, 0};
  addEntity(d, s);
  // The corners go in the zigzag order of SOLID: the third lies over the first and the fourth over
  // the second, not round the edge.
  addEntity(d, SolidData{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, 0, kZAxis});
  addEntity(d, TraceData{{{{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}}, 0, kZAxis});
  TextData t = sampleText("Größe ≤ 5 mm €");
  t.style = "ROMANS";
  addEntity(d, t);
  MTextData m;
  m.location = {1, 1, 0};
  m.height = 3;
  m.width = 40;
  m.attachment = 5;
  // Characters of two and three bytes where the text is cut into pieces.
  m.contents = std::string(249, 'x') + "Ω≤\\P" + std::string(240, 'y') + "€end";
  m.direction = {0, 1, 0};
  addEntity(d, m);
  BlockReferenceData b;
  b.blockName = "FRAME";
  b.position = {10, 20, 0};
  b.scale = {2, 3, 1};
  b.rotation = 0.7;
  AttributeData a;
  a.text = sampleText("Ground floor");
  a.tag = "TITLE";
  b.attributes = {a};
  addEntity(d, b);
  BlockReferenceData grid;
  grid.blockName = "FRAME";
  grid.columns = 3;
  grid.rows = 2;
  grid.columnSpacing = 15;
  grid.rowSpacing = 12;
  addEntity(d, grid);
  Polyline2dData p;
  p.flags = kPolyClosed;
  p.defaultStartWidth = 0.5;
  p.elevation = 2;
  p.vertices = {{{0, 0, 2}, 0.5, 0.5, 0, 0}, {{10, 0, 2}, 0.5, 1, 0.4, 0}, {{10, 10, 2}, 0, 0, 0, 0}};
  addEntity(d, p);
  Polyline2dData p3;
  p3.flags = kPoly3d;
  p3.vertices = {{{0, 0, 0}, 0, 0, 0, kVertex3d}, {{1, 2, 3}, 0, 0, 0, kVertex3d}};
  addEntity(d, p3);
  LwPolylineData lw;
  lw.vertices = {{0, 0, 0.1, 0.2, 0.5}, {5, 0, 0, 0, 0}, {5, 5, 0, 0, -1}};
  lw.closed = true;
  lw.constantWidth = 0;
  lw.elevation = 1.5;
  addEntity(d, lw);
  HatchData h;
  h.patternName = "ANSI31";
  h.solid = false;
  h.patternAngle = 0.785;
  h.patternScale = 2;
  // The flag and the list go together: with kPathPolyline the vertices are in polyline, without it
  // the outline is in edges.
  HatchPath poly;
  poly.flags = kPathExternal | kPathPolyline;
  poly.polyline = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 1}, {10, 10, 0, 0, 0}};
  HatchPath edges;
  edges.flags = kPathOutermost;
  // The line ends at (4, 0), where the arc of radius 2 around (4, 2) starts at -π/2. The arc ends
  // at (4, 4), which is also the end of the ellipse's major axis. Angles are in radians.
  edges.edges = {HatchLineEdge{{0, 0, 0}, {4, 0, 0}}, HatchArcEdge{{4, 2, 0}, 2, -1.5707963, 1.5707963, true},
                 HatchEllipseEdge{{2, 4, 0}, {2, 0, 0}, 0.5, 0, 3.14159, false}};
  edges.sourceObjects = {circle};
  h.paths = {poly, edges};
  h.seedPoints = {{5, 5, 0}};
  addEntity(d, h);
  HatchData solid;
  HatchPath square;
  square.flags = kPathExternal | kPathPolyline;
  square.polyline = {{20, 0, 0, 0, 0}, {30, 0, 0, 0, 0}, {30, 10, 0, 0, 0}, {20, 10, 0, 0, 0}};
  solid.paths = {square};
  addEntity(d, solid);
  LeaderData l;
  l.vertices = {{0, 0, 0}, {5, 5, 0}, {8, 5, 0}};
  l.hookline = true;
  addEntity(d, l);
  addEntity(d, ShapeData{"BOX", {1, 2, 0}, 3, 0.5, 1.2, 0.1, 0, kZAxis});
  addEntity(d, ToleranceData{"STANDARD", {4, 4, 0}, "{\\Fgdt;j}%%v0.1", {1, 0, 0}, kZAxis});
  DimensionData dm;
  dm.kind = DimensionKind::Aligned;
  dm.blockName = "*D1";
  dm.definitionPoint = {10, 5, 0};
  dm.textMidpoint = {5, 6, 0};
  // The array has four places; this dimension fills two, the ends of the measured length, and
  // leaves the others empty. The distance between the two is the measurement, 10.
  dm.extraPoints = {{{0, 0, 0}, {10, 0, 0}, {}, {}}};
  dm.measurement = 10;
  addEntity(d, dm);

  dxftest::addEntity(d, LineData{{0, 0, 0}, {297, 210, 0}}, d.paperSpaceId());

  // An image with its definition.
  auto def = std::make_unique<ImageDef>();
  def->sourceFile = "scans/plan.tif";
  def->widthPx = 640;
  def->heightPx = 480;
  def->resolutionX = def->resolutionY = 0.0254;
  def->resolutionUnits = ResolutionUnit::Inch;
  ObjectId defId;
  EXPECT_EQ(d.addImageDef(std::move(def), "plan", &defId), Es::Ok);
  ImageData im;
  im.origin = {100, 200, 0};
  // u and v are the sides of one pixel in drawing units, so the image is 640 * 0.5 = 320 wide and
  // 240 high.
  im.u = {0.5, 0, 0};
  im.v = {0, 0.5, 0};
  im.width = 640;
  im.height = 480;
  im.clipped = true;
  // Type 1 is a rectangle given by two opposite corners in pixels, where -0.5 is the outer edge of
  // the first pixel.
  im.clipBoundaryType = 1;
  im.clipBoundary = {{-0.5, -0.5, 0}, {300, 200, 0}};
  im.brightness = 60;
  const ObjectId image = addEntity(d, im);
  EXPECT_EQ(d.linkImage(image, defId), Es::Ok);
  ObjectId vars;
  EXPECT_EQ(d.rasterVariables(&vars, true), Es::Ok);
  if (auto open = d.open<RasterVariables>(vars, OpenMode::ForWrite)) {
    open->quality = 0;
  }

  // Draw order: the image under everything else.
  ObjectId sortents;
  EXPECT_EQ(d.sortentsTable(d.modelSpaceId(), &sortents, true), Es::Ok);
  if (auto open = d.open<SortentsTable>(sortents, OpenMode::ForWrite)) {
    EXPECT_EQ(open->moveToBottom({image}), Es::Ok);
  }

  // Extended data, an extension dictionary with an xrecord, a named dictionary.
  if (auto open = d.open(line, OpenMode::ForWrite)) {
    // One value of each sort that groups() prints: string, integer, real, point and id. The
    // application name is the one added to the AppId table above, and the circle's id must come
    // back as a reference to the same circle.
    EXPECT_EQ(open->setXdata("KORVANE_TEST", {{1000, "wall"}, {1070, 3}, {1040, 2.5}, {1010, Point3d{1, 2, 3}},
                                              {1005, circle}}),
              Es::Ok);
    ObjectId xdict;
    EXPECT_EQ(open->createExtensionDictionary(&xdict), Es::Ok);
    auto x = std::make_unique<Xrecord>();
    x->data = {{1, "note"}, {40, 1.5}, {90, 7}, {10, Point3d{4, 5, 6}}};
    ObjectId xid;
    // Two steps: addObject gives the xrecord its id, and setAt enters that id under a key. The
    // dump walks a dictionary by its entries, so without the second step the record wouldn't show
    // there.
    EXPECT_EQ(d.addObject(std::move(x), xdict, &xid), Es::Ok);
    auto xd = d.open<Dictionary>(xdict, OpenMode::ForWrite);
    EXPECT_EQ(xd->setAt("NOTE", xid), Es::Ok);
  }
  ObjectId mine;
  EXPECT_EQ(d.namedDictionary("KORVANE_DATA", &mine, true), Es::Ok);
  auto x = std::make_unique<Xrecord>();
  x->data = {{1, "settings"}, {70, 2}};
  ObjectId xid;
  EXPECT_EQ(d.addObject(std::move(x), mine, &xid), Es::Ok);
  if (auto open = d.open<Dictionary>(mine, OpenMode::ForWrite)) {
    EXPECT_EQ(open->setAt("SETTINGS", xid), Es::Ok);
  }
  return db;
}

// --- the dump ------------------------------------------------------------

class Dumper {
public:
  // Gathers the names before any dumping, since an object may refer to one that comes later in the
  // dump. The names are a snapshot, so the database must not change between this and dump(). They
  // are built from kinds, names, positions and keys, not from ids.
  explicit Dumper(const Database &db) : db_(db) {
    // Names for objects: records by name, entities by block and position.
    for (ObjectId id : db.allIds()) {
      const DbObject *o = db.peek(id);
      if (auto *r = dynamic_cast<const SymbolRecord *>(o)) names_[id] = std::string(r->kindName()) + ":" + r->name();
      if (auto *b = dynamic_cast<const BlockRecord *>(o)) {
        // The count starts afresh in each block: the line and the attribute definition in FRAME
        // become ENT:FRAME#0 and ENT:FRAME#1. One entity lost shifts the numbers of those after
        // it.
        int i = 0;
        for (ObjectId e : b->entities()) names_[e] = "ENT:" + b->name() + "#" + std::to_string(i++);
      }
    }
    nameDictionary(db.namedObjectsDictionaryId(), "NOD");
  }

  // Writes the saved variables, then the tables in a fixed order with a block's entities indented
  // below it, then the named objects from the root down. With one line an object, a changed field
  // shows as one differing line.
  std::string dump() {
    std::ostringstream s;
    for (const SysVarInfo *v : db_.sysVars().all())
      if (v->saved) s << "$" << v->name << "=" << value(v->value) << "\n";
    for (TableKind k : {TableKind::Vport, TableKind::Linetype, TableKind::Layer, TableKind::Style, TableKind::Ucs,
                        TableKind::AppId, TableKind::DimStyle, TableKind::Block}) {
      auto *t = dynamic_cast<const SymbolTable *>(db_.peek(db_.tableId(k)));
      for (ObjectId r : t->records()) {
        const DbObject *o = db_.peek(r);
        if (o->isErased()) continue;
        s << record(*o) << common(*o) << "\n";
        if (auto *b = dynamic_cast<const BlockRecord *>(o))
          for (ObjectId e : b->entities()) s << "  " << entity(*dynamic_cast<const Entity *>(db_.peek(e))) << "\n";
      }
    }
    dictionary(s, db_.namedObjectsDictionaryId(), "NOD");
    return s.str();
  }

private:
  // Names an object by its path and, if it is a dictionary, goes on to its entries. Anything else
  // fails the cast and ends the descent. It relies on no dictionary containing itself, directly or
  // through others, or it would not end.
  void nameDictionary(ObjectId id, const std::string &path) {
    names_[id] = path;
    auto *d = dynamic_cast<const Dictionary *>(db_.peek(id));
    if (!d) return;
    for (const auto &[key, e] : d->entries()) {
      names_[e] = path + "/" + key;
      nameDictionary(e, path + "/" + key);
    }
  }
  // Gives the text that stands for an id. An object without a name of its own is written as its
  // kind and its owner's name, climbing until an owner has one. The extension dictionary of the
  // sample's line, second in model space, ends in #1 this way. Two nameless objects of one kind
  // under the same owner read alike. An id with no object reads as dangling, so a broken reference
  // shows up in the comparison.
  std::string name(ObjectId id) {
    if (!id) return "null";
    auto it = names_.find(id);
    if (it != names_.end()) return it->second;
    const DbObject *o = db_.peek(id);
    if (!o) return "dangling";
    // Objects named through their owner: extension dictionaries and reactors.
    const std::string owner = o->ownerId() ? name(o->ownerId()) : "none";
    return std::string(o->kindName()) + "@" + owner;
  }
  // Twelve digits hide the last bits: 0.1 + 0.2 prints as 0.3. The sign of zero stays visible, as
  // -0.
  static std::string real(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
  }
  static std::string point(Point3d p) { return "(" + real(p.x) + "," + real(p.y) + "," + real(p.z) + ")"; }
  // The type isn't printed, so integer 2 and real 2.0 look the same, and a 2D point looks like a
  // 3D one with z 0.
  std::string value(const SysVarValue &v) {
    if (auto *i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto *d = std::get_if<double>(&v)) return real(*d);
    if (auto *s = std::get_if<std::string>(&v)) return *s;
    if (auto *p = std::get_if<Point2d>(&v)) return point({p->x, p->y, 0});
    return point(std::get<Point3d>(v));
  }
  // Ids are translated by name(), so references compare by what they point at and not by handle. A
  // group of none of these types leaves just its code and the equals sign.
  std::string groups(const GroupList &list) {
    std::string out;
    for (const Group &g : list) {
      out += " " + std::to_string(g.code) + "=";
      if (g.isInt()) out += std::to_string(g.asInt());
      else if (g.isReal()) out += real(g.asReal());
      else if (g.isString()) out += g.asString();
      else if (g.isPoint()) out += point(g.asPoint());
      else if (g.isId()) out += name(g.asId());
    }
    return out;
  }
  std::string common(const DbObject &o) {
    std::string out;
    for (ObjectId r : o.persistentReactors()) out += " reactor=" + name(r);
    if (auto *x = dynamic_cast<const Dictionary *>(db_.peek(o.extensionDictionary()))) {
      out += " xdict{";
      for (const auto &[key, e] : x->entries()) {
        const DbObject *entry = db_.peek(e);
        out += " " + key + ":" + entry->kindName();
        // Contents are printed for xrecords and draw order tables; for another kind of entry the
        // dump shows the key and the kind alone.
        if (auto *r = dynamic_cast<const Xrecord *>(entry)) out += groups(r->data);
        if (auto *t = dynamic_cast<const SortentsTable *>(entry))
          for (ObjectId d : t->drawOrder()) out += " " + name(d);
      }
      out += " }";
    }
    for (const XdataEntry &x : o.xdata()) out += " xdata[" + x.app + "]" + groups(x.groups);
    return out;
  }
  // The name, then the fields of the record type that matches. A field added to a record type
  // isn't compared until it is printed here.
  std::string record(const DbObject &o) {
    std::string out = name(o.id());
    if (auto *l = dynamic_cast<const LayerRecord *>(&o))
      out += " " + std::to_string(l->color) + " " + l->linetype + " off" + std::to_string(l->off) + " frozen" +
             std::to_string(l->frozen) + " locked" + std::to_string(l->locked) + " plot" + std::to_string(l->plottable) +
             " lw" + std::to_string(l->lineWeight);
    if (auto *t = dynamic_cast<const LinetypeRecord *>(&o)) {
      out += " " + t->description;
      for (const LinetypeElement &e : t->pattern)
        out += " [" + real(e.length) + " " + std::to_string(int(e.kind)) + " " + std::to_string(e.shapeNumber) + " " +
               e.text + " " + name(e.style) + " " + real(e.scale) + " " + real(e.rotation) + " " +
               std::to_string(e.absoluteRotation) + " " + real(e.offsetX) + " " + real(e.offsetY) + "]";
    }
    if (auto *s = dynamic_cast<const TextStyleRecord *>(&o))
      out += " " + s->fontFile + " " + s->bigFontFile + " " + real(s->height) + " " + real(s->widthFactor) + " " +
             real(s->obliqueAngle) + " shp" + std::to_string(s->isShapeFile) + " " + std::to_string(s->generation) +
             " " + real(s->lastHeight);
    if (auto *u = dynamic_cast<const UcsRecord *>(&o))
      out += " " + point(u->origin) + point({u->xAxis.x, u->xAxis.y, u->xAxis.z}) +
             point({u->yAxis.x, u->yAxis.y, u->yAxis.z});
    if (auto *d = dynamic_cast<const DimStyleRecord *>(&o))
      out += " " + real(d->textHeight) + " " + real(d->arrowSize) + " " + real(d->scale) + " " + real(d->gap) + " " +
             name(d->textStyle);
    if (auto *v = dynamic_cast<const ViewportRecord *>(&o))
      out += " " + point(v->center) + " " + real(v->height) + " " + real(v->aspect);
    if (auto *b = dynamic_cast<const BlockRecord *>(&o)) out += " " + point(b->origin) + " " + b->description;
    return out;
  }
  // The common properties come first, then the fields by their group codes, so a field that
  // entityToGroups leaves out is not compared.
  std::string entity(const Entity &e) {
    std::string out = name(e.id()) + " " + e.layer() + " c" + std::to_string(e.colorIndex()) + " " + e.linetype() +
                      " s" + real(e.linetypeScale()) + " w" + std::to_string(e.lineWeight()) + " v" +
                      std::to_string(e.visible()) + groups(entityToGroups(e.data()));
    // Runs one past the last sub-entity: with 2 of them i goes 0, 1, 2. The second condition keeps
    // it from running at all when there are none.
    for (size_t i = 0; i <= subEntityCount(e.data()) && subEntityCount(e.data()) > 0; ++i)
      out += " |" + groups(subEntityToGroups(e.data(), i));
    return out + common(e);
  }
  // Depth first: the object's own line is closed before its entries are visited, so each child
  // starts a line of its own. A missing or erased object is passed over.
  void dictionary(std::ostringstream &s, ObjectId id, const std::string &path) {
    const DbObject *o = db_.peek(id);
    if (!o || o->isErased()) return;
    s << path << " " << o->kindName() << common(*o);
    if (auto *x = dynamic_cast<const Xrecord *>(o)) s << groups(x->data);
    if (auto *d = dynamic_cast<const ImageDef *>(o))
      s << " " << d->sourceFile << " " << d->widthPx << "x" << d->heightPx << " " << real(d->resolutionX) << " "
        << real(d->resolutionY) << " " << int(d->resolutionUnits);
    if (auto *v = dynamic_cast<const RasterVariables *>(o))
      s << " " << v->frame << " " << v->quality << " " << int(v->units);
    s << "\n";
    if (auto *d = dynamic_cast<const Dictionary *>(o))
      for (const auto &[key, e] : d->entries()) dictionary(s, e, path + "/" + key);
  }

  const Database &db_;
  std::map<ObjectId, std::string> names_;
};

inline std::string dumpDrawing(const Database &db) { return Dumper(db).dump(); }

// Fails with the lines that differ (a few at most).
inline void expectSameDrawing(const Database &actual, const Database &expected) {
  std::istringstream a(dumpDrawing(actual)), e(dumpDrawing(expected));
  std::string la, le;
  int shown = 0, line = 0;
  // Five differences are enough, since one extra or missing line can make the lines after it
  // differ too.
  while (shown < 5) {
    // Both reads happen in each round, even after one side has ended, which keeps the two in step.
    const bool moreA = static_cast<bool>(std::getline(a, la)), moreE = static_cast<bool>(std::getline(e, le));
    ++line;
    if (!moreA && !moreE) break;
    if (!moreA) la = "(end)";
    if (!moreE) le = "(end)";
    if (la != le) {
      ADD_FAILURE() << "dump line " << line << "\n  read:     " << la << "\n  expected: " << le;
      ++shown;
    }
  }
}

} // namespace dxftest
