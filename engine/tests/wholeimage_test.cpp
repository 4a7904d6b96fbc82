// The whole-image commands and the polygon fill on a page large enough for
// the tile pools to grow, with every allocation failed in turn, once or from
// then on as when memory is truly exhausted: a command
// that fails says so and leaves the picture, the working images and the undo
// journal as they were; one that succeeds gives the picture a per-pixel model
// expects.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/engineops.h"
#include "engine/handoffs.h"
#include "engine/tests/engine_support.h"

using namespace enginetest;

namespace {

class WholeImage : public EngineTest {};

// A scanned page's worth of tiles: 40 % noise, some tiles all white or all black.
BitmapModel noisePage(uint32_t rows, uint32_t columns) {
  std::mt19937 rng(rows * 7919u + columns);
  BitmapModel m(rows, columns);
  m.fillRandom(rng, 0.4);
  return m;
}

// The edit that undo is expected to take back after a failed command: a
// rasterised line merged into the picture.
constexpr G_LINE kEdit{3, 5, 300, 200};

// The page as a picture of its own, made through the row calls; each run
// ORs it into a new current image, which is quicker.
struct PagePicture {
  rastImage picture = nullptr;
  explicit PagePicture(const BitmapModel& page) {
    resetEngineState();
    EXPECT_EQ(create(page.columns, page.rows), 0);
    EXPECT_TRUE(putModel(page));
    picture = rastCopyImage(engine.current);
  }
  ~PagePicture() {
    if (picture) rastFreeImage(picture);
  }
  PagePicture(const PagePicture&) = delete;
  PagePicture& operator=(const PagePicture&) = delete;
};

void rasterizeEdit() {
  reditRasterize merge{1};
  ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &merge), 0);
  reditLine line{kEdit, {}, 3};
  ASSERT_EQ(RasterEdit(REDIT_LINE, &line), 0);
  ASSERT_EQ(RasterEdit(REDIT_END_RASTERIZE, nullptr), 0);
}

void startPage(const PagePicture& page) {
  resetEngineState();
  ASSERT_EQ(create(rastGetImageWidth(page.picture), rastGetImageHeight(page.picture)), 0);
  ASSERT_EQ(rastOrImage(engine.current, page.picture, 0), 1);
  rasterizeEdit();
}

bool samePixels(rastImage a, rastImage b) {
  if (!a || !b) return a == b;
  if (rastGetImageHeight(a) != rastGetImageHeight(b) || rastGetImageWidth(a) != rastGetImageWidth(b))
    return false;
  rastImage difference = rastCopyImage(a);
  const bool same = difference && rastXorImage(difference, b, 0) && rastImageIsAllWhite(difference);
  if (difference) rastFreeImage(difference);
  return same;
}

// The two ways an allocation is failed: alone, or with every one after it.
struct FailureMode {
  const char* name;
  void (*arm)(long);
};
constexpr FailureMode kFailureModes[] = {{"allocation ", heapFailAt},
                                         {"from allocation ", heapFailFrom}};

// Copies of the current image and of the working images.
struct Snapshot {
  rastImage images[4] = {};
  Snapshot() {
    const rastImage now[4] = {engine.current, engine.selection, engine.register1, engine.register2};
    for (int i = 0; i < 4; ++i) images[i] = now[i] ? rastCopyImage(now[i]) : nullptr;
  }
  ~Snapshot() {
    for (rastImage p : images)
      if (p) rastFreeImage(p);
  }
  bool unchanged() const {
    const rastImage now[4] = {engine.current, engine.selection, engine.register1, engine.register2};
    for (int i = 0; i < 4; ++i)
      if (!samePixels(images[i], now[i])) return false;
    return true;
  }
};

bool workImagesBlankOfSize(uint32_t rows, uint32_t columns) {
  for (rastImage p : {engine.selection, engine.register1, engine.register2}) {
    if (!p || rastGetImageHeight(p) != rows || rastGetImageWidth(p) != columns) return false;
    if (!rastImageIsAllWhite(p)) return false;
  }
  return true;
}

struct SweepCase {
  std::string name;
  uint32_t rows, columns;
  std::function<int32_t()> command;
  // The picture the command makes of the page (the edit included), when a
  // model is at hand.
  std::function<BitmapModel(const BitmapModel&)> expected;
  // Whether every failure leaves the journal holding the edit before it;
  // otherwise a failure after the journal was reset leaves nothing to undo.
  bool undoKeepsEdit;
  // Slow commands fail every allocation of the first 48, then every seventh
  // and the last, which still reaches every kind of step.
  bool sampled = false;
};

long nextFailure(bool sampled, long n, long steps) {
  if (!sampled || n < 48) return n + 1;
  return n >= steps ? steps + 1 : std::min(n + 7, steps);
}

