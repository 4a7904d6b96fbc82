// The owner positions of a big junction kept through losses and cuts against
// a fresh read after each step: generated pieces with up to four owner slots
// (one owner named twice included), loops referenced twice, and a junction
// that also references a piece passing it.
#include "cr2vlib/ownercounts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace {

class OwnerPositions : public vrtest::WithObject {
 protected:
  vrRecord* make(uint16_t type) {
    vrRecord* r = V_Create_record(type);
    V_Link_record(r);
    return r;
  }
  vrRecord* piece(vrRecord* s, vrRecord* e) {
    vrRecord* r = make(VR_LINE);
    vrAsLink(r)->startJunction = s;
    vrAsLink(r)->endJunction = e;
    return r;
  }
  // Where a fresh read finds each owner, and the records there.
  static std::vector<std::vector<vrRecord*>> seen(OwnerCounts& counts, vrRecord* j,
                                                  const std::vector<vrRecord*>& owners) {
    std::vector<std::vector<vrRecord*>> all;
    for (vrRecord* o : owners) {
      std::vector<vrRecord*> here;
      const OwnerCounts::Positions* held = counts.holding(j, o);
      EXPECT_NE(held, nullptr);
      if (held == nullptr) return all;
      for (int i : *held) here.push_back(counts.at(j, i));
      here.push_back(counts.passes(o, j) ? o : nullptr);
      all.push_back(here);
    }
    return all;
  }
};

TEST_F(OwnerPositions, KeepAnsweringAsAFreshRead) {
  for (bool passing : {false, true}) {
    SCOPED_TRACE(passing ? "a piece passes the junction" : "every piece ends there");
    TearDown();
    SetUp();
    std::mt19937 rng(passing ? 3 : 11);
    vrRecord* big = make(VR_BLOB);
    vrRecord* far = make(VR_NODE);
    std::vector<vrRecord*> owners;
    for (int i = 0; i < 6; ++i) owners.push_back(piece(far, far));
    for (vrRecord* o : owners) V_Set_record_type(o, VR_JOINED_LINE);
    std::vector<vrRecord*> pieces;
    for (int i = 0; i < 120; ++i) {
      const bool loop = i % 7 == 0;
      vrRecord* p = rng() % 2 ? piece(big, loop ? big : far) : piece(loop ? big : far, big);
      for (int k = 0, n = int(rng() % 5); k < n; ++k)
        vrAsLine(p)->own.owners[k] = owners[rng() % owners.size()];
      V_Add_topo_ref(big, p);
      if (loop) V_Add_topo_ref(big, p);
      pieces.push_back(p);
    }
    vrRecord* passer = piece(far, far);
    vrAsLine(passer)->own.owners[0] = owners[0];
    if (passing) V_Add_topo_ref(big, passer);
    OwnerCounts counts;
    ASSERT_NE(counts.holding(big, owners[0]), nullptr);
    // A loss away from the piece's ends is seen at the junction once a piece
    // ending there loses an owner.
    V_Remove_owner(passer, owners[0]);
    counts.lostOwner(passer, owners[0]);
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(step);
      vrRecord* p = pieces[rng() % pieces.size()];
      if (rng() % 4 == 0) {
        // A cut: the part at the big junction goes to a copy with the same owners.
        const bool startsThere = vrAsLink(p)->startJunction == big;
        vrRecord* copy = make(VR_LINE);
        vrRecord* node = make(VR_NODE);
        for (int k = 0; k < 4; ++k) vrAsLine(copy)->own.owners[k] = vrAsLine(p)->own.owners[k];
        vrAsLink(copy)->startJunction = startsThere ? big : node;
        vrAsLink(copy)->endJunction = startsThere ? node : big;
        (startsThere ? vrAsLink(p)->startJunction : vrAsLink(p)->endJunction) = node;
        V_Replace_topo_references(big, p, copy);
        counts.cut(p, big);
        pieces.push_back(copy);
      } else {
        vrRecord* o = vrAsLine(p)->own.owners[rng() % 4];
        if (o == nullptr) continue;
        V_Remove_owner(p, o);
        counts.lostOwner(p, o);
      }
      OwnerCounts fresh;
      ASSERT_EQ(seen(counts, big, owners), seen(fresh, big, owners));
    }
  }
}

}  // namespace
