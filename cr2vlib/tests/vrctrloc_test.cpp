// Centre-line location and connection: worked shapes through distances,
// location and connection; the decision table checked against properties of
// the neighbour pattern worked out here from the pattern itself; memory
// failures reported with nothing held.
#include <algorithm>
#include <array>
#include <string>

#include "cr2vlib/tests/vrcentre.h"
#include "cr2vlib/vrrowwin.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"

namespace {

using vrtest::Picture;
using vrtest::Pixels;

class Centres : public vrtest::WithMemory {};

struct Case {
  const char* name;
  Picture picture;
  Picture located;    // flagged by location
  Picture connected;  // centre pixels after connection
};

const Case kCases[] = {
    {"horizontal line", {"########"}, {"########"}, {"########"}},
    {"vertical line",
     {"#", "#", "#", "#", "#"},
     {"#", "#", "#", "#", "#"},
     {"#", "#", "#", "#", "#"}},
    {"diagonal line",
     {"#....", ".#...", "..#..", "...#.", "....#"},
     {"#....", ".#...", "..#..", "...#.", "....#"},
     {"#....", ".#...", "..#..", "...#.", "....#"}},
    // Flagged by the table, dropped by connection: nothing around it.
    {"isolated pixel", {"#"}, {"#"}, {"."}},
    // Equal rows: the tie goes to the upper one; the ends of the lower row
    // have five white neighbours.
    {"two-wide horizontal bar",
     {"########", "########"},
     {"########", "#......#"},
     {"########", "#......#"}},
    {"two-wide vertical bar",
     {"##", "##", "##", "##", "##", "##"},
     {"##", "#.", "#.", "#.", "#.", "##"},
     {"##", "#.", "#.", "#.", "#.", "##"}},
    // The corners' only higher neighbour is the centre, flagged already.
    {"three by three square", {"###", "###", "###"}, {"#.#", ".#.", "#.#"}, {"#.#", ".#.", "#.#"}},
};

void runCase(const Case& c) {
  SCOPED_TRACE(c.name);
  VrFrame* f = VrDistTransform(vrtest::frameOf(c.picture));
  ASSERT_EQ(VrCenterLocate(f), f);
  const Pixels located = vrtest::valuesOf(f);
  EXPECT_EQ(vrtest::flaggedIn(located, c.picture), c.located);
  ASSERT_EQ(vrConnect(f), f);
  const Pixels centres = vrtest::valuesOf(f);
  EXPECT_EQ(vrtest::drawn(centres, c.picture), c.connected);
  // A centre pixel keeps its distance without the flag; the rest are 0.
  for (auto [xy, v] : centres) {
    const int distance = located.at(xy) & 0x7FFF;
    EXPECT_EQ(v, c.connected[xy.second][xy.first] == '#' ? distance : 0);
  }
  VrFreeFrame(f);
}

// The row window hands a row's values back to its runs only when asked; let
// go without, the runs keep what they held. Either way the slot is white
// again, the columns beside the runs included.
TEST_F(Centres, TheRowWindowGivesRowsBackOnlyWhenAsked) {
  VrFrame* f = VrDistTransform(vrtest::frameOf({"###..####", ".#.....##"}));
  ASSERT_NE(f, nullptr);
  const Pixels before = vrtest::valuesOf(f);
  for (bool giveBack : {false, true}) {
    SCOPED_TRACE(giveBack);
    VrRowWindow w(*f);
    ASSERT_TRUE(w.ready());
    EXPECT_EQ(w.load(1, f->first), nullptr);
    for (int32_t x = f->left; x <= f->right; ++x) {
      const auto found = before.find({x - vrtest::kLeft, 0});
      EXPECT_EQ(w.at(1, x), found != before.end() ? found->second : 0) << x;
      if (found != before.end()) w.at(1, x) = int16_t(found->second + 100);
    }
    EXPECT_EQ(w.load(1, nullptr, giveBack), f->first);
    for (int32_t x = f->left - 1; x <= f->right + 1; ++x) EXPECT_EQ(w.at(1, x), 0) << x;
    const Pixels after = vrtest::valuesOf(f);
    for (auto [xy, v] : before)
      EXPECT_EQ(after.at(xy), xy.second == 0 && giveBack ? v + 100 : v) << xy.first << "," << xy.second;
  }
  VrFreeFrame(f);
}

TEST_F(Centres, WorkedShapes) {
  for (const Case& c : kCases) runCase(c);
}

TEST_F(Centres, SquareCentreKeepsTwiceTheEdgeDistance) {
  VrFrame* f = vrConnect(VrCenterLocate(VrDistTransform(vrtest::frameOf({"###", "###", "###"}))));
  const Pixels v = vrtest::valuesOf(f);
  EXPECT_EQ(v.at({1, 1}), 20);
  EXPECT_EQ(v.at({0, 0}), 10);
  EXPECT_EQ(v.at({2, 2}), 10);
  // The edge-middle pixels are no centre pixels; runs without one have no values.
  EXPECT_EQ(v.at({1, 0}), 0);
  EXPECT_EQ(v.count({0, 1}), 1u);
  VrFreeFrame(f);
}

// Centre pixels that are the middle one of an odd count across an axis, with
// equal neighbours along the stroke, carry the ridge mark on their distance,
// and so does every pixel of a line one pixel wide; a ridge two pixels
// across does not, nor one whose neighbours along it fall away (the ends of
// a bar, the middle of a square). Connection alone marks nothing, and both
// find the same centre pixels.
TEST_F(Centres, NarrowRidgesAreMarked) {
  struct Marks {
    const char* name;
    Picture picture;
    Picture marked;  // '#' marked centre pixel, 'o' unmarked one
  };
  const Marks cases[] = {
      {"horizontal line", {"######"}, {"######"}},
      {"diagonal line", {"#..", ".#.", "..#"}, {"#..", ".#.", "..#"}},
      {"two-wide bar", {"######", "######"}, {"oooooo", "o....o"}},
      {"three-wide bar",
       {"########", "########", "########"},
       {"o......o", ".o####o.", "o......o"}},
      {"four-wide bar",
       {"########", "########", "########", "########"},
       {"o......o", ".oooooo.", ".o....o.", "o......o"}},
      {"three-wide column", {"###", "###", "###", "###", "###"},
       {"o.o", ".o.", ".#.", ".o.", "o.o"}},
      {"three by three square", {"###", "###", "###"}, {"o.o", ".o.", "o.o"}},
  };
  for (const Marks& c : cases) {
    SCOPED_TRACE(c.name);
    VrFrame* plain = vrConnect(VrCenterLocate(VrDistTransform(vrtest::frameOf(c.picture))));
    VrFrame* f = vrConnectRidges(VrCenterLocate(VrDistTransform(vrtest::frameOf(c.picture))));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ridgesMarked, 1);
    EXPECT_EQ(plain->ridgesMarked, 0);
    const Pixels marked = vrtest::valuesOf(f), unmarked = vrtest::valuesOf(plain);
    Picture got = vrtest::drawn(marked, c.picture);
    for (auto [xy, v] : marked) {
      if (v == 0) continue;
      EXPECT_EQ(v & ~VR_NARROW_RIDGE, unmarked.at(xy));
      if ((v & VR_NARROW_RIDGE) == 0) got[size_t(xy.second)][size_t(xy.first)] = 'o';
    }
    EXPECT_EQ(got, c.marked);
    for (auto [xy, v] : unmarked) EXPECT_EQ(v & VR_NARROW_RIDGE, 0);
    VrFreeFrame(f);
    VrFreeFrame(plain);
  }
}

