// GTEXT and GCTEXT on a page of real size (A4 at 200 dpi) with each of
// their allocations failed in turn: whichever fails, the raster and the
// drawing stay as they were and the failure is shown; the first attempt
// that meets no failure burns the text.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "plugin/rasterize/tests/burntest.h"
#include "plugin/rasterize/tests/textburn.h"

using namespace burntest;

namespace {

struct Attempt {
  long n;
  bool failed; // the armed allocation was reached
  size_t ink;
  std::map<std::string, int> kinds;
  std::string output;
};

BurnSession *running = nullptr;
std::vector<Attempt> attempts;
long nextFailure = 1;
bool done = false;

int arm() {
  if (!done) heapFailAt(nextFailure);
  return host::RTNORM;
}

int record() {
  const bool seen = heapFailureSeen();

  heapFailAt(0);
  if (done) return host::RTNORM;
  attempts.push_back({nextFailure++, seen, ink(running->engine()), liveKinds(running->db()), running->s.take()});
  done = !seen;
  return host::RTNORM;
}

class TextMemory : public edittest::EditTest {};

// Runs the command's script until an attempt meets no failure; the
// drawing's kinds before the first attempt.
std::map<std::string, int> sweep(const BitmapModel &page, const std::string &name, const std::string &attempt) {
  attempts.clear();
  nextFailure = 1;
  done = false;
  std::string script;
  for (int i = 0; i < 80; ++i) script += "ARM\n" + attempt + "RECORD\n";
  std::map<std::string, int> drawing;
  for (int session = 0; session < 3 && !done; ++session) {
    BurnSession e(page, name, "", script);
    acedRegCmds()->addCommand("TEXTMEMORY", "ARM", "ARM", host::ACRX_CMD_MODAL, arm);
    acedRegCmds()->addCommand("TEXTMEMORY", "RECORD", "RECORD", host::ACRX_CMD_MODAL, record);
    textburn::useSansStyle(e.db());
    drawing = liveKinds(e.db());
    running = &e;
    e.run();
    running = nullptr;
    heapFailAt(0);
    CloseAllRastLayers();
    resetEngineState();
  }
  drawing["IMAGE"] = 1;
  return drawing;
}

void check(const std::map<std::string, int> &drawing, size_t startInk) {
  ASSERT_TRUE(done) << "no attempt got through " << attempts.size() << " failures";
  ASSERT_GT(attempts.size(), 3u);
  const Attempt &last = attempts.back();
  EXPECT_GT(last.ink, startInk + 30) << last.output;
  EXPECT_EQ(last.kinds, drawing) << last.output;
  for (size_t i = 0; i + 1 < attempts.size(); ++i) {
    const Attempt &a = attempts[i];
    SCOPED_TRACE("allocation " + std::to_string(a.n));
    ASSERT_TRUE(a.failed);
    EXPECT_EQ(a.kinds, drawing) << a.output;
    EXPECT_EQ(a.ink, startInk) << a.output;
  }
}

} // namespace

TEST_F(TextMemory, GtextFailingAnywhereLeavesRasterAndDrawing) {
  const std::map<std::string, int> drawing = sweep(blank(1654, 2339), "gtext-memory", "GTEXT\n2,10\n0.1\n0\nHI\n");
  check(drawing, 0);
}

TEST_F(TextMemory, GctextFailingAnywhereLeavesRasterAndDrawing) {
  BitmapModel page = blank(1654, 2339);
  for (uint32_t y = 1300; y < 1400; ++y)
    for (uint32_t x = 200; x < 600; ++x) page.set(x, y, 1);
  const std::map<std::string, int> drawing =
      sweep(page, "gctext-memory", "GCTEXT\n1.9,9.3\n6.1,9.3\n6.1,10.5\n\n0.1\nHI\n");
  check(drawing, 40000);
}
