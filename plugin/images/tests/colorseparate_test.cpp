// GSEPARATE on a plan of known colour regions, planned through the two
// dialogs by script: every pixel lands in its colour's image, each image on
// its own layer over the plan, written in the chosen bitonal format; and a
// separation that cannot finish leaves the drawing and the folder as they
// were, the session going on.
#include <filesystem>

#include "plugin/images/tests/septest.h"
#include "plugin/commands/layerstate.h"
#include "plugin/shell/dbhelpers.h"

using namespace septest;

namespace {

constexpr int kWidth = 240, kHeight = 160;

} // namespace

TEST(ColorSeparate, EveryPixelLandsInTheImageOfItsColour) {
  const struct {
    int mode;
    int formatRow;
    const char *extension;
    const char *wallsLayer; // the layer of each result
    const char *roomsLayer;
  } cases[] = {
      {2, 0, "tif", "walls", "rooms"}, // TIFF G4, layers named by the images
      {1, 1, "tif", "0", "0"},         // uncompressed TIFF, the current layer
      {2, 3, "cg4", "walls", "rooms"}, // CALS G4
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " mode " + std::to_string(c.mode));
    const auto dir = imagetest::scratch("separate");
    const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
    SepSession e(plan, "GSEPARATE\n" + planAnswers(c.mode, c.formatRow) + "!accept\n");
    e.s.session.runScript();
    const std::string walls = (dir / ("walls_plan." + std::string(c.extension))).string();
    const std::string rooms = (dir / ("rooms_plan." + std::string(c.extension))).string();
    EXPECT_EQ(wrongPixels(walls, kWidth, kHeight, {Red}), 0) << e.s.out;
    EXPECT_EQ(wrongPixels(rooms, kWidth, kHeight, {Green, Blue}), 0);
    const std::map<std::string, std::string> want = {{walls, c.wallsLayer}, {rooms, c.roomsLayer}};
    EXPECT_EQ(e.results(), want) << e.s.out;
    // Nothing but the plan and the two results in the folder.
    EXPECT_EQ(filesUnder(dir).size(), 3u);
    // The right click previewed the green block: one white run per row of
    // it, drawn by the engine into the colour preview.
    const host::DialogModel &colours = *e.s.session.dialogs().dialogs().at(1);
    ASSERT_EQ(colours.name, "clrsep_colors");
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) green += colourAt(x, y, kWidth, kHeight) == Green;
    int runs = 0;
    bool counted = false;
    for (const host::DialogEvent &ev : colours.events) {
      runs += ev.kind == "image" && ev.key == "color_preview" && ev.detail.rfind("vector", 0) == 0;
      counted |= ev.kind == "set" && ev.key == "pixels" && ev.detail == "#" + std::to_string(green);
    }
    EXPECT_GT(runs, 10);
    EXPECT_TRUE(counted);
    // The slots were painted, each colour in its palette index.
    int slotFills = 0;
    for (const host::ImageOp &op : colours.tile("slots")->image) slotFills += op.kind == host::ImageOp::Kind::Fill && op.color >= 0;
    EXPECT_EQ(slotFills, 4);
    e.s.session.shutdown();
  }
}

TEST(ColorSeparate, TheResultsLieOverThePlan) {
  const auto dir = imagetest::scratch("separate-over");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
  SepSession e(plan, "GSEPARATE\n" + planAnswers(2, 0) + "!accept\n");
  {
    auto entity = e.db().open<host::Entity>(e.planId, host::OpenMode::ForWrite);
    auto data = std::get<host::ImageData>(entity->data());
    data.origin = {12.5, -3, 0};
    data.u = {0, 0.02, 0};
    data.v = {-0.02, 0, 0};
    entity->setData(data);
  }
  e.s.session.runScript();
  const host::ImageData planData = std::get<host::ImageData>(e.db().open<host::Entity>(e.planId, host::OpenMode::ForRead)->data());
  int results = 0;
  for (host::ObjectId id : e.db().allIds()) {
    const host::DbObject *o = e.db().peek(id);
    if (!o || o->isErased() || std::string(o->kindName()) != "IMAGE" || id == e.planId) continue;
    const auto data = std::get<host::ImageData>(e.db().open<host::Entity>(id, host::OpenMode::ForRead)->data());
    EXPECT_EQ(data.origin, planData.origin);
    EXPECT_EQ(data.u, planData.u);
    EXPECT_EQ(data.v, planData.v);
    ++results;
  }
  EXPECT_EQ(results, 2) << e.s.out;
}

