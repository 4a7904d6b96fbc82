// entget/entmake/entmod/entdel/entnext/entlast: the common properties and
// extended data around the kind's own groups, which entgroups.h maps.
#include "host/db/entlist.h"

#include "host/db/block.h"
#include "host/db/entgroups.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/entmakeseq.h"
#include "host/db/dbinternal.h"
#include "host/db/names.h"
#include "host/db/symtab.h"

#include <cstdio>

namespace host {

namespace {

// The list up to its extended data, and the extended data by application.
struct SplitList {
  GroupList main;
  std::vector<XdataEntry> xdata;
  bool hasXdata = false;
};

// Groups are copied to main until a -3 group turns the rest into extended data; nothing after that
// returns to main. The list (0 LINE) (8 0) (-3) (1001 APP) (1070 5) gives two main groups and one
// entry, APP, holding the 1070 group.
Es splitXdata(const GroupList &list, SplitList *out) {
  bool inX = false;
  for (const Group &g : list) {
    if (g.code == -3) {
      inX = out->hasXdata = true;
      continue;
    }
    if (!inX) {
      out->main.push_back(g);
    } else if (g.code == 1001) {
      if (!g.isString() || g.asString().empty()) return Es::InvalidInput;
      out->xdata.push_back({g.asString(), {}});
    } else {
      // A data group needs a 1001 before it to name its application. An ordinary group such as 8
      // placed after the -3 is refused here as well.
      if (out->xdata.empty() || g.code < 1000 || g.code > 1071) return Es::InvalidInput;
      out->xdata.back().groups.push_back(g);
    }
  }
  return Es::Ok;
}

// Common properties a list gives; absent ones stay unset.
struct Common {
  // These two point into the list given to readCommon, so that list must outlive the Common. The
  // numbers and the owner are held by value.
  const std::string *layer = nullptr;
  const std::string *linetype = nullptr;
  std::optional<int> color, lineWeight;
  std::optional<double> ltscale;
  std::optional<bool> visible;
  std::optional<ObjectId> owner;
};

// Reads only the common codes and skips the others, since the kind's own groups stand in the same
// list. When a code is repeated the last one wins. On failure the Common may be partly filled and
// is not to be used.
Es readCommon(const Database &db, const GroupList &list, Common *c) {
  for (const Group &g : list) {
    switch (g.code) {
    case 8:
      // Unlike the linetype below, a layer that does not exist is accepted here, because
      // ensureLayer makes it later inside the transaction.
      if (!g.isString() || g.asString().empty()) return Es::InvalidInput;
      c->layer = &g.asString();
      break;
    case 6:
      if (!g.isString()) return Es::InvalidInput;
      if (!db.hasRecord(TableKind::Linetype, g.asString())) return Es::KeyNotFound;
      c->linetype = &g.asString();
      break;
    case 62:
      if (!g.isInt() || g.asInt() < 0 || g.asInt() > 256) return Es::InvalidInput;
      c->color = int(g.asInt());
      break;
    case 370:
      if (!g.isInt() || g.asInt() < kLineWeightDefault || g.asInt() > 211) return Es::InvalidInput;
      c->lineWeight = int(g.asInt());
      break;
    case 48:
      if (!(g.isReal() || g.isInt()) || !(g.asReal() > 0)) return Es::InvalidInput;
      c->ltscale = g.asReal();
      break;
    case 60:
      if (!g.isInt()) return Es::InvalidInput;
      // 0 means visible and any other whole number hides the entity.
      c->visible = g.asInt() == 0;
      break;
    case 330: {
      auto *block = dynamic_cast<const BlockRecord *>(db.peek(g.asId()));
      // The cast also gives null when peek finds nothing, so an unknown id and an object that is
      // not a block fail alike.
      if (!block || block->isErased()) return Es::InvalidInput;
      c->owner = g.asId();
      break;
    }
    default: break;
    }
  }
  return Es::Ok;
}

Es checkXdata(const Database &db, const std::vector<XdataEntry> &xdata) {
  // Applications are not made on demand as layers are: one that has no AppId record fails the
  // whole call.
  for (const XdataEntry &x : xdata)
    if (!db.hasRecord(TableKind::AppId, x.app)) return Es::KeyNotFound;
  return Es::Ok;
}

// A missing layer is made, as the platform does, with the default settings.
Es ensureLayer(Database &db, const std::string &name) {
  if (db.hasRecord(TableKind::Layer, name)) return Es::Ok;
  return db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>(name));
}

// Stops at the first failure and returns it, but the properties set before it stay changed. Both
// callers then abort their transaction.
Es applyCommon(Entity &ent, const Common &c) {
  Es es = Es::Ok;
  if (c.layer && es == Es::Ok) es = ent.setLayer(*c.layer);
  if (c.linetype && es == Es::Ok) es = ent.setLinetype(*c.linetype);
  if (c.color && es == Es::Ok) es = ent.setColorIndex(*c.color);
  if (c.lineWeight && es == Es::Ok) es = ent.setLineWeight(*c.lineWeight);
  if (c.ltscale && es == Es::Ok) es = ent.setLinetypeScale(*c.ltscale);
  if (c.visible && es == Es::Ok) es = ent.setVisible(*c.visible);
  return es;
}

std::string handleText(ObjectId id) {
  char buf[24];
  // Upper-case hexadecimal without leading zeros, so 255 gives "FF". A 64-bit value needs at most
  // 16 digits and the terminator, which fits the buffer.
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(id.value));
  return buf;
}

