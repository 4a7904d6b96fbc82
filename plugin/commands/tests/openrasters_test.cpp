// The table of open rasters in a host session: names, growth, the failure
// flag travelling through the template, out of memory leaving the table as
// it was, saving an engine layer, the extents, and the error report that
// prints no leftover system error.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "engine/enginestate.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/tests/shellsession.h"
#include "tests/support/failing_new.h"

namespace {

// Gives each test an empty raster table and a fresh engine state inside a host session with an
// empty script. The session is a member, so it exists before SetUp and until after TearDown, and
// rasters are closed while it is still alive.
class OpenRasters : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngineState();
    CloseAllRastLayers();
    // Closing carries the last raster into the template; start each test
    // from a plain one.
    RasterSettings.failed = 0;
    RasterSettings.hidden = 0;
  }
  void TearDown() override {
    CloseAllRastLayers();
    // The flag is cleared after closing, since closing may have just copied a failed raster into
    // the template.
    RasterSettings.failed = 0;
    resetEngineState();
  }
  shelltest::PluginSession s{""};
};

} // namespace

TEST_F(OpenRasters, NamesTakeTheFirstFreeNumberAndStartAgainAfterClose) {
  ASSERT_EQ(NewRastLayer(), 1);
  ASSERT_EQ(NewRastLayer(), 1);
  ASSERT_EQ(NewRastLayer(), 1);
  EXPECT_STREQ(RastLayerTable.records[0]->layerName, "L1");
  EXPECT_STREQ(RastLayerTable.records[2]->layerName, "L3");
  EXPECT_STREQ(RastLayerTable.current->fileName, "UNNAMED");
  EXPECT_EQ(RastLayerTable.currentIndex, 2);
  for (int i = 3; i < 9; ++i) ASSERT_EQ(NewRastLayer(), 1); // the ninth grows the array
  EXPECT_EQ(RastLayerTable.count, 9);
  EXPECT_STREQ(RastLayerTable.records[8]->layerName, "L9");
  // Closing answers 1 when there were rasters to close and 0 when the table was already empty. The
  // current pointer falls back to the template in between.
  EXPECT_EQ(CloseAllRastLayers(), 1);
  EXPECT_EQ(RastLayerTable.current, &RasterSettings);
  EXPECT_EQ(CloseAllRastLayers(), 0);
  ASSERT_EQ(NewRastLayer(), 1);
  EXPECT_STREQ(RastLayerTable.current->layerName, "L1");
}

TEST_F(OpenRasters, OutOfMemoryFailureTravelsIntoTheTemplate) {
  ASSERT_EQ(NewRastLayer(), 1);
  ReportError(7);
  // Status 7 is reported without marking the raster, while status 21 below sets its failed flag.
  EXPECT_EQ(RastLayerTable.current->failed, 0);
  // A raster is usable only when it is loaded and not failed; the steps below change one condition
  // at a time.
  EXPECT_EQ(RastLayerUsable(RastLayerTable.current), 0); // not loaded
  RastLayerTable.current->loaded = 1;
  EXPECT_EQ(RastLayerUsable(RastLayerTable.current), 1);
  EXPECT_EQ(AnyRastLayerEditable(), 1);
  ReportError(21);
  EXPECT_EQ(RastLayerTable.current->failed, 1);
  EXPECT_EQ(RastLayerUsable(RastLayerTable.current), 0);
  EXPECT_EQ(AnyRastLayerEditable(), 0);
  // Closing copies the record into the template, flag included, and the next new raster is copied
  // from the template. It is therefore failed from the start, which is why the fixture clears the
  // flag around each test.
  CloseAllRastLayers();
  EXPECT_EQ(RasterSettings.failed, 1);
  ASSERT_EQ(NewRastLayer(), 1);
  EXPECT_EQ(RastLayerTable.current->failed, 1);
}

TEST_F(OpenRasters, ReportShowsTheStatusAndNoLeftoverSystemError) {
  // A stale errno is planted so that a report that appended the system's message would be caught.
  errno = ENOENT;
  ReportError(7);
  EXPECT_TRUE(s.shown(PromptText(7)));
  EXPECT_FALSE(s.shown(std::strerror(ENOENT)));
  EXPECT_EQ(s.take().find(std::strerror(ENOENT)), std::string::npos);
}

TEST_F(OpenRasters, FailingAllocationLeavesTheTableAsItWas) {
  ASSERT_EQ(NewRastLayer(), 1);
  RastLayerState *before = RastLayerTable.current;
  // Zero makes the very next allocation fail. The countdown is switched off right after the call,
  // before the expectations allocate memory of their own.
  testsupport::allocationsLeft = 0;
  const int opened = NewRastLayer();
  testsupport::allocationsLeft = -1;
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(RastLayerTable.count, 1);
  EXPECT_EQ(RastLayerTable.current, before);
  EXPECT_EQ(RastLayerTable.currentIndex, 0);
  EXPECT_EQ(before->failed, 1); // status 1 marks the raster failed
  EXPECT_TRUE(s.shown(PromptText(1)));
}

