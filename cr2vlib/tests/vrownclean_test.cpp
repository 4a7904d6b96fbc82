// Owner clean-up on hand-built pieces along the x axis: a piece shared by two
// owners that meet on it is split at its middle, an owner made of another
// owner's pieces is deleted, overlaps are divided at the best junction or
// inside a long piece, closed pieces are dropped; walks are bounded and a
// split that runs out of memory leaves everything as it was.
#include "cr2vlib/vrownclean.h"

#include <gtest/gtest.h>

#include <vector>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"

namespace {

class OwnerCleanup : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_End_selection();
    V_Set_root(nullptr);
    object = V_Create_object();
    V_Set_current_object(object);
  }
  vrRecord* junction(int32_t x, uint16_t type = VR_NODE) {
    vrRecord* j = V_Create_record(type);
    vrAsJunction(j)->centreX = x;
    j->width = 10;
    V_Link_record(j);
    return j;
  }
  void refer(vrRecord* j, vrRecord* r) {
    if (vrType(j) == VR_BLOB) {
      V_Add_topo_ref(j, r);
      return;
    }
    vrJunction* n = vrAsJunction(j);
    n->refs[n->refs[0] == nullptr ? 0 : 1] = r;
  }
  void setLine(vrRecord* r, vrRecord* a, vrRecord* b) {
    vrLine* l = vrAsLine(r);
    int32_t xa = vrAsJunction(a)->centreX, xb = vrAsJunction(b)->centreX;
    l->startJunction = a;
    l->endJunction = b;
    l->ends.c = {uint16_t(xa), 0, uint16_t(xb), 0};
    l->centreX = (xa + xb) / 2;
    Unit_direction_vector(xb - xa, 0, &l->shape.d.dirX, &l->shape.d.dirY);
  }
  // A straight piece from a to b with the given point count, referenced by both.
  vrRecord* piece(vrRecord* a, vrRecord* b, uint16_t points, std::vector<vrRecord*> owners) {
    vrRecord* r = V_Create_record(VR_LINE);
    setLine(r, a, b);
    r->width = 10;
    r->pixelCount = points;
    for (size_t k = 0; k < owners.size(); ++k) vrAsLine(r)->own.owners[k] = owners[k];
    V_Link_record(r);
    refer(a, r);
    refer(b, r);
    return r;
  }
  vrRecord* owner(vrRecord* a, vrRecord* b, uint16_t points, uint16_t type = VR_JOINED_LINE) {
    vrRecord* r = V_Create_record(type);
    setLine(r, a, b);
    r->pixelCount = points;
    V_Link_record(r);
    return r;
  }
  // The second owner runs n[0]..n[4], the first n[1]..n[5]; they share the
  // three pieces n[1]..n[4], each of 5 points.
  struct Overlap {
    vrRecord *first, *second, *shared[3];
  };
  Overlap overlap(vrRecord* const (&n)[6]) {
    Overlap o;
    o.second = owner(n[0], n[4], 20);
    o.first = owner(n[1], n[5], 20);
    piece(n[0], n[1], 5, {o.second});
    for (int k = 0; k < 3; ++k) o.shared[k] = piece(n[k + 1], n[k + 2], 5, {o.first, o.second});
    piece(n[4], n[5], 5, {o.first});
    return o;
  }
  static std::vector<vrRecord*> owners(vrRecord* piece) {
    std::vector<vrRecord*> all;
    for (vrRecord* o : vrAsLine(piece)->own.owners)
      if (o != nullptr) all.push_back(o);
    return all;
  }
  static int32_t x(vrRecord* j) { return vrAsJunction(j)->centreX; }
  vrRecord* object = nullptr;
};

using Owners = std::vector<vrRecord*>;

