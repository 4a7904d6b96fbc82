// Arc re-fit after snapping: a half or quarter arc ending on snapped upright
// or level lines takes its centre and radius from those lines, so the lines
// become its tangents; its regression record is rebuilt on the new circle.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "cr2vlib/regres.h"
#include "cr2vlib/vrstruct.h"
#include "r2vtool/r2vsnap.h"

namespace {

// Moves the centre of an unowned arc or circle so that it fits the straight lines met at its end
// junctions. Each end is classed by the side of the centre it lies on, and the two classes are
// packed into one code, start plus 16 times end, that selects the half-arc or quarter-arc rule. A
// half arc gets one centre coordinate and a new radius from two parallel lines; a quarter arc
// keeps its radius and gets both centre coordinates. Where a needed line is missing, the arc and
// its regression record stay as they were.
enum : int { kRight = 1, kLeft = 2, kAbove = 4, kBelow = 8 };

// With y pointing down, a smaller y is above. An end counts for a side only within half a radius
// of that axis: for centre (0,0) and r 10240, (10000,2000) is right, while the diagonal
// (7240,7240) gives 0 and so no re-fit.
int classify(int64_t x, int64_t y, int64_t cx, int64_t cy, int64_t r) {
  const int64_t half = r / 2;
  if (x < cx && std::llabs(y - cy) <= half) return kLeft;
  if (x > cx && std::llabs(y - cy) <= half) return kRight;
  if (y < cy && std::llabs(x - cx) <= half) return kAbove;
  if (y > cy && std::llabs(x - cx) <= half) return kBelow;
  return 0;
}

// The first straight line the junction references that runs upright
// (vertical) or level.
vrLine* straightAt(vrRecord* junction, bool vertical) {
  if (junction == nullptr || !vrTypeIn(junction, VR_MASK_JUNCTIONS)) return nullptr;
  const int refs = V_Ref_count(junction);
  for (int i = 0; i < refs; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr || (vrType(r) != VR_LINE && vrType(r) != VR_JOINED_LINE)) continue;
    const vrLine* l = vrAsLine(r);
    // The test is for exactly zero, so a line even slightly off the axis is passed over.
    if (vertical ? l->shape.d.dirX == 0 : l->shape.d.dirY == 0) return vrAsLine(r);
  }
  return nullptr;
}

// Whole pixels, held to what 16 bits can store: a negative coordinate becomes 0 instead of
// wrapping to a large one.
uint16_t pixel(int64_t v) { return uint16_t(std::clamp<int64_t>(v / 1024, 0, 65535)); }

void rebuildRegres(vrLine* arc) {
  if (arc->regres == nullptr) arc->regres = V_Create_regres();
  if (arc->regres == nullptr) return;
  const int64_t cx = arc->centreX, cy = arc->centreY, r = arc->shape.radius;
  // The circle's left, right, bottom and top points stand in for its pixels; the four weights
  // total 32767.
  const struct {
    int64_t x, y;
    uint16_t weight;
  } points[] = {{cx - r, cy, 8191}, {cx + r, cy, 8191}, {cx, cy + r, 8191}, {cx, cy - r, 8194}};
  vrRegres sum, one;
  Regres_clear(&sum);
  for (const auto& p : points) {
    Regres_set_weighted_point(pixel(p.x), pixel(p.y), p.weight, &one);
    Regres_add(&sum, &one, &sum);
  }
  *arc->regres = sum;
}

bool refit(vrLine* arc) {
  const int64_t cx = arc->centreX, cy = arc->centreY, r = arc->shape.radius;
  const int code = classify(arc->ends.x.startX, arc->ends.x.startY, cx, cy, r) +
                   16 * classify(arc->ends.x.endX, arc->ends.x.endY, cx, cy, r);
  vrRecord* s = arc->startJunction;
  vrRecord* e = arc->endJunction;
  switch (code) {
    case kLeft + 16 * kRight:
    case kRight + 16 * kLeft: {
      vrLine* a = straightAt(s, true);
      vrLine* b = straightAt(e, true);
      if (a == nullptr || b == nullptr) return false;
      const int64_t x = (int64_t(a->centreX) + b->centreX) / 2;
      arc->centreX = int32_t(x);
      // The radius is measured from the left line in both directions; code 18 means the start is
      // on the left. Lines at 10240 and 20481 give centre 15360 and radius 5120, the odd unit
      // being lost in the halving.
      arc->shape.radius = int32_t(std::llabs(x - (code == 18 ? a : b)->centreX));
      return true;
    }
    case kBelow + 16 * kAbove:
    case kAbove + 16 * kBelow: {
      vrLine* a = straightAt(s, false);
      vrLine* b = straightAt(e, false);
      if (a == nullptr || b == nullptr) return false;
      const int64_t y = (int64_t(a->centreY) + b->centreY) / 2;
      arc->centreY = int32_t(y);
      // Likewise measured from the upper line, which is the end's when the code is 72 (8 + 16 *
      // 4).
      arc->shape.radius = int32_t(std::llabs(y - (code == 72 ? b : a)->centreY));
      return true;
    }
    case kBelow + 16 * kRight:
    case kAbove + 16 * kLeft:
    case kRight + 16 * kAbove:
    case kLeft + 16 * kBelow: {
      // The upright line belongs to the end lying left or right of the centre. Codes 24 and 36
      // have that at the arc's end, 65 and 130 at its start. All four run counter-clockwise on the
      // page; the opposite turns fall to the default.
      const bool endFirst = code == 24 || code == 36;
      vrLine* v = straightAt(endFirst ? e : s, true);
      vrLine* h = straightAt(endFirst ? s : e, false);
      if (v == nullptr || h == nullptr) return false;
      // The centre goes one radius from the upright line, on the side where the level line lies:
      // upright at 20480, level line centred at 10000 and r 5120 give 15360.
      arc->centreX = int32_t(h->centreX < v->centreX ? int64_t(v->centreX) - r
                                                     : int64_t(v->centreX) + r);
      arc->centreY = int32_t(h->centreY < v->centreY ? int64_t(h->centreY) + r
                                                     : int64_t(h->centreY) - r);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void r2vRefitArcs() {
  for (vrRecord* object = V_Get_root()->next; object != nullptr; object = object->next)
    for (int type : {VR_ARC, VR_CIRCLE, VR_JOINED_ARC, VR_JOINED_CIRCLE})
      for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) {
        vrLine* arc = vrAsLine(r);
        // Centres and radii are in 1/1024 pixel only in the extended form.
        if (!vrIsExtended(r) || arc->own.x.owner != nullptr) continue;
        // The record is rebuilt only after a change, as it is derived from the new centre and
        // radius.
        if (refit(arc)) rebuildRegres(arc);
      }
}