// Entities of the drawing in entnext order: model space, then paper space,
// erased ones included so that a walk can go on from one just deleted.
std::vector<ObjectId> drawingEntities(const Database &db) {
  std::vector<ObjectId> out;
  for (ObjectId block : {db.modelSpaceId(), db.paperSpaceId()})
    if (auto *rec = dynamic_cast<const BlockRecord *>(db.peek(block)))
      for (ObjectId id : rec->entities())
        if (db.peek(id)) out.push_back(id);
  return out;
}

// The id must be one that peek finds, since the result is dereferenced; callers test peek first or
// use ids from drawingEntities.
bool live(const Database &db, ObjectId id) { return !db.peek(id)->isErased(); }

} // namespace

// Builds the list as entity name, type, owner, handle, common properties, the kind's remaining
// groups and then extended data. out is assigned only on success.
Es entGet(Database &db, ObjectId id, GroupList *out) {
  auto ent = db.open<Entity>(id, OpenMode::ForRead);
  if (!ent) return ent.status();
  GroupList kind = entityToGroups(ent->data());
  GroupList list{{-1, id}};
  auto rest = kind.begin();
  // The type name is taken off the front of the kind's groups so that it stands right after the
  // entity name; rest then marks where the others continue.
  if (rest != kind.end() && rest->code == 0) list.push_back(*rest++);
  list.push_back({330, ent->ownerId()});
  list.push_back({5, handleText(id)});
  list.push_back({8, ent->layer()});
  if (!sameName(ent->linetype(), "BYLAYER")) list.push_back({6, ent->linetype()});
  // Default values are left out, and entMod leaves an absent property as it is. Removing group 62
  // from a list therefore does not restore BYLAYER; that takes an explicit 62 with 256.
  if (ent->colorIndex() != kColorByLayer) list.push_back({62, ent->colorIndex()});
  if (ent->linetypeScale() != 1.0) list.push_back({48, ent->linetypeScale()});
  if (ent->lineWeight() != kLineWeightByLayer) list.push_back({370, ent->lineWeight()});
  if (!ent->visible()) list.push_back({60, 1});
  list.insert(list.end(), rest, kind.end());
  if (!ent->xdata().empty()) {
    list.push_back({-3});
    for (const XdataEntry &x : ent->xdata()) {
      list.push_back({1001, x.app});
      list.insert(list.end(), x.groups.begin(), x.groups.end());
    }
  }
  *out = std::move(list);
  return Es::Ok;
}