TEST(ColorSeparate, AFailureLeavesDrawingAndFolderAsTheyWereAndTheSessionGoesOn) {
  const auto dir = imagetest::scratch("separate-fail");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
  // An old result of the same name that cannot be replaced (a folder of
  // that name): the other result must not stay, nor the old one be
  // attached as if it were new.
  std::ofstream(dir / "1_plan.tif") << "old walls";
  std::filesystem::create_directory(dir / "2_plan.tif");
  const auto before = filesUnder(dir);
  SepSession e(plan, "GSEPARATE\n" + planAnswers(2, 0, false) + "!accept\n!msgbox yes\nGSEPARATE\n");
  const int images = e.liveCount("IMAGE"), defs = e.liveCount("IMAGEDEF"), layers = e.liveCount("LAYER");
  e.s.session.runScript();
  EXPECT_EQ(filesUnder(dir), before) << e.s.out;
  EXPECT_EQ(e.liveCount("IMAGE"), images);
  EXPECT_EQ(e.liveCount("IMAGEDEF"), defs);
  EXPECT_EQ(e.liveCount("LAYER"), layers);
  EXPECT_TRUE(e.s.shown("2_plan.tif")) << e.s.out;
  // The session went on to the next command, whose dialog the script's end
  // cancelled.
  const auto &shown = e.s.session.dialogs().dialogs();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2]->name, "clrsep_layers");
}

TEST(ColorSeparate, CancellingEitherDialogChangesNothing) {
  for (const std::string &answers : {std::string("!cancel\n"), planAnswers(1, 0) + "!cancel\n",
                                     planAnswers(1, 0)}) {
    const auto dir = imagetest::scratch("separate-cancel");
    const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
    const auto before = filesUnder(dir);
    SepSession e(plan, "GSEPARATE\n" + answers);
    e.s.session.runScript();
    EXPECT_EQ(filesUnder(dir), before);
    EXPECT_EQ(e.liveCount("IMAGE"), 1) << e.s.out;
  }
}

TEST(ColorSeparate, NewImagesAndChosenLayersComeFromTheScript) {
  const auto dir = imagetest::scratch("separate-new");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
  // One image asked for, a second made with New; each put on a layer of
  // the drawing chosen in the list (mode 3).
  const std::string answers = "!tile count 1\n!tile mode_existing\n!accept\n"
                              "!tile name walls\n!tile rename\n!tile slots " + slot(4, Red) +
                              "\n!tile layer 2\n!tile name rooms\n!tile new\n!tile slots " + slot(4, Green) + "," +
                              slot(4, Blue) + "\n!tile layer 1\n!accept\n";
  SepSession e(plan, "GSEPARATE\n" + answers);
  ASSERT_EQ(EnsureLayer("scan-a", 1), 1);
  ASSERT_EQ(EnsureLayer("scan-b", 2), 1);
  e.s.session.runScript();
  const std::string walls = (dir / "walls_plan.tif").string(), rooms = (dir / "rooms_plan.tif").string();
  const std::map<std::string, std::string> want = {{walls, "scan-b"}, {rooms, "scan-a"}};
  EXPECT_EQ(e.results(), want) << e.s.out;
  EXPECT_EQ(wrongPixels(walls, kWidth, kHeight, {Red}), 0);
  EXPECT_EQ(wrongPixels(rooms, kWidth, kHeight, {Green, Blue}), 0);
}

