// GSEPARATE on a real-size page (A4 at 100 dpi) with the engine's
// allocations failing one after the other, and then the module's own: every
// run either separates the whole plan or leaves the drawing and the folder
// as they were (an old result of the same name is neither replaced nor
// attached as if new), and the session goes on to its next command.
#include "tests/support/failing_new.h"

#include "platform/heap.h"
#include "plugin/commands/tests/allocsweep.h"
#include "plugin/images/tests/septest.h"

using namespace septest;

namespace {

constexpr int kWidth = 827, kHeight = 1170;
constexpr long kStride = 17;
constexpr long kCounting = 1L << 40;

struct Outcome {
  bool separated = false;
  bool unchanged = false;
  bool failed = false;      // the armed allocation was reached
  bool sessionOn = false;   // the command after it ran
};

Outcome attempt(const std::string &plan, const std::filesystem::path &dir, const std::map<std::string, std::string> &before,
            long heapFail, long newFail) {
  SepSession e(plan, "ARM\nGSEPARATE\n" + planAnswers(2, 0, false) + "!accept\n!msgbox yes\nCOUNT\nGSEPARATE\n");
  allocsweep::registerCommands();
  allocsweep::failAt = heapFail;
  allocsweep::seen = false;
  const int images = e.liveCount("IMAGE"), defs = e.liveCount("IMAGEDEF"), layers = e.liveCount("LAYER");
  if (newFail >= 0) {
    // Allocation newFail fails (0: none, only counting).
    acedRegCmds()->addCommand("ALLOCSWEEP", "ARM", "ARM", host::ACRX_CMD_MODAL, [] {
      testsupport::allocationsLeft = allocsweep::failAt > 0 ? allocsweep::failAt - 1 : kCounting;
      return host::RTNORM;
    });
    acedRegCmds()->addCommand("ALLOCSWEEP", "COUNT", "COUNT", host::ACRX_CMD_MODAL, [] {
      const long left = testsupport::allocationsLeft.load();
      allocsweep::seen = left < 0;
      allocsweep::counted = kCounting - left;
      testsupport::allocationsLeft = -1;
      return host::RTNORM;
    });
    allocsweep::failAt = newFail;
  }
  e.s.session.runScript();
  testsupport::allocationsLeft = -1;
  heapFailAt(0);
  Outcome r;
  r.failed = allocsweep::seen;
  const auto results = e.results();
  const auto files = filesUnder(dir);
  r.unchanged = files == before && results.empty() && e.liveCount("IMAGE") == images &&
                e.liveCount("IMAGEDEF") == defs && e.liveCount("LAYER") == layers;
  r.separated = results.size() == 2 && e.liveCount("LAYER") == layers + 2 &&
                wrongPixels((dir / "1_plan.tif").string(), kWidth, kHeight, {Red}) == 0 &&
                wrongPixels((dir / "2_plan.tif").string(), kWidth, kHeight, {Green, Blue}) == 0;
  int layerDialogs = 0;
  for (const auto &d : e.s.session.dialogs().dialogs()) layerDialogs += d->name == "clrsep_layers";
  r.sessionOn = layerDialogs == 2;
  // Back to the folder as it was for the next run.
  for (const auto &[path, bytes] : files)
    if (!before.count(path)) std::filesystem::remove(path);
  for (const auto &[path, bytes] : before) std::ofstream(path, std::ios::binary) << bytes;
  return r;
}

} // namespace

TEST(ColorSepMemory, EveryFailedEngineAllocationSeparatesAllOrNothing) {
  const auto dir = imagetest::scratch("separate-memory");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
  std::ofstream(dir / "1_plan.tif") << "old walls";
  const auto before = filesUnder(dir);
  const Outcome whole = attempt(plan, dir, before, 0, -1);
  ASSERT_TRUE(whole.separated);
  const long steps = allocsweep::counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  // Every seventeenth allocation keeps the test short; the steps between are
  // the same kinds of allocation (tiles, rows, layer records).
  for (long n = 1; n <= steps; n += kStride) {
    SCOPED_TRACE("engine allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome r = attempt(plan, dir, before, n, -1);
    EXPECT_TRUE(r.separated || r.unchanged);
    EXPECT_TRUE(r.sessionOn);
    if (!r.separated) ++failures;
  }
  EXPECT_GT(failures, 0);
}

TEST(ColorSepMemory, EveryFailedModuleAllocationSeparatesAllOrNothing) {
  const auto dir = imagetest::scratch("separate-memory-new");
  const std::string plan = writePlan(dir / "plan.png", kWidth, kHeight);
  std::ofstream(dir / "1_plan.tif") << "old walls";
  const auto before = filesUnder(dir);
  const Outcome whole = attempt(plan, dir, before, 0, 0);
  ASSERT_TRUE(whole.separated);
  const long steps = allocsweep::counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  // The run makes many small allocations (texts, dialog records): a spread
  // of them, each failing in turn.
  const long stride = std::max(1L, steps / 25);
  for (long n = 1; n <= steps; n += stride) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome r = attempt(plan, dir, before, 0, n);
    EXPECT_TRUE(r.separated || r.unchanged);
    EXPECT_TRUE(r.sessionOn);
    if (!r.separated) ++failures;
  }
  EXPECT_GT(failures, 0);
}
