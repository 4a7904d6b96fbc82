// The selection entries on a real raster: a first pick made for the user
// (inside a polygon, by rotated rectangles), adjusting a selection the
// engine holds, the pick image going in every case, the entries ending at
// once when the pick image cannot be made, and the prologue refusing a
// failed raster.
#include "plugin/commands/tests/selectiontest.h"

#include "host/db/database.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"

using namespace selectiontest;

namespace {

int liveImages(PluginSession &s) {
  host::Database &db = s.session.documents().curDocument()->database();
  int n = 0;
  for (host::ObjectId id : db.allIds())
    if (const host::DbObject *o = db.peek(id); o && !o->isErased() && std::string(o->kindName()) == "IMAGE") ++n;
  return n;
}

size_t boxes(PluginSession &s, const std::string &text) {
  size_t n = 0;
  for (const auto &box : s.session.boxes().messageBoxes()) n += box.text.find(text) != std::string::npos;
  return n;
}

const std::vector<G_POINT> kTriangle = {{10.5, 5.5}, {70.5, 5.5}, {10.5, 45.5}, {10.5, 5.5}};

BitmapModel triangleModel() {
  return shapeModel([](int x, int y) { return insidePolygon(kTriangle, x + 0.5, y + 0.5); }, BoxRule::Window);
}

bool nearTriangle(int x, int y) { return edgeDistance(kTriangle, x + 0.5, y + 0.5) < 1.0; }

} // namespace

TEST(SelectionEntries, InsideAPolygonFirstThenTheLoop) {
  int method = SELECT_WINDOW;
  Raster r("\n");
  std::vector<G_POINT> vertices = kTriangle;
  G_PGON polygon{};
  polygon.vertcnt = int32_t(vertices.size());
  polygon.closed = 1;
  polygon.vertlst = vertices.data();
  EXPECT_EQ(SelectRasterInPolygon(0, &method, PromptText(141), &polygon), 1) << r.s.out;
  expectSelection(triangleModel(), nearTriangle, "in polygon", r.s.out);
  EXPECT_EQ(liveImages(r.s), 1) << "the pick image is gone";
}

// A list longer than the shared buffer is cut to it, not copied past it.
TEST(SelectionEntries, AnOverlongPolygonIsCutToTheBuffer) {
  int method = SELECT_WINDOW;
  Raster r("\n");
  std::vector<G_POINT> vertices(300);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const double a = 2 * 3.14159265358979 * double(i) / double(vertices.size());
    vertices[i] = {60 + 50 * std::cos(a), 40 + 35 * std::sin(a)};
  }
  G_PGON polygon{};
  polygon.vertcnt = int32_t(vertices.size());
  polygon.vertlst = vertices.data();
  EXPECT_EQ(SelectRasterInPolygon(0, &method, PromptText(141), &polygon), 1) << r.s.out;
  const BitmapModel got = selected();
  EXPECT_GT(std::count(got.pixels.begin(), got.pixels.end(), 1), 0);
}

// An empty rectangle says nothing was selected and asks again; the next one
// selects, its corners go to the caller, and the loop follows.
TEST(SelectionEntries, RotatedRectanglesUntilOneSelects) {
  int method = SELECT_WINDOW;
  Raster r(at(6.5, 7.5) + "\n" + at(11.5, 7.5) + "\n" + at(11.5, 11.5) + "\n" + at(10.5, 5.5) + "\n" +
           at(70.5, 5.5) + "\n" + at(70.5, 45.5) + "\n\n");
  G_POINT corners[4] = {};
  EXPECT_EQ(SelectRasterByPolygon(0, &method, PromptText(141), corners), 1) << r.s.out;
  EXPECT_EQ(boxes(r.s, PromptText(7)), 1u) << r.s.out;
  const std::vector<G_POINT> rect = {{10.5, 5.5}, {70.5, 5.5}, {70.5, 45.5}, {10.5, 45.5}};
  expectSelection(shapeModel([&](int x, int y) { return insidePolygon(rect, x + 0.5, y + 0.5); }, BoxRule::Window),
                  [&](int x, int y) { return edgeDistance(rect, x + 0.5, y + 0.5) < 1.0; }, "rectangle", r.s.out);
  EXPECT_NEAR(corners[0].x, 0.105, 1e-9);
  EXPECT_NEAR(corners[0].y, 0.745, 1e-9);
  EXPECT_NEAR(corners[2].x, 0.705, 1e-9);
  EXPECT_NEAR(corners[2].y, 0.345, 1e-9);
  EXPECT_EQ(liveImages(r.s), 1);
  // Esc at the first corner: nothing selected, the pick given back.
  Raster esc("^C\n", "esc");
  EXPECT_EQ(SelectRasterByPolygon(0, &method, PromptText(141), corners), 0);
  EXPECT_EQ(liveImages(esc.s), 1);
  const BitmapModel got = selected();
  EXPECT_EQ(std::count(got.pixels.begin(), got.pixels.end(), 1), 0);
}

