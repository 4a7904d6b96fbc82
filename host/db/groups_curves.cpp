// Group codes of the simple curves and shapes: point, line, ray, construction
// line, arc, circle, ellipse, spline, solid and trace.
#include "host/db/kindgroups.h"

#include <cmath>

namespace host::kindgroups {

// Moves each simple curve or shape between its data struct and a group list, through one write and
// one read overload per type. A writer appends to the list it is given. A reader makes all its
// fetches first and tests ranges only once ok() holds, since a failed fetch leaves the old value
// in the struct. Groups not marked required also leave the struct's value alone when absent, so
// its defaults must be set before the call.
void write(const PointData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.position}, {39, d.thickness}, {210, asPoint(d.normal)},
                         {50, d.xAxisAngle}});
}

bool read(GroupReader &in, PointData &d) {
  in.point(10, d.position, true);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  in.real(50, d.xAxisAngle);
  return in.ok();
}

void write(const LineData &d, GroupList &out) {
  out.insert(out.end(),
             {{10, d.start}, {11, d.end}, {39, d.thickness}, {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, LineData &d) {
  in.point(10, d.start, true);
  in.point(11, d.end, true);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  return in.ok();
}

// Rays and construction lines need a direction to exist; it is kept unit.
template <class T> static bool readDirected(GroupReader &in, T &d) {
  in.point(10, d.base, true);
  in.vector(11, d.direction, true);
  if (!in.ok()) return false;
  double len = d.direction.length();
  // Written as !(len > 0) so that a NaN length is refused along with zero; this also guards the
  // division below.
  if (!(len > 0)) return in.fail("group 11 (direction) must not be zero");
  // A direction of (3, 4, 0) has length 5 and is stored as (0.6, 0.8, 0); the length given in the
  // list is not kept.
  d.direction = (1 / len) * d.direction;
  return true;
}

void write(const RayData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.base}, {11, asPoint(d.direction)}});
}
bool read(GroupReader &in, RayData &d) { return readDirected(in, d); }

void write(const XlineData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.base}, {11, asPoint(d.direction)}});
}
bool read(GroupReader &in, XlineData &d) { return readDirected(in, d); }

static bool checkRadius(GroupReader &in, double r) {
  return r > 0 || in.fail("group 40 (radius) must be positive");
}

void write(const CircleData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.center}, {40, d.radius}, {39, d.thickness},
                         {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, CircleData &d) {
  in.point(10, d.center, true);
  in.real(40, d.radius, true);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  return in.ok() && checkRadius(in, d.radius);
}

void write(const ArcData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.center}, {40, d.radius}, {50, d.startAngle}, {51, d.endAngle},
                         {39, d.thickness}, {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, ArcData &d) {
  in.point(10, d.center, true);
  in.real(40, d.radius, true);
  in.real(50, d.startAngle, true);
  in.real(51, d.endAngle, true);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  return in.ok() && checkRadius(in, d.radius);
}

void write(const EllipseData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.center}, {11, asPoint(d.majorAxis)}, {210, asPoint(d.normal)},
                         {40, d.ratio}, {41, d.startParam}, {42, d.endParam}});
}

bool read(GroupReader &in, EllipseData &d) {
  in.point(10, d.center, true);
  in.vector(11, d.majorAxis, true);
  in.real(40, d.ratio, true);
  in.vector(210, d.normal);
  in.real(41, d.startParam);
  in.real(42, d.endParam);
  if (!in.ok()) return false;
  if (!(d.majorAxis.length() > 0)) return in.fail("group 11 (major axis) must not be zero");
  // The upper bound keeps group 11 the longer axis: 0.5 gives a minor axis half as long, and 1
  // gives a circle.
  if (!(d.ratio > 0 && d.ratio <= 1)) return in.fail("group 40 (axis ratio) must be in (0, 1]");
  return true;
}

// Spline flags (group 70).
static constexpr int kSplineClosed = 1, kSplinePeriodic = 2, kSplineRational = 4,
                     kSplinePlanar = 8;

