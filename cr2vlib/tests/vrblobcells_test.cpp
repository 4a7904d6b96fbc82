// The pieces of a big blob as line joining searches them: in the order of the
// topological read (the oracle), every piece whose far end lies in the band
// behind a chain end found, and there every piece whose far end lies in the
// strip along the chain's line or near enough the other chain end for its
// length; small
// junctions left to the read; a lack of memory leaves no half-built index.
#include "cr2vlib/vrblobcells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "tests/support/failing_new.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr uint16_t kLines = uint16_t(1u << VR_LINE);

class BlobPieces : public vrtest::WithObject {
 protected:
  void TearDown() override {
    Close_locational_read();
    WithObject::TearDown();
  }
  // A blob at (500, 500) with pieces out to random nodes around it, pieces
  // referenced twice, pieces of another type and references to pieces that
  // end elsewhere, shuffled.
  vrRecord* crowdedBlob(int pieces, uint32_t seed) {
    std::mt19937 rng(seed);
    vrRecord* blob = vrtest::blobAt(500, 500);
    vrRecord* elsewhere = vrtest::blobAt(900, 900);
    std::uniform_int_distribution<int32_t> at(100, 900);
    for (int i = 0; i < pieces; ++i) {
      const int kind = int(rng() % 10);
      vrRecord* node = vrtest::blobAt(at(rng), at(rng), VR_NODE);
      if (kind == 0) {
        vrtest::linkBetween(blob, node, VR_ARC);
      } else if (kind == 1) {
        V_Add_topo_ref(blob, vrtest::linkBetween(node, elsewhere));
      } else if (kind == 2) {
        vrLine* loop = vrtest::linkBetween(blob, node);
        V_Add_topo_ref(blob, loop);
      } else {
        vrtest::linkBetween(blob, node);
      }
    }
    return blob;
  }
  std::vector<vrRecord*> read(vrRecord* junction) {
    Set_read_types(kLines);
    Open_locational_read(junction, nullptr, 0, 1, 1, nullptr);
    std::vector<vrRecord*> got;
    while (vrRecord* r = Next_locational_record()) got.push_back(r);
    Close_locational_read();
    return got;
  }
  // A blob at (500, 500) with pieces of every length class, zero included,
  // whose ends lie anywhere in the square from 100 to 900, and pieces of
  // another type, shuffled.
  vrRecord* spreadBlob(int pieces, uint32_t seed) {
    std::mt19937 rng(seed);
    vrRecord* blob = vrtest::blobAt(500, 500);
    std::uniform_int_distribution<int32_t> at(100, 900);
    std::uniform_real_distribution<double> turn(0, 2 * M_PI);
    for (int i = 0; i < pieces; ++i) {
      const int kind = int(rng() % 20);
      const int32_t length = kind == 0 ? 0 : kind < 10 ? 1 + int32_t(rng() % 4)
                                         : kind < 18 ? 4 + int32_t(rng() % 40)
                                                     : 100 + int32_t(rng() % 500);
      const int32_t sx = at(rng), sy = at(rng);
      const double a = turn(rng);
      const int32_t ex = std::clamp(int32_t(std::lround(sx + length * std::cos(a))), 0, 1000);
      const int32_t ey = std::clamp(int32_t(std::lround(sy + length * std::sin(a))), 0, 1000);
      vrLine* l = vrtest::linkBetween(blob, vrtest::blobAt(ex, ey, VR_NODE),
                                      kind == 19 ? uint16_t(VR_ARC) : uint16_t(VR_LINE));
      V_Set_compact_ends(l, sx, sy, ex, ey);
    }
    return blob;
  }
  static std::vector<vrRecord*> behind(vrBlobPieces& pieces, vrRecord* junction,
                                       const vrBehind& q, bool* big) {
    std::vector<vrRecord*> got;
    *big = pieces.eachBehind(junction, q,
                             [&](const vrBlobPiece& p) { got.push_back(p.record); });
    return got;
  }
  // The band alone: no strip or length limit narrows it.
  static std::vector<vrRecord*> behind(vrBlobPieces& pieces, vrRecord* junction, int32_t ex,
                                       int32_t ey, int32_t ox, int32_t oy, bool* big) {
    return behind(pieces, junction, {{ex, ey}, {ox, oy}, 50, {0, 0}, 0, 0, HUGE_VAL, 1}, big);
  }
  // Whether the search wants the piece, in plain geometry: its far end from
  // the chain end (its end point on a tie) in the band behind, and there in
  // the strip or near enough the other chain end for the piece's length.
  static bool wanted(const vrBehind& q, vrRecord* r) {
    const vrEndPoints e = vrEndPointsOf(r);
    const vrPoint p = vrSqDist(e.e, q.e) < vrSqDist(e.s, q.e) ? e.s : e.e;
    const int64_t l = std::llabs(int64_t(e.s.x) - e.e.x) + std::llabs(int64_t(e.s.y) - e.e.y);
    const double dx = double(q.o.x) - q.e.x, dy = double(q.o.y) - q.e.y;
    const double px = double(p.x) - q.e.x, py = double(p.y) - q.e.y;
    if (px * dx + py * dy >= 0 || std::fabs(px * dy - py * dx) >= q.reach * std::hypot(dx, dy))
      return false;
    const double mx = double(p.x) - q.m.x, my = double(p.y) - q.m.y;
    const double offset = q.dx == 0 && q.dy == 0
                              ? std::hypot(mx, my)
                              : std::fabs(mx * q.dy - my * q.dx) / std::hypot(q.dx, q.dy);
    const int64_t fromO = std::llabs(int64_t(p.x) - q.o.x) + std::llabs(int64_t(p.y) - q.o.y);
    return offset < q.offset || fromO < q.lengthFactor * l;
  }
  // Each piece at most once, in read order.
  static void expectInReadOrder(const std::vector<vrRecord*>& got,
                                const std::vector<vrRecord*>& all) {
    size_t from = 0;
    for (vrRecord* r : got) {
      while (from < all.size() && all[from] != r) ++from;
      ASSERT_LT(from, all.size());
      ++from;
    }
  }
};