TEST_F(OpenRasters, ExtentsOfRastersAtNegativeCoordinates) {
  ASSERT_EQ(NewRastLayer(), 1);
  RastLayerState &r = *RastLayerTable.current;
  r.loaded = 1;
  r.attached = 1;
  r.dpi = 200;
  r.unitsPerInch = 1;
  // The order is lower left x and y, then upper right x and y.
  const double e[4] = {-50, -40, -10, -5};
  std::memcpy(r.extents, e, sizeof e);
  double box[4];
  int dpi = 0;
  double size = 0;
  EXPECT_EQ(RastLayersExtents(box, &dpi, &size), 1);
  EXPECT_EQ(box[0], -50);
  EXPECT_EQ(box[1], -40);
  // The upper corner comes back as 0,0 rather than the raster's own -10,-5, so the box reaches to
  // the origin.
  EXPECT_EQ(box[2], 0);
  EXPECT_EQ(box[3], 0);
  EXPECT_EQ(dpi, 200);
  // At 200 dpi and one unit per inch, a pixel measures 0.005 units.
  EXPECT_DOUBLE_EQ(size, 1.0 / 200);
  // A hidden raster is left out, and with no other raster to measure the answer is 0.
  r.hidden = 1;
  EXPECT_EQ(RastLayersExtents(box, &dpi, &size), 0);
}

TEST_F(OpenRasters, SavingAnEngineLayer) {
  const std::filesystem::path dir = shelltest::scratch("openrasters-save");
  ASSERT_EQ(NewRastLayer(), 1);
  RastLayerState &r = *RastLayerTable.current;
  // The engine call answers 0 on success, unlike the raster table calls, which answer 1. Layer 0
  // belongs to the first raster opened.
  ASSERT_EQ(ReditCreateLayerImage(0, 64, 48, 200, 200), 0);
  r.loaded = 1;
  r.saveFormat = 10;
  const std::string plain = (dir / "plain").string();
  ASSERT_EQ(SaveRastLayer(0, plain.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(plain));
  EXPECT_STREQ(r.fileName, plain.c_str());
  // The stored extension follows the path saved to: none here, ".tif" for the last save of this
  // test.
  EXPECT_STREQ(r.saveExt, "");
  // The parent folders don't exist and saving doesn't create them. The record must go on naming
  // the last file that was really written.
  const std::string missing = (dir / "no" / "such" / "x.tif").string();
  EXPECT_EQ(SaveRastLayer(0, missing.c_str()), 0);
  EXPECT_STREQ(r.fileName, plain.c_str());
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A save that failed is reported as failed and leaves the raster unnamed.
  r.named = 0;
  EXPECT_EQ(SaveCurrentRastLayer(missing.c_str()), 0);
  EXPECT_EQ(r.named, 0);
  EXPECT_STREQ(r.fileName, plain.c_str());
  EXPECT_EQ(SaveCurrentRastLayer(plain.c_str()), 1);
  EXPECT_EQ(r.named, 1);
  const std::string tif = (dir / "kept.tif").string();
  ASSERT_EQ(SaveRastLayer(0, tif.c_str()), 1);
  EXPECT_STREQ(r.saveExt, ".tif");
}

TEST_F(OpenRasters, TurningTheImageTurnsTheRecordsGeometry) {
  ASSERT_EQ(NewRastLayer(), 1);
  RastLayerState &r = *RastLayerTable.current;
  r.unitsPerInch = 1;
  ASSERT_EQ(ReditCreateLayerImage(0, 64, 48, 200, 200), 0);
  r.insertPoint[0] = 2;
  r.insertPoint[1] = 3;
  // A quarter turn swaps 64 x 48 pixels into 48 x 64. The extents are rebuilt from the insertion
  // point with pixels divided by dpi: 2 + 0.24 across and 3 + 0.32 up.
  TurnRaster(std::numbers::pi / 2);
  EXPECT_EQ(r.pixelWidth, 48);
  EXPECT_EQ(r.pixelHeight, 64);
  EXPECT_EQ(r.dpi, 200);
  EXPECT_DOUBLE_EQ(r.extents[0], 2);
  EXPECT_DOUBLE_EQ(r.extents[1], 3);
  EXPECT_DOUBLE_EQ(r.extents[2], 2 + 48.0 / 200);
  EXPECT_DOUBLE_EQ(r.extents[3], 3 + 64.0 / 200);
}
