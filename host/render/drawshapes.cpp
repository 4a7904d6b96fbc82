// Sampling and layout of the drawn kinds. Curves are sampled every degree at
// most, which keeps the chord within a fraction of a pixel for any circle
// that fits the render's largest picture.
#include "host/render/drawshapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/db/curves.h"
#include "host/db/ocs.h"
#include "host/db/textplace.h"

namespace host {

namespace {

constexpr double kStep = kTwoPi / 360;

// A sweep of 10.5 degrees takes 11 steps, and one of 2 degrees is raised to 4. The sign of the
// sweep does not matter here.
int stepsFor(double sweep) { return std::max(4, int(std::ceil(std::abs(sweep) / kStep))); }

// Points of an arc about centre in the plane of the axes, from a0 sweeping
// by sweep (negative: clockwise).
void addArc(std::vector<Point3d> &out, Point3d centre, Vector3d ax, Vector3d ay, double r, double a0,
            double sweep) {
  // n steps give n + 1 points, both ends included, appended to whatever out already holds. The
  // axes need not be unit vectors: ellipsePoints passes its half axes with a radius of 1.
  const int n = stepsFor(sweep);
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + sweep * i / n;
    out.push_back(centre + (r * std::cos(a)) * ax + (r * std::sin(a)) * ay);
  }
}

// The points are taken by value and mapped in place, so a caller handing over a temporary pays for
// no second vector.
std::vector<Point3d> mapAll(const Matrix3d &m, std::vector<Point3d> points) {
  for (Point3d &p : points) p = m.apply(p);
  return points;
}

// One vertex of a 2-D polyline in its OCS.
struct PlineVertex {
  // The widths and the bulge belong to the segment that starts at this vertex.
  double x, y, startWidth, endWidth, bulge;
};

// Samples of one segment in the OCS plane, with the fraction of the
// segment's length reached at each.
void segmentSamples(const PlineVertex &a, const PlineVertex &b, double z, std::vector<Point3d> &points,
                    std::vector<double> &fractions) {
  points.clear();
  fractions.clear();
  const Point3d p0{a.x, a.y, z}, p1{b.x, b.y, z};
  // A zero bulge is a straight line, and coinciding ends leave no chord from which to work out an
  // arc. Both give just the two end points.
  if (a.bulge == 0 || p0 == p1) {
    points = {p0, p1};
    fractions = {0, 1};
    return;
  }
  const BulgeArc arc = bulgeToArc(p0, p1, a.bulge);
  // The included angle is 4 atan(bulge), its sign the direction from p0.
  const double sweep = 4 * std::atan(a.bulge);
  const double a0 = std::atan2(p0.y - arc.center.y, p0.x - arc.center.x);
  addArc(points, arc.center, {1, 0, 0}, {0, 1, 0}, arc.radius, a0, sweep);
  // The computed ends may be off by rounding. Putting the exact vertices back makes neighbouring
  // segments meet in the same point.
  points.front() = p0;
  points.back() = p1;
  // The samples are equal steps of angle, and on a circle those are equal steps of length, so the
  // index alone gives the fraction.
  for (size_t i = 0; i < points.size(); ++i) fractions.push_back(double(i) / double(points.size() - 1));
}

// A polyline of the OCS plane: the centre line always, and each segment
// with a width as a filled outline.
void drawPline(const std::vector<PlineVertex> &vs, bool closed, double z, Vector3d normal, const Matrix3d &m,
               Rgba colour, Canvas &canvas) {
  if (vs.empty()) return;
  const Matrix3d toModel = m * ocsToWorld(normal);
  std::vector<Point3d> centre{{vs[0].x, vs[0].y, z}}, pts;
  std::vector<double> fr;
  // A closed polyline has one more segment, from the last vertex back to the first: three vertices
  // make three segments when closed and two when open.
  const size_t segments = closed ? vs.size() : vs.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const PlineVertex &a = vs[i], &b = vs[(i + 1) % vs.size()];
    segmentSamples(a, b, z, pts, fr);
    // The first sample is skipped because it repeats the end of the previous segment, or the start
    // vertex for the first one.
    centre.insert(centre.end(), pts.begin() + 1, pts.end());
    if (a.startWidth <= 0 && a.endWidth <= 0) continue;
    std::vector<Point3d> left, right;
    for (size_t k = 0; k < pts.size(); ++k) {
      // The direction at a sample runs from its predecessor to its successor, which approximates
      // the tangent on an arc. At either end the sample itself stands in for the missing
      // neighbour.
      const Point3d from = pts[k == 0 ? 0 : k - 1], to = pts[k + 1 < pts.size() ? k + 1 : k];
      Vector3d d = to - from;
      const double len = std::hypot(d.x, d.y);
      // Without a length there is no direction to offset from, so the sample is left out on both
      // sides and the two lists stay equally long.
      if (len == 0) continue;
      const Vector3d side{-d.y / len, d.x / len, 0};
      // The width runs linearly along the segment: from 2 to 4, the half width at the middle is
      // 1.5.
      const double half = (a.startWidth + (a.endWidth - a.startWidth) * fr[k]) / 2;
      left.push_back(pts[k] + half * side);
      right.push_back(pts[k] - half * side);
    }
    // Going out along the left side and back along the right one makes a single ring.
    left.insert(left.end(), right.rbegin(), right.rend());
    if (left.size() >= 3) canvas.area({mapAll(toModel, left)}, colour, false);
  }
  // A lone vertex has no line to show, so it becomes a dot. If it is closed, its one segment has
  // zero length and has added no area above.
  if (vs.size() == 1) {
    canvas.dot(toModel.apply(centre[0]), colour);
    return;
  }
  // The closed flag is not passed on, because the centre line of a closed polyline already ends on
  // its first vertex.
  canvas.polyline(mapAll(toModel, centre), false, colour);
}

