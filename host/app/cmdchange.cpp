// CHANGE: the Properties option (elevation, layer, colour) of the selected
// entities, or a change point, which moves the nearer end of each line to it.
#include <cctype>
#include <charconv>
#include <functional>
#include <string>
#include <vector>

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

// The record at the elevation, for the flat kinds that have one; false for
// the others.
bool atElevation(EntityData &data, double z) {
  // The kinds are tried in turn and the record is edited in place. A line from z 0 to z 5 put at
  // elevation 2 gets z 2 at both ends, so its slope is lost.
  if (auto *line = std::get_if<LineData>(&data)) {
    line->start.z = line->end.z = z;
  } else if (auto *arc = std::get_if<ArcData>(&data)) {
    arc->center.z = z;
  } else if (auto *circle = std::get_if<CircleData>(&data)) {
    circle->center.z = z;
  } else if (auto *point = std::get_if<PointData>(&data)) {
    point->position.z = z;
  } else if (auto *lw = std::get_if<LwPolylineData>(&data)) {
    lw->elevation = z;
  } else if (auto *poly = std::get_if<Polyline2dData>(&data); poly && !poly->is3d()) {
    // The height is kept both in the record and in each vertex, so the two are set together to
    // stay equal. A 3D polyline fails the condition and ends in the false branch.
    poly->elevation = z;
    for (Polyline2dVertex &v : poly->vertices) v.position.z = z;
  } else {
    return false;
  }
  return true;
}

// A colour answer: a number 0..256, BYBLOCK or BYLAYER; -1 otherwise.
int colorNumber(const std::string &text) {
  // The words match in any letter case. The cast to unsigned char is needed because toupper is
  // undefined for negative char values.
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "BYLAYER") return 256;
  if (upper == "BYBLOCK") return 0;
  int n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be the number: "12a" stops before the end, an empty or overflowing text
  // sets ec, and 257 is out of range, so each of them gives -1.
  return ec == std::errc() && end == text.data() + text.size() && n >= 0 && n <= 256 ? n : -1;
}

// Opens the entities one by one for writing and passes them to change. An id that does not open is
// skipped. The first false stops the loop with RTERROR, and entities before it keep their new
// value, as nothing here takes it back. A callback therefore returns true for a kind it leaves
// alone.
int changeEach(Session &session, Database &db, const std::vector<ObjectId> &ids,
               const std::function<bool(Entity &)> &change) {
  for (ObjectId id : ids) {
    auto ent = db.open<Entity>(id, OpenMode::ForWrite);
    if (ent && !change(*ent)) {
      session.print("An object cannot take the change.\n");
      return RTERROR;
    }
  }
  return RTNORM;
}

// Asks for one property after another until Enter at the keyword prompt, applying each value to
// the whole selection before the next question. Enter at a value prompt returns to the keywords;
// any other result but RTNORM ends the command with that code.
int changeProperties(Session &session, Document &doc, const std::vector<ObjectId> &ids) {
  Editor &ed = doc.editor();
  Database &db = doc.database();
  for (;;) {
    ed.initGet(0, "Color Elev LAyer");
    std::string kw;
    int r = ed.getKword("Enter property to change [Color/Elev/LAyer]: ", &kw);
    if (r == RTNONE) return RTNORM;
    if (r != RTNORM) return r;
    if (kw == "Elev") {
      double z = 0;
      if (r = ed.getDist(nullptr, "Specify new elevation: ", &z); r == RTNONE) continue;
      if (r != RTNORM) return r;
      r = changeEach(session, db, ids, [&](Entity &ent) {
        // Edited as a copy, because the change reaches the entity through setData, which can
        // refuse it.
        EntityData data = ent.data();
        if (!atElevation(data, z)) return true; // kinds without an elevation keep theirs
        return ent.setData(data) == Es::Ok;
      });
    } else if (kw == "LAyer") {
      std::string name;
      if (r = ed.getString(false, "Enter new layer name: ", &name); r == RTNONE || (r == RTNORM && name.empty()))
        continue;
      if (r != RTNORM) return r;
      r = changeEach(session, db, ids, [&](Entity &ent) { return ent.setLayer(name) == Es::Ok; });
    } else {
      // Color is the one keyword left, so it needs no test of its own.
      std::string text;
      if (r = ed.getString(false, "Enter new color [BYLAYER/BYBLOCK] or a number 0-256: ", &text);
          r == RTNONE || (r == RTNORM && text.empty()))
        continue;
      if (r != RTNORM) return r;
      const int color = colorNumber(text);
      if (color < 0) {
        session.print("Not a colour: " + text + "\n");
        return RTERROR;
      }
      r = changeEach(session, db, ids, [&](Entity &ent) { return ent.setColorIndex(color) == Es::Ok; });
    }
    if (r != RTNORM) return r;
  }
}

int change(Session &session) {
  Document *doc = commandDocument(session);
  if (doc == nullptr) return RTERROR;
  Editor &ed = doc->editor();
  std::vector<ObjectId> ids;
  if (int r = selectObjects(session, *doc, &ids); r != RTNORM) return r;
  if (ids.empty()) return RTNORM;
  ed.initGet(0, "Properties");
  Point3d p;
  const int r = ed.getPoint(nullptr, "Specify change point or [Properties]: ", &p);
  // Properties is the one keyword offered, so the word itself need not be read.
  if (r == RTKWORD) return changeProperties(session, *doc, ids);
  if (r == RTNONE) return RTNORM;
  if (r != RTNORM) return r;
  const Point3d to = toWorld(ed, p);
  return changeEach(session, doc->database(), ids, [&](Entity &ent) {
    const auto *line = std::get_if<LineData>(&ent.data());
    if (line == nullptr) return true; // only lines take a change point here
    // For a line from (0, 0) to (10, 0) and the point (3, 4) the distances are 5 and about 8.06,
    // so the start moves. At equal distances the start moves too.
    LineData moved = *line;
    ((to - moved.start).length() <= (to - moved.end).length() ? moved.start : moved.end) = to;
    return ent.setData(moved) == Es::Ok;
  });
}

} // namespace

// The command keeps a plain pointer to the session, which must outlive it. The pickset flag lets
// CHANGE work on objects selected beforehand.
void registerChangeCommand(Session &session) {
  Session *s = &session;
  session.commands().addCommand(kHostCommandGroup, "CHANGE", "CHANGE", ACRX_CMD_MODAL | ACRX_CMD_USEPICKSET,
                                [s] { return change(*s); });
}

} // namespace host
