// Group codes of a hatch. The boundary paths are a counted, ordered run of
// groups whose codes repeat (10, 40, 72 ...) so they are read by position,
// every count checked against what is left of the list. Pattern definition
// lines (78 and the groups after it) are read over and not kept: the pattern
// is known by its name.
#include "host/db/kindgroups.h"

namespace host::kindgroups {
namespace {

// Converts a hatch to and from its groups. Writing emits the header, then each path with its
// vertices or edges, then style, pattern and seed points. Reading has three stages: the groups
// before 91 are taken in any order, the paths are consumed strictly in sequence by a Cursor passed
// down through readPath and readEdge, and the remaining groups are again taken in any order. The
// Cursor reports into the same GroupReader as the header stage, so helpers just return false and
// the first reason is kept. Paths and seed points are appended, so the struct must come in without
// any.
constexpr int kEdgeLine = 1, kEdgeArc = 2, kEdgeEllipse = 3;

void writePath(const HatchPath &p, GroupList &out) {
  out.emplace_back(92, p.flags);
  if (p.flags & kPathPolyline) {
    // One bulged vertex is enough to write group 42 for all of them, since 72 announces bulges for
    // the whole path.
    bool bulges = false;
    for (const LwPolylineVertex &v : p.polyline) bulges |= v.bulge != 0;
    out.insert(out.end(), {{72, bulges ? 1 : 0},
                           {73, p.polylineClosed ? 1 : 0},
                           {93, static_cast<int>(p.polyline.size())}});
    for (const LwPolylineVertex &v : p.polyline) {
      out.emplace_back(10, Point3d{v.x, v.y, 0});
      if (bulges) out.emplace_back(42, v.bulge);
    }
  } else {
    out.emplace_back(93, static_cast<int>(p.edges.size()));
    for (const HatchEdge &e : p.edges) {
      if (const auto *l = std::get_if<HatchLineEdge>(&e)) {
        out.insert(out.end(), {{72, kEdgeLine}, {10, l->start}, {11, l->end}});
      } else if (const auto *a = std::get_if<HatchArcEdge>(&e)) {
        out.insert(out.end(), {{72, kEdgeArc}, {10, a->center}, {40, a->radius},
                               {50, a->startAngle}, {51, a->endAngle},
                               {73, a->counterClockwise ? 1 : 0}});
      } else if (const auto *el = std::get_if<HatchEllipseEdge>(&e)) {
        out.insert(out.end(), {{72, kEdgeEllipse}, {10, el->center}, {11, asPoint(el->majorAxis)},
                               {40, el->ratio}, {50, el->startAngle}, {51, el->endAngle},
                               {73, el->counterClockwise ? 1 : 0}});
      }
    }
  }
  out.emplace_back(97, static_cast<int>(p.sourceObjects.size()));
  for (ObjectId id : p.sourceObjects) out.emplace_back(330, id);
}

// Reads groups in order from a position.
class Cursor {
public:
  Cursor(GroupReader &in, size_t pos) : in_(in), list_(in.list()), pos_(pos) {}
  size_t pos() const { return pos_; }
  // Does not wrap as long as the starting position is within the list, because next moves pos_
  // only past a group that at() has found.
  size_t left() const { return list_.size() - pos_; }
  bool at(int code) const { return pos_ < list_.size() && list_[pos_].code == code; }
  const Group *next(int code) {
    // The comma operator records the refusal and then yields the null pointer; pos_ stays on the
    // unexpected group.
    if (!at(code))
      return in_.fail("expected group " + std::to_string(code) + " at position " +
                      std::to_string(pos_)),
             nullptr;
    return &list_[pos_++];
  }
  bool integer(int code, int &v) { const Group *g = next(code); return g && in_.integerAt(*g, v); }
  bool real(int code, double &v) { const Group *g = next(code); return g && in_.realAt(*g, v); }
  bool point(int code, Point3d &v) { const Group *g = next(code); return g && in_.pointAt(*g, v); }
  bool id(int code, ObjectId &v) { const Group *g = next(code); return g && in_.idAt(*g, v); }
  // A count of items that each take at least `groupsEach` groups.
  bool count(int code, int &n, size_t groupsEach) {
    if (!integer(code, n)) return false;
    // The count group is already consumed, so left() covers only what follows it. With 10 groups
    // left, a count of 4 at 3 groups each needs 12 and is refused before any loop runs on it. The
    // sign is tested first, as a negative n would become huge as a size_t.
    if (n < 0 || static_cast<size_t>(n) * groupsEach > left())
      return in_.fail("group " + std::to_string(code) + " counts more items than the list holds");
    return true;
  }

private:
  GroupReader &in_;
  const GroupList &list_;
  size_t pos_;
};

bool readEdge(Cursor &c, GroupReader &in, HatchEdge &edge) {
  int type = 0, ccw = 1;
  if (!c.integer(72, type)) return false;
  if (type == kEdgeLine) {
    HatchLineEdge l;
    if (!c.point(10, l.start) || !c.point(11, l.end)) return false;
    edge = l;
  } else if (type == kEdgeArc) {
    HatchArcEdge a;
    if (!c.point(10, a.center) || !c.real(40, a.radius) || !c.real(50, a.startAngle) ||
        !c.real(51, a.endAngle) || !c.integer(73, ccw))
      return false;
    a.counterClockwise = ccw != 0;
    edge = a;
  } else if (type == kEdgeEllipse) {
    HatchEllipseEdge e;
    Point3d axis;
    if (!c.point(10, e.center) || !c.point(11, axis) || !c.real(40, e.ratio) ||
        !c.real(50, e.startAngle) || !c.real(51, e.endAngle) || !c.integer(73, ccw))
      return false;
    e.majorAxis = axis - Point3d{};
    e.counterClockwise = ccw != 0;
    edge = e;
  } else {
    // Skipping is not possible: the number of groups in an unknown edge type is not known, so the
    // cursor could not find the next edge.
    return in.fail("boundary edge type (72) " + std::to_string(type) + " is not supported");
  }
  return true;
}

bool readPath(Cursor &c, GroupReader &in, HatchPath &p) {
  int n = 0;
  if (!c.integer(92, p.flags)) return false;
  if (p.flags & kPathPolyline) {
    int bulges = 0, closed = 0;
    // A vertex takes two groups with bulges (10, 42) and one without, so a count of 5 needs at
    // least 10 or 5 groups.
    if (!c.integer(72, bulges) || !c.integer(73, closed) || !c.count(93, n, bulges ? 2 : 1))
      return false;
    p.polylineClosed = closed != 0;
    for (int i = 0; i < n; ++i) {
      Point3d pt;
      LwPolylineVertex v;
      if (!c.point(10, pt)) return false;
      v.x = pt.x;
      v.y = pt.y;
      if (bulges && !c.real(42, v.bulge)) return false;
      p.polyline.push_back(v);
    }
  } else {
    // A line edge is the shortest, with 72, 10 and 11, hence at least 3 groups per edge.
    if (!c.count(93, n, 3)) return false;
    for (int i = 0; i < n; ++i) {
      HatchEdge e;
      if (!readEdge(c, in, e)) return false;
      p.edges.push_back(e);
    }
  }
  // Group 97 may be absent; at() looks without consuming, so the next path or the style groups are
  // then read as usual.
  if (c.at(97)) {
    if (!c.count(97, n, 1)) return false;
    for (int i = 0; i < n; ++i) {
      ObjectId id;
      if (!c.id(330, id)) return false;
      p.sourceObjects.push_back(id);
    }
  }
  return true;
}

// Pattern lines: 53 angle, 43/44 base, 45/46 offset, 79 dash count, 49 each.
bool skipPatternLines(Cursor &c) {
  int lines = 0;
  // A line takes at least 6 groups: five reals and the dash count, which may be 0.
  if (!c.count(78, lines, 6)) return false;
  for (int i = 0; i < lines; ++i) {
    double v = 0;
    int dashes = 0;
    for (int code : {53, 43, 44, 45, 46})
      if (!c.real(code, v)) return false;
    if (!c.count(79, dashes, 1)) return false;
    for (int k = 0; k < dashes; ++k)
      if (!c.real(49, v)) return false;
  }
  return true;
}

} // namespace

void write(const HatchData &d, GroupList &out) {
  out.insert(out.end(), {{10, Point3d{0, 0, d.elevation}},
                         {210, asPoint(d.normal)},
                         {2, d.patternName},
                         {70, d.solid ? 1 : 0},
                         {71, d.associative ? 1 : 0},
                         {91, static_cast<int>(d.paths.size())}});
  for (const HatchPath &p : d.paths) writePath(p, out);
  out.insert(out.end(), {{75, d.style}, {76, d.patternType}});
  // A solid fill has no pattern to describe. For others 78 is written as 0, because the lines are
  // not kept, and skipPatternLines accepts that as no lines.
  if (!d.solid)
    out.insert(out.end(), {{52, d.patternAngle},
                           {41, d.patternScale},
                           {77, d.patternDouble ? 1 : 0},
                           {78, 0}});
  out.emplace_back(98, static_cast<int>(d.seedPoints.size()));
  for (Point3d p : d.seedPoints) out.emplace_back(10, p);
}

bool read(GroupReader &in, HatchData &d) {
  const GroupList &list = in.list();
  size_t start = 0;
  while (start < list.size() && list[start].code != 91) ++start;
  // Header groups: those before the path count.
  for (size_t i = 0; i < start; ++i) {
    const Group &g = list[i];
    Point3d p;
    int v = 0;
    // This must stay within the groups before 91: further on, code 10 is a path point or a seed
    // point, and its z would overwrite the elevation.
    if (g.code == 10 && in.pointAt(g, p)) d.elevation = p.z;
    if (g.code == 210 && in.pointAt(g, p)) d.normal = p - Point3d{};
    if (g.code == 2) in.textAt(g, d.patternName);
    if (g.code == 70 && in.integerAt(g, v)) d.solid = v != 0;
    if (g.code == 71 && in.integerAt(g, v)) d.associative = v != 0;
  }
  if (!in.ok()) return false;
  if (start == list.size()) return in.fail("group 91 (boundary path count) is missing");
  Cursor c(in, start);
  int paths = 0;
  if (!c.count(91, paths, 3)) return false;
  for (int i = 0; i < paths; ++i) {
    HatchPath p;
    if (!readPath(c, in, p)) return false;
    d.paths.push_back(std::move(p));
  }
  // Each pass moves the cursor or returns, so the loop ends. A read that fails has still consumed
  // its group and falls through to the tests below it; its reason stays in the reader until one of
  // the ok() tests sees it.
  while (c.left() > 0) {
    int v = 0, seeds = 0;
    if (c.at(75) && c.integer(75, d.style)) continue;
    if (c.at(76) && c.integer(76, d.patternType)) continue;
    if (c.at(52) && c.real(52, d.patternAngle)) continue;
    if (c.at(41) && c.real(41, d.patternScale)) continue;
    if (c.at(77) && c.integer(77, v)) {
      d.patternDouble = v != 0;
      continue;
    }
    if (c.at(78) && skipPatternLines(c)) continue;
    if (c.at(98) && c.count(98, seeds, 1)) {
      for (int k = 0; k < seeds; ++k) {
        Point3d p;
        if (!c.point(10, p)) return false;
        d.seedPoints.push_back(p);
      }
      continue;
    }
    if (!in.ok()) return false;
    // Asking for the code that is already there cannot mismatch, so this steps over exactly one
    // group.
    if (!c.next(list[c.pos()].code)) return false; // a group hatches do not use
  }
  if (!in.ok()) return false;
  if (d.patternName.empty()) return in.fail("group 2 (pattern name) must not be empty");
  if (d.style < 0 || d.style > 2) return in.fail("group 75 (hatch style) must be 0 to 2");
  return true;
}

} // namespace host::kindgroups
