// Every selection command of the engine on a page large enough for the tile
// pools to grow, with each allocation failing in turn, once or from then on:
// a command either succeeds as it does with memory to spare or says it failed
// and leaves every pixel in the picture or the selection, and REDIT_UNDO after
// the failure loses none either.
//
// The page is 1,024 x 1,024 of 40 % noise, so every tile is stored and each
// picture's pool is nearly full: the first tile a command takes opens a new
// block. Commands take a few hundred allocations there; every one of the first
// 48 fails in turn, then every seventh, and the last always does. That keeps
// the sweep to seconds under the sanitizers while every kind of step (the
// combines early on, the transforms and the commit later) is still failed.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/tests/engine_support.h"
#include "korvane/rowaccess.h"

using namespace enginetest;

namespace {

constexpr uint32_t kSide = 1024;
const G_EXTENTS kWindow{300, 280, 599, 560};

// Every allocation of the first 48, then every seventh, and the last.
long nextFailure(long n, long steps) {
  if (n < 48) return n + 1;
  return n >= steps ? steps + 1 : std::min(n + 7, steps);
}

rastImage copyOf(rastImage image) { return image ? rastCopyImage(image) : nullptr; }

// True when a and b hold the same pixels (null is a white picture).
bool samePixels(rastImage a, rastImage b) {
  if (!a || !b) return (a ? rastImageIsAllWhite(a) : 1) && (b ? rastImageIsAllWhite(b) : 1);
  rastImage x = rastCopyImage(a);
  EXPECT_NE(x, nullptr);
  const bool same = rastXorImage(x, b, 0) && rastImageIsAllWhite(x);
  rastFreeImage(x);
  return same;
}

// Every pixel the user has: the current and selection images, and a held pick.
rastImage everyPixel() {
  rastImage u = rastCopyImage(engine.current);
  if (engine.selection) rastOrImage(u, engine.selection, 0);
  if (engine.sel.pickHeld && engine.register1) rastOrImage(u, engine.register1, 0);
  return u;
}

class OomSweep : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_TRUE(putModel(randomModel40()));
    page = rastCopyImage(engine.current);
    // The window's pixels and the rest, so that each run opens its selection
    // with two combines instead of pixel by pixel.
    inside = rastAllocRegisterImage(page);
    for (uint32_t y = uint32_t(kWindow.ymin); y <= uint32_t(kWindow.ymax); ++y) {
      const int32_t run[] = {int32_t(kWindow.xmin), int32_t(kWindow.xmax) + 1, -1, -1};
      PutSlineTPicture(inside, y, run, 1);
    }
    rastAndImage(inside, page, 0);
    rest = rastCopyImage(page);
    rastAndNotImage(rest, inside, 0);
    // Strokes every third row across the window, over black and white alike.
    strokes = rastAllocRegisterImage(page);
    for (uint32_t y = uint32_t(kWindow.ymin); y <= uint32_t(kWindow.ymax); y += 3) {
      const int32_t run[] = {int32_t(kWindow.xmin) - 100, int32_t(kWindow.xmax) + 100, -1, -1};
      PutSlineTPicture(strokes, y, run, 1);
    }
    // A pasted picture of noise.
    // Blobs of 4 x 4 every 12 pixels: every tile is stored, yet each object
    // is small.
    blobs = rastAllocRegisterImage(page);
    for (uint32_t y = 0; y < kSide; ++y) {
      if (y % 12 >= 4) continue;
      std::vector<int32_t> runs;
      for (int32_t x = 0; x + 4 <= int32_t(kSide); x += 12) runs.insert(runs.end(), {x, x + 4});
      runs.insert(runs.end(), {-1, -1});
      PutSlineTPicture(blobs, y, runs.data(), 1);
    }
    clip = rastAllocImage(250, 330);
    rastSetImageDPI(clip, 200, 200);
    rastOrImage(clip, page, 0);
    resetEngineState();
  }
  static void TearDownTestSuite() {
    for (rastImage* p : {&page, &inside, &rest, &strokes, &clip, &blobs})
      rastFreeImage(*p), *p = nullptr;
  }
  static BitmapModel randomModel40() {
    BitmapModel m(kSide, kSide);
    std::mt19937 rng(36);
    std::bernoulli_distribution black(0.4);
    for (auto& v : m.pixels) v = black(rng);
    return m;
  }

  // A fresh engine on the page with the window selected in add mode, the
  // journals empty.
  static void openSelection() {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, rest, 0), 1);
    ASSERT_EQ(rastOrImage(engine.selection, inside, 0), 1);
    rastUndoResetImage(engine.current);
    rastUndoResetImage(engine.selection);
    SelectionState& s = engine.sel;
    s.selecting = 1;
    s.pickCount = 1;
    s.pickKind = 0;
    s.mode = REDIT_MODE_ADD;
    s.lastPickCode = REDIT_WINDOW;
    s.lastPickMode = REDIT_MODE_ADD;
  }

  // The whole page selected: the current image white.
  static void wholeSelected() {
    openSelection();
    ASSERT_EQ(rastOrImage(engine.selection, engine.current, 1), 1);
  }

  // The window selected in remove mode: the two images exchanged.
  static void removeMode() {
    openSelection();
    std::swap(engine.current, engine.selection);
    engine.sel.mode = REDIT_MODE_REMOVE;
  }

  // The window's pixels taken by a held pick into the first register image.
  static void heldPick() {
    openSelection();
    std::swap(engine.selection, engine.register1);
    engine.sel.pickHeld = 1;
  }

  // The window selected and, held in the first register image, the strokes'
  // pixels outside it: both leave the picture on an erase.
  static void heldPickBesideSelection() {
    openSelection();
    ASSERT_EQ(rastOrImage(engine.register1, strokes, 0), 1);
    ASSERT_EQ(rastAndImage(engine.register1, engine.current, 0), 1);
    ASSERT_EQ(rastAndNotImage(engine.current, engine.register1, 0), 1);
    engine.sel.pickHeld = 1;
  }

  // The page with picking started, and with one window picked.
  static void picking() {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, page, 0), 1);
    rastUndoResetImage(engine.current);
    zoom(kSide, kSide, kSide, kSide);
    ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  }
  // The page with entity picking started: each pick is held aside.
  static void holding() {
    picking();
    ASSERT_EQ(RasterEdit(REDIT_PICK_ENT, nullptr), 0);
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  }
  // The page with the strokes on it and picking started.
  static void strokesPicking() {
    picking();
    ASSERT_EQ(rastOrImage(engine.current, strokes, 0), 1);
  }
  static void picked() {
    picking();
    reditWindow w{kWindow};
    ASSERT_EQ(RasterEdit(REDIT_WINDOW, &w), 0);
  }

  // The page of blobs with the window picked, so that the selection's pool is
  // full; with speckles of up to 5 pixels picked instead when asked.
  static void blobsPicked(bool speckles) {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, blobs, 0), 1);
    rastUndoResetImage(engine.current);
    zoom(kSide, kSide, kSide, kSide);
    if (speckles) {
      reditSpeckle sp{5, 5, 1};
      ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &sp), 0);
    } else {
      ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
      ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
    }
    reditWindow w{kWindow};
    ASSERT_EQ(RasterEdit(REDIT_WINDOW, &w), 0);
  }

  // The page with the strokes drawn between the two rasterising commands.
  static void drawStrokes(int32_t colour) {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, page, 0), 1);
    reditRasterize r{colour};
    ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &r), 0);
    ASSERT_EQ(rastOrImage(engine.selection, strokes, 0), 1);
  }

  // The window erased by the bracket's beginning (of the page outside it
  // when whole, else of the whole page), the strokes drawn.
  static void strokesAfterErase(bool whole) {
    if (whole) wholeSelected();
    else openSelection();
    reditRasterize r{1 | REDIT_RASTERIZE_ERASE_SELECTION};
    ASSERT_EQ(RasterEdit(REDIT_BEGIN_RASTERIZE, &r), 0);
    ASSERT_EQ(rastOrImage(engine.selection, strokes, 0), 1);
  }

  // The window moved (an edit to undo), and a picture in the paste buffer.
  static void movedWithClip() {
    openSelection();
    reditMove r{{0, 0}, {40, 25}, 0};
    ASSERT_EQ(RasterEdit(REDIT_MOVE, &r), 0);
    engine.pasteBuffer = rastCopyImage(clip);
    engine.pasteUnits = 1.0;
  }

  struct Case {
    const char* name;
    std::function<void()> setup;     // the state the command starts from
    std::function<int32_t()> command;
    rastImage failed = nullptr;  // every pixel after a failure, if not as before
    rastImage undone = nullptr;  // ... and after undo then, if not as after the failure
    // A failure must say 27 and leave the current and the selection image
    // each as it was, never giving up the working images.
    bool strict = false;
  };

  // Runs the command once with memory to spare, then with allocations failing.
  void sweep(const Case& c) {
    SCOPED_TRACE(c.name);
    c.setup();
    rastImage before = everyPixel();
    rastImage beforeCurrent = copyOf(engine.current), beforeSelection = copyOf(engine.selection);
    heapFailAt(0);
    ASSERT_EQ(c.command(), 0);
    const long steps = heapAllocationCount();
    rastImage after = everyPixel();
    rastImage afterCurrent = copyOf(engine.current);
    ASSERT_GT(steps, 0);
    for (bool persistent : {false, true})
      for (long n = 1; n <= steps; n = nextFailure(n, steps)) {
        SCOPED_TRACE(testing::Message() << (persistent ? "from " : "at ") << n << " of " << steps);
        c.setup();
        if (persistent) heapFailFrom(n);
        else heapFailAt(n);
        const int32_t status = c.command();
        const bool seen = heapFailureSeen();
        heapFailAt(0);
        if (!seen) continue;
        if (c.strict && status != REDIT_OK) {
          EXPECT_EQ(engine.outOfMemory, 0);
          EXPECT_EQ(status, REDIT_ST_NO_MEMORY);
          EXPECT_TRUE(samePixels(engine.current, beforeCurrent));
          EXPECT_TRUE(samePixels(engine.selection, beforeSelection));
        }
        if (engine.outOfMemory) {
          // The documented last resort: the engine gave up its working images.
          EXPECT_TRUE(status == REDIT_ST_OUT_OF_MEMORY_MODE || status == 21) << status;
          continue;
        }
        rastImage now = everyPixel();
        if (status == REDIT_OK) {
          // A failure the command got round: the same result as without it.
          EXPECT_TRUE(samePixels(now, after));
          EXPECT_TRUE(samePixels(engine.current, afterCurrent));
        } else {
          // A command refused at the engine's entry changed nothing at all.
          const bool untouched = samePixels(now, before);
          rastImage kept = untouched || !c.failed ? before : c.failed;
          EXPECT_TRUE(untouched || samePixels(now, kept)) << "status " << status;
          // Undo after the failure loses nothing either, and a second undo
          // comes back.
          EXPECT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
          rastImage undone = everyPixel();
          EXPECT_TRUE(samePixels(undone, c.undone ? c.undone : kept))
              << "after undo, status " << status;
          rastFreeImage(undone);
          EXPECT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
        }
        rastFreeImage(now);
        if (testing::Test::HasFailure()) break;
      }
    for (rastImage p : {before, after, afterCurrent, beforeCurrent, beforeSelection})
      rastFreeImage(p);
  }

  static inline rastImage page = nullptr, inside = nullptr, rest = nullptr, strokes = nullptr,
                          clip = nullptr, blobs = nullptr;
};

