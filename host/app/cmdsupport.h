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
class Entity;
struct EntityData;
struct Extents3d;

// The current document, or null after printing that none is open.
Document *commandDocument(Session &session);

// Appends the entity to model space on the current layer (CLAYER); the id,
// or null after printing why it was refused.
ObjectId appendToModelSpace(Session &session, Document &doc, const EntityData &data);
// Appends the entity to block (model space when null) with the properties
// of `like` (layer, colour, linetype, its scale, lineweight), or on the
// current layer when like is null.
ObjectId appendEntity(Session &session, Database &db, const EntityData &data, ObjectId block, const Entity *like);

// A UCS point from the editor in world coordinates.
Point3d toWorld(Editor &ed, Point3d ucs);

// "Select objects:" until Enter, through the editor's selection (points,
// W, C, ALL, L, P, R, A). RTNORM, possibly with nothing chosen, or RTCAN.
int selectObjects(Session &session, Document &doc, std::vector<ObjectId> *out);

// Extents of one entity in world coordinates, block references through
// their blocks; false for kinds without extents (rays, construction lines).
bool entityBox(Database &db, const EntityData &data, Extents3d *out);
// Extents of every visible, not erased entity of model space.
bool modelSpaceExtents(Database &db, Extents3d *out);

} // namespace host
