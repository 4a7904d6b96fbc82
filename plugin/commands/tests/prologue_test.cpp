// The command prologue refusing a raster that is not open, failed, detached
// or hidden (text 786 and the activation instead), in a host session.
#include <string>

#include <gtest/gtest.h>

#include "engine/enginestate.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/tests/shellsession.h"

namespace {

class Prologue : public ::testing::Test {
 protected:
  // The raster table and its settings are globals that outlive a test, so both ends of a test
  // clear them; the session member is built before this runs and destroyed after TearDown.
  void SetUp() override {
    resetEngineState();
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    RasterSettings.hidden = 0;
  }
  void TearDown() override {
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    RasterSettings.hidden = 0;
    resetEngineState();
  }
  RastLayerState &open() {
    EXPECT_EQ(NewRastLayer(), 1);
    RastLayerState &r = *RastLayerTable.current;
    r.loaded = 1;
    r.attached = 1;
    r.hidden = 0;
    return r;
  }
  shelltest::PluginSession s{""};
};

} // namespace

TEST_F(Prologue, RefusesWhatCannotBeEdited) {
  struct Case {
    const char *what;
    int failedOther, attached, hidden;
  } cases[] = {
      {"another raster failed", 1, 1, 0},
      {"detached", 0, 0, 0},
      {"hidden", 0, 1, 1},
  };
  for (const Case &c : cases) {
    CloseAllRastLayers();
    // Closing can carry a record's failure into these settings, and open() does not set failed
    // itself, so this is cleared after the close and before the first open().
    RasterSettings.failed = 0;
    RastLayerState &first = open();
    RastLayerState &second = open();
    // The failure is set on the first record while the second is the one checked: one failed
    // raster must block another.
    first.failed = c.failedOther;
    second.attached = c.attached;
    second.hidden = c.hidden;
    // Drops the output so far, so the text found below can only come from the RasterIsActive call.
    s.take();
    EXPECT_EQ(RasterIsActive(&second), 0) << c.what;
    EXPECT_NE(s.take().find(PromptText(786)), std::string::npos) << c.what;
  }
}

TEST_F(Prologue, RefusesWithNoRasterOpen) {
  EXPECT_EQ(RasterIsActive(RastLayerTable.current), 0);
  EXPECT_NE(s.take().find(PromptText(786)), std::string::npos);
}
