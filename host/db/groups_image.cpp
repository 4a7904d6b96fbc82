// Group codes of a raster image entity. The clip boundary is in pixel-centre
// coordinates (entitydata.h); a rectangle is two corners, a polygon three or
// more vertices.
#include "host/db/kindgroups.h"

namespace host::kindgroups {

// Carries a raster image between its struct and its groups. Reading fetches the single groups by
// code, gathers the clip vertices by walking the list because code 14 repeats, and only then
// checks how the values fit together. The pixel size passes through a local and is stored once
// both sides are known to be positive.
void write(const ImageData &d, GroupList &out) {
  out.insert(out.end(), {{90, d.classVersion},
                         {10, d.origin},
                         {11, asPoint(d.u)},
                         {12, asPoint(d.v)},
                         {13, Point3d{d.width, d.height, 0}},
                         {340, d.definition},
                         {70, d.displayOptions},
                         {280, d.clipped ? 1 : 0},
                         {281, d.brightness},
                         {282, d.contrast},
                         {283, d.fade},
                         {360, d.reactor},
                         {71, d.clipBoundaryType},
                         {91, static_cast<int>(d.clipBoundary.size())}});
  for (Point3d p : d.clipBoundary) out.emplace_back(14, p);
}

static bool percent(GroupReader &in, int code, int &v) {
  // When the group is absent, integer returns false, so the range test is skipped and v keeps its
  // value; the result is then whether the reader is still ok.
  if (in.integer(code, v) && (v < 0 || v > 100))
    return in.fail("group " + std::to_string(code) + " must be 0 to 100");
  return in.ok();
}

bool read(GroupReader &in, ImageData &d) {
  Point3d size;
  // The -1 marks an absent 91, so the vertex count is compared only when the list gives one.
  int clipped = 0, count = -1;
  in.integer(90, d.classVersion);
  in.point(10, d.origin, true);
  in.vector(11, d.u, true);
  in.vector(12, d.v, true);
  in.point(13, size, true);
  in.id(340, d.definition, true);
  in.integer(70, d.displayOptions);
  in.integer(280, clipped);
  percent(in, 281, d.brightness);
  percent(in, 282, d.contrast);
  percent(in, 283, d.fade);
  in.id(360, d.reactor);
  in.integer(71, d.clipBoundaryType);
  in.integer(91, count);
  for (const Group &g : in.list()) {
    Point3d p;
    if (g.code == 14 && in.pointAt(g, p)) d.clipBoundary.push_back(p);
  }
  if (!in.ok()) return false;
  if (d.definition.isNull()) return in.fail("group 340 (image definition) must not be null");
  if (!(size.x > 0 && size.y > 0)) return in.fail("group 13 (size in pixels) must be positive");
  d.width = size.x;
  d.height = size.y;
  // The cross product is zero when the vectors are parallel or either one is zero, and a pixel
  // would then cover no area.
  Vector3d n = cross(d.u, d.v);
  if (!(n.length() > 0)) return in.fail("groups 11 and 12 (pixel vectors) must not be parallel");
  if (count >= 0 && static_cast<size_t>(count) != d.clipBoundary.size())
    return in.fail("group 91 (clip vertex count) does not match the vertices given");
  if (d.clipBoundaryType != 1 && d.clipBoundaryType != 2)
    return in.fail("group 71 (clip boundary type) must be 1 or 2");
  size_t need = d.clipBoundaryType == 1 ? 2 : 3;
  // An empty boundary passes here and is refused below only when clipping is on. Type 1 takes
  // exactly 2 corners, so 3 are refused, while type 2 takes 3 or more.
  if (!d.clipBoundary.empty() &&
      (d.clipBoundaryType == 1 ? d.clipBoundary.size() != 2 : d.clipBoundary.size() < need))
    return in.fail("a rectangular clip needs two corners (14), a polygon at least three");
  d.clipped = clipped != 0;
  if (d.clipped && d.clipBoundary.empty())
    return in.fail("clipping is on (280) without a clip boundary (14)");
  return true;
}

} // namespace host::kindgroups
