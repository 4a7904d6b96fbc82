// Edge marking on A0 pages at 400 dpi (13,244 x 18,728): the shared sparse
// line drawing and a dense page, against leptonica's erosion by the 3 x 3
// plus (the four direct neighbours) subtracted from the page, which marks the
// same pixels. The two outputs are compared once before timing.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/a0_drawing.h"
#include "bench/leptpage.h"
#include "korvane/bitstring.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "rastapi/tileedge.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

using benchdrawing::Page;
using benchdrawing::pageFromWords;

// Half the pixels black in blobs: every word noisy.
std::vector<std::vector<uint32_t>> densePage() {
  const auto words = uint32_t(BitmapStringWords(kColumns));
  std::vector<std::vector<uint32_t>> rows(kRows, std::vector<uint32_t>(words));
  std::mt19937 rng(5);
  for (auto& row : rows)
    for (auto& w : row) w = rng() | rng();
  return rows;
}

std::vector<std::vector<uint32_t>> sparsePage() {
  const auto words = uint32_t(BitmapStringWords(kColumns));
  const auto drawing = benchdrawing::drawing();
  std::vector<std::vector<uint32_t>> rows(kRows, std::vector<uint32_t>(words, 0));
  for (uint32_t y = 0; y < kRows; ++y) SlineToBitmapString(rows[y].data(), drawing[y].data(), 1);
  return rows;
}

SEL* plus() {
  static SEL* sel = selCreateFromString(" x xXx x ", 3, 3, "plus");
  return sel;
}

PIX* leptonicaEdges(PIX* pix) {
  PIX* eroded = pixErode(nullptr, pix, plus());
  PIX* edges = pixSubtract(nullptr, pix, eroded);
  pixDestroy(&eroded);
  return edges;
}

// Both marked pixel sets, as counts of differing pixels.
int64_t disagreement(const Page& page) {
  TPicture* target = AllocRegisterTPicture(page.picture);
  TPicture* home = AllocRegisterTPicture(page.picture);
  EdgeTPicture(home, page.picture, target);
  PIX* edges = leptonicaEdges(page.pix);
  const int32_t wpl = pixGetWpl(edges);
  const l_uint32* data = pixGetData(edges);
  std::vector<uint32_t> words(BitmapStringWords(kColumns) + 1);
  int64_t differing = 0;
  for (uint32_t y = 0; y < kRows; ++y) {
    std::fill(words.begin(), words.end(), 0u);  // white tiles leave their words alone
    GetWordsTPicture(target, y, 0, kColumns - 1, nullptr, words.data());
    for (uint32_t i = 0; i < uint32_t(wpl); ++i)
      differing += __builtin_popcount(rowWordToPixelOrder(words[i]) ^ data[size_t(y) * wpl + i]);
  }
  pixDestroy(&edges);
  FreeTPicture(target);
  FreeTPicture(home);
  return differing;
}

struct Pages {
  Page sparse, dense;
  Pages() {
    setMsgSeverity(L_SEVERITY_NONE);
    sparse = pageFromWords(sparsePage());
    dense = pageFromWords(densePage());
    std::fprintf(stderr, "pixels marked differently: sparse %lld, dense %lld\n",
                 static_cast<long long>(disagreement(sparse)),
                 static_cast<long long>(disagreement(dense)));
  }
};

const Page& pick(int which) {
  static const Pages pages;
  return which == 0 ? pages.sparse : pages.dense;
}

void BM_Edges_Ours(benchmark::State& state) {
  const Page& page = pick(int(state.range(0)));
  TPicture* home = AllocRegisterTPicture(page.picture);
  TPicture* target = AllocRegisterTPicture(page.picture);
  for (auto _ : state) benchmark::DoNotOptimize(EdgeTPicture(home, page.picture, target));
  FreeTPicture(target);
  FreeTPicture(home);
}

void BM_Edges_Leptonica(benchmark::State& state) {
  const Page& page = pick(int(state.range(0)));
  for (auto _ : state) {
    PIX* edges = leptonicaEdges(page.pix);
    benchmark::DoNotOptimize(edges);
    pixDestroy(&edges);
  }
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Argument 0: sparse drawing, 1: dense page.
#define KORVANE_CASE(...) \
  BENCHMARK(__VA_ARGS__)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)
KORVANE_CASE(BM_Edges_Ours);
KORVANE_CASE(BM_Edges_Leptonica);

}  // namespace
BENCHMARK_MAIN();
