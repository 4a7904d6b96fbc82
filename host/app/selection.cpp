// Object selection at the "Select objects:" prompt of the host's commands.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/app/cmdsupport.h"
#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entlist.h"
#include "host/input/editor.h"

namespace host {

namespace {

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Model-space entities, live and visible, with their extents, in drawing order.
struct Candidate {
  ObjectId id;
  Point3d lo, hi;
};

std::vector<Candidate> candidates(Database &db) {
  std::vector<Candidate> out;
  auto block = db.open<BlockRecord>(db.modelSpaceId(), OpenMode::ForRead);
  if (!block) return out;
  for (ObjectId id : block->entities()) {
    auto ent = db.open<Entity>(id, OpenMode::ForRead);
    if (!ent || !ent->visible()) continue;
    Candidate c{id, {}, {}};
    if (entityExtents(ent->data(), &c.lo, &c.hi)) out.push_back(c);
  }
  return out;
}

bool inside(const Candidate &c, Point3d a, Point3d b) {
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  return c.lo.x >= x0 && c.hi.x <= x1 && c.lo.y >= y0 && c.hi.y <= y1;
}

bool crosses(const Candidate &c, Point3d a, Point3d b) {
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  return c.lo.x <= x1 && c.hi.x >= x0 && c.lo.y <= y1 && c.hi.y >= y0;
}

} // namespace

int selectObjects(Session &session, Document &doc, std::vector<ObjectId> *out) {
  Editor &ed = doc.editor();
  Database &db = doc.database();
  bool removing = false;
  auto take = [&](ObjectId id) {
    auto it = std::find(out->begin(), out->end(), id);
    if (removing && it != out->end()) out->erase(it);
    if (!removing && it == out->end()) out->push_back(id);
  };
  // The pick box's half side in drawing units: PICKBOX pixels of the view.
  const double screenHeight = std::max(1.0, db.sysVars().getPoint("SCREENSIZE").y);
  const double aperture = std::max(1e-9, static_cast<double>(db.sysVars().getInt("PICKBOX", 3)) *
                                             db.sysVars().getReal("VIEWSIZE", 1) / screenHeight);
  for (;;) {
    const std::string prompt = removing ? "Remove objects: " : "Select objects: ";
    Editor::Answer a = ed.nextAnswer(prompt);
    if (a.kind == Editor::Answer::End || a.kind == Editor::Answer::Cancel) return RTCAN;
    if (a.kind == Editor::Answer::Enter) break;
    const std::string word = upper(a.text);
    const size_t before = out->size();
    if (word == "R" || word == "REMOVE") {
      removing = true;
      continue;
    }
    if (word == "A" || word == "ADD") {
      removing = false;
      continue;
    }
    if (word == "L" || word == "LAST") {
      if (ObjectId last = entLast(db)) take(last);
    } else if (word == "ALL") {
      for (const Candidate &c : candidates(db)) take(c.id);
    } else if (word == "W" || word == "C" || word == "WINDOW" || word == "CROSSING") {
      Point3d p1, p2;
      if (ed.getPoint(nullptr, "Specify first corner: ", &p1) != RTNORM) return RTCAN;
      if (ed.getCorner(p1, "Specify opposite corner: ", &p2) != RTNORM) return RTCAN;
      const Point3d w1 = toWorld(ed, p1), w2 = toWorld(ed, p2);
      for (const Candidate &c : candidates(db))
        if (word[0] == 'W' ? inside(c, w1, w2) : crosses(c, w1, w2)) take(c.id);
    } else if (a.text.size() > 1 && a.text[0] == '#') {
      char *end = nullptr;
      const unsigned long long v = std::strtoull(a.text.c_str() + 1, &end, 10);
      ObjectId id{v};
      auto ent = db.open<Entity>(id, OpenMode::ForRead);
      if (*end == '\0' && ent) take(id);
      else ed.prompt("*Invalid selection*\n");
    } else {
      std::optional<Point3d> p;
      if (a.text.empty() || a.text[0] != '~') p = ed.parsePoint(a.text, nullptr);
      if (!p) {
        ed.prompt("*Invalid selection*\n");
        continue;
      }
      const Point3d w = toWorld(ed, *p);
      const Point3d a1{w.x - aperture, w.y - aperture, 0}, a2{w.x + aperture, w.y + aperture, 0};
      const std::vector<Candidate> all = candidates(db);
      // The topmost, that is the last drawn, entity under the pick box.
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (crosses(*it, a1, a2)) {
          take(it->id);
          break;
        }
    }
    const size_t changed = out->size() > before ? out->size() - before : before - out->size();
    session.print(std::to_string(changed) + (removing ? " removed, " : " found, ") +
                  std::to_string(out->size()) + " total\n");
  }
  return RTNORM;
}

} // namespace host