// Runs the command after arrange() with each of its steps allocations failing
// in turn, alone and with all after it; check(result, before) judges what a
// failure left against the images as they were.
template <class Arrange, class Command, class Check>
void failEach(long steps, bool sampled, Arrange arrange, Command command, Check check) {
  for (const FailureMode& mode : kFailureModes) {
    for (long n = 1; n <= steps; n = nextFailure(sampled, n, steps)) {
      SCOPED_TRACE(mode.name + std::to_string(n) + " of " + std::to_string(steps));
      arrange();
      const Snapshot before;
      mode.arm(n);
      const int32_t result = command();
      const bool failed = heapFailureSeen();
      heapFailAt(0);
      ASSERT_TRUE(failed);
      check(result, before);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Runs the command once without failures, then once for each allocation it
// makes with that allocation failing, alone and with all after it.
void sweep(const SweepCase& c) {
  SCOPED_TRACE(c.name);
  const BitmapModel page = noisePage(c.rows, c.columns);
  const PagePicture original(page);
  startPage(original);
  const BitmapModel edited = readModel();
  ASSERT_FALSE(edited == page);
  heapFailAt(0);
  ASSERT_EQ(c.command(), 0);
  const long steps = heapAllocationCount();
  if (c.expected) {
    EXPECT_TRUE(readModel() == c.expected(edited));
  }
  const reditStatus done = status();
  EXPECT_TRUE(workImagesBlankOfSize(uint32_t(done.height), uint32_t(done.width)));
  // The new picture journals the next edit like the old one.
  const BitmapModel made = readModel();
  rasterizeEdit();
  EXPECT_FALSE(readModel() == made);
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_TRUE(readModel() == made);
  ASSERT_GT(steps, 20) << "too few allocations for the pools to grow";
  failEach(steps, c.sampled, [&] { startPage(original); }, c.command,
           [&](int32_t result, const Snapshot& before) {
             ASSERT_EQ(result, 27);
             EXPECT_EQ(engine.outOfMemory, 0);
             ASSERT_TRUE(before.unchanged());
             ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
             const bool undone = samePixels(engine.current, original.picture);
             EXPECT_TRUE(undone ||
                         (!c.undoKeepsEdit && samePixels(engine.current, before.images[0])));
           });
}

// rows x columns with pixel (x, y) taken from the model at source(x, y).
template <class Source>
BitmapModel remapped(const BitmapModel& m, uint32_t rows, uint32_t columns, Source source) {
  BitmapModel r(rows, columns);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      const auto [sx, sy] = source(x, y);
      r.set(x, y, m.get(sx, sy));
    }
  return r;
}

BitmapModel flippedRows(const BitmapModel& m) {
  return remapped(m, m.rows, m.columns, [&](uint32_t x, uint32_t y) { return std::pair(x, m.rows - 1 - y); });
}

BitmapModel flippedColumns(const BitmapModel& m) {
  return remapped(m, m.rows, m.columns, [&](uint32_t x, uint32_t y) { return std::pair(m.columns - 1 - x, y); });
}

// rows x columns with pixel (x, y) taken from (x - dx, y - dy), white outside.
BitmapModel moved(const BitmapModel& m, uint32_t rows, uint32_t columns, int dx, int dy) {
  BitmapModel r(rows, columns);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      const int64_t sx = int64_t(x) - dx, sy = int64_t(y) - dy;
      if (sx >= 0 && sy >= 0 && sx < m.columns && sy < m.rows) r.set(x, y, m.get(uint32_t(sx), uint32_t(sy)));
    }
  return r;
}

BitmapModel inverted(const BitmapModel& m) {
  BitmapModel r = m;
  for (uint8_t& p : r.pixels) p = p ? 0 : 1;
  return r;
}

// A quarter turn counter-clockwise as displayed: the top row becomes the left column.
BitmapModel quarterTurn(const BitmapModel& m) {
  return remapped(m, m.columns, m.rows, [&](uint32_t x, uint32_t y) { return std::pair(m.columns - 1 - y, x); });
}

TEST_F(WholeImage, FlipFailingKeepsEverything) {
  sweep({"flip rows", 1000, 1000, [] { reditFlip f{1}; return RasterEdit(REDIT_FLIP, &f); },
         flippedRows, true});
  sweep({"flip columns", 1024, 1000, [] { reditFlip f{2}; return RasterEdit(REDIT_FLIP, &f); },
         flippedColumns, true});
}

TEST_F(WholeImage, TurnFailingKeepsEverything) {
  sweep({"quarter turn", 320, 288,
         [] { reditTurn t{std::numbers::pi / 2}; return RasterEdit(REDIT_TURN, &t); },
         quarterTurn, true});
  sweep({"turn by 0.3", 320, 288,
         [] { reditTurn t{0.3}; return RasterEdit(REDIT_TURN, &t); }, nullptr, true});
}

TEST_F(WholeImage, ResizeFailingKeepsEverything) {
  sweep({"grow and move", 1000, 1000,
         [] { reditResize r{1040, 1010, {37, -5}}; return RasterEdit(REDIT_RESIZE, &r); },
         [](const BitmapModel& m) { return moved(m, 1010, 1040, 37, -5); }, true});
  sweep({"shrink and move", 1000, 1000,
         [] { reditResize r{900, 1000, {-3, 70}}; return RasterEdit(REDIT_RESIZE, &r); },
         [](const BitmapModel& m) { return moved(m, 1000, 900, -3, 70); }, true});
}

TEST_F(WholeImage, CenterFailingKeepsEverything) {
  // Half sizes 600 and 520: the point moves to (600, 520).
  sweep({"centre", 1000, 1000,
         [] { reditPoint p{{400, 480}, 0}; return RasterEdit(REDIT_CENTER, &p); },
         [](const BitmapModel& m) { return moved(m, 1040, 1200, 200, 40); }, true});
}

// Undo takes back the inversion alone; an inversion that fails leaves the
// edit before it to undo.
TEST_F(WholeImage, InvertFailingKeepsThePictureAndTheLastEdit) {
  sweep({"invert", 1000, 1000, [] { return RasterEdit(REDIT_INVERT, nullptr); }, inverted,
         true});
}

// A filled polygon drawn while rasterising either lands whole in the
// selection image or, when memory runs out, is reported (22, or 27 when the
// entry's own scratch heap cannot be made) with nothing drawn and the picture
// untouched.
TEST_F(WholeImage, PolygonFailingDrawsNothing) {
  // A many-pointed star: its slanted edges cross most tile rows, so the fill
  // stores tiles on every band of the page.
  static std::vector<G_POINT> star;
  star.clear();
  for (int k = 0; k < 24; ++k) {
    const double a = k * std::numbers::pi / 12, r = k % 2 ? 180 : 490;
    star.push_back({500 + r * std::cos(a), 500 + r * std::sin(a)});
  }
  auto fill = [] {
    std::vector<G_POINT> v = star;
    reditPolygon r{};
    r.vertcnt = int32_t(v.size());
    r.vertlst = v.data();
    return RasterEdit(REDIT_POLYGON, &r);
  };
  const PagePicture page(noisePage(1000, 1000));
  auto begin = [&] {
    startPage(page);
    reditRasterize merge{1};
    ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &merge), 0);
  };
  begin();
  heapFailAt(0);
  ASSERT_EQ(fill(), 0);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 3);
  failEach(steps, false, begin, fill, [](int32_t result, const Snapshot& before) {
    EXPECT_TRUE(result == 22 || result == 27) << result;
    EXPECT_TRUE(before.unchanged());
  });
}

