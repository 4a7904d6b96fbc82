// The raster snap's searches through a vectorized picture (1/1024 pixel after
// junction processing): junctions that end a line, junctions where lines
// meet, and the nearest point on a line, arc or circle.
#include <cmath>

#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrstruct.h"
#include "geomkit/geoangle.h"
#include "geomkit/geocircle.h"
#include "geomkit/geopoint.h"
#include "r2vtool/rastsnap.h"

namespace {

double pixels(int32_t v) { return v / 1024.0; }

// Only primitives are merged into owners; the owner slot is read in the
// extended form every record has after junction processing.
vrRecord* ownerOf(vrRecord* r) {
  return vrTypeIn(r, VR_MASK_PRIMITIVES) ? vrAsLine(r)->own.x.owner : nullptr;
}

// A junction inside joined lines is no end point: some reference must be a
// record of its own or the piece of an owner that ends here at one end only.
bool endsALine(vrRecord* junction) {
  const int count = V_Ref_count(junction);
  for (int i = 0; i < count; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr) continue;
    vrRecord* owner = ownerOf(r);
    if (owner == nullptr) return true;
    const vrLinkRecord* o = vrAsLink(owner);
    if ((o->startJunction == junction) != (o->endJunction == junction)) return true;
  }
  return false;
}

bool meetsLines(vrRecord* junction) {
  return vrType(junction) == VR_NODE || V_Ref_count(junction) > 1;
}

// The window test takes the larger coordinate difference; the distance only
// competes with other candidates.
void searchJunctions(vrDatabase* db, r2vSnapRecord* snap, bool (*counts)(vrRecord*), int code) {
  vrSelectRecords(db, VR_MASK_JUNCTIONS);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    if (!counts(r)) continue;
    const vrJunction* j = vrAsJunction(r);
    const double x = pixels(j->centreX), y = pixels(j->centreY);
    const double dx = x - snap->pick.x, dy = y - snap->pick.y;
    if (std::fmax(std::fabs(dx), std::fabs(dy)) >= snap->aperture) continue;
    const double d = std::hypot(dx, dy);
    if (d >= snap->bestDistance) continue;
    snap->bestDistance = d;
    snap->found = {x, y};
    snap->result = code;
  }
  vrEndSelection();
}

void offer(r2vSnapRecord* snap, double squared, geoPoint at) {
  const double d = std::sqrt(squared);
  if (d >= snap->bestDistance || d >= snap->aperture) return;
  snap->bestDistance = d;
  snap->found = {at.x, at.y};
  snap->result = R2V_SNAP_NEAREST;
}

constexpr uint16_t kStraight = 0x00A6;  // lines, flat arcs and their owners
constexpr uint16_t kArcs = 0x0108;
constexpr uint16_t kCircles = 0x0440;

// Arcs run counter-clockwise from start to end as seen on the page, which is
// the kit's direction with the y axis turned up: the search runs there.
geoPoint up(double x, double y) { return {x, -y}; }

}  // namespace

void r2vSnapEndPoints(vrDatabase* db, r2vSnapRecord* snap) {
  searchJunctions(db, snap, endsALine, R2V_SNAP_END);
}

void r2vSnapJunctions(vrDatabase* db, r2vSnapRecord* snap) {
  searchJunctions(db, snap, meetsLines, R2V_SNAP_JUNCTION);
}

void r2vSnapNearest(vrDatabase* db, r2vSnapRecord* snap) {
  const geoPoint pick = up(snap->pick.x, snap->pick.y);
  geoPoint on;
  vrSelectRecords(db, kStraight | kArcs | kCircles);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    const vrLine* l = vrAsLine(r);
    const vrExtendedEnds& e = l->ends.x;
    double squared;
    if (vrTypeIn(r, kStraight)) {
      const geoSegment s{pixels(e.startX), -pixels(e.startY), pixels(e.endX), -pixels(e.endY)};
      squared = geoNearestPointOnSegment(&s, &pick, &on);
    } else {
      const geoPoint centre = up(pixels(l->centreX), pixels(l->centreY));
      const double radius = pixels(l->shape.radius);
      if (vrTypeIn(r, kArcs)) {
        const geoPoint start = up(pixels(e.startX), pixels(e.startY));
        const geoPoint end = up(pixels(e.endX), pixels(e.endY));
        const geoArc arc{centre.x, centre.y, radius, geoAngleToPoint(&centre, &start),
                         geoAngleToPoint(&centre, &end)};
        squared = geoNearestPointOnArc(&arc, &pick, &on);
      } else {
        const geoCircle circle{centre.x, centre.y, radius};
        squared = geoNearestPointOnCircle(&circle, &pick, &on);
      }
    }
    offer(snap, squared, {on.x, -on.y});
  }
  vrEndSelection();
}
