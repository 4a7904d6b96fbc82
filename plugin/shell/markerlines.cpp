// The temporary lines that show a polygon or polyline while its points are
// picked: plain lines in model space, erased when the input ends.
#include "plugin/shell/coords.h"

#include <cmath>
#include <memory>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/shell/dbhelpers.h"

MarkerLineTable MarkerLines{};

namespace {

host::Vector3d vectorVar(const host::Database &db, const char *name, host::Vector3d fallback) {
  host::SysVarValue v;
  if (db.sysVars().get(name, &v) != host::Es::Ok) return fallback;
  if (const auto *p = std::get_if<host::Point3d>(&v)) return {p->x, p->y, p->z};
  return fallback;
}

std::string currentLayer(const host::Database &db) {
  host::SysVarValue v;
  if (db.sysVars().get("CLAYER", &v) == host::Es::Ok)
    if (const auto *s = std::get_if<std::string>(&v)) return *s;
  return "0";
}

} // namespace

void UcsNormal(host::Database *db, double *normal) {
  host::Vector3d n{0, 0, 1};
  if (db != nullptr) {
    const host::Vector3d x = vectorVar(*db, "UCSXDIR", {1, 0, 0});
    const host::Vector3d y = vectorVar(*db, "UCSYDIR", {0, 1, 0});
    const host::Vector3d c = host::cross(x, y);
    const double len = std::sqrt(host::dot(c, c));
    if (len > 1e-12) n = {c.x / len, c.y / len, c.z / len};
  }
  normal[0] = n.x;
  normal[1] = n.y;
  normal[2] = n.z;
}

// The new line's id goes into the slot of the current count; a line that
// cannot be added leaves the slot empty and the input goes on without it.
void AddMarkerLine(const double *from, const double *to) {
  const int slot = MarkerLines.count;
  if (slot < 1 || slot >= MarkerLineTable::kSlots) return;
  MarkerLines.lines[slot] = host::kNullId;
  host::Database *db = WorkingDatabase();
  if (db == nullptr) {
    acutPrintf("Unable to open block table.\n");
    return;
  }
  double n[3];
  UcsNormal(db, n);
  host::LineData line;
  line.start = {from[0], from[1], 0.0};
  line.end = {to[0], to[1], 0.0};
  line.normal = {n[0], n[1], n[2]};
  auto entity = std::make_unique<host::Entity>(host::EntityData{line});
  entity->setLayer(currentLayer(*db));
  if (db->modelSpaceId().isNull()) {
    acutPrintf("Unable to open model space block.\n");
    return;
  }
  host::ObjectId id;
  if (db->appendEntity(std::move(entity), db->modelSpaceId(), &id) != host::Es::Ok) {
    acutPrintf("Unable to append entity.\n");
    return;
  }
  MarkerLines.lines[slot] = id;
}

void AddMarkerPoint(double pixelX, double pixelY) {
  double p[2] = {pixelX, pixelY};
  PixelToUcs(p);
  if (MarkerLines.count > 0) {
    const double last[2] = {MarkerLines.lastX, MarkerLines.lastY};
    AddMarkerLine(last, p);
  }
  MarkerLines.lastX = p[0];
  MarkerLines.lastY = p[1];
  // Past the last slot the points are followed but no more lines are kept.
  if (MarkerLines.count < MarkerLineTable::kSlots) ++MarkerLines.count;
}

void EraseMarkerLines() {
  host::Database *db = WorkingDatabase();
  for (int slot = MarkerLines.count - 1; slot >= 1; --slot) {
    if (db != nullptr && !MarkerLines.lines[slot].isNull()) db->erase(MarkerLines.lines[slot]);
    MarkerLines.lines[slot] = host::kNullId;
  }
  MarkerLines.count = 0;
}
