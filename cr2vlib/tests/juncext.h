// Builders of records already in the extended form (1/1024 pixel) for tests
// that drive single steps of junction processing.
#pragma once

#include <cmath>
#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncstate.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace jext {

constexpr int32_t px(double v) { return int32_t(v * 1024); }

inline vrRecord* junction(double x, double y, uint16_t width = 10) {
  vrRecord* j = V_Create_record(VR_BLOB);
  j->flags |= VR_FLAG_EXTENDED;
  j->width = width;
  vrAsJunction(j)->centreX = px(x);
  vrAsJunction(j)->centreY = px(y);
  V_Link_record(j);
  return j;
}

// A line of `count` fitted points from junction a to junction b (pixels).
inline vrLine* line(vrRecord* a, vrRecord* b, double sx, double sy, double ex, double ey,
                    int32_t count, uint16_t width = 10, uint16_t type = VR_LINE) {
  vrLine* l = vrAsLine(V_Create_record(type));
  l->flags |= VR_FLAG_EXTENDED;
  l->startJunction = a;
  l->endJunction = b;
  l->ends.x = {px(sx), px(sy), px(ex), px(ey)};
  l->centreX = px((sx + ex) / 2);
  l->centreY = px((sy + ey) / 2);
  Unit_direction_vector(px(sx) - px(ex), px(sy) - px(ey), &l->shape.d.dirX, &l->shape.d.dirY);
  l->regres = V_Create_regres();
  l->regres->count = count;
  l->width = width;
  l->pixelCount = uint16_t(count);
  V_Link_record(l);
  if (a != nullptr && vrTypeIn(a, VR_MASK_JUNCTIONS)) V_Add_topo_ref(a, l);
  if (b != nullptr && b != a && vrTypeIn(b, VR_MASK_JUNCTIONS)) V_Add_topo_ref(b, l);
  return l;
}

inline vrPoint at(double x, double y) { return {px(x), px(y)}; }

// Line i of a star of n through (500, 500), 600 pixels long.
inline vrLine* spoke(int i, int n) {
  const double a = (i + 0.5) * M_PI / n;
  const double dx = 300 * std::cos(a), dy = 300 * std::sin(a);
  return line(junction(500 - dx, 500 - dy), junction(500 + dx, 500 + dy), 500 - dx, 500 - dy,
              500 + dx, 500 + dy, 600);
}

// The line passes the junction: listed there twice and cut there.
inline void cutThrough(vrLine* l, vrRecord* junction) {
  V_Add_topo_ref(junction, l);
  V_Add_topo_ref(junction, l);
  add_split_point(l, junction);
}

// Stars of these make junctions big enough to be read through the position
// indexes.
inline vrLine* cutSpoke(vrRecord* k, int i, int n) {
  vrLine* l = spoke(i, n);
  cutThrough(l, k);
  return l;
}

// Object memory, an object as root and current object, extended unit.
class Fixture : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_End_selection();
    V_Set_root(nullptr);
    object = V_Create_object();
    V_Set_current_object(object);
    Set_coordinate_unit(1024);
    jp = jpState{};
  }
  void TearDown() override {
    jp = jpState{};
    Set_coordinate_unit(1);
    WithMemory::TearDown();
  }
  void ends(std::initializer_list<vrRecord*> lines) {
    jp.endCount = 0;
    for (vrRecord* l : lines) jp.ends[jp.endCount++] = l;
  }
  vrRecord* object = nullptr;
};

}  // namespace jext
