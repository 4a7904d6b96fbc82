// Polyline segments to lines and arcs; block contents through the
// reference's transform.
#include "host/db/explode.h"

#include "host/db/curves.h"
#include "host/db/extents.h"
#include "host/db/ocs.h"
#include "host/db/transform.h"

namespace host {
namespace {

struct Flat {
  Point3d p; // OCS, z the elevation
  double bulge;
};

// Appends the parts to out. A vertex's bulge shapes the segment that leaves it, so the last bulge
// of an open polyline is not used.
void explodeFlat(const std::vector<Flat> &vs, bool closed, Vector3d normal,
                 std::vector<EntityData> &out) {
  Matrix3d toWorld = ocsToWorld(normal);
  size_t n = vs.size();
  // Four vertices give three segments when open and four when closed, the index wrapping from 3 to
  // 0 for the last one.
  size_t segments = n < 2 ? 0 : closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Flat &a = vs[i];
    const Flat &b = vs[(i + 1) % n];
    // Also keeps a zero chord, which defines no arc, away from bulgeToArc.
    if (a.p == b.p) continue;
    if (a.bulge == 0) {
      out.push_back(LineData{toWorld.apply(a.p), toWorld.apply(b.p), 0, normalized(normal)});
    } else {
      BulgeArc arc = bulgeToArc(a.p, b.p, a.bulge);
      // The centre stays in OCS, unlike the line's end points, because the arc record carries the
      // normal that places it.
      out.push_back(ArcData{arc.center, arc.radius, arc.startAngle, arc.endAngle, 0, normal});
    }
  }
}

} // namespace

bool explodePolyline(const EntityData &data, std::vector<EntityData> *out, std::string *why) {
  std::vector<EntityData> parts;
  if (const auto *lw = std::get_if<LwPolylineData>(&data)) {
    std::vector<Flat> vs;
    for (const LwPolylineVertex &v : lw->vertices) vs.push_back({{v.x, v.y, lw->elevation}, v.bulge});
    explodeFlat(vs, lw->closed, lw->normal, parts);
  } else if (const auto *pl = std::get_if<Polyline2dData>(&data)) {
    bool fitted = pl->flags & (kPolyCurveFit | kPolySplineFit);
    std::vector<Flat> vs;
    for (const Polyline2dVertex &v : pl->vertices) {
      if (fitted && (v.flags & kVertexSplineFrame)) continue;
      // 3-D vertices are already in world coordinates, so they go with the Z axis as normal and no
      // bulge; 2-D ones take their z from the polyline's elevation.
      Point3d p = pl->is3d() ? v.position : Point3d{v.position.x, v.position.y, pl->elevation};
      vs.push_back({p, pl->is3d() ? 0 : v.bulge});
    }
    explodeFlat(vs, pl->closed(), pl->is3d() ? kZAxis : pl->normal, parts);
  } else {
    if (why) *why = std::string(entityTypeName(data)) + ": not a polyline";
    return false;
  }
  out->insert(out->end(), parts.begin(), parts.end());
  return true;
}

bool explodeBlockReference(const BlockReferenceData &ref, Point3d blockBase,
                           const std::vector<EntityData> &blockEntities,
                           std::vector<EntityData> *out, std::string *why) {
  // blockTransform is called below for cell 0, 0, which places a single cell.
  if (ref.columns > 1 || ref.rows > 1) {
    if (why) *why = "INSERT: an array of block references cannot be exploded";
    return false;
  }
  Matrix3d map = blockTransform(ref, blockBase);
  // Works on a copy and appends it after the last entity has been mapped, so a refusal midway
  // leaves *out as it was.
  std::vector<EntityData> parts = blockEntities;
  for (EntityData &e : parts)
    if (!transformEntity(e, map, why)) return false;
  out->insert(out->end(), parts.begin(), parts.end());
  return true;
}

} // namespace host
