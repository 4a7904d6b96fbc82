// GTEXT, GCTEXT and GHTEXT on a page of real size (A4 at 200 dpi) with
// each of their allocations failed in turn (GCTEXT's and GHTEXT's from the
// prompt before the erase of their selection on): whichever fails, the
// drawing stays as it was and the raster too, neither erased nor holding
// any part of the text; the first attempt that meets no failure burns the
// text.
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
  size_t shown; // black pixels of the image definition
  std::map<std::string, int> kinds;
  std::string output;
};

BurnSession *running = nullptr;
const BitmapModel *page = nullptr;
size_t pageInk = 0;
std::vector<Attempt> attempts;
long nextFailure = 1;
bool done = false;
void (*preparing)(host::Database &) = nullptr;
std::map<std::string, int> *preparedKinds = nullptr;

int arm() {
  heapFailAt(nextFailure);
  return host::RTNORM;
}

int record() {
  const bool seen = heapFailureSeen();

  heapFailAt(0);
  const size_t inked = engineInk(running->width, running->height);
  attempts.push_back({nextFailure++, seen, inked, definitionInk(*running), liveKinds(running->db()), running->s.take()});
  done = !seen;
  // A page burnt by an attempt whose failure came after the text (the
  // pick's end) is put back for the next attempt.
  if (!done && inked != pageInk) {
    std::vector<uint32_t> words((page->columns + 31) / 32);
    for (uint32_t y = 0; y < page->rows; ++y) {
      std::fill(words.begin(), words.end(), 0u);
      auto *bytes = reinterpret_cast<uint8_t *>(words.data());
      for (uint32_t x = 0; x < page->columns; ++x)
        if (page->get(x, y)) bytes[x >> 3] |= uint8_t(0x80 >> (x & 7));
      reditRow row{static_cast<int32_t>(y), words.data()};
      RasterEdit(REDIT_PUT_ROW, &row);
    }
  }
  // The attempts left in the script are not run once one got through.
  return done ? host::RTERROR : host::RTNORM;
}

// What the command works on, added over the attached scan.
int prepare() {
  preparing(running->db());
  *preparedKinds = liveKinds(running->db());
  return host::RTNORM;
}

class TextMemory : public edittest::EditTest {};

// Runs the command's script until an attempt meets no failure; the
// drawing's kinds before the first attempt. add, when given, adds to each
// session's drawing what the command works on.
std::map<std::string, int> sweep(const BitmapModel &picture, const std::string &name, const std::string &attempt,
                                 void (*add)(host::Database &) = nullptr) {
  page = &picture;
  pageInk = ink(picture);
  attempts.clear();
  nextFailure = 1;
  done = false;
  std::string script = add ? "PREPARE\n" : "";
  for (int i = 0; i < 80; ++i) script += (attempt.find("'ARM") == std::string::npos ? "ARM\n" : "") + attempt + "RECORD\n";
  std::map<std::string, int> drawing;
  for (int session = 0; session < 3 && !done; ++session) {
    BurnSession e(picture, name, "", script);
    acedRegCmds()->addCommand("TEXTMEMORY", "ARM", "ARM", host::ACRX_CMD_MODAL | host::ACRX_CMD_TRANSPARENT, arm);
    acedRegCmds()->addCommand("TEXTMEMORY", "RECORD", "RECORD", host::ACRX_CMD_MODAL, record);
    acedRegCmds()->addCommand("TEXTMEMORY", "PREPARE", "PREPARE", host::ACRX_CMD_MODAL, prepare);
    textburn::useSansStyle(e.db());
    drawing = liveKinds(e.db());
    preparing = add;
    preparedKinds = &drawing;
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
  for (size_t i = 0; i + 1 < attempts.size(); ++i) {
    const Attempt &a = attempts[i];
    SCOPED_TRACE("allocation " + std::to_string(a.n));
    ASSERT_TRUE(a.failed);
    EXPECT_EQ(a.kinds, drawing) << a.output;
    // A failure met after the text was burnt (the pick's end) leaves the
    // burnt raster, shown as it is.
    EXPECT_EQ(a.shown, a.ink) << a.output;
    if (a.ink != attempts.back().ink) {
      ASSERT_EQ(a.ink, startInk) << a.output;
    }
  }
  ASSERT_GT(attempts.size(), 3u);
  const Attempt &last = attempts.back();
  EXPECT_GT(last.ink, 10u) << last.output;
  EXPECT_NE(last.ink, startInk) << last.output;
  EXPECT_EQ(last.kinds, drawing) << last.output;
  EXPECT_EQ(last.shown, last.ink);
}

} // namespace

TEST_F(TextMemory, GtextFailingAnywhereLeavesRasterAndDrawing) {
  const std::map<std::string, int> drawing = sweep(blank(1654, 2339), "gtext-memory", "GTEXT\n2,10\n0.1\n0\nI\n");
  check(drawing, 0);
}

// A block of 400 x 100 black pixels, under the outline of GCTEXT and under
// the text OLD that GHTEXT edits (to the same string, so that every attempt
// burns the same).
BitmapModel blockPage() {
  BitmapModel page = blank(1654, 2339);
  for (uint32_t y = 1300; y < 1400; ++y)
    for (uint32_t x = 200; x < 600; ++x) page.set(x, y, 1);
  return page;
}

TEST_F(TextMemory, GctextFailingAnywhereLeavesRasterAndDrawing) {
  const std::map<std::string, int> drawing =
      sweep(blockPage(), "gctext-memory", "GCTEXT\n1.9,9.3\n6.1,9.3\n6.1,10.5\n\n'ARM\n0.1\nI\n");
  check(drawing, 40000);
}

TEST_F(TextMemory, GhtextFailingAnywhereLeavesRasterAndDrawing) {
  const auto addOld = [](host::Database &db) {
    host::TextData t;
    t.position = {2, 9.5, 0};
    t.height = 0.6;
    t.text = "OLD";
    t.style = "SANS";
    ASSERT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData(t))), host::Es::Ok);
  };
  const std::map<std::string, int> drawing =
      sweep(blockPage(), "ghtext-memory", "GHTEXT\n2.3,9.7\n'ARM\n\nOLD\n", addOld);
  check(drawing, 40000);
}
