// The reference index of big junctions against the direct walk: generated
// junctions with records repeated in them, replacements of records met once,
// several times or never, and new records taking several places of one.
#include "cr2vlib/juncrefs.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace {

class RefIndex : public vrtest::WithObject {
 protected:
  vrRecord* record() {
    vrRecord* r = V_Create_record(VR_LINE);
    V_Link_record(r);
    return r;
  }
  // A blob (or a node for two) with n references drawn from `distinct`
  // records, and its twin with the same references.
  std::pair<vrRecord*, vrRecord*> twins(int n, const std::vector<vrRecord*>& pool,
                                        std::mt19937& rng) {
    vrRecord* a = V_Create_record(n == 2 ? VR_NODE : VR_BLOB);
    vrRecord* b = V_Create_record(n == 2 ? VR_NODE : VR_BLOB);
    for (int i = 0; i < n; ++i) {
      vrRecord* r = pool[rng() % pool.size()];
      if (n == 2) {
        vrAsJunction(a)->refs[i] = vrAsJunction(b)->refs[i] = r;
      } else {
        V_Add_topo_ref(a, r);
        V_Add_topo_ref(b, r);
      }
    }
    return {a, b};
  }
  static std::vector<vrRecord*> refs(vrRecord* j) {
    std::vector<vrRecord*> all;
    for (int i = 0; i < V_Ref_count(j); ++i) all.push_back(V_Get_topo_ref(j, i));
    return all;
  }
};

TEST_F(RefIndex, AnswersAsTheWalkDid) {
  struct Case {
    int refs, distinct, smallest;
  } cases[] = {
      {2, 1, 0},    {2, 2, 0},     {11, 3, 0},   {12, 12, 0}, {30, 4, 0},     {31, 31, 0},
      {200, 20, 0}, {200, 200, 0}, {200, 7, 64}, {40, 5, 64}, {1000, 50, 64}, {1000, 999, 8},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refs << " refs of " << c.distinct);
    std::vector<vrRecord*> pool;
    for (int i = 0; i < c.distinct; ++i) pool.push_back(record());
    auto [indexed, walked] = twins(c.refs, pool, rng);
    std::vector<vrRecord*> fresh;
    for (int i = 0; i < 8; ++i) fresh.push_back(record());
    jpRefIndex index(c.smallest);
    for (int step = 0; step < 3 * c.refs; ++step) {
      // Mostly records of the junction, some replaced by themselves or by a
      // record already there, some absent; the new records come back as
      // `from` once they hold places.
      const std::vector<vrRecord*>& fromPool = rng() % 4 == 0 ? fresh : pool;
      vrRecord* from = fromPool[rng() % fromPool.size()];
      const unsigned pick = rng() % 8;
      vrRecord* to = pick == 0  ? from
                     : pick < 3 ? pool[rng() % pool.size()]
                                : fresh[rng() % fresh.size()];
      ASSERT_EQ(index.holds(indexed, from), V_Junction_references_record(walked, from) != 0);
      ASSERT_EQ(index.replaceFirst(indexed, from, to), V_Replace_topo_references(walked, from, to));
      ASSERT_EQ(refs(indexed), refs(walked)) << "step " << step;
    }
  }
}

}  // namespace