// A rubber-sheet warp with its fill pass (which follows the forward pass of
// a warp without it).
TEST_F(WholeImage, WarpFailingKeepsEverything) {
  sweep({"warp", 1000, 1000,
         [] {
           G_POINT from[] = {{300, 300}, {700, 620}, {450, 800}};
           G_POINT to[] = {{322, 291}, {688, 641}, {461, 790}};
           reditWarp r{1, 3, from, to};
           return RasterEdit(REDIT_WARP, &r);
         },
         nullptr, true, true});
}

// Merging a layer of noise into the current layer, whose upper half is white
// so that its pool must grow: a failure says 27 and leaves both pictures, the
// journal's contents and whether it records, as they were.
TEST_F(WholeImage, LayerMergeFailingKeepsBothLayers) {
  BitmapModel top = noisePage(1024, 1024);
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < top.columns; ++x) top.set(x, y, 0);
  const PagePicture current(top), other(noisePage(1024, 1024));
  const auto arrange = [&] {
    resetEngineState();
    ASSERT_EQ(setLayer(1), 0);
    ASSERT_EQ(create(1024, 1024), 0);
    ASSERT_EQ(rastOrImage(engine.current, other.picture, 0), 1);
    ASSERT_EQ(setLayer(0), 0);
    ASSERT_EQ(create(1024, 1024), 0);
    ASSERT_EQ(rastOrImage(engine.current, current.picture, 0), 1);
    rasterizeEdit();
  };
  arrange();
  const bool journaling = pictureIsJournaling(engine.current);
  heapFailAt(0);
  ASSERT_EQ(orLayerImages(0, 1), 0);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 0);
  failEach(steps, false, arrange, [] { return orLayerImages(0, 1); },
           [&](int32_t result, const Snapshot& before) {
             EXPECT_EQ(result, REDIT_ST_NO_MEMORY);
             EXPECT_TRUE(before.unchanged());
             EXPECT_TRUE(samePixels(findLayer(1)->image, other.picture));
             EXPECT_EQ(pictureIsJournaling(engine.current), journaling);
             ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
             EXPECT_TRUE(samePixels(engine.current, current.picture));
           });
}

}  // namespace
