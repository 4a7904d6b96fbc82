// entget/entmake/entmod/entdel/entnext/entlast through the database: common
// properties and extended data around the kinds' groups, sequences, and the
// refusals.
#include "dbtestkit.h"

#include "host/db/block.h"
#include "host/db/entlist.h"
#include "host/db/symtab.h"

#include <gtest/gtest.h>

using namespace host;
using namespace host::test;

namespace {
// The list without the groups the database gives (-1, 330, 5) for comparing
// with what went in.
GroupList withoutIdentity(GroupList list) {
  // Each matching group is dropped and the rest keep their order, so two filtered lists can be
  // compared whole with ==.
  std::erase_if(list, [](const Group &g) { return g.code == -1 || g.code == 330 || g.code == 5; });
  return list;
}
} // namespace

TEST(EntList, MakeThenGetRoundTripsCommonPropertiesAndXdata) {
  Database db;
  // The application name must be registered before entMake sees it in a 1001 group, otherwise the
  // call ends in KeyNotFound, as MakeRefusals shows.
  db.addRecord(TableKind::AppId, std::make_unique<AppIdRecord>("KORV"));
  db.addRecord(TableKind::Layer, std::make_unique<LayerRecord>("Edges"));
  // Group -3 opens the extended data, so the groups after it belong to KORV and not to the circle.
  // Group 60 with 1 is what makes visible() false below.
  GroupList in{{0, "CIRCLE"}, {8, "Edges"}, {6, "Continuous"}, {62, 3}, {48, 2.0}, {370, 35}, {60, 1},
               {10, Point3d{1, 2, 0}}, {40, 4.0}, {-3}, {1001, "KORV"}, {1000, "note"}, {1070, 7}};
  ObjectId id;
  ASSERT_EQ(entMake(db, in, &id), Es::Ok);
  ASSERT_EQ(entLast(db), id);
  auto e = db.open<Entity>(id, OpenMode::ForRead);
  EXPECT_EQ(e->layer(), "Edges");
  EXPECT_EQ(e->colorIndex(), 3);
  EXPECT_EQ(e->lineWeight(), 35);
  EXPECT_DOUBLE_EQ(e->linetypeScale(), 2.0);
  EXPECT_FALSE(e->visible());
  EXPECT_EQ(std::get<CircleData>(e->data()).radius, 4.0);
  e.close();
  GroupList out;
  ASSERT_EQ(entGet(db, id, &out), Es::Ok);
  // The entity's id and type are pinned to the first two places, while 330 is looked up by code.
  // The input named no owner, so the circle went to model space.
  EXPECT_EQ(out[0], (Group{-1, id}));
  EXPECT_EQ(out[1], (Group{0, "CIRCLE"}));
  EXPECT_EQ(*findGroup(out, 330), (Group{330, db.modelSpaceId()}));
  // What came in comes back, in any order, xdata last.
  GroupList back = withoutIdentity(out);
  for (const Group &g : in) EXPECT_NE(std::find(back.begin(), back.end(), g), back.end()) << g.code;
  EXPECT_EQ(back.back(), (Group{1070, 7}));
  // And making from what entget gave makes the same entity.
  ObjectId copy;
  // back carries no -1, 330 or 5, so the copy gets an identity of its own instead of clashing with
  // the first circle.
  ASSERT_EQ(entMake(db, back, &copy), Es::Ok);
  EXPECT_TRUE(db.peek(copy)->sameState(*db.peek(id)) == false); // another id
  GroupList again;
  entGet(db, copy, &again);
  // This comparison includes the order of the groups, unlike the search above.
  EXPECT_EQ(withoutIdentity(again), back);
}