// Point of a (rational) B-spline by de Boor's algorithm.
Point3d deBoor(const SplineData &s, double t) {
  // Nothing is range-checked here; splinePoints calls this only after validSpline has accepted the
  // data. k becomes the knot span holding t and stops at the last control point, so the end
  // parameter falls in the last span and not past it.
  const int p = s.degree;
  const int n = int(s.controlPoints.size()) - 1;
  int k = p;
  while (k < n && t >= s.knots[size_t(k) + 1]) ++k;
  std::vector<double> x(size_t(p) + 1), y(size_t(p) + 1), z(size_t(p) + 1), w(size_t(p) + 1);
  for (int j = 0; j <= p; ++j) {
    // Only the p + 1 control points from k - p to k affect this span. They are multiplied by their
    // weights first, and the division at the end undoes that, which makes the curve rational.
    // Weights that don't match the points in number count as 1.
    const Point3d c = s.controlPoints[size_t(j + k - p)];
    const double wt = s.weights.size() == s.controlPoints.size() ? s.weights[size_t(j + k - p)] : 1.0;
    x[j] = c.x * wt, y[j] = c.y * wt, z[j] = c.z * wt, w[j] = wt;
  }
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      // j runs downwards so that x[j - 1] still holds the previous round's value when it is used.
      const double lo = s.knots[size_t(j + k - p)], hi = s.knots[size_t(j + 1 + k - r)];
      // Repeated knots can make this interval empty; a factor of 0 then avoids dividing by zero.
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0;
      x[j] = (1 - a) * x[j - 1] + a * x[j];
      y[j] = (1 - a) * y[j - 1] + a * y[j];
      z[j] = (1 - a) * z[j - 1] + a * z[j];
      w[j] = (1 - a) * w[j - 1] + a * w[j];
    }
  const double wp = w[p] != 0 ? w[p] : 1;
  return {x[p] / wp, y[p] / wp, z[p] / wp};
}

