// Builders of hand-made compact databases for the symbol tests: blobs with
// fill items, fitted lines between junctions, and an object installed as root
// and current object.
#pragma once

#include <cmath>
#include <initializer_list>
#include <utility>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/tests/junctions.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace symtest {

struct P {
  double x, y;
};

// Angles turn from the x axis towards growing y: along({100, 100}, 90, 50) gives (100, 150), up to
// floating-point rounding.
inline P along(P from, double degrees, double distance) {
  const double a = degrees * 3.14159265358979323846 / 180;
  return {from.x + distance * std::cos(a), from.y + distance * std::sin(a)};
}

inline vrRecord* blobAt(P p, uint16_t width, uint16_t pixels = 200) {
  vrRecord* b = jtest::blob(p.x, p.y);
  b->width = width;
  b->pixelCount = pixels;
  return b;
}

// Walks to the end of the fill list before linking, so polygons keep the order they were added in,
// whereas addDot puts its item at the head.
inline void addPolygon(vrRecord* blob, std::initializer_list<P> points) {
  vrFillItem* item = V_Create_fill_item(512, int16_t(points.size()));
  int16_t* v = vrFillPoints(item);
  int i = 0;
  for (P p : points) {
    v[2 * i] = int16_t(std::lround(p.x));
    v[2 * i + 1] = int16_t(std::lround(p.y));
    ++i;
  }
  vrFillItem** tail = &vrAsJunction(blob)->fills;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = item;
}

inline void addDot(vrRecord* blob, P centre, uint16_t radius) {
  vrFillItem* item = V_Create_fill_item(768, 0);
  uint16_t* d = vrFillDot(item);
  d[0] = uint16_t(std::lround(centre.x));
  d[1] = uint16_t(std::lround(centre.y));
  d[2] = radius;
  item->next = vrAsJunction(blob)->fills;
  vrAsJunction(blob)->fills = item;
}

inline vrLine* lineFrom(vrRecord* a, vrRecord* b, P s, P e, uint16_t width) {
  return jtest::line(a, b, s.x, s.y, e.x, e.y, width);
}

inline int fillCount(vrRecord* blob) {
  int n = 0;
  for (vrFillItem* i = vrAsJunction(blob)->fills; i != nullptr; i = i->next) ++n;
  return n;
}

// Reads the first fill item alone, so the list must not be empty and i must lie below that item's
// point count. The cast to uint16_t undoes the signed storage: 40000 is held as -25536 and comes
// back as 40000.
inline P fillPoint(vrRecord* blob, int i) {
  const int16_t* v = vrFillPoints(vrAsJunction(blob)->fills);
  return {double(uint16_t(v[2 * i])), double(uint16_t(v[2 * i + 1]))};
}

inline double gap(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

class Fixture : public vrtest::WithMemory {
 protected:
  // The base class comes first; the root is then cleared before the new object is made, which
  // becomes both root and current object.
  void SetUp() override {
    WithMemory::SetUp();
    V_End_selection();
    V_Set_root(nullptr);
    object = V_Create_object();
    V_Set_root(object);
    V_Set_current_object(object);
    Set_coordinate_unit(1);
  }
  void TearDown() override {
    // Both settings let go of the object before the base class tears down, so neither is left
    // naming it.
    V_Set_root(nullptr);
    V_Set_current_object(nullptr);
    WithMemory::TearDown();
  }
  vrRecord* object = nullptr;
  vrtest::RecordReports recording;
};

}  // namespace symtest