TEST(EntList, MakeRefusals) {
  Database db;
  ObjectId layer0;
  db.getRecord(TableKind::Layer, "0", &layer0);
  ObjectId erasedBlock;
  db.addRecord(TableKind::Block, std::make_unique<BlockRecord>("Gone"), &erasedBlock);
  db.erase(erasedBlock);
  // A name that finds nothing, such as a linetype or an application, gives KeyNotFound, while a
  // malformed list or a bad owner gives InvalidInput. The three owner rows differ in kind: a live
  // record that is no block, an erased block, and an id the database does not know.
  struct Case {
    const char *why;
    GroupList list;
    Es expected;
  } cases[] = {
      {"unknown type", {{0, "WIDGET"}, {10, Point3d{}}}, Es::InvalidInput},
      {"no type", {{8, "0"}, {10, Point3d{}}}, Es::InvalidInput},
      {"missing centre", {{0, "CIRCLE"}, {40, 1.0}}, Es::InvalidInput},
      {"unknown linetype", {{0, "POINT"}, {6, "DASHDOT"}, {10, Point3d{}}}, Es::KeyNotFound},
      {"owner not a block", {{0, "POINT"}, {330, layer0}, {10, Point3d{}}}, Es::InvalidInput},
      {"owner erased", {{0, "POINT"}, {330, erasedBlock}, {10, Point3d{}}}, Es::InvalidInput},
      {"owner unknown", {{0, "POINT"}, {330, ObjectId{77777}}, {10, Point3d{}}}, Es::InvalidInput},
      {"colour out of range", {{0, "POINT"}, {62, 300}, {10, Point3d{}}}, Es::InvalidInput},
      {"unregistered xdata", {{0, "POINT"}, {10, Point3d{}}, {-3}, {1001, "NOAPP"}, {1000, "x"}}, Es::KeyNotFound},
      {"xdata without app", {{0, "POINT"}, {10, Point3d{}}, {-3}, {1000, "x"}}, Es::InvalidInput},
      {"sub-entity alone", {{0, "VERTEX"}, {10, Point3d{}}}, Es::InvalidInput},
  };
  // Taken after the setup, so the added and erased block does not count as a difference. It is
  // compared once after all rows, so a leftover shows up without naming the row that left it.
  Snapshot before(db);
  for (const Case &c : cases) EXPECT_EQ(entMake(db, c.list), c.expected) << c.why;
  EXPECT_EQ(before.differenceTo(db), "");
}

TEST(EntList, MakeCreatesAMissingLayerButNotOnRefusal) {
  Database db;
  ObjectId id;
  ASSERT_EQ(entMake(db, {{0, "POINT"}, {8, "New Layer"}, {10, Point3d{}}}, &id), Es::Ok);
  // Looked up in capitals although it was made as "New Layer": record names match without regard
  // to case.
  EXPECT_TRUE(db.hasRecord(TableKind::Layer, "NEW LAYER"));
  // A list refused after the layer would have been made leaves no layer.
  EXPECT_EQ(entMake(db, {{0, "INSERT"}, {8, "Other"}, {2, "NoBlock"}, {10, Point3d{}}}), Es::KeyNotFound);
  EXPECT_FALSE(db.hasRecord(TableKind::Layer, "Other"));
  // One undo step for the layer and the entity.
  ASSERT_EQ(db.undo(), Es::Ok);
  // The undo reaches the first entMake, so the refused INSERT in between left no undo step of its
  // own.
  EXPECT_FALSE(db.contains(id));
  EXPECT_FALSE(db.hasRecord(TableKind::Layer, "New Layer"));
}

TEST(EntList, PolylineSequenceEntersAtSeqend) {
  // The sequence is held between calls: the header and each vertex return Ok, but nothing enters
  // the database until SEQEND completes the polyline. The header has to come first, since a VERTEX
  // alone is refused.
  Database db;
  ObjectId out;
  ASSERT_EQ(entMake(db, {{0, "POLYLINE"}, {8, "Outline"}, {66, 1}, {70, 1}}, &out), Es::Ok);
  // Ok together with a null id means the entity is still pending, and entLast agrees that nothing
  // has entered yet.
  EXPECT_TRUE(out.isNull());
  EXPECT_EQ(entLast(db), ObjectId{});
  ASSERT_EQ(entMake(db, {{0, "VERTEX"}, {10, Point3d{0, 0, 0}}}), Es::Ok);
  ASSERT_EQ(entMake(db, {{0, "VERTEX"}, {10, Point3d{5, 0, 0}}, {42, 0.5}}), Es::Ok);
  ASSERT_EQ(entMake(db, {{0, "SEQEND"}}, &out), Es::Ok);
  ASSERT_FALSE(out.isNull());
  auto e = db.open<Entity>(out, OpenMode::ForRead);
  // Only the header named a layer, so the finished polyline takes it from there.
  EXPECT_EQ(e->layer(), "Outline");
  auto &poly = std::get<Polyline2dData>(e->data());
  EXPECT_EQ(poly.vertices.size(), 2u);
  e.close();
  // entmod of the header keeps the vertices.
  GroupList list;
  entGet(db, out, &list);
  findGroup(list, 8)->value = std::string("0");
  ASSERT_EQ(entMod(db, list), Es::Ok);
  // The temporary handle lives to the end of the whole expression, so the data is still open while
  // its size is read.
  EXPECT_EQ(std::get<Polyline2dData>(db.open<Entity>(out, OpenMode::ForRead)->data()).vertices.size(), 2u);
}

