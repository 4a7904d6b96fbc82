// A function compiled in both copies counts bits as a plain loop does, on
// whichever copy the loader chose for this processor.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "korvane/bitcount.h"

namespace {

KORVANE_POPCOUNT_CLONES int countCloned(uint64_t w) { return std::popcount(w); }

int countByLoop(uint64_t w) {
  int n = 0;
  for (; w != 0; w >>= 1) n += int(w & 1);
  return n;
}

TEST(BitCount, ClonedCountMatchesALoop) {
  const uint64_t cases[] = {0,          1,           0x8000000000000000u, ~0ull, 0x5555555555555555u,
                            0xF0F0F0F0, 0x123456789ABCDEFu, 0xFFFFFFFFu, 0xFFFFFFFF00000000u};
  for (uint64_t w : cases) EXPECT_EQ(countCloned(w), countByLoop(w)) << std::hex << w;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 1000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    ASSERT_EQ(countCloned(x), countByLoop(x)) << std::hex << x;
  }
}

}  // namespace
