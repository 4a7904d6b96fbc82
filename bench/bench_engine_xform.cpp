// The edit engine's selection transforms on A0 pages at 400 dpi (the shared
// sparse drawing and the shared dense page): move, rotate by half a degree
// and scale the left half of the page as a selection, then undo, through
// RasterEdit; against leptonica doing the same work on a packed bitmap
// (pixRasterop, pixRotate, pixScale) and restoring a saved copy. Neither side
// is timed cutting the half out of the page: ours finds it cut by the window
// pick, leptonica's is cut outside the timing too.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <malloc.h>

#include <functional>
#include <initializer_list>

#include "bench/a0_drawing.h"
#include "bench/pages.h"
#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "korvane/boolean.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

constexpr double kHalfDegree = 0.5 * 3.141592653589793 / 180;
const G_EXTENTS kHalf{0, 0, kColumns / 2.0 - 1, kRows - 1.0};

// Page 0: the sparse drawing, 1: the dense page; each made once per process.
const benchpages::Page& page(int64_t which) {
  static const benchpages::Page drawing = benchpages::drawingA0();
  static const benchpages::Page dense = benchpages::denseA0();
  return which == 0 ? drawing : dense;
}

void name(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "A0 drawing" : "A0 dense"); }

// The page in the engine, created once per process and refilled when the
// other page is asked for.
void loadPage(int64_t which) {
  static int64_t loaded = -1;
  if (loaded == which) return;
  if (loaded < 0) {
    reditCreate c{double(kColumns), double(kRows), 400, 400};
    RasterEdit(REDIT_CREATE, &c);
  }
  rastUndoResetImage(engine.current);
  rastUndoDisableImage(engine.current);
  rastClearImage(engine.current);
  const auto& rows = page(which).runs;
  for (uint32_t r = 0; r < kRows; ++r) PutSlineTPicture(engine.current, r, rows[r].data(), 1);
  loaded = which;
}

// The left half taken out of the current image into the selection image, as
// a window pick leaves it: the current image loses the window's area, so its
// tiles inside become white markers.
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
  rastAndNotImage(c, b, 0);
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
  name(state);
  loadPage(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    openHalf();
    state.ResumeTiming();
    // The check reads up to the first black tile and packs nothing: the
    // timing holds the command, not a pass over the moved picture.
    if (command() != 0 || TPictureHoldsOnlyWhite(engine.selection)) {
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

PIX* leptPage(int64_t which) {
  static PIX* pages[2] = {};
  if (!pages[which]) {
    const benchpages::Page& p = page(which);
    pages[which] = pixCreate(int32_t(p.columns), int32_t(p.rows), 1);
    const int32_t wpl = pixGetWpl(pages[which]);
    l_uint32* words = pixGetData(pages[which]);
    for (uint32_t r = 0; r < p.rows; ++r)
      for (size_t b = 0; b < p.stride(); ++b)
        words[size_t(r) * size_t(wpl) + b / 4] |= l_uint32(p.packed[p.stride() * r + b]) << (24 - 8 * (b % 4));
  }
  return pages[which];
}

// The same steps on a packed bitmap: keep a copy of the page for undo, cut
// the half out (untimed), transform it, merge it back at its new place, and
// undo by restoring the copy.
void runLept(benchmark::State& state, const std::function<PIX*(PIX*)>& transform, int dx, int dy) {
  name(state);
  PIX* page = leptPage(state.range(0));
  const int32_t w = int32_t(kColumns / 2), h = int32_t(kRows);
  for (auto _ : state) {
    PIX* saved = pixCopy(nullptr, page);
    state.PauseTiming();
    BOX* box = boxCreate(0, 0, w, h);
    PIX* half = pixClipRectangle(page, box, nullptr);
    pixRasterop(page, 0, 0, w, h, PIX_CLR, nullptr, 0, 0);
    state.ResumeTiming();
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

// Argument 0: the sparse drawing, 1: the dense page.
#define KORVANE_CASE(f) BENCHMARK(f)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)
KORVANE_CASE(BM_OursMove);
KORVANE_CASE(BM_LeptMove);
KORVANE_CASE(BM_OursRotate);
KORVANE_CASE(BM_LeptRotate);
KORVANE_CASE(BM_OursScale);
KORVANE_CASE(BM_LeptScale);

int main(int argc, char** argv) {
  // Both sides allocate from one process heap. Leptonica's pages (31 MB) are
  // kept in it rather than mapped and unmapped, and freed memory is not handed
  // back: otherwise whether a page costs thousands of page faults depends on
  // what the other side left the allocator's adaptive thresholds at.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
