// ERASE, EXPLODE (polylines, block references, dimensions, patterned
// hatches), UNDO and U.
#include <memory>
#include <string>

#include "host/app/cmdsupport.h"
#include "host/app/commands.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/block.h"
#include "host/db/entitydata.h"
#include "host/db/explode.h"
#include "host/db/hatchlines.h"
#include "host/input/editor.h"

namespace host {

namespace {

// Edits the current drawing for ERASE, EXPLODE, UNDO and U. Each command takes its document from
// commandDocument, reports refusals through the session and returns an RT code. ERASE and EXPLODE
// gather ids with selectObjects and stop with RTERROR at the first object they cannot erase or
// piece they cannot append. EXPLODE turns an entity into plain records, appends those as new
// entities and only then erases the source. UNDO and U both end in undoSteps, which steps the
// database back one operation at a time.
int erase(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  std::vector<ObjectId> chosen;
  if (int r = selectObjects(session, *doc, &chosen); r != RTNORM) return r;
  for (ObjectId id : chosen)
    if (Es es = doc->database().erase(id); es != Es::Ok) {
      session.print(std::string("An object could not be erased: ") + statusText(es) + "\n");
      return RTERROR;
    }
  return RTNORM;
}

// A dimension's pieces are its block's entities as they are, each keeping
// its own properties (likes).
bool explodeDimension(Database &db, const DimensionData &dim, std::vector<EntityData> *pieces,
                      std::vector<std::unique_ptr<Entity>> *likes, std::string *why) {
  ObjectId blockId = dim.blockId;
  // The id wins and the name is only a fallback, so a null id with a name such as "*D3" is looked
  // up, while a null id with an empty name fails without a lookup.
  if (!blockId && (dim.blockName.empty() || db.blockId(dim.blockName, &blockId) != Es::Ok)) {
    *why = "it has no block";
    return false;
  }
  auto block = db.open<BlockRecord>(blockId, OpenMode::ForRead);
  if (!block) {
    *why = "its block cannot be read";
    return false;
  }
  for (ObjectId id : block->entities())
    if (auto ent = db.open<Entity>(id, OpenMode::ForRead)) {
      // Both lists grow together, so pieces[i] and likes[i] describe the same entity; one that
      // cannot be opened is left out of both.
      pieces->push_back(ent->data());
      likes->emplace_back(static_cast<Entity *>(ent->clone().release()));
    }
  return true;
}

// The records an entity explodes into: a polyline's lines and arcs, a block
// reference's block entities in place, a dimension's block entities, a
// patterned hatch's lines. False with the reason otherwise. likes, when
// filled, gives each piece its own properties.
bool explodeRecord(Database &db, const EntityData &data, std::vector<EntityData> *pieces,
                   std::vector<std::unique_ptr<Entity>> *likes, std::string *why) {
  if (const auto *dim = std::get_if<DimensionData>(&data)) return explodeDimension(db, *dim, pieces, likes, why);
  if (const auto *hatch = std::get_if<HatchData>(&data))
    return hatchPatternLines(*hatch, db.sysVars().getInt("MEASUREMENT") != 0, pieces, why);
  if (const auto *ref = std::get_if<BlockReferenceData>(&data)) {
    ObjectId blockId = ref->blockId;
    if (!blockId && db.blockId(ref->blockName, &blockId) != Es::Ok) {
      *why = "its block is missing";
      return false;
    }
    auto block = db.open<BlockRecord>(blockId, OpenMode::ForRead);
    if (!block) {
      *why = "its block cannot be read";
      return false;
    }
    // The block's records are copied out first and handed over with its origin. likes stays empty
    // here, so the pieces later take the reference's own properties.
    std::vector<EntityData> inner;
    for (ObjectId id : block->entities())
      if (auto ent = db.open<Entity>(id, OpenMode::ForRead)) inner.push_back(ent->data());
    return explodeBlockReference(*ref, block->origin, inner, pieces, why);
  }
  // Kinds not matched above end up here, and explodePolyline's result and reason are passed on
  // unchanged.
  return explodePolyline(data, pieces, why);
}

// An object that cannot be exploded is reported and skipped, and the rest still go on; a piece
// that cannot be appended ends the whole command.
int explode(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Database &db = doc->database();
  std::vector<ObjectId> chosen;
  if (int r = selectObjects(session, *doc, &chosen); r != RTNORM) return r;
  for (ObjectId id : chosen) {
    std::vector<EntityData> pieces;
    std::vector<std::unique_ptr<Entity>> likes;
    std::string why;
    // Holds a copy of the source, whose block and properties are still needed after the read open
    // below has ended.
    std::unique_ptr<Entity> props;
    {
      auto ent = db.open<Entity>(id, OpenMode::ForRead);
      if (!ent) continue;
      if (!explodeRecord(db, ent->data(), &pieces, &likes, &why)) {
        session.print("An object cannot be exploded: " + why + "\n");
        continue;
      }
      props = std::unique_ptr<Entity>(static_cast<Entity *>(ent->clone().release()));
    }
    // Pieces go into the block that holds the source, not always model space. With 3 pieces and 3
    // likes each has its own properties; with no likes all 3 use props.
    for (size_t i = 0; i < pieces.size(); ++i)
      if (!appendEntity(session, db, pieces[i], props->blockId(), i < likes.size() ? likes[i].get() : props.get()))
        return RTERROR;
    db.erase(id);
  }
  return RTNORM;
}

// Running out of steps is not an error: with count 5 and 2 steps recorded, the third call gets
// NothingToUndo, the message is printed and the result is RTNORM. A count of 0 does nothing and
// prints nothing.
int undoSteps(Session &session, Database &db, long count) {
  for (long i = 0; i < count; ++i) {
    const Es es = db.undo();
    if (es == Es::NothingToUndo) {
      session.print("Everything has been undone\n");
      break;
    }
    if (es != Es::Ok) {
      session.print(std::string("Undo failed: ") + statusText(es) + "\n");
      return RTERROR;
    }
  }
  return RTNORM;
}

int undo(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  Database &db = doc->database();
  // Has to come right before getInt, since it sets the limits and keywords for that prompt: zero
  // and negative counts are refused.
  ed.initGet(RSG_NOZERO | RSG_NONEG, "BEgin End Back");
  int n = 1;
  const int r = ed.getInt("Enter the number of operations to undo or [BEgin/End/Back] <1>: ", &n);
  if (r == RTNONE) n = 1;
  else if (r == RTKWORD) {
    std::string kw;
    ed.getInput(&kw);
    // Keywords are compared exactly as spelled in the initGet list, so the two spellings must
    // change together.
    if (kw == "BEgin") {
      db.beginUndoGroup();
      return RTNORM;
    }
    if (kw == "End") {
      // End without an open group is quietly accepted.
      if (db.undoGroupOpen()) db.endUndoGroup();
      return RTNORM;
    }
    // Back asks for as many steps as are recorded now, so the loop finishes without reaching the
    // "Everything has been undone" message.
    return undoSteps(session, db, static_cast<long>(db.undoSteps()));
  } else if (r != RTNORM) {
    return r;
  }
  return undoSteps(session, db, n);
}

} // namespace

void registerEditCommands(Session &session) {
  CommandStack &cs = session.commands();
  // The commands capture this pointer, so the session must outlive any call to them.
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "ERASE", "ERASE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET, [s] { return erase(*s); });
  cs.addCommand(kHostCommandGroup, "EXPLODE", "EXPLODE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET,
                [s] { return explode(*s); });
  cs.addCommand(kHostCommandGroup, "UNDO", "UNDO", ACRX_CMD_MODAL, [s] { return undo(*s); });
  cs.addCommand(kHostCommandGroup, "U", "U", ACRX_CMD_MODAL, [s] {
    Document *doc = commandDocument(*s);
    return doc == nullptr ? RTERROR : undoSteps(*s, doc->database(), 1);
  });
  // Must follow the addCommand calls above, because the looked-up entry is dereferenced at once.
  for (const char *name : {"UNDO", "U"}) cs.findMutable(name)->undoCommand = true;
}

} // namespace host
