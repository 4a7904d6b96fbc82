// The pinhole pass on generated scenes against the pass that reads every pair
// again at its start blob and removes each line at once: the same blobs with
// the same references in the same order, the same lines left; and with each
// allocation of the merges failing in turn, every blob left referencing only
// records still there.
#include <gtest/gtest.h>

#include "cr2vlib/tests/pinholes.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrmapjunc.h"
#include "platform/heap.h"

namespace {

class PinholePairs : public vrtest::WithObject {
 protected:
  void restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(PinholePairs, GeneratedScenesCollapseAsWhenEachPairIsReadAtItsStartBlob) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    restart();
    pinholes::Scene byWalk(seed);
    const std::string before = byWalk.seen();
    pinholes::collapseByWalk();
    const std::string expected = byWalk.seen();
    ASSERT_NE(expected, before);

    restart();
    pinholes::Scene scene(seed);
    ASSERT_EQ(scene.seen(), before);
    Collapse_pinhole_pairs();
    EXPECT_EQ(scene.seen(), expected);
    EXPECT_TRUE(pinholes::Scene::sound());
  }
}

// Three times the far blobs: the hub goes into a far blob and on into others
// many times over, so that lines are read through long runs of merges not
// yet renamed in them.
TEST_F(PinholePairs, LongRunsOfMergesCollapseAsWhenEachPairIsReadAtItsStartBlob) {
  for (unsigned seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(seed);
    restart();
    pinholes::Scene byWalk(seed, 180);
    pinholes::collapseByWalk();
    const std::string expected = byWalk.seen();

    restart();
    pinholes::Scene scene(seed, 180);
    Collapse_pinhole_pairs();
    EXPECT_EQ(scene.seen(), expected);
    EXPECT_TRUE(pinholes::Scene::sound());
  }
}

TEST_F(PinholePairs, EveryFailedMergeLeavesNoReferenceToADeletedLine) {
  pinholes::Scene scene(3);
  heapFailAt(0);
  const long before = heapAllocationCount();
  Collapse_pinhole_pairs();
  const long needed = heapAllocationCount() - before;
  vrtest::failEachAllocationBothWays(
      needed,
      [&] {
        restart();
        pinholes::Scene again(3);
      },
      [] { return vrRunGuarded([] { Collapse_pinhole_pairs(); }); },
      [](bool) { EXPECT_TRUE(pinholes::Scene::sound()); });
}

}  // namespace
