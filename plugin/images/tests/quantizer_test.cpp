// The octree quantizer alone: exact palettes below the limit, the merge of
// neighbouring leaves for small requests, alpha, the lowest bit, bounded
// leaves, requests of zero or less, and a node allocation that fails.
#include "tests/support/failing_new.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "plugin/images/colorimage.h"
#include "plugin/images/quantizer.h"

namespace {

struct Bgra {
  int b, g, r, a;
  friend bool operator==(const Bgra &, const Bgra &) = default;
};

std::vector<Bgra> palette(const CQuantizer &q, int room) {
  std::vector<uint32_t> out(static_cast<size_t>(std::max(room, 1)) + 8, 0xDEADBEEF);
  const int n = q.GetPalette(out.data());
  EXPECT_LE(n, room);
  EXPECT_EQ(out[static_cast<size_t>(n)], 0xDEADBEEF) << "written past the count returned";
  std::vector<Bgra> entries;
  for (int i = 0; i < n; ++i) {
    const uint32_t e = out[size_t(i)];
    entries.push_back({int(e & 0xFF), int((e >> 8) & 0xFF), int((e >> 16) & 0xFF), int(e >> 24)});
  }
  return entries;
}

} // namespace

TEST(Quantizer, FewerColoursThanAskedComeBackExactly) {
  CQuantizer q(64, 8);
  const int colours[][3] = {{255, 0, 0}, {0, 128, 255}, {17, 34, 51}, {1, 0, 0}, {0, 0, 0}};
  for (int k = 0; k < 3; ++k)
    for (const auto &c : colours) q.AddColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255);
  std::vector<Bgra> got = palette(q, 64);
  ASSERT_EQ(got.size(), 5u);
  for (const auto &c : colours)
    EXPECT_NE(std::find(got.begin(), got.end(), Bgra{c[2], c[1], c[0], 255}), got.end())
        << c[0] << " " << c[1] << " " << c[2];
  // Depth first, children in code order: black, then (1,0,0), then the others.
  EXPECT_EQ(got[0], (Bgra{0, 0, 0, 255}));
  EXPECT_EQ(got[1], (Bgra{0, 0, 1, 255}));
}

TEST(Quantizer, ColoursDifferingOnlyInAlphaShareALeafAndAverageIt) {
  CQuantizer q(16, 8);
  q.AddColor(10, 20, 30, 100);
  q.AddColor(10, 20, 30, 201);
  EXPECT_EQ(q.LeafCount(), 1);
  EXPECT_EQ(palette(q, 16), (std::vector<Bgra>{{30, 20, 10, 150}}));
}

TEST(Quantizer, AnEmptyImageGivesNoEntries) {
  CQuantizer q(16, 8);
  EXPECT_TRUE(palette(q, 16).empty());
}

TEST(Quantizer, SmallRequestsKeepSixteenLeavesAndMergeNeighboursByPixelCount) {
  // Sixteen greys 0, 16 ... 240, grey i added i + 1 times: they stay in
  // sixteen leaves, depth first in ascending order.
  for (int requested : {1, 2, 4, 5, 15}) {
    SCOPED_TRACE(requested);
    CQuantizer q(requested, 8);
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k <= i; ++k) q.AddColor(uint8_t(16 * i), uint8_t(16 * i), uint8_t(16 * i), 255);
    EXPECT_EQ(q.LeafCount(), 16);
    const std::vector<Bgra> got = palette(q, requested);
    ASSERT_EQ(int(got.size()), requested);
    for (int e = 0; e < requested; ++e) {
      long sum = 0, count = 0;
      for (int i = e * 16 / requested; i < (e + 1) * 16 / requested; ++i) sum += 16L * i * (i + 1), count += i + 1;
      const int grey = int(sum / count);
      EXPECT_EQ(got[size_t(e)], (Bgra{grey, grey, grey, 255})) << "entry " << e;
    }
  }
}

TEST(Quantizer, TheLowestBitKeepsColoursApartUntilTheirParentIsFolded) {
  CQuantizer q(16, 8);
  q.AddColor(0, 0, 0, 255);
  q.AddColor(0, 0, 1, 255);
  EXPECT_EQ(q.LeafCount(), 2);
  EXPECT_EQ(palette(q, 16).size(), 2u);
  // Fifteen far colours make seventeen leaves. Folding the newest inner
  // nodes of the deepest level first takes the far colours' one-leaf
  // parents (no gain), then the oldest: the parent of the two blacks.
  for (int i = 1; i <= 15; ++i) q.AddColor(uint8_t(16 * i), 200, 7, 255);
  EXPECT_EQ(q.LeafCount(), 16);
  const std::vector<Bgra> got = palette(q, 16);
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[0], (Bgra{0, 0, 0, 255})) << "the two blacks merged, blue (0 + 1) / 2";
  for (int i = 1; i <= 15; ++i)
    EXPECT_NE(std::find(got.begin(), got.end(), Bgra{7, 200, 16 * i, 255}), got.end()) << i;
}

