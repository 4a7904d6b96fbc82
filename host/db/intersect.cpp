// Curve intersections: every curve becomes a list of straight pieces
// (segments, rays, lines) and circular pieces (arcs, circles), and each pair
// of pieces meets by the usual closed forms.
#include "host/db/intersect.h"

#include "host/db/curves.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// A straight piece p0 + t (p1 - p0): t in [0, 1] (segment), [0, inf) (ray)
// or anywhere (line).
struct Straight {
  // For rays and lines p1 only fixes the direction and the scale of t.
  Point3d p0, p1;
  bool fromStart = true, toEnd = true; // bounded at t = 0 and t = 1
};

// A circular piece; whole when it is a circle or an extended arc.
struct Round {
  Point3d center;
  // Angles in radians, counterclockwise from start to end; not looked at when whole is set.
  double radius = 0, start = 0, end = 0;
  bool whole = false;
};

struct Pieces {
  std::vector<Straight> straights;
  std::vector<Round> rounds;
};

// Accepts normals along +z and -z, where the curve lies in a plane of constant z and the problem
// can be solved in x and y.
bool flat(Vector3d normal) { return std::abs(normal.x) < 1e-12 && std::abs(normal.y) < 1e-12; }

// An OCS arc with a normal along -z runs clockwise in the world: mirror it.
Round worldRound(Point3d center, double r, double a0, double a1, Vector3d normal, bool whole) {
  if (normal.z >= 0) return {center, r, a0, a1, whole};
  // Mirroring x turns an angle a into pi - a and reverses the direction, so the ends swap: 0 to
  // pi/2 becomes pi/2 to pi.
  return {{-center.x, center.y, -center.z}, r, kTwoPi / 2 - a1, kTwoPi / 2 - a0, whole};
}

template <class Vertex, class Xy>
void addPolyline(Pieces &p, const std::vector<Vertex> &vs, bool closed, Vector3d normal, double z,
                 Xy xy) {
  size_t n = vs.size();
  size_t segments = n < 2 ? 0 : closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    Point3d a = xy(vs[i]), b = xy(vs[(i + 1) % n]);
    // The polyline's elevation replaces whatever z its vertices carry.
    a.z = b.z = z;
    // Equal neighbours give no direction and no chord, so they add no piece.
    if (a == b) continue;
    if (vs[i].bulge == 0) {
      // Only straight pieces are mirrored here. Bulged ones go on in OCS coordinates, because
      // worldRound does the mirroring for them.
      if (normal.z < 0) { // the OCS of a -z normal mirrors x and z
        a = {-a.x, a.y, -z};
        b = {-b.x, b.y, -z};
      }
      p.straights.push_back({a, b});
    } else {
      BulgeArc arc = bulgeToArc(a, b, vs[i].bulge);
      p.rounds.push_back(worldRound(arc.center, arc.radius, arc.startAngle, arc.endAngle, normal, false));
    }
  }
}

struct PiecesOf {
  Pieces &p;
  bool extend;
  std::string *why;