int32_t run(int32_t code, void* record) { return RasterEdit(code, record); }

TEST_F(OomSweep, SelectionTransformsWithoutPreserve) {
  const Case cases[] = {
      {"move", openSelection, [] { reditMove r{{0, 0}, {57, -31}, 0}; return run(REDIT_MOVE, &r); },
       nullptr, nullptr, true},
      {"rotate", openSelection, [] { reditRotate r{0.3, {450, 420}, 0}; return run(REDIT_ROTATE, &r); },
       nullptr, nullptr, true},
      {"scale", openSelection, [] { reditScale r{1.5, 0.75, {450, 420}, 0}; return run(REDIT_SCALE, &r); },
       nullptr, nullptr, true},
      {"mirror", openSelection, [] { reditMirror r{0.7, {450, 420}, 0}; return run(REDIT_MIRROR, &r); },
       nullptr, nullptr, true},
  };
  for (const Case& c : cases) sweep(c);
}

TEST_F(OomSweep, EraseAndTheSelectionCommands) {
  const Case cases[] = {
      {"erase", openSelection, [] { return run(REDIT_ERASE, nullptr); }},
      {"copy", openSelection, [] { reditCopy r{{0, 0}, {200, 150}}; return run(REDIT_COPY, &r); }},
      {"move preserve", openSelection, [] { reditMove r{{0, 0}, {-90, 60}, 1}; return run(REDIT_MOVE, &r); }},
      {"apply", openSelection, [] { return run(REDIT_APPLY, nullptr); }},
      {"cancel", openSelection, [] { return run(REDIT_CANCEL, nullptr); }},
      {"rect array", openSelection, [] { reditRectArray r{2, 2, 310, 290}; return run(REDIT_RECT_ARRAY, &r); }},
  };
  for (const Case& c : cases) sweep(c);
}

