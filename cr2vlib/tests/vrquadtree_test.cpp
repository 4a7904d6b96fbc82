// Quadtree geometry, bucket chains, removal, queries against a brute-force
// scan of what was filed, the walk order of the cells, and memory failures.
#include "cr2vlib/vrquadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "korvane/rastheap.h"
#include "tests/support/oom_sweep.h"

namespace {

// Each test runs with the global rastHeap pointed at a heap of its own, so HeapBytesInUse counts
// only what the test allocated and a zero after Free_quadtree means that everything was given
// back.
class Quadtree : public vrtest::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    // The old handle has to be kept before the assignment below overwrites the only copy; TearDown
    // puts it back once the test's heap is gone.
    saved = rastHeap;
    rastHeap = HeapCreate(0, 0, 0);
  }
  void TearDown() override {
    HeapDestroy(rastHeap);
    rastHeap = saved;
    InScratchFolder::TearDown();
  }
  HeapHandle saved = nullptr;
};

// Records stand for themselves: the tree only files pointers.
std::vector<vrRecord> makeRecords(int n) { return std::vector<vrRecord>(size_t(n)); }

// Runs the query from its current position to its end and leaves it there, so a second pass needs
// Quadtree_rewind. The query stays the caller's to free. The random test also passes a null query
// here and expects an empty list.
std::vector<vrRecord*> drain(vrQuadQuery* q) {
  std::vector<vrRecord*> out;
  while (vrRecord* r = Quadtree_next(q)) out.push_back(r);
  return out;
}