bool validSpline(const SplineData &s) {
  const size_t n = s.controlPoints.size();
  if (s.degree < 1 || s.degree > 10 || n < size_t(s.degree) + 1) return false;
  // For example, four control points of degree 3 need exactly eight knots.
  if (s.knots.size() != n + size_t(s.degree) + 1) return false;
  // Knots may repeat but not decrease. The negated comparison also refuses a NaN.
  for (size_t i = 1; i < s.knots.size(); ++i)
    if (!(s.knots[i] >= s.knots[i - 1])) return false;
  // The curve runs from knot degree to knot n, and that range must not be empty.
  return s.knots[size_t(s.degree)] < s.knots[n];
}

std::vector<Point3d> splinePoints(const SplineData &s) {
  // Data that cannot be evaluated is drawn as straight lines through the fit points, or through
  // the control points when there are none.
  if (!validSpline(s)) return s.fitPoints.empty() ? s.controlPoints : s.fitPoints;
  const double t0 = s.knots[size_t(s.degree)], t1 = s.knots[s.controlPoints.size()];
  // There are 32 steps for each control point, and the cap of 4096 is reached at 128 points.
  const int n = int(std::min<size_t>(4096, 32 * s.controlPoints.size()));
  std::vector<Point3d> out;
  for (int i = 0; i <= n; ++i) out.push_back(deBoor(s, t0 + (t1 - t0) * i / n));
  return out;
}

// Text layout as the drawing defines it: anchor, alignment offsets in ems,
// the rotation, and aligned and fitted texts spanning their two points.
void drawText(const TextData &t, const Matrix3d &m, Rgba colour, Canvas &canvas) {
  const std::string text = plainText(t.text);
  if (text.empty() || !(t.height > 0)) return;
  // The text height is that of the capitals, so the em is larger: height 7 with capitals of 0.7 em
  // gives an em of 10.
  double em = t.height / canvas.capHeightEm();
  double widthFactor = t.widthFactor > 0 ? t.widthFactor : 1;
  const TextPlacement p = placeText(t, canvas.advanceEm(text) * em * widthFactor);
  // Both kinds stretch the text to span its two points. Aligned scales the em, so the height
  // changes with the width; Fit changes only the width factor and keeps the height.
  if (t.hAlign == TextHAlign::Aligned) em *= p.stretch;
  if (t.hAlign == TextHAlign::Fit) widthFactor *= p.stretch;
  // Bit 2 mirrors the run along its baseline and bit 4 turns it upside down. The signs go on the
  // offsets as well as the axes, so the mirroring happens about the anchor.
  const double gx = (t.generation & 2) ? -1 : 1, gy = (t.generation & 4) ? -1 : 1;
  // Read from right to left: turn about the origin, move to the anchor, go from the OCS to the
  // world, then apply m.
  const Matrix3d place = m * ocsToWorld(t.normal) * Matrix3d::translation(p.anchor - Point3d{}) *
                         Matrix3d::rotationZ(p.rotation);
  TextRun run;
  run.text = text;
  run.origin = place.apply({gx * p.x0, gy * p.y0, 0});
  run.xAxis = place.applyVector({gx * em * widthFactor, 0, 0});
  // The slant leans the up axis sideways by the tangent of the oblique angle, while the baseline
  // stays as it is.
  run.yAxis = place.applyVector({gx * em * std::tan(t.oblique), gy * em, 0});
  canvas.text(run, colour);
}

void drawMText(const MTextData &t, const Matrix3d &m, Rgba colour, Canvas &canvas) {
  if (!(t.height > 0)) return;
  const std::vector<std::string> lines = mtextLines(t.contents);
  const double em = t.height / canvas.capHeightEm();
  const double pitch = 1.667 * t.height * (t.lineSpacingFactor > 0 ? t.lineSpacingFactor : 1);
  // The attachment counts across and then down, so 6 is column 2, row 1: right edge, middle
  // height. Values outside 1 to 9 are clamped to the nearest end.
  const int col = (std::clamp(t.attachment, 1, 9) - 1) % 3, row = (std::clamp(t.attachment, 1, 9) - 1) / 3;
  // mtextLines returns at least one line, so the subtraction cannot wrap round.
  const double total = t.height + pitch * double(lines.size() - 1);
  // The first baseline below the top edge of the block.
  const double top = row == 0 ? 0 : row == 1 ? total / 2 : total;
  const Vector3d x = normalized(t.direction), y = normalized(cross(normalized(t.normal), x));
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but still takes up its pitch, because dy is worked out from i.
    if (lines[i].empty()) continue;
    const double w = canvas.advanceEm(lines[i]) * em;
    // The column shifts a line left by none, half or all of its own width. With height 3, three
    // lines and bottom attachment, total is 13.002 and the baselines lie at 10.002, 5.001 and 0.
    const double dx = -w * col / 2.0, dy = top - t.height - pitch * double(i);
    TextRun run;
    run.text = lines[i];
    run.origin = m.apply(t.location + dx * x + dy * y);
    run.xAxis = m.applyVector(em * x);
    run.yAxis = m.applyVector(em * y);
    canvas.text(run, colour);
  }
}