// Erasing a held pick takes the selection image's pixels too: undo, with or
// without a failure in between, gives every one back.
TEST_F(OomSweep, UndoAfterErasingAHeldPickBesideASelection) {
  heldPickBesideSelection();
  rastImage before = everyPixel();
  ASSERT_EQ(run(REDIT_ERASE, nullptr), 0);
  rastImage left = everyPixel();
  rastImage expected = rastCopyImage(page);
  rastAndNotImage(expected, inside, 0);
  rastAndNotImage(expected, strokes, 0);
  EXPECT_TRUE(samePixels(left, expected));
  ASSERT_EQ(run(REDIT_UNDO, nullptr), 0);
  rastImage undone = everyPixel();
  EXPECT_TRUE(samePixels(undone, before));
  for (rastImage p : {before, left, expected, undone}) rastFreeImage(p);
  sweep({"erase held pick beside a selection", heldPickBesideSelection,
         [] { return run(REDIT_ERASE, nullptr); }});
}

TEST_F(OomSweep, SelectionStatesAndPicks) {
  const Case cases[] = {
      {"move whole picture", wholeSelected, [] { reditMove r{{0, 0}, {33, 71}, 0}; return run(REDIT_MOVE, &r); }},
      {"rotate in remove mode", removeMode, [] { reditRotate r{-0.2, {450, 420}, 0}; return run(REDIT_ROTATE, &r); },
       nullptr, nullptr, true},
      {"erase held pick", heldPick, [] { return run(REDIT_ERASE, nullptr); }},
      {"cancel held pick", heldPick, [] { return run(REDIT_CANCEL, nullptr); }},
      {"window pick", picking, [] { reditWindow w{kWindow}; return run(REDIT_WINDOW, &w); }},
      {"second window pick", picked, [] { reditWindow w{{500, 100, 900, 400}}; return run(REDIT_WINDOW, &w); }},
      {"unpick", picked, [] { return run(REDIT_UNPICK, nullptr); }},
      {"erase picked", picked, [] { return run(REDIT_ERASE, nullptr); }},
      {"move picked", picked, [] { reditMove r{{0, 0}, {-120, 45}, 0}; return run(REDIT_MOVE, &r); },
       nullptr, nullptr, true},
      {"move all", [] { picking(); ASSERT_EQ(RasterEdit(REDIT_ALL, nullptr), 0); },
       [] { reditMove r{{0, 0}, {10, 20}, 0}; return run(REDIT_MOVE, &r); }},
      {"clear", picked, [] { return run(REDIT_CLEAR, nullptr); }},
      {"previous",
       [] {
         picked();
         reditMove r{{0, 0}, {15, 15}, 0};
         ASSERT_EQ(RasterEdit(REDIT_MOVE, &r), 0);
         ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
         ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
       },
       [] { return run(REDIT_PREVIOUS, nullptr); }},
  };
  for (const Case& c : cases) sweep(c);
}