TEST_F(BlobPieces, EverythingBehindComesInReadOrder) {
  vrRecord* blob = crowdedBlob(400, 1);
  vrBlobPieces pieces(kLines);
  bool big = false;
  // Every end lies behind a chain end far to the right looking further right,
  // and within its reach.
  const vrBehind q{{5000, 500}, {6000, 500}, 1000, {0, 0}, 0, 0, HUGE_VAL, 1};
  EXPECT_EQ(behind(pieces, blob, q, &big), read(blob));
  EXPECT_TRUE(big);
}

TEST_F(BlobPieces, FindsEveryPieceWhoseFarEndLiesInTheBandBehind) {
  vrRecord* blob = crowdedBlob(600, 2);
  const std::vector<vrRecord*> all = read(blob);
  vrBlobPieces pieces(kLines);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> at(0, 1000);
  size_t visitedTotal = 0;
  for (int q = 0; q < 200; ++q) {
    const int32_t ex = at(rng), ey = at(rng);
    int32_t ox = at(rng), oy = at(rng);
    if (ox == ex && oy == ey) ++ox;
    bool big = false;
    const std::vector<vrRecord*> got = behind(pieces, blob, ex, ey, ox, oy, &big);
    ASSERT_TRUE(big);
    visitedTotal += got.size();
    expectInReadOrder(got, all);
    const vrBehind band{{ex, ey}, {ox, oy}, 50, {0, 0}, 0, 0, HUGE_VAL, 1};
    for (vrRecord* r : all) {
      if (!wanted(band, r)) continue;
      EXPECT_NE(std::find(got.begin(), got.end(), r), got.end()) << "query " << q << " misses a piece";
    }
  }
  // The grid passes most pieces over: a band of 100 pixels in a square of 800.
  EXPECT_LT(visitedTotal, all.size() * 200 / 2);
}

// Chains of every direction (the axes too, and none), from ends near and far,
// with strips of 1 to 12 pixels: every wanted piece found.
TEST_F(BlobPieces, FindsEveryPieceInTheStripOrNearTheFarEnd) {
  vrRecord* blob = spreadBlob(1500, 7);
  const std::vector<vrRecord*> all = read(blob);
  vrBlobPieces pieces(kLines);
  std::mt19937 rng(8);
  std::uniform_int_distribution<int32_t> at(0, 1000);
  std::uniform_int_distribution<int32_t> step(-60, 60);
  size_t visitedTotal = 0, wantedTotal = 0;
  for (int q = 0; q < 400; ++q) {
    vrBehind b{};
    b.e = {at(rng), at(rng)};
    b.o = q % 2 == 0 ? vrPoint{b.e.x + step(rng), b.e.y + step(rng)} : vrPoint{at(rng), at(rng)};
    if (b.o.x == b.e.x && b.o.y == b.e.y) ++b.o.x;
    b.reach = 50;
    // The chain's line runs near the line through its ends, or anywhere.
    b.m = {(b.e.x + b.o.x) / 2 + step(rng) / 10, (b.e.y + b.o.y) / 2 + step(rng) / 10};
    const int kind = q % 8;
    const double a = std::atan2(double(b.o.y) - b.e.y, double(b.o.x) - b.e.x) +
                     (kind < 4 ? step(rng) / 600.0 : step(rng) / 20.0);
    b.dx = int16_t(std::lround(32767 * std::cos(a))), b.dy = int16_t(std::lround(32767 * std::sin(a)));
    if (kind == 5) b.dx = 32767, b.dy = 0;
    if (kind == 6) b.dx = 0, b.dy = -32767;
    if (kind == 7) b.dx = b.dy = 0;
    b.offset = 1 + double(rng() % 12) + (rng() % 2) * 0.5;
    b.lengthFactor = 11;
    bool big = false;
    const std::vector<vrRecord*> got = behind(pieces, blob, b, &big);
    ASSERT_TRUE(big);
    expectInReadOrder(got, all);
    visitedTotal += got.size();
    for (vrRecord* r : all) {
      if (!wanted(b, r)) continue;
      ++wantedTotal;
      EXPECT_NE(std::find(got.begin(), got.end(), r), got.end()) << "query " << q << " misses a piece";
    }
  }
  ASSERT_GT(wantedTotal, 0u);
  // The strips are narrow: most of the band's pieces are passed over.
  EXPECT_LT(visitedTotal, 3 * wantedTotal + 400);
}

