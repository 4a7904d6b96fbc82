// Builders of small MAP record graphs for the polyline and junction tests:
// straight pieces and curves with their accumulators between junctions, and
// the consistency check run on the object being built.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/tests/records.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrstruct.h"

namespace vrtest {

struct P {
  int32_t x, y;
};

// The pixels of a segment, one per step along its longer axis.
inline void addSegmentPixels(vrRegres* acc, P a, P b) {
  const int steps = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
  for (int i = 0; i < steps; ++i) {
    const double t = double(i) / steps;
    Regres_add_point(acc, uint16_t(std::lround(a.x + t * (b.x - a.x))),
                     uint16_t(std::lround(a.y + t * (b.y - a.y))));
  }
}

inline void attach(vrRecord* junction, vrRecord* r) {
  if (vrType(junction) == VR_BLOB) {
    V_Add_topo_ref(junction, r);
  } else {
    vrJunction* n = vrAsJunction(junction);
    n->refs[n->refs[0] == nullptr ? 0 : 1] = r;
  }
}

// A straight piece from a to b between the junctions, widthPx pixels wide,
// made in a record the caller took (so that a test may choose which of two
// records gets which piece).
inline vrLine* straightIn(vrLine* l, vrRecord* ja, P a, vrRecord* jb, P b, uint16_t widthPx) {
  l->startJunction = ja;
  l->endJunction = jb;
  V_Set_compact_ends(l, a.x, a.y, b.x, b.y);
  l->regres = V_Create_regres();
  addSegmentPixels(l->regres, a, b);
  l->pixelCount = uint16_t(l->regres->count);
  l->width = uint16_t(5 * widthPx);
  l->centreX = (a.x + b.x) / 2;
  l->centreY = (a.y + b.y) / 2;
  Unit_direction_vector(b.x - a.x, b.y - a.y, &l->shape.d.dirX, &l->shape.d.dirY);
  V_Link_record(l);
  attach(ja, l);
  attach(jb, l);
  return l;
}

inline vrLine* straight(vrRecord* ja, P a, vrRecord* jb, P b, uint16_t widthPx,
                        uint16_t type = VR_LINE) {
  return straightIn(vrAsLine(V_Create_record(type)), ja, a, jb, b, widthPx);
}

inline vrLine* endLine(vrRecord* curve, P from, P to, vrRecord* junction) {
  vrLine* l = vrAsLine(V_Create_record(VR_LINE));
  l->startJunction = curve;
  l->endJunction = junction;
  V_Set_compact_ends(l, from.x, from.y, to.x, to.y);
  l->regres = V_Create_regres();
  addSegmentPixels(l->regres, from, to);
  l->pixelCount = uint16_t(l->regres->count);
  l->width = curve->width;
  return l;
}

// A curve through the points between the junctions at its first and last.
inline vrCurve* curve(vrRecord* ja, const std::vector<P>& pts, vrRecord* jb, uint16_t widthPx) {
  vrCurve* c = vrAsCurve(V_Create_record(VR_CURVE));
  c->startJunction = ja;
  c->endJunction = jb;
  V_Set_compact_ends(c, pts.front().x, pts.front().y, pts.back().x, pts.back().y);
  c->width = uint16_t(5 * widthPx);
  uint32_t pixels = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    V_Add_lnpoints_pnt(c, uint32_t(pts[i].x) | (uint32_t(pts[i].y) << 16));
    if (i > 0) pixels += uint32_t(std::max(std::abs(pts[i].x - pts[i - 1].x), std::abs(pts[i].y - pts[i - 1].y)));
  }
  c->pixelCount = uint16_t(std::min<uint32_t>(pixels, 65535));
  c->line1 = endLine(c, pts[1], pts[0], ja);
  c->line2 = endLine(c, pts[pts.size() - 2], pts.back(), jb);
  V_Link_record(c);
  attach(ja, c);
  attach(jb, c);
  return c;
}

// Runs the consistency check on the root's objects (early stage).
inline int consistent() {
  static vrRecord marker{};
  vrRecord* saved = DBG_faulty_record;
  DBG_faulty_record = &marker;
  const int result = DBG_Check_database(200);
  DBG_faulty_record = saved;
  return result;
}

inline std::vector<vrRecord*> listOf(vrRecord* object, int type) {
  std::vector<vrRecord*> out;
  for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) out.push_back(r);
  return out;
}

// The ring of a polyline: members in order with their walk bits.
inline std::vector<std::pair<vrRecord*, uint32_t>> ringOf(vrRecord* polyline) {
  std::vector<std::pair<vrRecord*, uint32_t>> out;
  vrListLink* first = vrAsChain(polyline)->members;
  for (vrListLink* k = first; k != nullptr; k = k->next == first ? nullptr : k->next)
    out.push_back({k->member, k->forward});
  return out;
}

}  // namespace vrtest
