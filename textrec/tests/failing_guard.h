// Arms the shared failing operator new for a test program and tells whether
// the armed failure was reached.
#pragma once

#include "tests/support/failing_new.h"

namespace icrtest {

// n >= 0: the allocation n from now fails (0 = the next one); -1: none.
inline void failAllocation(long n) { testsupport::allocationsLeft = n; }
// After an armed run: whether the failure happened.
inline bool allocationFailed() { return testsupport::allocationsLeft.load() < 0; }

}  // namespace icrtest
