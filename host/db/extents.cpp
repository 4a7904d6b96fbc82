// Extents of each kind; the text estimate is described in the header.
#include "host/db/extents.h"

#include "host/db/curves.h"
#include "host/db/imagegeom.h"
#include "host/db/ocs.h"
#include "host/db/textplace.h"

#include <algorithm>
#include <cmath>

namespace host {

// The first point replaces both corners. Merging it with the default zeros would stretch the box
// to the origin.
void Extents3d::add(Point3d p) {
  if (!valid) {
    min = max = p;
    valid = true;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

// An invalid box still holds default corners, which must not be merged as if they were points.
void Extents3d::add(const Extents3d &e) {
  if (!e.valid) return;
  add(e.min);
  add(e.max);
}

// n goes up once per pass, however many bytes the pass consumes: "%%c10" takes 3 + 1 + 1 bytes and
// counts 3. A code needs a byte after the two percent signs, so a trailing "%%" counts as two
// characters.
int estimatedCharacterCount(const std::string &text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    if (text.compare(i, 2, "%%") == 0 && i + 2 < text.size()) {
      i += 3;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i++]);
    // A UTF-8 lead byte takes its continuation bytes (10xxxxxx) along, so a two-byte letter counts
    // once.
    if (c >= 0xC0)
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return n;
}

namespace {

// Adds the arc c + cos t a + sin t b for t from t0 counter-clockwise to t1.
void addEllipticArc(Extents3d &e, Point3d c, Vector3d a, Vector3d b, double t0, double t1) {
  double sweep = ccwSweep(t0, t1);
  auto at = [&](double t) { return c + std::cos(t) * a + std::sin(t) * b; };
  // The two ends bound the arc wherever no axis extreme falls inside the sweep.
  e.add(at(t0));
  e.add(at(t0 + sweep));
  const double ax[3] = {a.x, a.y, a.z}, bx[3] = {b.x, b.y, b.z};
  // Along one axis the curve is c + ax cos t + bx sin t, whose slope is zero where tan t = bx /
  // ax. With a = (2,0,0) and b = (0,1,0), x gives t = 0 and pi, so c.x ± 2, and y gives pi/2 and
  // 3pi/2, so c.y ± 1. Extremes off the arc are left out.
  for (int i = 0; i < 3; ++i) {
    // The coordinate is constant along this axis, and the end points already cover it.
    if (ax[i] == 0 && bx[i] == 0) continue;
    double t = std::atan2(bx[i], ax[i]); // extremes along axis i at t and t + pi
    for (double u : {t, t + kTwoPi / 2})
      if (angleOnArc(u, t0, t0 + sweep, 0)) e.add(at(u));
  }
}

// Scaling the OCS x and y axes by r gives the two vectors of the circle in world space, so the
// arc's OCS angles can be used unchanged.
void addOcsArc(Extents3d &e, Vector3d normal, Point3d ocsCenter, double r, double a0, double a1) {
  OcsAxes ax = ocsAxes(normal);
  Point3d c = ocsToWorld(normal).apply(ocsCenter);
  addEllipticArc(e, c, r * ax.x, r * ax.y, a0, a1);
}

// One segment of a polyline in OCS coordinates at the given elevation.
void addBulgeSegment(Extents3d &e, Vector3d normal, Point3d p0, Point3d p1, double bulge) {
  Matrix3d m = ocsToWorld(normal);
  // Coincident points go this way even with a bulge, since there is no chord to build an arc on.
  if (bulge == 0 || p0 == p1) {
    e.add(m.apply(p0));
    e.add(m.apply(p1));
    return;
  }
  BulgeArc a = bulgeToArc(p0, p1, bulge);
  addOcsArc(e, normal, a.center, a.radius, a.startAngle, a.endAngle);
}

template <class Vertex, class PointOf>
void addPolyline(Extents3d &e, Vector3d normal, const std::vector<Vertex> &vs, bool closed,
                 PointOf pointOf) {
  // With no vertices, n - 1 wraps round to a huge size_t; the n > 1 test in the loop condition
  // keeps the loop from running. A single vertex has no segment and adds its point.
  size_t n = vs.size();
  if (n == 1) e.add(ocsToWorld(normal).apply(pointOf(vs[0])));
  size_t segments = closed ? n : n - 1;
  for (size_t i = 0; n > 1 && i < segments; ++i)
    addBulgeSegment(e, normal, pointOf(vs[i]), pointOf(vs[(i + 1) % n]), vs[i].bulge);
}

void addTextLike(Extents3d &e, const TextData &t) {
  const TextPlacement p = placeText(t, estimatedCharacterCount(t.text) * t.height * t.widthFactor);
  // Sideways shift of the top edge: a height of 10 at 45 degrees moves it by 10.
  double lean = p.height * std::tan(t.oblique);
  // Generation bit 2 mirrors the text in x and bit 4 in y. The signs apply to local coordinates,
  // before the rotation, so the text is mirrored about its anchor and the lean flips with it.
  double gx = (t.generation & 2) ? -1 : 1, gy = (t.generation & 4) ? -1 : 1;
  // Read from right to left: rotate about the local origin, move to the anchor, then go from OCS
  // to world.
  Matrix3d m = ocsToWorld(t.normal) * Matrix3d::translation(p.anchor - Point3d{}) *
               Matrix3d::rotationZ(p.rotation);
  for (double up : {0.0, 1.0})
    for (double x : {p.x0, p.x0 + p.width})
      e.add(m.apply({gx * (x + up * lean), gy * (p.y0 + up * p.height), 0}));
}

void addMText(Extents3d &e, const MTextData &t) {
  // Holds the character count of each line. It starts with one entry, so empty contents still give
  // one line and max_element has something to point at.
  std::vector<int> lines{0};
  for (size_t i = 0; i < t.contents.size(); ++i) {
    if (t.contents.compare(i, 2, "\\P") == 0) {
      lines.push_back(0);
      // Steps over the P, which would otherwise count as a character of the new line.
      ++i;
    } else if ((static_cast<unsigned char>(t.contents[i]) & 0xC0) != 0x80) {
      ++lines.back();
    }
  }
  double width = t.width;
  if (width <= 0)
    width = *std::max_element(lines.begin(), lines.end()) * t.height;
  // The first line adds just its text height and later ones a full line step: three lines of
  // height 3 at spacing 1 give 3 + 2 x 1.667 x 3 = 13.002.
  double height = t.height + (lines.size() - 1) * 1.667 * t.height * t.lineSpacingFactor;
  // Attachment points 1 to 9 run left to right, then top to bottom. 1 gives x0 = 0 and y1 = 0, so
  // the box hangs down and right of the location; 5 gives column 1, row 1, so x0 = -width / 2 and
  // y1 = height / 2, centred on it.
  int col = (t.attachment - 1) % 3, row = (t.attachment - 1) / 3;
  double x0 = -width * col / 2.0, y1 = height * row / 2.0; // y1: top edge
  Vector3d x = normalized(t.direction);
  Vector3d y = normalized(cross(normalized(t.normal), x));
  for (double dy : {y1 - height, y1})
    for (double dx : {x0, x0 + width}) e.add(t.location + dx * x + dy * y);
}

// Visitor that grows e and tells whether the record has a box. Kinds built from a list of points
// return e.valid, so an empty list counts as having no extents.
struct ExtentsOf {
  Extents3d &e;

  bool operator()(const PointData &d) { return e.add(d.position), true; }
  bool operator()(const LineData &d) { return e.add(d.start), e.add(d.end), true; }
  bool operator()(const RayData &) { return false; }
  bool operator()(const XlineData &) { return false; }
  bool operator()(const ArcData &d) {
    addOcsArc(e, d.normal, d.center, d.radius, d.startAngle, d.endAngle);
    return true;
  }
  bool operator()(const CircleData &d) {
    addOcsArc(e, d.normal, d.center, d.radius, 0, kTwoPi);
    return true;
  }
  bool operator()(const EllipseData &d) {
    // The unit normal crossed with the perpendicular major axis keeps that axis's length. A major
    // axis (4,0,0) with normal (0,0,1) and ratio 0.5 gives (0,2,0).
    Vector3d minor = d.ratio * cross(normalized(d.normal), d.majorAxis);
    addEllipticArc(e, d.center, d.majorAxis, minor, d.startParam, d.endParam);
    return true;
  }
  bool operator()(const SplineData &d) {
    for (Point3d p : d.controlPoints.empty() ? d.fitPoints : d.controlPoints) e.add(p);
    return e.valid;
  }
  template <class Quad> bool quad(const Quad &d) {
    Matrix3d m = ocsToWorld(d.normal);
    for (Point3d p : d.corners) e.add(m.apply(p));
    return true;
  }
  bool operator()(const SolidData &d) { return quad(d); }
  bool operator()(const TraceData &d) { return quad(d); }
  bool operator()(const TextData &d) { return addTextLike(e, d), true; }
  bool operator()(const MTextData &d) { return addMText(e, d), true; }
  bool operator()(const AttributeDefinitionData &d) { return addTextLike(e, d.text), true; }
  bool operator()(const AttributeData &d) { return addTextLike(e, d.text), true; }
  bool operator()(const BlockReferenceData &) { return false; }
  bool operator()(const DimensionData &) { return false; }
  bool operator()(const Polyline2dData &d) {
    if (d.is3d()) {
      for (const Polyline2dVertex &v : d.vertices) e.add(v.position);
      return e.valid;
    }
    // The polyline's elevation replaces the z of 2-D vertices, as explodePolyline does it.
    double z = d.elevation;
    addPolyline(e, d.normal, d.vertices, d.closed(),
                [z](const Polyline2dVertex &v) { return Point3d{v.position.x, v.position.y, z}; });
    return e.valid;
  }
  bool operator()(const LwPolylineData &d) {
    double z = d.elevation;
    addPolyline(e, d.normal, d.vertices, d.closed,
                [z](const LwPolylineVertex &v) { return Point3d{v.x, v.y, z}; });
    return e.valid;
  }
  bool operator()(const HatchData &d) {
    double z = d.elevation;
    for (const HatchPath &p : d.paths) {
      addPolyline(e, d.normal, p.polyline, p.polylineClosed,
                  [z](const LwPolylineVertex &v) { return Point3d{v.x, v.y, z}; });
      for (const HatchEdge &edge : p.edges) {
        Matrix3d m = ocsToWorld(d.normal);
        if (const auto *l = std::get_if<HatchLineEdge>(&edge)) {
          e.add(m.apply({l->start.x, l->start.y, z}));
          e.add(m.apply({l->end.x, l->end.y, z}));
        } else if (const auto *a = std::get_if<HatchArcEdge>(&edge)) {
          // Clockwise edges hold their angles measured clockwise, while the arc helpers run
          // counter-clockwise. Negating and swapping them gives the same arc: 0 to pi/2 clockwise
          // becomes -pi/2 to 0.
          double s = a->counterClockwise ? a->startAngle : -a->endAngle;
          double f = a->counterClockwise ? a->endAngle : -a->startAngle;
          addOcsArc(e, d.normal, {a->center.x, a->center.y, z}, a->radius, s, f);
        } else if (const auto *el = std::get_if<HatchEllipseEdge>(&edge)) {
          // The major axis is turned into world space first, because the cross product below uses
          // the world normal.
          Vector3d major = m.applyVector(el->majorAxis);
          Vector3d minor = el->ratio * cross(normalized(d.normal), major);
          double s = el->counterClockwise ? el->startAngle : -el->endAngle;
          double f = el->counterClockwise ? el->endAngle : -el->startAngle;
          addEllipticArc(e, m.apply({el->center.x, el->center.y, z}), major, minor, s, f);
        }
      }
    }
    return e.valid;
  }
  bool operator()(const LeaderData &d) {
    for (Point3d p : d.vertices) e.add(p);
    return e.valid;
  }
  bool operator()(const ShapeData &d) {
    Matrix3d m = ocsToWorld(d.normal) * Matrix3d::translation(d.position - Point3d{}) *
                 Matrix3d::rotationZ(d.rotation);
    for (double y : {0.0, d.size})
      for (double x : {0.0, d.size * d.widthFactor}) e.add(m.apply({x, y, 0}));
    return true;
  }
  bool operator()(const ToleranceData &d) { return e.add(d.position), true; }
  bool operator()(const ImageData &d) {
    for (Point3d p : imageBoundaryModel(d)) e.add(p);
    return e.valid;
  }
};

} // namespace

bool entityExtents(const EntityData &data, Extents3d *out) {
  // The visitor fills this local through its reference, so *out is written only on success.
  Extents3d e;
  if (!std::visit(ExtentsOf{e}, data) || !e.valid) return false;
  *out = e;
  return true;
}

// The product applies from right to left: base point to the origin, scale, cell offset, rotation,
// position, OCS to world. The offset comes after the scale, so spacing is not scaled, yet the
// array turns with the reference. For column 2, spacing 10, x scale 3, base x 1 and no rotation,
// block x = 2 lands at (2 - 1) x 3 + 20 = 23 from the position.
Matrix3d blockTransform(const BlockReferenceData &ref, Point3d base, int column, int row) {
  Vector3d cell{column * ref.columnSpacing, row * ref.rowSpacing, 0};
  Matrix3d scale;
  scale.m[0][0] = ref.scale.x;
  scale.m[1][1] = ref.scale.y;
  scale.m[2][2] = ref.scale.z;
  return ocsToWorld(ref.normal) * Matrix3d::translation(ref.position - Point3d{}) *
         Matrix3d::rotationZ(ref.rotation) * Matrix3d::translation(cell) * scale *
         Matrix3d::translation(Point3d{} - base);
}

bool blockReferenceExtents(const BlockReferenceData &ref, Point3d base, const Extents3d &block,
                           Extents3d *out) {
  if (!block.valid) return false;
  Extents3d e;
  // The cells move linearly, so the corner cells bound the array.
  for (int c : {0, ref.columns - 1})
    for (int r : {0, ref.rows - 1}) {
      Matrix3d m = blockTransform(ref, base, c, r);
      // Two opposite corners would not do once the reference is rotated. A unit square turned by
      // 45 degrees has its min and max corners both at x = 0, while the other two reach x =
      // ±0.707.
      for (double x : {block.min.x, block.max.x})
        for (double y : {block.min.y, block.max.y})
          for (double z : {block.min.z, block.max.z}) e.add(m.apply({x, y, z}));
    }
  *out = e;
  return true;
}

} // namespace host
