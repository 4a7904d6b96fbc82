// Image definitions in the image dictionary, the raster variables, and the
// reactor objects linking images to their definitions.
#include "dbtestkit.h"

#include "host/db/dictionary.h"
#include "host/db/imagedef.h"

#include <gtest/gtest.h>

using namespace host;
using namespace host::test;

namespace {
ObjectId addDef(Database &db, const char *file, const char *name = "") {
  // A failed add is reported with EXPECT, so the caller goes on with whatever id was left. Without
  // a name the definition takes its key from the file's base name: "/scans/plan.tif" is later
  // found as "plan".
  auto def = std::make_unique<ImageDef>();
  def->sourceFile = file;
  ObjectId id;
  EXPECT_EQ(db.addImageDef(std::move(def), name, &id), Es::Ok);
  return id;
}

// The image gets only a size here; it has no definition until a test passes it to linkImage.
ObjectId addImage(Database &db) {
  ImageData d;
  d.width = 40, d.height = 20;
  return append(db, std::make_unique<Entity>(EntityData{d}));
}
} // namespace

TEST(ImageDefs, DictionaryNamesAreUnique) {
  Database db;
  ObjectId dict;
  // The dictionary does not exist until the first definition is added, and passing false asks for
  // it without creating it.
  EXPECT_EQ(db.imageDictionary(&dict, false), Es::KeyNotFound);
  ObjectId a = addDef(db, "/scans/plan.tif");
  // Keys are compared without regard to case, so the derived "PLAN" clashes with "plan" and gets a
  // number instead of being refused.
  ObjectId b = addDef(db, "other/PLAN.cit");
  ObjectId c = addDef(db, "x.png", "Named");
  ASSERT_EQ(db.imageDictionary(&dict, false), Es::Ok);
  auto d = db.open<Dictionary>(dict, OpenMode::ForRead);
  EXPECT_EQ(d->find("plan"), a);
  EXPECT_EQ(d->find("PLAN1"), b);
  EXPECT_EQ(d->find("named"), c);
  // "plan" and "PLAN1" are both taken, so 2 is the first free number.
  EXPECT_EQ(d->suggestName("plan"), "plan2");
  // An object held for read cannot be opened for write, so the reader is let go before the next
  // attempt to add to the dictionary.
  d.close();
  auto dup = std::make_unique<ImageDef>();
  // A name given by the caller is refused on a clash, while one derived from the file is numbered.
  EXPECT_EQ(db.addImageDef(std::move(dup), "NAMED"), Es::DuplicateKey);
  EXPECT_EQ(db.peek(a)->ownerId(), dict);
}

TEST(ImageDefs, RasterVariablesDefaults) {
  Database db;
  ObjectId rv;
  ASSERT_EQ(db.rasterVariables(&rv, true), Es::Ok);
  auto r = db.open<RasterVariables>(rv, OpenMode::ForRead);
  EXPECT_EQ(r->frame, 1);
  EXPECT_EQ(r->quality, 1);
  EXPECT_EQ(r->units, ResolutionUnit::Millimetre);
  ObjectId again;
  db.rasterVariables(&again, false);
  EXPECT_EQ(again, rv);
}

TEST(ImageDefs, LoadedPixelsAreSharedWithUndoCopies) {
  Database db;
  ObjectId def = addDef(db, "scan.tif");
  auto pixels = std::make_shared<PixelBuffer>();
  ASSERT_EQ(pixels->create(PixelModel::Bitonal, 64, 32), PixelStatus::Ok);
  db.beginUndoGroup();
  {
    // The inner block closes the write open before the group ends, so the change belongs to that
    // group.
    auto w = db.open<ImageDef>(def, OpenMode::ForWrite);
    EXPECT_EQ(w->setPixels(nullptr, 1, 1), Es::InvalidInput);
    ASSERT_EQ(w->setPixels(pixels, 64, 32), Es::Ok);
    w->modified = true;
  }
  db.endUndoGroup();
  EXPECT_TRUE(db.open<ImageDef>(def, OpenMode::ForRead)->isLoaded());
  EXPECT_EQ(pixels.use_count(), 2); // the definition and this test, no copies
  db.undo();
  auto r = db.open<ImageDef>(def, OpenMode::ForRead);
  EXPECT_FALSE(r->isLoaded());
  EXPECT_FALSE(r->modified);
  // Undo makes the definition drop its share and no saved state keeps another, which leaves the
  // test's own pointer as the single owner.
  EXPECT_EQ(pixels.use_count(), 1);
}