std::vector<Point3d> ellipsePoints(Point3d centre, Vector3d major, Vector3d minor, double p0, double p1,
                                   bool clockwise) {
  // Clockwise edges carry angles measured clockwise, so both are negated: 0 to 90 degrees runs
  // from 0 to -90 degrees about the centre.
  double sweep = clockwise ? -ccwSweep(-p1, -p0) : ccwSweep(p0, p1);
  const double from = clockwise ? -p0 : p0;
  std::vector<Point3d> out;
  addArc(out, centre, major, minor, 1.0, from, sweep);
  return out;
}

std::vector<Point3d> hatchRing(const HatchPath &path, double z) {
  std::vector<Point3d> ring;
  if (path.flags & kPathPolyline) {
    std::vector<Point3d> pts;
    std::vector<double> fr;
    const size_t n = path.polyline.size();
    // A path with a single vertex has no segment and gives an empty ring, which the hatch drops.
    for (size_t i = 0; i < n && n > 1; ++i) {
      if (i + 1 == n && !path.polylineClosed) break;
      const LwPolylineVertex &a = path.polyline[i], &b = path.polyline[(i + 1) % n];
      segmentSamples({a.x, a.y, 0, 0, a.bulge}, {b.x, b.y, 0, 0, b.bulge}, z, pts, fr);
      ring.insert(ring.end(), pts.begin() + (ring.empty() ? 0 : 1), pts.end());
    }
    return ring;
  }
  // Edges are strung together in stored order without sorting or reversing, so the ring is right
  // only if each edge starts where the last one ended. Shared end points stay in twice.
  for (const HatchEdge &edge : path.edges) {
    std::vector<Point3d> pts;
    if (const auto *l = std::get_if<HatchLineEdge>(&edge)) {
      pts = {{l->start.x, l->start.y, z}, {l->end.x, l->end.y, z}};
    } else if (const auto *a = std::get_if<HatchArcEdge>(&edge)) {
      pts = ellipsePoints({a->center.x, a->center.y, z}, {a->radius, 0, 0}, {0, a->radius, 0}, a->startAngle,
                          a->endAngle, !a->counterClockwise);
    } else if (const auto *e = std::get_if<HatchEllipseEdge>(&edge)) {
      const Vector3d major{e->majorAxis.x, e->majorAxis.y, 0};
      // The minor axis is the major one turned a quarter counter-clockwise and scaled: (4, 0) with
      // ratio 0.5 gives (0, 2).
      const Vector3d minor = e->ratio * Vector3d{-major.y, major.x, 0};
      pts = ellipsePoints({e->center.x, e->center.y, z}, major, minor, e->startAngle, e->endAngle,
                          !e->counterClockwise);
    }
    ring.insert(ring.end(), pts.begin(), pts.end());
  }
  return ring;
}

// Visitor with one overload for each kind, and an empty body means the kind draws nothing. The
// matrix and the canvas are held by reference, so a drawer must not outlive the call that made it.
struct ShapeDrawer {
  const Matrix3d &m;
  Rgba colour;
  Canvas &canvas;

