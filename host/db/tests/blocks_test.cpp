// Blocks: user blocks with entity lists, references resolved by name, and
// references that would make a block contain itself refused.
#include "dbtestkit.h"

#include "host/db/block.h"
#include "host/db/entlist.h"
#include "host/db/symtab.h"

#include <gtest/gtest.h>

using namespace host;
using namespace host::test;

namespace {
ObjectId makeBlock(Database &db, const char *name, Point3d base = {}) {
  auto b = std::make_unique<BlockRecord>(name);
  b->origin = base;
  ObjectId id;
  EXPECT_EQ(db.addRecord(TableKind::Block, std::move(b), &id), Es::Ok);
  return id;
}
} // namespace

TEST(Blocks, UserBlockHoldsItsEntitiesAndReferencesResolve) {
  Database db;
  ObjectId bolt = makeBlock(db, "Bolt", {1, 2, 0});
  ObjectId c = append(db, circle(0, 0, 1), bolt);
  ASSERT_FALSE(c.isNull());
  {
    auto b = db.open<BlockRecord>(bolt, OpenMode::ForRead);
    EXPECT_EQ(b->entities(), std::vector<ObjectId>{c});
    EXPECT_EQ(b->origin, (Point3d{1, 2, 0}));
    EXPECT_FALSE(b->isLayout());
  }
  EXPECT_EQ(db.open(c, OpenMode::ForRead)->ownerId(), bolt);
  ObjectId ref = append(db, insert("BOLT", 5, 5));
  ASSERT_FALSE(ref.isNull());
  auto r = db.open<Entity>(ref, OpenMode::ForRead);
  auto &data = std::get<BlockReferenceData>(r->data());
  EXPECT_EQ(data.blockId, bolt);
  EXPECT_EQ(data.blockName, "Bolt");
  // entnext walks the drawing, not block definitions.
  EXPECT_EQ(entNext(db), ref);
  EXPECT_EQ(entNext(db, ref), ObjectId{});
}

TEST(Blocks, ReferencesToUnknownBlocksAndLayoutsAreRefused) {
  Database db;
  EXPECT_EQ(db.appendEntity(insert("Ghost")), Es::KeyNotFound);
  EXPECT_EQ(db.appendEntity(insert("*Model_Space")), Es::SelfReference);
}

TEST(Blocks, CyclesAreRefusedAtAppend) {
  Database db;
  ObjectId a = makeBlock(db, "A");
  ObjectId b = makeBlock(db, "B");
  ObjectId c = makeBlock(db, "C");
  struct Case {
    ObjectId into;
    const char *ref;
    Es expected;
  } cases[] = {
      {a, "A", Es::SelfReference}, // directly
      {a, "B", Es::Ok},            // A holds B
      {b, "C", Es::Ok},            // B holds C
      {c, "A", Es::SelfReference}, // C -> A -> B -> C
      {c, "B", Es::SelfReference},
      {db.modelSpaceId(), "A", Es::Ok},
  };
  for (const Case &k : cases) EXPECT_EQ(db.appendEntity(insert(k.ref), k.into), k.expected) << k.ref;
  EXPECT_TRUE(db.wouldCycle(c, a));
  EXPECT_FALSE(db.wouldCycle(a, c));
}

TEST(Blocks, EntmakeAndEntmodRefuseCycles) {
  Database db;
  ObjectId a = makeBlock(db, "A");
  makeBlock(db, "B");
  ObjectId inB = append(db, insert("A"), [&] {
    ObjectId id;
    db.blockId("B", &id);
    return id;
  }());
  ASSERT_FALSE(inB.isNull());
  EXPECT_EQ(entMake(db, {{0, "INSERT"}, {2, "B"}, {10, Point3d{}}, {330, a}}), Es::SelfReference);
  ObjectId inA;
  ASSERT_EQ(entMake(db, {{0, "INSERT"}, {2, "C_missing"}, {10, Point3d{}}, {330, a}}, &inA), Es::KeyNotFound);
  // Make a harmless reference in A, then try to point it at B.
  makeBlock(db, "Leaf");
  ASSERT_EQ(entMake(db, {{0, "INSERT"}, {2, "Leaf"}, {10, Point3d{}}, {330, a}}, &inA), Es::Ok);
  GroupList list;
  ASSERT_EQ(entGet(db, inA, &list), Es::Ok);
  findGroup(list, 2)->value = std::string("B");
  EXPECT_EQ(entMod(db, list), Es::SelfReference);
}

// An entity appended while its block is open for write keeps its place when
// that open is abandoned, and undo still takes it back.
TEST(Blocks, AppendSurvivesAbandoningTheBlocksOpen) {
  for (bool abandon : {true, false}) {
    Database db;
    ObjectId bolt = makeBlock(db, "BOLT");
    ObjectId first = append(db, line(0, 0, 1, 1), bolt);
    db.beginUndoGroup();
    ObjectId added;
    {
      auto b = db.open<BlockRecord>(bolt, OpenMode::ForWrite);
      ASSERT_TRUE(b);
      b->description = "changed";
      ASSERT_EQ(db.appendEntity(circle(0, 0, 1), bolt, &added), Es::Ok);
      if (abandon) b.abandon();
    }
    db.endUndoGroup();
    auto b = db.open<BlockRecord>(bolt, OpenMode::ForRead);
    EXPECT_EQ(b->entities(), (std::vector<ObjectId>{first, added})) << abandon;
    EXPECT_EQ(b->description, abandon ? "" : "changed");
    b.close();
    ASSERT_EQ(db.undo(), Es::Ok);
    EXPECT_FALSE(db.contains(added));
    auto after = db.open<BlockRecord>(bolt, OpenMode::ForRead);
    EXPECT_EQ(after->entities(), (std::vector<ObjectId>{first}));
    EXPECT_EQ(after->description, "");
  }
}
