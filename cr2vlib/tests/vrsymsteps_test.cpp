// Single steps of the arrowhead pass on hand-made candidates: the growth of a
// head along a chain of pieces stops when the involved list is full, and the
// rewriting of a fill list whose first item cannot hold the triangle.
#include <gtest/gtest.h>

#include <vector>

#include "cr2vlib/symstate.h"
#include "cr2vlib/tests/symbols.h"
#include "cr2vlib/vrraster.h"
#include "platform/heap.h"

namespace {

class HeadSteps : public symtest::Fixture {};

// A blob at (1000, 1000), a head piece to (1020, 1000), then `pieces` pieces
// of one pixel and no pixel count, each junction between them holding two.
struct Chain {
  symCandidate c;
  std::vector<vrRecord*> junctions;  // junctions[k]: far end of the k-th piece
  std::vector<vrRecord*> pieces;
};

Chain chain(int pieces) {
  Chain k{};
  vrRecord* blob = symtest::blobAt({1000, 1000}, 50);
  vrRecord* j = jtest::blob(1020, 1000);
  vrLine* head = symtest::lineFrom(blob, j, {1000, 1000}, {1020, 1000}, 10);
  k.junctions.push_back(j);
  k.pieces.push_back(head);
  for (int i = 0; i < pieces; ++i) {
    vrRecord* next = jtest::blob(1021 + i, 1000);
    vrLine* piece = symtest::lineFrom(j, next, {1020.0 + i, 1000}, {1021.0 + i, 1000}, 10);
    piece->pixelCount = 0;
    k.junctions.push_back(next);
    k.pieces.push_back(piece);
    j = next;
  }
  symCandidate& c = k.c;
  c.blob = vrAsJunction(blob);
  c.w = blob->width / 5;
  c.axis = head;
  c.thick = head;
  c.far = k.junctions[0];
  c.base = {995, 1000};
  c.tip = {1020, 1000};
  c.involved[0] = blob;
  c.involved[1] = head;
  c.count = 2;
  return k;
}

TEST_F(HeadSteps, GrowthAlongAChainEndsWhenTheInvolvedListIsFull) {
  Chain k = chain(15);
  symResetFit(symScratch);
  Extend_head_along_chain(k.c);
  ASSERT_EQ(k.c.count, SYM_MAX_INVOLVED);
  // Blob and head piece, then the first eight pieces of the chain.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(k.c.involved[i + 1], k.pieces[i]) << i;
  EXPECT_EQ(k.c.thick, k.pieces[8]);
  EXPECT_EQ(k.c.far, k.junctions[8]);
  EXPECT_EQ(k.c.tip.x, 1028);
  EXPECT_EQ(k.c.tip.y, 1000);
  // The far junction still has a piece outside the list: it is not taken in,
  // and a full list refuses it anyway.
  EXPECT_TRUE(symFarIntoList(k.c));
  EXPECT_EQ(k.c.count, SYM_MAX_INVOLVED);
}

TEST_F(HeadSteps, AShortChainIsFollowedToItsEnd) {
  Chain k = chain(3);
  symResetFit(symScratch);
  Extend_head_along_chain(k.c);
  EXPECT_EQ(k.c.count, 5);
  EXPECT_EQ(k.c.far, k.junctions[3]);
  EXPECT_EQ(k.c.tip.x, 1023);
  // The last junction holds one reference: it joins the list.
  EXPECT_TRUE(symFarIntoList(k.c));
  EXPECT_EQ(k.c.count, 6);
  EXPECT_EQ(k.c.involved[5], k.junctions[3]);
}

TEST_F(HeadSteps, AFullListRefusesTheFarJunction) {
  Chain k = chain(0);
  k.c.count = SYM_MAX_INVOLVED;
  EXPECT_FALSE(symFarIntoList(k.c));
}

// A blob whose first fill item is a small dot before the head polygon: the
// dot has no room for three points, so a new item replaces the list.
symCandidate dotFirst(double x) {
  using symtest::P;
  const P base{x, 1000};
  vrRecord* blob = symtest::blobAt({x + 10, 1000}, 50);
  symtest::addPolygon(blob, {{x, 991}, {x + 30, 1000}, {x, 1009}});
  symtest::addDot(blob, {x + 10, 1000}, 1);
  vrLine* line = symtest::lineFrom(jtest::blob(x - 100, 1000), blob, {x - 100, 1000}, base, 10);
  symCandidate c{};
  c.blob = vrAsJunction(blob);
  c.w = 10;
  c.axis = line;
  c.thin = line;
  c.base = {int32_t(x), 1000};
  c.tip = {int32_t(x) + 30, 1000};
  c.involved[0] = blob;
  c.count = 1;
  return c;
}

TEST_F(HeadSteps, AFirstItemTooSmallForTheTriangleIsReplaced) {
  symCandidate c = dotFirst(1000);
  ASSERT_EQ(c.blob->fills->kind, 768);
  ASSERT_EQ(Emit_arrowhead(c), 1);
  vrFillItem* item = c.blob->fills;
  EXPECT_EQ(item->kind, 512);
  ASSERT_EQ(item->count, 3);
  EXPECT_EQ(item->next, nullptr);
  const int16_t* p = vrFillPoints(item);
  EXPECT_EQ(p[4], 1030);
  EXPECT_EQ(p[5], 1000);
  EXPECT_EQ(p[6], -1);
}

TEST_F(HeadSteps, NoMemoryForTheNewItemLeavesTheFillList) {
  // The bands come from an arena block taken beforehand; the next heap
  // allocation is the new item's.
  VrRasterFree(VrRasterCreate(10, 10));
  symCandidate c = dotFirst(1000);
  vrFillItem* before = c.blob->fills;
  heapFailAt(1);
  EXPECT_EQ(Emit_arrowhead(c), 0);
  EXPECT_TRUE(heapFailureSeen());
  heapFailAt(0);
  EXPECT_EQ(c.blob->fills, before);
  EXPECT_EQ(symtest::fillCount(&*c.blob), 2);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "V_Create_fill_item() - out of memory");
}

}  // namespace
