// Database objects of the drawing as the plug-in reaches them: model space,
// splines, erasing, extents, ownership, layers, the working database and the
// document count.
#include <memory>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/extents.h"
#include "host/db/symtab.h"
#include "plugin/shell/dbhelpers.h"

// Finds the database of the current document and carries out single operations on it: opening
// model space, appending, erasing, measuring and adding layers. Without a session or a current
// document there is no database, and each operation then answers with its own failure value, such
// as an empty handle, NullId, 0 or false. New splines go through AppendToModelSpace, which gets
// its target block from GetModelSpaceId. Only the document count asks the session directly.
host::Database *WorkingDatabase() {
  host::Session *session = host::facadeSession();
  host::Document *doc = session != nullptr ? session->documents().curDocument() : nullptr;
  return doc != nullptr ? &doc->database() : nullptr;
}

int DocumentCount() {
  host::Session *session = host::facadeSession();
  return session != nullptr ? session->documents().documentCount() : 0;
}

// Any mode other than 0 opens for write. Failures are printed here, so callers need only test the
// handle.
host::Opened<host::BlockRecord> OpenModelSpace(int mode) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) {
    acutPrintf("\nError cannot access block table: %s", acadErrorStatusText(host::Es::NullId));
    return {};
  }
  auto ms = db->open<host::BlockRecord>(db->modelSpaceId(), mode ? host::OpenMode::ForWrite : host::OpenMode::ForRead);
  if (!ms) acutPrintf("\nError - Cannot access blocktable record: %s", acadErrorStatusText(ms.status()));
  return ms;
}

// *id is written only when the answer is Ok.
host::Es GetModelSpaceId(host::ObjectId *id) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) {
    acutPrintf("\nError cannot access block table: %s", acadErrorStatusText(host::Es::NullId));
    return host::Es::NullId;
  }
  if (db->modelSpaceId().isNull()) {
    acutPrintf("\nError - Cannot access blocktable record: %s", acadErrorStatusText(host::Es::KeyNotFound));
    return host::Es::KeyNotFound;
  }
  *id = db->modelSpaceId();
  return host::Es::Ok;
}

// A clone is offered to the database, so on failure the caller's entity is untouched. On success
// the original is destroyed and the clone is what lives in the drawing; reach it through the id,
// not through old pointers.
host::Es AppendToModelSpace(std::unique_ptr<host::Entity> &entity, host::ObjectId *id) {
  host::ObjectId ms;
  if (host::Es es = GetModelSpaceId(&ms); es != host::Es::Ok) return es;
  // The database takes the entity only when it accepts it.
  std::unique_ptr<host::Entity> copy(static_cast<host::Entity *>(entity->clone().release()));
  host::ObjectId made;
  const host::Es es = WorkingDatabase()->appendEntity(std::move(copy), ms, &made);
  if (es != host::Es::Ok) {
    acutPrintf("\nError - Cannot add to entity to model space: %s", acadErrorStatusText(es));
    return es;
  }
  entity.reset();
  if (id != nullptr) *id = made;
  return host::Es::Ok;
}

// points holds count pairs of x and y, and the z is set to 0. The points are stored as fit points
// with a fit tolerance of 0, whatever tolerance is passed.
int MakeSplineEntity(int count, const double *points, double /*tolerance*/, int colour, const char *layer) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr || count < 2 || points == nullptr) return 0;
  host::SplineData spline;
  spline.degree = 3;
  spline.fitTolerance = 0.0;
  spline.fitPoints.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) spline.fitPoints.push_back({points[2 * i], points[2 * i + 1], 0.0});
  auto entity = std::make_unique<host::Entity>(host::EntityData{spline});
  // Colours outside 1 to 255 leave the entity's own default.
  if (colour > 0 && colour < 256) entity->setColorIndex(colour);
  // If the layer is refused, the entity is freed on return and nothing reaches the drawing.
  if (layer != nullptr && entity->setLayer(layer) != host::Es::Ok) return 0;
  return AppendToModelSpace(entity, nullptr) == host::Es::Ok ? 1 : 0;
}

host::Es EraseObject(host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  return db != nullptr ? db->erase(id) : host::Es::NullId;
}

// Draws nothing: the answer is 1 when the entity can be opened for read.
int DrawEntity(host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  return db != nullptr && db->open<host::Entity>(id, host::OpenMode::ForRead) ? 1 : 0;
}

int GetEntityExtents(host::ObjectId id, double *extents) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  auto ent = db->open<host::Entity>(id, host::OpenMode::ForRead);
  host::Extents3d ext;
  // The caller's array is filled only after the open, the calculation and the validity flag have
  // all succeeded.
  if (!ent || !host::entityExtents(ent->data(), &ext) || !ext.valid) return 0;
  extents[0] = ext.min.x, extents[1] = ext.min.y, extents[2] = ext.max.x, extents[3] = ext.max.y;
  return 1;
}

// Compares the direct owner only; an object nested deeper in the owner gives false.
bool IsOwnedBy(host::ObjectId owner, host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return false;
  auto obj = db->open(id, host::OpenMode::ForRead);
  return obj && obj->ownerId() == owner;
}

// An existing layer is left as it is.
int EnsureLayer(const char *name, int colourIndex) {
  // Answers 1 both for a layer that was there and for one just added.
  host::Database *db = WorkingDatabase();
  if (name == nullptr || *name == '\0' || db == nullptr) return 0;
  if (db->hasRecord(host::TableKind::Layer, name)) return 1;
  auto layer = std::make_unique<host::LayerRecord>(name);
  layer->frozen = false;
  layer->off = false;
  layer->locked = false;
  if (colourIndex >= 1 && colourIndex <= 255) layer->color = colourIndex;
  // Checked before the record is added, so a drawing without this line type gets no layer; the
  // unused record is freed on return.
  if (!db->hasRecord(host::TableKind::Linetype, "CONTINUOUS")) {
    acutPrintf("Can't access line type: %s\n", "CONTINUOUS");
    return 0;
  }
  layer->linetype = "CONTINUOUS";
  if (db->addRecord(host::TableKind::Layer, std::move(layer)) != host::Es::Ok) {
    acutPrintf("Unable to add layer: %s\n", name);
    return 0;
  }
  return 1;
}