TEST(EntList, ModChangesGeometryAndProperties) {
  Database db;
  ObjectId id;
  entMake(db, {{0, "LINE"}, {10, Point3d{0, 0, 0}}, {11, Point3d{1, 0, 0}}}, &id);
  Log log;
  db.open(id, OpenMode::ForRead)->addReactor(&log);
  // The handle that added the reactor closes at the end of its statement, which already logs an
  // objectClosed. Clearing here leaves just the events of the calls under test.
  log.clear();
  GroupList list;
  entGet(db, id, &list);
  findGroup(list, 11)->value = Point3d{9, 9, 0};
  list.push_back({62, 5});
  // No such layer exists yet; entMod makes it, as entMake does.
  list.push_back({8, "Made By Mod"});
  // Three changes go in with one call, and the log below holds a single openedForModify, so they
  // share one write.
  ASSERT_EQ(entMod(db, list), Es::Ok);
  auto e = db.open<Entity>(id, OpenMode::ForRead);
  EXPECT_EQ(std::get<LineData>(e->data()).end, (Point3d{9, 9, 0}));
  EXPECT_EQ(e->colorIndex(), 5);
  EXPECT_EQ(e->layer(), "Made By Mod");
  e.close();
  // entget's read, entmod's write, this test's read.
  EXPECT_EQ(log.events, (std::vector<std::string>{"objectClosed", "openedForModify", "modified", "modifiedGraphics",
                                                  "objectClosed", "objectClosed"}));
  // log is declared after db and so is destroyed first. It must be detached while both live, or
  // the entity would keep a pointer to a dead reactor.
  db.open(id, OpenMode::ForRead)->removeReactor(&log);
}

TEST(EntList, ModRefusals) {
  Database db;
  ObjectId id;
  entMake(db, {{0, "LINE"}, {10, Point3d{0, 0, 0}}, {11, Point3d{1, 0, 0}}}, &id);
  GroupList list;
  entGet(db, id, &list);
  // Every refused variant starts from a fresh copy of the good list, so each has a single fault.
  GroupList kind = list;
  findGroup(kind, 0)->value = std::string("CIRCLE");
  EXPECT_EQ(entMod(db, kind), Es::WrongKind);
  GroupList noId = list;
  // entGet puts the -1 group first, so erasing the first element removes the id.
  noId.erase(noId.begin());
  EXPECT_EQ(entMod(db, noId), Es::InvalidInput);
  GroupList badColour = list;
  badColour.push_back({62, -4});
  EXPECT_EQ(entMod(db, badColour), Es::InvalidInput);
  GroupList moved = list;
  // Changing the owner group is refused: entMod edits an entity where it is and does not move it
  // to another block.
  findGroup(moved, 330)->value = db.paperSpaceId();
  EXPECT_EQ(entMod(db, moved), Es::InvalidInput);
  EXPECT_EQ(entMod(db, {{-1, db.modelSpaceId()}, {0, "LINE"}}), Es::WrongKind);
  ASSERT_EQ(entDel(db, id), Es::Ok);
  // The list itself is still good; only the erased state makes entMod fail here.
  EXPECT_EQ(entMod(db, list), Es::WasErased);
  GroupList none;
  EXPECT_EQ(entGet(db, id, &none), Es::WasErased);
}

TEST(EntList, DelTogglesAndWalksSkipErased) {
  Database db;
  ObjectId a, b, c, p;
  entMake(db, {{0, "POINT"}, {10, Point3d{1, 0, 0}}}, &a);
  entMake(db, {{0, "POINT"}, {10, Point3d{2, 0, 0}}}, &b);
  entMake(db, {{0, "POINT"}, {10, Point3d{3, 0, 0}}}, &c);
  entMake(db, {{0, "POINT"}, {10, Point3d{4, 0, 0}}, {330, db.paperSpaceId()}}, &p);
  EXPECT_EQ(entNext(db), a);
  EXPECT_EQ(entNext(db, c), p); // paper space follows model space
  EXPECT_EQ(entLast(db), p);
  ASSERT_EQ(entDel(db, b), Es::Ok);
  EXPECT_EQ(entNext(db, a), c);
  EXPECT_EQ(entNext(db, b), c); // a walk goes on from an entity just deleted
  ASSERT_EQ(entDel(db, p), Es::Ok);
  // With p gone paper space has nothing live to offer, so entLast falls back to the last entity of
  // model space.
  EXPECT_EQ(entLast(db), c);
  ASSERT_EQ(entDel(db, b), Es::Ok); // again: un-erased
  // The un-erased b is back in its old place between a and c, not at the end.
  EXPECT_EQ(entNext(db, a), b);
  // An id that belongs to something other than an entity gives WrongKind; an id the database does
  // not know gives UnknownId.
  EXPECT_EQ(entDel(db, db.modelSpaceId()), Es::WrongKind);
  EXPECT_EQ(entDel(db, ObjectId{55555}), Es::UnknownId);
}
