// Open rules and the order of the notifications a close sends.
#include "dbtestkit.h"

#include <gtest/gtest.h>

using namespace host;
using namespace host::test;
using Events = std::vector<std::string>;

TEST(OpenRules, ManyReadersOrOneWriter) {
  Database db;
  ObjectId id = append(db, line(0, 0, 1, 1));
  auto r1 = db.open<Entity>(id, OpenMode::ForRead);
  auto r2 = db.open<Entity>(id, OpenMode::ForRead);
  ASSERT_TRUE(r1 && r2);
  // A refused open reports its status and leaves the two readers as they were.
  EXPECT_EQ(db.open(id, OpenMode::ForWrite).status(), Es::WasOpenForRead);
  EXPECT_EQ(r1->upgradeOpen(), Es::WasOpenForRead); // another reader still holds it
  r2.close();
  // Once the other reader is gone the same handle becomes the writer, and from then on it shuts
  // out readers as well as writers.
  EXPECT_EQ(r1->upgradeOpen(), Es::Ok);
  EXPECT_TRUE(r1->isWriteEnabled());
  EXPECT_EQ(db.open(id, OpenMode::ForRead).status(), Es::WasOpenForWrite);
  EXPECT_EQ(db.open(id, OpenMode::ForWrite).status(), Es::WasOpenForWrite);
  r1.close();
  auto w = db.open<Entity>(id, OpenMode::ForWrite);
  EXPECT_TRUE(w);
}

TEST(OpenRules, ChangesNeedAWriteOpen) {
  Database db;
  ObjectId id = append(db, line(0, 0, 1, 1));
  auto r = db.open<Entity>(id, OpenMode::ForRead);
  // A read handle can still reach the changing calls, so each of them refuses by itself: the
  // setter and the erase return a status, and editData gives a null pointer.
  EXPECT_EQ(r->setColorIndex(1), Es::NotOpenForWrite);
  EXPECT_EQ(r->editData(), nullptr);
  EXPECT_EQ(db.erase(*r), Es::NotOpenForWrite);
}

TEST(OpenRules, ErasedObjectsOpenOnlyWhenAsked) {
  Database db;
  ObjectId id = append(db, line(0, 0, 1, 1));
  ASSERT_EQ(db.erase(id), Es::Ok);
  EXPECT_EQ(db.open(id, OpenMode::ForRead).status(), Es::WasErased);
  // An erased object stays in the database, and the third argument lets it be opened.
  auto r = db.open(id, OpenMode::ForRead, true);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isErased());
}

TEST(OpenRules, BadIdsAndKinds) {
  Database db;
  EXPECT_EQ(db.open(ObjectId{}, OpenMode::ForRead).status(), Es::NullId);
  // A null id and an id that was not handed out get different answers.
  EXPECT_EQ(db.open(ObjectId{999999}, OpenMode::ForRead).status(), Es::UnknownId);
  EXPECT_EQ(db.open<Entity>(db.modelSpaceId(), OpenMode::ForRead).status(), Es::WrongKind);
  // A refused kind leaves the object closed.
  EXPECT_TRUE(db.open(db.modelSpaceId(), OpenMode::ForWrite));
}

TEST(OpenRules, IdsAreNeverReused) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 1));
  db.beginUndoGroup();
  ObjectId b = append(db, line(0, 0, 2, 2));
  db.endUndoGroup();
  ASSERT_EQ(db.undo(), Es::Ok);
  EXPECT_FALSE(db.contains(b));
  ObjectId c = append(db, line(0, 0, 3, 3));
  // Undo takes b out of the database, but its number is not given out again. An id kept from
  // before the undo therefore cannot come to mean a different object.
  EXPECT_GT(c, b);
  EXPECT_GT(b, a);
}

// One log listens to both the line and the database; the "db." prefix tells the two sources apart,
// so a single list shows their relative order.
struct Notifications : ::testing::Test {
  Log log; // outlives the database, which says goodbye to it
  Database db;
  ObjectId id;
  void SetUp() override {
    id = append(db, line(0, 0, 1, 1));
    // A transient reactor may be added through a read open, unlike a persistent one, which the
    // last test adds through a write open.
    db.open(id, OpenMode::ForRead, true)->addReactor(&log);
    db.addReactor(&log);
    // Drops what the setup itself caused, such as the close of the line just opened, so each test
    // starts from an empty list.
    log.clear();
  }
};

TEST_F(Notifications, ModifyThenClose) {
  {
    // The change is announced when the handle closes, so the block must end before the log is
    // compared. The object's own events come first and the database's event last.
    auto w = db.open<Entity>(id, OpenMode::ForWrite);
    w->setColorIndex(1);
  }
  EXPECT_EQ(log.events, (Events{"openedForModify", "modified", "modifiedGraphics", "objectClosed", "db.modified LINE"}));
}

TEST_F(Notifications, UnchangedWriteOpenOnlyCloses) {
  // The temporary handle closes at the end of the statement. With nothing changed, neither
  // "modified" nor any database event follows.
  db.open<Entity>(id, OpenMode::ForWrite);
  EXPECT_EQ(log.events, (Events{"openedForModify", "objectClosed"}));
  log.clear();
  db.open<Entity>(id, OpenMode::ForRead);
  EXPECT_EQ(log.events, (Events{"objectClosed"}));
}