// A search answers the same whatever searches came before it, on the same
// blob or on a bigger one: nothing an earlier search marked is left over.
TEST_F(BlobPieces, SearchesLeaveNothingForTheNext) {
  vrRecord* big = crowdedBlob(900, 4);
  vrRecord* small = crowdedBlob(150, 5);
  vrBlobPieces reused(kLines);
  std::mt19937 rng(6);
  std::uniform_int_distribution<int32_t> at(0, 1000);
  for (int q = 0; q < 60; ++q) {
    vrRecord* blob = q % 3 == 0 ? big : small;
    const int32_t ex = at(rng), ey = at(rng);
    const int32_t ox = ex + 1 + at(rng) % 50, oy = at(rng);
    vrBlobPieces fresh(kLines);
    bool big1 = false, big2 = false;
    EXPECT_EQ(behind(reused, blob, ex, ey, ox, oy, &big1), behind(fresh, blob, ex, ey, ox, oy, &big2))
        << "query " << q;
    EXPECT_TRUE(big1 && big2);
  }
}

// Every allocation of building and searching fails in turn: the failure
// comes out as std::bad_alloc, and the next search, with memory, answers as a
// fresh index does.
TEST_F(BlobPieces, ALackOfMemoryLeavesNoHalfBuiltIndex) {
  vrRecord* blob = spreadBlob(300, 9);
  const vrBehind q{{700, 480}, {760, 500}, 50, {730, 490}, 31000, 10600, 3, 11};
  vrBlobPieces fresh(kLines);
  bool big = false;
  const std::vector<vrRecord*> expected = behind(fresh, blob, q, &big);
  ASSERT_TRUE(big);
  ASSERT_FALSE(expected.empty());
  std::vector<vrRecord*> got;
  got.reserve(expected.size());
  auto search = [&](vrBlobPieces& pieces) {
    got.clear();
    return pieces.eachBehind(blob, q, [&](const vrBlobPiece& p) { got.push_back(p.record); });
  };
  bool failed = true;
  for (long n = 0; failed; ++n) {
    SCOPED_TRACE(n);
    vrBlobPieces pieces(kLines);
    testsupport::allocationsLeft = n;
    try {
      search(pieces);
      failed = false;
    } catch (const std::bad_alloc&) {
    }
    const bool allUsed = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    EXPECT_EQ(failed, allUsed);
    EXPECT_TRUE(search(pieces));
    EXPECT_EQ(got, expected);
  }
}

TEST_F(BlobPieces, SmallJunctionsAreLeftToTheRead) {
  vrRecord* blob = vrtest::blobAt(10, 10);
  for (int i = 0; i < VR_BLOB_INLINE_REFS; ++i)
    vrtest::linkBetween(blob, vrtest::blobAt(20 + i, 30, VR_NODE));
  vrRecord* node = vrtest::blobAt(5, 5, VR_NODE);
  vrtest::linkBetween(node, vrtest::blobAt(50, 5, VR_NODE));
  vrBlobPieces pieces(kLines);
  bool big = true;
  EXPECT_TRUE(behind(pieces, blob, 0, 0, 1, 1, &big).empty());
  EXPECT_FALSE(big);
  EXPECT_TRUE(behind(pieces, node, 0, 0, 1, 1, &big).empty());
  EXPECT_FALSE(big);
  EXPECT_TRUE(behind(pieces, nullptr, 0, 0, 1, 1, &big).empty());
  EXPECT_FALSE(big);
}

}  // namespace