// The engine's own selection, adjusted: its pick mode stays.
TEST(SelectionEntries, EditingASelectionTheEngineMade) {
  const Box b{20.5, 10.5, 40.5, 30.5};
  int method = SELECT_WINDOW;
  Raster r("Remove\n" + b.answers() + "\n");
  RasterEdit(REDIT_PICK_SELECT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  G_EXTENTS all{0, 0, kWidth - 1, kHeight - 1};
  ASSERT_EQ(RasterEdit(REDIT_WINDOW, &all), 0);
  EXPECT_EQ(EditRasterSelection(0, &method, PromptText(141), 1), 1) << r.s.out;
  BitmapModel expected = picture();
  const BitmapModel removed = boxModel(b, BoxRule::Window);
  for (size_t i = 0; i < expected.pixels.size(); ++i) expected.pixels[i] &= !removed.pixels[i];
  expectSelection(expected, nullptr, "edited", r.s.out);
  EXPECT_EQ(liveImages(r.s), 1);
}

// Without its pick image every entry ends at once: nothing asked, the
// engine not picking, the method as it was.
TEST(SelectionEntries, NoPickImageEndsAtOnce) {
  Raster r(kBox().answers() + "\n");
  ASSERT_EQ(EraseDbObject(GetZevState().GetPickDefId()), 1);
  r.s.take();
  int method = SELECT_CROSSING;
  G_PGON polygon{};
  G_POINT corners[4] = {};
  EXPECT_EQ(SelectRasterObjects(0, &method, PromptText(141), 1), 0);
  EXPECT_EQ(EditRasterSelection(0, &method, PromptText(141), 1), 0);
  EXPECT_EQ(SelectRasterInPolygon(0, &method, PromptText(141), &polygon), 0);
  EXPECT_EQ(SelectRasterByPolygon(0, &method, PromptText(141), corners), 0);
  EXPECT_EQ(method, SELECT_CROSSING);
  EXPECT_EQ(engine.sel.selecting, 0);
  EXPECT_EQ(r.s.take(), "");
  EXPECT_EQ(liveImages(r.s), 1);
}

// A failed raster: the prologue says no raster is active and runs the
// activation, which closes the rasters and opens the image again; the
// failure goes with the closed record into the template.
TEST(SelectionEntries, AFailedRasterIsRefusedAndActivatedAgain) {
  Raster r("");
  ASSERT_EQ(RastLayerTable.count, 1);
  r.s.take();
  EXPECT_EQ(RasterIsActive(RastLayerTable.current), 1);
  EXPECT_EQ(r.s.take().find(PromptText(786)), std::string::npos);
  RastLayerTable.current->failed = 1;
  EXPECT_EQ(RasterIsActive(RastLayerTable.current), 1);
  EXPECT_NE(r.s.take().find(PromptText(786)), std::string::npos);
  EXPECT_EQ(RastLayerTable.count, 1);
  EXPECT_FALSE(GetZevState().GetImageId().isNull());
  EXPECT_EQ(RastLayerTable.current->failed, 1);
  // Still failed: refused again.
  EXPECT_EQ(RasterIsActive(RastLayerTable.current), 1);
  EXPECT_NE(r.s.take().find(PromptText(786)), std::string::npos);
}