TEST_F(Quadtree, GeometryFollowsTheBoundsAndTheMinimumCell) {
  struct Case {
    int32_t x0, y0, x1, y1, cell;
    int32_t rootSize, minCell, unit, lastLevel;
  };
  // rootSize is the size of the root's children, not of the root: a width of 5000 needs 8192, so
  // the children are 4096 wide. Halving 4096 seven times gives the 32 of minCell, hence lastLevel
  // 7. The requested cell comes back as a power of two no smaller than 16, as the case asking for
  // 1 shows.
  const Case cases[] = {
      {0, 0, 100, 60, 32, 64, 32, 1, 1},
      {0, 0, 5000, 3000, 32, 4096, 32, 2, 7},
      {10, 20, 10 + 65535, 20 + 65535, 32, 32768, 32, 16, 10},
      {0, 0, 65535, 100, 1, 32768, 16, 16, 11},
      {0, 0, 10, 10, 32, 32, 32, 1, 0},
      {0, 0, 100, 60, 40, 64, 64, 1, 0},  // 40 taken up to 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    vrQuadtree* t = Create_quadtree(c.x0, c.y0, c.x1, c.y1, c.cell);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rootSize, c.rootSize);
    EXPECT_EQ(t->minCell, c.minCell);
    EXPECT_EQ(t->unit, c.unit);
    EXPECT_EQ(t->lastLevel, c.lastLevel);
    // Level 0 is the level of the root's children, so the table has lastLevel + 1 entries, each
    // half the one before.
    for (int l = 0; l <= t->lastLevel; ++l) EXPECT_EQ(t->levelSize[l], c.rootSize >> l);
    EXPECT_EQ(t->levelSize[t->lastLevel], t->minCell);
    EXPECT_EQ(t->width, c.x1 - c.x0);
    EXPECT_EQ(t->height, c.y1 - c.y0);
    Free_quadtree(t);
  }
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

TEST_F(Quadtree, PointCodesCoverTheClosedBounds) {
  vrQuadtree* t = Create_quadtree(100, 200, 200, 260, 32);
  // The far corner belongs to the tree; the four checks below step one unit past each side and
  // must all be refused.
  EXPECT_EQ(Quadtree_point_code(t, 200, 260) & 15u, 1u);
  EXPECT_EQ(Quadtree_point_code(t, 201, 230), VR_QUAD_OUTSIDE);
  EXPECT_EQ(Quadtree_point_code(t, 150, 261), VR_QUAD_OUTSIDE);
  EXPECT_EQ(Quadtree_point_code(t, 99, 230), VR_QUAD_OUTSIDE);
  EXPECT_EQ(Quadtree_point_code(t, 150, 199), VR_QUAD_OUTSIDE);
  // The bounds alone don't decide: this tree is 70000 wide, yet a point more than 65535 from the
  // left edge gets no code although it lies inside.
  vrQuadtree* wide = Create_quadtree(0, 0, 70000, 10, 32);
  EXPECT_NE(Quadtree_point_code(wide, 65535, 5), VR_QUAD_OUTSIDE);
  EXPECT_EQ(Quadtree_point_code(wide, 65536, 5), VR_QUAD_OUTSIDE);
  Free_quadtree(wide);
  // (140, 240): relative (40, 40), cell (1, 1) of the 32 grid, block origin (0, 0).
  EXPECT_EQ(Quadtree_point_code(t, 140, 240), 1u | 0x10u);
  // (170, 205): relative (70, 5), cell (2, 0), block origin (64, 0).
  EXPECT_EQ(Quadtree_point_code(t, 170, 205), 1u | 0x80u | (64u << 20));
  Free_quadtree(t);
}

TEST_F(Quadtree, APointBeyondTheRootsFirstHalfLiesUnderItsRightHalf) {
  vrQuadtree* t = Create_quadtree(0, 0, 5000, 3000, 32);
  vrRecord r{};
  const uint32_t code = Quadtree_point_code(t, 4500, 100);
  ASSERT_NE(code, VR_QUAD_OUTSIDE);
  // 4500 / 32 gives column 140, which starts at 4480. The column is even, so it also starts its
  // block of two cells, and the code holds 4480 / 2 = 2240 in its top twelve bits.
  EXPECT_EQ((code >> 20) * 2, 4480u);  // origin 4480 in units of 2
  ASSERT_EQ(Quadtree_insert(&r, code, t), 1);
  // With child index y bit + 2 * x bit, x = 4500 is past 4096 and y = 100 is not, which selects
  // child 2; the left half must stay unbuilt.
  EXPECT_EQ(t->root.child[0], nullptr);
  ASSERT_NE(t->root.child[2], nullptr);
  vrQuadNode* n = &t->root;
  // Inserting one record builds a single path: exactly one child per node, lastLevel + 1 steps
  // down from the root, with the bucket at the bottom.
  for (int depth = 0; depth <= t->lastLevel; ++depth) {
    int filled = 0;
    for (vrQuadNode* c : n->child) filled += c != nullptr;
    ASSERT_EQ(filled, 1);
    // The loop is bound to the child array of the node it started on, so changing n inside it
    // doesn't disturb the iteration.
    for (vrQuadNode* c : n->child)
      if (c != nullptr) n = c;
  }
  ASSERT_NE(n->bucket, nullptr);
  EXPECT_EQ(n->bucket->items[0], &r);
  Free_quadtree(t);
}

TEST_F(Quadtree, FullBucketsChainAndAFreedHoleIsSqueezedOutOnce) {
  vrQuadtree* t = Create_quadtree(0, 0, 100, 60, 32);
  auto r = makeRecords(6);
  const uint32_t code = Quadtree_point_code(t, 5, 5);
  // A bucket holds four records, so the fifth insertion has to chain a second bucket behind the
  // first.
  for (int i = 0; i < 5; ++i) Quadtree_insert(&r[i], code, t);
  vrQuadNode* cell = t->root.child[0]->child[0];
  vrQuadBucket* first = cell->bucket;
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->count, 4);
  EXPECT_EQ(first->next->count, 1);
  EXPECT_EQ(first->next->items[0], &r[4]);

  // Removal only clears the slot. The remaining records keep their places until a later insertion
  // needs the room.
  Quadtree_remove(&r[0], code, t);
  EXPECT_EQ(first->items[0], nullptr);
  EXPECT_EQ(first->compacted, 0);
  Quadtree_insert(&r[5], code, t);
  EXPECT_EQ(first->count, 4);
  EXPECT_EQ(first->compacted, 1);
  // The order tells squeezing from refilling: the three survivors move down one slot and the new
  // record goes last. Writing it into the hole would have given r[5], r[1], r[2], r[3].
  const vrRecord* expected[4] = {&r[1], &r[2], &r[3], &r[5]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first->items[i], expected[i]);
  // The hole in the first bucket was used up before the tail bucket, which still has only r[4].
  EXPECT_EQ(first->next->count, 1);
  Free_quadtree(t);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

TEST_F(Quadtree, EmptyTailBucketsAreReleased) {
  vrQuadtree* t = Create_quadtree(0, 0, 100, 60, 32);
  auto r = makeRecords(9);
  const uint32_t code = Quadtree_point_code(t, 50, 50);
  // Nine records make buckets of 4, 4 and 1. The point (50, 50) is in the root's first quarter of
  // 64 and in the last cell of that quarter, hence child 0 and then child 3.
  for (auto& rec : r) Quadtree_insert(&rec, code, t);
  vrQuadNode* cell = t->root.child[0]->child[3];
  const size_t three = HeapBytesInUse(rastHeap);
  // Emptying the middle bucket keeps it: a bucket follows it.
  for (int i = 4; i < 8; ++i) Quadtree_remove(&r[i], code, t);
  EXPECT_EQ(HeapBytesInUse(rastHeap), three);
  // Emptying the last one releases it and the empty bucket before it.
  Quadtree_remove(&r[8], code, t);
  EXPECT_EQ(HeapBytesInUse(rastHeap), three - 2 * sizeof(vrQuadBucket));
  EXPECT_EQ(cell->bucket->next, nullptr);
  for (int i = 0; i < 4; ++i) Quadtree_remove(&r[i], code, t);
  // The last bucket goes too, but the cell's node stays in the tree, which is why cell can still
  // be read here.
  EXPECT_EQ(cell->bucket, nullptr);
  // Removing what is not filed, or through a cell never made, changes nothing.
  Quadtree_remove(&r[0], code, t);
  Quadtree_remove(&r[0], Quadtree_point_code(t, 90, 5), t);
  Quadtree_remove(&r[0], VR_QUAD_OUTSIDE, t);
  Free_quadtree(t);
}

TEST_F(Quadtree, QueriesOutsideTheTreeOrOverEmptyCells) {
  vrQuadtree* t = Create_quadtree(100, 100, 300, 200, 32);
  vrRecord r{};
  Quadtree_insert(&r, Quadtree_point_code(t, 110, 110), t);
  // Null means that the rectangle misses the bounds altogether. Each of the four rectangles stops
  // one unit short of a different side.
  EXPECT_EQ(Quadtree_query_rect(t, 0, 120, 99, 150), nullptr);
  EXPECT_EQ(Quadtree_query_rect(t, 120, 0, 150, 99), nullptr);
  EXPECT_EQ(Quadtree_query_rect(t, 301, 120, 400, 150), nullptr);
  EXPECT_EQ(Quadtree_query_rect(t, 120, 201, 150, 400), nullptr);
  // This rectangle does overlap the tree, so there is a query to free, but it reaches no cell with
  // a record and ends at the first call.
  vrQuadQuery* q = Quadtree_query_rect(t, 280, 180, 250, 190);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Quadtree_next(q), nullptr);
  Quadtree_free_query(q);
  q = Quadtree_query_rect(t, 300, 200, 0, 0);  // corners in either order
  EXPECT_EQ(drain(q), std::vector<vrRecord*>{&r});
  // The query has already been run to its end; rewinding must make it deliver the same record
  // again.
  Quadtree_rewind(q);
  EXPECT_EQ(Quadtree_next(q), &r);
  Quadtree_free_query(q);
  Free_quadtree(t);
  EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
}

