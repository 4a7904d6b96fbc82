// A raster line change whose allocations fail one after the other: whichever
// step fails, the engine's picture is either the picture as it was or the
// finished change, never a half change; a failure that made the command
// answer 0 or was reported leaves the picture as it was, in the engine and
// in the image definition.
#include <string>

#include "engine/enginestate.h"
#include "platform/heap.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/catalog.h"
#include "tests/support/drawings.h"

using namespace edittest;

namespace {

long failAt = 0;
long counted = 0;
bool seen = false;
std::string transcript;

int arm() {
  heapFailAt(failAt);
  return host::RTNORM;
}

int count() {
  counted = heapAllocationCount();
  seen = heapFailureSeen();
  heapFailAt(0);
  return host::RTNORM;
}

struct Outcome {
  int result;
  bool failed;
  bool reported;
  BitmapModel engine;
  BitmapModel definition;
};

Outcome attempt(const BitmapModel &picture, const std::string &answers, long n) {
  CloseAllRastLayers();
  RasterSettings.failed = 0;
  resetEngineState();
  // Answers that a failed step leaves unread are cancelled before COUNT.
  EditSession e(picture, "changememory", "ARM\nTBODY\n" + answers + "^C\nCOUNT\n");
  probe<GCLINE>("TBODY");
  acedRegCmds()->addCommand("EDITTEST", "ARM", "ARM", host::ACRX_CMD_MODAL, arm);
  acedRegCmds()->addCommand("EDITTEST", "COUNT", "COUNT", host::ACRX_CMD_MODAL, count);
  failAt = n;
  lastResult = -1;
  seen = false;
  e.run();
  heapFailAt(0);
  const bool reported = e.s.shown(PromptText(1)) || e.s.shown(PromptText(21)) || e.s.shown(PromptText(27));
  transcript = e.s.session.transcript();
  return {lastResult, n > 0 && seen, reported, e.engine(), e.definition()};
}

} // namespace

TEST_F(EditTest, EveryFailedAllocationOfALineChangeLeavesThePictureOrTheWholeChange) {
  BitmapModel picture(64, 96);
  testsupport::drawBand(picture, 10, 20, 80, 20, 3);
  const Points p{picture.rows};
  const std::string answers = p(80, 20) + p(10, 20) + p(79, 60) + "\n";
  const Outcome whole = attempt(picture, answers, 0);
  ASSERT_EQ(whole.result, 1);
  const BitmapModel edited = whole.engine;
  ASSERT_EQ(differences(whole.definition, edited), "");
  ASSERT_NE(differences(edited, picture), "");
  const long steps = counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome o = attempt(picture, answers, n);
    ASSERT_TRUE(o.failed) << transcript;
    const bool unchanged = differences(o.engine, picture).empty();
    // What the image shows and saves is the engine's picture.
    EXPECT_EQ(differences(o.definition, o.engine), "") << transcript;
    EXPECT_TRUE(unchanged || differences(o.engine, edited).empty()) << transcript;
    if (o.result == 0 || o.reported) {
      ++failures;
      EXPECT_TRUE(unchanged) << transcript;
      EXPECT_EQ(differences(o.definition, picture), "");
    }
  }
  EXPECT_GT(failures, 0);
}
