// Vector databases: building, delivery selection, the short-link and
// end-of-desegmentation passes, release, and memory failures at every step.
#include "cr2vlib/vrdbase.h"

#include <gtest/gtest.h>

#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"

namespace {

using vrtest::blobAt;
using vrtest::linkBetween;
using vrtest::listLength;

// Tests here start from one database whose single object is also the current object, so records
// made by blobAt and linkBetween land in that object's lists until a test makes another object
// current. SetUp also ends any selection still open from before.
class Database : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_End_selection();
    db = vrCreateVrDatabaseHandle();
    object = V_Create_record(VR_OBJECT);
    vrAddVrObject(object, db);
    V_Set_root(db->objects);
    V_Set_current_object(object);
  }
  vrDatabase* db = nullptr;
  vrRecord* object = nullptr;
};

TEST_F(Database, HandleIsZeroedAndBoundsAreChecked) {
  vrDatabase* fresh = vrCreateVrDatabaseHandle();
  EXPECT_EQ(fresh->objects, nullptr);
  EXPECT_EQ(fresh->junctionsDone, 0u);
  // Bounds have to fit in signed 16 bits: 32767 is taken, 40000 is refused with 0. The refused
  // call leaves the earlier bounds standing, which is why x0 is still -5 and x1 still 32767 below.
  EXPECT_EQ(vrSetDatabaseBounds(fresh, -5, 0, 32767, 100), 1);
  EXPECT_EQ(vrSetDatabaseBounds(fresh, 0, 0, 40000, 100), 0);
  EXPECT_EQ(fresh->x0, -5);
  EXPECT_EQ(fresh->x1, 32767);
  EXPECT_NE(log().find("vrSetDatabaseBounds() - bounds beyond 16 bits"), std::string::npos);
  vrFreeVrDatabase(fresh);
}

TEST_F(Database, DeliverySkipsMergedRecords) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(5, 5);
  vrLine* kept = linkBetween(a, b);
  vrLine* merged = linkBetween(a, b);
  merged->flags |= VR_FLAG_MERGED;
  vrRecord* second = V_Create_record(VR_OBJECT);
  vrAddVrObject(second, db);
  V_Set_current_object(second);
  vrLine* joined = linkBetween(a, b, VR_JOINED_LINE);
  std::vector<vrRecord*> got;
  vrSelectRecords(db, 34);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) got.push_back(r);
  vrEndSelection();
  // The order counts too: kept comes before joined, although the object holding joined was added
  // last. The line with VR_FLAG_MERGED is passed over.
  std::vector<vrRecord*> want{kept, joined};
  EXPECT_EQ(got, want);
}

TEST_F(Database, ObjectsEmptyAndRemoved) {
  EXPECT_EQ(vrVrObjectEmpty(object), 1);
  blobAt(1, 1);
  EXPECT_EQ(vrVrObjectEmpty(object), 0);
  vrtest::RecordReports rec;
  // A null object counts as empty. The call leaves a warning in the log, but nothing reaches the
  // recorded reports.
  EXPECT_EQ(vrVrObjectEmpty(nullptr), 1);
  EXPECT_TRUE(vrtest::reports().empty());
  EXPECT_NE(log().find("in cr2vlib/source/vrdbutil, line 179 (warning level)\n"
                       "     vrVrObjectEmpty\n"),
            std::string::npos);
  vrRecord* empty = V_Create_record(VR_OBJECT);
  vrAddVrObject(empty, db);
  // vrAddVrObject puts a new object at the head, so the first object is the empty one just added.
  // Removing it must also clear prev in the object that moves up.
  vrRemoveFirstObject(db);
  EXPECT_EQ(db->objects, object);
  EXPECT_EQ(object->prev, nullptr);
}