// A paste whose memory runs out at any allocation, its last merge included,
// keeps the picture and leaves the move before it to undo. The pasted picture
// covers more tiles than the move's journal gives back when it is reset, so
// the merge's pool must grow.
TEST_F(OomSweep, FailedPasteKeepsThePreviousEditUndoable) {
  const auto paste = [] {
    reditPaste r{"PasteBuffer", {380, 460}, 0, 0, 0};
    return run(REDIT_PASTE, &r);
  };
  const auto movedWithLargeClip = [] {
    movedWithClip();
    rastFreeImage(engine.pasteBuffer);
    engine.pasteBuffer = rastAllocImage(720, 720);
    rastSetImageDPI(engine.pasteBuffer, 200, 200);
    ASSERT_EQ(rastOrImage(engine.pasteBuffer, page, 0), 1);
  };
  movedWithLargeClip();
  rastImage before = everyPixel();
  heapFailAt(0);
  ASSERT_EQ(paste(), 0);
  const long steps = heapAllocationCount();
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(testing::Message() << "from " << n << " of " << steps);
    movedWithLargeClip();
    heapFailFrom(n);
    const int32_t status = paste();
    heapFailAt(0);
    // Success, or the engine's documented last resort of giving up its images.
    if (status == REDIT_OK || engine.outOfMemory) continue;
    rastImage now = everyPixel();
    EXPECT_TRUE(samePixels(now, before)) << status;
    ASSERT_EQ(run(REDIT_UNDO, nullptr), 0);
    rastImage undone = everyPixel();
    EXPECT_TRUE(samePixels(undone, page)) << status;
    rastFreeImage(now);
    rastFreeImage(undone);
    if (HasFailure()) break;
  }
  rastFreeImage(before);
}

// Picks that move the pixels they find out of the picture before they reach
// the selection, on small objects: the selection has the tiles for them first.
TEST_F(OomSweep, ObjectSegmentCrossingAndSpecklePicks) {
  const auto picked = [] { blobsPicked(false); };
  const Case cases[] = {
      {"object", picked, [] { G_POINT at{721, 241}; return run(REDIT_OBJECT, &at); }},
      {"segment", picked, [] { reditPoint r{{721, 241}, 0}; return run(REDIT_POINT, &r); }},
      {"crossing", picked,
       [] { reditCrossing r{{650, 100, 900, 400}}; return run(REDIT_CROSSING, &r); }},
      {"inside", picked,
       [] { reditCrossing r{{650, 100, 900, 400}}; return run(REDIT_INSIDE, &r); }},
      {"speckles", [] { blobsPicked(true); },
       [] { reditWindow w{{650, 100, 900, 400}}; return run(REDIT_WINDOW, &w); }},
  };
  for (const Case& c : cases) sweep(c);
}