TEST_F(Quadtree, QueriesWalkTheCellsChildrenInIndexOrder) {
  // Over 100 x 60 the root's quarters are 64 wide and split into cells of 32;
  // index = y bit + 2 * x bit, so y varies fastest.
  vrQuadtree* t = Create_quadtree(0, 0, 100, 60, 32);
  auto r = makeRecords(5);
  const int32_t at[5][2] = {{10, 10}, {10, 40}, {40, 10}, {40, 40}, {70, 10}};
  // The records are numbered in the expected walk order and filed in another one, so the result
  // can't come from the order of insertion.
  for (int i : {4, 2, 0, 3, 1})
    Quadtree_insert(&r[i], Quadtree_point_code(t, at[i][0], at[i][1]), t);
  vrQuadQuery* q = Quadtree_query_rect(t, 0, 0, 100, 60);
  EXPECT_EQ(drain(q), (std::vector<vrRecord*>{&r[0], &r[1], &r[2], &r[3], &r[4]}));
  Quadtree_free_query(q);
  // A strip over the top cells from x 45 to 80.
  q = Quadtree_query_rect(t, 45, 5, 80, 15);
  // r[2] is at x = 40, left of the strip, and is still returned because its cell spans 32 to 64. A
  // query selects whole cells, and exact filtering is left to the caller.
  EXPECT_EQ(drain(q), (std::vector<vrRecord*>{&r[2], &r[4]}));
  Quadtree_free_query(q);
  Free_quadtree(t);
}

