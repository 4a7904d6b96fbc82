// Shared pieces of the host's own commands.
#include "host/app/cmdsupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/app/session.h"
#include "host/db/block.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/entlist.h"
#include "host/input/editor.h"

namespace host {

Document *commandDocument(Session &session) {
  Document *doc = session.documents().curDocument();
  if (doc == nullptr) session.print("No drawing is open.\n");
  return doc;
}

ObjectId appendToModelSpace(Session &session, Document &doc, const EntityData &data) {
  Database &db = doc.database();
  auto ent = std::make_unique<Entity>(data);
  const std::string layer = db.sysVars().getString("CLAYER");
  if (!layer.empty() && db.hasRecord(TableKind::Layer, layer)) {
    ent->setLayer(layer);
  }
  ObjectId id;
  const Es es = db.appendEntity(std::move(ent), db.modelSpaceId(), &id);
  if (es != Es::Ok) {
    session.print(std::string("The entity was not added: ") + statusText(es) + "\n");
    return {};
  }
  return id;
}

Point3d toWorld(Editor &ed, Point3d ucs) {
  Point3d w = ucs;
  ed.trans(ucs, CoordSys::Ucs, CoordSys::World, false, &w);
  return w;
}

namespace {

struct Box {
  Point3d lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  void add(Point3d p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  void addCircle(Point3d c, double r) {
    add({c.x - r, c.y - r, c.z});
    add({c.x + r, c.y + r, c.z});
  }
  bool valid() const { return lo.x <= hi.x && lo.y <= hi.y; }
};

// Whether the counter-clockwise sweep from a0 to a1 passes angle a.
bool sweeps(double a0, double a1, double a) {
  const double tau = 2 * std::numbers::pi;
  auto norm = [&](double x) { return std::fmod(std::fmod(x, tau) + tau, tau); };
  const double span = norm(a1 - a0);
  return norm(a - a0) <= (span == 0 ? tau : span);
}

} // namespace

bool entityExtents(const EntityData &data, Point3d *min, Point3d *max) {
  Box b;
  std::visit(
      [&](const auto &d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, PointData>) {
          b.add(d.position);
        } else if constexpr (std::is_same_v<T, LineData>) {
          b.add(d.start), b.add(d.end);
        } else if constexpr (std::is_same_v<T, CircleData>) {
          b.addCircle(d.center, d.radius);
        } else if constexpr (std::is_same_v<T, ArcData>) {
          auto at = [&](double a) { return Point3d{d.center.x + d.radius * std::cos(a), d.center.y + d.radius * std::sin(a), d.center.z}; };
          b.add(at(d.startAngle)), b.add(at(d.endAngle));
          for (int q = 0; q < 4; ++q)
            if (sweeps(d.startAngle, d.endAngle, q * std::numbers::pi / 2)) b.add(at(q * std::numbers::pi / 2));
        } else if constexpr (std::is_same_v<T, SolidData> || std::is_same_v<T, TraceData>) {
          for (const Point3d &p : d.corners) b.add(p);
        } else if constexpr (std::is_same_v<T, LwPolylineData>) {
          for (const auto &v : d.vertices) b.add({v.x, v.y, d.elevation});
        } else if constexpr (std::is_same_v<T, Polyline2dData>) {
          for (const auto &v : d.vertices) b.add(v.position);
        } else if constexpr (std::is_same_v<T, TextData>) {
          b.add(d.position);
          b.add(d.position + Vector3d{d.height * std::cos(d.rotation) * std::max<size_t>(1, d.text.size()) * d.widthFactor,
                                      d.height * std::sin(d.rotation) + d.height, 0});
        } else if constexpr (std::is_same_v<T, MTextData>) {
          b.add(d.location);
        } else if constexpr (std::is_same_v<T, EllipseData>) {
          b.addCircle(d.center, d.majorAxis.length());
        } else if constexpr (std::is_same_v<T, SplineData>) {
          for (const Point3d &p : d.controlPoints) b.add(p);
          for (const Point3d &p : d.fitPoints) b.add(p);
        } else if constexpr (std::is_same_v<T, ImageData>) {
          const Vector3d u = d.width * d.u, v = d.height * d.v;
          b.add(d.origin), b.add(d.origin + u), b.add(d.origin + v), b.add(d.origin + u + v);
        } else if constexpr (std::is_same_v<T, BlockReferenceData> || std::is_same_v<T, ShapeData> ||
                             std::is_same_v<T, ToleranceData>) {
          b.add(d.position);
        } else if constexpr (std::is_same_v<T, LeaderData>) {
          for (const Point3d &p : d.vertices) b.add(p);
        }
      },
      static_cast<const EntityVariant &>(data));
  if (!b.valid()) return false;
  *min = b.lo;
  *max = b.hi;
  return true;
}

bool modelSpaceExtents(const Database &db, Point3d *min, Point3d *max) {
  Box b;
  auto &mdb = const_cast<Database &>(db);
  auto block = mdb.open<BlockRecord>(db.modelSpaceId(), OpenMode::ForRead);
  if (!block) return false;
  for (ObjectId id : block->entities()) {
    auto ent = mdb.open<Entity>(id, OpenMode::ForRead);
    if (!ent || !ent->visible()) continue;
    Point3d lo, hi;
    if (entityExtents(ent->data(), &lo, &hi)) b.add(lo), b.add(hi);
  }
  if (!b.valid()) return false;
  *min = b.lo;
  *max = b.hi;
  return true;
}

} // namespace host
