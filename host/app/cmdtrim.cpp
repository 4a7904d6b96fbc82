// TRIM, EXTEND and FILLET on lines: trimmed or extended against boundary
// curves (lines, arcs, circles, polylines), and two lines brought to a sharp
// corner. Objects are picked by point, so scripts name them as a point on them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/app/cmdsupport.h"
#include "host/app/commands.h"
#include "host/app/hostcommands.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/intersect.h"
#include "host/input/editor.h"

namespace host {

namespace {

// Intersections this close to a line's end (as a fraction of its length)
// are the end itself.
constexpr double kEndTolerance = 1e-9;

// Where p falls along the line, 0 at its start and 1 at its end.
double along(const LineData &line, Point3d p) {
  const Vector3d d = line.end - line.start;
  const double len2 = dot(d, d);
  return len2 > 0 ? dot(p - line.start, d) / len2 : 0;
}

Point3d at(const LineData &line, double t) { return line.start + t * (line.end - line.start); }

// A picked line: its id, its record and where along it the pick fell.
struct PickedLine {
  ObjectId id;
  LineData line;
  double pick = 0;
};

// One object picked by point; it must be a line. RTNORM, RTNONE for Enter or
// a pick on nothing (which ends the picking), RTCAN; RTKWORD with keywords.
int pickLine(Session &session, Document &doc, std::string_view prompt, PickedLine *out) {
  Editor &ed = doc.editor();
  for (;;) {
    Point3d p;
    const int r = ed.entSel(prompt, &out->id, &p);
    if (r == RTERROR) return RTNONE;
    if (r != RTNORM) return r;
    auto ent = doc.database().open<Entity>(out->id, OpenMode::ForRead);
    const auto *line = ent ? std::get_if<LineData>(&ent->data()) : nullptr;
    if (line == nullptr) {
      session.print("Only lines are changed by this command.\n");
      continue;
    }
    out->line = *line;
    out->pick = along(*line, toWorld(ed, p));
    return RTNORM;
  }
}

// The parameters along the line (extended when extend) where it meets the
// boundaries, the line itself left out.
std::vector<double> crossings(Database &db, const PickedLine &picked, const std::vector<ObjectId> &edges,
                              bool extend) {
  std::vector<double> ts;
  for (ObjectId id : edges) {
    if (id == picked.id) continue;
    auto ent = db.open<Entity>(id, OpenMode::ForRead);
    if (!ent) continue;
    std::vector<Point3d> points;
    std::string why;
    if (!intersectEntities(picked.line, ent->data(), extend ? Extend::First : Extend::None, &points, &why)) continue;
    for (Point3d p : points) ts.push_back(along(picked.line, p));
  }
  return ts;
}

bool setLine(Session &session, Database &db, ObjectId id, const LineData &line) {
  auto ent = db.open<Entity>(id, OpenMode::ForWrite);
  if (ent && ent->setData(line) == Es::Ok) return true;
  session.print("The line cannot take the change.\n");
  return false;
}

// The picked part of the line goes, between the crossings nearest the pick
// on either side; a line crossed on both sides of the pick becomes two.
int trimLine(Session &session, Database &db, const PickedLine &picked, const std::vector<double> &ts) {
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  for (double t : ts) {
    if (t <= kEndTolerance || t >= 1 - kEndTolerance) continue;
    if (t < picked.pick) lo = std::max(lo, t);
    else hi = std::min(hi, t);
  }
  const bool hasLo = std::isfinite(lo), hasHi = std::isfinite(hi);
  if (!hasLo && !hasHi) {
    session.print("No cutting edge crosses the object there.\n");
    return RTNORM;
  }
  LineData first = picked.line, second = picked.line;
  if (hasLo && hasHi) {
    first.end = at(picked.line, lo);
    second.start = at(picked.line, hi);
    std::unique_ptr<Entity> props;
    {
      auto ent = db.open<Entity>(picked.id, OpenMode::ForRead);
      if (!ent) return RTERROR;
      props = std::unique_ptr<Entity>(static_cast<Entity *>(ent->clone().release()));
    }
    if (!appendEntity(session, db, second, props->blockId(), props.get())) return RTERROR;
    return setLine(session, db, picked.id, first) ? RTNORM : RTERROR;
  }
  if (hasLo) first.end = at(picked.line, lo);
  else first.start = at(picked.line, hi);
  return setLine(session, db, picked.id, first) ? RTNORM : RTERROR;
}

// The end nearer the pick moves along the line to the first boundary beyond it.
int extendLine(Session &session, Database &db, const PickedLine &picked, const std::vector<double> &ts) {
  const bool atEnd = picked.pick >= 0.5;
  double best = atEnd ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  for (double t : ts) {
    if (atEnd && t > 1 + kEndTolerance) best = std::min(best, t);
    if (!atEnd && t < -kEndTolerance) best = std::max(best, t);
  }
  if (!std::isfinite(best)) {
    session.print("The object does not meet a boundary edge.\n");
    return RTNORM;
  }
  LineData line = picked.line;
  (atEnd ? line.end : line.start) = at(picked.line, best);
  return setLine(session, db, picked.id, line) ? RTNORM : RTERROR;
}

int trimOrExtend(Session &session, bool extend) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  session.print(extend ? "Select boundary edges ...\n" : "Select cutting edges ...\n");
  std::vector<ObjectId> edges;
  if (int r = selectObjects(session, *doc, &edges); r != RTNORM) return r;
  const std::string prompt = extend ? "Select object to extend: " : "Select object to trim: ";
  for (;;) {
    PickedLine picked;
    const int r = pickLine(session, *doc, prompt, &picked);
    if (r == RTNONE) return RTNORM;
    if (r != RTNORM) return r;
    const std::vector<double> ts = crossings(doc->database(), picked, edges, extend);
    const int done = extend ? extendLine(session, doc->database(), picked, ts)
                            : trimLine(session, doc->database(), picked, ts);
    if (done != RTNORM) return done;
  }
}

// The line from the crossing to the end on the picked side of it.
LineData toCorner(const PickedLine &picked, Point3d corner) {
  LineData line = picked.line;
  if (picked.pick < along(picked.line, corner)) line.end = corner;
  else line.start = corner;
  return line;
}

int fillet(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  Database &db = doc->database();
  PickedLine first;
  for (;;) {
    session.print("Current settings: Radius = " + std::to_string(db.sysVars().getReal("FILLETRAD")) + "\n");
    ed.initGet(0, "Radius");
    const int r = pickLine(session, *doc, "Select first object or [Radius]: ", &first);
    if (r == RTNONE) return RTNORM;
    if (r == RTNORM) break;
    if (r != RTKWORD) return r;
    double radius = db.sysVars().getReal("FILLETRAD");
    ed.initGet(RSG_NONEG);
    const int rr = ed.getDist(nullptr, "Specify fillet radius: ", &radius);
    if (rr == RTNORM && db.sysVars().set("FILLETRAD", radius) != Es::Ok) return RTERROR;
    if (rr != RTNORM && rr != RTNONE) return rr;
  }
  PickedLine second;
  if (int r = pickLine(session, *doc, "Select second object: ", &second); r != RTNORM) return r == RTNONE ? RTNORM : r;
  if (db.sysVars().getReal("FILLETRAD") != 0) {
    session.print("This host fillets with a radius of 0 only.\n");
    return RTERROR;
  }
  if (first.id == second.id) {
    session.print("The two objects must differ.\n");
    return RTERROR;
  }
  Point3d corner;
  if (!intersectLines(first.line.start, first.line.end, second.line.start, second.line.end, false, &corner)) {
    session.print("The lines are parallel.\n");
    return RTERROR;
  }
  if (!setLine(session, db, first.id, toCorner(first, corner))) return RTERROR;
  return setLine(session, db, second.id, toCorner(second, corner)) ? RTNORM : RTERROR;
}

} // namespace

void registerTrimCommands(Session &session) {
  CommandStack &cs = session.commands();
  Session *s = &session;
  cs.addCommand(kHostCommandGroup, "TRIM", "TRIM", ACRX_CMD_MODAL, [s] { return trimOrExtend(*s, false); });
  cs.addCommand(kHostCommandGroup, "EXTEND", "EXTEND", ACRX_CMD_MODAL, [s] { return trimOrExtend(*s, true); });
  cs.addCommand(kHostCommandGroup, "FILLET", "FILLET", ACRX_CMD_MODAL, [s] { return fillet(*s); });
}

} // namespace host
