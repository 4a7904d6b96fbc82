// Database objects, draw order, visibility, layers, system variables and
// units as the plug-in reaches them.
#include "plugin/shell/tests/coordtest.h"

#include "host/db/dictionary.h"
#include "host/db/symtab.h"
#include "host/db/sysvars.h"
#include "plugin/shell/dbhelpers.h"

using coordtest::modelSpaceIds;

namespace {

// Each test runs on its own session and catalogue. The helpers are mostly called without a
// database, so a test checks their effect by reading the session's drawing through s.db().
class Helpers : public ::testing::Test {
protected:
  // The new line is found by its place, not by a returned id: it must be the last live entity of
  // model space, so model space can't be empty after the call.
  host::ObjectId line(double x0, double y0, double x1, double y1) {
    const double l[4] = {x0, y0, x1, y1};
    MakeLineEntity(l, 0, -1, nullptr);
    return modelSpaceIds(s.db()).back();
  }
  // The entity must be live, as the handle is used unchecked; it closes again at the end of the
  // expression.
  bool visible(host::ObjectId id) { return s.db().open<host::Entity>(id, host::OpenMode::ForRead)->visible(); }
  host::Point3d point(const char *name) { return s.db().sysVars().getPoint(name); }

  coordtest::Session s;
  coordtest::Catalogue cat;
};

TEST_F(Helpers, UnitNamesAndCodes) {
  // Code 20 is the last with its own name; codes outside the range, such as 21 and -3, fall back
  // to the inch.
  EXPECT_STREQ(UnitName(0), "Inch");
  EXPECT_STREQ(UnitName(21), "Inch");
  EXPECT_STREQ(UnitName(-3), "Inch");
  EXPECT_STREQ(UnitName(20), "Parsec");
  EXPECT_STREQ(UnitName(4), "Millimeter");
  // Pairs of image unit and expected drawing unit. The numberings differ, for example image unit 1
  // gives 4, the millimeter, and 21 past the end gives 0.
  const int map[][2] = {{1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 1}, {6, 2}, {7, 10}, {8, 3},
                        {9, 8}, {10, 9}, {11, 11}, {20, 20}, {0, 0}, {21, 0}};
  for (const auto &m : map) EXPECT_EQ(ImageUnitsToInsUnits(m[0]), m[1]) << m[0];
  double f = 0;
  // The return value only tells success; the factor comes back through f, here 25.4 millimeters to
  // one inch.
  ASSERT_EQ(ConvertUnits(1, 4, &f), 1);
  EXPECT_NEAR(f, 25.4, 1e-12);
}

TEST_F(Helpers, LayersAreMadeOnceAndLeftAlone) {
  EXPECT_EQ(EnsureLayer(nullptr, 1), 0);
  EXPECT_EQ(EnsureLayer("", 1), 0);
  ASSERT_EQ(EnsureLayer("SCAN-TEXT", 3), 1);
  host::ObjectId id;
  ASSERT_EQ(s.db().getRecord(host::TableKind::Layer, "SCAN-TEXT", &id), host::Es::Ok);
  {
    auto rec = s.db().open<host::LayerRecord>(id, host::OpenMode::ForWrite);
    EXPECT_EQ(rec->color, 3);
    EXPECT_EQ(rec->linetype, "CONTINUOUS");
    EXPECT_FALSE(rec->off || rec->frozen || rec->locked);
    // Locking the layer by hand gives the second EnsureLayer call a state it could wrongly reset.
    // The block closes the write handle before that call.
    rec->locked = true;
  }
  // The name matches without regard to case, so the existing layer counts as success and the new
  // colour 5 is ignored.
  EXPECT_EQ(EnsureLayer("scan-text", 5), 1);
  auto rec = s.db().open<host::LayerRecord>(id, host::OpenMode::ForRead);
  EXPECT_EQ(rec->color, 3);
  EXPECT_TRUE(rec->locked);
}

// Isolating one entity, then restoring with the same list, leaves exactly
// the entities hidden before hidden.
TEST_F(Helpers, IsolateThenRestore) {
  const host::ObjectId a = line(0, 0, 1, 1), b = line(1, 1, 2, 2), c = line(2, 2, 3, 3), d = line(3, 3, 4, 4);
  ASSERT_EQ(SetEntitiesVisible({c}, false), 1);
  // The list starts with d, which is visible, to show that isolating replaces the contents instead
  // of adding to them.
  std::vector<host::ObjectId> hidden{d};
  // Mode 0 hides all but b and records what was hidden already, here only c. Mode 1 below reads
  // that list: a and d return, c stays hidden.
  ASSERT_EQ(IsolateEntities(b, &hidden, 0), 1);
  EXPECT_EQ(hidden, std::vector<host::ObjectId>{c});
  EXPECT_FALSE(visible(a));
  EXPECT_TRUE(visible(b));
  EXPECT_FALSE(visible(c));
  EXPECT_FALSE(visible(d));
  ASSERT_EQ(IsolateEntities(b, &hidden, 1), 1);
  EXPECT_TRUE(visible(a));
  EXPECT_TRUE(visible(b));
  EXPECT_FALSE(visible(c));
  EXPECT_TRUE(visible(d));
}

TEST_F(Helpers, DrawOrderUnderTheDocumentLock) {
  const host::ObjectId a = line(0, 0, 1, 1), b = line(1, 1, 2, 2), c = line(2, 2, 3, 3);
  host::Document &doc = *s.session.documents().curDocument();
  MoveToTop(a);
  host::ObjectId tableId;
  ASSERT_EQ(s.db().sortentsTable(s.db().modelSpaceId(), &tableId, false), host::Es::Ok);
  // Opens the table afresh on each call and returns a copy, so every check sees the present order
  // and no handle stays open between helper calls.
  auto order = [&] { return s.db().open<host::SortentsTable>(tableId, host::OpenMode::ForRead)->drawOrder(); };
  // The order runs from bottom to top: a, b, c becomes b, c, a once a is moved to the top.
  EXPECT_EQ(order(), (std::vector<host::ObjectId>{b, c, a}));
  SetRelativeDrawOrder(a, b);
  const auto o = order();
  EXPECT_LT(std::find(o.begin(), o.end(), a), std::find(o.begin(), o.end(), b));
  EXPECT_EQ(doc.lockMode(), host::LockMode::None);
  {
    // The handle keeps the document write-locked for as long as it lives; leaving the block must
    // release the lock.
    SortentsHandle h;
    ASSERT_TRUE(GetModelSpaceSortents(&h));
    EXPECT_EQ(doc.lockMode(), host::LockMode::Write);
  }
  EXPECT_EQ(doc.lockMode(), host::LockMode::None);
  EXPECT_EQ(MoveToBottom(a), 1);
  EXPECT_EQ(order().front(), a);
}

TEST_F(Helpers, ObjectsOfModelSpace) {
  const host::ObjectId a = line(0, 0, 10, 5);
  double ext[4];
  ASSERT_EQ(GetEntityExtents(a, ext), 1);
  EXPECT_EQ(ext[2], 10);
  EXPECT_EQ(ext[3], 5);
  EXPECT_TRUE(IsOwnedBy(s.db().modelSpaceId(), a));
  EXPECT_FALSE(IsOwnedBy(s.db().paperSpaceId(), a));
  EXPECT_EQ(DrawEntity(a), 1);
  EXPECT_EQ(EraseObject(a), host::Es::Ok);
  EXPECT_EQ(DrawEntity(a), 0);
  EXPECT_EQ(GetEntityExtents(a, ext), 0);
  EXPECT_EQ(DocumentCount(), 1);

  // Fit points are flat x, y pairs, so the count 3 passed below means points, not the six numbers.
  const double fit[6] = {0, 0, 5, 5, 10, 0};
  ASSERT_EQ(MakeSplineEntity(3, fit, 0, 5, "CURVES"), 0); // no such layer: nothing added
  ASSERT_EQ(EnsureLayer("CURVES", 1), 1);
  ASSERT_EQ(MakeSplineEntity(3, fit, 0, 5, "CURVES"), 1);
  auto spline = s.db().open<host::Entity>(modelSpaceIds(s.db()).back(), host::OpenMode::ForRead);
  EXPECT_EQ(std::get<host::SplineData>(spline->data()).fitPoints.size(), 3u);
  EXPECT_EQ(spline->colorIndex(), 5);
  EXPECT_EQ(spline->layer(), "CURVES");
  spline.close();

  // A refused append leaves the entity with the caller.
  auto refused = std::make_unique<host::Entity>(host::EntityData{host::LineData{}});
  refused->setLinetype("DASHDOTX9");
  host::ObjectId id;
  EXPECT_NE(AppendToModelSpace(refused, &id), host::Es::Ok);
  EXPECT_NE(refused, nullptr);
  EXPECT_NE(s.out.find("Cannot add to entity to model space"), std::string::npos);
  auto taken = std::make_unique<host::Entity>(host::EntityData{host::LineData{}});
  EXPECT_EQ(AppendToModelSpace(taken, &id), host::Es::Ok);
  EXPECT_EQ(taken, nullptr);
  EXPECT_TRUE(IsOwnedBy(s.db().modelSpaceId(), id));
}

// The window grows only when the box reaches beyond it; the graphics
// screen is asked for either way.
TEST_F(Helpers, DrawingWindowExtendsOnlyBeyondItself) {
  line(0, 0, 100, 100);
  s.db().sysVars().setInternal("EXTMIN", host::Point3d{0, 0, 0});
  s.db().sysVars().setInternal("EXTMAX", host::Point3d{100, 100, 0});
  double box[4];
  GetDrawingWindow(box);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[3], 100);
  const host::Point3d before = point("VIEWCTR");
  ExtendDrawingWindow(10, 10, 50, 50);
  EXPECT_EQ(point("VIEWCTR"), before);
  // The window 0,0 to 100,100 joined with this box gives -100,0 to 100,300, whose centre is 0,150.
  ExtendDrawingWindow(-100, 0, 100, 300);
  EXPECT_EQ(point("VIEWCTR"), (host::Point3d{0, 150, 0}));
  EXPECT_EQ(GetDrawingWindow2(box), 8);
  EXPECT_EQ(box[2], 420);
  EXPECT_EQ(RefreshByCommand(), 1);
}