  bool notFlat(const char *type) {
    if (why) *why = std::string(type) + ": intersections need a normal along z";
    return false;
  }
  bool operator()(const LineData &d) {
    // Extending frees both ends of a segment. For a ray it frees the start, an arc becomes its
    // full circle, and polylines ignore it.
    p.straights.push_back({d.start, d.end, !extend, !extend});
    return true;
  }
  bool operator()(const RayData &d) {
    p.straights.push_back({d.base, d.base + d.direction, !extend, false});
    return true;
  }
  bool operator()(const XlineData &d) {
    p.straights.push_back({d.base, d.base + d.direction, false, false});
    return true;
  }
  bool operator()(const ArcData &d) {
    if (!flat(d.normal)) return notFlat("ARC");
    p.rounds.push_back(worldRound(d.center, d.radius, d.startAngle, d.endAngle, d.normal, extend));
    return true;
  }
  bool operator()(const CircleData &d) {
    if (!flat(d.normal)) return notFlat("CIRCLE");
    p.rounds.push_back(worldRound(d.center, d.radius, 0, kTwoPi, d.normal, true));
    return true;
  }
  bool operator()(const LwPolylineData &d) {
    if (!flat(d.normal)) return notFlat("LWPOLYLINE");
    addPolyline(p, d.vertices, d.closed, d.normal, d.elevation,
                [](const LwPolylineVertex &v) { return Point3d{v.x, v.y, 0}; });
    return true;
  }
  bool operator()(const Polyline2dData &d) {
    if (d.is3d()) {
      std::vector<Polyline2dVertex> vs = d.vertices;
      for (auto &v : vs) v.bulge = 0;
      size_t n = vs.size();
      size_t segments = n < 2 ? 0 : d.closed() ? n : n - 1;
      // Vertices of a 3D polyline are taken as world points with their own z, so neither normal
      // nor elevation is applied.
      for (size_t i = 0; i < segments; ++i)
        if (!(vs[i].position == vs[(i + 1) % n].position))
          p.straights.push_back({vs[i].position, vs[(i + 1) % n].position});
      return true;
    }
    if (!flat(d.normal)) return notFlat("POLYLINE");
    addPolyline(p, d.vertices, d.closed(), d.normal, d.elevation,
                [](const Polyline2dVertex &v) { return v.position; });
    return true;
  }
  // Chosen only for kinds without an overload above, so a new kind is refused until it gets one.
  template <class Other> bool operator()(const Other &) {
    if (why) *why = "intersections are not available for this kind of entity";
    return false;
  }
};

constexpr double kEps = 1e-9;

bool onStraight(const Straight &s, double t) {
  // The tolerance is in units of t, so it grows with the piece: 1e-9 on a segment 1000 long is
  // 1e-6 in the drawing.
  return (!s.fromStart || t >= -kEps) && (!s.toEnd || t <= 1 + kEps);
}

bool onRound(const Round &r, Point3d p) {
  return r.whole || angleOnArc(std::atan2(p.y - r.center.y, p.x - r.center.x), r.start, r.end, kEps);
}

void meet(const Straight &a, const Straight &b, std::vector<Point3d> &out) {
  double dx = a.p1.x - a.p0.x, dy = a.p1.y - a.p0.y;
  double ex = b.p1.x - b.p0.x, ey = b.p1.y - b.p0.y;
  double den = dx * ey - dy * ex;
  // den is the product of both lengths and the sine of the angle between them, so this tests the
  // angle whatever the lengths. Zero-length pieces stop here too, and overlapping collinear ones
  // give no point.
  if (std::abs(den) <= kEps * std::hypot(dx, dy) * std::hypot(ex, ey)) return;
  double fx = b.p0.x - a.p0.x, fy = b.p0.y - a.p0.y;
  // For (0, 0)-(4, 0) and (1, -1)-(1, 1), den is 8, t is 2/8 = 0.25 and u is 4/8 = 0.5, so they
  // meet at (1, 0).
  double t = (fx * ey - fy * ex) / den, u = (fx * dy - fy * dx) / den;
  if (onStraight(a, t) && onStraight(b, u))
    out.push_back({a.p0.x + t * dx, a.p0.y + t * dy, a.p0.z + t * (a.p1.z - a.p0.z)});
}

void meet(const Straight &s, const Round &r, std::vector<Point3d> &out, double z) {
  double dx = s.p1.x - s.p0.x, dy = s.p1.y - s.p0.y;
  double fx = s.p0.x - r.center.x, fy = s.p0.y - r.center.y;
  // Quadratic in t for the distance to the centre being the radius. From (-2, 0) to (2, 0) across
  // a unit circle at the origin, a = 16, b = -16, c = 3 and disc = 64, so t is 0.25 and 0.75.
  double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - r.radius * r.radius;
  double disc = b * b - 4 * a * c;
  double tol = kEps * std::max(1.0, b * b);
  // a is 0 when the piece has no extent in x and y, and would be divided by below. A disc just
  // under 0 is rounding at a tangent and counts as one touching point.
  if (a == 0 || disc < -tol) return;
  double root = disc > 0 ? std::sqrt(disc) : 0;
  for (double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
    Point3d p{s.p0.x + t * dx, s.p0.y + t * dy, z};
    if (onStraight(s, t) && onRound(r, p)) out.push_back(p);
    if (root == 0) break;
  }
}