TEST(Quantizer, LeavesStayWithinTheLimitAndThePaletteWithinTheRequest) {
  std::mt19937 random(7);
  for (int requested : {16, 64, 256}) {
    SCOPED_TRACE(requested);
    CQuantizer q(requested, 8);
    for (int i = 0; i < 20000; ++i) {
      const uint32_t v = random();
      q.AddColor(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255);
      ASSERT_LE(q.LeafCount(), requested);
    }
    EXPECT_GT(palette(q, requested).size(), size_t(requested) / 8);
  }
}

TEST(Quantizer, AskingForNoColoursOrFewerGivesAnEmptyPaletteWithBoundedMemory) {
  std::mt19937 random(3);
  for (int requested : {0, -1, -300}) {
    SCOPED_TRACE(requested);
    CQuantizer q(requested, 8);
    for (int i = 0; i < 5000; ++i) {
      const uint32_t v = random();
      q.AddColor(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255);
    }
    EXPECT_LE(q.LeafCount(), 16);
    EXPECT_TRUE(palette(q, 0).empty());
  }
}

TEST(Quantizer, AFailedNodeAllocationThrowsAndKeepsTheTreeSound) {
  long failures = 0;
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    CQuantizer q(16, 8);
    std::mt19937 random(11);
    bool threw = false;
    testsupport::allocationsLeft = n;
    try {
      for (int i = 0; i < 200; ++i) {
        const uint32_t v = random();
        q.AddColor(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255);
      }
    } catch (const std::bad_alloc &) {
      threw = true;
    }
    const bool reached = testsupport::allocationsLeft.exchange(-1) < 0;
    EXPECT_EQ(threw, reached);
    if (!reached) break;
    ++failures;
    // Usable after the failure; freed whole by the destructor (the leak
    // checker watches).
    q.AddColor(1, 2, 3, 255);
    EXPECT_LE(q.LeafCount(), 16);
    std::vector<uint32_t> out(16);
    EXPECT_LE(q.GetPalette(out.data()), 16);
  }
  EXPECT_GT(failures, 20);
}

TEST(NearestPaletteColor, FirstOfEqualDistancesWinsAndAlphaIsKept) {
  // Entries are blue, green, red, alpha.
  // Entries are blue, green, red, alpha; the pixel red, green, blue, alpha.
  const uint32_t entries[] = {0x00000000u, 0x000000FFu, 0x00FF0000u, 0x00646464u};
  uint32_t pixel = 0x80800000u; // blue 128, alpha 0x80: pure blue is nearest
  EXPECT_EQ(NearestPaletteColor(&pixel, entries, 4), 1);
  EXPECT_EQ(pixel, 0x80FF0000u) << "blue 255, alpha kept";
  const uint32_t twins[] = {0x00102030u, 0x00102030u};
  uint32_t p = 0xFF000000u;
  EXPECT_EQ(NearestPaletteColor(&p, twins, 2), 0);
  EXPECT_EQ(p, 0xFF302010u) << "red 0x10, green 0x20, blue 0x30";
  // Equidistant, not equal: grey 100 from black (0) and grey 200.
  const uint32_t ends[] = {0x00000000u, 0x00C8C8C8u};
  uint32_t mid = 0xFF646464u;
  EXPECT_EQ(NearestPaletteColor(&mid, ends, 2), 0);
  uint32_t exact = 0xFFC8C8C8u;
  EXPECT_EQ(NearestPaletteColor(&exact, ends, 2), 1);
}

TEST(ColorLuminance, WeighsRedGreenBlueThirtyFiftyNineEleven) {
  EXPECT_EQ(ColorLuminance(0xFF0000FFu), 76);  // red 255
  EXPECT_EQ(ColorLuminance(0xFF00FF00u), 150); // green 255
  EXPECT_EQ(ColorLuminance(0xFFFF0000u), 28);  // blue 255
  EXPECT_EQ(ColorLuminance(0xFFFFFFFFu), 255);
}
