// ROTATE and SCALE: selected entities turned or scaled about a base point,
// each with its Reference option (an angle or a length given by two points
// and the new value it should become).
#include <cmath>
#include <string>

#include "host/app/cmdsupport.h"
#include "host/app/commands.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/transform.h"
#include "host/input/editor.h"

namespace host {

namespace {

// Every chosen entity through the map; the first refusal fails the command
// (and the command stack then takes back what was already changed).
int transformAll(Session &session, Database &db, const std::vector<ObjectId> &ids, const Matrix3d &map) {
  for (ObjectId id : ids) {
    auto ent = db.open<Entity>(id, OpenMode::ForWrite);
    if (!ent) continue;
    EntityData data = ent->data();
    std::string why;
    if (!transformEntity(data, map, &why) || ent->setData(data) != Es::Ok) {
      session.print("An object cannot take the change: " + why + "\n");
      return RTERROR;
    }
  }
  return RTNORM;
}

// The selection and base point both commands start with.
int selectAndBase(Session &session, Document &doc, std::vector<ObjectId> *ids, Point3d *base) {
  if (int r = selectObjects(session, doc, ids); r != RTNORM) return r;
  if (ids->empty()) return RTNONE;
  const int r = doc.editor().getPoint(nullptr, "Specify base point: ", base);
  return r == RTNONE ? RTCAN : r;
}

int rotate(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  std::vector<ObjectId> ids;
  Point3d base;
  if (int r = selectAndBase(session, *doc, &ids, &base); r != RTNORM) return r == RTNONE ? RTNORM : r;
  double angle = 0;
  ed.initGet(0, "Reference");
  int r = ed.getAngle(&base, "Specify rotation angle or [Reference] <0>: ", &angle);
  if (r == RTKWORD) {
    double from = 0, to = 0;
    if (r = ed.getAngle(nullptr, "Specify the reference angle <0>: ", &from); r != RTNORM && r != RTNONE) return r;
    if (r = ed.getAngle(&base, "Specify the new angle: ", &to); r != RTNORM) return r == RTNONE ? RTCAN : r;
    angle = to - from;
  } else if (r != RTNORM && r != RTNONE) {
    return r;
  }
  return transformAll(session, doc->database(), ids, Matrix3d::rotationZ(angle, toWorld(ed, base)));
}

int scale(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  std::vector<ObjectId> ids;
  Point3d base;
  if (int r = selectAndBase(session, *doc, &ids, &base); r != RTNORM) return r == RTNONE ? RTNORM : r;
  double k = 1;
  ed.initGet(RSG_NOZERO | RSG_NONEG, "Reference");
  int r = ed.getDist(&base, "Specify scale factor or [Reference] <1>: ", &k);
  if (r == RTKWORD) {
    double from = 1, to = 1;
    ed.initGet(RSG_NOZERO | RSG_NONEG);
    if (r = ed.getDist(nullptr, "Specify reference length <1>: ", &from); r != RTNORM && r != RTNONE) return r;
    ed.initGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG);
    if (r = ed.getDist(&base, "Specify new length: ", &to); r != RTNORM) return r;
    k = to / from;
  } else if (r != RTNORM && r != RTNONE) {
    return r;
  }
  return transformAll(session, doc->database(), ids, Matrix3d::scaling(k, toWorld(ed, base)));
}

} // namespace

void registerTransformCommands(Session &session) {
  CommandStack &cs = session.commands();
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "ROTATE", "ROTATE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET, [s] { return rotate(*s); });
  cs.addCommand(kHostCommandGroup, "SCALE", "SCALE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET, [s] { return scale(*s); });
}

} // namespace host
