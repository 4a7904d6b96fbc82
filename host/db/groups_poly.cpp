// Group codes of the polylines: the 2-D/3-D polyline header and its VERTEX
// lists, and the light polyline with its vertices inline.
#include "host/db/kindgroups.h"

namespace host::kindgroups {

// The header's point 10 carries only the elevation (its z).
void write(const Polyline2dData &d, GroupList &out) {
  // Group 66 says whether VERTEX lists follow the header; the vertices themselves are not written
  // here.
  out.insert(out.end(), {{66, d.vertices.empty() ? 0 : 1},
                         {10, Point3d{0, 0, d.elevation}},
                         {70, d.flags},
                         {40, d.defaultStartWidth},
                         {41, d.defaultEndWidth},
                         {39, d.thickness},
                         {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, Polyline2dData &d) {
  Point3d elevation;
  if (in.point(10, elevation)) d.elevation = elevation.z;
  // Read after group 10, so 38 wins when a list has both: a 10 with z = 2 and a 38 of 5 give 5.
  // When 38 is absent the z stays.
  in.real(38, d.elevation); // as some lists give it
  in.integer(70, d.flags);
  in.real(40, d.defaultStartWidth);
  in.real(41, d.defaultEndWidth);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  return in.ok();
}

// Writes one vertex as a list of its own, opened by group 0. The 3-D bit is or-ed into the written
// flags only; the vertex is not changed, and one that has the bit already is written the same
// either way.
void writeVertex(const Polyline2dVertex &v, bool is3d, GroupList &out) {
  out.insert(out.end(), {{0, "VERTEX"},
                         {10, v.position},
                         {40, v.startWidth},
                         {41, v.endWidth},
                         {42, v.bulge},
                         {70, v.flags | (is3d ? kVertex3d : 0)}});
}

void write(const Polyline2dVertex &v, GroupList &out) { writeVertex(v, false, out); }

bool read(GroupReader &in, Polyline2dVertex &v) {
  in.point(10, v.position, true);
  in.real(40, v.startWidth);
  in.real(41, v.endWidth);
  in.real(42, v.bulge);
  in.integer(70, v.flags);
  return in.ok();
}

// Light polyline flags (group 70).
static constexpr int kLwClosed = 1, kLwPlinegen = 128;

void write(const LwPolylineData &d, GroupList &out) {
  // Group 90 must equal the number of 10 groups written below, as read compares the two. A closed
  // polyline with plinegen gets 70 = 1 + 128 = 129.
  out.insert(out.end(), {{90, static_cast<int>(d.vertices.size())},
                         {70, (d.closed ? kLwClosed : 0) | (d.plinegen ? kLwPlinegen : 0)},
                         {43, d.constantWidth},
                         {38, d.elevation},
                         {39, d.thickness}});
  for (const LwPolylineVertex &v : d.vertices)
    out.insert(out.end(), {{10, Point3d{v.x, v.y, 0}},
                           {40, v.startWidth},
                           {41, v.endWidth},
                           {42, v.bulge}});
  out.emplace_back(210, asPoint(d.normal));
}

// Groups 40, 41 and 42 belong to the vertex of the 10 before them.
bool read(GroupReader &in, LwPolylineData &d) {
  // The -1 stands for an absent group 90, which is allowed; the vertices found are then taken
  // without a count check.
  int flags = 0, count = -1;
  in.integer(70, flags);
  in.integer(90, count);
  in.real(43, d.constantWidth);
  in.real(38, d.elevation);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  // Walked in order, because these codes repeat per vertex. In the run 10, 40, 10, 42 the 40 goes
  // to the first vertex and the 42 to the second.
  for (const Group &g : in.list()) {
    if (g.code == 10) {
      Point3d p;
      // The z is dropped, since one elevation, group 38, serves the whole polyline. Widths and
      // bulge keep their defaults unless a later group sets them.
      if (in.pointAt(g, p)) d.vertices.push_back({p.x, p.y});
    } else if (g.code == 40 || g.code == 41 || g.code == 42) {
      if (d.vertices.empty()) return in.fail("group " + std::to_string(g.code) +
                                             " comes before the first vertex (10)");
      LwPolylineVertex &v = d.vertices.back();
      // The conditional yields the field itself, not a copy, so realAt writes straight into the
      // vertex.
      in.realAt(g, g.code == 40 ? v.startWidth : g.code == 41 ? v.endWidth : v.bulge);
    }
  }
  if (!in.ok()) return false;
  if (d.vertices.empty()) return in.fail("needs at least one vertex (10)");
  if (count >= 0 && static_cast<size_t>(count) != d.vertices.size())
    return in.fail("group 90 (vertex count) does not match the vertices given");
  d.closed = flags & kLwClosed;
  d.plinegen = flags & kLwPlinegen;
  return true;
}

} // namespace host::kindgroups