void write(const SplineData &d, GroupList &out) {
  // A closed, planar spline with nothing else set gives 1 + 8 = 9; read takes the same bits apart.
  int flags = (d.closed ? kSplineClosed : 0) | (d.periodic ? kSplinePeriodic : 0) |
              (d.rational ? kSplineRational : 0) | (d.planar ? kSplinePlanar : 0);
  out.insert(out.end(), {{210, asPoint(d.normal)},
                         {70, flags},
                         {71, d.degree},
                         {72, static_cast<int>(d.knots.size())},
                         {73, static_cast<int>(d.controlPoints.size())},
                         {74, static_cast<int>(d.fitPoints.size())},
                         {42, d.knotTolerance},
                         {43, d.controlTolerance},
                         {44, d.fitTolerance}});
  // A tangent of zero length gives no direction, so its group is left out, and reading such a list
  // leaves the tangent as it was.
  if (d.startTangent.length() > 0) out.emplace_back(12, asPoint(d.startTangent));
  if (d.endTangent.length() > 0) out.emplace_back(13, asPoint(d.endTangent));
  for (double k : d.knots) out.emplace_back(40, k);
  for (double w : d.weights) out.emplace_back(41, w);
  for (Point3d p : d.controlPoints) out.emplace_back(10, p);
  for (Point3d p : d.fitPoints) out.emplace_back(11, p);
}

// Fetches the single groups by code, then walks the list once for the repeating ones, whose order
// becomes their index. The walk appends, so the vectors must come in empty, or old entries would
// be included in the count checks below.
bool read(GroupReader &in, SplineData &d) {
  int flags = 0;
  in.integer(70, flags);
  in.integer(71, d.degree);
  in.vector(210, d.normal);
  in.real(42, d.knotTolerance);
  in.real(43, d.controlTolerance);
  in.real(44, d.fitTolerance);
  in.vector(12, d.startTangent);
  in.vector(13, d.endTangent);
  for (const Group &g : in.list()) {
    double v = 0;
    Point3d p;
    if (g.code == 40 && in.realAt(g, v)) d.knots.push_back(v);
    if (g.code == 41 && in.realAt(g, v)) d.weights.push_back(v);
    if (g.code == 10 && in.pointAt(g, p)) d.controlPoints.push_back(p);
    if (g.code == 11 && in.pointAt(g, p)) d.fitPoints.push_back(p);
  }
  if (!in.ok()) return false;
  d.closed = flags & kSplineClosed;
  d.periodic = flags & kSplinePeriodic;
  d.rational = flags & kSplineRational;
  d.planar = flags & kSplinePlanar;
  if (d.degree < 1 || d.degree > 25) return in.fail("group 71 (degree) must be 1 to 25");
  size_t ctrl = d.controlPoints.size();
  // Fit points alone are enough for a spline, and the knot tests below are then skipped.
  if (ctrl == 0 && d.fitPoints.size() < 2)
    return in.fail("needs control points (10) or at least two fit points (11)");
  if (ctrl > 0) {
    if (ctrl <= static_cast<size_t>(d.degree))
      return in.fail("needs more control points than its degree");
    // With degree 3 and 5 control points there must be 5 + 3 + 1 = 9 knots.
    if (d.knots.size() != ctrl + d.degree + 1)
      return in.fail("needs control points + degree + 1 knots (40)");
    // Equal neighbours are allowed, because repeated knots clamp a spline at its ends: 0 0 0 0 1 1
    // 1 1 for a cubic with four control points.
    for (size_t i = 1; i < d.knots.size(); ++i)
      if (d.knots[i] < d.knots[i - 1]) return in.fail("knots (40) must not decrease");
  }
  // Without control points ctrl is 0, so weights given with fit points alone are refused here.
  if (!d.weights.empty() && d.weights.size() != ctrl)
    return in.fail("needs one weight (41) per control point or none");
  for (double w : d.weights)
    if (!(w > 0)) return in.fail("weights (41) must be positive");
  return true;
}

template <class T> static void writeQuad(const T &d, GroupList &out) {
  for (int i = 0; i < 4; ++i) out.emplace_back(10 + i, d.corners[i]);
  out.insert(out.end(), {{39, d.thickness}, {210, asPoint(d.normal)}});
}

// A missing fourth corner repeats the third: a triangle.
template <class T> static bool readQuad(GroupReader &in, T &d, bool fourthRequired) {
  for (int i = 0; i < 3; ++i) in.point(10 + i, d.corners[i], true);
  // point returns false for a missing group and for one of the wrong kind. In the second case, or
  // when the fourth corner is required, the copy does not matter, because ok() is already false.
  if (!in.point(13, d.corners[3], fourthRequired)) d.corners[3] = d.corners[2];
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  return in.ok();
}

void write(const SolidData &d, GroupList &out) { writeQuad(d, out); }
// False lets a solid stand with three corners, while the trace below insists on four.
bool read(GroupReader &in, SolidData &d) { return readQuad(in, d, false); }
void write(const TraceData &d, GroupList &out) { writeQuad(d, out); }
bool read(GroupReader &in, TraceData &d) { return readQuad(in, d, true); }

} // namespace host::kindgroups