TEST(ImageDefs, ReactorObjectsCountAndPassNoticesOn) {
  Database db;
  ObjectId def = addDef(db, "scan.tif");
  ObjectId img1 = addImage(db), img2 = addImage(db);
  ObjectId r1, r2;
  ASSERT_EQ(db.linkImage(img1, def, &r1), Es::Ok);
  ASSERT_EQ(db.linkImage(img2, def, &r2), Es::Ok);
  // The first id must be that of an image entity; a definition in its place is refused.
  EXPECT_EQ(db.linkImage(def, def), Es::WrongKind);
  {
    auto e = db.open<Entity>(img1, OpenMode::ForRead);
    // The link is written on both sides: the image holds the definition and its reactor, the
    // reactor is owned by the image, and the definition lists the reactors in the order they were
    // linked.
    EXPECT_EQ(std::get<ImageData>(e->data()).definition, def);
    EXPECT_EQ(std::get<ImageData>(e->data()).reactor, r1);
    EXPECT_EQ(e->persistentReactors(), std::vector<ObjectId>{r1});
  }
  EXPECT_EQ(db.peek(r1)->ownerId(), img1);
  EXPECT_EQ(db.peek(def)->persistentReactors(), (std::vector<ObjectId>{r1, r2}));
  EXPECT_EQ(db.open<ImageDef>(def, OpenMode::ForRead)->entityCount(), 2);

  Log defLog;
  db.open(def, OpenMode::ForRead)->addReactor(&defLog);
  defLog.clear();
  db.erase(img1);
  EXPECT_EQ(db.open<ImageDef>(def, OpenMode::ForRead)->entityCount(), 1);
  // The erase itself sends just "modified"; "objectClosed" comes from the read open in the count
  // check above. The later colour change, with no such read before the comparison, logs "modified"
  // alone.
  EXPECT_EQ(defLog.events, (std::vector<std::string>{"modified", "objectClosed"}));
  db.erase(img1, false);
  EXPECT_EQ(db.open<ImageDef>(def, OpenMode::ForRead)->entityCount(), 2);

  // With the switch off the reactors keep quiet.
  db.setImageDefReactorsEnabled(false);
  defLog.clear();
  db.open<Entity>(img2, OpenMode::ForWrite)->setColorIndex(1);
  EXPECT_TRUE(defLog.events.empty());
  db.setImageDefReactorsEnabled(true);
  db.open<Entity>(img2, OpenMode::ForWrite)->setColorIndex(2);
  EXPECT_EQ(defLog.events, (std::vector<std::string>{"modified"}));
  // The log is declared after the database and so dies first; left attached, it would be told
  // goodbye after its own destruction.
  db.open(def, OpenMode::ForRead)->removeReactor(&defLog);
}

TEST(ImageDefs, RelinkingMovesTheCount) {
  Database db;
  ObjectId d1 = addDef(db, "a.tif"), d2 = addDef(db, "b.tif");
  ObjectId img = addImage(db);
  ObjectId r1, r2;
  db.linkImage(img, d1, &r1);
  // Linking an already linked image replaces its link: the first reactor is erased, the count
  // moves from d1 to d2, and the image keeps one persistent reactor.
  ASSERT_EQ(db.linkImage(img, d2, &r2), Es::Ok);
  EXPECT_EQ(db.open<ImageDef>(d1, OpenMode::ForRead)->entityCount(), 0);
  EXPECT_EQ(db.open<ImageDef>(d2, OpenMode::ForRead)->entityCount(), 1);
  EXPECT_TRUE(db.peek(r1)->isErased());
  EXPECT_EQ(db.peek(img)->persistentReactors(), std::vector<ObjectId>{r2});
}

TEST(ImageDefs, LinkIsUndoneWhole) {
  Database db;
  ObjectId def = addDef(db, "a.tif");
  ObjectId img = addImage(db);
  Snapshot before(db);
  ObjectId r;
  ASSERT_EQ(db.linkImage(img, def, &r), Es::Ok);
  // No undo group is opened here, yet a single undo takes back the changes to the image and the
  // definition together. The reactor made by the link is then gone from the database, not just
  // marked erased.
  ASSERT_EQ(db.undo(), Es::Ok);
  EXPECT_EQ(before.differenceTo(db), "");
  EXPECT_FALSE(db.contains(r));
}
