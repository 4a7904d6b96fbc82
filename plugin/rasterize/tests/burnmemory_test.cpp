// A burn of a drawing into a raster of real size (A4 at 200 dpi) with each
// of its allocations failed in turn: whichever fails, the raster and the
// drawing stay as they were and the failure is shown, also when only the
// display of the burnt drawing met it; with none failing the drawing is
// burnt, and the image shows what the engine holds. A tolerance frame
// meets the same.
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/db/entlist.h"
#include "host/db/symtab.h"
#include "platform/heap.h"
#include "plugin/rasterize/tests/burntest.h"
#include "plugin/shell/catalog.h"

using namespace burntest;

namespace {

// One burn attempt with the nth allocation failing.
struct Attempt {
  long n;
  bool failed; // the armed allocation was reached
  size_t ink;
  bool reported; // message 22 shown by this attempt
  size_t shownInk; // black pixels of the image definition
  std::map<std::string, int> kinds;
  std::string output;
};

size_t boxesShowing(host::Session &session, const char *text) {
  size_t n = 0;
  for (const auto &box : session.boxes().messageBoxes()) n += box.text.find(text) != std::string::npos;
  return n + (session.transcript().find(text) != std::string::npos ? 1 : 0);
}

// The session's attempts, one after the other: allocation 1, 2 ... failed
// until a burn reaches no failure (and so burns the drawing).
BurnSession *running = nullptr;
std::vector<Attempt> attempts;
long nextFailure = 1;
bool burnt = false;
size_t shownSoFar = 0; // message 22 in the running session

int arm() {
  if (!burnt) heapFailAt(nextFailure);
  return host::RTNORM;
}

int record() {
  const bool seen = heapFailureSeen();
  heapFailAt(0);
  if (burnt) return host::RTNORM;
  const size_t inked = engineInk(running->width, running->height);
  const size_t shown = boxesShowing(running->s.session, PromptText(22));
  attempts.push_back({nextFailure++, seen, inked, shown > shownSoFar, definitionInk(*running),
                      liveKinds(running->db()), running->s.take()});
  shownSoFar = shown;
  burnt = !seen;
  return host::RTNORM;
}

class BurnMemory : public edittest::EditTest {
protected:
  // Burns of the drawing of dxf (a new one when empty; populate adds to it
  // in each session) with allocation 1, 2 ... failed in turn, 20 to a
  // session, until one burns without failing.
  void failEachAllocation(const std::string &dxf, const std::function<void(BurnSession &)> &populate,
                          size_t burntInk) {
    attempts.clear();
    nextFailure = 1;
    burnt = false;
    // A4 at 200 dpi.
    const BitmapModel scan = blank(1654, 2339);
    std::string script;
    for (int i = 0; i < 20; ++i) script += "ARM\nGBURN\n0.02\nY\nRECORD\n";
    std::map<std::string, int> drawing;
    for (int session = 0; session < 20 && !burnt; ++session) {
      reset();
      BurnSession e(scan, "burnmemory", dxf, script);
      populate(e);
      acedRegCmds()->addCommand("BURNTEST", "ARM", "ARM", host::ACRX_CMD_MODAL, arm);
      acedRegCmds()->addCommand("BURNTEST", "RECORD", "RECORD", host::ACRX_CMD_MODAL, record);
      drawing = liveKinds(e.db());
      running = &e;
      shownSoFar = 0;
      e.run();
      running = nullptr;
      heapFailAt(0);
    }
    ASSERT_TRUE(burnt) << "no burn got through " << attempts.size() << " failures";
    ASSERT_GT(attempts.size(), 10u);
    drawing["IMAGE"] = 1;
    // The burn that met no failure burnt the drawing, keeping its entities.
    const Attempt &last = attempts.back();
    EXPECT_GT(last.ink, burntInk);
    EXPECT_EQ(last.shownInk, last.ink);
    EXPECT_EQ(last.kinds, drawing) << last.output;
    for (size_t i = 0; i + 1 < attempts.size(); ++i) {
      const Attempt &a = attempts[i];
      SCOPED_TRACE("allocation " + std::to_string(a.n));
      ASSERT_TRUE(a.failed);
      EXPECT_EQ(a.kinds, drawing) << a.output;
      EXPECT_EQ(a.ink, 0u) << a.output;
      EXPECT_EQ(a.shownInk, 0u) << a.output;
      EXPECT_TRUE(a.reported) << a.output;
    }
  }
};

} // namespace

// A burn of the drawing makes some 160 allocations.
TEST_F(BurnMemory, EveryFailedAllocationLeavesTheRasterAndTheDrawingAsTheyWere) {
  failEachAllocation(makeDrawing("make", "burnmemory"), [](BurnSession &) {}, 10000);
}

// A tolerance frame of two rows, its symbols some two inches high, drawn
// with no font.
TEST_F(BurnMemory, ATolerancesFailedAllocationsLeaveTheRasterAsItWas) {
  failEachAllocation("", [](BurnSession &e) {
    auto style = std::make_unique<host::DimStyleRecord>("LARGE");
    style->textHeight = 0.18, style->gap = 0.2;
    ASSERT_EQ(e.db().addRecord(host::TableKind::DimStyle, std::move(style)), host::Es::Ok);
    ASSERT_EQ(host::entMake(e.db(), {{0, "TOLERANCE"}, {3, "LARGE"}, {10, host::Point3d{1, 8, 0}},
                                     {1, "{\\Fgdt;a}%%v{\\Fgdt;n}%%v{\\Fgdt;r}\n{\\Fgdt;k}"},
                                     {11, host::Point3d{1, 0, 0}}, {-3}, {1001, "ACAD"},
                                     {1000, PromptText(767)}, {1070, 140}, {1040, 2.0}}),
              host::Es::Ok);
  }, 5000);
}
