// A draw command on a page of real size with the engine's allocations failed
// one after the other: whatever step fails, the raster and the image
// definition keep the page, the failure is shown and no entity is made; a
// run that reaches no failure draws the line and makes its entity.
#include <string>

#include "platform/heap.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/allocsweep.h"
#include "plugin/commands/tests/drawtest.h"
#include "plugin/shell/catalog.h"

using namespace edittest;
using namespace allocsweep;
using namespace drawtest;

namespace {

// Letter size at 100 dots per inch, with a band of scanned noise.
constexpr uint32_t kWidth = 850, kHeight = 1100;

struct Outcome {
  int result;
  bool failed, reported;
  size_t entities;
  BitmapModel engine, definition;
};

template <int (*Body)()> Outcome attempt(const BitmapModel &page, const std::string &answers, long n) {
  CloseAllRastLayers();
  RasterSettings.failed = 0;
  resetEngineState();
  EditSession e(page, "drawmemory", "GHYBRIDMODE\n1\nARM\nTBODY\n" + answers + "COUNT\n");
  probe<Body>("TBODY");
  allocsweep::registerCommands();
  failAt = n;
  seen = false;
  lastResult = -1;
  e.run();
  heapFailAt(0);
  bool reported = false;
  for (int status : {1, 21, 22, 27}) reported = reported || e.s.shown(PromptText(status));
  return {lastResult, n > 0 && seen, reported, drawnEntities(e).size(), e.engine(), e.definition()};
}

// A page with a band of noise across its middle.
BitmapModel page() {
  BitmapModel m(kHeight, kWidth);
  const BitmapModel noise = scan(kWidth, 200, 61);
  for (uint32_t y = 0; y < 200; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) m.set(x, y + 400, noise.get(x, y));
  return m;
}

// The command drawn whole once, then with each of its allocations failed.
template <int (*Body)()> void sweep(const std::string &answers) {
  const BitmapModel start = page();
  const Outcome whole = attempt<Body>(start, answers, 0);
  ASSERT_EQ(whole.result, 1);
  ASSERT_NE(differences(whole.engine, start), "");
  ASSERT_EQ(differences(whole.definition, whole.engine), "");
  ASSERT_EQ(whole.entities, 1u);
  const long steps = counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome o = attempt<Body>(start, answers, n);
    ASSERT_TRUE(o.failed);
    if (o.result == 1 && !o.reported) {
      // The failure was absorbed: the drawing is whole. (A failure of the
      // display's own scaling buffers leaves the definition unpainted; the
      // engine does not report those, for any command.)
      EXPECT_EQ(differences(o.engine, whole.engine), "");
      EXPECT_EQ(o.entities, 1u);
      continue;
    }
    ++failures;
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.reported);
    EXPECT_EQ(differences(o.engine, start), "");
    EXPECT_EQ(differences(o.definition, start), "");
    EXPECT_EQ(o.entities, 0u);
  }
  EXPECT_GT(failures, 0);
}

} // namespace

// One thick segment across the page, through the noise.
TEST_F(EditTest, EveryFailedAllocationOfALineLeavesThePage) {
  const Points p{kHeight};
  sweep<GLINE>(width(9) + p(40, 60) + p(800, 1050) + "\n");
}

// The outline goes to the engine as one polyline of its own.
TEST_F(EditTest, EveryFailedAllocationOfARectangleLeavesThePage) {
  const Points p{kHeight};
  sweep<GRECTANGLE>(width(6) + p(30, 40) + p(820, 1060));
}
