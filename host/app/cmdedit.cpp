// ERASE, EXPLODE, UNDO and U, and the commands the plug-in may invoke that
// this host does not carry out.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "host/app/cmdsupport.h"
#include "host/app/commands.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/input/editor.h"

namespace host {

namespace {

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

// The pieces of a light polyline: a line for each straight segment, an arc
// for each bulged one, each keeping the polyline's properties.
std::vector<EntityData> explodeLwPolyline(const LwPolylineData &p) {
  std::vector<EntityData> out;
  const size_t n = p.vertices.size();
  const size_t segments = p.closed ? n : (n == 0 ? 0 : n - 1);
  for (size_t i = 0; i < segments; ++i) {
    const LwPolylineVertex &a = p.vertices[i], &b = p.vertices[(i + 1) % n];
    const Point3d pa{a.x, a.y, p.elevation}, pb{b.x, b.y, p.elevation};
    if (pa == pb) continue;
    if (a.bulge == 0) {
      LineData l;
      l.start = pa, l.end = pb, l.normal = p.normal, l.thickness = p.thickness;
      out.emplace_back(l);
      continue;
    }
    // Included angle 4 atan(bulge), positive anticlockwise.
    const double theta = 4 * std::atan(a.bulge);
    const double chord = pa.distanceTo(pb);
    const double radius = chord / (2 * std::sin(std::fabs(theta) / 2));
    const Point3d mid{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, p.elevation};
    const double h = radius * std::cos(theta / 2); // centre's distance from the chord
    const Vector3d along{(pb.x - pa.x) / chord, (pb.y - pa.y) / chord, 0};
    const Vector3d left{-along.y, along.x, 0};
    const double side = a.bulge > 0 ? 1 : -1;
    ArcData arc;
    arc.center = mid + (side * h) * left;
    arc.radius = radius;
    const double sa = std::atan2(pa.y - arc.center.y, pa.x - arc.center.x);
    const double sb = std::atan2(pb.y - arc.center.y, pb.x - arc.center.x);
    const double tau = 2 * std::numbers::pi;
    arc.startAngle = std::fmod((a.bulge > 0 ? sa : sb) + tau, tau);
    arc.endAngle = std::fmod((a.bulge > 0 ? sb : sa) + tau, tau);
    arc.normal = p.normal, arc.thickness = p.thickness;
    out.emplace_back(arc);
  }
  return out;
}

int explode(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Database &db = doc->database();
  std::vector<ObjectId> chosen;
  if (int r = selectObjects(session, *doc, &chosen); r != RTNORM) return r;
  int refused = 0;
  for (ObjectId id : chosen) {
    std::vector<EntityData> pieces;
    std::unique_ptr<Entity> props;
    {
      auto ent = db.open<Entity>(id, OpenMode::ForRead);
      if (!ent) continue;
      if (const auto *p = std::get_if<LwPolylineData>(&ent->data())) pieces = explodeLwPolyline(*p);
      else {
        ++refused;
        continue;
      }
      props = std::unique_ptr<Entity>(static_cast<Entity *>(ent->clone().release()));
    }
    for (const EntityData &piece : pieces) {
      auto e = std::make_unique<Entity>(piece);
      e->setLayer(props->layer());
      e->setColorIndex(props->colorIndex());
      e->setLinetype(props->linetype());
      e->setLinetypeScale(props->linetypeScale());
      e->setLineWeight(props->lineWeight());
      if (Es es = db.appendEntity(std::move(e), props->blockId()); es != Es::Ok) {
        session.print(std::string("A piece could not be added: ") + statusText(es) + "\n");
        return RTERROR;
      }
    }
    db.erase(id);
  }
  if (refused > 0) session.print(std::to_string(refused) + " object(s) could not be exploded.\n");
  return RTNORM;
}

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
  ed.initGet(RSG_NOZERO | RSG_NONEG, "BEgin End Back");
  int n = 1;
  const int r = ed.getInt("Enter the number of operations to undo or [BEgin/End/Back] <1>: ", &n);
  if (r == RTNONE) n = 1;
  else if (r == RTKWORD) {
    std::string kw;
    ed.getInput(&kw);
    if (kw == "BEgin") {
      db.beginUndoGroup();
      return RTNORM;
    }
    if (kw == "End") {
      if (db.undoGroupOpen()) db.endUndoGroup();
      return RTNORM;
    }
    return undoSteps(session, db, static_cast<long>(db.undoSteps()));
  } else if (r != RTNORM) {
    return r;
  }
  return undoSteps(session, db, n);
}

} // namespace

void registerEditCommands(Session &session) {
  CommandStack &cs = session.commands();
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "ERASE", "ERASE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET, [s] { return erase(*s); });
  cs.addCommand(kHostCommandGroup, "EXPLODE", "EXPLODE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET,
                [s] { return explode(*s); });
  cs.addCommand(kHostCommandGroup, "UNDO", "UNDO", ACRX_CMD_MODAL, [s] { return undo(*s); });
  cs.addCommand(kHostCommandGroup, "U", "U", ACRX_CMD_MODAL, [s] {
    Document *doc = commandDocument(*s);
    return doc == nullptr ? RTERROR : undoSteps(*s, doc->database(), 1);
  });
  for (const char *name : {"UNDO", "U"}) cs.findMutable(name)->undoCommand = true;
  for (const char *name : {"CHANGE", "TRIM", "EXTEND", "FILLET", "ROTATE", "SCALE"}) {
    const std::string n = name;
    cs.addCommand(kHostCommandGroup, n, n, ACRX_CMD_MODAL, [s, n] {
      s->print(n + " is not available in this host.\n");
      return RTFAIL;
    });
  }
}

} // namespace host
