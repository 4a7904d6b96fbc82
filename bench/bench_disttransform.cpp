// The distance transform alone over every object of an A0 page at 400 dpi
// (page 0: the common drawing, 1: the dense sheet of text and hatching).
// Grabbing and frame making are not timed; each object's frame is made, then
// only its transform is clocked. One pass a run: repeat with
// --benchmark_repetitions for the median and spread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/pages.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrframe.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

TPicture* pictureOf(const benchpages::Page& page) {
  TPicture* p = AllocTPicture(page.rows, page.columns);
  for (uint32_t y = 0; y < page.rows; ++y) PutSlineTPicture(p, y, page.runs[y].data(), 1);
  return p;
}

void BM_DistTransformA0(benchmark::State& state) {
  rastHeap = AllocNamedHeap(0, "bench");
  TPicture* picture = pictureOf(state.range(0) == 0 ? benchpages::drawingA0() : benchpages::denseA0());
  using Clock = std::chrono::steady_clock;
  int64_t pixels = 0;
  for (auto _ : state) {
    VYR_initOGMMPool();
    VrObjectSet* set = VrObjectGrabberImage(picture);
    double seconds = 0;
    pixels = 0;
    for (const VrObject* o = set ? set->objects : nullptr; o != nullptr; o = o->next) {
      VrFrame* f = VrFrameCreator(o);
      if (f == nullptr) continue;
      pixels += f->area;
      const auto start = Clock::now();
      f = VrDistTransform(f);
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      VrFreeFrame(f);
    }
    VrFreeObjectSet(set);
    ogmmDestroy();
    state.SetIterationTime(seconds);
  }
  state.counters["black_pixels"] = double(pixels);
  FreeTPicture(picture);
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

}  // namespace

BENCHMARK(BM_DistTransformA0)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