// Makes an entity from one list, or from several when the builder is collecting a sequence.
// Reading and checking come before the transaction, so a bad list is refused with no change to the
// drawing.
Es entMake(Database &db, const GroupList &list, ObjectId *out) {
  if (out) *out = {};
  SplitList split;
  if (Es es = splitXdata(list, &split); es != Es::Ok) return es;
  EntityData data;
  std::string why;
  ComplexEntityBuilder &builder = db.entmakeBuilder();
  const GroupList *header = &split.main;
  switch (builder.feed(split.main, &data, &why)) {
  case ComplexEntityBuilder::Step::Refused: return Es::InvalidInput;
  // The sequence is still open, so the call succeeds while out stays null; a caller must not take
  // Ok to mean that an entity exists.
  case ComplexEntityBuilder::Step::Pending: return Es::Ok;
  case ComplexEntityBuilder::Step::Complete: header = &builder.header(); break;
  case ComplexEntityBuilder::Step::Single:
    if (!groupsToEntity(split.main, &data, &why)) return Es::InvalidInput;
    break;
  }
  // Extended data comes with the header of a sequence.
  SplitList headerSplit;
  if (header != &split.main) {
    if (Es es = splitXdata(*header, &headerSplit); es != Es::Ok) return es;
    header = &headerSplit.main;
    // The closing list's extended data gives way to that of the header, just as the common
    // properties are read from the header.
    split.xdata = headerSplit.xdata;
  }
  Common common;
  if (Es es = readCommon(db, *header, &common); es != Es::Ok) return es;
  if (Es es = checkXdata(db, split.xdata); es != Es::Ok) return es;

  auto ent = std::make_unique<Entity>(data);
  for (const XdataEntry &x : split.xdata) ent->setXdata(x.app, x.groups);
  // A refused append takes the layer it made back with it.
  UndoGroup group(db);
  db.startTransaction();
  // The layer has to exist before applyCommon, because setLayer refuses an unknown name once an
  // entity has a database.
  Es es = common.layer ? ensureLayer(db, *common.layer) : Es::Ok;
  if (es == Es::Ok) es = applyCommon(*ent, common);
  ObjectId id;
  // Without a 330 group a null owner is passed on, which leaves the choice of block to
  // appendEntity.
  if (es == Es::Ok) es = db.appendEntity(std::move(ent), common.owner.value_or(ObjectId{}), &id);
  if (es != Es::Ok) {
    db.abortTransaction();
    return es;
  }
  db.endTransaction();
  if (out) *out = id;
  return Es::Ok;
}

// Checks everything against the peeked entity first, then opens it for writing inside a
// transaction, so that a failure half way is rolled back together with any layer made for it.
Es entMod(Database &db, const GroupList &list) {
  const Group *named = findGroup(list, -1);
  if (!named || !named->isId()) return Es::InvalidInput;
  ObjectId id = named->asId();
  auto *peeked = dynamic_cast<const Entity *>(db.peek(id));
  // A null cast has two causes: the id names an object that is not an entity, or the database does
  // not hold it.
  if (!peeked) return db.contains(id) ? Es::WrongKind : Es::UnknownId;
  if (peeked->isErased()) return Es::WasErased;
  SplitList split;
  if (Es es = splitXdata(list, &split); es != Es::Ok) return es;
  // The kind cannot change, and the kind's groups are read with its name.
  if (const Group *kind = findGroup(split.main, 0); kind && !sameName(kind->asString(), peeked->kindName()))
    return Es::WrongKind;
  GroupList kindList = split.main;
  if (!findGroup(kindList, 0)) kindList.insert(kindList.begin(), Group{0, peeked->kindName()});
  // Starts from a default record, not the entity's current one. Of the old record only polyline
  // vertices and block attributes are carried over below.
  EntityData data;
  std::string why;
  if (!groupsToEntity(kindList, &data, &why)) return Es::InvalidInput;
  // A header list does not carry the sub-entities: they stay as they are.
  if (auto *poly = std::get_if<Polyline2dData>(&data))
    poly->vertices = std::get<Polyline2dData>(peeked->data()).vertices;
  if (auto *ref = std::get_if<BlockReferenceData>(&data))
    ref->attributes = std::get<BlockReferenceData>(peeked->data()).attributes;
  Common common;
  if (Es es = readCommon(db, split.main, &common); es != Es::Ok) return es;
  // A list from entGet carries the owner and so passes, but an entity cannot be moved to another
  // block this way.
  if (common.owner && *common.owner != peeked->ownerId()) return Es::InvalidInput;
  if (Es es = checkXdata(db, split.xdata); es != Es::Ok) return es;
  // A reference may not come to name a block containing its own block.
  if (auto *ref = std::get_if<BlockReferenceData>(&data)) {
    ObjectId target;
    if (db.getRecord(TableKind::Block, ref->blockName, &target) != Es::Ok) return Es::KeyNotFound;
    auto *rec = dynamic_cast<const BlockRecord *>(db.peek(target));
    // For example, if block B contains a reference to A, an entity living in A may not be made to
    // refer to B.
    if (rec->isLayout() || db.wouldCycle(peeked->ownerId(), target)) return Es::SelfReference;
    // The id must follow the name, or the record would keep pointing at the block it named before.
    ref->blockId = target;
  }

  UndoGroup group(db);
  db.startTransaction();
  Es es = common.layer ? ensureLayer(db, *common.layer) : Es::Ok;
  if (es == Es::Ok) {
    // The inner scope ends the handle's life before the transaction is ended or aborted.
    auto ent = db.open<Entity>(id, OpenMode::ForWrite);
    es = ent ? ent->setData(data) : ent.status();
    // If the open failed, es already holds its status, so ent is not dereferenced here or in the
    // loop below.
    if (es == Es::Ok) es = applyCommon(*ent, common);
    for (const XdataEntry &x : split.xdata)
      if (es == Es::Ok) es = ent->setXdata(x.app, x.groups);
    if (es != Es::Ok && ent) ent.abandon();
  }
  if (es != Es::Ok) {
    db.abortTransaction();
    return es;
  }
  db.endTransaction();
  return Es::Ok;
}