TEST_F(OwnerCleanup, SharedPieceIsSplitAtItsMiddle) {
  vrRecord* a = junction(0, VR_BLOB);
  vrRecord* b = junction(100);
  vrRecord* c = junction(200);
  vrRecord* d = junction(300, VR_BLOB);
  vrRecord* line = owner(a, c, 10);
  vrRecord* arc = owner(b, d, 10, VR_JOINED_ARC);
  piece(a, b, 5, {line});
  vrRecord* p = piece(b, c, 5, {line, arc});
  piece(c, d, 5, {arc});
  Clean_joined_records();

  vrRecord* n = vrAsLink(p)->endJunction;
  ASSERT_EQ(vrType(n), VR_NODE);
  EXPECT_EQ(x(n), 150);
  vrRecord* copy = vrAsJunction(n)->refs[1];
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(vrAsJunction(n)->refs[0], p);
  EXPECT_EQ(vrAsLink(copy)->startJunction, n);
  EXPECT_EQ(vrAsLink(copy)->endJunction, c);
  EXPECT_EQ(vrAsLink(copy)->ends.c.startX, 150);
  EXPECT_EQ(vrAsLink(p)->ends.c.endX, 150);
  EXPECT_EQ(vrAsJunction(c)->refs[0], copy);  // c held p first
  EXPECT_EQ(owners(p), Owners{line});
  EXPECT_EQ(owners(copy), Owners{arc});
  EXPECT_EQ(vrAsLink(line)->endJunction, n);
  EXPECT_EQ(vrAsLink(line)->ends.c.endX, 150);
  EXPECT_EQ(vrAsLink(arc)->startJunction, n);
  EXPECT_EQ(vrAsLink(arc)->ends.c.startX, 150);
}

TEST_F(OwnerCleanup, SharedPieceOfAJoinedCircleStays) {
  vrRecord* a = junction(0, VR_BLOB);
  vrRecord* b = junction(100);
  vrRecord* c = junction(200);
  vrRecord* d = junction(300, VR_BLOB);
  vrRecord* line = owner(a, c, 10);
  vrRecord* circle = owner(b, d, 10, VR_JOINED_CIRCLE);
  vrRecord* p = piece(b, c, 5, {line, circle});
  EXPECT_EQ(Split_shared_piece(p, line, circle), 0);
  EXPECT_EQ(vrAsLink(p)->endJunction, c);
}

// A half circle's end points have their middle at its centre: the split goes
// a quarter turn along the arc from its start instead, (200, 100) -> (150, 50).
TEST_F(OwnerCleanup, HalfCircleIsSplitOnTheArc) {
  vrRecord* b = junction(200);
  vrRecord* c = junction(100);
  vrRecord* line = owner(junction(0, VR_BLOB), c, 10);
  vrRecord* other = owner(b, junction(300, VR_BLOB), 10, VR_JOINED_ARC);
  vrRecord* p = V_Create_record(VR_ARC);
  vrLine* arc = vrAsLine(p);
  arc->startJunction = b;
  arc->endJunction = c;
  arc->ends.c = {200, 100, 100, 100};
  arc->centreX = 150;
  arc->centreY = 100;
  arc->shape.radius = 50;
  arc->own.owners[0] = line;
  arc->own.owners[1] = other;
  V_Link_record(p);
  refer(b, p);
  refer(c, p);
  ASSERT_EQ(Split_shared_piece(p, line, other), 1);
  EXPECT_EQ(arc->ends.c.endX, 150);
  EXPECT_EQ(arc->ends.c.endY, 50);
  EXPECT_EQ(vrAsLink(line)->ends.c.endY, 50);
  EXPECT_EQ(vrAsLink(other)->ends.c.startY, 50);
}

struct ContainedRow {
  const char* what;
  uint16_t innerPoints;
  bool deleted;
};

class ContainedOwners : public OwnerCleanup,
                        public ::testing::WithParamInterface<ContainedRow> {};

