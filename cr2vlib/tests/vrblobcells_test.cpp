// The pieces of a big blob as line joining searches them: in the order of the
// topological read (the oracle), every piece with an end in the band behind a
// chain end found, and small junctions left to the read.
#include "cr2vlib/vrblobcells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cr2vlib/tests/records.h"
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
  static std::vector<vrRecord*> behind(vrBlobPieces& pieces, vrRecord* junction, int32_t ex,
                                       int32_t ey, int32_t ox, int32_t oy, bool* big) {
    std::vector<vrRecord*> got;
    *big = pieces.eachBehind(junction, ex, ey, ox, oy, 50,
                             [&](const vrBlobPiece& p) { got.push_back(p.record); });
    return got;
  }
};

TEST_F(BlobPieces, EverythingBehindComesInReadOrder) {
  vrRecord* blob = crowdedBlob(400, 1);
  vrBlobPieces pieces(kLines);
  bool big = false;
  // Every end lies behind a chain end far to the right looking further right.
  EXPECT_EQ(behind(pieces, blob, 5000, 500, 6000, 500, &big), read(blob));
  EXPECT_TRUE(big);
}

TEST_F(BlobPieces, FindsEveryPieceWithAnEndInTheBandBehind) {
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
    // In read order, each at most once.
    size_t from = 0;
    for (vrRecord* r : got) {
      while (from < all.size() && all[from] != r) ++from;
      ASSERT_LT(from, all.size());
      ++from;
    }
    const double dx = double(ox) - ex, dy = double(oy) - ey, len = std::hypot(dx, dy);
    for (vrRecord* r : all) {
      const vrEndPoints e = vrEndPointsOf(r);
      bool wanted = false;
      for (const vrPoint& p : {e.s, e.e}) {
        const double px = double(p.x) - ex, py = double(p.y) - ey;
        wanted = wanted || (px * dx + py * dy < 0 && std::fabs(px * dy - py * dx) / len < 50);
      }
      if (wanted) {
        EXPECT_NE(std::find(got.begin(), got.end(), r), got.end())
            << "query " << q << " misses a piece";
      }
    }
  }
  // The grid passes most pieces over: a band of 100 pixels in a square of 800.
  EXPECT_LT(visitedTotal, all.size() * 200 / 2);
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
