// What the editor's picking and selection requests need of the drawing,
// kept to a narrow interface that the document provides, so that the editor
// does not depend on how the database finds entities or reads filters.
#pragma once

#include "host/core/geom.h"
#include "host/db/groups.h"
#include "host/db/objectid.h"
#include "host/db/selection.h"

#include <vector>

namespace host {

// A pick that went into block references.
struct NestedPick {
  ObjectId entity;                  // the innermost entity picked
  Point3d pickPoint;                // world
  Matrix3d toWorld;                 // from the entity's own coordinates to world
  std::vector<ObjectId> containers; // block references, innermost first
};

class SelectionProvider {
public:
  virtual ~SelectionProvider() = default;
  // The topmost entity of the current space passing within aperture (drawing
  // units) of the world point; the null id when there is none.
  virtual ObjectId entityAt(Point3d world, double aperture) = 0;
  // As entityAt, going down into block references. False when nothing is there.
  virtual bool nestedEntityAt(Point3d world, double aperture, NestedPick *out) = 0;
  // Entities of the current space wholly inside the box (crossing: touching
  // it at all), corners in world coordinates and in either order.
  virtual std::vector<ObjectId> entitiesInBox(Point3d corner1, Point3d corner2, bool crossing) = 0;
  // Every entity of the drawing, in drawing order.
  virtual std::vector<ObjectId> allEntities() = 0;
  // The last entity added to the drawing, or the null id.
  virtual ObjectId lastEntity() = 0;
  // The entity's group list (the entget form), which selection filters test.
  virtual GroupList entityGroups(ObjectId entity) = 0;
};

} // namespace host