TEST_F(OomSweep, RasterisingAndPasting) {
  const Case cases[] = {
      // A failed end of rasterising drops the drawing and keeps the picture.
      {"end rasterize merging", [] { drawStrokes(1); },
       [] { return run(REDIT_END_RASTERIZE, nullptr); }, page},
      {"end rasterize erasing", [] { drawStrokes(0); },
       [] { return run(REDIT_END_RASTERIZE, nullptr); }, page},
      // A failed end of a bracket that began by erasing the selection takes
      // the erase back too.
      {"end rasterize after its erase", [] { strokesAfterErase(false); },
       [] { return run(REDIT_END_RASTERIZE, nullptr); }, page},
      {"end rasterize after erasing all", [] { strokesAfterErase(true); },
       [] { return run(REDIT_END_RASTERIZE, nullptr); }, page},
      // An erase that fails opens no bracket and leaves the selection.
      {"begin rasterize erasing", openSelection,
       [] {
         reditRasterize r{1 | REDIT_RASTERIZE_ERASE_SELECTION};
         return run(REDIT_BEGIN_RASTERIZE, &r);
       }},
      // A paste that fails leaves the move before it undoable.
      {"paste", movedWithClip,
       [] {
         reditPaste r{"PasteBuffer", {500, 700}, 0, 0, 0};
         return run(REDIT_PASTE, &r);
       },
       nullptr, page},
  };
  for (const Case& c : cases) sweep(c);
}