TEST_P(ContainedOwners, InnerOwnerGoesWhenItsPiecesAddUp) {
  vrRecord* j[5];
  for (int k = 0; k < 5; ++k) j[k] = junction(100 * k, k == 0 || k == 4 ? VR_BLOB : VR_NODE);
  vrRecord* outer = owner(j[0], j[4], 20);
  vrRecord* inner = owner(j[1], j[3], GetParam().innerPoints);
  vrRecord* p1 = piece(j[0], j[1], 5, {outer});
  vrRecord* p2 = piece(j[1], j[2], 5, {outer, inner});
  vrRecord* p3 = piece(j[2], j[3], 5, {inner, outer});
  vrRecord* p4 = piece(j[3], j[4], 5, {outer});
  Clean_joined_records();
  EXPECT_EQ(vrtest::listLength(object, VR_JOINED_LINE), GetParam().deleted ? 1 : 2);
  Owners both = {outer, inner};
  EXPECT_EQ(owners(p2), GetParam().deleted ? Owners{outer} : both);
  EXPECT_EQ(owners(p3), GetParam().deleted ? Owners{outer} : Owners({inner, outer}));
  EXPECT_EQ(owners(p1), Owners{outer});
  EXPECT_EQ(owners(p4), Owners{outer});
}

INSTANTIATE_TEST_SUITE_P(Counts, ContainedOwners,
                         ::testing::Values(ContainedRow{"counts agree", 10, true},
                                           ContainedRow{"one point more", 11, false}),
                         [](const auto& p) { return p.param.deleted ? "Agree" : "Differ"; });

// An inner owner is followed over at most 20 pieces: one of 21 stays even
// though its pieces add up.
TEST_F(OwnerCleanup, ContainedWalkStopsAtTwentyPieces) {
  for (int inside : {20, 21}) {
    SCOPED_TRACE(inside);
    TearDown();
    SetUp();
    std::vector<vrRecord*> n;
    for (int k = 0; k < inside + 3; ++k)
      n.push_back(junction(10 * k, k == 0 || k == inside + 2 ? VR_BLOB : VR_NODE));
    vrRecord* outer = owner(n[0], n[inside + 2], uint16_t(5 * (inside + 2)));
    vrRecord* inner = owner(n[1], n[inside + 1], uint16_t(5 * inside));
    piece(n[0], n[1], 5, {outer});
    for (int k = 1; k <= inside; ++k) piece(n[k], n[k + 1], 5, {outer, inner});
    vrRecord* last = piece(n[inside + 1], n[inside + 2], 5, {outer});
    EXPECT_EQ(Remove_contained_joined(last, outer, inner), inside == 20 ? 1 : 0);
    EXPECT_EQ(vrtest::listLength(object, VR_JOINED_LINE), inside == 20 ? 1 : 2);
  }
}

struct OverlapRow {
  const char* name;
  int junctionAt;  // inner node 1 or 2 of the overlap has a third piece
  int cut;         // pieces 0..cut lose the first owner
};

class OverlapAtJunction : public OwnerCleanup,
                          public ::testing::WithParamInterface<OverlapRow> {};

// The second owner runs A..E, the first B..F; they share the three pieces
// B..E, each of 5 points.
TEST_P(OverlapAtJunction, BothOwnersAreCutBackToTheJunction) {
  const OverlapRow& row = GetParam();
  vrRecord* n[6];
  for (int k = 0; k < 6; ++k) {
    bool blob = k == 0 || k == 5 || k == 1 + row.junctionAt;
    n[k] = junction(100 * k, blob ? VR_BLOB : VR_NODE);
  }
  const auto [j1, j2, shared] = overlap(n);
  vrRecord* spur = V_Create_record(VR_LINE);
  setLine(spur, n[1 + row.junctionAt], n[1 + row.junctionAt]);
  V_Link_record(spur);
  V_Add_topo_ref(n[1 + row.junctionAt], spur);
  Clean_joined_records();

  vrRecord* cutAt = n[2 + row.cut];
  EXPECT_EQ(vrAsLink(j1)->startJunction, cutAt);
  EXPECT_EQ(vrAsLink(j2)->endJunction, cutAt);
  EXPECT_EQ(vrAsLink(j1)->ends.c.startX, x(cutAt));
  EXPECT_EQ(vrAsLink(j2)->ends.c.endX, x(cutAt));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(owners(shared[k]), k <= row.cut ? Owners{j2} : Owners{j1}) << k;
}

