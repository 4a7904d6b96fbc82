// The edit engine's selection transforms on an A0 drawing at 400 dpi: move,
// rotate by half a degree and scale the left half of the page as a selection,
// then undo, through RasterEdit; against leptonica doing the same work on a
// packed bitmap (pixRasterop, pixRotate, pixScale) and restoring a saved copy.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <functional>
#include <initializer_list>

#include "bench/a0_drawing.h"
#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

constexpr double kHalfDegree = 0.5 * 3.141592653589793 / 180;
const G_EXTENTS kHalf{0, 0, kColumns / 2.0 - 1, kRows - 1.0};

// The page in the engine, once per process.
void loadPage() {
  static bool loaded = false;
  if (loaded) return;
  reditCreate c{double(kColumns), double(kRows), 400, 400};
  RasterEdit(REDIT_CREATE, &c);
  const auto& rows = benchdrawing::drawing();
  for (uint32_t r = 0; r < kRows; ++r) PutSlineTPicture(engine.current, r, rows[r].data(), 1);
  loaded = true;
}

// The left half taken out of the current image into the selection image, as
// a window pick leaves it.
void openHalf() {
  rastImage c = engine.current, s = engine.selection, b = engine.register2;
  rastGCRecord gc{1, 1};
  for (rastImage p : {c, s}) {
    rastUndoResetImage(p);
    rastUndoDisableImage(p);
  }
  rastClearImage(s);
  rastClearImage(b);
  rastDrawFilledRectangle(b, &kHalf, &gc);
  rastImageAndImage(s, b, c);
  rastAndNotImage(c, s, 0);
  rastClearImage(b);
  engine.sel.selecting = 1;
  engine.sel.pickCount = 1;
  engine.sel.mode = REDIT_MODE_ADD;
  engine.sel.lastPickCode = REDIT_WINDOW;
  engine.sel.lastPickMode = REDIT_MODE_ADD;
}

// After undo the picture is whole again in the current image.
void closeHalf() {
  engine.sel = SelectionState{};
  engine.sel.mode = REDIT_MODE_NONE;
}

void runOurs(benchmark::State& state, const std::function<int32_t()>& command) {
  loadPage();
  for (auto _ : state) {
    state.PauseTiming();
    openHalf();
    state.ResumeTiming();
    if (command() != 0 || rastImageIsAllWhite(engine.selection)) {
      state.SkipWithError("the transform failed");
      break;
    }
    RasterEdit(REDIT_UNDO, nullptr);
    state.PauseTiming();
    closeHalf();
    state.ResumeTiming();
  }
}

void BM_OursMove(benchmark::State& state) {
  runOurs(state, [] {
    reditMove r{{0, 0}, {1500, 700}, 0};
    return RasterEdit(REDIT_MOVE, &r);
  });
}
void BM_OursRotate(benchmark::State& state) {
  runOurs(state, [] {
    reditRotate r{kHalfDegree, {kColumns / 4.0, kRows / 2.0}, 0};
    return RasterEdit(REDIT_ROTATE, &r);
  });
}
void BM_OursScale(benchmark::State& state) {
  runOurs(state, [] {
    reditScale r{1.1, 1.1, {kColumns / 4.0, kRows / 2.0}, 0};
    return RasterEdit(REDIT_SCALE, &r);
  });
}

PIX* leptPage() {
  static PIX* page = [] {
    PIX* p = pixCreate(int32_t(kColumns), int32_t(kRows), 1);
    const auto& rows = benchdrawing::drawing();
    for (uint32_t y = 0; y < kRows; ++y)
      for (const int32_t* r = rows[y].data(); r[0] != -1; r += 2)
        pixRasterop(p, r[0], int32_t(y), r[1] - r[0], 1, PIX_SET, nullptr, 0, 0);
    return p;
  }();
  return page;
}

// The same steps on a packed bitmap: cut the half out, transform it, merge it
// back at its new place, and undo by restoring a saved copy of the page.
void runLept(benchmark::State& state, const std::function<PIX*(PIX*)>& transform, int dx, int dy) {
  PIX* page = leptPage();
  const int32_t w = int32_t(kColumns / 2), h = int32_t(kRows);
  for (auto _ : state) {
    PIX* saved = pixCopy(nullptr, page);
    BOX* box = boxCreate(0, 0, w, h);
    PIX* half = pixClipRectangle(page, box, nullptr);
    pixRasterop(page, 0, 0, w, h, PIX_CLR, nullptr, 0, 0);
    PIX* moved = transform(half);
    pixRasterop(page, dx, dy, pixGetWidth(moved), pixGetHeight(moved), PIX_SRC | PIX_DST, moved,
                0, 0);
    pixCopy(page, saved);
    pixDestroy(&moved);
    pixDestroy(&half);
    pixDestroy(&saved);
    boxDestroy(&box);
  }
}

void BM_LeptMove(benchmark::State& state) {
  runLept(state, [](PIX* p) { return pixClone(p); }, 1500, 700);
}
void BM_LeptRotate(benchmark::State& state) {
  runLept(state, [](PIX* p) {
    return pixRotate(p, float(kHalfDegree), L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0);
  }, 0, 0);
}
void BM_LeptScale(benchmark::State& state) {
  runLept(state, [](PIX* p) { return pixScale(p, 1.1f, 1.1f); }, -int(kColumns / 40), -int(kRows / 20));
}

}  // namespace

BENCHMARK(BM_OursMove)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LeptMove)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OursRotate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LeptRotate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OursScale)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LeptScale)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