// A bracket that began by erasing the selection: one undo after it takes
// back the drawing and the erase, the next brings both again.
TEST_F(OomSweep, UndoAfterRasterizingOverAnErase) {
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole page" : "window");
    strokesAfterErase(whole);
    rastImage drawn = rastCopyImage(whole ? strokes : rest);
    if (!whole) {
      ASSERT_EQ(rastOrImage(drawn, strokes, 0), 1);
    }
    ASSERT_EQ(run(REDIT_END_RASTERIZE, nullptr), 0);
    EXPECT_TRUE(samePixels(engine.current, drawn));
    ASSERT_EQ(run(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(samePixels(engine.current, page));
    ASSERT_EQ(run(REDIT_UNDO, nullptr), 0);
    EXPECT_TRUE(samePixels(engine.current, drawn));
    rastFreeImage(drawn);
  }
}

// Ending a speckle pick, deskewing and scaling a selection: a failure says so
// and leaves both images as they were, in the roles they had.
TEST_F(OomSweep, SpeckleEndDeskewAndScaledSelection) {
  // Speckles picked all over the window, so that ending the pick takes tiles
  // there: black ones (the window's pixels, out of the picture), or white
  // ones (copies of the holes under the strokes).
  const auto specklesPicked = [](int32_t mode) {
    openSelection();
    engine.sel.speckle = 1;
    engine.sel.speckleMode = mode;
    if (mode != 0) return;
    ASSERT_EQ(rastOrImage(engine.current, engine.selection, 1), 1);
    ASSERT_EQ(rastOrImage(engine.selection, strokes, 0), 1);
    ASSERT_EQ(rastAndNotImage(engine.selection, page, 0), 1);
  };
  const auto blackSpecklesRemoving = [=] {
    specklesPicked(1);
    std::swap(engine.current, engine.selection);
    engine.sel.mode = REDIT_MODE_REMOVE;
  };
  const auto scaled = [] {
    reditSSelection r{};
    r.window = {250, 300, 650, 600};
    r.scanline = r.pixel = 0.75;
    r.rowdpi = r.coldpi = 200;
    r.nrows = r.ncols = 600;
    return run(REDIT_SCALE_SELECTION, &r);
  };
  const Case cases[] = {
      {"black speckles", [=] { specklesPicked(1); }, [] { return run(REDIT_SPECK_END, nullptr); },
       nullptr, nullptr, true},
      {"black speckles in remove mode", blackSpecklesRemoving,
       [] { return run(REDIT_SPECK_END, nullptr); }, nullptr, nullptr, true},
      {"white speckles", [=] { specklesPicked(0); }, [] { return run(REDIT_SPECK_END, nullptr); },
       nullptr, nullptr, true},
      {"deskew", picked, [] { reditDeskew d{0.05, {450, 420}}; return run(REDIT_DESKEW, &d); },
       nullptr, nullptr, true},
      {"deskew in remove mode", removeMode,
       [] { reditDeskew d{-0.04, {450, 420}}; return run(REDIT_DESKEW, &d); }, nullptr, nullptr,
       true},
      {"scale selection", openSelection, scaled, nullptr, nullptr, true},
      {"scale selection in remove mode", removeMode, scaled, nullptr, nullptr, true},
  };
  for (const Case& c : cases) sweep(c);
}

// Line, circle and arc picks move the pixels they found all or nothing: with
// every allocation from the nth failing, none is left in neither image.
TEST_F(OomSweep, FittedPicks) {
  // The page with a ring of width 3 drawn on it and picking started.
  const auto ringPicking = [] {
    picking();
    G_CIRC ring{450, 420, 150};
    rastSetGCColor(&engine.gc, 1);
    rastSetGCLineWidth(&engine.gc, 3);
    ASSERT_EQ(rastDrawCircle(engine.current, &ring, &engine.gc), 1);
  };
  const Case cases[] = {
      {"line", strokesPicking,
       [] {
         reditLine r{{250, 301, 650, 301}, {}, 0};
         return run(REDIT_LINE, &r);
       },
       nullptr, nullptr, true},
      {"circle", ringPicking,
       [] {
         reditCircle r{{451, 419, 149}, {}, 0};
         return run(REDIT_CIRCLE, &r);
       },
       nullptr, nullptr, true},
      {"arc", ringPicking,
       [] {
         reditArc r{{451, 419, 149, 0.2, 2.0}, {}, 0};
         return run(REDIT_ARC, &r);
       },
       nullptr, nullptr, true},
  };
  for (const Case& c : cases) sweep(c);
}

// True when no pixel is in two of the current image, the selection image and
// a held pick.
bool noPixelTwice() {
  rastImage both = rastCopyImage(engine.current);
  bool once = rastAndImage(both, engine.selection, 0) && rastImageIsAllWhite(both);
  if (engine.sel.pickHeld) {
    rastImage held = rastCopyImage(engine.register1);
    once = once && rastOrImage(both, engine.current, 0) && rastOrImage(both, engine.selection, 0) &&
           rastAndImage(held, both, 0) && rastImageIsAllWhite(held);
    rastFreeImage(held);
  }
  rastFreeImage(both);
  return once;
}

// Held window picks: each takes its pixels out of the picture into the first
// register image alone, so that putting it back before the next pick leaves
// no pixel in two images; under failures all or nothing.
TEST_F(OomSweep, HeldWindowPicks) {
  holding();
  reditWindow first{kWindow}, second{{500, 100, 900, 400}};
  ASSERT_EQ(run(REDIT_WINDOW, &first), 0);
  ASSERT_EQ(run(REDIT_WINDOW, &second), 0);
  EXPECT_TRUE(noPixelTwice());
  rastImage all = everyPixel();
  EXPECT_TRUE(samePixels(all, page));
  rastFreeImage(all);
  sweep({"held window pick", holding, [] { reditWindow w{kWindow}; return run(REDIT_WINDOW, &w); },
         nullptr, nullptr, true});
  const auto held = [] {
    holding();
    reditWindow w{kWindow};
    ASSERT_EQ(run(REDIT_WINDOW, &w), 0);
  };
  sweep({"unpick held window pick", held, [] { return run(REDIT_UNPICK, nullptr); }, nullptr,
         nullptr, true});
}

// Held speckle picks on the page of blobs, black ones taking the blobs out
// of the picture into the first register image alone, white ones (copies of
// holes) holding nothing; ending the speckle pick puts a held pick back as it
// was taken. Under failures all or nothing.
TEST_F(OomSweep, HeldSpecklePicksAndTheirEnd) {
  // White speckles: the blobs as holes in a black page.
  rastImage holes = rastCopyImage(blobs);
  ASSERT_EQ(rastNotImage(holes), 1);
  const auto speckleHolding = [=](int32_t mode) {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, mode == 0 ? holes : blobs, 0), 1);
    rastUndoResetImage(engine.current);
    zoom(kSide, kSide, kSide, kSide);
    reditSpeckle sp{5, 5, mode};
    ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &sp), 0);
    ASSERT_EQ(RasterEdit(REDIT_PICK_ENT, nullptr), 0);
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  };
  const auto pick = [] { reditWindow w{kWindow}; return run(REDIT_WINDOW, &w); };
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    speckleHolding(mode);
    ASSERT_EQ(pick(), 0);
    ASSERT_EQ(pick(), 0);
    EXPECT_TRUE(noPixelTwice());
    EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
    EXPECT_EQ(rastImageIsAllWhite(engine.register1), mode == 0 ? 1 : 0);
    rastImage all = everyPixel();
    EXPECT_TRUE(samePixels(all, mode == 0 ? holes : blobs));
    rastFreeImage(all);
    ASSERT_EQ(run(REDIT_SPECK_END, nullptr), 0);
    EXPECT_TRUE(samePixels(engine.current, mode == 0 ? holes : blobs));
  }
  rastFreeImage(holes);
  const auto blackHolding = [=] { speckleHolding(1); };
  sweep({"held black speckle pick", blackHolding, pick, nullptr, nullptr, true});
  sweep({"speckle end with a held pick", [=] { blackHolding(); ASSERT_EQ(pick(), 0); },
         [] { return run(REDIT_SPECK_END, nullptr); }, nullptr, nullptr, true});
}