INSTANTIATE_TEST_SUITE_P(Junctions, OverlapAtJunction,
                         ::testing::Values(OverlapRow{"AfterFirst", 1, 0},
                                           OverlapRow{"AfterSecond", 2, 1}),
                         [](const auto& p) { return p.param.name; });

// The contained and the overlapping owners again, with every inner junction a
// blob that many other pieces meet (so that the clean-up counts the owners
// passing it once per junction, and again after a piece there loses one):
// the same owners go and the same pieces change hands as with bare nodes.
class BusyJunctions : public OwnerCleanup, public ::testing::WithParamInterface<int> {
 protected:
  vrRecord* busy(int32_t x) {
    vrRecord* j = junction(x, GetParam() > 0 ? VR_BLOB : VR_NODE);
    if (far_ == nullptr) far_ = junction(9000, VR_BLOB);
    for (int k = 0; k < GetParam(); ++k) piece(j, far_, 1, {});
    return j;
  }
  vrRecord* far_ = nullptr;
};

TEST_P(BusyJunctions, ContainedOwnerGoesOnlyWhenItsPiecesAddUp) {
  for (uint16_t innerPoints : {10, 11}) {
    SCOPED_TRACE(innerPoints);
    TearDown();
    SetUp();
    far_ = nullptr;
    vrRecord* j[5] = {junction(0, VR_BLOB), busy(100), busy(200), busy(300),
                      junction(400, VR_BLOB)};
    vrRecord* outer = owner(j[0], j[4], 20);
    vrRecord* inner = owner(j[1], j[3], innerPoints);
    piece(j[0], j[1], 5, {outer});
    vrRecord* p2 = piece(j[1], j[2], 5, {outer, inner});
    vrRecord* p3 = piece(j[2], j[3], 5, {inner, outer});
    piece(j[3], j[4], 5, {outer});
    Clean_joined_records();
    const bool deleted = innerPoints == 10;
    EXPECT_EQ(vrtest::listLength(object, VR_JOINED_LINE), deleted ? 1 : 2);
    EXPECT_EQ(owners(p2), deleted ? Owners{outer} : Owners({outer, inner}));
    EXPECT_EQ(owners(p3), deleted ? Owners{outer} : Owners({inner, outer}));
  }
}

TEST_P(BusyJunctions, OverlapIsCutBackAtItsMiddleJunction) {
  vrRecord* n[6] = {junction(0, VR_BLOB), busy(100), busy(200), busy(300), busy(400),
                    junction(500, VR_BLOB)};
  const auto [j1, j2, shared] = overlap(n);
  Clean_joined_records();
  // Without other pieces n[2] and n[3] are bare nodes and the cut falls in
  // the middle, at n[2] (first of the two best); with them every inner node
  // is a junction and the same middle wins.
  EXPECT_EQ(vrAsLink(j1)->startJunction, n[2]);
  EXPECT_EQ(vrAsLink(j2)->endJunction, n[2]);
  EXPECT_EQ(owners(shared[0]), Owners{j2});
  EXPECT_EQ(owners(shared[1]), Owners{j1});
  EXPECT_EQ(owners(shared[2]), Owners{j1});
}

INSTANTIATE_TEST_SUITE_P(OtherPieces, BusyJunctions, ::testing::Values(0, 70));

