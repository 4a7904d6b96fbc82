// The OBJECTS section, and the choice of what a save holds. Dictionaries
// list only entries the file holds; the layouts the format requires for model
// and paper space are made up here, since the database has no layouts.
#include "host/db/block.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"
#include "host/dxf/writecontext.h"

#include <strings.h>

namespace host::dxf {

namespace {

// Chooses which database objects a save holds and writes those that belong in OBJECTS.
// collectWritten fills the set of written ids and must run first, since the writers ask that set
// which references they may list. writeObjects then puts out the root dictionary, a layout
// dictionary with its two layouts, and the remaining objects in the order of allIds. The layout
// handles come from the context, and the root entry, the layout dictionary and the layouts
// themselves all have to use the same ones.
bool isSavedKind(const DbObject &o) {
  return dynamic_cast<const Entity *>(&o) || dynamic_cast<const SymbolTable *>(&o) ||
         dynamic_cast<const SymbolRecord *>(&o) || dynamic_cast<const Dictionary *>(&o) ||
         dynamic_cast<const Xrecord *>(&o) || dynamic_cast<const SortentsTable *>(&o) ||
         dynamic_cast<const ImageDef *>(&o) || dynamic_cast<const ImageDefReactor *>(&o) ||
         dynamic_cast<const RasterVariables *>(&o);
}

void writeDictionary(WriteContext &c, const Dictionary &d) {
  const bool nod = d.id() == c.db.namedObjectsDictionaryId();
  writeObjectStart(c, "DICTIONARY", d.id().value, &d, c.ref(d.ownerId()));
  c.out.text(100, "AcDbDictionary");
  c.out.integer(281, 1);
  for (const auto &[key, id] : d.entries()) {
    // A stored layout entry in the root, in any letter case, is left out because the made-up one
    // is added below; keeping both would give the key twice. Other dictionaries may hold that key.
    if (!c.isWritten(id) || (nod && strcasecmp(key.c_str(), "ACAD_LAYOUT") == 0)) continue;
    writeText(c, 3, key);
    c.out.handle(350, id.value);
  }
  if (nod) {
    c.out.text(3, "ACAD_LAYOUT");
    c.out.handle(350, c.layoutDictionary);
  }
  writeXdata(c, d);
}

void writeXrecord(WriteContext &c, const Xrecord &x) {
  writeObjectStart(c, "XRECORD", x.id().value, &x, c.ref(x.ownerId()));
  c.out.text(100, "AcDbXrecord");
  c.out.integer(280, 1);
  // Groups keep their stored order and values: the change to degrees made for entity lists is not
  // made here.
  for (const Group &g : x.data) writeGroup(c, g, false);
  writeXdata(c, x);
}

void writeSortents(WriteContext &c, const SortentsTable &s) {
  writeObjectStart(c, "SORTENTSTABLE", s.id().value, &s, c.ref(s.ownerId()));
  c.out.text(100, "AcDbSortentsTable");
  c.out.handle(330, c.ref(s.blockId()));
  for (const auto &[entity, sortHandle] : s.pairs()) {
    // Skips the entity and its sort handle together, so that the 331 and 5 groups stay in pairs.
    if (!c.isWritten(entity)) continue;
    c.out.handle(331, entity.value);
    // Written as it stands, without asking whether an object of that handle is in the file.
    c.out.handle(5, sortHandle);
  }
}

void writeImageDef(WriteContext &c, const ImageDef &d) {
  writeObjectStart(c, "IMAGEDEF", d.id().value, &d, c.ref(d.ownerId()));
  c.out.text(100, "AcDbRasterImageDef");
  c.out.integer(90, 0);
  writeText(c, 1, d.sourceFile);
  // The pixel size travels as a point: an image of 640 by 480 has 640 as x and 480 as y.
  c.out.point2d(10, {static_cast<double>(d.widthPx), static_cast<double>(d.heightPx), 0});
  c.out.point2d(11, {d.resolutionX, d.resolutionY, 0});
  c.out.integer(280, 1);
  c.out.integer(281, static_cast<int>(d.resolutionUnits));
  writeXdata(c, d);
}

void writeImageDefReactor(WriteContext &c, const ImageDefReactor &r) {
  writeObjectStart(c, "IMAGEDEF_REACTOR", r.id().value, &r, c.ref(r.ownerId()));
  c.out.text(100, "AcDbRasterImageDefReactor");
  c.out.integer(90, r.classVersion);
  // The owner appears twice, once in the object's start and once here as the reactor's own
  // reference. collectWritten relies on that owner to decide whether the reactor is kept.
  c.out.handle(330, c.ref(r.ownerId()));
}

void writeRasterVariables(WriteContext &c, const RasterVariables &v) {
  writeObjectStart(c, "RASTERVARIABLES", v.id().value, &v, c.ref(v.ownerId()));
  c.out.text(100, "AcDbRasterVariables");
  c.out.integer(90, 0);
  c.out.integer(70, v.frame);
  c.out.integer(71, v.quality);
  c.out.integer(72, static_cast<int>(v.units));
}

// handle must be the one listed for this name in the layout dictionary, which is also the owner.
// order is 0 for model and 1 for paper; it becomes the tab order in 71 and also picks the plot
// flags.
void writeLayout(WriteContext &c, uint64_t handle, const char *name, int order, ObjectId block) {
  writeObjectStart(c, "LAYOUT", handle, nullptr, c.layoutDictionary);
  c.out.text(100, "AcDbPlotSettings");
  c.out.text(1, "");
  c.out.text(2, "none_device");
  c.out.text(4, "");
  c.out.text(6, "");
  for (int code = 40; code <= 49; ++code) c.out.real(code, 0);
  c.out.real(140, 0);
  c.out.real(141, 0);
  c.out.real(142, 1);
  c.out.real(143, 1);
  c.out.integer(70, order == 0 ? 1024 : 0);
  c.out.integer(72, 1);
  c.out.integer(73, 0);
  c.out.integer(74, 5);
  c.out.text(7, "");
  c.out.integer(75, 16);
  c.out.integer(76, 0);
  c.out.integer(77, 2);
  c.out.integer(78, 300);
  c.out.real(147, 1);
  c.out.real(148, 0);
  c.out.real(149, 0);
  // Codes 1, 70 and 76 occur under both markers with separate meanings, so a group moved across
  // this line would be read as something else.
  c.out.text(100, "AcDbLayout");
  c.out.text(1, name);
  c.out.integer(70, 1);
  c.out.integer(71, order);
  c.out.point2d(10, {0, 0, 0});
  c.out.point2d(11, {420, 297, 0});
  c.out.point(12, {0, 0, 0});
  // The minimum corner lies above the maximum one, the usual way to state an empty extent.
  c.out.point(14, {1e20, 1e20, 1e20});
  c.out.point(15, {-1e20, -1e20, -1e20});
  c.out.real(146, 0);
  c.out.point(13, {0, 0, 0});
  c.out.point(16, {1, 0, 0});
  c.out.point(17, {0, 1, 0});
  c.out.integer(76, 0);
  // Ties the layout to its block record; the owner given at the start is the dictionary.
  c.out.handle(330, block.value);
}

} // namespace

// The first pass judges each object by itself, and the later ones remove those whose owner is not
// held. They need passes of their own because an owner may come after its child in allIds.
void collectWritten(WriteContext &c) {
  std::vector<const ImageDefReactor *> reactors;
  for (ObjectId id : c.db.allIds()) {
    const DbObject *o = c.db.peek(id);
    if (!o || o->isErased() || !isSavedKind(*o)) continue;
    // An image whose definition is gone would point nowhere in the file.
    if (auto *e = dynamic_cast<const Entity *>(o)) {
      if (auto *image = std::get_if<ImageData>(&e->data())) {
        const DbObject *def = c.db.peek(image->definition);
        // Leaves this image out of the set; its reactor is dropped in the last pass.
        if (!def || def->isErased() || !dynamic_cast<const ImageDef *>(def)) continue;
      }
    }
    if (auto *r = dynamic_cast<const ImageDefReactor *>(o)) reactors.push_back(r);
    c.written.insert(id.value);
  }
  // Entities of erased blocks, reactors of images left out.
  for (ObjectId id : c.db.allIds()) {
    auto *e = dynamic_cast<const Entity *>(c.db.peek(id));
    // An entity's owner is its block, so all entities of an erased block go here, although they
    // are not erased themselves.
    if (e && c.isWritten(id) && !c.isWritten(e->ownerId())) c.written.erase(id.value);
  }
  // Has to follow the entity pass. An image in an erased block is kept by the first pass and
  // removed by the second, and only then can its reactor be seen to have no owner.
  for (const ImageDefReactor *r : reactors)
    if (!c.isWritten(r->ownerId())) c.written.erase(r->id().value);
}

void writeObjects(WriteContext &c) {
  c.out.text(0, "SECTION");
  c.out.text(2, "OBJECTS");
  // The named-object dictionary comes first: readers take the first object
  // as the root.
  if (auto *nod = dynamic_cast<const Dictionary *>(c.db.peek(c.db.namedObjectsDictionaryId())))
    writeDictionary(c, *nod);
  // Uses the handle that writeDictionary put under ACAD_LAYOUT in the root, so that entry finds
  // its object.
  writeObjectStart(c, "DICTIONARY", c.layoutDictionary, nullptr, c.db.namedObjectsDictionaryId().value);
  c.out.text(100, "AcDbDictionary");
  c.out.integer(281, 1);
  c.out.text(3, "Model");
  c.out.handle(350, c.modelLayout);
  c.out.text(3, "Layout1");
  c.out.handle(350, c.paperLayout);
  // Model space comes first with order 0, matching the entries just written.
  writeLayout(c, c.modelLayout, "Model", 0, c.db.modelSpaceId());
  writeLayout(c, c.paperLayout, "Layout1", 1, c.db.paperSpaceId());
  // The root is skipped because it is already out. Entities, symbol tables and their records are
  // in the set as well, but match none of the casts below and so write nothing in this section.
  for (ObjectId id : c.db.allIds()) {
    if (!c.isWritten(id) || id == c.db.namedObjectsDictionaryId()) continue;
    const DbObject *o = c.db.peek(id);
    if (auto *d = dynamic_cast<const Dictionary *>(o)) writeDictionary(c, *d);
    else if (auto *x = dynamic_cast<const Xrecord *>(o)) writeXrecord(c, *x);
    else if (auto *s = dynamic_cast<const SortentsTable *>(o)) writeSortents(c, *s);
    else if (auto *i = dynamic_cast<const ImageDef *>(o)) writeImageDef(c, *i);
    else if (auto *r = dynamic_cast<const ImageDefReactor *>(o)) writeImageDefReactor(c, *r);
    else if (auto *v = dynamic_cast<const RasterVariables *>(o)) writeRasterVariables(c, *v);
  }
  c.out.text(0, "ENDSEC");
}

} // namespace host::dxf
