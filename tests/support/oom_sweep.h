// Test support: runs an operation once to count its heap allocations, then
// once for each of them with that allocation failing, and checks each time
// that the operation fails with code 1.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korvane/rasterror.h"
#include "platform/heap.h"

namespace testsupport {

// setup() makes a fresh state before the failure hook is armed; run(state)
// performs the operation and says whether it succeeded; check(state, failed)
// inspects what it left.
template <class Setup, class Run, class Check>
void oomSweep(Setup setup, Run run, Check check) {
  long count;
  {
    auto state = setup();
    heapFailAt(0);
    ASSERT_TRUE(run(state));
    count = heapAllocationCount();
    check(state, false);
  }
  ASSERT_GT(count, 0);
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
    auto state = setup();
    rastLastError = 0;
    heapFailAt(n);
    bool ok = run(state);
    heapFailAt(0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
    check(state, true);
  }
}

}  // namespace testsupport
