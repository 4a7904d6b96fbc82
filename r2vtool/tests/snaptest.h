// Hand-built CAD databases for the snapping and alignment tests: one object in
// a database, made root and current, with the 1/1024-pixel unit set.
#pragma once

#include <vector>

#include "cr2vlib/tests/juncext.h"
#include "cr2vlib/vrdbase.h"
#include "korvane/geometry.h"

namespace snaptest {

class Database : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_End_selection();
    V_Set_root(nullptr);
    db = vrCreateVrDatabaseHandle();
    object = V_Create_object();
    vrAddVrObject(object, db);
    V_Set_root(db->objects);
    V_Set_current_object(object);
    Set_coordinate_unit(1024);
  }
  void TearDown() override {
    V_End_selection();
    Set_coordinate_unit(1);
    WithMemory::TearDown();
  }
  vrDatabase* db = nullptr;
  vrRecord* object = nullptr;
};

// A rectify polygon over the caller's points.
inline G_PGON rectify(std::vector<G_POINT>& points, int32_t count) {
  G_PGON p{};
  p.vertcnt = count;
  p.vertlst = points.data();
  return p;
}

}  // namespace snaptest