  void operator()(const PointData &d) { canvas.dot(m.apply(d.position), colour); }
  void operator()(const LineData &d) { canvas.polyline({m.apply(d.start), m.apply(d.end)}, false, colour); }
  void operator()(const RayData &) {}
  void operator()(const XlineData &) {}
  void operator()(const ArcData &d) {
    const OcsAxes ax = ocsAxes(d.normal);
    std::vector<Point3d> pts;
    // The centre and the axes are brought to world coordinates here, so only m is left to apply to
    // the samples.
    addArc(pts, ocsToWorld(d.normal).apply(d.center), ax.x, ax.y, d.radius, d.startAngle,
           ccwSweep(d.startAngle, d.endAngle));
    canvas.polyline(mapAll(m, pts), false, colour);
  }
  void operator()(const CircleData &d) {
    const OcsAxes ax = ocsAxes(d.normal);
    std::vector<Point3d> pts;
    addArc(pts, ocsToWorld(d.normal).apply(d.center), ax.x, ax.y, d.radius, 0, kTwoPi);
    // The last sample falls on the first one again; it is dropped, and the closed flag joins the
    // ends.
    pts.pop_back();
    canvas.polyline(mapAll(m, pts), true, colour);
  }
  void operator()(const EllipseData &d) {
    // Centre and major axis are used as world coordinates, without the OCS step that arcs and
    // circles need.
    const Vector3d minor = d.ratio * cross(normalized(d.normal), d.majorAxis);
    canvas.polyline(mapAll(m, ellipsePoints(d.center, d.majorAxis, minor, d.startParam, d.endParam, false)),
                    false, colour);
  }
  void operator()(const SplineData &d) { canvas.polyline(mapAll(m, splinePoints(d)), d.closed, colour); }
  template <class Quad> void quad(const Quad &d) {
    const Matrix3d to = m * ocsToWorld(d.normal);
    // The third and fourth corners are stored swapped against the outline.
    canvas.area({{to.apply(d.corners[0]), to.apply(d.corners[1]), to.apply(d.corners[3]), to.apply(d.corners[2])}},
                colour, true);
  }
  void operator()(const SolidData &d) { quad(d); }
  void operator()(const TraceData &d) { quad(d); }
  void operator()(const TextData &d) { drawText(d, m, colour, canvas); }
  void operator()(const MTextData &d) { drawMText(d, m, colour, canvas); }
  void operator()(const AttributeDefinitionData &d) {
    // A definition shows its tag in place of its text, so the tag is put into a copy that keeps
    // the placement and style.
    TextData tag = d.text;
    tag.text = d.tag;
    drawText(tag, m, colour, canvas);
  }
  void operator()(const AttributeData &d) {
    if (!(d.flags & kAttInvisible)) drawText(d.text, m, colour, canvas);
  }
  void operator()(const BlockReferenceData &) {}
  void operator()(const DimensionData &) {}
  void operator()(const Polyline2dData &d) {
    // A 3-D polyline has world positions and straight segments: elevation, normal, widths and
    // bulges are not used.
    if (d.is3d()) {
      std::vector<Point3d> pts;
      for (const Polyline2dVertex &v : d.vertices) pts.push_back(m.apply(v.position));
      canvas.polyline(pts, d.closed(), colour);
      return;
    }
    std::vector<PlineVertex> vs;
    for (const Polyline2dVertex &v : d.vertices)
      if (!(v.flags & kVertexSplineFrame)) vs.push_back({v.position.x, v.position.y, v.startWidth, v.endWidth, v.bulge});
    drawPline(vs, d.closed(), d.elevation, d.normal, m, colour, canvas);
  }
  void operator()(const LwPolylineData &d) {
    // One non-zero vertex width switches the constant width off for the whole polyline. With a
    // constant width of 2 and a single vertex of width 1, the other segments are drawn without
    // width.
    bool anyWidth = false;
    for (const LwPolylineVertex &v : d.vertices) anyWidth = anyWidth || v.startWidth != 0 || v.endWidth != 0;
    std::vector<PlineVertex> vs;
    for (const LwPolylineVertex &v : d.vertices)
      vs.push_back({v.x, v.y, anyWidth ? v.startWidth : d.constantWidth, anyWidth ? v.endWidth : d.constantWidth,
                    v.bulge});
    drawPline(vs, d.closed, d.elevation, d.normal, m, colour, canvas);
  }
  void operator()(const HatchData &d) {
    const Matrix3d to = m * ocsToWorld(d.normal);
    std::vector<std::vector<Point3d>> rings;
    for (const HatchPath &p : d.paths) {
      std::vector<Point3d> ring = hatchRing(p, d.elevation);
      // Fewer than three points enclose no area, so such a ring is dropped.
      if (ring.size() >= 3) rings.push_back(mapAll(to, std::move(ring)));
    }
    if (rings.empty()) return;
    // Patterns are shown as a light fill of their area, not line by line.
    Rgba fill = colour;
    // The lighter fill replaces the colour's own alpha, and such an area is passed on without an
    // outline.
    if (!d.solid) fill.a = 64;
    canvas.area(rings, fill, d.solid);
  }
  void operator()(const LeaderData &d) { canvas.polyline(mapAll(m, d.vertices), false, colour); }
  void operator()(const ShapeData &) {}
  void operator()(const ToleranceData &) {}
  void operator()(const ImageData &) {}
};

} // namespace

