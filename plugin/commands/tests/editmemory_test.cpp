// Edits whose engine allocations fail one after the other: whatever step
// fails, the image definition shows the engine's picture, which is the scan
// or the whole edit; a failure is reported, keeps the scan and answers 0; the array reports its engine error as a failure,
// and the speckle clean-up puts the display callbacks back when its
// clean-up pass fails.
#include <string>

#include "engine/enginestate.h"
#include "platform/heap.h"
#include "plugin/commands/tests/allocsweep.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/images/display.h"

using namespace edittest;
using namespace allocsweep;

namespace {

struct Outcome {
  int result;
  bool failed;       // the armed allocation was reached
  bool reported;     // an engine failure message was shown
  bool callbacksSet; // the engine paints through the module again
  BitmapModel engine;
  BitmapModel definition;
};

// One run of command (its answers after ARM) with allocation n failing.
template <int (*Body)()>
Outcome attempt(const BitmapModel &picture, const std::string &answers, long n, bool dialogs) {
  CloseAllRastLayers();
  RasterSettings.failed = 0;
  resetEngineState();
  EditSession e(picture, "memory", "ARM\nTBODY\n" + answers + "COUNT\n");
  probe<Body>("TBODY");
  allocsweep::registerCommands();
  failAt = n;
  lastResult = -1;
  seen = false;
  e.run(dialogs);
  const bool failed = n > 0 && seen;
  heapFailAt(0);
  const bool reported = e.s.shown(PromptText(27)) || e.s.shown(PromptText(1)) || e.s.shown(PromptText(21));
  return {lastResult, failed, reported, engine.display.init == DrawingInitializer, e.engine(), e.definition()};
}

// Every allocation of the command failed in turn.
template <int (*Body)()>
void sweep(const BitmapModel &picture, const BitmapModel &edited, const std::string &answers) {
  const Outcome whole = attempt<Body>(picture, answers, 0, false);
  ASSERT_EQ(whole.result, 1);
  ASSERT_EQ(differences(whole.definition, edited), "");
  const long steps = counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome o = attempt<Body>(picture, answers, n, false);
    ASSERT_TRUE(o.failed);
    ASSERT_TRUE(o.callbacksSet);
    // What the image shows and saves is the engine's picture, and it is the
    // scan or the whole edit.
    EXPECT_EQ(differences(o.definition, o.engine), "");
    EXPECT_TRUE(differences(o.engine, picture).empty() || differences(o.engine, edited).empty());
    // A pick that failed is reported and selects nothing: the edit of the
    // empty selection changes nothing.
    if (o.result == 1 && o.reported) {
      EXPECT_EQ(differences(o.definition, picture), "");
    }
    if (o.result != 0) continue;
    ++failures;
    EXPECT_TRUE(o.reported);
    ASSERT_EQ(differences(o.definition, picture), "");
  }
  EXPECT_GT(failures, 0);
}

} // namespace

TEST_F(EditTest, EveryFailedAllocationOfAMoveLeavesTheScan) {
  const BitmapModel picture = scan(160, 96, 41);
  const Points p{picture.rows};
  // The window 10..40 x 10..30 moved 20 right and 15 down.
  BitmapModel edited = picture;
  for (int y = 10; y <= 30; ++y)
    for (int x = 10; x <= 40; ++x) edited.set(x, y, 0);
  for (int y = 10; y <= 30; ++y)
    for (int x = 10; x <= 40; ++x)
      if (picture.get(x, y)) edited.set(x + 20, y + 15, 1);
  sweep<GMOVE>(picture, edited, p(10.5, 10.5) + p(40.5, 30.5) + "\n" + p(12.5, 14.5) + p(32.5, 29.5));
}

TEST_F(EditTest, EveryFailedAllocationOfAnArrayLeavesTheScanAndAnswersFailure) {
  const BitmapModel picture = scan(96, 64, 42);
  const Points p{picture.rows};
  BitmapModel edited = picture;
  for (int y = 30; y <= 40; ++y)
    for (int x = 10; x <= 30; ++x)
      if (picture.get(x, y)) edited.set(x + 22, y, 1), edited.set(x + 44, y, 1);
  sweep<GARRAY>(picture, edited, p(10.5, 30.5) + p(30.5, 40.5) + "\nRectangular\n1\n3\n0.22\n");
}

TEST_F(EditTest, AFailedSpeckleCleanUpPutsTheDisplayCallbacksBack) {
  const BitmapModel picture = scan(48, 32, 43);
  // The whole run counts the allocations; then each fails in turn until one
  // fails inside the clean-up pass (after its callbacks were taken off).
  attempt<GCLEANIOP>(picture, "\n", 0, false);
  const long steps = counted;
  ASSERT_GT(steps, 0);
  // Every third allocation keeps the test short; the pass makes many.
  for (long n = 1; n <= steps; n += 3) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome o = attempt<GCLEANIOP>(picture, "\n", n, false);
    EXPECT_TRUE(o.callbacksSet);
    if (o.result == 0) {
      EXPECT_EQ(differences(o.definition, picture), "");
    }
  }
}
