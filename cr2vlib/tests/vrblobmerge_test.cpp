// Merging of adjacent blobs on hand-built records: duplicate owners dropped
// and purged from every piece that listed them (past the list's 1000 too),
// fat flat arcs collapsed by width over pixel count, looping pieces removed
// with their owners' ends moved to the neighbours, looping owners turned back
// into primitives, and the list's allocation failure reported.
#include "cr2vlib/vrblobmerge.h"

#include <gtest/gtest.h>

#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"

namespace {

using vrtest::blobAt;
using vrtest::linkBetween;
using vrtest::listLength;

class BlobMerging : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_End_selection();
    V_Set_root(nullptr);
    object = V_Create_object();
    V_Set_current_object(object);
  }
  // An owner from a to b (by their centres), listed in the pieces' slots.
  vrRecord* owner(vrRecord* a, vrRecord* b, std::vector<vrRecord*> pieces,
                  uint16_t type = VR_JOINED_LINE) {
    vrRecord* o = V_Create_record(type);
    vrLinkRecord* l = vrAsLink(o);
    l->startJunction = a;
    l->endJunction = b;
    V_Set_compact_ends(l, vrAsJunction(a)->centreX, vrAsJunction(a)->centreY,
                       vrAsJunction(b)->centreX, vrAsJunction(b)->centreY);
    V_Link_record(o);
    for (vrRecord* p : pieces) addOwner(p, o);
    return o;
  }
  static void addOwner(vrRecord* piece, vrRecord* o) {
    vrRecord** slots = vrAsLine(piece)->own.owners;
    int k = 0;
    while (slots[k] != nullptr) ++k;
    slots[k] = o;
  }
  static std::vector<vrRecord*> owners(vrRecord* piece) {
    std::vector<vrRecord*> all;
    for (vrRecord* o : vrAsLine(piece)->own.owners)
      if (o != nullptr) all.push_back(o);
    return all;
  }
  vrRecord* object = nullptr;
};

using Owners = std::vector<vrRecord*>;

TEST_F(BlobMerging, DuplicateOwnerOfAFlatArcGoesAndTheArcStays) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(10, 0);
  vrRecord* c = blobAt(40, 0);
  vrLine* f = linkBetween(a, b, VR_FLATARC, 4);
  f->width = 40;  // fat: would collapse if it kept two owners
  vrLine* g = linkBetween(b, c, VR_FLATARC, 4);
  owner(b, a, {f}, VR_JOINED_FLATARC);  // f alone, reversed
  vrRecord* longer = owner(a, c, {f, g}, VR_JOINED_FLATARC);
  Merge_adjacent_blobs();
  EXPECT_EQ(listLength(object, VR_JOINED_FLATARC), 1);
  EXPECT_EQ(listLength(object, VR_FLATARC), 2);
  EXPECT_EQ(owners(f), Owners{longer});
  EXPECT_EQ(listLength(object, VR_BLOB), 3);
}

struct FatRow {
  uint16_t width, pixels;
  bool collapsed;
};

class FatLinks : public BlobMerging, public ::testing::WithParamInterface<FatRow> {};