void drawShape(const EntityData &data, const Matrix3d &m, Rgba colour, Canvas &canvas) {
  // The cast lets std::visit work on the variant itself. A kind added to the variant needs an
  // overload in ShapeDrawer, or this line does not compile.
  std::visit(ShapeDrawer{m, colour, canvas}, static_cast<const EntityVariant &>(data));
}

std::string plainText(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A code is two percent signs and one more character, so a pair at the very end of the text is
    // copied as it stands.
    if (text.compare(i, 2, "%%") != 0 || i + 2 >= text.size()) {
      out += text[i];
      continue;
    }
    // Codes work in either case: "45%%D" becomes 45 with a degree sign. The underline and overline
    // toggles vanish, and an unknown code such as "%%x" stays as written.
    const char c = char(std::tolower(static_cast<unsigned char>(text[i + 2])));
    if (c == 'd') out += "\u00b0";
    else if (c == 'p') out += "\u00b1";
    else if (c == 'c') out += "\u2300";
    else if (c == '%') out += "%";
    else if (c != 'u' && c != 'o') out += text.substr(i, 3);
    // Together with the loop's own step this passes all three characters.
    i += 2;
  }
  return out;
}

std::vector<std::string> mtextLines(const std::string &contents) {
  // Starting with one empty line means the result is never empty, which drawMText relies on.
  std::vector<std::string> lines{std::string()};
  for (size_t i = 0; i < contents.size(); ++i) {
    const char c = contents[i];
    // Bare braces only group formatting and are dropped; escaped ones are kept further down.
    if (c == '{' || c == '}') continue;
    // A backslash that ends the contents has no code after it and is kept as text.
    if (c != '\\' || i + 1 >= contents.size()) {
      lines.back() += c;
      continue;
    }
    const char code = contents[++i];
    if (code == 'P') {
      lines.emplace_back();
    } else if (code == '\\' || code == '{' || code == '}') {
      lines.back() += code;
    } else if (code == '~') {
      lines.back() += ' ';
    } else if (std::string("ACcFfHhQqTtWp").find(code) != std::string::npos) {
      while (i + 1 < contents.size() && contents[i + 1] != ';') ++i;
      // The scan stopped just before the semicolon. This steps onto it and the loop steps past it,
      // so "\H2.5;Big" leaves "Big". Without a semicolon the rest of the contents is swallowed.
      ++i;
    } else if (code == 'S') {
      // Stacked text is set on one line with a slash: "\S1^2;" becomes "1/2".
      for (++i; i < contents.size() && contents[i] != ';'; ++i)
        lines.back() += contents[i] == '^' || contents[i] == '#' ? '/' : contents[i];
    }
    // Underline, overline and strike toggles (L l O o K k) draw nothing here.
  }
  // The percent codes are resolved last, line by line, so drawMText can use the lines as they are.
  for (std::string &l : lines) l = plainText(l);
  return lines;
}

} // namespace host