// An isolated pixel's run loses its values altogether.
TEST_F(Centres, RunsWithoutCentrePixelsLoseTheirValues) {
  VrFrame* f = vrConnect(VrCenterLocate(VrDistTransform(vrtest::frameOf({"#"}))));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->first->runs[0].values, nullptr);
  VrFreeFrame(f);
}

// Bars of 40 and 200 columns (narrow, and wider than 63): every inner column
// of the wide bar looks like an inner column of the narrow one, and the ends
// are alike.
TEST_F(Centres, WideObjectsLikeNarrowOnes) {
  auto bar = [](int width) {
    Picture p(5, std::string(size_t(width), '#'));
    p[0][0] = p[4][0] = '.';  // cut corners make the ends less regular
    return p;
  };
  auto centres = [](const Picture& p) {
    VrFrame* f = vrConnect(VrCenterLocate(VrDistTransform(vrtest::frameOf(p))));
    Picture out = vrtest::drawn(vrtest::valuesOf(f), p);
    VrFreeFrame(f);
    return out;
  };
  const Picture narrow = centres(bar(40)), wide = centres(bar(200));
  auto column = [](const Picture& p, int x) {
    std::string s;
    for (const std::string& line : p) s += line[size_t(x)];
    return s;
  };
  for (int x = 0; x < 200; ++x) {
    const int like = x < 10 ? x : x >= 190 ? x - 160 : 20;
    EXPECT_EQ(column(wide, x), column(narrow, like)) << x;
  }
  EXPECT_EQ(column(narrow, 20), "..#..");
}

