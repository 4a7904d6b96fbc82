// Group codes of the kinds that refer to blocks or styles: block reference,
// dimension and leader.
#include "host/db/kindgroups.h"

namespace host::kindgroups {

// The block travels by name; the database resolves the id.
void write(const BlockReferenceData &d, GroupList &out) {
  // Group 66 is derived from the attribute list: 1 when it has entries, 0 when it is empty. The
  // attributes themselves do not go into this list, and read does not ask for 66.
  out.insert(out.end(), {{66, d.attributes.empty() ? 0 : 1},
                         {2, d.blockName},
                         {10, d.position},
                         {41, d.scale.x},
                         {42, d.scale.y},
                         {43, d.scale.z},
                         {50, d.rotation},
                         {70, d.columns},
                         {71, d.rows},
                         {44, d.columnSpacing},
                         {45, d.rowSpacing},
                         {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, BlockReferenceData &d) {
  in.text(2, d.blockName, true);
  in.point(10, d.position, true);
  in.real(41, d.scale.x);
  in.real(42, d.scale.y);
  in.real(43, d.scale.z);
  in.real(50, d.rotation);
  in.integer(70, d.columns);
  in.integer(71, d.rows);
  in.real(44, d.columnSpacing);
  in.real(45, d.rowSpacing);
  in.vector(210, d.normal);
  // The reader is asked once after all the fetches, so the range checks below judge d only when
  // none of them failed. On false d may already be partly filled.
  if (!in.ok()) return false;
  if (d.blockName.empty()) return in.fail("group 2 (block name) must not be empty");
  // A zero factor would flatten the block and leave its placement without an inverse. Negative
  // factors pass, since they only mirror.
  if (d.scale.x == 0 || d.scale.y == 0 || d.scale.z == 0)
    return in.fail("scale factors (41, 42, 43) must not be zero");
  // 1 by 1 is the plain single insertion; a count below 1 would describe no copy at all.
  if (d.columns < 1 || d.rows < 1)
    return in.fail("column and row counts (70, 71) must be at least 1");
  return true;
}

// Group 70 carries the kind in its low three bits and flags above them.
static constexpr int kDimKindMask = 7, kDimBlockReferenced = 32;

void write(const DimensionData &d, GroupList &out) {
  // The flag 32 is added on each write and is not a field of d. A kind numbered 2 goes out as 2 |
  // 32 = 34, and read gets it back as 34 & 7 = 2.
  out.insert(out.end(), {{2, d.blockName},
                         {3, d.dimStyle},
                         {10, d.definitionPoint},
                         {11, d.textMidpoint},
                         {70, static_cast<int>(d.kind) | kDimBlockReferenced},
                         {1, d.text},
                         {42, d.measurement},
                         {13, d.extraPoints[0]},
                         {14, d.extraPoints[1]},
                         {15, d.extraPoints[2]},
                         {16, d.extraPoints[3]},
                         {50, d.rotation},
                         {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, DimensionData &d) {
  int flags = 0;
  in.text(2, d.blockName);
  in.text(3, d.dimStyle);
  in.point(10, d.definitionPoint, true);
  in.point(11, d.textMidpoint);
  in.integer(70, flags);
  in.text(1, d.text);
  in.real(42, d.measurement);
  // Codes 13 to 16 fill extraPoints[0] to [3], the same pairing as in write.
  for (int i = 0; i < 4; ++i) in.point(13 + i, d.extraPoints[i]);
  in.real(50, d.rotation);
  in.vector(210, d.normal);
  if (!in.ok()) return false;
  // The flag bits are dropped here. The mask still lets 0 to 7 through, so the number is checked
  // against the last accepted kind before the cast.
  int kind = flags & kDimKindMask;
  if (kind > static_cast<int>(DimensionKind::Ordinate))
    return in.fail("group 70 names no dimension kind");
  d.kind = static_cast<DimensionKind>(kind);
  return true;
}

void write(const LeaderData &d, GroupList &out) {
  out.insert(out.end(), {{3, d.dimStyle},
                         {71, d.arrowhead ? 1 : 0},
                         {72, d.splinePath ? 1 : 0},
                         {73, d.annotationType},
                         {74, d.hooklineAlongX ? 1 : 0},
                         {75, d.hookline ? 1 : 0},
                         {40, d.textHeight},
                         {41, d.textWidth},
                         {76, static_cast<int>(d.vertices.size())}});
  // Each vertex is a group 10 of its own, in path order; their number has gone out before them as
  // group 76.
  for (Point3d p : d.vertices) out.emplace_back(10, p);
  // A leader without an annotation gets no group 340 rather than a null id.
  if (d.annotation) out.emplace_back(340, d.annotation);
  out.insert(out.end(), {{210, asPoint(d.normal)}, {211, asPoint(d.horizontalDirection)}});
}

bool read(GroupReader &in, LeaderData &d) {
  // -1 stands for "no count given" and turns off the comparison with group 76 below.
  int count = -1;
  in.text(3, d.dimStyle);
  in.flag(71, d.arrowhead);
  in.flag(72, d.splinePath);
  in.integer(73, d.annotationType);
  in.flag(74, d.hooklineAlongX);
  in.flag(75, d.hookline);
  in.real(40, d.textHeight);
  in.real(41, d.textWidth);
  in.integer(76, count);
  // Code 10 repeats, so the whole list is walked and list order becomes path order. Vertices are
  // appended, so d must come in with none.
  for (const Group &g : in.list()) {
    Point3d p;
    if (g.code == 10 && in.pointAt(g, p)) d.vertices.push_back(p);
  }
  in.id(340, d.annotation);
  in.vector(210, d.normal);
  in.vector(211, d.horizontalDirection);
  if (!in.ok()) return false;
  if (d.vertices.size() < 2) return in.fail("needs at least two vertices (10)");
  // The count is only a cross-check: a 76 of 3 with two groups 10 is refused, while the vertices
  // themselves decide the path.
  if (count >= 0 && static_cast<size_t>(count) != d.vertices.size())
    return in.fail("group 76 (vertex count) does not match the vertices given");
  if (d.annotationType < 0 || d.annotationType > 3)
    return in.fail("group 73 (annotation type) must be 0 to 3");
  return true;
}

} // namespace host::kindgroups
