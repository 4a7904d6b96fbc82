// Undo returns the database exactly to each earlier state; transactions
// restore on abort.
#include "dbtestkit.h"

#include "host/db/block.h"
#include "host/db/dictionary.h"
#include "host/db/entlist.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"

#include <functional>
#include <gtest/gtest.h>

using namespace host;
using namespace host::test;

namespace {

// Checks undo and transactions by whole-database comparison: a Snapshot is taken, changes are
// made, and differenceTo must give an empty string once they are taken back. kSteps is a chain of
// edits in which later steps use lines, layers and images made by earlier ones, so it has to run
// front to back and be undone back to front. The steps find their targets by position, counted
// from 0 along entNext, with a null id when the drawing runs out. The remaining tests build small
// cases for grouping, refusals, abandoned opens and nested transactions.
ObjectId nthEntity(const Database &db, int n) {
  ObjectId id = entNext(db);
  while (n-- > 0 && !id.isNull()) id = entNext(db, id);
  return id;
}

// Steps as a command would run them, each one undo group.
const std::vector<std::pair<const char *, std::function<void(Database &)>>> kSteps = {
    {"append two lines",
     [](Database &db) {
       append(db, line(0, 0, 10, 0));
       append(db, line(0, 0, 0, 10));
     }},
    {"modify a line",
     [](Database &db) {
       auto e = db.open<Entity>(nthEntity(db, 0), OpenMode::ForWrite);
       // std::get throws if the entity is not a line, so this step relies on the first step having
       // put a line in front.
       std::get<LineData>(*e->editData()).end = {20, 5, 0};
       e->setColorIndex(1);
     }},
    {"new layer and a circle on it",
     [](Database &db) {
       auto layer = std::make_unique<LayerRecord>("Walls");
       layer->color = 3;
       // The layer has to be in the table before the circle is appended, because an entity on an
       // unknown layer is refused with KeyNotFound.
       db.addRecord(TableKind::Layer, std::move(layer));
       auto c = circle(5, 5, 2);
       c->setLayer("Walls");
       append(db, std::move(c));
     }},
    {"erase the first line", [](Database &db) { db.erase(nthEntity(db, 0)); }},
    {"system variables",
     [](Database &db) {
       db.sysVars().set("PDMODE", std::int64_t{3});
       // Accepted only because an earlier step added Walls; CLAYER refuses a layer that does not
       // exist.
       db.sysVars().set("CLAYER", std::string("Walls"));
     }},
    {"entmake with a new layer",
     [](Database &db) { entMake(db, {{0, "LINE"}, {8, "Doors"}, {10, Point3d{1, 1, 0}}, {11, Point3d{2, 2, 0}}}); }},
    {"un-erase, change the same line twice",
     [](Database &db) {
       // The line was erased by an earlier step, so it is taken from the block record's own list,
       // which is expected to still hold it in front.
       ObjectId first = db.open<BlockRecord>(db.modelSpaceId(), OpenMode::ForRead)->entities().front();
       db.erase(first, false);
       // Each open ends with its statement, so one object is changed twice within one group. Undo
       // has to go back past 6 and 2 to the colour 1 set by the second step.
       db.open<Entity>(first, OpenMode::ForWrite)->setColorIndex(2);
       db.open<Entity>(first, OpenMode::ForWrite)->setColorIndex(6);
     }},
    {"dictionary and extension dictionary",
     [](Database &db) {
       ObjectId dict;
       db.namedDictionary("MY_DATA", &dict, true);
       auto x = std::make_unique<Xrecord>();
       x->data = {{1, "kept"}, {40, 2.5}};
       ObjectId xid;
       db.addObject(std::move(x), dict, &xid);
       // Naming dict as the owner in addObject is one act, and entering the xrecord under a key is
       // another; undo has to take back both.
       db.open<Dictionary>(dict, OpenMode::ForWrite)->setAt("X", xid);
       db.open(nthEntity(db, 1), OpenMode::ForWrite)->createExtensionDictionary();
     }},
    {"image definition, image and link",
     [](Database &db) {
       auto def = std::make_unique<ImageDef>();
       def->sourceFile = "scan.tif";
       ObjectId defId;
       db.addImageDef(std::move(def), "", &defId);
       ImageData d;
       d.width = 100, d.height = 50;
       ObjectId image = append(db, std::make_unique<Entity>(EntityData{d}));
       // The link joins two ids, so both the definition and the image must be in the database
       // first.
       db.linkImage(image, defId);
     }},
    {"draw order", [](Database &db) {
       ObjectId table;
       db.sortentsTable(db.modelSpaceId(), &table, true);
       // entLast is the image appended by the step before.
       db.open<SortentsTable>(table, OpenMode::ForWrite)->moveToBottom({entLast(db)});
     }},
};

} // namespace

TEST(Undo, StepByStepReturnsToEachEarlierDatabase) {
  Database db;
  std::vector<std::unique_ptr<Snapshot>> before;
  for (const auto &[name, step] : kSteps) {
    // Taken before the step runs, so before[i] is the state that undoing step i must restore.
    before.push_back(std::make_unique<Snapshot>(db));
    db.beginUndoGroup();
    step(db);
    db.endUndoGroup();
    // A step without effect would make the comparison after its undo pass for nothing.
    ASSERT_NE(before.back()->differenceTo(db), "") << name << " changed nothing";
  }
  // However many calls a step makes, its group counts as one undo step.
  ASSERT_EQ(db.undoSteps(), kSteps.size());
  // The test comes before the decrement, so the unsigned index runs from 9 down to 0 for the ten
  // steps without wrapping.
  for (std::size_t i = kSteps.size(); i-- > 0;) {
    ASSERT_EQ(db.undo(), Es::Ok) << kSteps[i].first;
    EXPECT_EQ(before[i]->differenceTo(db), "") << "after undoing " << kSteps[i].first;
  }
  EXPECT_EQ(db.undo(), Es::NothingToUndo);
}