TEST(ColorSeparate, UnsafeNamesAreRefusedInTheDialog) {
  const auto dir = imagetest::scratch("separate-unsafe");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
  // Each rename is refused with a message; the image keeps its name "1".
  std::string answers = "!tile count 1\n!accept\n";
  for (const char *bad : {"../../escaped", "sub/dir", "c:x"})
    answers += std::string("!tile name ") + bad + "\n!tile rename\n!msgbox ok\n";
  answers += "!tile slots " + slot(4, Red) + "\n!accept\n";
  SepSession e(plan, "GSEPARATE\n" + answers);
  e.s.session.runScript();
  int refusals = 0;
  for (const auto &box : e.s.session.boxes().messageBoxes()) refusals += box.text.find("must not") != std::string::npos;
  EXPECT_EQ(refusals, 3) << e.s.out;
  const std::map<std::string, std::string> want = {{(dir / "1_plan.tif").string(), "0"}};
  EXPECT_EQ(e.results(), want) << e.s.out;
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path().parent_path() / "escaped_plan.tif"));
}

TEST(ColorSeparate, AnRgbPlanIsSeparatedByItsCountedColours) {
  const auto dir = imagetest::scratch("separate-rgb");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight, true);
  // Counted in the order they appear: red 0, white 1, blue 2, green 3.
  const std::string answers = "!tile count 2\n!tile mode_name\n!accept\n!tile name walls\n!tile rename\n"
                              "!tile slots " + slot(4, 0) + "\n!tile images 1\n!tile name rooms\n!tile rename\n"
                              "!tile slots " + slot(4, 2) + "," + slot(4, 3) + "\n!accept\n";
  SepSession e(plan, "GSEPARATE\n" + answers);
  e.s.session.runScript();
  EXPECT_EQ(wrongPixels((dir / "walls_plan.tif").string(), kWidth, kHeight, {Red}), 0) << e.s.out;
  EXPECT_EQ(wrongPixels((dir / "rooms_plan.tif").string(), kWidth, kHeight, {Green, Blue}), 0);
}

TEST(ColorSeparate, AnImageTooWideForTheEngineIsRefusedOnce) {
  const auto dir = imagetest::scratch("separate-wide");
  const std::string plan = writePlan(dir / "wide.png", 131056, 2);
  SepSession e(plan, "GSEPARATE\n!accept\n");
  e.s.session.runScript();
  int shown = 0;
  for (const auto &box : e.s.session.boxes().messageBoxes()) shown += box.text == PromptText(756);
  EXPECT_EQ(shown, 1) << e.s.out;
  EXPECT_TRUE(e.s.session.dialogs().dialogs().empty());
}

TEST(ColorSeparate, AnImageOfMoreThan256ColoursIsRefusedBeforeAnyDialog) {
  const auto dir = imagetest::scratch("separate-many");
  host::PixelBuffer p;
  ASSERT_EQ(p.create(host::PixelModel::Rgb24, 20, 15), host::PixelStatus::Ok);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) p.row(y)[3 * x] = static_cast<uint8_t>(y * 20 + x), p.row(y)[3 * x + 1] = static_cast<uint8_t>(y);
  std::string error;
  const std::string plan = (dir / "many.png").string();
  ASSERT_TRUE(host::writeImageFile(p, plan, host::ImageWriteOptions{}, &error)) << error;
  SepSession e(plan, "GSEPARATE\n!accept\n");
  e.s.session.runScript();
  EXPECT_TRUE(e.s.shown(PromptText(1099))) << e.s.out;
  EXPECT_TRUE(e.s.session.dialogs().dialogs().empty());
  EXPECT_EQ(e.liveCount("IMAGE"), 1);
}

TEST(ColorSeparate, AttachingAColourScanOffersTheSeparation) {
  const auto dir = imagetest::scratch("separate-attach");
  const std::string plan = writePlan(dir / "scan.png", kWidth, kHeight);
  // The attach offers the colour tools; the separation is chosen there and
  // planned as GSEPARATE's would be.
  shelltest::PluginSession s("GATTACH\n!file " + plan + "\n!tile separate\n!accept\n" + planAnswers(2, 0) +
                             "!accept\n");
  RasterSettings.activateOnAttach = 1;
  s.session.runScript();
  EXPECT_EQ(wrongPixels((dir / "walls_scan.tif").string(), kWidth, kHeight, {Red}), 0) << s.out;
  EXPECT_EQ(wrongPixels((dir / "rooms_scan.tif").string(), kWidth, kHeight, {Green, Blue}), 0);
}
