// Linetype names resolved for an entity, and the pattern or record they name
// in the drawing's linetype table.
#include "plugin/rasterize/linetypes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/app/facade.h"
#include "host/db/entity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"

namespace {

bool empty(const char *s) { return s == nullptr || *s == '\0'; }

// A null name matches nothing, and case is ignored, so a by-layer or by-block name is recognised
// however the drawing spells it.
bool named(const char *s, int text) { return s != nullptr && strcasecmp(s, PromptText(text)) == 0; }

// The table's record of that name, erased ones included (the last match, as
// a later record of the same name replaces an erased one).
host::ObjectId findLinetype(host::Database *db, const char *name) {
  auto table = db->open<host::SymbolTable>(db->tableId(host::TableKind::Linetype), host::OpenMode::ForRead);
  if (!table) return {};
  host::ObjectId found;
  for (host::ObjectId id : table->records()) {
    // The cast also yields null for an entry that is not a symbol record, so such entries are
    // passed over and never compared.
    const auto *record = dynamic_cast<const host::SymbolRecord *>(db->peek(id));
    if (record != nullptr && strcasecmp(record->name().c_str(), name) == 0) found = id;
  }
  return found;
}

// The size includes the terminating zero. The block comes from malloc, so it must be released with
// free and not delete.
char *copyText(const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

} // namespace

// Freeing null does nothing, so a zeroed pattern or one already freed can be passed again. A
// pattern with uninitialised fields must not be.
void FreeDashPattern(DashPattern *pattern) {
  std::free(pattern->elements);
  pattern->elements = nullptr;
  pattern->count = 0;
  pattern->patternLength = 0;
}

// A linetype made of dots alone has elements but a length of 0 and is refused here, since a walk
// that advances by the pattern length would make no progress.
bool DashPatternUsable(const DashPattern *pattern) {
  return pattern != nullptr && pattern->count > 0 && pattern->elements != nullptr &&
         std::isfinite(pattern->patternLength) && pattern->patternLength > 0;
}

// By-block is tested first because it is also a non-empty name and would otherwise be taken as the
// entity's own. The answer is one of the three arguments, not a copy, so it lasts only as long as
// that argument and may be null.
const char *ResolveLinetypeName(const char *inherited, const char *layerLinetype, const char *entityLinetype) {
  if (named(entityLinetype, 340)) return inherited;
  if (!empty(entityLinetype) && !named(entityLinetype, 341)) return entityLinetype;
  return layerLinetype;
}

// Only a real value is used. A string answer is released here because the caller of acedGetVar
// owns it, and the scale then falls back to 1.
double GlobalLinetypeScale() {
  resbuf value{};
  if (acedGetVar(PromptText(343), &value) != host::RTNORM) return 1.0;
  if (value.restype == host::RTREAL) return value.resval.rreal;
  if (value.restype == host::RTSTR) std::free(value.resval.rstring);
  return 1.0;
}

int ReadDashPattern(const char *inherited, const char *layerLinetype, const char *entityLinetype, double factor,
                    DashPattern *pattern) {
  // Emptying the pattern first means that each early return below leaves it solid. The caller must
  // therefore pass a zeroed pattern or one filled earlier.
  FreeDashPattern(pattern);
  const char *name = ResolveLinetypeName(inherited, layerLinetype, entityLinetype);
  host::Database *db = WorkingDatabase();
  if (empty(name) || db == nullptr) return 0;
  const double scale = GlobalLinetypeScale() * factor;
  host::ObjectId id;
  if (db->getRecord(host::TableKind::Linetype, name, &id) != host::Es::Ok) return 0;
  auto record = db->open<host::LinetypeRecord>(id, host::OpenMode::ForRead);
  if (!record || record->pattern.empty()) return 0;
  const size_t count = record->pattern.size();
  auto *elements = static_cast<double *>(std::calloc(count, sizeof(double)));
  if (elements == nullptr) {
    PrintText("\n");
    PrintText(PromptText(454), name);
    return 0;
  }
  // Scaling keeps the sign that tells dash from gap: with a global scale of 2 and factor 1,
  // lengths 0.5 and -0.25 become 1 and -0.5. The pattern length takes the same scale below, so the
  // two stay in step.
  for (size_t i = 0; i < count; ++i) elements[i] = record->pattern[i].length * scale;
  pattern->elements = elements;
  pattern->count = static_cast<int32_t>(count);
  pattern->patternLength = record->patternLength() * scale;
  return pattern->count;
}

host::Opened<host::LinetypeRecord> OpenLinetypeRecord(const char *inherited, const char *layerLinetype,
                                                      const char *entityLinetype) {
  const char *name = ResolveLinetypeName(inherited, layerLinetype, entityLinetype);
  host::Database *db = WorkingDatabase();
  if (empty(name) || db == nullptr) return {};
  const host::ObjectId id = findLinetype(db, name);
  if (id.isNull()) return {};
  // The last argument admits erased records, which findLinetype may have returned.
  return db->open<host::LinetypeRecord>(id, host::OpenMode::ForRead, true);
}

// Copying lets the name outlive the opened entity, at the price of a free by the caller.
char *EntityLayerName(const host::Entity *entity) { return entity ? copyText(entity->layer()) : nullptr; }

char *EntityLinetypeName(const host::Entity *entity) { return entity ? copyText(entity->linetype()) : nullptr; }
