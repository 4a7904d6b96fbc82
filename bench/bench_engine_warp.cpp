// The edit engine's rubber-sheet warp of an A4 text page at 300 dpi, and of
// an A4 window of the shared dense page (text and hatching), by a small mesh (nine control points, each moved a few pixels), with and
// without hole filling, through RasterEdit; the undo that restores the page
// for the next round is outside the timing. Peer: leptonica's sampled affine
// transform of the same page as a packed bitmap (pixAffineSampledPta), one
// nearest-pixel map per pixel — the work our warp does inside each triangle.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <vector>

#include "bench/pages.h"
#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "korvane/rowaccess.h"

namespace {

// Page 0: the text page, 1: the dense window; both 2,480 x 3,508.
const benchpages::Page& page(int64_t which = 0) {
  static const benchpages::Page text = benchpages::textA4();
  static const benchpages::Page dense = benchpages::denseA4();
  return which == 0 ? text : dense;
}

void name(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "A4 text" : "A4 dense"); }

// Nine points on a 3 x 3 grid over the page, each moved by up to 8 pixels.
struct Mesh {
  std::vector<G_POINT> from, to;
};

Mesh smallMesh() {
  Mesh m;
  const double w = page().columns, h = page().rows;
  const double shift[9][2] = {{5, -3}, {-6, 4},  {3, 7}, {-8, -2}, {4, 6},
                              {7, -5}, {-3, -8}, {6, 2}, {-5, 5}};
  for (int i = 0; i < 9; ++i) {
    const G_POINT p{w * (1 + i % 3) / 4, h * (1 + i / 3) / 4};
    m.from.push_back(p);
    m.to.push_back({p.x + shift[i][0], p.y + shift[i][1]});
  }
  return m;
}

// The page in the engine, created once per process and refilled when the
// other page is asked for.
void loadPage(int64_t which) {
  static int64_t loaded = -1;
  if (loaded == which) return;
  const benchpages::Page& p = page(which);
  if (loaded < 0) {
    reditCreate c{double(p.columns), double(p.rows), 300, 300};
    RasterEdit(REDIT_CREATE, &c);
  }
  rastUndoResetImage(engine.current);
  rastUndoDisableImage(engine.current);
  rastClearImage(engine.current);
  for (uint32_t r = 0; r < p.rows; ++r) PutSlineTPicture(engine.current, r, p.runs[r].data(), 1);
  loaded = which;
}

void runOurs(benchmark::State& state, int32_t type) {
  loadPage(state.range(0));
  name(state);
  const Mesh mesh = smallMesh();
  for (auto _ : state) {
    state.PauseTiming();
    Mesh m = mesh;  // the warp normalises the points in place
    reditWarp r{type, int32_t(m.from.size()), m.from.data(), m.to.data()};
    state.ResumeTiming();
    if (RasterEdit(REDIT_WARP, &r) != 0) {
      state.SkipWithError("the warp failed");
      break;
    }
    state.PauseTiming();
    RasterEdit(REDIT_UNDO, nullptr);
    state.ResumeTiming();
  }
}

void BM_OursWarpFilled(benchmark::State& state) { runOurs(state, 1); }
void BM_OursWarpForward(benchmark::State& state) { runOurs(state, 2); }

void BM_LeptAffineSampled(benchmark::State& state) {
  const benchpages::Page& p = page(state.range(0));
  name(state);
  PIX* pix = pixCreate(int32_t(p.columns), int32_t(p.rows), 1);
  const int32_t wpl = pixGetWpl(pix);
  const size_t stride = p.stride();
  auto* bytes = reinterpret_cast<l_uint8*>(pixGetData(pix));
  for (uint32_t y = 0; y < p.rows; ++y)
    for (size_t i = 0; i < stride; ++i)
      SET_DATA_BYTE(reinterpret_cast<l_uint32*>(bytes) + size_t(y) * size_t(wpl), int32_t(i),
                    p.packed[y * stride + i]);
  const Mesh mesh = smallMesh();
  PTA* from = ptaCreate(3);
  PTA* to = ptaCreate(3);
  for (int i : {0, 4, 8}) {
    ptaAddPt(from, float(mesh.from[i].x), float(mesh.from[i].y));
    ptaAddPt(to, float(mesh.to[i].x), float(mesh.to[i].y));
  }
  for (auto _ : state) {
    PIX* out = pixAffineSampledPta(pix, to, from, L_BRING_IN_WHITE);
    benchmark::DoNotOptimize(out);
    pixDestroy(&out);
  }
  ptaDestroy(&from);
  ptaDestroy(&to);
  pixDestroy(&pix);
}

}  // namespace

BENCHMARK(BM_OursWarpForward)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OursWarpFilled)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LeptAffineSampled)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
