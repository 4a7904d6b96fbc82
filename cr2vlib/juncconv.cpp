// Before junction processing proper: each merged base line keeps only its
// largest owner, and the database passes to the extended-integer form.
#include <initializer_list>
#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncproc.h"
#include "cr2vlib/vrstruct.h"

namespace {

std::vector<vrRecord*> collect(uint32_t mask) {
  std::vector<vrRecord*> all;
  V_Select_records(uint16_t(mask), 0);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) all.push_back(r);
  V_End_selection();
  return all;
}

int32_t pointCount(vrRecord* owner) {
  const vrRegres* regres = vrAsLine(owner)->regres;
  return regres != nullptr ? regres->count : 0;
}

}  // namespace

void keep_largest_owner(int baseType) {
  for (vrRecord* r : collect(1u << baseType)) {
    vrRecord** owners = vrAsLine(r)->own.owners;
    if ((r->flags & VR_FLAG_MERGE_MARKS) == 0 || owners[1] == nullptr) continue;
    int chosen = 0;
    int32_t best = 0;
    for (int i = 0; i < 4 && owners[i] != nullptr; ++i) {
      int32_t n = pointCount(owners[i]);
      if (n > 0 && n > best) best = n, chosen = i;
    }
    vrRecord* keep = owners[chosen];
    owners[0] = keep;
    owners[1] = owners[2] = owners[3] = nullptr;
  }
}

void keep_single_owners() {
  for (int t : {VR_LINE, VR_FLATARC, VR_ARC}) keep_largest_owner(t);
}

void convert_db_to_extended() {
  // Record groups in a fixed order; curves convert their own end lines, and
  // crossovers their intersection vector and its two nodes.
  const uint32_t groups[] = {
      (1u << VR_BLOB) | (1u << VR_NODE),
      (1u << VR_LINE) | (1u << VR_JOINED_LINE),
      1u << VR_CONNECTOR,
      (1u << VR_FLATARC) | (1u << VR_ARC) | (1u << VR_CIRCLE) | (1u << VR_JOINED_FLATARC) |
          (1u << VR_JOINED_ARC) | (1u << VR_JOINED_CIRCLE),
      1u << VR_CURVE,
      (1u << VR_POLYLINE) | (1u << VR_LINESTYLE),
      1u << VR_CROSSOVER,
  };
  for (uint32_t mask : groups)
    for (vrRecord* r : collect(mask)) V_Convert_to_extended(r);
  Set_coordinate_unit(1024);
}
