// What the editor's picks and selection sets find in a document's drawing:
// entities of model space by point, by box, all, last, and their group lists.
#include "host/app/docselect.h"

#include <algorithm>
#include <cmath>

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

namespace {

// Answers what lies at a point or in a box of model space, and turns the pick box setting into a
// distance in drawing units. Point and box queries take a fresh snapshot of the visible entities,
// test extents first and, for points, refine the test by the shape of the curve. The snapshot
// holds copies, so nothing stays open while the tests run. Tests look at x and y only.
// selectObjects sets the aperture and then leaves the choosing to the document's editor.
struct Candidate {
  ObjectId id;
  Extents3d box;
  EntityData data;
};

std::vector<Candidate> candidates(Database &db) {
  std::vector<Candidate> out;
  auto block = db.open<BlockRecord>(db.modelSpaceId(), OpenMode::ForRead);
  if (!block) return out;
  for (ObjectId id : block->entities()) {
    auto ent = db.open<Entity>(id, OpenMode::ForRead);
    // Entities that cannot be opened or are not visible are passed over, so neither picks nor
    // boxes find them.
    if (!ent || !ent->visible()) continue;
    Candidate c{id, {}, ent->data()};
    // An entity without a box is left out, because the tests below start from c.box.
    if (entityBox(db, ent->data(), &c.box)) out.push_back(std::move(c));
  }
  return out;
}

// The corners may come in any order and shared edges count: a box from x 0 to 10 meets corners at
// x 10 and 20.
bool overlaps(const Extents3d &e, Point3d a, Point3d b) {
  return e.min.x <= std::max(a.x, b.x) && e.max.x >= std::min(a.x, b.x) && e.min.y <= std::max(a.y, b.y) &&
         e.max.y >= std::min(a.y, b.y);
}

// Needs the whole box inside, edges included. A box from x 0 to 10 is not within corners at x 2
// and 12, though it overlaps them.
bool within(const Extents3d &e, Point3d a, Point3d b) {
  return e.min.x >= std::min(a.x, b.x) && e.max.x <= std::max(a.x, b.x) && e.min.y >= std::min(a.y, b.y) &&
         e.max.y <= std::max(a.y, b.y);
}

double segmentDistance(Point3d p, Point3d a, Point3d b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  // t is the foot of the perpendicular as a fraction of the segment; a segment of no length uses
  // its start point and avoids dividing by zero.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  // Keeps the foot on the segment. For p (5,3) and a segment from (0,0) to (4,0), t is 20/16 =
  // 1.25, cut to 1, and the distance is taken to (4,0).
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether a pick at p within r touches the entity: the curve itself for
// lines, circles and arcs, the extents for the other kinds.
bool touches(const Candidate &c, Point3d p, double r) {
  if (!overlaps(c.box, {p.x - r, p.y - r, 0}, {p.x + r, p.y + r, 0})) return false;
  if (const auto *l = std::get_if<LineData>(&c.data)) return segmentDistance(p, l->start, l->end) <= r;
  // Only the circumference counts: with radius 5 and r 0.3, a pick 5.2 from the centre hits and
  // one at the centre misses.
  if (const auto *ci = std::get_if<CircleData>(&c.data))
    return std::fabs(std::hypot(p.x - ci->center.x, p.y - ci->center.y) - ci->radius) <= r;
  if (const auto *a = std::get_if<ArcData>(&c.data)) {
    if (std::fabs(std::hypot(p.x - a->center.x, p.y - a->center.y) - a->radius) > r) return false;
    const double tau = 2 * 3.141592653589793;
    // Folds an angle into 0 up to a full turn. fmod keeps the sign of its argument, so a turn is
    // added and the remainder taken again.
    auto norm = [&](double x) { return std::fmod(std::fmod(x, tau) + tau, tau); };
    const double at = norm(std::atan2(p.y - a->center.y, p.x - a->center.x) - a->startAngle);
    // Measuring from the start angle handles arcs that cross zero. From 350 to 10 degrees the span
    // is 20; a pick at 5 degrees lies at 15 and hits. A span of 0 is taken as a full circle.
    const double span = norm(a->endAngle - a->startAngle);
    // Near either end counts too.
    return at <= (span == 0 ? tau : span) || a->radius * std::min(at, tau - at) <= r ||
           a->radius * std::fabs(at - span) <= r;
  }
  return true;
}

} // namespace

ObjectId DocumentSelection::entityAt(Point3d world, double aperture) {
  const std::vector<Candidate> all = candidates(db_);
  // Walks backwards, so of several entities under the pick the one latest in the block's order
  // wins.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (touches(*it, world, aperture)) return it->id;
  return {};
}

// Reports the entity itself with no containers around it; *out is left alone when nothing is hit.
bool DocumentSelection::nestedEntityAt(Point3d world, double aperture, NestedPick *out) {
  const ObjectId id = entityAt(world, aperture);
  if (!id) return false;
  *out = NestedPick{id, world, Matrix3d{}, {}};
  return true;
}

std::vector<ObjectId> DocumentSelection::entitiesInBox(Point3d corner1, Point3d corner2, bool crossing) {
  std::vector<ObjectId> out;
  for (const Candidate &c : candidates(db_))
    if (crossing ? overlaps(c.box, corner1, corner2) : within(c.box, corner1, corner2)) out.push_back(c.id);
  return out;
}

// Follows the entNext chain from its start until it yields a null id, without the visibility and
// extents checks that candidates applies.
std::vector<ObjectId> DocumentSelection::allEntities() {
  std::vector<ObjectId> out;
  for (ObjectId id = entNext(db_); id; id = entNext(db_, id)) out.push_back(id);
  return out;
}

ObjectId DocumentSelection::lastEntity() { return entLast(db_); }

GroupList DocumentSelection::entityGroups(ObjectId entity) {
  GroupList list;
  entGet(db_, entity, &list);
  return list;
}

double pickAperture(const Database &db) {
  const SysVars &v = db.sysVars();
  const double screenHeight = std::max(1.0, v.getPoint("SCREENSIZE").y);
  // Pixels times drawing units per pixel: PICKBOX 3, VIEWSIZE 100 and a screen 600 high give 0.5.
  // The lower limits keep the divisor at 1 or more and the aperture above zero.
  return std::max(1e-9, static_cast<double>(v.getInt("PICKBOX", 3)) * v.getReal("VIEWSIZE", 1) / screenHeight);
}

int selectObjects(Session &, Document &doc, std::vector<ObjectId> *out) {
  Editor &ed = doc.editor();
  ed.setPickAperture(pickAperture(doc.database()));
  SelectionSet set;
  const int r = ed.ssGet("", nullptr, nullptr, nullptr, &set);
  // On a cancel *out keeps what it held; other results count as a finished choice.
  if (r == RTCAN) return RTCAN;
  *out = set.ids(); // nothing selected: an empty choice
  return RTNORM;
}

} // namespace host
