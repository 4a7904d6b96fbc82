// The selection with every allocation failed in turn: the engine's heap
// allocations (the picks) and the module's own (pick image, prompts). Each
// run either selects what the window holds or reports the failure; no ink
// pixel is lost or doubled, the pick image goes, and nothing leaks.
#include "plugin/commands/tests/selectiontest.h"

#include "host/db/database.h"
#include "platform/heap.h"
#include "plugin/commands/selection.h"
#include "plugin/images/display.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "tests/support/failing_new.h"

using namespace selectiontest;

namespace {

constexpr int kRuns = 400;

int liveImages(PluginSession &s) {
  host::Database &db = s.session.documents().curDocument()->database();
  int n = 0;
  for (host::ObjectId id : db.allIds())
    if (const host::DbObject *o = db.peek(id); o && !o->isErased() && std::string(o->kindName()) == "IMAGE") ++n;
  return n;
}

// While picking (a failed pick may leave a pixel in both, which the
// selection's end resolves); after the pick was given back, the picture holds
// all of it.
bool inkWhole() {
  const BitmapModel got = selected(), rest = unpicked(), ink = picture();
  for (size_t i = 0; i < ink.pixels.size(); ++i) {
    if ((got.pixels[i] | rest.pixels[i]) != ink.pixels[i]) return false;
    if (!engine.sel.selecting && rest.pixels[i] != ink.pixels[i]) return false;
  }
  return true;
}

// One selection of the window as a command runs it: the pick given back
// when it did not finish. The status of the selection.
int selectWindow(PluginSession &s) {
  int method = SELECT_WINDOW;
  const int r = SelectRasterObjects(0, &method, PromptText(141), 0);
  EXPECT_TRUE(inkWhole());
  const bool whole = selected().pixels == boxModel(kBox(), BoxRule::Window).pixels;
  if (r == 1 && !whole) {
    EXPECT_TRUE(s.shown(PromptText(27)) || s.shown(PromptText(1))) << s.out;
  }
  ZevCancelPick();
  RemovePickImage();
  EXPECT_EQ(liveImages(s), 1);
  EXPECT_TRUE(inkWhole());
  return r;
}

std::string answers() {
  std::string a;
  for (int i = 0; i <= kRuns; ++i) a += kBox().answers() + "\n";
  return a;
}

} // namespace

TEST(SelectionMemory, EveryEngineAllocationFailing) {
  Raster r(answers());
  heapFailAt(0);
  ASSERT_EQ(selectWindow(r.s), 1);
  const long count = heapAllocationCount();
  ASSERT_GT(count, 0);
  for (long n = 1; n <= count && n < kRuns; ++n) {
    RastLayerTable.current->failed = 0;
    engine.outOfMemory = 0;
    heapFailAt(n);
    selectWindow(r.s);
    heapFailAt(0);
  }
}

TEST(SelectionMemory, EveryModuleAllocationFailing) {
  Raster r(answers());
  int reached = 0;
  for (long n = 0; n < kRuns; ++n) {
    RastLayerTable.current->failed = 0;
    testsupport::allocationsLeft = n;
    int method = SELECT_WINDOW;
    int result = -1;
    try {
      result = SelectRasterObjects(0, &method, PromptText(141), 1);
    } catch (const std::bad_alloc &) {
      ADD_FAILURE() << "an allocation failing escaped the selection at " << n;
    }
    const bool failed = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    if (!failed) break;
    ++reached;
    EXPECT_TRUE(inkWhole()) << n;
    ZevCancelPick();
    RemovePickImage();
    EXPECT_EQ(liveImages(r.s), 1) << n;
    (void)result;
  }
  EXPECT_GT(reached, 0);
}
