// The drawing as the plug-in's commands and image code use it: entities made
// from group-code lists or appended to model space, pens of the current
// raster, layers, draw order, visibility, system variables, units and the
// document count. Every call works on the working database of the current
// document at the time of the call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/result.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/objectid.h"
#include "plugin/shell/coords.h"

namespace host {
class Document;
class Entity;
} // namespace host

// The model-space draw-order table open for write, with the write lock of
// its document; destroying it closes the table, then releases the lock.
struct SortentsHandle {
  SortentsHandle() = default;
  SortentsHandle(const SortentsHandle &) = delete;
  SortentsHandle &operator=(const SortentsHandle &) = delete;
  ~SortentsHandle();
  host::Opened<host::SortentsTable> table;
  host::Document *locked = nullptr;
};

// Group-code list makers: 1 in every case (MakeTextEntity 0 for a null
// text). pen -1 takes the layer's colour; layer null is the current layer.
int MakeArcEntity(const ArcRec *arc, double tolerance, int pen, const char *layer);
int MakeCircleEntity(const CircleRec *circle, double tolerance, int pen, const char *layer);
int MakeLineEntity(const double *line, double tolerance, int pen, const char *layer);
int MakeStraightenedLineEntity(const double *line, double tolerance, int pen, const char *layer);
int MakeQuadEntity(const double *quad, int pen, const char *layer);
int MakeTextEntity(double height, const double *position, int rotation, const char *text, int pen,
                   const char *layer);
// The same with the height as given, whatever the configured sizes; 1 when
// the entity was made (the drawing's last entity), else 0.
int MakeTextEntityOfHeight(double height, const double *position, int rotation, const char *text, int pen,
                           const char *layer);
int MakePolylineEntity(int count, const double *points, double tolerance, int pen, const char *layer);

// Database objects.
int MakeSplineEntity(int count, const double *points, double tolerance, int colour, const char *layer);
// The database takes the entity on success; on failure the caller keeps it.
host::Es AppendToModelSpace(std::unique_ptr<host::Entity> &entity, host::ObjectId *id);
// Model space open for read (mode 0) or write (1); an empty handle on failure.
host::Opened<host::BlockRecord> OpenModelSpace(int mode);
host::Es GetModelSpaceId(host::ObjectId *id);
host::Es EraseObject(host::ObjectId id);
int DrawEntity(host::ObjectId id);
// extents: xmin, ymin, xmax, ymax.
int GetEntityExtents(host::ObjectId id, double *extents);
bool IsOwnedBy(host::ObjectId owner, host::ObjectId id);
int EnsureLayer(const char *name, int colourIndex);
host::Database *WorkingDatabase();
int DocumentCount();

// Draw order of model space.
bool GetModelSpaceSortents(SortentsHandle *table);
void SetRelativeDrawOrder(host::ObjectId a, host::ObjectId b);
void MoveToTop(host::ObjectId id);
int MoveToBottom(host::ObjectId id);

// Visibility.
int IsolateEntities(host::ObjectId id, std::vector<host::ObjectId> *list, int restore);
int SetEntitiesVisible(const std::vector<host::ObjectId> &list, bool visible);

// System variables, commands and units.
bool IsDrawingWritable();
void GetDrawingWindow(double *box);
int GetDrawingWindow2(double *box);
void ExtendDrawingWindow(double xmin, double ymin, double xmax, double ymax);
void ScaleDrawingWindow(double factor);
int RefreshByCommand();
int SetSysvar1074(int value);
int GetSysvarInt(const char *name, int *value);
int GetSysvarString(const char *name, char **value);
char *GetSysvarStringInto(const char *name, char *buffer, int length);
bool IsPaperSpaceCurrent();
// extensions: null-terminated list of ".ext"; path holds pathSize bytes.
int FindDrawingFile(char *path, size_t pathSize, const char **extension, const char *const *extensions);
bool LoadModuleByName(const char *name);
const char *UnitName(int code);
int ConvertUnits(int from, int to, double *factor);
void PrintUnitConversions();
int ImageUnitsToInsUnits(int code);
