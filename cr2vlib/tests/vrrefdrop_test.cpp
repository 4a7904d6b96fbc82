// The deferred remover of blob references against the store's direct calls,
// on generated runs of the short-link pass's steps, and what a run ended by a
// lack of memory leaves.
#include "cr2vlib/vrrefdrop.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cr2vlib/tests/refdrop.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"

namespace {

class RefDrop : public vrtest::WithObject {
 protected:
  void restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(RefDrop, SeesWhatTheDirectCallsSee) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    for (int smallest : {0, 64, 100000}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", smallest " << smallest);
      restart();
      std::vector<std::vector<int>> direct, deferred;
      refdrop::Script(seed).run(nullptr, direct);
      restart();
      refdrop::Script script(seed);
      {
        vrRefDropper refs(smallest);
        script.run(&refs, deferred);
      }
      EXPECT_EQ(deferred, direct);
      script.expectSound();
    }
  }
}

TEST_F(RefDrop, ARunEndedByALackOfMemoryLeavesNoReferenceToADeletedRecord) {
  std::optional<refdrop::Script> script;
  std::vector<std::vector<int>> seen;
  auto prepare = [&] {
    script.reset();
    restart();
    script.emplace(5);
  };
  auto run = [&] {
    vrRefDropper refs;
    script->run(&refs, seen);
  };
  prepare();
  heapFailAt(0);
  const long before = heapAllocationCount();
  run();
  const long needed = heapAllocationCount() - before;
  vrtest::failEachPassAllocation(needed, prepare, run, [&] { script->expectSound(); });
  script.reset();
}

}  // namespace
