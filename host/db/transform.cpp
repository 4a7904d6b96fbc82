// transformBy of each kind (rules in the header). Planar kinds go through a
// PlaneMap: their OCS to the new OCS, the new normal, whether the map is a
// similarity within their plane, and how it turns OCS angles.
#include "host/db/transform.h"

#include "host/db/curves.h"
#include "host/db/ocs.h"

#include <cmath>

namespace host {
namespace {

// Applies an affine map to one entity record. transformEntity refuses singular maps and visits a
// copy of the record with Transformer, whose overload for the kind rewrites the fields or refuses.
// Fields in world coordinates go straight through the matrix, while those in an object coordinate
// system go through a PlaneMap built from the entity's old normal. When an arc or circle loses its
// shape, ellipseFrom builds the ellipse that takes its place. The caller's record is replaced only
// on success.
constexpr double kPi = kTwoPi / 2;

// Determinant of the linear part, expanded along the first row. Its sign tells a mirror and zero a
// singular map; the translation plays no part.
double det3(const Matrix3d &m) {
  const auto &a = m.m;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Build it before the entity's normal is overwritten, since it needs the old one. scale and
// angle() only have a clear meaning when similar is true.
struct PlaneMap {
  Matrix3d toNew;   // old OCS -> new OCS
  Vector3d normal;  // the new normal
  bool mirrored = false;
  bool similar = false;
  double scale = 1; // in-plane scale when similar
  double turn = 0;  // new OCS angle of the old OCS x axis

  PlaneMap(const Matrix3d &map, Vector3d oldNormal) {
    OcsAxes a = ocsAxes(oldNormal);
    Vector3d lx = map.applyVector(a.x), ly = map.applyVector(a.y);
    mirrored = det3(map) < 0;
    // A mirror turns the cross product round, and the sign turns it back. Mirroring x in the xy
    // plane gives lx = (-1,0,0), ly = (0,1,0) and a cross product of -z, so the normal stays +z.
    normal = (mirrored ? -1.0 : 1.0) * normalized(cross(lx, ly));
    // Read from right to left: old OCS to world, the map, then world to the new OCS.
    toNew = worldToOcs(normal) * map * ocsToWorld(oldNormal);
    double sx = lx.length(), sy = ly.length();
    // Only the two in-plane axes count: they must stay equally long and perpendicular, within a
    // relative 1e-9. Scaling x and y by 2 and z by 3 is still similar for an entity in the xy
    // plane.
    similar = std::abs(sx - sy) <= 1e-9 * sx && std::abs(dot(lx, ly)) <= 1e-9 * sx * sy;
    scale = sx;
    turn = ocsAngle(normal, lx);
  }
  // A mirror reverses the sense of angles. Mirroring x gives a turn of 180 degrees, so 30 degrees
  // becomes 150.
  double angle(double a) const { return mirrored ? turn - a : turn + a; }
  Point3d point(Point3d p) const { return toNew.apply(p); }
};

// Returns false so that a caller can refuse in one return statement; why may be null.
bool refuse(std::string *why, const char *type, const char *reason) {
  if (why) *why = std::string(type) + ": " + reason;
  return false;
}

// The ellipse c + cos t a + sin t b, t in [t0, t1], as ellipse record fields;
// `want` is the normal the result should face when it lies in that plane.
EllipseData ellipseFrom(Point3d c, Vector3d a, Vector3d b, double t0, double t1, Vector3d want) {
  // Decided before the parameters are shifted, as rounding could afterwards turn a full sweep into
  // nearly none.
  bool whole = std::abs(ccwSweep(t0, t1) - kTwoPi) < 1e-12;
  // a and b need not be perpendicular after a shear. The squared length of cos t a + sin t b is
  // greatest at this t, which gives the major axis. For a = (1,0), b = (0,2) it is atan2(0,-3)/2 =
  // 90 degrees, so b becomes the major axis.
  double shift = 0.5 * std::atan2(2 * dot(a, b), dot(a, a) - dot(b, b));
  Vector3d major = std::cos(shift) * a + std::sin(shift) * b;
  Vector3d minor = -std::sin(shift) * a + std::cos(shift) * b;
  // The shift already picks the longer axis, so this matters only for rounding in near-circles.
  // The swap is a further quarter turn, hence the negated old major axis.
  if (minor.length() > major.length()) {
    shift += kPi / 2;
    Vector3d m = major;
    major = minor;
    minor = -1.0 * m;
  }
  EllipseData e;
  e.center = c;
  e.majorAxis = major;
  e.ratio = std::min(1.0, minor.length() / major.length());
  e.normal = normalized(cross(major, minor));
  // The point at t on the old vectors lies at t - shift on the new axes.
  e.startParam = t0 - shift;
  e.endParam = t1 - shift;
  if (dot(e.normal, want) < 0) { // the same curve seen from the other side
    e.normal = -1.0 * e.normal;
    // Facing the other way reverses the direction of the parameter, so the ends swap and change
    // sign: 0.5 to 2 becomes -2 to -0.5.
    double s = -e.endParam;
    e.endParam = -e.startParam;
    e.startParam = s;
  }
  if (whole) {
    e.startParam = 0;
    e.endParam = kTwoPi;
  }
  return e;
}

// For kinds whose points are in world coordinates and that need nothing but the new normal from
// the plane.
Vector3d wantedNormal(const Matrix3d &map, Vector3d normal) { return PlaneMap(map, normal).normal; }

EllipseData mapEllipse(const EllipseData &d, const Matrix3d &map) {
  // The record stores no minor axis; it is rebuilt from normal, major axis and ratio, because the
  // map may change both axes independently.
  Vector3d minor = d.ratio * cross(normalized(d.normal), d.majorAxis);
  return ellipseFrom(map.apply(d.center), map.applyVector(d.majorAxis), map.applyVector(minor),
                     d.startParam, d.endParam, wantedNormal(map, d.normal));
}

EllipseData circularToEllipse(Vector3d normal, Point3d ocsCenter, double r, double a0, double a1,
                              const Matrix3d &map) {
  OcsAxes ax = ocsAxes(normal);
  Point3d c = ocsToWorld(normal).apply(ocsCenter);
  // With two equal perpendicular axes the ellipse parameter equals the circle's angle, so a0 and
  // a1 pass unchanged.
  return ellipseFrom(map.apply(c), map.applyVector(r * ax.x), map.applyVector(r * ax.y), a0, a1,
                     wantedNormal(map, normal));
}

// Callers must have checked pm.similar, as one scale serves for the height in whatever direction
// the text runs.
void mapText(TextData &t, const PlaneMap &pm) {
  t.position = pm.point(t.position);
  t.alignmentPoint = pm.point(t.alignmentPoint);
  t.height *= pm.scale;
  // A backwards text runs against its rotation, hence the extra half turn. Mirroring x at rotation
  // 0 gives 180 + 180 degrees, the same baseline with the text now running to the left.
  t.rotation = pm.angle(t.rotation) + (pm.mirrored ? kPi : 0);
  // Toggled rather than set, so a second mirror makes the text read normally again.
  if (pm.mirrored) t.generation ^= 2;
  t.normal = pm.normal;
}

// data is the variant that holds the record being visited, so that an overload can change the
// entity's kind.
struct Transformer {
  EntityData &data;
  const Matrix3d &m;
  std::string *why;

  Vector3d dir(Vector3d v) const { return normalized(m.applyVector(v)); }

  bool operator()(PointData &d) {
    d.position = m.apply(d.position);
    d.normal = wantedNormal(m, d.normal);
    return true;
  }
  bool operator()(LineData &d) {
    d.start = m.apply(d.start);
    d.end = m.apply(d.end);
    d.normal = wantedNormal(m, d.normal);
    return true;
  }
  bool operator()(RayData &d) {
    d.base = m.apply(d.base);
    // Rays and construction lines have no length, so the direction is brought back to unit length
    // and the map's scale drops out.
    d.direction = dir(d.direction);
    return true;
  }
  bool operator()(XlineData &d) {
    d.base = m.apply(d.base);
    d.direction = dir(d.direction);
    return true;
  }
  bool operator()(ArcData &d) {
    PlaneMap pm(m, d.normal);
    if (!pm.similar) {
      // The assignment replaces the alternative that d refers to, so d must not be touched after
      // it; the overload returns at once.
      data = circularToEllipse(d.normal, d.center, d.radius, d.startAngle, d.endAngle, m);
      return true;
    }
    double s = pm.angle(d.startAngle), e = pm.angle(d.endAngle);
    d.center = pm.point(d.center);
    d.radius *= pm.scale;
    // Arcs run counter-clockwise from start to end, so a mirror swaps the ends. Mirroring x takes
    // 0 to 90 degrees into 90 to 180.
    d.startAngle = pm.mirrored ? e : s;
    d.endAngle = pm.mirrored ? s : e;
    d.normal = pm.normal;
    return true;
  }
  bool operator()(CircleData &d) {
    PlaneMap pm(m, d.normal);
    if (!pm.similar) {
      data = circularToEllipse(d.normal, d.center, d.radius, 0, kTwoPi, m);
      return true;
    }
    d.center = pm.point(d.center);
    d.radius *= pm.scale;
    d.normal = pm.normal;
    return true;
  }
  bool operator()(EllipseData &d) {
    d = mapEllipse(d, m);
    return true;
  }
  bool operator()(SplineData &d) {
    for (Point3d &p : d.controlPoints) p = m.apply(p);
    for (Point3d &p : d.fitPoints) p = m.apply(p);
    // Tangents are vectors: they take the linear part without the translation and keep their
    // scaled length.
    d.startTangent = m.applyVector(d.startTangent);
    d.endTangent = m.applyVector(d.endTangent);
    d.normal = wantedNormal(m, d.normal);
    return true;
  }
  template <class Quad> bool quad(Quad &d) {
    PlaneMap pm(m, d.normal);
    for (Point3d &p : d.corners) p = pm.point(p);
    d.normal = pm.normal;
    return true;
  }
  bool operator()(SolidData &d) { return quad(d); }
  bool operator()(TraceData &d) { return quad(d); }
  bool textual(TextData &t, const char *type) {
    PlaneMap pm(m, t.normal);
    if (!pm.similar) return refuse(why, type, "text cannot be scaled unevenly");
    mapText(t, pm);
    return true;
  }
  bool operator()(TextData &d) { return textual(d, "TEXT"); }
  bool operator()(AttributeDefinitionData &d) { return textual(d.text, "ATTDEF"); }
  bool operator()(AttributeData &d) { return textual(d.text, "ATTRIB"); }
  bool operator()(MTextData &d) {
    PlaneMap pm(m, d.normal);
    if (!pm.similar) return refuse(why, "MTEXT", "text cannot be scaled unevenly");
    // Location and direction are world values, unlike those of single-line text, and so go through
    // m and not the PlaneMap.
    d.location = m.apply(d.location);
    d.direction = dir(d.direction);
    d.height *= pm.scale;
    d.width *= pm.scale;
    d.normal = pm.normal;
    return true;
  }
  bool operator()(BlockReferenceData &d) {
    PlaneMap pm(m, d.normal);
    if (!pm.similar) return refuse(why, "INSERT", "a block reference cannot be scaled unevenly");
    // Attributes are mapped with the reference's own plane and receive its new normal, so they are
    // taken to lie in that plane.
    for (AttributeData &a : d.attributes) mapText(a.text, pm);
    d.position = pm.point(d.position);
    d.rotation = pm.angle(d.rotation) + (pm.mirrored ? kPi : 0);
    // The negative x scale and the half turn in rotation belong together: at rotation 0 a mirror
    // of x leaves y pointing up and x pointing left. The z scale is measured along the old normal,
    // since the map may stretch it differently from the plane.
    d.scale = {(pm.mirrored ? -1 : 1) * d.scale.x * pm.scale, d.scale.y * pm.scale,
               d.scale.z * m.applyVector(normalized(d.normal)).length()};
    d.columnSpacing *= pm.scale;
    d.rowSpacing *= pm.scale;
    d.normal = pm.normal;
    return true;
  }
  // Bulges and widths need a similarity; mirrors turn bulges round.
  template <class Vertex> bool planarVertices(std::vector<Vertex> &vs, const PlaneMap &pm,
                                              bool widths, const char *type) {
    // widths tells of a nonzero width held outside the vertices, which needs a similarity as much
    // as one in a vertex does.
    bool curved = widths;
    for (const Vertex &v : vs) curved |= v.bulge != 0 || v.startWidth != 0 || v.endWidth != 0;
    if (curved && !pm.similar)
      return refuse(why, type, "bulges and widths cannot be scaled unevenly");
    for (Vertex &v : vs) {
      if (pm.mirrored) v.bulge = -v.bulge;
      v.startWidth *= pm.scale;
      v.endWidth *= pm.scale;
    }
    return true;
  }
  bool operator()(Polyline2dData &d) {
    // A 3-D polyline has world vertices and no plane, so it takes any affine map.
    if (d.is3d()) {
      for (Polyline2dVertex &v : d.vertices) v.position = m.apply(v.position);
      return true;
    }
    PlaneMap pm(m, d.normal);
    bool widths = d.defaultStartWidth != 0 || d.defaultEndWidth != 0;
    if (!planarVertices(d.vertices, pm, widths, "POLYLINE")) return false;
    // Uses the old elevation, which is why it is updated only after the loop.
    for (Polyline2dVertex &v : d.vertices)
      v.position = pm.point({v.position.x, v.position.y, d.elevation});
    // The new normal is perpendicular to the mapped plane, so all points of the plane get the same
    // new z and the origin can stand for them.
    d.elevation = pm.point({0, 0, d.elevation}).z;
    d.defaultStartWidth *= pm.scale;
    d.defaultEndWidth *= pm.scale;
    d.normal = pm.normal;
    return true;
  }
  bool operator()(LwPolylineData &d) {
    PlaneMap pm(m, d.normal);
    if (!planarVertices(d.vertices, pm, d.constantWidth != 0, "LWPOLYLINE")) return false;
    for (LwPolylineVertex &v : d.vertices) {
      Point3d p = pm.point({v.x, v.y, d.elevation});
      v.x = p.x;
      v.y = p.y;
    }
    d.elevation = pm.point({0, 0, d.elevation}).z;
    d.constantWidth *= pm.scale;
    d.normal = pm.normal;
    return true;
  }
  bool operator()(HatchData &d) {
    PlaneMap pm(m, d.normal);
    bool curvedEdges = false;
    for (const HatchPath &p : d.paths)
      for (const HatchEdge &e : p.edges) curvedEdges |= !std::holds_alternative<HatchLineEdge>(e);
    if (curvedEdges && pm.mirrored) return refuse(why, "HATCH", "curved edges cannot be mirrored");
    if (curvedEdges && !pm.similar)
      return refuse(why, "HATCH", "curved edges cannot be scaled unevenly");
    // An earlier path may already be changed when a later one is refused; that does no harm,
    // because the work is done on a copy.
    for (HatchPath &p : d.paths)
      if (!planarVertices(p.polyline, pm, false, "HATCH")) return false;
    double z = d.elevation;
    // Hatch points are 2-D: they are lifted to the old elevation for the map, and the new z is
    // dropped because the elevation holds it.
    auto flat = [&](Point3d p) {
      Point3d q = pm.point({p.x, p.y, z});
      return Point3d{q.x, q.y, 0};
    };
    for (HatchPath &p : d.paths) {
      for (LwPolylineVertex &v : p.polyline) {
        Point3d q = flat({v.x, v.y, 0});
        v.x = q.x;
        v.y = q.y;
      }
      for (HatchEdge &e : p.edges) {
        if (auto *l = std::get_if<HatchLineEdge>(&e)) {
          l->start = flat(l->start);
          l->end = flat(l->end);
        } else if (auto *a = std::get_if<HatchArcEdge>(&e)) {
          // With a turn of 90 degrees, a clockwise edge storing 30 stands for -30 and must become
          // 60, stored as -60.
          double delta = pm.turn * (a->counterClockwise ? 1 : -1); // clockwise edges store negated angles
          a->center = flat(a->center);
          a->radius *= pm.scale;
          a->startAngle += delta;
          a->endAngle += delta;
        } else if (auto *el = std::get_if<HatchEllipseEdge>(&e)) {
          el->center = flat(el->center);
          // The axis is a vector from the centre, so it passes through world coordinates without
          // any translation.
          Vector3d w = m.applyVector(ocsToWorld(d.normal).applyVector(el->majorAxis));
          el->majorAxis = worldToOcs(pm.normal).applyVector(w);
        }
      }
    }
    for (Point3d &s : d.seedPoints) s = flat(s);
    d.elevation = pm.point({0, 0, z}).z;
    // No single factor describes an uneven map, so the pattern scale is then left alone.
    if (pm.similar) d.patternScale *= pm.scale;
    d.patternAngle = pm.angle(d.patternAngle);
    d.normal = pm.normal;
    return true;
  }
  bool operator()(LeaderData &d) {
    for (Point3d &p : d.vertices) p = m.apply(p);
    d.horizontalDirection = dir(d.horizontalDirection);
    d.normal = wantedNormal(m, d.normal);
    return true;
  }
  bool operator()(ShapeData &d) {
    PlaneMap pm(m, d.normal);
    if (!pm.similar || pm.mirrored)
      return refuse(why, "SHAPE", "a shape can only be moved, turned and scaled evenly");
    d.position = pm.point(d.position);
    d.size *= pm.scale;
    d.rotation = pm.angle(d.rotation);
    d.normal = pm.normal;
    return true;
  }
  bool operator()(ToleranceData &d) {
    PlaneMap pm(m, d.normal);
    if (!pm.similar) return refuse(why, "TOLERANCE", "a tolerance frame cannot be scaled unevenly");
    d.position = m.apply(d.position);
    d.direction = dir(d.direction);
    d.normal = pm.normal;
    return true;
  }
  bool operator()(DimensionData &d) {
    // There is no similarity test: the points map under any affine map, and the rotation follows
    // the mapped x axis.
    PlaneMap pm(m, d.normal);
    d.definitionPoint = m.apply(d.definitionPoint);
    d.textMidpoint = m.apply(d.textMidpoint);
    for (Point3d &p : d.extraPoints) p = m.apply(p);
    d.rotation = pm.angle(d.rotation);
    d.normal = pm.normal;
    return true;
  }
  bool operator()(ImageData &d) {
    d.origin = m.apply(d.origin);
    // u and v are mapped one by one, so an image can be stretched and sheared without loss.
    d.u = m.applyVector(d.u);
    d.v = m.applyVector(d.v);
    return true;
  }
};

} // namespace

bool transformEntity(EntityData &data, const Matrix3d &map, std::string *why) {
  // Written as a negated comparison so that a NaN determinant is refused too.
  if (!(std::abs(det3(map)) > 0)) {
    if (why) *why = std::string(entityTypeName(data)) + ": the map is singular";
    return false;
  }
  // The copy keeps the caller's record whole when an overload refuses halfway.
  EntityData work = data;
  if (!std::visit(Transformer{work, map, why}, work)) return false;
  data = std::move(work);
  return true;
}

} // namespace host