TEST_F(Database, ShortLoopAtABlobGoesIntoIt) {
  vrRecord* j = blobAt(3, 3);
  vrRecord* k = blobAt(9, 9);
  // The limit lies between these two loops: 10 is absorbed by its blob, 11 stays. The absorbed
  // loop adds 10 * 12 = 120 pixels to the blob's one.
  vrLine* ten = linkBetween(j, j, VR_FLATARC, 10);
  ten->width = 12;
  vrLine* eleven = linkBetween(k, k, VR_FLATARC, 11);
  vrMergeShortLinks(db);
  EXPECT_EQ(listLength(object, VR_FLATARC), 1);
  EXPECT_EQ(vrAsObject(object)->lists[VR_FLATARC], eleven);
  EXPECT_EQ(j->pixelCount, 1 + 120);
  // A loop is referenced twice by its blob, and both references have to go with it.
  EXPECT_EQ(vrAsJunction(j)->refCount, 0);
  EXPECT_EQ(V_Get_current_object(), object);
}

TEST_F(Database, TwoShortArcsBetweenBlobsMergeThem) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(6, 0);
  vrRecord* c = blobAt(20, 0);
  linkBetween(b, a, VR_FLATARC, 9);
  linkBetween(a, b, VR_FLATARC, 7);  // the head of the list: selected first
  vrLine* onward = linkBetween(b, c);
  vrRecord* previous = V_Create_record(VR_OBJECT);
  // Another object is made current first, so the test shows that the pass works on the database's
  // objects and then puts the caller's current object back.
  V_Set_current_object(previous);
  vrMergeShortLinks(db);
  EXPECT_EQ(V_Get_current_object(), previous);
  EXPECT_EQ(listLength(object, VR_FLATARC), 0);
  EXPECT_EQ(listLength(object, VR_BLOB), 2);
  // The arc selected first runs from a to b, so a survives and b's other line is moved over to it.
  EXPECT_EQ(onward->startJunction, a);
  EXPECT_EQ(vrAsJunction(a)->refCount, 1);
  // Both blobs give their single pixel and the arcs give 7 * 10 and 9 * 10, 162 in all. The centre
  // ends halfway between 0 and 6.
  EXPECT_EQ(a->pixelCount, 1 + 70 + 90 + 1);
  EXPECT_EQ(vrAsJunction(a)->centreX, 3);
}

TEST_F(Database, CrowdedBlobKeepsItsShortArcs) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(6, 0);
  vrRecord* far = blobAt(50, 50);
  // These 48 lines and the two arcs bring a to 50 references. At that count the pass leaves both
  // arcs alone, though a pair this short is merged between less crowded blobs.
  for (int i = 0; i < 48; ++i) linkBetween(a, far);
  linkBetween(a, b, VR_FLATARC, 7);
  linkBetween(a, b, VR_FLATARC, 9);
  EXPECT_EQ(vrAsJunction(a)->refCount, 50);
  vrMergeShortLinks(db);
  EXPECT_EQ(listLength(object, VR_FLATARC), 2);
}

TEST_F(Database, OneObjectAloneLeavesItsNeighbours) {
  vrRecord* other = V_Create_record(VR_OBJECT);
  vrAddVrObject(other, db);
  vrRecord* j = blobAt(3, 3);
  linkBetween(j, j, VR_FLATARC, 4);
  V_Set_current_object(other);
  vrRecord* k = blobAt(3, 3);
  linkBetween(k, k, VR_FLATARC, 4);
  // Both objects hold the same short loop, so the loop left in the other one proves that the pass
  // kept to its argument. The object list must come out in the same order as before.
  vrMergeShortLinksObject(object);
  EXPECT_EQ(listLength(object, VR_FLATARC), 0);
  EXPECT_EQ(listLength(other, VR_FLATARC), 1);
  EXPECT_EQ(db->objects, other);
  EXPECT_EQ(other->next, object);
  V_Set_current_object(object);
  V_Delete_record(vrAsObject(object)->lists[VR_BLOB]);  // holders put back
  EXPECT_EQ(listLength(object, VR_BLOB), 0);
}