// The flag of pattern k, read from the table.
bool tableFlag(int k) { return (CenterPatternTable[k / 8] >> (7 - k % 8)) & 1; }

// Neighbour offsets in the pattern's digit order (right first, then
// counter-clockwise with y growing downwards), which is also their order
// around the ring.
constexpr std::array<std::array<int, 2>, 8> kOffset = {
    {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

struct Pattern {
  std::array<int, 8> digit;  // 0 smaller, 1 equal, 2 greater, by ring position
};

Pattern decode(int k) {
  Pattern p;
  for (int j = 0; j < 8; ++j, k /= 3) p.digit[j] = k % 3;
  return p;
}

int encode(const Pattern& p) {
  int k = 0;
  for (int j = 7; j >= 0; --j) k = 3 * k + p.digit[j];
  return k;
}

// The ring position of the neighbour at offset (dx, dy).
int position(int dx, int dy) {
  for (int j = 0; j < 8; ++j)
    if (kOffset[j][0] == dx && kOffset[j][1] == dy) return j;
  return -1;
}

// The pattern seen with x and y exchanged, or mirrored left to right.
template <class Move>
Pattern moved(const Pattern& p, Move move) {
  Pattern out;
  for (int j = 0; j < 8; ++j) {
    const auto [dx, dy] = move(kOffset[j][0], kOffset[j][1]);
    out.digit[size_t(position(dx, dy))] = p.digit[j];
  }
  return out;
}

// How many separate groups the neighbours with the digit make around the ring.
int groups(const Pattern& p, int digit) {
  int starts = 0, members = 0;
  for (int j = 0; j < 8; ++j) {
    members += p.digit[j] == digit ? 1 : 0;
    if (p.digit[j] == digit && p.digit[(j + 7) % 8] != digit) ++starts;
  }
  return members == 8 ? 1 : starts;
}

int count(const Pattern& p, int digit) {
  return int(std::count(p.digit.begin(), p.digit.end(), digit));
}

TEST(CentrePatterns, TableHoldsItsPatterns) {
  int set = 0;
  for (int k = 0; k < VR_CENTER_PATTERNS; ++k) set += tableFlag(k) ? 1 : 0;
  EXPECT_EQ(set, 5398);
  // The unused bits past the last pattern are clear.
  EXPECT_EQ(CenterPatternTable[VR_CENTER_TABLE_BYTES - 1] & 0x7F, 0);
}

TEST(CentrePatterns, SymmetricUnderExchangingXAndY) {
  for (int k = 0; k < VR_CENTER_PATTERNS; ++k) {
    const int t = encode(moved(decode(k), [](int dx, int dy) {
      return std::array<int, 2>{dy, dx};
    }));
    ASSERT_EQ(tableFlag(k), tableFlag(t)) << k << " " << t;
  }
}

TEST(CentrePatterns, RidgesAreCentresAndFlanksAreNot) {
  int peaks = 0, ridges = 0, flanks = 0;
  for (int k = 0; k < VR_CENTER_PATTERNS; ++k) {
    const Pattern p = decode(k);
    const int smaller = count(p, 0), greater = count(p, 2);
    if (greater == 0 && (smaller <= 2 || smaller >= 5)) {
      EXPECT_TRUE(tableFlag(k)) << "top of a hill " << k;
      ++peaks;
    }
    if (groups(p, 0) >= 2) {
      EXPECT_TRUE(tableFlag(k)) << "ridge between two slopes " << k;
      ++ridges;
    }
    if (greater >= 3 && groups(p, 2) == 1 && groups(p, 0) == 1) {
      EXPECT_FALSE(tableFlag(k)) << "flank " << k;
      ++flanks;
    }
  }
  // Each property covers a good share of the patterns.
  EXPECT_GT(peaks, 100);
  EXPECT_GT(ridges, 2000);
  EXPECT_GT(flanks, 100);
}

// On a plateau whose edge is one whole side, the upper and left edges are
// centres and the lower and right edges, their mirror images, are not.
TEST(CentrePatterns, PlateauEdgesTieTowardsUpperAndLeft) {
  auto side = [](int dx, int dy) {
    Pattern p;
    for (int j = 0; j < 8; ++j)
      p.digit[j] = (dx != 0 && kOffset[j][0] == dx) || (dy != 0 && kOffset[j][1] == dy) ? 0 : 1;
    return encode(p);
  };
  EXPECT_TRUE(tableFlag(side(0, -1)));
  EXPECT_TRUE(tableFlag(side(-1, 0)));
  EXPECT_FALSE(tableFlag(side(0, 1)));
  EXPECT_FALSE(tableFlag(side(1, 0)));
}

// A wide object's lists come from the object heap: each of the stage chain's
// allocations failing in turn ends that stage with its report, and the heap
// holds what it held before.
TEST_F(Centres, MemoryFailuresReportAndHoldNothing) {
  vrtest::RecordReports record;
  const Picture wide(4, std::string(90, '#'));
  VrFrame* f = VrDistTransform(vrtest::frameOf(wide));
  heapFailAt(0);
  ASSERT_EQ(vrConnect(VrCenterLocate(f)), f);
  ASSERT_EQ(heapAllocationCount(), 3);  // location, downward and upward connection
  VrFreeFrame(f);
  const char* expected[] = {"vrCenterLocate - Insufficient memory",
                            "vrConnect - Insufficient memory", "vrConnect - Insufficient memory"};
  for (long n = 1; n <= 3; ++n) {
    vrtest::reports().clear();
    f = VrDistTransform(vrtest::frameOf(wide));
    const uint64_t before = ogmmHeapBytes();
    heapFailAt(n);
    const bool done = VrCenterLocate(f) == f && vrConnect(f) == f;
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_FALSE(done) << n;
    ASSERT_EQ(vrtest::reports().size(), 1u) << n;
    EXPECT_EQ(vrtest::reports()[0].message, expected[n - 1]);
    EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);
    EXPECT_EQ(ogmmHeapBytes(), before);
    VrFreeFrame(f);
  }
}

// The ridge marks take one more row window on a wide object: its failure is
// reported like connection's, with nothing held.
TEST_F(Centres, RidgeMarkingMemoryFailuresReportAndHoldNothing) {
  vrtest::RecordReports record;
  const Picture wide(4, std::string(90, '#'));
  VrFrame* f = VrCenterLocate(VrDistTransform(vrtest::frameOf(wide)));
  heapFailAt(0);
  ASSERT_EQ(vrConnectRidges(f), f);
  ASSERT_EQ(heapAllocationCount(), 3);  // downward and upward connection, marking
  VrFreeFrame(f);
  for (long n = 1; n <= 3; ++n) {
    vrtest::reports().clear();
    f = VrCenterLocate(VrDistTransform(vrtest::frameOf(wide)));
    const uint64_t before = ogmmHeapBytes();
    heapFailAt(n);
    const bool done = vrConnectRidges(f) == f;
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_FALSE(done) << n;
    ASSERT_EQ(vrtest::reports().size(), 1u) << n;
    EXPECT_EQ(vrtest::reports()[0].message, std::string("vrConnect - Insufficient memory"));
    EXPECT_EQ(vrLastErrorCode, VR_ERR_NOMEM);
    EXPECT_EQ(ogmmHeapBytes(), before);
    VrFreeFrame(f);
  }
}

// With the toolkit's own handler the report ends the run as an exception,
// and nothing of the stage is held afterwards.
TEST_F(Centres, ReportEndsTheRunThroughTheHandler) {
  VrFrame* f = VrDistTransform(vrtest::frameOf(Picture(3, std::string(70, '#'))));
  const uint64_t before = ogmmHeapBytes();
  heapRefuseAbove(64);
  const int code = vrRunGuarded([&] { vrConnect(VrCenterLocate(f)); });
  heapRefuseAbove(SIZE_MAX);
  EXPECT_EQ(code, VR_ERR_NOMEM);
  EXPECT_EQ(ogmmHeapBytes(), before);
  VrFreeFrame(f);
}

// Objects up to 63 columns wide need no memory at all.
TEST_F(Centres, NarrowObjectsTakeNoMemory) {
  VrFrame* f = VrDistTransform(vrtest::frameOf(Picture(5, std::string(63, '#'))));
  heapFailAt(1);
  EXPECT_EQ(vrConnectRidges(VrCenterLocate(f)), f);
  EXPECT_FALSE(heapFailureSeen());
  heapFailAt(0);
  VrFreeFrame(f);
}

}  // namespace