Es entDel(Database &db, ObjectId id) {
  const DbObject *obj = db.peek(id);
  if (!obj) return id.isNull() ? Es::NullId : Es::UnknownId;
  if (!dynamic_cast<const Entity *>(obj)) return Es::WrongKind;
  // Passes the opposite of the present state, so calling entDel on an erased entity brings it
  // back.
  return db.erase(id, !obj->isErased());
}

// A null id starts at the drawing's first live entity. Inside any block other than model and paper
// space the walk stays in that block and ends with a null id.
ObjectId entNext(const Database &db, ObjectId after) {
  if (const DbObject *obj = after.isNull() ? nullptr : db.peek(after)) {
    const ObjectId owner = obj->ownerId();
    const auto *block = dynamic_cast<const BlockRecord *>(db.peek(owner));
    if (block && owner != db.modelSpaceId() && owner != db.paperSpaceId()) {
      const std::vector<ObjectId> &ids = block->entities();
      std::size_t i = 0;
      while (i < ids.size() && ids[i] != after) ++i;
      // The first step moves past the given entity, which may itself be erased. If it was not
      // found, i is already beyond the end and the result is null.
      for (++i; i < ids.size(); ++i)
        if (db.peek(ids[i]) && live(db, ids[i])) return ids[i];
      return {};
    }
  }
  // Both spaces form one sequence, so the last entity of model space is followed by the first live
  // one of paper space.
  std::vector<ObjectId> ids = drawingEntities(db);
  std::size_t i = 0;
  if (!after.isNull()) {
    while (i < ids.size() && ids[i] != after) ++i;
    // An id that is not in the sequence ends the walk instead of starting it again from the
    // beginning.
    if (i == ids.size()) return {};
    ++i;
  }
  for (; i < ids.size(); ++i)
    if (live(db, ids[i])) return ids[i];
  return {};
}

// Walked backwards in place: a command that has just made an entity can
// always learn its name, whatever memory is left.
ObjectId entLast(const Database &db) {
  // Paper space comes first because it is last in entNext order; model space is searched only when
  // paper space has no live entity.
  for (ObjectId block : {db.paperSpaceId(), db.modelSpaceId()})
    if (auto *rec = dynamic_cast<const BlockRecord *>(db.peek(block))) {
      const std::vector<ObjectId> &ids = rec->entities();
      for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (db.peek(*it) && live(db, *it)) return *it;
    }
  return {};
}

} // namespace host
