// Shared pieces of the host's own commands.
#include "host/app/cmdsupport.h"


#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/entlist.h"
#include "host/db/extents.h"
#include "host/input/editor.h"

namespace host {

// Gives the other commands their current document, their way of adding entities and their extents.
// New entities pass through appendEntity, which adds first and sets properties afterwards. Extents
// come from two functions that call each other, boxAt for one entity and blockBox for a block's
// contents, so nested references are followed down to a fixed depth.
Document *commandDocument(Session &session) {
  Document *doc = session.documents().curDocument();
  if (doc == nullptr) session.print("No drawing is open.\n");
  return doc;
}

ObjectId appendEntity(Session &session, Database &db, const EntityData &data, ObjectId block,
                      const Entity *like) {
  ObjectId id;
  const Es es = db.appendEntity(std::make_unique<Entity>(data), block ? block : db.modelSpaceId(), &id);
  if (es != Es::Ok) {
    session.print(std::string("The entity was not added: ") + statusText(es) + "\n");
    return {};
  }
  // Properties are set through a write open, once the entity is in place.
  auto ent = db.open<Entity>(id, OpenMode::ForWrite);
  // The entity is already in the database, so its id is returned even though its properties could
  // not be set.
  if (!ent) return id;
  if (like != nullptr) {
    ent->setLayer(like->layer());
    ent->setColorIndex(like->colorIndex());
    ent->setLinetype(like->linetype());
    ent->setLinetypeScale(like->linetypeScale());
    ent->setLineWeight(like->lineWeight());
  } else {
    // Without a model entity only the layer is set, and only if CLAYER is non-empty and differs
    // from the layer the entity already has.
    const std::string layer = db.sysVars().getString("CLAYER");
    if (!layer.empty() && layer != ent->layer()) ent->setLayer(layer);
  }
  return id;
}

ObjectId appendToModelSpace(Session &session, Document &doc, const EntityData &data) {
  return appendEntity(session, doc.database(), data, {}, nullptr);
}

Point3d toWorld(Editor &ed, Point3d ucs) {
  // Starts from the input, so there is a defined point to return even if trans writes nothing.
  Point3d w = ucs;
  ed.trans(ucs, CoordSys::Ucs, CoordSys::World, false, &w);
  return w;
}

namespace {

// Block references nest; a deeper chain than this is not followed (the
// database refuses cycles, this bounds the work of a deep but legal one).
constexpr int kMaxBlockDepth = 32;

// Declared ahead because blockBox and boxAt call each other.
bool boxAt(Database &db, const EntityData &data, Extents3d *out, int depth);

bool blockBox(Database &db, ObjectId block, Point3d *base, Extents3d *out, int depth) {
  // Model space is depth 0 and a reference in it opens its block at depth 1, so blocks down to
  // depth 32 are measured and one at 33 adds nothing.
  if (depth > kMaxBlockDepth) return false;
  auto rec = db.open<BlockRecord>(block, OpenMode::ForRead);
  if (!rec) return false;
  *base = rec->origin;
  Extents3d all;
  for (ObjectId id : rec->entities()) {
    auto ent = db.open<Entity>(id, OpenMode::ForRead);
    if (!ent || !ent->visible()) continue;
    Extents3d e;
    // An entity without a box is passed over and does not fail the block.
    if (boxAt(db, ent->data(), &e, depth + 1)) all.add(e);
  }
  // A block that is empty, or holds nothing visible with a box, has no extents, and out is left
  // untouched.
  if (!all.valid) return false;
  *out = all;
  return true;
}

bool boxAt(Database &db, const EntityData &data, Extents3d *out, int depth) {
  if (const auto *ref = std::get_if<BlockReferenceData>(&data)) {
    ObjectId block = ref->blockId;
    if (!block && db.blockId(ref->blockName, &block) != Es::Ok) return false;
    Point3d base;
    Extents3d inner;
    // The order matters: blockBox fills base and inner, which blockReferenceExtents then places
    // through the reference.
    return blockBox(db, block, &base, &inner, depth) && blockReferenceExtents(*ref, base, inner, out);
  }
  return entityExtents(data, out);
}

} // namespace

bool entityBox(Database &db, const EntityData &data, Extents3d *out) { return boxAt(db, data, out, 0); }

bool modelSpaceExtents(Database &db, Extents3d *out) {
  // Filled by blockBox but not needed, as model space is not placed through a reference.
  Point3d base;
  return blockBox(db, db.modelSpaceId(), &base, out, 0);
}

} // namespace host
