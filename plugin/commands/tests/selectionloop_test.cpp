// The selection loop on a real raster: switching between adding and
// removing, Esc at either prompt, keywords it does not know, every method of
// its table, engine statuses, rotated images, and the prologue refusing a
// failed raster.
#include "plugin/commands/tests/selectiontest.h"

#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/keywords.h"

using namespace selectiontest;

namespace {

int select(int *method) { return SelectRasterObjects(0, method, PromptText(141), 1); }

std::string header(int text, int method) {
  return FormatText(PromptText(text), KeywordName(SelectKeywordTable, method));
}

// Messages shown in boxes (dialog boxes are in use) with text.
size_t boxes(PluginSession &s, const std::string &text) {
  size_t n = 0;
  for (const auto &box : s.session.boxes().messageBoxes()) n += box.text.find(text) != std::string::npos;
  return n;
}

size_t count(const std::string &out, const std::string &text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

BitmapModel unite(const BitmapModel &a, const BitmapModel &b, bool remove = false) {
  BitmapModel m = a;
  for (size_t i = 0; i < m.pixels.size(); ++i) m.pixels[i] = remove ? (a.pixels[i] && !b.pixels[i]) : (a.pixels[i] | b.pixels[i]);
  return m;
}

} // namespace

TEST(SelectionLoop, AddAndRemoveSwitchTheModeAndTheHeader) {
  const Box a{3.5, 3.5, 57.5, 47.5}, b{20.5, 10.5, 40.5, 30.5}, c{22.5, 22.5, 25.5, 25.5};
  int method = SELECT_WINDOW;
  Raster r(a.answers() + "Remove\n" + b.answers() + "Add\n" + c.answers() + "\n");
  EXPECT_EQ(select(&method), 1) << r.s.out;
  const BitmapModel expected =
      unite(unite(boxModel(a, BoxRule::Window), boxModel(b, BoxRule::Window), true), boxModel(c, BoxRule::Window));
  expectSelection(expected, nullptr, "add, remove, add", r.s.out);
  const std::string removing = header(113, SELECT_WINDOW), adding = header(112, SELECT_WINDOW);
  // Removing asks for b and once more (Add typed); adding at the start,
  // (Remove typed), for c and before the final Enter.
  EXPECT_EQ(count(r.s.out, removing), 2u) << r.s.out;
  EXPECT_EQ(count(r.s.out, adding), 4u) << r.s.out;
  EXPECT_LT(r.s.out.find(removing), r.s.out.rfind(adding));
  EXPECT_EQ(method, SELECT_WINDOW);
}

TEST(SelectionLoop, EscAtTheSecondCornerAsksTheWindowAgain) {
  int method = SELECT_WINDOW;
  Raster r(at(kBox().x0, kBox().y0) + "\n^C\n" + kBox().answers() + "\n");
  EXPECT_EQ(select(&method), 1) << r.s.out;
  expectSelection(boxModel(kBox(), BoxRule::Window), nullptr, "window after Esc", r.s.out);
  EXPECT_EQ(count(r.s.out, header(112, SELECT_WINDOW)), 3u) << r.s.out;
}

TEST(SelectionLoop, EscAtTheFirstPromptCancelsAndKeepsTheLastMethodUsed) {
  int method = SELECT_CROSSING;
  Raster r("Window\n" + kBox().answers() + "^C\n");
  RastLayerTable.current->lastSelectMethod = SELECT_CROSSING;
  EXPECT_EQ(SelectRasterObjects(0, &RastLayerTable.current->lastSelectMethod, PromptText(141), 1), 0) << r.s.out;
  EXPECT_EQ(RastLayerTable.current->lastSelectMethod, SELECT_WINDOW);
  // The window chosen by keyword asks with its own prompt first.
  EXPECT_NE(r.s.out.find(PromptText(107)), std::string::npos) << r.s.out;
  // Cancelled at once: the method stays.
  Raster again("^C\n", "again");
  EXPECT_EQ(select(&method), 0);
  EXPECT_EQ(method, SELECT_CROSSING);
}

TEST(SelectionLoop, AKeywordThatNamesNoMethodEndsAsCancelled) {
  int method = SELECT_WINDOW;
  Raster r("Bogus\n" + kBox().answers() + "\n");
  EXPECT_EQ(SelectRasterObjects(0, &method, "Window Bogus", 1), 0) << r.s.out;
  EXPECT_EQ(method, SELECT_WINDOW);
  // A stored method that names none starts with the window.
  method = SELECT_UNKNOWN;
  Raster again(kBox().answers() + "\n", "again");
  EXPECT_EQ(select(&method), 1) << again.s.out;
  expectSelection(boxModel(kBox(), BoxRule::Window), nullptr, "stored unknown", again.s.out);
  EXPECT_EQ(method, SELECT_WINDOW);
  // A stored one-shot method runs once; the window asks after it.
  method = SELECT_ALL;
  Raster all("\n", "all");
  EXPECT_EQ(select(&method), 1) << all.s.out;
  EXPECT_EQ(engine.sel.lastPickCode, REDIT_ALL);
  EXPECT_EQ(method, SELECT_WINDOW);
}

// The methods the picture's shapes show, each chosen by its keyword; the
// answers after it, and the model of what it takes (null: something within
// the ink).
TEST(SelectionLoop, EveryMethodByItsKeyword) {
  const std::vector<G_POINT> tri = {{10.5, 5.5}, {70.5, 5.5}, {10.5, 45.5}};
  const auto inTri = [&](int x, int y) { return insidePolygon(tri, x + 0.5, y + 0.5); };
  const auto nearTri = nearObjects([&](double x, double y) { return edgeDistance(tri, x, y); }, 2.0);
  std::string triAnswers;
  for (const G_POINT &p : tri) triAnswers += at(p.x, p.y) + "\n";
  triAnswers += "\n";
  // The fence from (3, 3.5) to (57, 3.5) runs through the first blob row.
  const auto onFence = [](int x, int y) { return y == 3 && x >= 3 && x <= 57; };
  BitmapModel ring(kHeight, kWidth), all = picture();
  for (int y = 50; y < kHeight; ++y)
    for (int x = 60; x < kWidth; ++x) ring.set(x, y, all.get(x, y));
  const BitmapModel none(kHeight, kWidth);
  const auto inRing = [&](int x, int y) { return ring.get(x, y) != 0; };
  const auto blobAt23 = [](int x, int y) { return x >= 22 && x <= 25 && y >= 22 && y <= 25; };
  // A rectangle on the edge (10.5, 5.5) to (70.5, 5.5), 40 pixels down.
  const std::vector<G_POINT> rect = {{10.5, 5.5}, {70.5, 5.5}, {70.5, 45.5}, {10.5, 45.5}};
  const auto inRect = [&](int x, int y) { return insidePolygon(rect, x + 0.5, y + 0.5); };
  const auto nearRect = nearObjects([&](double x, double y) { return edgeDistance(rect, x, y); }, 2.0);
  const std::string rectAnswers = at(10.5, 5.5) + "\n" + at(70.5, 5.5) + "\n" + at(70.5, 45.5) + "\n";
  struct Case {
    const char *keyword;
    std::string answers;
    BitmapModel expected;
    std::function<bool(int, int)> open;
    int finalMethod;
    int text; // a text the method shows, or 0
  } cases[] = {
      {"Crossing", kBox().answers(), boxModel(kBox(), BoxRule::Crossing), nullptr, SELECT_CROSSING, 0},
      {"CPolygon", triAnswers, shapeModel(inTri, BoxRule::Crossing), nearTri, SELECT_CROSSING_POLYGON, 0},
      {"IPolygon", triAnswers, shapeModel(inTri, BoxRule::Inside), nearTri, SELECT_INSIDE_POLYGON, 0},
      {"Fence", at(3, 3.5) + "\n" + at(57, 3.5) + "\n\n", shapeModel(onFence, BoxRule::Crossing), nullptr,
       SELECT_FENCE, 0},
      {"Object", at(23.5, 23.5) + "\n", shapeModel([](int x, int y) { return x == 23 && y == 23; }, BoxRule::Crossing),
       nullptr, SELECT_OBJECT, 0},
      // Two ends of a diameter.
      {"CEnter", at(79.75, 65) + "\n" + at(100.25, 65) + "\n", ring, nullptr, SELECT_CIRCLE_CENTRE, 0},
      {"Outside", kBox().answers(), boxModel(kBox(), BoxRule::Outside), nullptr, SELECT_OUTSIDE_WINDOW, 0},
      // Any part of the ring an arc through three of its points finds.
      {"Arc", at(100.25, 65) + "\n" + at(90, 54.75) + "\n" + at(79.75, 65) + "\n", none, inRing,
       SELECT_ARC, 0},
      {"POint", at(23.5, 23.5) + "\n", none, blobAt23, SELECT_POINT, 0},
      {"PIxel", at(23.5, 23.5) + "\n", none, blobAt23, SELECT_PIXEL, 0},
      {"RInside", rectAnswers, shapeModel(inRect, BoxRule::Inside), nearRect, SELECT_ROTATED_INSIDE, 0},
      {"RCrossing", rectAnswers, shapeModel(inRect, BoxRule::Crossing), nearRect, SELECT_ROTATED_CROSSING, 0},
  };
  for (const Case &c : cases) {
    int method = SELECT_WINDOW;
    Raster r(std::string(c.keyword) + "\n" + c.answers + "\n");
    EXPECT_EQ(select(&method), 1) << c.keyword << r.s.out;
    expectSelection(c.expected, c.open, c.keyword, r.s.out);
    EXPECT_EQ(method, c.finalMethod) << c.keyword;
    if (c.text) {
      EXPECT_NE(r.s.out.find(PromptText(c.text)), std::string::npos) << c.keyword << r.s.out;
    }
  }
}

// The one-shot methods: all, undo and previous, and the text picks the
// engine does not offer (reported like any failing status).
TEST(SelectionLoop, OneShotMethodsAndReportedStatuses) {
  {
    int method = SELECT_WINDOW;
    Raster r("ALL\n\n");
    EXPECT_EQ(select(&method), 1) << r.s.out;
    EXPECT_EQ(engine.sel.lastPickCode, REDIT_ALL);
    EXPECT_NE(r.s.out.find(PromptText(49)), std::string::npos) << r.s.out;
    EXPECT_EQ(method, SELECT_WINDOW);
  }
  {
    // A window, undone; then the previous selection of an empty selection.
    int method = SELECT_WINDOW;
    Raster r(kBox().answers() + "Undo\n\n");
    EXPECT_EQ(select(&method), 1) << r.s.out;
    const BitmapModel got = selected();
    EXPECT_EQ(std::count(got.pixels.begin(), got.pixels.end(), 1), 0) << r.s.out;
  }
  {
    int method = SELECT_WINDOW;
    Raster r("TEXTLine\n" + at(5.5, 65.5) + "\n" + at(54.5, 65.5) + "\nTEXTPick\nTEXTWindow\n" + kBox().answers() +
             "\n");
    EXPECT_EQ(select(&method), 1) << r.s.out;
    // The text line and window reach recognition's selection; the engine's
    // own text pick answers a status that is shown; the raster is still
    // usable, and the text window, which picked, is the method kept.
    EXPECT_EQ(boxes(r.s, PromptText(24)) + count(r.s.out, PromptText(24)), 1u) << r.s.out;
    EXPECT_EQ(RastLayerTable.current->failed, 0);
    EXPECT_EQ(method, SELECT_TEXT_WINDOW);
  }
  {
    // By vector entities: nothing to burn, so the selection ends as on Enter.
    int method = SELECT_WINDOW;
    Raster r("Vectors\n^C\n");
    EXPECT_EQ(select(&method), 1) << r.s.out;
  }
}

// The previous selection when there is none: the engine's status is shown,
// the loop goes on and the raster stays usable; of the statuses only 1 and
// 21 (memory) mark it failed.
TEST(SelectionLoop, EngineStatusesAreReportedAndOnlyMemoryFailsTheRaster) {
  int method = SELECT_WINDOW;
  Raster r("Previous\n" + kBox().answers() + "\n");
  EXPECT_EQ(select(&method), 1) << r.s.out;
  EXPECT_TRUE(r.s.shown(PromptText(14))) << r.s.out;
  expectSelection(boxModel(kBox(), BoxRule::Window), nullptr, "window after the status", r.s.out);
  EXPECT_EQ(RastLayerTable.current->failed, 0);
  EXPECT_EQ(method, SELECT_WINDOW);
  for (int status : {7, 24, 27}) {
    ReportError(status);
    EXPECT_EQ(RastLayerTable.current->failed, 0) << status;
  }
  for (int status : {1, 21}) {
    RastLayerTable.current->failed = 0;
    ReportError(status);
    EXPECT_EQ(RastLayerTable.current->failed, 1) << status;
  }
}

// The view: a window about the view's centre, 1.414 view heights wide and
// 1.2 high, picked once; the window method then asks on.
TEST(SelectionLoop, TheViewPicksItsWindowOnce) {
  int method = SELECT_WINDOW;
  Raster r("View\n\n");
  auto &vars = r.s.session.documents().curDocument()->database().sysVars();
  vars.setInternal("VIEWCTR", host::Point3d{0.305, 0.575, 0});
  vars.setInternal("VIEWSIZE", 0.1);
  EXPECT_EQ(select(&method), 1) << r.s.out;
  expectSelection(boxModel(Box{23.43, 16.5, 37.57, 28.5}, BoxRule::Window), nullptr, "view", r.s.out);
  EXPECT_EQ(method, SELECT_WINDOW);
}
