// What the host's own commands share: the current document and editor, the
// appending of new entities, object selection from the command line, and the
// drawing's extents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/geom.h"
#include "host/db/objectid.h"

namespace host {

class Session;
class Document;
class Editor;
class Database;
struct EntityData;

// The current document, or null after printing that none is open.
Document *commandDocument(Session &session);

// Appends the entity to model space on the current layer (CLAYER); the id,
// or null after printing why it was refused.
ObjectId appendToModelSpace(Session &session, Document &doc, const EntityData &data);

// A UCS point from the editor in world coordinates.
Point3d toWorld(Editor &ed, Point3d ucs);

// "Select objects:" until Enter. Answers: a point picks the topmost entity
// whose extents hold it, "L" the last entity, "ALL" every one, "W" and "C"
// a window or crossing box by two corners, "#N" the entity with id N (how a
// command passes an entity to another), "R"/"A" remove/add mode. RTNORM
// (possibly with nothing chosen), or RTCAN.
int selectObjects(Session &session, Document &doc, std::vector<ObjectId> *out);

// Extents of one entity (in world coordinates); false for kinds without
// bounded extents (rays, construction lines) or empty ones.
bool entityExtents(const EntityData &data, Point3d *min, Point3d *max);
// Extents of every visible, not erased entity of model space.
bool modelSpaceExtents(const Database &db, Point3d *min, Point3d *max);

} // namespace host
