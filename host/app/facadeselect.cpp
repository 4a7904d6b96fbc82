// Picks, selection sets, the two-line intersection and the typed command call
// for modules, over the current document's editor. Entities and sets travel
// in the command call as the editor's name answers ("#N", editor.h).
#include "host/app/facadeselect.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "host/app/session.h"
#include "host/db/intersect.h"
#include "host/input/editor.h"

namespace {

// Lets a module pick entities, handle selection sets and run typed commands through the current
// document's editor. Sets are stored in the editor and a module holds only their number, in the
// first slot of an ads_name, from acedSSGet or acedSSAdd until acedSSFree. acedCmdS has
// commandTokens turn a result buffer list into the text tokens the editor's command call takes.
// acdbInters and acutAngle are plain geometry and need no session.
host::Editor *editor() {
  host::Session *session = host::facadeSession();
  host::Document *doc = session ? session->documents().curDocument() : nullptr;
  return doc != nullptr ? &doc->editor() : nullptr;
}

host::ObjectId idOf(const ads_name name) {
  return name != nullptr ? host::ObjectId{static_cast<std::uint64_t>(name[0])} : host::ObjectId{};
}

void nameOf(std::uint64_t value, ads_name out) {
  out[0] = static_cast<long>(value);
  out[1] = 0;
}

// The search covers the current document's editor only, so a set has to be used while the document
// it was made in is current.
host::SelectionSet *findSet(const ads_name ss) {
  host::Editor *ed = editor();
  return ed && ss ? ed->selectionSets().find(ss[0]) : nullptr;
}

host::Point3d point(const double *p) { return {p[0], p[1], p[2]}; }

// Seventeen significant digits are enough for a double to be read back exactly. The longest such
// text, as in -1.7976931348623157e+308, has 24 characters and fits the buffer.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The point (1, 2.5, 0) becomes "1,2.5" in 2D and "1,2.5,0" in 3D.
std::string pointText(const double *p, bool threeD) {
  return number(p[0]) + "," + number(p[1]) + (threeD ? "," + number(p[2]) : "");
}

std::string entityText(const long *name) { return "#" + std::to_string(static_cast<std::uint64_t>(name[0])); }

// The tokens of a typed list; false for a value the call cannot type.
bool commandTokens(const resbuf *rb, std::vector<std::string> *out) {
  // RTNONE ends the list just as a null link does.
  for (; rb != nullptr && rb->restype != host::RTNONE; rb = rb->rbnext) {
    switch (rb->restype) {
    case host::RTSTR: out->emplace_back(rb->resval.rstring ? rb->resval.rstring : ""); break;
    case host::RTENAME: out->push_back(entityText(rb->resval.rlname)); break;
    case host::RTPICKS: {
      // A set is typed as one token for each entity: ids 5 and 9 give "#5" and "#9". An empty set
      // adds nothing, and an unknown one fails the whole call.
      const host::SelectionSet *set = findSet(rb->resval.rlname);
      if (set == nullptr) return false;
      for (host::ObjectId id : set->ids()) out->push_back("#" + std::to_string(id.value));
      break;
    }
    case host::RTPOINT: out->push_back(pointText(rb->resval.rpoint, false)); break;
    case host::RT3DPOINT: out->push_back(pointText(rb->resval.rpoint, true)); break;
    case host::RTREAL: out->push_back(number(rb->resval.rreal)); break;
    case host::RTSHORT: out->push_back(std::to_string(rb->resval.rint)); break;
    case host::RTLONG: out->push_back(std::to_string(rb->resval.rlong)); break;
    // A list of an entity name and a point is a pick and becomes one token: entity 12 at the 2D
    // point 1,2 gives "#12,1,2". Each link is tested before the next is followed, so a list cut
    // short is refused.
    case host::RTLB: {
      const resbuf *entity = rb->rbnext;
      const resbuf *at = entity ? entity->rbnext : nullptr;
      const resbuf *end = at ? at->rbnext : nullptr;
      if (!entity || entity->restype != host::RTENAME || !at ||
          (at->restype != host::RTPOINT && at->restype != host::RT3DPOINT) || !end || end->restype != host::RTLE)
        return false;
      out->push_back(entityText(entity->resval.rlname) + "," + pointText(at->resval.rpoint, at->restype == host::RT3DPOINT));
      // Moves to the closing RTLE so that the loop steps past the group; otherwise the entity and
      // the point would be typed a second time and RTLE refused.
      rb = end;
      break;
    }
    default: return false;
    }
  }
  // An empty list counts as failure, which lets acedCmdS look at the first token without a size
  // test.
  return !out->empty();
}

} // namespace

