// The joint index of big blobs against a model of the blob read in order:
// the reference standing for a record or its owner, and the first reference
// to a record replaced, through owners lost, copies added and crossovers put
// in place; and with each allocation of operator new failing in turn, the
// same answers from the blob read directly.
#include <gtest/gtest.h>

#include <climits>

#include "cr2vlib/tests/jointrefs.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrjointrefs.h"
#include "tests/support/failing_new.h"

namespace {

class JointRefs : public vrtest::WithObject {
 protected:
  void restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(JointRefs, AnswersAsTheBlobReadInOrder) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    for (int smallest : {1, 64, 100000}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " smallest " << smallest);
      restart();
      jointrefs::Script script(seed);
      vrJointRefs index(smallest);
      script.run(index, 800);
    }
  }
}

TEST_F(JointRefs, EveryFailedAllocationLeavesTheBlobReadDirectly) {
  long needed;
  {
    jointrefs::Script script(7, 120);
    vrJointRefs index;
    testsupport::allocationsLeft = LONG_MAX;
    script.run(index, 200);
    needed = LONG_MAX - testsupport::allocationsLeft;
    testsupport::allocationsLeft = -1;
  }
  ASSERT_GT(needed, 0);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    restart();
    jointrefs::Script script(7, 120);
    vrJointRefs index;
    testsupport::allocationsLeft = n - 1;
    script.run(index, 200);
    testsupport::allocationsLeft = -1;
  }
}

}  // namespace