// Everything selected while white speckles are picked: the pick after it and
// cancelling copy the picture into the selection, never move it there.
TEST_F(OomSweep, WhiteSpecklePicksAfterEverything) {
  const auto allSelected = [] {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, page, 0), 1);
    rastUndoResetImage(engine.current);
    zoom(kSide, kSide, kSide, kSide);
    reditSpeckle sp{2, 2, 0};
    ASSERT_EQ(RasterEdit(REDIT_SPECKLE, &sp), 0);
    ASSERT_EQ(RasterEdit(REDIT_ALL, nullptr), 0);
  };
  // The pick settles everything into the selection before it can fail, and a
  // failure leaves it settled: the selection then holds the picture's copy.
  sweep({"white speckle pick after all", allSelected,
         [] { reditWindow w{kWindow}; return run(REDIT_WINDOW, &w); }});
  sweep({"cancel after all", allSelected, [] { return run(REDIT_CANCEL, nullptr); }, nullptr,
         nullptr, true});
  allSelected();
  ASSERT_EQ(run(REDIT_CANCEL, nullptr), 0);
  EXPECT_TRUE(samePixels(engine.current, page));
}

// Held object, segment, polyline, crossing and inside picks, each twice on
// the page of blobs: what a pick holds is in the first register image alone,
// never in the selection image too; under failures all or nothing.
TEST_F(OomSweep, HeldObjectSegmentPolylineAndCrossingPicks) {
  const auto blobsPicking = [](int32_t pickMode) {
    resetEngineState();
    ASSERT_EQ(create(kSide, kSide), 0);
    ASSERT_EQ(rastOrImage(engine.current, blobs, 0), 1);
    rastUndoResetImage(engine.current);
    zoom(kSide, kSide, kSide, kSide);
    ASSERT_EQ(RasterEdit(pickMode, nullptr), 0);
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  };
  const auto blobsHolding = [=] { blobsPicking(REDIT_PICK_SHOW_ENT); };
  // Each pick at x shifted by dx: the second one overlaps the first.
  const auto square = [](double dx, G_POINT (&v)[5]) {
    const double x0 = 650 + dx, x1 = 900 + dx;
    v[0] = {x0, 100}, v[1] = {x0, 400}, v[2] = {x1, 400}, v[3] = {x1, 100}, v[4] = {x0, 100};
  };
  const auto polygon = [=](int32_t code, double dx) {
    reditPCrossing r{};
    G_POINT v[5];
    square(dx, v);
    r.poly.vertcnt = 5;
    r.poly.closed = 1;
    r.poly.vertlst = v;
    return run(code, &r);
  };
  // The three ways a pick reaches its held pixels are swept under failures;
  // the other picks share them.
  struct HeldPick {
    std::function<int32_t(double)> pick;
    bool swept;
  };
  const HeldPick picks[] = {
      {[](double dx) { G_POINT at{721 + dx, 241}; return run(REDIT_OBJECT, &at); }, true},
      {[](double dx) { reditPoint r{{721 + dx, 241}, 0}; return run(REDIT_POINT, &r); }, false},
      {[](double dx) {
         G_POINT v[] = {{650 + dx, 241}, {800 + dx, 242}, {800 + dx, 302}};
         reditPLine r{};
         r.source.vertcnt = 3;
         r.source.vertlst = v;
         return run(REDIT_PLINE, &r);
       },
       false},
      {[](double dx) { reditCrossing r{{650 + dx, 101, 900 + dx, 402}}; return run(REDIT_CROSSING, &r); },
       true},
      {[](double dx) { reditCrossing r{{650 + dx, 101, 900 + dx, 402}}; return run(REDIT_INSIDE, &r); },
       false},
      {[=](double dx) { return polygon(REDIT_PCROSSING, dx); }, false},
      {[=](double dx) { return polygon(REDIT_PINSIDE, dx); }, true},
  };
  for (size_t i = 0; i < std::size(picks); ++i) {
    SCOPED_TRACE(i);
    const auto& pick = picks[i].pick;
    // A held pick holds what the same pick selects when not held.
    blobsPicking(REDIT_PICK_SELECT);
    ASSERT_EQ(pick(0), 0);
    rastImage selected = rastCopyImage(engine.selection);
    blobsHolding();
    ASSERT_EQ(pick(0), 0);
    EXPECT_FALSE(rastImageIsAllWhite(engine.register1));
    EXPECT_TRUE(samePixels(engine.register1, selected));
    rastFreeImage(selected);
    EXPECT_TRUE(noPixelTwice());
    ASSERT_EQ(pick(100), 0);
    EXPECT_TRUE(noPixelTwice());
    EXPECT_TRUE(rastImageIsAllWhite(engine.selection));
    rastImage all = everyPixel();
    EXPECT_TRUE(samePixels(all, blobs));
    rastFreeImage(all);
    if (picks[i].swept)
      sweep({"held pick", blobsHolding, [&] { return pick(0); }, nullptr, nullptr, true});
    if (HasFailure()) break;
  }
}

