// Builders of small vectorized databases for the junction tests (compact
// form, as the vectorizer leaves them) and the invariants a test can check
// directly: references point both ways, no record is in two lists.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrstruct.h"

namespace jtest {

inline vrRecord* blob(double x, double y) {
  vrRecord* r = V_Create_record(VR_BLOB);
  vrAsJunction(r)->centreX = int32_t(std::lround(x));
  vrAsJunction(r)->centreY = int32_t(std::lround(y));
  r->width = 10;
  V_Link_record(r);
  return r;
}

// A straight line from junction a to junction b with its own end points (the
// vectorizer stops lines short of their junctions), fitted over its pixels.
inline vrLine* line(vrRecord* a, vrRecord* b, double sx, double sy, double ex, double ey,
                    uint16_t width = 10) {
  vrLine* l = vrAsLine(V_Create_record(VR_LINE));
  l->startJunction = a;
  l->endJunction = b;
  int32_t x0 = int32_t(std::lround(sx)), y0 = int32_t(std::lround(sy));
  int32_t x1 = int32_t(std::lround(ex)), y1 = int32_t(std::lround(ey));
  V_Set_compact_ends(l, x0, y0, x1, y1);
  l->centreX = (x0 + x1) / 2;
  l->centreY = (y0 + y1) / 2;
  Unit_direction_vector(x0 - x1, y0 - y1, &l->shape.d.dirX, &l->shape.d.dirY);
  l->regres = V_Create_regres();
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    double t = steps == 0 ? 0 : double(i) / steps;
    Regres_add_point(l->regres, uint16_t(std::lround(sx + (ex - sx) * t)),
                     uint16_t(std::lround(sy + (ey - sy) * t)));
  }
  l->width = width;
  l->pixelCount = uint16_t(steps + 1);
  V_Link_record(l);
  V_Add_topo_ref(a, l);
  if (b != a) V_Add_topo_ref(b, l);
  return l;
}

// A line of the given direction (degrees) whose inner end stops `gap` pixels
// short of the junction at (cx, cy), `length` pixels long, ending outside at
// a junction of its own.
inline vrLine* spoke(vrRecord* centre, double cx, double cy, double degrees, double gap,
                     double length, uint16_t width = 10) {
  double a = degrees * 3.14159265358979323846 / 180;
  double ix = cx + gap * std::cos(a), iy = cy + gap * std::sin(a);
  double ox = cx + (gap + length) * std::cos(a), oy = cy + (gap + length) * std::sin(a);
  vrRecord* outer = blob(ox, oy);
  return line(outer, centre, ox, oy, ix, iy, width);
}

inline std::vector<vrRecord*> listed(vrRecord* object, int type) {
  std::vector<vrRecord*> all;
  for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) all.push_back(r);
  return all;
}

inline bool isJunction(vrRecord* r) { return r != nullptr && vrTypeIn(r, VR_MASK_JUNCTIONS); }

// Checks the database of one object: every record in exactly one list, held
// by the object, of that list's type, with valid back links; every junction
// reference names a listed record that starts or ends there (or runs
// through it twice); every listed line's junctions reference it.
inline void expectConsistent(vrRecord* object, const std::string& when) {
  std::set<vrRecord*> seen;
  for (int t = 0; t < 15; ++t) {
    vrRecord* before = nullptr;
    for (vrRecord* r : listed(object, t)) {
      EXPECT_TRUE(seen.insert(r).second) << when << ": a record in two lists";
      EXPECT_EQ(vrType(r), t) << when;
      EXPECT_EQ(r->holder, object) << when;
      EXPECT_EQ(r->prev, before) << when;
      before = r;
    }
  }
  for (int t : {VR_BLOB, VR_NODE}) {
    for (vrRecord* j : listed(object, t)) {
      for (int i = 0; i < V_Ref_count(j); ++i) {
        vrRecord* r = V_Get_topo_ref(j, i);
        if (r == nullptr) continue;
        EXPECT_TRUE(seen.count(r)) << when << ": a reference to a record in no list";
        if (!seen.count(r) || !vrTypeIn(r, VR_MASK_LINKS)) continue;
        vrLinkRecord* l = vrAsLink(r);
        bool ends = l->startJunction == j || l->endJunction == j;
        int times = 0;
        for (int k = 0; k < V_Ref_count(j); ++k) times += V_Get_topo_ref(j, k) == r;
        EXPECT_TRUE(ends || times == 2) << when << ": a reference that does not point back";
      }
    }
  }
  for (int t : {VR_LINE, VR_FLATARC, VR_ARC, VR_CIRCLE}) {
    for (vrRecord* r : listed(object, t)) {
      vrLinkRecord* l = vrAsLink(r);
      for (vrRecord* j : {l->startJunction, l->endJunction}) {
        if (j == nullptr || !vrTypeIn(j, VR_MASK_JUNCTIONS)) continue;
        EXPECT_TRUE(seen.count(j)) << when << ": a line ending at a junction in no list";
        if (seen.count(j)) {
          EXPECT_TRUE(V_Junction_references_record(j, r)) << when;
        }
      }
    }
  }
}

}  // namespace jtest
