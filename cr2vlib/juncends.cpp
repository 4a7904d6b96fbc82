// Junction processing's working state and the measures every step shares:
// line ends at a junction, setting them with the table of meeting points, and
// the tolerances by width and pixel count. A zero width or a zero pixel
// count takes the defined branch of each measure instead of a division by 0.
#include <algorithm>
#include <cmath>

#include "cr2vlib/juncstate.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"

jpState jp{};
vrPoint jpPageLow{0, 0};
vrPoint jpPageHigh{JP_TOP, JP_TOP};

void jpClearTable() { jp.tableCount = 0; }

bool jpStartsAt(vrRecord* line, vrRecord* junction) {
  return vrAsLink(line)->startJunction == junction;
}

vrPoint jpEndAt(vrRecord* line, vrRecord* junction) {
  const vrExtendedEnds& e = vrAsLink(line)->ends.x;
  return jpStartsAt(line, junction) ? vrPoint{e.startX, e.startY} : vrPoint{e.endX, e.endY};
}

bool jpSettledAt(vrRecord* line, vrRecord* junction) {
  return (line->flags & (jpStartsAt(line, junction) ? JP_START_SETTLED : JP_END_SETTLED)) != 0;
}

void jpClearSettledAt(vrRecord* line, vrRecord* junction) {
  line->flags &= uint16_t(~(jpStartsAt(line, junction) ? JP_START_SETTLED : JP_END_SETTLED));
}

void jpSetEnd(vrRecord* line, vrRecord* junction, vrPoint p, bool moved, vrRecord* partner) {
  // A meeting point or a foot beyond the picture's edge stops at the edge.
  p = jpClamp(p);
  vrExtendedEnds& e = vrAsLink(line)->ends.x;
  if (jpStartsAt(line, junction)) {
    e.startX = p.x, e.startY = p.y;
    line->flags |= uint16_t(JP_START_SETTLED | (moved ? JP_START_MOVED : 0));
  } else {
    e.endX = p.x, e.endY = p.y;
    line->flags |= uint16_t(JP_END_SETTLED | (moved ? JP_END_MOVED : 0));
  }
  for (int i = 0; i < jp.tableCount; ++i) {
    if (jp.table[i].line != line) continue;
    jp.table[i].point = p;
    jp.table[i].other = partner;
    return;
  }
  if (partner != nullptr && jp.tableCount < JP_MAX_TABLE)
    jp.table[jp.tableCount++] = {p, line, partner};
}

bool jpInRange(vrPoint p) {
  return uint64_t(int64_t(p.x)) <= VR_MAX_EXTENDED && uint64_t(int64_t(p.y)) <= VR_MAX_EXTENDED;
}

vrPoint jpCentre(vrRecord* junction) {
  return {vrAsJunction(junction)->centreX, vrAsJunction(junction)->centreY};
}

vrPoint jpClamp(vrPoint p) {
  return {std::clamp(p.x, jpPageLow.x, jpPageHigh.x), std::clamp(p.y, jpPageLow.y, jpPageHigh.y)};
}

int64_t jpPixelCount(vrRecord* line) {
  if (!vrTypeIn(line, VR_MASK_LINE_LIKE)) return line->pixelCount;
  vrLine* l = vrAsLine(line);
  if (l->startJunction != nullptr && vrType(l->startJunction) == VR_CURVE) return line->pixelCount;
  if (vrType(line) == VR_CONNECTOR) {
    const vrExtendedEnds& e = l->ends.x;
    int16_t dx = int16_t((int64_t(e.endX) - e.startX) / 1024);
    int16_t dy = int16_t((int64_t(e.endY) - e.startY) / 1024);
    return Isqrt_round(uint32_t(int32_t(dx) * dx + int32_t(dy) * dy));
  }
  return l->regres != nullptr ? l->regres->count : 0;
}

double jpUnits(vrRecord* r, int divisor) { return 1024.0 * (r->width / divisor); }

double jpEndTolerance(vrRecord* line) {
  double t = line->width / 10.0;
  // A line of width 0 counts as the shortest kind rather than dividing by 0.
  int64_t k = t > 0 ? int64_t(std::trunc(double(jpPixelCount(line)) / t)) : 0;
  if (k < 10) t += 2;
  if (k < 6) t += 1;
  if (k < 3) t += 1;
  return (1024 * t) * (1024 * t);
}

double jpThroughTolerance(vrRecord* line, vrRecord* other) {
  double b = double(jpPixelCount(line));
  if (V_Get_basic_line_type(line) == 1 && V_Get_basic_line_type(other) == 1) {
    vrStraight a = vrStraightOf(line), c = vrStraightOf(other);
    // The sine of the angle between the two unit directions: beyond 50 degrees
    // the through record is allowed twice as far.
    float sine = float((double(a.dx) * c.dy - double(a.dy) * c.dx) / (32767.0 * 32767.0));
    if (std::fabs(sine) > 0.766044443f) b *= 2;
  }
  double u = 1024 * std::trunc(b);
  return u * u;
}

bool jpLongLine(vrRecord* line) {
  double n = 1024.0 * double(jpPixelCount(line));
  double w = jpUnits(line, 5);
  if (w == 0) return n > 0;
  return (n * n) / (w * w) > 400;
}

bool jpNearJunction(vrRecord* junction, vrPoint p) {
  double reach = jpUnits(junction, 10);
  if (Sqr_dist_points(p, jpCentre(junction)) <= reach * reach) return true;
  for (int16_t i = 0;; ++i) {
    vrRecord* r = V_Get_topo_ref(junction, i);
    if (r == nullptr) break;
    if (vrType(r) == VR_CURVE) {
      vrCurve* c = vrAsCurve(r);
      r = c->line1 != nullptr && c->line1->endJunction == junction ? c->line1 : c->line2;
      if (r == nullptr) continue;
    }
    if (!vrTypeIn(r, VR_MASK_LINE_LIKE)) continue;
    if (Sqr_dist_point_record(p, r) <= jpEndTolerance(r) && Point_in_record_extent(p, r) != 0)
      return true;
  }
  return false;
}
