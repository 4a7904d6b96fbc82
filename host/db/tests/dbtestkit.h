// Helpers of the database tests: a reactor that logs what it is told, a
// whole-database snapshot that compares saved state, and entity makers.
#pragma once

#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::test {

// Gives the database tests a recorder, a comparer and entity makers. Log turns the callbacks of
// both reactor interfaces into one ordered list of strings, where "db." marks those from the
// database, so a test can check the order across both. Snapshot copies objects and system
// variables up front and later names the first difference from a live database. The makers build
// unattached entities, which append hands over to a database.
struct Log : ObjectReactor, DatabaseReactor {
  std::vector<std::string> events;
  void openedForModify(const DbObject &) override { events.push_back("openedForModify"); }
  void modified(const DbObject &) override { events.push_back("modified"); }
  void modifiedGraphics(const DbObject &) override { events.push_back("modifiedGraphics"); }
  void erased(const DbObject &, bool erasing) override { events.push_back(erasing ? "erased" : "unerased"); }
  void objectClosed(ObjectId) override { events.push_back("objectClosed"); }
  void goodbye(const DbObject &) override { events.push_back("goodbye"); }
  void cancelled(const DbObject &) override { events.push_back("cancelled"); }
  void objectAppended(const Database &, const DbObject &o) override { events.push_back(std::string("db.appended ") + o.kindName()); }
  void objectUnappended(const Database &, const DbObject &o) override { events.push_back(std::string("db.unappended ") + o.kindName()); }
  void objectModified(const Database &, const DbObject &o) override { events.push_back(std::string("db.modified ") + o.kindName()); }
  void objectErased(const Database &, const DbObject &o, bool erasing) override {
    events.push_back(std::string(erasing ? "db.erased " : "db.unerased ") + o.kindName());
  }
  void sysVarChanged(const Database &, const std::string &name) override { events.push_back("db.sysvar " + name); }
  void clear() { events.clear(); }
};

// Every object's saved state and every system variable.
struct Snapshot {
  // Owns deep copies, so later edits to the database cannot change what was saved.
  std::map<ObjectId, std::unique_ptr<DbObject>> objects;
  std::vector<std::pair<std::string, SysVarValue>> vars;

  explicit Snapshot(const Database &db) {
    for (ObjectId id : db.allIds()) objects[id] = db.peek(id)->clone();
    for (const SysVarInfo *v : db.sysVars().all()) vars.emplace_back(v->name, v->value);
  }
  // Empty when equal, else what differs first.
  std::string differenceTo(const Database &db) const {
    std::vector<ObjectId> ids = db.allIds();
    // With equal counts, finding each current id in the map proves the two sets equal, so lost
    // objects need no search of their own. If id 5 gave way to id 7, the answer is "new object 7".
    if (ids.size() != objects.size()) return "object count " + std::to_string(ids.size()) + " vs " + std::to_string(objects.size());
    for (ObjectId id : ids) {
      auto it = objects.find(id);
      if (it == objects.end()) return "new object " + std::to_string(id.value);
      if (!db.peek(id)->sameState(*it->second)) return std::string("changed ") + it->second->kindName() + " " + std::to_string(id.value);
    }
    std::vector<std::pair<std::string, SysVarValue>> now;
    for (const SysVarInfo *v : db.sysVars().all()) now.emplace_back(v->name, v->value);
    // Order counts as well as names and values, since both sides are vectors filled from the same
    // listing.
    if (now != vars) return "system variables";
    return {};
  }
};

inline std::unique_ptr<Entity> line(double x0, double y0, double x1, double y1) {
  LineData d;
  d.start = {x0, y0, 0};
  d.end = {x1, y1, 0};
  return std::make_unique<Entity>(EntityData{d});
}

inline std::unique_ptr<Entity> circle(double x, double y, double r) {
  CircleData d;
  d.center = {x, y, 0};
  d.radius = r;
  return std::make_unique<Entity>(EntityData{d});
}

// Sets only the block's name; the database fills in blockId when the reference is appended.
inline std::unique_ptr<Entity> insert(const std::string &block, double x = 0, double y = 0) {
  BlockReferenceData d;
  d.blockName = block;
  d.position = {x, y, 0};
  return std::make_unique<Entity>(EntityData{d});
}

// Any refusal comes back as a null id and its reason is lost, so tests about the reason call
// appendEntity themselves.
inline ObjectId append(Database &db, std::unique_ptr<Entity> e, ObjectId block = {}) {
  ObjectId id;
  Es es = db.appendEntity(std::move(e), block, &id);
  return es == Es::Ok ? id : ObjectId{};
}

} // namespace host::test