// Two owners meet on a short flat arc between blobs a and b, each going on to
// a blob of its own; a collapse leaves one blob where a and b were, holding
// every reference the two held, with the records pointing at it.
TEST_P(FatLinks, CollapseByWidthOverPixelCount) {
  vrRecord* a = blobAt(100, 100);
  vrRecord* b = blobAt(103, 100);
  vrRecord* left = blobAt(0, 100);
  vrRecord* right = blobAt(200, 100);
  vrLine* pl = linkBetween(left, a);
  vrLine* pr = linkBetween(b, right);
  vrLine* f = linkBetween(a, b, VR_FLATARC, GetParam().pixels);
  f->width = GetParam().width;
  owner(left, b, {pl, f});
  owner(a, right, {f, pr});
  Merge_adjacent_blobs();
  bool collapsed = GetParam().collapsed;
  EXPECT_EQ(listLength(object, VR_FLATARC), collapsed ? 0 : 1);
  EXPECT_EQ(listLength(object, VR_BLOB), collapsed ? 3 : 4);
  if (collapsed) {
    EXPECT_EQ(pl->endJunction, pr->startJunction);
    vrRecord* merged = pl->endJunction;
    EXPECT_EQ(V_Ref_count(merged), 2);
    EXPECT_TRUE(V_Junction_references_record(merged, pl));
    EXPECT_TRUE(V_Junction_references_record(merged, pr));
  } else {
    EXPECT_EQ(pl->endJunction, a);
    EXPECT_EQ(pr->startJunction, b);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, FatLinks,
                         ::testing::Values(FatRow{8, 4, true}, FatRow{7, 4, false},
                                           FatRow{8, 0, false}, FatRow{0, 0, false},
                                           FatRow{4, 2, true}, FatRow{1, 1, false},
                                           FatRow{4, 3, false}));

TEST_F(BlobMerging, LoopingPieceGoesAndItsOwnersTakeTheNeighboursEnds) {
  vrRecord* j = blobAt(50, 50);
  vrRecord* a = blobAt(0, 50);
  vrRecord* b = blobAt(100, 50);
  vrLine* in = linkBetween(a, j);
  vrLine* loop = linkBetween(j, j);
  vrLine* out = linkBetween(j, b);
  V_Set_compact_ends(out, 52, 50, 100, 50);  // the out piece leaves j at (52, 50)
  vrRecord* w = owner(j, b, {in, loop, out});
  Merge_adjacent_blobs();
  EXPECT_EQ(listLength(object, VR_LINE), 2);
  EXPECT_FALSE(V_Junction_references_record(j, loop));
  EXPECT_EQ(V_Ref_count(j), 2);
  EXPECT_EQ(vrAsLink(w)->ends.c.startX, 52);  // the last neighbour holding w decides
  EXPECT_EQ(vrAsLink(w)->startJunction, j);
}

// Many loops on one junction, which holds few references or so many that its
// neighbours' ends are read once for the whole pass: each owner takes the end
// of the last neighbour holding it, every loop leaves, and the references
// left keep their order.
class LoopsAtOneJunction : public BlobMerging, public ::testing::WithParamInterface<int> {};

TEST_P(LoopsAtOneJunction, EachOwnerTakesItsLastNeighboursEnd) {
  vrRecord* j = blobAt(500, 500);
  std::vector<vrRecord*> kept;
  for (int k = 0; k < GetParam(); ++k) kept.push_back(linkBetween(j, blobAt(k, 0)));
  std::vector<vrRecord*> owners;
  std::vector<vrLine*> loops;
  for (int k = 0; k < 5; ++k) {
    vrRecord* a = blobAt(0, 100 + k);
    vrRecord* b = blobAt(1000, 100 + k);
    vrLine* in = linkBetween(a, j);
    vrLine* loop = linkBetween(j, j);
    vrLine* first = linkBetween(j, b);
    vrLine* last = linkBetween(j, b);
    V_Set_compact_ends(first, 490, uint16_t(500 + k), 1000, uint16_t(100 + k));
    V_Set_compact_ends(last, 510, uint16_t(500 + k), 1000, uint16_t(100 + k));
    kept.insert(kept.end(), {in, first, last});
    loops.push_back(loop);
    owners.push_back(owner(j, b, {in, loop, first, last}));
  }
  Merge_adjacent_blobs();
  EXPECT_EQ(listLength(object, VR_LINE), int(kept.size()));
  std::vector<vrRecord*> refs;
  for (int i = 0; i < V_Ref_count(j); ++i) refs.push_back(V_Get_topo_ref(j, i));
  EXPECT_EQ(refs, kept);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(vrAsLink(owners[k])->ends.c.startX, 510) << k;
    EXPECT_EQ(vrAsLink(owners[k])->ends.c.startY, 500 + k) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(References, LoopsAtOneJunction, ::testing::Values(0, 100));

TEST_F(BlobMerging, LoopingOwnerNothingReferencesBecomesAPrimitive) {
  vrRecord* j = blobAt(50, 50);
  vrRecord* a = blobAt(0, 50);
  vrLine* in = linkBetween(a, j);
  vrRecord* arc = owner(j, j, {}, VR_JOINED_ARC);
  vrRecord* kept = owner(j, j, {in});
  Merge_adjacent_blobs();
  EXPECT_EQ(vrType(arc), VR_ARC);
  EXPECT_EQ(listLength(object, VR_ARC), 1);
  EXPECT_EQ(V_Ref_count(j), 3);
  EXPECT_EQ(V_Get_topo_ref(j, 1), arc);
  EXPECT_EQ(V_Get_topo_ref(j, 2), arc);
  EXPECT_EQ(vrType(kept), VR_JOINED_LINE);
}

// Each of n lines has an owner made of itself alone (a duplicate, dropped)
// and a second owner; a partner line also lists the duplicate. After the pass
// no partner names a dropped owner, within the list's room and beyond it.
TEST_F(BlobMerging, DroppedOwnersLeaveNoSlotBehind) {
  for (int n : {3, 1000, 1003}) {
    SCOPED_TRACE(n);
    TearDown();
    SetUp();
    vrRecord* far = blobAt(5000, 5000);
    std::vector<vrRecord*> partners;
    for (int k = 0; k < n; ++k) {
      vrRecord* a = blobAt(k, 0);
      vrRecord* b = blobAt(k, 10);
      vrLine* l = linkBetween(a, b);
      vrLine* partner = linkBetween(b, far);
      owner(a, b, {l, partner});
      owner(a, far, {l});
      partners.push_back(partner);
    }
    Merge_adjacent_blobs();
    EXPECT_EQ(listLength(object, VR_JOINED_LINE), n);
    for (vrRecord* p : partners) ASSERT_EQ(owners(p), Owners{});
  }
}

TEST_F(BlobMerging, ListOutOfMemoryIsReportedAndChangesNothing) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(10, 0);
  vrLine* f = linkBetween(a, b, VR_FLATARC, 4);
  owner(a, b, {f}, VR_JOINED_FLATARC);
  owner(b, blobAt(20, 0), {f}, VR_JOINED_FLATARC);
  uint64_t bytes = ogmmHeapBytes();
  {
    vrtest::RecordReports recording;
    heapFailAt(1);
    Merge_adjacent_blobs();
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
  }
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].level, VR_LEVEL_FATAL);
  EXPECT_EQ(vrtest::reports()[0].message, "Merge_adjacent_blobs - Insufficient memory");
  EXPECT_EQ(owners(f).size(), 2u);
  EXPECT_EQ(ogmmHeapBytes(), bytes);
  heapFailAt(1);
  EXPECT_EQ(vrRunGuarded([] { Merge_adjacent_blobs(); }), VR_ERR_NOMEM);
  heapFailAt(0);
  EXPECT_NE(log().find("Merge_adjacent_blobs - Insufficient memory"), std::string::npos);
  EXPECT_EQ(ogmmHeapBytes(), bytes);
}

}  // namespace
