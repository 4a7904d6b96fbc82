// Test support: runs an operation once to count its heap allocations, then
// once for each of them with that allocation failing, and checks each time
// that the operation fails with code 1.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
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

// For code that reports through statuses of its own: run() makes one attempt
// and returns what it left, check(attempt) judges it. The attempt is repeated
// with each of its allocations failing in turn; every failure must be met and
// rastHeap left as it was.
template <class Run, class Check>
void failEachAllocation(Run run, Check check) {
  heapFailAt(0);
  run();
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 0);
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const size_t before = HeapBytesInUse(rastHeap);
    heapFailAt(n);
    auto attempt = run();
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_TRUE(seen);
    check(attempt);
    EXPECT_EQ(HeapBytesInUse(rastHeap), before);
  }
}

}  // namespace testsupport