TEST_F(Database, FinishDesegLeavesOneLineForAJoinedChain) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* n1 = blobAt(5, 0, VR_NODE);
  vrRecord* n2 = blobAt(10, 0, VR_NODE);
  vrRecord* b = blobAt(15, 0);
  vrRecord* far = blobAt(15, 9);
  // Linked first, this line takes slot 0 of b. The last piece gets slot 1, which is the slot where
  // the joined line is expected afterwards.
  linkBetween(b, far);
  vrLine* pieces[] = {linkBetween(a, n1), linkBetween(n1, n2), linkBetween(n2, b)};
  vrLine* joined = vrAsLine(V_Create_record(VR_JOINED_LINE));
  joined->startJunction = a;
  joined->endJunction = b;
  V_Set_compact_ends(joined, 0, 0, 15, 0);
  // Low flag bits are set on purpose, to show that the pass clears the lower twelve when it turns
  // the record into a plain line.
  joined->flags |= 0x0021;
  V_Link_record(joined);
  for (vrLine* p : pieces) {
    // The first owner slot together with the merged flag ties each piece to the line that replaces
    // it.
    p->own.owners[0] = joined;
    p->flags |= VR_FLAG_MERGED;
  }
  vrFinishDeseg(db);
  EXPECT_EQ(listLength(object, VR_JOINED_LINE), 0);
  // Two lines remain: the joined one, retyped and at the head of the list, and the line from b to
  // far. The three pieces and both nodes between them are gone.
  ASSERT_EQ(listLength(object, VR_LINE), 2);
  EXPECT_EQ(vrAsObject(object)->lists[VR_LINE], joined);
  EXPECT_EQ(vrType(joined), VR_LINE);
  EXPECT_EQ(joined->flags & 0x0FFF, 0);
  EXPECT_EQ(listLength(object, VR_NODE), 0);
  EXPECT_EQ(V_Get_topo_ref(a, 0), joined);
  EXPECT_EQ(V_Get_topo_ref(b, 1), joined);
  EXPECT_EQ(vrAsJunction(a)->refCount, 1);
}

TEST_F(Database, FinishDesegNeedsLineArcOrCircleOwners) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(5, 0);
  vrLine* piece = linkBetween(a, b, VR_FLATARC);
  vrRecord* owner = V_Create_record(VR_JOINED_FLATARC);
  V_Link_record(owner);
  // The set-up matches the chain test, but the owner is a joined flat arc. Such an owner keeps its
  // type and its piece stays in the list, merged flag or not.
  piece->own.owners[0] = owner;
  piece->flags |= VR_FLAG_MERGED;
  vrFinishDeseg(db);
  EXPECT_EQ(vrType(owner), VR_JOINED_FLATARC);
  EXPECT_EQ(listLength(object, VR_FLATARC), 1);
}

TEST_F(Database, PairsReleaseBothMembers) {
  auto* pair = static_cast<vrDatabasePair*>(ogmmHeapCalloc(1, sizeof(vrDatabasePair)));
  pair->large = db;
  pair->small = vrCreateVrDatabaseHandle();
  blobAt(1, 1);
  linkBetween(blobAt(0, 0), blobAt(3, 3));
  uint64_t before = ogmmHeapBytes();
  vrFreeVrDatabasePair(pair);
  EXPECT_LT(ogmmHeapBytes(), before);
  // Releasing the pair must also empty the root and the current object, which would otherwise
  // still point at freed records.
  EXPECT_EQ(V_Get_root()->next, nullptr);
  EXPECT_EQ(V_Get_current_object(), nullptr);
  // Only small is filled in; large stays null from the calloc, so the release has to cope with a
  // pair that has one member.
  auto* mapPair = static_cast<vrDatabasePair*>(ogmmHeapCalloc(1, sizeof(vrDatabasePair)));
  mapPair->small = vrCreateVrDatabaseHandle();
  vrFreeMapDatabasePair(mapPair);
}