void meet(const Round &a, const Round &b, std::vector<Point3d> &out, double z) {
  double dx = b.center.x - a.center.x, dy = b.center.y - a.center.y;
  double d = std::hypot(dx, dy);
  double scale = std::max({1.0, a.radius, b.radius});
  if (d <= kEps * scale) return; // concentric: no points, or the same circle
  // Distance from the centre of a to the line through both meeting points. Radii 5 and 5 with
  // centres 6 apart give along = 36 / 12 = 3 and h = 4.
  double along = (d * d + a.radius * a.radius - b.radius * b.radius) / (2 * d);
  double h2 = a.radius * a.radius - along * along;
  // Clearly negative means that the circles lie apart or one inside the other; slightly negative
  // is treated as touching.
  if (h2 < -kEps * scale * scale) return;
  double h = h2 > 0 ? std::sqrt(h2) : 0;
  double mx = a.center.x + along * dx / d, my = a.center.y + along * dy / d;
  for (double sign : {1.0, -1.0}) {
    Point3d p{mx - sign * h * dy / d, my + sign * h * dx / d, z};
    if (onRound(a, p) && onRound(b, p)) out.push_back(p);
    // Touching circles have one point, which the second sign would only repeat.
    if (h == 0) break;
  }
}

} // namespace

bool intersectEntities(const EntityData &a, const EntityData &b, Extend extend,
                       std::vector<Point3d> *out, std::string *why) {
  Pieces pa, pb;
  bool extendA = extend == Extend::First || extend == Extend::Both;
  bool extendB = extend == Extend::Second || extend == Extend::Both;
  // Both entities are broken up before any pair is tried, so a refused kind leaves *out untouched.
  if (!std::visit(PiecesOf{pa, extendA, why}, a) || !std::visit(PiecesOf{pb, extendB, why}, b))
    return false;
  // Pieces meet in x and y only; the first piece of a, straight ones first, gives the z for all
  // results.
  double z = pa.straights.empty() ? (pa.rounds.empty() ? 0 : pa.rounds[0].center.z)
                                  : pa.straights[0].p0.z;
  std::vector<Point3d> found;
  for (const Straight &s : pa.straights) {
    for (const Straight &t : pb.straights) meet(s, t, found);
    for (const Round &r : pb.rounds) meet(s, r, found, z);
  }
  for (const Round &r : pa.rounds) {
    for (const Straight &t : pb.straights) meet(t, r, found, z);
    for (const Round &q : pb.rounds) meet(r, q, found, z);
  }
  double size = 1;
  // The merging distance grows with the largest coordinate: at 1e6 points closer than 1e-3 are
  // one.
  for (const Point3d &p : found) size = std::max({size, std::abs(p.x), std::abs(p.y)});
  // Points are appended, and only those from this call are compared, so what the caller already
  // had in *out stays as it is.
  size_t first = out->size();
  for (const Point3d &p : found) {
    Point3d q{p.x, p.y, z};
    // A crossing at a polyline's vertex is found by both neighbouring pieces and must be reported
    // once.
    bool seen = std::any_of(out->begin() + first, out->end(), [&](Point3d o) {
      return std::hypot(o.x - q.x, o.y - q.y) <= kEps * size;
    });
    if (!seen) out->push_back(q);
  }
  // True with nothing appended means that the curves do not meet; false is kept for kinds that
  // cannot be handled.
  return true;
}

bool intersectLines(Point3d p1, Point3d p2, Point3d p3, Point3d p4, bool onSegments,
                    Point3d *out) {
  std::vector<Point3d> found;
  // onSegments bounds both pieces at both ends; otherwise they are endless lines. The z of the
  // result is taken along p1 to p2.
  meet(Straight{p1, p2, onSegments, onSegments}, Straight{p3, p4, onSegments, onSegments}, found);
  if (found.empty()) return false;
  *out = found[0];
  return true;
}

} // namespace host