// A transform that runs out of memory at its last allocation leaves the
// selection open where it was, in add and remove mode; with memory back the
// same transform gives what it gives without the failure.
TEST_F(OomSweep, FailedTransformKeepsTheSelectionOpen) {
  const auto rotate = [] {
    reditRotate r{0.3, {450, 420}, 0};
    return run(REDIT_ROTATE, &r);
  };
  for (const auto& arrange : {std::function<void()>(openSelection), std::function<void()>(removeMode)}) {
    arrange();
    heapFailAt(0);
    ASSERT_EQ(rotate(), 0);
    const long steps = heapAllocationCount();
    rastImage expected = rastCopyImage(engine.current);
    arrange();
    const int32_t mode = engine.sel.mode;
    rastImage current = rastCopyImage(engine.current), selection = rastCopyImage(engine.selection);
    heapFailFrom(steps);
    const int32_t status = rotate();
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_EQ(status, REDIT_ST_NO_MEMORY);
    EXPECT_EQ(engine.sel.selecting, 1);
    EXPECT_EQ(engine.sel.mode, mode);
    EXPECT_TRUE(samePixels(engine.current, current));
    EXPECT_TRUE(samePixels(engine.selection, selection));
    ASSERT_EQ(rotate(), 0);
    EXPECT_TRUE(samePixels(engine.current, expected));
    for (rastImage p : {current, selection, expected}) rastFreeImage(p);
  }
}

// After an operation on a selection made in remove mode, the images are in
// the roles the mode says: a second operation works on the same selection as
// in add mode, not on the rest of the picture; after a failed one the
// selection is open as it was.
TEST_F(OomSweep, OperationsInRemoveModeLeaveTheRolesRight) {
  const G_EXTENTS removed{400, 350, 500, 450};
  // The window less the removed part, selected in remove mode by picks, or
  // set up directly in add mode.
  const auto removing = [&] {
    picked();
    ASSERT_EQ(RasterEdit(REDIT_REMOVE, nullptr), 0);
    reditWindow w{removed};
    ASSERT_EQ(RasterEdit(REDIT_WINDOW, &w), 0);
  };
  const auto adding = [&] {
    removing();
    std::swap(engine.current, engine.selection);
    engine.sel.mode = REDIT_MODE_ADD;
  };
  const std::function<int32_t()> operations[] = {
      [] { return run(REDIT_ERASE, nullptr); },
      [] { reditMove r{{0, 0}, {30, -20}, 0}; return run(REDIT_MOVE, &r); },
      [] { reditCopy r{{0, 0}, {-50, 60}}; return run(REDIT_COPY, &r); },
  };
  // An erase that fails leaves the selection open in its roles, and then
  // erases it when memory is back.
  for (const auto& arrange : {std::function<void()>(adding), std::function<void()>(removing)}) {
    arrange();
    heapFailAt(0);
    ASSERT_EQ(run(REDIT_ERASE, nullptr), 0);
    const long steps = heapAllocationCount();
    arrange();
    const int32_t mode = engine.sel.mode;
    rastImage current = rastCopyImage(engine.current), selection = rastCopyImage(engine.selection);
    // The merge that journals the erase is its last allocation.
    heapFailFrom(steps);
    const int32_t status = run(REDIT_ERASE, nullptr);
    EXPECT_TRUE(heapFailureSeen());
    heapFailAt(0);
    EXPECT_EQ(status, REDIT_ST_NO_MEMORY);
    EXPECT_EQ(engine.sel.selecting, 1);
    EXPECT_EQ(engine.sel.mode, mode);
    EXPECT_TRUE(samePixels(engine.current, current));
    EXPECT_TRUE(samePixels(engine.selection, selection));
    ASSERT_EQ(run(REDIT_ERASE, nullptr), 0);
    rastImage expected = rastCopyImage(page);
    ASSERT_EQ(rastAndNotImage(expected, mode == REDIT_MODE_ADD ? selection : current, 0), 1);
    EXPECT_TRUE(samePixels(engine.current, expected));
    for (rastImage p : {current, selection, expected}) rastFreeImage(p);
  }
  for (size_t i = 0; i < std::size(operations); ++i) {
    SCOPED_TRACE(i);
    adding();
    ASSERT_EQ(operations[i](), 0);
    ASSERT_EQ(operations[i](), 0);
    rastImage expected = rastCopyImage(engine.current);
    removing();
    ASSERT_EQ(operations[i](), 0);
    ASSERT_EQ(operations[i](), 0);
    EXPECT_TRUE(samePixels(engine.current, expected));
    rastFreeImage(expected);
  }
}

}  // namespace
