// Dictionaries, extension dictionaries, xdata and the draw-order table.
#include "dbtestkit.h"

#include "host/db/block.h"
#include "host/db/dictionary.h"
#include "host/db/symtab.h"

#include <gtest/gtest.h>

using namespace host;
using namespace host::test;

// Runs dictionaries, extension dictionaries, xdata and draw order against a live Database. Objects
// are reached through ids and short-lived open handles, while peek reads state without opening,
// including that of erased objects. Making an object owned by a dictionary and giving it a key are
// two calls, addObject and then setAt. Write handles are closed before the same object is erased
// or opened again.
TEST(Dictionaries, NamedObjectDictionaryAndSubDictionaries) {
  Database db;
  ObjectId groups;
  EXPECT_EQ(db.namedDictionary("acad_group", &groups, false), Es::Ok);
  ObjectId mine;
  EXPECT_EQ(db.namedDictionary("MY_APP", &mine, false), Es::KeyNotFound);
  ASSERT_EQ(db.namedDictionary("My_App", &mine, true), Es::Ok);
  ObjectId again;
  ASSERT_EQ(db.namedDictionary("MY_APP", &again, true), Es::Ok);
  EXPECT_EQ(again, mine);
  EXPECT_EQ(db.open(mine, OpenMode::ForRead)->ownerId(), db.namedObjectsDictionaryId());
  auto nod = db.open<Dictionary>(db.namedObjectsDictionaryId(), OpenMode::ForRead);
  // The entry keeps the spelling it was created with, although later lookups used "MY_APP".
  EXPECT_EQ(nod->entries().back().first, "My_App");
}

TEST(Dictionaries, EntriesKeysAndErasure) {
  Database db;
  ObjectId dict;
  db.namedDictionary("DATA", &dict, true);
  // Adds a record owned by the dictionary, then enters it under the key. The handle from open is a
  // temporary that ends with its statement, so the next open finds the dictionary closed.
  auto addX = [&](const char *key) {
    ObjectId id;
    EXPECT_EQ(db.addObject(std::make_unique<Xrecord>(), dict, &id), Es::Ok);
    EXPECT_EQ(db.open<Dictionary>(dict, OpenMode::ForWrite)->setAt(key, id), Es::Ok);
    return id;
  };
  ObjectId x1 = addX("One");
  addX("Two");
  {
    // The enclosing block ends this write open before the dictionary is erased below.
    auto d = db.open<Dictionary>(dict, OpenMode::ForWrite);
    EXPECT_EQ(d->setAt("ONE", x1), Es::DuplicateKey);
    EXPECT_EQ(d->suggestName("One"), "One1");
    EXPECT_EQ(d->suggestName("Three"), "Three");
    EXPECT_EQ(d->size(), 2u);
  }
  // Erasing the dictionary erases what it owns; un-erasing brings it back.
  ASSERT_EQ(db.erase(dict), Es::Ok);
  EXPECT_TRUE(db.peek(x1)->isErased());
  ASSERT_EQ(db.erase(dict, false), Es::Ok);
  EXPECT_FALSE(db.peek(x1)->isErased());
  // An erased entry frees its key.
  ASSERT_EQ(db.erase(x1), Es::Ok);
  EXPECT_FALSE(db.open<Dictionary>(dict, OpenMode::ForRead)->has("one"));
  // The check is inside addX, which expects setAt to return Ok and not DuplicateKey.
  addX("One");
}

TEST(Dictionaries, ExtensionDictionaryLifeCycle) {
  Database db;
  ObjectId e = append(db, line(0, 0, 1, 1));
  ObjectId ext;
  {
    auto w = db.open(e, OpenMode::ForWrite);
    ASSERT_EQ(w->createExtensionDictionary(&ext), Es::Ok);
    ObjectId same;
    // A second call hands back the existing dictionary's id instead of making another.
    w->createExtensionDictionary(&same);
    EXPECT_EQ(same, ext);
  }
  EXPECT_EQ(db.open(ext, OpenMode::ForRead)->ownerId(), e);
  ObjectId x;
  db.addObject(std::make_unique<Xrecord>(), ext, &x);
  db.open<Dictionary>(ext, OpenMode::ForWrite)->setAt("K", x);
  // Not released while it holds entries.
  EXPECT_EQ(db.open(e, OpenMode::ForWrite)->releaseExtensionDictionary(), Es::InvalidInput);
  // Goes and comes back with its object.
  db.erase(e);
  EXPECT_TRUE(db.peek(ext)->isErased());
  EXPECT_TRUE(db.peek(x)->isErased());
  db.erase(e, false);
  EXPECT_FALSE(db.peek(x)->isErased());
  db.open<Dictionary>(ext, OpenMode::ForWrite)->remove("K");
  // Removing the entry also clears the record's owner, and the now empty dictionary can be
  // released.
  EXPECT_EQ(db.peek(x)->ownerId(), ObjectId{});
  ASSERT_EQ(db.open(e, OpenMode::ForWrite)->releaseExtensionDictionary(), Es::Ok);
  EXPECT_TRUE(db.peek(ext)->isErased());
  EXPECT_TRUE(db.peek(e)->extensionDictionary().isNull());
}