TEST(Undo, CallsOutsideAGroupAreStepsOfTheirOwn) {
  Database db;
  Snapshot fresh(db);
  ObjectId a = append(db, line(0, 0, 1, 1));
  db.open<Entity>(a, OpenMode::ForWrite)->setColorIndex(4);
  db.erase(a);
  // Append, colour change and erase count as one step each, and the undos below take them back in
  // reverse order.
  EXPECT_EQ(db.undoSteps(), 3u);
  db.undo();
  EXPECT_FALSE(db.open(a, OpenMode::ForRead).get()->isErased());
  db.undo();
  EXPECT_EQ(db.open<Entity>(a, OpenMode::ForRead)->colorIndex(), kColorByLayer);
  db.undo();
  EXPECT_EQ(fresh.differenceTo(db), "");
}

TEST(Undo, NestedGroupsAreOneStep) {
  Database db;
  db.beginUndoGroup();
  append(db, line(0, 0, 1, 1));
  db.beginUndoGroup();
  append(db, line(0, 0, 2, 2));
  db.endUndoGroup();
  // Ending the inner group records nothing; the step appears only when the outermost group ends.
  EXPECT_EQ(db.undoSteps(), 0u);
  db.endUndoGroup();
  EXPECT_EQ(db.undoSteps(), 1u);
}

TEST(Undo, RefusedWhileObjectsAreOpenOrAGroupIsOpen) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 1));
  {
    // Even an object open only for reading blocks undo.
    auto r = db.open(a, OpenMode::ForRead);
    EXPECT_EQ(db.undo(), Es::ObjectsOpen);
  }
  db.beginUndoGroup();
  EXPECT_EQ(db.undo(), Es::InvalidInput);
  db.endUndoGroup();
  // The refused calls must not have used up the append made at the top, which is still there to
  // undo.
  EXPECT_EQ(db.undo(), Es::Ok);
}

TEST(Undo, AbandonedOpenLeavesNoChange) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 1));
  Snapshot s(db);
  {
    auto w = db.open<Entity>(a, OpenMode::ForWrite);
    w->setColorIndex(9);
    db.erase(*w);
    // Drops both the colour and the erase made through the open object, where close would keep
    // them.
    w.abandon();
  }
  EXPECT_EQ(s.differenceTo(db), "");
}

TEST(Transaction, AbortRestoresEverything) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 1));
  Snapshot s(db);
  db.startTransaction();
  // One change of each sort follows: an edited entity, a new entity, a new record, a variable and
  // an erase.
  db.open<Entity>(a, OpenMode::ForWrite)->setColorIndex(1);
  append(db, circle(0, 0, 3));
  db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("Temp"));
  db.sysVars().set("TEXTSIZE", 7.0);
  db.erase(a);
  // Shows that the changes are visible before the abort, so the empty difference afterwards means
  // something.
  EXPECT_NE(s.differenceTo(db), "");
  ASSERT_EQ(db.abortTransaction(), Es::Ok);
  EXPECT_EQ(s.differenceTo(db), "");
  // The abort also ended the transaction, so there is none left for a second call.
  EXPECT_EQ(db.abortTransaction(), Es::NoTransaction);
}

TEST(Transaction, NestedAbortKeepsTheOuterWork) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 1));
  db.startTransaction();
  db.open<Entity>(a, OpenMode::ForWrite)->setColorIndex(1);
  // Holds the colour 1 of the outer transaction, the state to which the inner abort must return.
  Snapshot middle(db);
  db.startTransaction();
  db.open<Entity>(a, OpenMode::ForWrite)->setColorIndex(2);
  append(db, line(3, 3, 4, 4));
  ASSERT_EQ(db.abortTransaction(), Es::Ok);
  EXPECT_EQ(middle.differenceTo(db), "");
  EXPECT_EQ(db.transactionDepth(), 1);
  ASSERT_EQ(db.endTransaction(), Es::Ok);
  EXPECT_EQ(db.open<Entity>(a, OpenMode::ForRead)->colorIndex(), 1);
}

TEST(Transaction, AbortRefusedWhileObjectsAreOpen) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 1));
  db.startTransaction();
  auto w = db.open<Entity>(a, OpenMode::ForWrite);
  w->setColorIndex(1);
  // The refused abort leaves the transaction running, so it can be repeated once w is closed.
  EXPECT_EQ(db.abortTransaction(), Es::ObjectsOpen);
  w.close();
  EXPECT_EQ(db.abortTransaction(), Es::Ok);
  EXPECT_EQ(db.open<Entity>(a, OpenMode::ForRead)->colorIndex(), kColorByLayer);
}

TEST(Transaction, UndoAfterAnAbortedTransactionInAGroup) {
  Database db;
  Snapshot fresh(db);
  db.beginUndoGroup();
  ObjectId a = append(db, line(0, 0, 1, 1));
  db.startTransaction();
  append(db, line(5, 5, 6, 6));
  db.open<Entity>(a, OpenMode::ForWrite)->setColorIndex(1);
  // Only the first line is left in the group. Undoing the group must still reach the empty
  // drawing, undisturbed by the changes already rolled back.
  db.abortTransaction();
  db.endUndoGroup();
  ASSERT_EQ(db.undo(), Es::Ok);
  EXPECT_EQ(fresh.differenceTo(db), "");
}
