// The working tables of big junctions when operator new fails: the position
// index of the split-line pass and the deferred remover of the short-link
// pass let the failure end the pass, the remover leaves no blob holding a
// reference to a record already deleted, neither do the pieces dropped from
// a big junction together, and the owner positions of the owner clean-up
// keep no junction half read.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

#include "cr2vlib/juncstate.h"
#include "cr2vlib/ownercounts.h"
#include "cr2vlib/tests/juncext.h"
#include "cr2vlib/tests/junctions.h"
#include "cr2vlib/tests/refdrop.h"
#include "cr2vlib/vrrefdrop.h"
#include "tests/support/failing_new.h"

namespace {

using jext::cutSpoke;
using jext::cutThrough;
using jext::junction;
using jext::line;
using jext::spoke;

// Allocations made by work, none failing.
template <class Work>
long allocationsOf(Work work) {
  testsupport::allocationsLeft = LONG_MAX;
  work();
  const long used = LONG_MAX - testsupport::allocationsLeft;
  testsupport::allocationsLeft = -1;
  return used;
}

// Whether work ended by bad_alloc with the nth allocation failing.
template <class Work>
bool failsAt(long n, Work work) {
  testsupport::allocationsLeft = n - 1;
  bool failed = false;
  try {
    work();
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  testsupport::allocationsLeft = -1;
  return failed;
}

class RefTablesNoMemory : public jext::Fixture {
 protected:
  void restart() {
    TearDown();
    SetUp();
  }
  // Forty lines cut at one blob, as in the split-line tests.
  void bigJunction() {
    vrRecord* k = junction(500, 500);
    for (int i = 0; i < 40; ++i) cutSpoke(k, i, 40);
  }
};

TEST_F(RefTablesNoMemory, EveryFailureEndsTheSplitLinePass) {
  bigJunction();
  const long needed = allocationsOf([] { finish_topology(); });
  ASSERT_GT(needed, 0);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    restart();
    bigJunction();
    EXPECT_TRUE(failsAt(n, [] { finish_topology(); }));
  }
}

// Sixty lines through one blob, each cut there, every third cut there twice
// and every third also at a second blob on the same point: zero-length
// pieces that the pass drops from the big blob together, and folds.
void zeroPieces() {
  vrRecord* k = junction(500, 500);
  for (int i = 0; i < 60; ++i) {
    vrLine* l = spoke(i, 60);
    vrRecord* second = i % 3 == 0 ? k : i % 3 == 1 ? junction(500, 500) : nullptr;
    cutThrough(l, k);
    if (second != nullptr) cutThrough(l, second);
  }
}

// Every blob references records still allocated (each is read, so that the
// sanitizer sees a freed one) that are lines or pieces of lines.
bool blobsSound(vrRecord* object) {
  for (vrRecord* j : jtest::listed(object, VR_BLOB))
    for (int i = 0; i < V_Ref_count(j); ++i)
      if (vrRecord* r = V_Get_topo_ref(j, i); r != nullptr && !vrTypeIn(r, VR_MASK_LINKS))
        return false;
  return true;
}

TEST_F(RefTablesNoMemory, EveryFailureAmongDroppedPiecesLeavesNoFreedOneReferenced) {
  zeroPieces();
  const long needed = allocationsOf([] { finish_topology(); });
  ASSERT_GT(needed, 0);
  EXPECT_TRUE(blobsSound(object));
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    restart();
    zeroPieces();
    EXPECT_TRUE(failsAt(n, [] { finish_topology(); }));
    EXPECT_TRUE(blobsSound(object));
  }
}

TEST_F(RefTablesNoMemory, EveryFailureOfTheRemoverLeavesSoundBlobs) {
  std::vector<std::vector<int>> seen;
  auto run = [&](refdrop::Script& script) {
    vrRefDropper refs;
    script.run(&refs, seen);
  };
  restart();
  long needed;
  {
    refdrop::Script script(6, 200, 200);
    needed = allocationsOf([&] { run(script); });
  }
  ASSERT_GT(needed, 0);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    restart();
    seen.clear();
    seen.shrink_to_fit();
    refdrop::Script script(6, 200, 200);
    EXPECT_TRUE(failsAt(n, [&] { run(script); }));
    script.expectSound();
  }
}

TEST_F(RefTablesNoMemory, AFailedReadOfOwnerPositionsLeavesNothingRead) {
  vrRecord* big = junction(0, 0);
  std::vector<vrRecord*> owners;
  for (int i = 0; i < 3; ++i)
    owners.push_back(line(nullptr, nullptr, 0, 0, 1, 0, 2, 10, VR_JOINED_LINE));
  for (int i = 0; i < 80; ++i) {
    vrLine* p = line(big, nullptr, 0, 0, 10, 0, 10);
    p->own.x.owner = owners[size_t(i % 3)];
  }
  const long needed = allocationsOf([&] {
    OwnerCounts counts;
    counts.holding(big, owners[0]);
  });
  ASSERT_GT(needed, 0);
  OwnerCounts fresh;
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    OwnerCounts counts;
    EXPECT_TRUE(failsAt(n, [&] { counts.holding(big, owners[0]); }));
    for (vrRecord* o : owners) EXPECT_EQ(*counts.holding(big, o), *fresh.holding(big, o));
  }
}

}  // namespace
