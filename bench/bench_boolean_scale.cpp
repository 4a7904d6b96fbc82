// Picture combining and display reduction against leptonica on A0 pages at
// 400 dpi (13,244 x 18,728): the shared sparse line drawing (and a second one
// of another seed), a page of noise and the shared dense page (and a second
// one of another seed).
// Reduction to fit 1920 x 1080 through the window scaler's word sink (the
// display path) against leptonica's rank-1 cascade at the nearest power of two
// (1/16); OR and XOR of two pages against pixRasterop.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/a0_drawing.h"
#include "bench/leptpage.h"
#include "korvane/bitstring.h"
#include "korvane/boolean.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/scale.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

// A page of noise: every word noisy, about a quarter of the pixels black.
std::vector<std::vector<uint32_t>> makeNoisePage(uint32_t seed) {
  const auto words = uint32_t(BitmapStringWords(kColumns));
  std::vector<std::vector<uint32_t>> rows(kRows, std::vector<uint32_t>(words));
  std::mt19937 rng(seed);
  for (auto& row : rows)
    for (auto& w : row) w = rng() & rng();
  return rows;
}

using benchdrawing::Page;
using benchdrawing::pageFromWords;

Page drawingPage(const std::vector<benchdrawing::Row>& drawing) {
  const auto words = uint32_t(BitmapStringWords(kColumns));
  std::vector<std::vector<uint32_t>> rows(kRows, std::vector<uint32_t>(words, 0));
  for (uint32_t y = 0; y < kRows; ++y) SlineToBitmapString(rows[y].data(), drawing[y].data(), 1);
  return pageFromWords(rows);
}

// Argument 0: the sparse drawings, 1: noise, 2: the dense pages.
struct Pages {
  Page a[3], b[3];
  Pages() {
    setMsgSeverity(L_SEVERITY_NONE);
    a[0] = drawingPage(benchdrawing::drawing());
    b[0] = drawingPage(benchdrawing::makeDrawing(7));
    a[1] = pageFromWords(makeNoisePage(3));
    b[1] = pageFromWords(makeNoisePage(4));
    a[2] = benchdrawing::pageFrom(benchpages::sharedA0(1));
    b[2] = benchdrawing::pageFrom(benchpages::denseA0(42));
  }
};

const Pages& pages() {
  static const Pages p;
  return p;
}

const Page& pick(benchmark::State& state) {
  static const char* names[] = {"A0 drawing", "A0 noise", "A0 dense"};
  state.SetLabel(names[state.range(0)]);
  return pages().a[state.range(0)];
}

// The display path: the whole page reduced to fit 1920 x 1080, each row ORed
// into a frame buffer row by the word sink.
struct Frame {
  uint32_t words;
  std::vector<uint32_t> pixels;
  uint32_t next = 0;
  static uint32_t* sink(void* c) {
    auto* f = static_cast<Frame*>(c);
    return f->pixels.data() + size_t(++f->next) * f->words;
  }
};

void BM_ReduceToDisplay_Ours(benchmark::State& state) {
  const Page& page = pick(state);
  rastHeap = AllocNamedHeap(0, "bench");
  const double fit = std::min(1920.0 / kColumns, 1080.0 / kRows);
  const auto outColumns = int32_t(kColumns * fit), outRows = int32_t(kRows * fit);
  Frame frame{uint32_t(BitmapStringWords(outColumns)), {}};
  frame.pixels.assign(size_t(frame.words) * (size_t(outRows) + 1), 0);
  for (auto _ : state) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
    frame.next = 0;
    int32_t ok = ScaleTPictureWindow(page.picture, &frame, nullptr, nullptr, frame.pixels.data(),
                                     Frame::sink, 0, 0, outRows, outColumns, 0, 0, kRows, kColumns);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["out_cols"] = outColumns;
  state.counters["out_rows"] = outRows;
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

void BM_ReduceToDisplay_Leptonica(benchmark::State& state) {
  const Page& page = pick(state);
  for (auto _ : state) {
    PIX* reduced = pixReduceRankBinaryCascade(page.pix, 1, 1, 1, 1);
    benchmark::DoNotOptimize(reduced);
    pixDestroy(&reduced);
  }
}

// The same reduction as a new picture.
void BM_ReducePicture_Ours(benchmark::State& state) {
  const Page& page = pick(state);
  rastHeap = AllocNamedHeap(0, "bench");
  const double fit = std::min(1920.0 / kColumns, 1080.0 / kRows);
  for (auto _ : state) {
    TPicture* out = ScaleTPicture(page.picture, fit, fit, 1);
    benchmark::DoNotOptimize(out);
    FreeTPicture(out);
  }
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

// Two-page operations: each round starts from a fresh copy of page A (the
// copy is not timed), so every round does the same work.
double storedShare(const TPicture* p) {
  uint32_t stored = 0;
  for (uint32_t i = 0; i < p->tileCount; ++i) stored += tileWordIsStored(tpictureDirectory(p)[i]);
  return double(stored) / p->tileCount;
}

template <int32_t (*Op)(TPicture*, TPicture*, int32_t)>
void BM_Combine_Ours(benchmark::State& state) {
  const Page& a = pick(state);
  const Page& b = pages().b[state.range(0)];
  state.counters["stored_a"] = storedShare(a.picture);
  state.counters["stored_b"] = storedShare(b.picture);
  for (auto _ : state) {
    state.PauseTiming();
    TPicture* d = CopyTPicture(a.picture);
    state.ResumeTiming();
    benchmark::DoNotOptimize(Op(d, b.picture, 0));
    state.PauseTiming();
    FreeTPicture(d);
    state.ResumeTiming();
  }
}

template <int kOp>
void BM_Combine_Leptonica(benchmark::State& state) {
  const Page& a = pick(state);
  const Page& b = pages().b[state.range(0)];
  for (auto _ : state) {
    state.PauseTiming();
    PIX* d = pixCopy(nullptr, a.pix);
    state.ResumeTiming();
    benchmark::DoNotOptimize(pixRasterop(d, 0, 0, int32_t(kColumns), int32_t(kRows), kOp, b.pix, 0, 0));
    state.PauseTiming();
    pixDestroy(&d);
    state.ResumeTiming();
  }
}

// The machine is shared: the fastest of several repetitions is the figure
// least disturbed by other work.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define KORVANE_CASE(...) \
  BENCHMARK(__VA_ARGS__)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)
KORVANE_CASE(BM_ReduceToDisplay_Ours);
KORVANE_CASE(BM_ReduceToDisplay_Leptonica);
KORVANE_CASE(BM_ReducePicture_Ours);
KORVANE_CASE(BM_Combine_Ours<TPictureOrTPicture>)->Name("BM_Or_Ours");
KORVANE_CASE(BM_Combine_Leptonica<PIX_SRC | PIX_DST>)->Name("BM_Or_Leptonica");
KORVANE_CASE(BM_Combine_Ours<TPictureXorTPicture>)->Name("BM_Xor_Ours");
KORVANE_CASE(BM_Combine_Leptonica<PIX_SRC ^ PIX_DST>)->Name("BM_Xor_Leptonica");

}  // namespace

BENCHMARK_MAIN();