// Interleaves the bits of the cell coordinates, x above y at each level: the
// order in which a depth-first walk with child index y + 2x meets the cells.
uint64_t mortonKey(int32_t cx, int32_t cy) {
  uint64_t key = 0;
  // Sixteen bits per axis cover cell numbers up to 65535 and fill 32 bits of the key. Cell (1, 1)
  // gives 3 and cell (2, 0) gives 8, so the whole first block of four comes before the next one to
  // the right.
  for (int b = 15; b >= 0; --b)
    key = key << 2 | uint64_t((cx >> b) & 1) << 1 | uint64_t((cy >> b) & 1);
  return key;
}

// The tree doesn't write a position into the records as far as these tests look, so the model
// keeps the point beside the pointer.
struct Filed {
  vrRecord* record;
  int32_t x, y;
};

TEST_F(Quadtree, SeededTreesAnswerLikeAScanOfWhatWasFiled) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) {
      return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    const int32_t x0 = pick(0, 3000), y0 = pick(0, 3000);
    // Every third seed allows a large width and every fifth a large height, which mixes long thin
    // trees with small ones. At most 60000 keeps each point within the 65535 that a code can
    // reach.
    const int32_t w = pick(1, seed % 3 == 0 ? 60000 : 4000),
                  h = pick(1, seed % 5 == 0 ? 60000 : 3000);
    vrQuadtree* t = Create_quadtree(x0, y0, x0 + w, y0 + h, 32);
    ASSERT_NE(t, nullptr);
    auto r = makeRecords(pick(1, 400));
    std::vector<Filed> filed;
    for (auto& rec : r) {
      // Points on the bounds and on cell boundaries come up often.
      auto coord = [&](int32_t lo, int32_t len) {
        // Three draws in five land on the near bound, the far bound or a multiple of 32 from the
        // origin. The min keeps the last kind inside: with len 100 the draw can be 128 and becomes
        // 100.
        switch (pick(0, 4)) {
          case 0:
            return lo;
          case 1:
            return lo + len;
          case 2:
            return lo + std::min(len, pick(0, len / 32 + 1) * 32);
          default:
            return lo + pick(0, len);
        }
      };
      const int32_t x = coord(x0, w), y = coord(y0, h);
      ASSERT_EQ(Quadtree_insert(&rec, Quadtree_point_code(t, x, y), t), 1);
      filed.push_back({&rec, x, y});
    }
    // Remove a share of them again; holes must not show.
    std::shuffle(filed.begin(), filed.end(), rng);
    // Since the list was just shuffled, the third that is cut off is a random choice. With 10
    // records, 7 stay.
    const size_t keep = filed.size() - filed.size() / 3;
    for (size_t i = keep; i < filed.size(); ++i)
      Quadtree_remove(filed[i].record, Quadtree_point_code(t, filed[i].x, filed[i].y), t);
    filed.resize(keep);

    // The whole tree: every record once, in cell order.
    vrQuadQuery* q = Quadtree_query_rect(t, x0, y0, x0 + w, y0 + h);
    const std::vector<vrRecord*> all = drain(q);
    Quadtree_free_query(q);
    ASSERT_EQ(all.size(), filed.size());
    std::map<vrRecord*, uint64_t> key;
    for (const Filed& f : filed)
      key[f.record] = mortonKey((f.x - x0) / t->minCell, (f.y - y0) / t->minCell);
    // Records of one cell share a key, so equal neighbours are allowed and their order within the
    // cell is left open.
    for (size_t i = 1; i < all.size(); ++i) ASSERT_LE(key[all[i - 1]], key[all[i]]);
    EXPECT_EQ(std::set<vrRecord*>(all.begin(), all.end()).size(), all.size());

    for (int k = 0; k < 40; ++k) {
      const int32_t xa = pick(x0 - 100, x0 + w + 100), xb = pick(x0 - 100, x0 + w + 100);
      const int32_t ya = pick(y0 - 100, y0 + h + 100), yb = pick(y0 - 100, y0 + h + 100);
      // The model needs sorted corners, while the query gets them as drawn and must sort them
      // itself.
      const int32_t lx = std::min(xa, xb), hx = std::max(xa, xb);
      const int32_t ly = std::min(ya, yb), hy = std::max(ya, yb);
      vrQuadQuery* rq = Quadtree_query_rect(t, xa, ya, xb, yb);
      // Touching counts as overlap: a rectangle whose right edge equals x0 must still give a
      // query.
      const bool outside = hx < x0 || hy < y0 || lx > x0 + w || ly > y0 + h;
      EXPECT_EQ(rq == nullptr, outside);
      const std::vector<vrRecord*> got = drain(rq);
      Quadtree_free_query(rq);
      std::set<vrRecord*> gotSet(got.begin(), got.end());
      EXPECT_EQ(gotSet.size(), got.size());
      for (const Filed& f : filed) {
        const bool inside = f.x >= lx && f.x <= hx && f.y >= ly && f.y <= hy;
        // Everything inside comes back; nothing from a cell that misses the rectangle.
        const int32_t cell = t->minCell;
        // Integer division rounds down to the cell's corner: with x0 = 10, x = 75 and cells of 32,
        // 65 / 32 is 2 and the corner is 74.
        const int32_t cx = x0 + (f.x - x0) / cell * cell, cy = y0 + (f.y - y0) / cell * cell;
        // The far edge is compared with >=, so a cell that merely touches the rectangle counts as
        // met, and the test accepts either answer for it.
        const bool cellMeets = cx <= hx && cx + cell >= lx && cy <= hy && cy + cell >= ly;
        // Only two answers are fixed: a point inside must be found, and one whose cell misses the
        // rectangle must not. A record outside the rectangle but in a cell that meets it may go
        // either way.
        if (inside) {
          EXPECT_TRUE(gotSet.count(f.record)) << f.x << "," << f.y;
        }
        if (!cellMeets) {
          EXPECT_FALSE(gotSet.count(f.record)) << f.x << "," << f.y;
        }
      }
    }
    Free_quadtree(t);
    EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
  }
}

TEST_F(Quadtree, EachFailedAllocationIsReportedAndLeavesNothingBehind) {
  auto r = makeRecords(40);
  testsupport::failEachAllocation(
      [&] {
        vrQuadtree* t = nullptr;
        vrQuadQuery* q = nullptr;
        // Both pointers live outside the guarded body, so whatever was built before the failure
        // can still be released below, and whatever was not is still null.
        const int code = vrRunGuarded([&] {
          t = Create_quadtree(0, 0, 900, 700, 32);
          // With 40 records the points run along a diagonal from (0, 0) to (897, 663), spreading
          // over many cells so that failures hit nodes and buckets as well as the tree and the
          // query.
          for (size_t i = 0; i < r.size(); ++i)
            Quadtree_insert(
                &r[i], Quadtree_point_code(t, int32_t(i * 23 % 900), int32_t(i * 17 % 700)), t);
          q = Quadtree_query_rect(t, 0, 0, 900, 700);
        });
        Quadtree_free_query(q);
        Free_quadtree(t);
        return code;
      },
      [](int code) { EXPECT_EQ(code, VR_ERR_NOMEM); });
  EXPECT_NE(log().find("Insufficient memory"), std::string::npos);
}

}  // namespace