// Short, long (reversed), short: no node lies in the middle half, so the long
// piece is cut at the foot of the middle of the two inner ends (255, 0), and
// both halves are turned to run with their owners.
TEST_F(OwnerCleanup, OverlapIsDividedInsideALongPiece) {
  vrRecord* a = junction(0, VR_BLOB);
  vrRecord* b = junction(100);
  vrRecord* c = junction(110);
  vrRecord* d = junction(400);
  vrRecord* e = junction(410);
  vrRecord* f = junction(500, VR_BLOB);
  vrRecord* j2 = owner(a, e, 50);
  vrRecord* j1 = owner(b, f, 50);
  piece(a, b, 5, {j2});
  vrRecord* shortA = piece(b, c, 5, {j1, j2});
  vrRecord* longB = piece(d, c, 30, {j1, j2});
  vrRecord* shortC = piece(d, e, 5, {j1, j2});
  piece(e, f, 5, {j1});
  Clean_joined_records();

  vrRecord* n = vrAsLink(j1)->startJunction;
  ASSERT_EQ(vrType(n), VR_NODE);
  EXPECT_EQ(x(n), 255);
  EXPECT_EQ(vrAsLink(j2)->endJunction, n);
  EXPECT_EQ(vrAsLink(j1)->ends.c.startX, 255);
  EXPECT_EQ(vrAsLink(j2)->ends.c.endX, 255);
  vrRecord* copy = vrAsJunction(n)->refs[1];
  EXPECT_EQ(vrAsJunction(n)->refs[0], longB);
  // The near half C..N stays with the second owner and now runs C -> N.
  EXPECT_EQ(vrAsLink(longB)->startJunction, c);
  EXPECT_EQ(vrAsLink(longB)->endJunction, n);
  EXPECT_EQ(owners(longB), Owners{j2});
  EXPECT_EQ(vrAsLink(copy)->startJunction, n);
  EXPECT_EQ(vrAsLink(copy)->endJunction, d);
  EXPECT_EQ(vrAsLink(copy)->ends.c.endX, 400);
  EXPECT_EQ(owners(copy), Owners{j1});
  EXPECT_EQ(vrAsJunction(d)->refs[0], copy);
  EXPECT_EQ(owners(shortA), Owners{j2});
  EXPECT_EQ(owners(shortC), Owners{j1});
}

// 21 shared pieces are past the walk's bound: nothing changes.
TEST_F(OwnerCleanup, OverlapWalkStopsAtTwentyPieces) {
  for (int shared : {20, 21}) {
    SCOPED_TRACE(shared);
    std::vector<vrRecord*> n;
    for (int k = 0; k < shared + 3; ++k)
      n.push_back(junction(10 * k, k == 0 || k == shared + 2 ? VR_BLOB : VR_NODE));
    vrRecord* j2 = owner(n[0], n[shared + 1], 5);
    vrRecord* j1 = owner(n[1], n[shared + 2], 5);
    piece(n[0], n[1], 5, {j2});
    for (int k = 1; k <= shared; ++k) piece(n[k], n[k + 1], 5, {j1, j2});
    vrRecord* last = piece(n[shared + 1], n[shared + 2], 5, {j1});
    vrRecord* p = vrAsJunction(n[1])->refs[1];
    EXPECT_EQ(Split_overlap(p, j1, j2), shared == 20 ? 1 : 0);
    EXPECT_EQ(owners(last), Owners{j1});
    EXPECT_EQ(vrAsLink(j1)->startJunction == n[1], shared == 21);
  }
}

TEST_F(OwnerCleanup, ClosedPieceGoesUnlessAnOwnerStartsThere) {
  vrRecord* a = junction(0, VR_BLOB);
  vrRecord* b = junction(100, VR_BLOB);
  vrRecord* elsewhere = owner(b, a, 5);
  vrRecord* here = owner(a, b, 5);
  piece(a, a, 5, {elsewhere});
  vrRecord* loopKept = piece(a, a, 5, {elsewhere, here});
  Clean_joined_records();
  EXPECT_EQ(vrtest::listLength(object, VR_LINE), 1);
  EXPECT_EQ(V_Ref_count(a), 2);
  EXPECT_EQ(V_Get_topo_ref(a, 0), loopKept);
  EXPECT_EQ(V_Get_topo_ref(a, 1), loopKept);
}

