// Conversion of one record from the compact form (pixels) to the extended-
// integer form (1/1024 pixel). Values that would leave the 32-bit range are
// held at its bounds rather than wrapped.
#include <cstdint>
#include <initializer_list>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrstruct.h"

namespace {

int32_t scaled(int64_t v) {
  int64_t s = v * 1024;
  return int32_t(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}

void scaleEnds(vrLinkRecord* r) {
  vrCompactEnds c = r->ends.c;
  r->ends.x = {scaled(c.startX), scaled(c.startY), scaled(c.endX), scaled(c.endY)};
}

// Segments whose supporting point and direction are rebuilt from their ends:
// connectors, the end lines of curves and the intvec of a crossover.
void rebuildStraight(vrLine* l) {
  const vrExtendedEnds& e = l->ends.x;
  l->centreX = int32_t((int64_t(e.startX) + e.endX) / 2);
  l->centreY = int32_t((int64_t(e.startY) + e.endY) / 2);
  Unit_direction_vector(int32_t(int64_t(e.startX) - e.endX), int32_t(int64_t(e.startY) - e.endY),
                        &l->shape.d.dirX, &l->shape.d.dirY);
}

void convertLine(vrLine* l, bool rebuild) {
  scaleEnds(l);
  l->centreX = scaled(l->centreX);
  l->centreY = scaled(l->centreY);
  if (vrTypeIn(l, VR_MASK_CIRCULAR)) l->shape.radius = scaled(l->shape.radius);
  vrRecord* owner = vrTypeIn(l, VR_MASK_PRIMITIVES) ? l->own.owners[0] : nullptr;
  l->own.x = {owner, 0, 0};
  l->flags |= VR_FLAG_EXTENDED;
  if (rebuild && !vrTypeIn(l, VR_MASK_CIRCULAR)) rebuildStraight(l);
}

void convertJunction(vrRecord* j) {
  if (j == nullptr || vrIsExtended(j)) return;
  vrJunction* junction = vrAsJunction(j);
  junction->centreX = scaled(junction->centreX);
  junction->centreY = scaled(junction->centreY);
  j->flags |= VR_FLAG_EXTENDED;
}

}  // namespace

int V_Convert_to_extended(vrRecord* record) {
  if (vrIsExtended(record)) return 0;
  switch (vrType(record)) {
    case VR_BLOB:
    case VR_NODE:
      convertJunction(record);
      return 1;
    case VR_CURVE: {
      vrCurve* curve = vrAsCurve(record);
      scaleEnds(curve);
      curve->firstStepLength = curve->lastStepLength = 0;
      for (vrLine* end : {curve->line1, curve->line2})
        if (end != nullptr && !vrIsExtended(end)) convertLine(end, vrType(end) == VR_LINE);
      break;
    }
    case VR_POLYLINE:
    case VR_LINESTYLE:
      scaleEnds(vrAsLink(record));
      break;
    case VR_CROSSOVER: {
      vrLine* intvec = vrAsCrossover(record)->intvec;
      if (intvec != nullptr && !vrIsExtended(intvec)) {
        convertJunction(intvec->startJunction);
        convertJunction(intvec->endJunction);
        convertLine(intvec, true);
      }
      break;
    }
    case VR_OBJECT:
      break;
    default:
      convertLine(vrAsLine(record), vrType(record) == VR_CONNECTOR);
      break;
  }
  record->flags |= VR_FLAG_EXTENDED;
  return 1;
}
