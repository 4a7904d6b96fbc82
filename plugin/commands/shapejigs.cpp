// The rotated-rectangle and four-corner shape jigs and their drag functions.
#include <cmath>
#include <exception>
#include <memory>

#include "geomkit/geopoint.h"
#include "host/app/facade.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/jigs.h"
#include "plugin/commands/jigshapes.h"

namespace {

// Out of memory.
constexpr int kStatusNoMemory = 27;
// No zero, no negative answer.
constexpr int kShapeControls = 0x20 | 0x40;

} // namespace

// The outline starts folded flat on the base edge: corners 2 and 3 repeat p2 and p1 in that order,
// so the vertices already run round the rectangle and only need moving apart once a cursor point
// arrives.
CVyrRotatedRectangleJig::CVyrRotatedRectangleJig(const double p1[2], const double p2[2])
    : shape_(new ShownPolyline), p1_{p1[0], p1[1]}, p2_{p2[0], p2[1]} {
  shape_->vertices[0] = {p1[0], p1[1]};
  shape_->vertices[1] = {p2[0], p2[1]};
  shape_->vertices[2] = {p2[0], p2[1]};
  shape_->vertices[3] = {p1[0], p1[1]};
}

// The jig owns the polyline, so the pointer from entity() must not be used after the jig is gone.
CVyrRotatedRectangleJig::~CVyrRotatedRectangleJig() { delete shape_; }

host::Jig::DragStatus CVyrRotatedRectangleJig::sampler() {
  setUserInputControls(kShapeControls);
  setSpecialCursorType(0);
  host::Point3d p;
  const DragStatus s = acquirePoint(p, UcsPointToWorld(p2_));
  // The comparison is with the last accepted world point. The first normal sample has nothing to
  // be compared with, so it is accepted even at p2.
  if (s == kNormal && acquired_ && *acquired_ == p) return kNoChange;
  if (s == kNormal) acquired_ = p;
  return s;
}

bool CVyrRotatedRectangleJig::update() {
  // Without a sample the flat outline stays as the constructor laid it.
  if (!acquired_) return true;
  double cursor[2];
  WorldPointToUcs(*acquired_, cursor);
  const double dx = p2_[0] - p1_[0], dy = p2_[1] - p1_[1];
  // The perpendicular through p2 met by the parallel to the base edge
  // through the cursor: the cursor projected onto the perpendicular.
  const geoSegment perpendicular{p2_[0], p2_[1], p2_[0] - dy, p2_[1] + dx};
  const geoSegment parallel{cursor[0], cursor[1], cursor[0] + dx, cursor[1] + dy};
  geoPoint projection;
  // If no crossing is found, corners 2 and 3 keep their previous values and the drag goes on.
  if (!geoLineIntersect(&perpendicular, &parallel, &projection)) return true;
  shape_->vertices[2] = projection;
  // Corner 3 is p1 moved by the same vector that takes p2 to the projection, which keeps the sides
  // parallel. With p1 (0,0), p2 (4,0) and the cursor at (2,3), the projection is (4,3) and corner
  // 3 becomes (0,3).
  shape_->vertices[3] = {p1_[0] + projection.x - p2_[0], p1_[1] + projection.y - p2_[1]};
  return true;
}

const host::JigEntity *CVyrRotatedRectangleJig::entity() const { return shape_; }

G_POINT CVyrRotatedRectangleJig::corner(int i) const { return {shape_->vertices[i].x, shape_->vertices[i].y}; }

CVyrPolyJig::CVyrPolyJig(const G_POINT corners[4], const double base[2])
    : shape_(new ShownPolyline), base_{base[0], base[1]} {
  for (int i = 0; i < 4; ++i) shape_->vertices[i] = {corners[i].x, corners[i].y};
}

CVyrPolyJig::~CVyrPolyJig() { delete shape_; }

host::Jig::DragStatus CVyrPolyJig::sampler() {
  setUserInputControls(kShapeControls);
  setSpecialCursorType(0);
  host::Point3d p;
  // The base point is only handed to the point prompt; the shape's displacement is measured from
  // last_.
  const DragStatus s = acquirePoint(p, UcsPointToWorld(base_));
  if (s != kNormal) return s;
  double at[2];
  WorldPointToUcs(p, at);
  // The first sample becomes the reference for the movement, so the following update shifts by
  // zero and the shape does not jump to the cursor.
  if (firstSample_) {
    last_[0] = at[0];
    last_[1] = at[1];
    firstSample_ = false;
  } else if (at[0] == last_[0] && at[1] == last_[1]) {
    return kNoChange;
  }
  acquired_[0] = at[0];
  acquired_[1] = at[1];
  return s;
}

bool CVyrPolyJig::update() {
  // Movement is added step by step: from last_ (10,10) to acquired_ (13,9) each corner shifts by
  // (3,-1). last_ must then catch up, or the next update would add the same shift again.
  const double dx = acquired_[0] - last_[0], dy = acquired_[1] - last_[1];
  for (geoPoint &v : shape_->vertices) {
    v.x += dx;
    v.y += dy;
  }
  last_[0] = acquired_[0];
  last_[1] = acquired_[1];
  return true;
}

const host::JigEntity *CVyrPolyJig::entity() const { return shape_; }

G_POINT CVyrPolyJig::corner(int i) const { return {shape_->vertices[i].x, shape_->vertices[i].y}; }

int DragRotatedRectangle(G_POINT *vertices, const char *prompt) {
  // The caller's array needs room for four points: 0 and 1 are read as the base edge, 2 and 3 are
  // written only when the drag ends normally.
  if (vertices == nullptr) return 0;
  try {
    acedPrompt("\n");
    const double p1[2] = {vertices[0].x, vertices[0].y}, p2[2] = {vertices[1].x, vertices[1].y};
    auto jig = std::make_unique<CVyrRotatedRectangleJig>(p1, p2);
    if (RunDrag(*jig, prompt) != host::Jig::kNormal) return 0;
    vertices[2] = jig->corner(2);
    vertices[3] = jig->corner(3);
    return 1;
  } catch (const std::exception &) {
    ReportError(kStatusNoMemory);
    return 0;
  }
}

int DragPolyShape(G_POINT corners[4], const double base[2], double point[2], const char *prompt) {
  if (corners == nullptr || base == nullptr || point == nullptr) return 0;
  try {
    acedPrompt("\n");
    auto jig = std::make_unique<CVyrPolyJig>(corners, base);
    jig->setFirstSample();
    if (RunDrag(*jig, prompt) != host::Jig::kNormal) return 0;
    // The corners are copied out while the jig, which owns the shape, still exists; a cancelled
    // drag leaves the caller's corners and point untouched.
    for (int i = 0; i < 4; ++i) corners[i] = jig->corner(i);
    point[0] = jig->lastPoint()[0];
    point[1] = jig->lastPoint()[1];
    return 1;
  } catch (const std::exception &) {
    ReportError(kStatusNoMemory);
    return 0;
  }
}