// Every allocation of a split failed in turn, with a handler that returns and
// with the default one that throws: nothing changes and no object-memory byte
// stays taken.
TEST_F(OwnerCleanup, FailedSplitChangesNothing) {
  auto build = [&](vrRecord*& p, vrRecord*& line, vrRecord*& arc) {
    vrRecord* a = junction(0, VR_BLOB);
    vrRecord* b = junction(100);
    vrRecord* c = junction(200);
    vrRecord* d = junction(300, VR_BLOB);
    line = owner(a, c, 10);
    arc = owner(b, d, 10, VR_JOINED_ARC);
    piece(a, b, 5, {line});
    p = piece(b, c, 5, {line, arc});
    vrAsLine(p)->regres = V_Create_regres();
    piece(c, d, 5, {arc});
  };
  vrRecord *p, *line, *arc;
  build(p, line, arc);
  heapFailAt(0);
  long before = heapAllocationCount();
  ASSERT_EQ(Split_shared_piece(p, line, arc), 1);
  long needed = heapAllocationCount() - before;
  ASSERT_EQ(needed, 3);  // accumulator, copy, node
  for (bool throwing : {false, true}) {
    for (long k = 1; k <= needed; ++k) {
      SCOPED_TRACE(testing::Message() << "allocation " << k << (throwing ? " throwing" : ""));
      build(p, line, arc);
      uint64_t bytes = ogmmHeapBytes();
      int result = -1;
      {
        vrtest::RecordReports recording;
        if (throwing) vrSetErrorHandler(recording.previous);
        heapFailAt(k);
        int status = vrRunGuarded([&] { result = Split_shared_piece(p, line, arc); });
        EXPECT_TRUE(heapFailureSeen());
        heapFailAt(0);
        EXPECT_EQ(status, throwing ? VR_ERR_NOMEM : 0);
      }
      if (!throwing) {
        EXPECT_EQ(result, 0);
      }
      EXPECT_EQ(ogmmHeapBytes(), bytes);
      EXPECT_EQ(owners(p), Owners({line, arc}));
      EXPECT_EQ(vrAsLink(line)->endJunction, vrAsLink(p)->endJunction);
      EXPECT_EQ(vrAsLink(arc)->startJunction, vrAsLink(p)->startJunction);
    }
  }
}

}  // namespace

namespace {

struct OrientRow {
  const char* what;
  uint16_t ownerType;
  vrCompactEnds owner;
  int32_t centreX, centreY;
  vrCompactEnds piece;
  bool swapped;
};

// A joined line turns a piece that runs against it along its dominant axis
// (y on a tie); other owners keep a piece whose start-to-end line has their
// centre on its positive side.
const OrientRow kOrient[] = {
    {"with a joined line along x", VR_JOINED_LINE, {0, 0, 100, 10}, 0, 0, {10, 50, 40, 0}, false},
    {"against a joined line along x", VR_JOINED_LINE, {0, 0, 100, 10}, 0, 0, {40, 0, 10, 50},
     true},
    {"level on the dominant axis", VR_JOINED_LINE, {0, 0, 100, 10}, 0, 0, {40, 0, 40, 90}, false},
    {"tie takes the y axis", VR_JOINED_LINE, {0, 100, 50, 50}, 0, 0, {0, 0, 10, 10}, true},
    {"centre on the positive side", VR_JOINED_FLATARC, {0, 0, 100, 0}, 50, -50, {0, 0, 100, 0},
     false},
    {"centre on the negative side", VR_JOINED_ARC, {0, 0, 100, 0}, 50, 50, {0, 0, 100, 0}, true},
};

TEST(OrientLike, PiecesRunWithTheirOwner) {
  for (const OrientRow& row : kOrient) {
    SCOPED_TRACE(row.what);
    vrLine owner{}, piece{};
    owner.flags = uint16_t(row.ownerType << 12);
    owner.ends.c = row.owner;
    owner.centreX = row.centreX;
    owner.centreY = row.centreY;
    piece.flags = uint16_t(VR_LINE << 12);
    piece.ends.c = row.piece;
    piece.startJunction = &owner;  // any record stands in for the start junction
    Orient_like(&piece, &owner, row.piece.endX, row.piece.endY);
    EXPECT_EQ(piece.ends.c.startX, row.swapped ? row.piece.endX : row.piece.startX);
    EXPECT_EQ(piece.ends.c.startY, row.swapped ? row.piece.endY : row.piece.startY);
    EXPECT_EQ(piece.startJunction == nullptr, row.swapped);
  }
}

}  // namespace
