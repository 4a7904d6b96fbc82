// Pattern lines of a hatch: the boundary is flattened into segments, each
// family is turned to lie along x, and every family line is cut where it
// crosses the segments.
#include "host/db/hatchlines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "host/db/curves.h"

namespace host {

namespace {

struct Family {
  double angle;      // degrees, before the hatch's own angle
  // The second value is the first in millimetres: 0.125 * 25.4 = 3.175.
  double spacing[2]; // imperial, ISO: distance between two lines
};

struct Pattern {
  const char *name;
  Family families[2];
  // Number of families in use. The unused entry has spacing 0, which would get the whole hatch
  // refused, so loops must stop at count.
  int count;
};

// Continuous patterns only: their lines need no dashes.
constexpr Pattern kPatterns[] = {
    {"ANSI31", {{45, {0.125, 3.175}}, {}}, 1},
    {"ANSI37", {{45, {0.125, 3.175}}, {135, {0.125, 3.175}}}, 2},
    {"LINE", {{0, {0.125, 3.175}}, {}}, 1},
    {"NET", {{0, {0.125, 3.175}}, {90, {0.125, 3.175}}}, 2},
};

struct Segment {
  // Segments need no order or common direction, since each is tested against a pattern line on its
  // own.
  double x0, y0, x1, y1;
};

constexpr double kDegree = std::numbers::pi / 180.0;
constexpr int kArcSteps = 64; // per full turn

void addArc(std::vector<Segment> &out, double cx, double cy, double r, double a0, double a1) {
  const double sweep = ccwSweep(a0, a1);
  // Steps follow the sweep: 100 degrees give ceil(17.8) = 18. The minimum of two keeps a short arc
  // from shrinking to its chord.
  const int steps = std::max(2, static_cast<int>(std::ceil(sweep / (2 * std::numbers::pi) * kArcSteps)));
  double px = cx + r * std::cos(a0), py = cy + r * std::sin(a0);
  for (int i = 1; i <= steps; ++i) {
    const double a = a0 + sweep * i / steps;
    const double qx = cx + r * std::cos(a), qy = cy + r * std::sin(a);
    out.push_back({px, py, qx, qy});
    px = qx, py = qy;
  }
}

void addPolyline(std::vector<Segment> &out, const std::vector<LwPolylineVertex> &v, bool closed) {
  const size_t n = v.size();
  if (n < 2) return;
  // Four vertices give four sides when closed and three when open; the modulo leads the last side
  // back to the first vertex.
  for (size_t i = 0; i < (closed ? n : n - 1); ++i) {
    const LwPolylineVertex &a = v[i], &b = v[(i + 1) % n];
    // Equal end points have no chord to build an arc on, so they take the straight branch too. The
    // zero-length segment this adds is never crossed.
    if (a.bulge == 0 || (a.x == b.x && a.y == b.y)) {
      out.push_back({a.x, a.y, b.x, b.y});
      continue;
    }
    const BulgeArc arc = bulgeToArc({a.x, a.y, 0}, {b.x, b.y, 0}, a.bulge);
    addArc(out, arc.center.x, arc.center.y, arc.radius, arc.startAngle, arc.endAngle);
  }
}

void addEdge(std::vector<Segment> &out, const HatchEdge &edge) {
  if (const auto *line = std::get_if<HatchLineEdge>(&edge)) {
    out.push_back({line->start.x, line->start.y, line->end.x, line->end.y});
  } else if (const auto *arc = std::get_if<HatchArcEdge>(&edge)) {
    // Clockwise edges hold mirrored angles. Negated and swapped they run counterclockwise: 10 to
    // 80 becomes -80 to -10, the same points in reverse, which the cutting does not mind.
    const double a0 = arc->counterClockwise ? arc->startAngle : -arc->endAngle;
    const double a1 = arc->counterClockwise ? arc->endAngle : -arc->startAngle;
    addArc(out, arc->center.x, arc->center.y, arc->radius, a0 * kDegree, a1 * kDegree);
  } else if (const auto *el = std::get_if<HatchEllipseEdge>(&edge)) {
    const double t0 = (el->counterClockwise ? el->startAngle : -el->endAngle) * kDegree;
    const double t1 = (el->counterClockwise ? el->endAngle : -el->startAngle) * kDegree;
    const double sweep = ccwSweep(t0, t1);
    const double mx = el->majorAxis.x, my = el->majorAxis.y;
    // The minor axis is the major axis turned a quarter counterclockwise and scaled: a major axis
    // of (4, 0) with ratio 0.5 gives (0, 2).
    const double nx = -my * el->ratio, ny = mx * el->ratio;
    auto at = [&](double t) {
      return std::pair{el->center.x + mx * std::cos(t) + nx * std::sin(t),
                       el->center.y + my * std::cos(t) + ny * std::sin(t)};
    };
    auto p = at(t0);
    for (int i = 1; i <= kArcSteps; ++i) {
      const auto q = at(t0 + sweep * i / kArcSteps);
      out.push_back({p.first, p.second, q.first, q.second});
      p = q;
    }
  }
}

bool sameName(const std::string &a, const char *b) {
  // Only a is raised to upper case, so names in the table must be upper case already. Both must
  // end together, or "ANSI3" would match "ANSI31".
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && b[i] == '\0';
}

} // namespace

bool hatchPatternLines(const HatchData &hatch, bool metric, std::vector<EntityData> *out, std::string *why,
                       std::size_t maxLines) {
  if (hatch.solid) {
    *why = "a solid fill has no pattern lines";
    return false;
  }
  std::vector<std::pair<double, double>> families; // angle (radians), spacing
  // For type 0 the scale field is itself the distance between lines, and metric plays no part.
  if (hatch.patternType == 0) {
    families.push_back({hatch.patternAngle, hatch.patternScale});
    if (hatch.patternDouble) families.push_back({hatch.patternAngle + std::numbers::pi / 2, hatch.patternScale});
  } else {
    const Pattern *found = nullptr;
    for (const Pattern &p : kPatterns)
      if (sameName(hatch.patternName, p.name)) found = &p;
    if (found == nullptr) {
      *why = "the pattern " + hatch.patternName + " is not known";
      return false;
    }
    // Table angles are degrees while the hatch's own angle is in radians. ANSI31 in metric with
    // scale 2 has a spacing of 3.175 * 2 = 6.35.
    for (int i = 0; i < found->count; ++i)
      families.push_back({found->families[i].angle * kDegree + hatch.patternAngle,
                          found->families[i].spacing[metric ? 1 : 0] * hatch.patternScale});
  }

  std::vector<Segment> boundary;
  for (const HatchPath &path : hatch.paths) {
    // Style 2 hatches the outer area only.
    if (hatch.style == 2 && (path.flags & kPathExternal) == 0) continue;
    if (path.flags & kPathPolyline) addPolyline(boundary, path.polyline, path.polylineClosed);
    else
      for (const HatchEdge &e : path.edges) addEdge(boundary, e);
  }
  if (boundary.empty()) {
    *why = "the hatch has no boundary";
    return false;
  }

  std::vector<EntityData> lines;
  for (const auto &[angle, spacing] : families) {
    // Refuses NaN as well as 0 and below, before the spacing is used as a divisor.
    if (!(spacing > 0) || !std::isfinite(spacing)) {
      *why = "the pattern's spacing is not above 0";
      return false;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    // Boundary turned by -angle, so that the family's lines run along x.
    std::vector<Segment> turned;
    turned.reserve(boundary.size());
    double low = INFINITY, high = -INFINITY;
    for (const Segment &g : boundary) {
      // With an angle of 90 degrees c is 0 and s is 1, so the point (2, 3) turns to (3, -2).
      const Segment t{c * g.x0 + s * g.y0, -s * g.x0 + c * g.y0, c * g.x1 + s * g.y1, -s * g.x1 + c * g.y1};
      low = std::min({low, t.y0, t.y1});
      high = std::max({high, t.y0, t.y1});
      turned.push_back(t);
    }
    // Lines through the origin and every spacing from it.
    const double first = std::ceil(low / spacing), last = std::floor(high / spacing);
    // For low 0.3, high 1.1 and spacing 0.25, k runs from 2 to 4, giving y = 0.5, 0.75 and 1.0.
    // Checking the count first avoids an endless loop. If no line falls inside, last is below
    // first and nothing is drawn.
    if (last - first + 1 > static_cast<double>(maxLines)) {
      *why = "the pattern is too dense for its boundary";
      return false;
    }
    std::vector<double> xs;
    for (double k = first; k <= last; ++k) {
      // Multiplying instead of adding the spacing up keeps rounding errors from growing with k.
      const double y = k * spacing;
      xs.clear();
      // One end of each segment counts and the other does not, so a corner that the line passes
      // through is counted once. Horizontal segments match neither case, which also keeps the
      // division from meeting zero.
      for (const Segment &t : turned)
        if ((t.y0 <= y && y < t.y1) || (t.y1 <= y && y < t.y0))
          xs.push_back(t.x0 + (y - t.y0) * (t.x1 - t.x0) / (t.y1 - t.y0));
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        if (xs[i + 1] - xs[i] <= 1e-12) continue;
        // The earlier check counts rows of one family; this one counts the pieces of all families
        // together, as a row can be cut into several.
        if (lines.size() >= maxLines) {
          *why = "the pattern is too dense for its boundary";
          return false;
        }
        LineData line;
        // Turned back by +angle and set at the hatch's elevation.
        line.start = {c * xs[i] - s * y, s * xs[i] + c * y, hatch.elevation};
        line.end = {c * xs[i + 1] - s * y, s * xs[i + 1] + c * y, hatch.elevation};
        lines.emplace_back(line);
      }
    }
  }
  *out = std::move(lines);
  return true;
}

} // namespace host