extern "C" {

int acedSSGet(const char *mode, const void *p1, const void *p2, const resbuf *filter, ads_name ss) {
  host::Editor *ed = editor();
  if (ed == nullptr || ss == nullptr) return host::RTERROR;
  host::GroupList groups;
  // A filter that cannot be converted is refused before the editor is asked for a selection.
  if (filter != nullptr && !host::resbufToGroups(filter, &groups)) return host::RTERROR;
  // p1 and p2 are read as three doubles each. The zero points only fill the gap for absent ones;
  // the editor gets null for those.
  const host::Point3d a = p1 ? point(static_cast<const double *>(p1)) : host::Point3d{};
  const host::Point3d b = p2 ? point(static_cast<const double *>(p2)) : host::Point3d{};
  host::SelectionSet set;
  const int r = ed->ssGet(mode ? mode : "", p1 ? &a : nullptr, p2 ? &b : nullptr, filter ? &groups : nullptr, &set);
  if (r != host::RTNORM) return r;
  // The set moves into the editor's store and stays there until acedSSFree releases it. A name of
  // 0 means none was stored, and ss is then not written.
  const std::int64_t name = ed->selectionSets().create(std::move(set));
  if (name == 0) return host::RTERROR;
  nameOf(static_cast<std::uint64_t>(name), ss);
  return host::RTNORM;
}

int acedSSFree(const ads_name ss) {
  host::Editor *ed = editor();
  return ed && ss && ed->selectionSets().release(ss[0]) ? host::RTNORM : host::RTERROR;
}

int acedSSLength(const ads_name ss, std::int32_t *length) {
  const host::SelectionSet *set = findSet(ss);
  if (set == nullptr || length == nullptr) return host::RTERROR;
  *length = static_cast<std::int32_t>(set->length());
  return host::RTNORM;
}

int acedSSName(const ads_name ss, std::int32_t index, ads_name entity) {
  const host::SelectionSet *set = findSet(ss);
  // Indexes run from 0, so a set of three takes 0 to 2. The sign is tested before the cast, which
  // would turn a negative index into a huge one.
  if (set == nullptr || entity == nullptr || index < 0 || static_cast<std::size_t>(index) >= set->length())
    return host::RTERROR;
  nameOf(set->name(static_cast<std::size_t>(index)).value, entity);
  return host::RTNORM;
}

int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result) {
  host::Editor *ed = editor();
  if (ed == nullptr || result == nullptr) return host::RTERROR;
  // With no entity the call makes a new empty set and ignores ss.
  if (entity == nullptr) {
    const std::int64_t name = ed->selectionSets().create();
    if (name == 0) return host::RTERROR;
    nameOf(static_cast<std::uint64_t>(name), result);
    return host::RTNORM;
  }
  host::SelectionSet *set = findSet(ss);
  if (set == nullptr || idOf(entity).isNull()) return host::RTERROR;
  set->add(idOf(entity));
  // The entity is added to the set in place, so the name given back is that of ss and no second
  // set needs freeing.
  nameOf(static_cast<std::uint64_t>(ss[0]), result);
  return host::RTNORM;
}