TEST_F(Helpers, SystemVariables) {
  EXPECT_TRUE(IsDrawingWritable());
  EXPECT_FALSE(IsPaperSpaceCurrent());
  EXPECT_EQ(SetSysvar1074(3), 0);
  // The call returns the value it replaced, so this one both proves that 3 was stored and puts 0
  // back.
  EXPECT_EQ(SetSysvar1074(0), 3);
  int v = -1;
  EXPECT_EQ(GetSysvarInt("TILEMODE", &v), host::RTNORM);
  EXPECT_EQ(v, 1);
  char buffer[8];
  EXPECT_STREQ(GetSysvarStringInto("CLAYER", buffer, sizeof buffer), "0");
  // Without a buffer the helper allocates the string, and the caller must release it with free.
  char *owned = GetSysvarStringInto("DWGNAME", nullptr, 0);
  ASSERT_NE(owned, nullptr);
  EXPECT_STREQ(owned, "Drawing1.dxf");
  std::free(owned);
  char small[4];
  // A short buffer cuts the text: size 4 holds three characters and the terminator.
  EXPECT_STREQ(GetSysvarStringInto("DWGNAME", small, sizeof small), "Dra");
  // A drawing never saved is found nowhere; the name is reported.
  char path[256];
  const char *ext = nullptr;
  const char *const exts[] = {".tif", nullptr};
  EXPECT_EQ(FindDrawingFile(path, sizeof path, &ext, exts), 0);
  EXPECT_NE(s.out.find("File Drawing1.dxf not found."), std::string::npos);
}

} // namespace