TEST_F(Notifications, EraseAndUnerase) {
  // Erasing by id opens and closes the line by itself, which explains the first and third events.
  // An erase alone does not count as a modification.
  ASSERT_EQ(db.erase(id), Es::Ok);
  EXPECT_EQ(log.events, (Events{"openedForModify", "erased", "objectClosed", "db.erased LINE"}));
  log.clear();
  ASSERT_EQ(db.erase(id, false), Es::Ok);
  EXPECT_EQ(log.events, (Events{"openedForModify", "unerased", "objectClosed", "db.unerased LINE"}));
}

TEST_F(Notifications, ModifyAndEraseInOneOpen) {
  {
    auto w = db.open<Entity>(id, OpenMode::ForWrite);
    w->setLinetypeScale(2);
    // Erasing through the handle already held keeps both changes in one open, so there is a single
    // "openedForModify" and a single "objectClosed", with "modified" ahead of "erased".
    db.erase(*w);
  }
  EXPECT_EQ(log.events, (Events{"openedForModify", "modified", "modifiedGraphics", "erased", "objectClosed",
                                "db.modified LINE", "db.erased LINE"}));
}

TEST_F(Notifications, AbandonPutsBackAndCancels) {
  {
    auto w = db.open<Entity>(id, OpenMode::ForWrite);
    w->setColorIndex(5);
    // Abandoning ends the open with "cancelled" in place of "objectClosed", tells the database
    // nothing, and returns the colour to the by-layer value the line started with.
    w.abandon();
  }
  EXPECT_EQ(log.events, (Events{"openedForModify", "cancelled"}));
  EXPECT_EQ(db.open<Entity>(id, OpenMode::ForRead)->colorIndex(), kColorByLayer);
}

TEST_F(Notifications, UndoTellsWhatItPutsBack) {
  db.beginUndoGroup();
  db.open<Entity>(id, OpenMode::ForWrite)->setColorIndex(3);
  db.erase(id);
  ObjectId other = append(db, line(5, 5, 6, 6));
  db.endUndoGroup();
  // The appended line needs a listener of its own: undo removes it altogether, and the closing
  // "goodbye" comes from it. The fixture's line survives the undo.
  db.open(other, OpenMode::ForRead)->addReactor(&log);
  log.clear();
  ASSERT_EQ(db.undo(), Es::Ok);
  EXPECT_EQ(log.events, (Events{// the block record gets its list back (no transient reactor there)
                                "db.modified BLOCK_RECORD",
                                // the line gets its colour and its life back at once
                                "modified", "modifiedGraphics", "unerased", "db.modified LINE", "db.unerased LINE",
                                "db.unappended LINE", "goodbye"}));
  EXPECT_FALSE(db.contains(other));
}

TEST_F(Notifications, AppendTellsTheDatabase) {
  append(db, circle(0, 0, 1));
  // The block record is reported too because its list of entities has grown. The new circle has no
  // listener yet, so only database events appear.
  EXPECT_EQ(log.events, (Events{"db.appended CIRCLE", "db.modified BLOCK_RECORD"}));
}

TEST_F(Notifications, GoodbyeWhenTheDatabaseGoes) {
  auto owned = std::make_unique<Database>();
  ObjectId e = append(*owned, line(0, 0, 1, 1));
  Log mine;
  owned->open(e, OpenMode::ForRead)->addReactor(&mine);
  mine.clear();
  // The database is destroyed while the log is still alive; the log is declared later and would
  // otherwise be gone first at the end of the test.
  owned.reset();
  EXPECT_EQ(mine.events, (Events{"goodbye"}));
}

TEST_F(Notifications, ReactorsMayReadTheObjectDuringNotification) {
  struct Reader : ObjectReactor {
    Database *db;
    int colour = -1;
    // The object must already accept readers when this is called, although it is being closed
    // after a write. The read sees the new colour, 4, and not the one from before the change.
    void modified(const DbObject &o) override { colour = db->open<Entity>(o.id(), OpenMode::ForRead)->colorIndex(); }
  } reader;
  reader.db = &db;
  db.open(id, OpenMode::ForRead)->addReactor(&reader);
  db.open<Entity>(id, OpenMode::ForWrite)->setColorIndex(4);
  EXPECT_EQ(reader.colour, 4);
  // The reader is local to the test and dies before the fixture's database, so it has to be
  // detached here.
  db.open(id, OpenMode::ForRead)->removeReactor(&reader);
}

// A persistent reactor is an object of the database told through its
// receivers, opened for notify.
struct Watcher : DbObject {
  const char *kindName() const override { return "WATCHER"; }
  std::unique_ptr<DbObject> clone() const override { return std::make_unique<Watcher>(*this); }
  void onModified(const DbObject &) override { ++(*count); }
  // The weights keep the kinds of notice apart in one number: 1 for a modification, 100 for an
  // erase, 1000 for an unerase. A final 101 means one modification and one erase.
  void onErased(const DbObject &, bool erasing) override { (*count) += erasing ? 100 : 1000; }
  // The counter is shared so that the test can read it after the watcher has moved into the
  // database, and copies made by clone add to the same number.
  std::shared_ptr<int> count = std::make_shared<int>(0);
};

TEST_F(Notifications, PersistentReactorsAreTold) {
  auto watcher = std::make_unique<Watcher>();
  auto count = watcher->count;
  ObjectId wid;
  ASSERT_EQ(db.addObject(std::move(watcher), {}, &wid), Es::Ok);
  db.open(id, OpenMode::ForWrite)->addPersistentReactor(wid);
  *count = 0;
  db.open<Entity>(id, OpenMode::ForWrite)->setColorIndex(2);
  EXPECT_EQ(*count, 1);
  db.erase(id);
  EXPECT_EQ(*count, 101);
}