TEST(Xdata, ByRegisteredApplication) {
  Database db;
  ObjectId e = append(db, line(0, 0, 1, 1));
  auto w = db.open(e, OpenMode::ForWrite);
  // The name must be in the AppId table first. Once registered, its case does not matter: "MYAPP",
  // "MyApp" and "myapp" reach the same data.
  EXPECT_EQ(w->setXdata("MYAPP", {{1000, "x"}}), Es::KeyNotFound);
  db.addRecord(TableKind::AppId, std::make_unique<AppIdRecord>("MYAPP"));
  ASSERT_EQ(w->setXdata("MyApp", {{1000, "x"}, {1040, 2.0}}), Es::Ok);
  ASSERT_NE(w->xdata("MYAPP"), nullptr);
  EXPECT_EQ(w->xdata("myapp")->size(), 2u);
  // An empty list removes the application's data, so the lookup gives null, not an empty list.
  ASSERT_EQ(w->setXdata("MYAPP", {}), Es::Ok);
  EXPECT_EQ(w->xdata("MYAPP"), nullptr);
}

TEST(DrawOrder, MovesAndTheStoredPairs) {
  Database db;
  ObjectId a = append(db, line(0, 0, 1, 0));
  ObjectId b = append(db, line(0, 0, 2, 0));
  ObjectId c = append(db, line(0, 0, 3, 0));
  ObjectId t;
  EXPECT_EQ(db.sortentsTable(db.modelSpaceId(), &t, false), Es::KeyNotFound);
  ASSERT_EQ(db.sortentsTable(db.modelSpaceId(), &t, true), Es::Ok);
  auto w = db.open<SortentsTable>(t, OpenMode::ForWrite);
  using V = std::vector<ObjectId>;
  EXPECT_EQ(w->drawOrder(), (V{a, b, c}));
  // The order runs from bottom to top, so c moves to the front.
  ASSERT_EQ(w->moveToBottom({c}), Es::Ok);
  EXPECT_EQ(w->drawOrder(), (V{c, a, b}));
  ASSERT_EQ(w->moveToTop({c, a}), Es::Ok);
  EXPECT_EQ(w->drawOrder(), (V{b, c, a}));
  // From b, c, a: taking b out leaves c, a, and b goes in just after c, giving c, b, a.
  ASSERT_EQ(w->moveAbove({b}, c), Es::Ok);
  EXPECT_EQ(w->drawOrder(), (V{c, b, a}));
  ASSERT_EQ(w->moveBelow({a}, c), Es::Ok);
  EXPECT_EQ(w->drawOrder(), (V{a, c, b}));
  // The reference entity may not be among those being moved, and unknown ids are refused as well.
  EXPECT_EQ(w->moveAbove({a}, a), Es::InvalidInput);
  EXPECT_EQ(w->moveToTop({ObjectId{99999}}), Es::InvalidInput);
  // The pairs are a permutation of the entities' own ids.
  for (const auto &[ent, key] : w->pairs()) EXPECT_NE(ent.value, key);
  w.close();
  db.erase(c);
  // Erased entities drop out of the order: a, c, b without c is a, b.
  EXPECT_EQ(db.open<SortentsTable>(t, OpenMode::ForRead)->drawOrder(), (V{a, b}));
  // The table is kept in the extension dictionary of the block whose entities it orders.
  ObjectId ext = db.peek(db.modelSpaceId())->extensionDictionary();
  EXPECT_EQ(db.open<Dictionary>(ext, OpenMode::ForRead)->find("ACAD_SORTENTS"), t);
}
