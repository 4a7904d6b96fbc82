// The raster layer state: the defaults of the settings template, records
// copied from it and back, the unit scale, and the defaults failing on every
// allocation in turn leaving the record as it was.
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/config.h"
#include "plugin/shell/keywords.h"
#include "tests/support/failing_new.h"

namespace {

// The record starts zeroed, so a field the defaults don't set reads as 0. A failed call is
// recorded as a test failure, but the record is still returned.
RastLayerState defaults() {
  RastLayerState r{};
  EXPECT_EQ(SetSettingsDefaults(&r, AttachExtensionTable), 1);
  return r;
}

} // namespace

TEST(LayerState, DefaultsOfANewRaster) {
  RasterSettings = defaults();
  const RastLayerState raster = RasterSettings; // a new open raster
  // Slot k holds pen k + 1, a hundredth of a unit wider for each pen: slot 0 is pen 1 at 0.01,
  // slot 4 is pen 5 at 0.05.
  for (int k = 0; k < kPenCount; ++k) {
    EXPECT_EQ(raster.penTable[k].pen, k + 1);
    EXPECT_DOUBLE_EQ(raster.penTable[k].width, 0.01 * (k + 1));
  }
  EXPECT_EQ(raster.color, 1);
  EXPECT_EQ(raster.highlightColor, 3);
  EXPECT_EQ(raster.saveFormat, 10);
  EXPECT_STREQ(raster.saveExt, ".tif");
  EXPECT_STREQ(raster.defaultExt, ".tif");
  EXPECT_STREQ(raster.backupExt, ".VYR");
  EXPECT_STREQ(raster.auxChoice, "DEFAULT");
  EXPECT_EQ(raster.saveAngle, -std::numbers::pi / 2);
  EXPECT_EQ(raster.auxAngle, std::numbers::pi / 2);
  EXPECT_EQ(raster.unitsPerInch, 1);
  EXPECT_EQ(raster.units, 1);
  EXPECT_EQ(raster.lineWidth, 0.01);
  EXPECT_EQ(raster.lineWidthFromPens, 1);
  EXPECT_EQ(raster.maxImageArea, 973440000.0);
  EXPECT_EQ(raster.textMinCharSize, 0.04);
  EXPECT_EQ(raster.textMaxCharSize, 0.4);
  EXPECT_EQ(raster.auxFlag3, 1);
  EXPECT_EQ(raster.attachDrawingImage, 1);
  EXPECT_EQ(raster.loaded, 0);
  EXPECT_EQ(raster.folder[0], '\0');
  // This has to stop the test on failure, since the next line dereferences the list.
  ASSERT_NE(raster.extensionList, nullptr);
  EXPECT_EQ(*raster.extensionList, (std::vector<std::string>{".cg4", ".tif", ".g4", ".g3", ".rnl", ".rlc"}));
}

TEST(LayerState, DefaultsClearTheFailureAndKeepTheSettingsBeside) {
  RastLayerState r = defaults();
  r.failed = 1;
  r.hybridMode = 1;
  ConvertOptionValue = 40;
  ASSERT_EQ(SetSettingsDefaults(&r, AttachExtensionTable), 1);
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.hybridMode, 0);
  // This value lives outside the record, so refilling the record must not touch it. It also
  // outlives the test, hence the 18 put back below.
  EXPECT_EQ(ConvertOptionValue, 40);
  ConvertOptionValue = 18;
}

TEST(LayerState, ARecordClosedGoesBackIntoTheTemplate) {
  RasterSettings = defaults();
  RastLayerState raster = RasterSettings;
  raster.hybridMode = 1;
  RasterSettings = raster; // all rasters closed
  EXPECT_EQ(RasterSettings.hybridMode, 1);
  // The pointers are compared, not the contents: after the assignment both records share one list.
  EXPECT_EQ(RasterSettings.extensionList, raster.extensionList);
}

TEST(LayerState, NewDefaultsLeaveCopiesTheirList) {
  RasterSettings = defaults();
  const RastLayerState copy = RasterSettings;
  // The copy shares its list with the template. New defaults must therefore install a fresh list;
  // rewriting the shared one would change the extensions of rasters already copied.
  const auto *before = copy.extensionList.get();
  ASSERT_EQ(SetSettingsDefaults(&RasterSettings, AttachExtensionTable), 1);
  EXPECT_NE(RasterSettings.extensionList.get(), before);
  EXPECT_EQ(copy.extensionList.get(), before);
  EXPECT_EQ(copy.extensionList->front(), ".cg4");
  // Dropping the template's list must not free it for the copy, whose six entries are still read
  // below.
  ForgetExtensionList(&RasterSettings);
  EXPECT_EQ(RasterSettings.extensionList, nullptr);
  EXPECT_EQ(copy.extensionList->size(), 6u);
}

TEST(LayerState, UnitScaleOfTheCurrentRecord) {
  RasterSettings = defaults();
  // With no raster open, the current record is the template itself, so the scale calls below write
  // into RasterSettings.
  ASSERT_EQ(RastLayerTable.current, &RasterSettings);
  EXPECT_EQ(SetRastLayerScale(2.5), 2.5);
  EXPECT_EQ(RasterSettings.unitsPerInch, 2.5);
  // With this switch at 0 the requested 2.5 is ignored: a scale of 1 is stored and returned.
  RasterSettings.scaleUnitsByFactor = 0;
  EXPECT_EQ(SetRastLayerScale(2.5), 1);
  EXPECT_EQ(RasterSettings.unitsPerInch, 1);
}

TEST(LayerState, CopiesAreCutAtACharacterBoundary) {
  // Six bytes hold five characters and the terminator, so "abcde" just fits.
  char field[6];
  EXPECT_TRUE(CopySetting(field, "abcde"));
  EXPECT_STREQ(field, "abcde");
  EXPECT_FALSE(CopySetting(field, "abcdef"));
  EXPECT_STREQ(field, "abcde");
  // The last character takes two bytes in UTF-8. A cut after five bytes would leave half of it, so
  // the whole character is dropped and four remain.
  EXPECT_FALSE(CopySetting(field, "abcd\xc3\xa9"));
  EXPECT_STREQ(field, "abcd");
  EXPECT_TRUE(CopySetting(field, nullptr));
  EXPECT_STREQ(field, "");
}

TEST(LayerState, FailedAllocationsLeaveTheRecordAsItWas) {
  int failures = 0;
  // Each round lets n allocations through and fails the next one, until n is large enough for the
  // call to succeed. The limit of 100 stops a call that never does.
  for (long n = 0;; ++n) {
    RastLayerState r = defaults();
    // These values differ from the defaults (color 1, failed 0), so a record written only in part
    // would show. The defaults above are made before the countdown is armed, so their allocations
    // don't count.
    r.color = 77;
    r.failed = 1;
    const auto *list = r.extensionList.get();
    testsupport::allocationsLeft = n;
    const int result = ReadConfigFileNamed(&r, "/nonexistent/vyrrast.cfg");
    // This must be read before the reset, because the idle value -1 is itself negative.
    const bool failedHere = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    if (result == 1) {
      EXPECT_EQ(r.color, 1);
      break;
    }
    ++failures;
    ASSERT_TRUE(failedHere);
    EXPECT_EQ(r.color, 77) << n;
    EXPECT_EQ(r.failed, 1) << n;
    EXPECT_EQ(r.extensionList.get(), list) << n;
    ASSERT_LT(n, 100);
  }
  EXPECT_GT(failures, 0);
}