// A database of every record type, built as a vectorizer would.
void buildEveryType(vrDatabase*& db) {
  // The handle goes to the caller's variable before any record is made, so a build that fails
  // halfway can still be released.
  db = vrCreateVrDatabaseHandle();
  for (int k = 0; k < 2; ++k) {
    vrRecord* object = V_Create_record(VR_OBJECT);
    vrAddVrObject(object, db);
    V_Set_root(db->objects);
    V_Set_current_object(object);
    vrRecord* a = blobAt(1, 1);
    vrRecord* b = blobAt(40, 40);
    vrRecord* node = blobAt(20, 20, VR_NODE);
    for (uint16_t type : {VR_LINE, VR_FLATARC, VR_ARC, VR_JOINED_LINE, VR_CIRCLE,
                          VR_JOINED_FLATARC, VR_JOINED_ARC, VR_JOINED_CIRCLE, VR_CONNECTOR}) {
      vrLine* l = linkBetween(a, b, type);
      l->regres = V_Create_regres();
    }
    linkBetween(a, node);
    linkBetween(node, b);
    vrJunction* blob = vrAsJunction(a);
    blob->fills = V_Create_fill_item(512, 3);
    blob->fills->next = V_Create_fill_item(768, 0);
    vrCurve* curve = vrAsCurve(V_Create_record(VR_CURVE));
    V_Link_record(curve);
    for (uint32_t i = 0; i < 30; ++i) V_Add_lnpoints_pnt(curve, i);
    // The curve's end lines and the crossover's intvec are not linked into the object's lists.
    // They can be reached only through their owner, so the release has to find them there.
    curve->line1 = vrAsLine(V_Create_record(VR_LINE));
    curve->line1->regres = V_Create_regres();
    curve->line2 = vrAsLine(V_Create_record(VR_LINE));
    for (uint16_t type : {VR_POLYLINE, VR_LINESTYLE}) {
      vrChainRecord* chain = vrAsChain(V_Create_record(type));
      V_Link_record(chain);
      chain->members = V_Create_listlink();
      // A chain with one member closes on itself.
      chain->members->next = chain->members->prev = chain->members;
      chain->memberCount = 1;
    }
    vrCrossover* cross = vrAsCrossover(V_Create_record(VR_CROSSOVER));
    V_Link_record(cross);
    cross->intvec = vrAsLine(V_Create_record(VR_LINE));
  }
}

TEST_F(Database, MemoryFailureAtEveryStepOfABuild) {
  ogmmDestroy();
  long steps = 0;
  // Round 0 runs without a failure and counts the allocations; each later round n makes the nth
  // one fail. With 80 steps the last round is n = 80.
  for (long n = 0;; ++n) {
    vrDatabase* built = nullptr;
    heapFailAt(n);
    int status = VYR_initOGMMPool() ? vrRunGuarded([&] { buildEveryType(built); }) : -1;
    if (n == 0) steps = heapAllocationCount();
    heapFailAt(0);
    if (n == 0) {
      EXPECT_EQ(status, 0);
    } else {
      // The first allocation belongs to the pool itself, so its failure shows as a failed
      // VYR_initOGMMPool and the status -1. Later failures come out of vrRunGuarded as
      // VR_ERR_NOMEM.
      EXPECT_EQ(status, n == 1 ? -1 : VR_ERR_NOMEM) << n;
    }
    // The pointer is still null if the failure came before the handle existed.
    if (built != nullptr) vrFreeVrDatabase(built);
    ogmmDestroy();
    if (n > 0 && n >= steps) break;
  }
  // Guards against a loop that passes because it had hardly any steps to fail.
  EXPECT_GT(steps, 70);
  EXPECT_EQ(VYR_initOGMMPool(), 1);
}

}  // namespace