int acedEntSel(const char *prompt, ads_name entity, ads_point pickPoint) {
  host::Editor *ed = editor();
  if (ed == nullptr) return host::RTERROR;
  host::ObjectId id;
  host::Point3d at;
  const int r = ed->entSel(prompt ? prompt : "", &id, &at);
  // Nothing is written unless the pick succeeds, and either output may be null.
  if (r != host::RTNORM) return r;
  if (entity) nameOf(id.value, entity);
  if (pickPoint) pickPoint[0] = at.x, pickPoint[1] = at.y, pickPoint[2] = at.z;
  return host::RTNORM;
}

int acedNEntSelP(const char *prompt, ads_name entity, ads_point pickPoint, int pickFlag, double xform[4][4],
                 resbuf **refstk) {
  host::Editor *ed = editor();
  if (ed == nullptr) return host::RTERROR;
  // Cleared before the pick so that a failed call does not leave the caller a stray pointer;
  // nothing is put there later.
  if (refstk) *refstk = nullptr;
  const host::Point3d given = pickPoint ? point(pickPoint) : host::Point3d{};
  host::NestedPick pick;
  // pickFlag makes pickPoint an input, handed to the editor as the point to pick at. Without the
  // flag it is an output, filled below.
  const int r = ed->nEntSelP(prompt ? prompt : "", &pick, pickFlag && pickPoint ? &given : nullptr);
  if (r != host::RTNORM) return r;
  if (entity) nameOf(pick.entity.value, entity);
  if (pickPoint && !pickFlag) {
    // The pick comes in world coordinates and is returned in the UCS. Starting from the world
    // point gives a defined value should the translation fail.
    host::Point3d ucs = pick.pickPoint;
    ed->trans(pick.pickPoint, host::CoordSys::World, host::CoordSys::Ucs, false, &ucs);
    pickPoint[0] = ucs.x, pickPoint[1] = ucs.y, pickPoint[2] = ucs.z;
  }
  // The first three rows come from the pick's transform; the fourth is filled in as 0 0 0 1 to
  // complete a 4 by 4 matrix.
  if (xform)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) xform[i][j] = i < 3 ? pick.toWorld.m[i][j] : (j == 3 ? 1.0 : 0.0);
  return host::RTNORM;
}

int acdbInters(const ads_point p1, const ads_point p2, const ads_point p3, const ads_point p4, int onSegments,
               ads_point result) {
  if (!p1 || !p2 || !p3 || !p4 || !result) return host::RTERROR;
  host::Point3d at;
  // Lines that do not meet give RTNONE, which keeps that answer apart from the RTERROR of a null
  // argument.
  if (!host::intersectLines(point(p1), point(p2), point(p3), point(p4), onSegments != 0, &at)) return host::RTNONE;
  result[0] = at.x, result[1] = at.y, result[2] = at.z;
  return host::RTNORM;
}

double acutAngle(const ads_point p1, const ads_point p2) {
  if (!p1 || !p2) return 0.0;
  // Only x and y count. From (0,0) to (0,-1) atan2 gives -pi/2, and adding a full turn makes it
  // 3pi/2.
  double a = std::atan2(p2[1] - p1[1], p2[0] - p1[0]);
  if (a < 0) a += 2 * std::numbers::pi;
  // A tiny negative angle such as -1e-20 rounds to exactly 2pi when the turn is added; giving 0
  // keeps the result below a full turn.
  return a >= 2 * std::numbers::pi ? 0.0 : a;
}

int acedCmdS(const resbuf *list) {
  host::Editor *ed = editor();
  std::vector<std::string> tokens;
  // The first token names the command, so an empty one is refused here; front() is reached only
  // after commandTokens has ensured a token.
  if (ed == nullptr || !commandTokens(list, &tokens) || tokens.front().empty()) return host::RTERROR;
  return ed->command(tokens);
}

} // extern "C"
