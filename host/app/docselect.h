// The document's answers to the editor's picks and selection sets.
#pragma once

#include "host/input/selection.h"

namespace host {

class Database;

class DocumentSelection : public SelectionProvider {
public:
  explicit DocumentSelection(Database &db) : db_(db) {}
  ObjectId entityAt(Point3d world, double aperture) override;
  bool nestedEntityAt(Point3d world, double aperture, NestedPick *out) override;
  std::vector<ObjectId> entitiesInBox(Point3d corner1, Point3d corner2, bool crossing) override;
  std::vector<ObjectId> allEntities() override;
  ObjectId lastEntity() override;
  GroupList entityGroups(ObjectId entity) override;

private:
  Database &db_;
};

// The pick box's half side in drawing units: PICKBOX pixels of the view.
double pickAperture(const Database &db);

} // namespace host
