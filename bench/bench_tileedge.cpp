// Edge marking on A0 pages at 400 dpi (13,244 x 18,728): the shared sparse
// line drawing, the shared dense page (text and hatching) and a page of
// noise, against leptonica's erosion by the 3 x 3 plus (the four direct
// neighbours) subtracted from the page. Leptonica runs with its symmetric
// boundary rule, under which erosion takes the outside of the page as black,
// as ours does, so both mark the very same pixels; the program stops unless
// they do. Both sides write into outputs kept from one round to the next.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/leptpage.h"
#include "bench/pages.h"
#include "korvane/bitstring.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"
#include "rastapi/tileedge.h"

namespace {

using benchdrawing::Page;

// Every pixel black or white with even odds: the most edges a page can have.
benchpages::Page noiseA0() {
  benchpages::Page p;
  p.columns = benchdrawing::kColumns;
  p.rows = benchdrawing::kRows;
  p.runs.resize(p.rows);
  std::mt19937_64 rng(5);
  for (uint32_t r = 0; r < p.rows; ++r) {
    uint64_t bits = 0;
    benchpages::Row& row = p.runs[r];
    for (uint32_t x = 0; x < p.columns; ++x) {
      if (x % 64 == 0) bits = rng();
      if (!((bits >> (x % 64)) & 1)) continue;
      if (!row.empty() && row.back() == int32_t(x)) row.back() = int32_t(x + 1);
      else row.insert(row.end(), {int32_t(x), int32_t(x + 1)});
    }
    row.insert(row.end(), {-1, -1});
  }
  benchpages::pack(p);
  return p;
}

SEL* plus() {
  static SEL* sel = selCreateFromString(" x xXx x ", 3, 3, "plus");
  return sel;
}

// Leptonica's outputs, made once and written over each round.
struct LeptOutputs {
  PIX* eroded = nullptr;
  PIX* edges = nullptr;
};

void leptonicaEdges(PIX* pix, LeptOutputs& out) {
  out.eroded = pixErode(out.eroded, pix, plus());
  out.edges = pixSubtract(out.edges, pix, out.eroded);
}

// Pixels marked by one side and not the other.
int64_t disagreement(const Page& page) {
  TPicture* target = AllocRegisterTPicture(page.picture);
  TPicture* home = AllocRegisterTPicture(page.picture);
  EdgeTPicture(home, page.picture, target);
  LeptOutputs lept;
  leptonicaEdges(page.pix, lept);
  const uint32_t columns = page.picture->columns, rows = page.picture->rows;
  const int32_t wpl = pixGetWpl(lept.edges);
  const l_uint32* data = pixGetData(lept.edges);
  std::vector<uint32_t> words(BitmapStringWords(int32_t(columns)) + 1);
  int64_t differing = 0;
  for (uint32_t y = 0; y < rows; ++y) {
    std::fill(words.begin(), words.end(), 0u);  // white tiles leave their words alone
    GetWordsTPicture(target, y, 0, columns - 1, nullptr, words.data());
    for (uint32_t i = 0; i < uint32_t(wpl); ++i)
      differing += __builtin_popcount(rowWordToPixelOrder(words[i]) ^ data[size_t(y) * wpl + i]);
  }
  pixDestroy(&lept.edges);
  pixDestroy(&lept.eroded);
  FreeTPicture(target);
  FreeTPicture(home);
  return differing;
}

struct Pages {
  Page pages[3];
  Pages() {
    setMsgSeverity(L_SEVERITY_NONE);
    resetMorphBoundaryCondition(SYMMETRIC_MORPH_BC);
    pages[0] = benchdrawing::pageFrom(benchpages::drawingA0());
    pages[1] = benchdrawing::pageFrom(benchpages::denseA0());
    pages[2] = benchdrawing::pageFrom(noiseA0());
    for (const Page& p : pages) {
      if (const int64_t n = disagreement(p)) {
        std::fprintf(stderr, "edge marking: %lld pixels marked differently from leptonica\n",
                     static_cast<long long>(n));
        std::exit(1);
      }
    }
  }
};

const Page& pick(int64_t which) {
  static const Pages pages;
  return pages.pages[which];
}

void name(benchmark::State& state) {
  static const char* names[] = {"A0 drawing", "A0 dense", "A0 noise"};
  state.SetLabel(names[state.range(0)]);
}

void BM_Edges_Ours(benchmark::State& state) {
  const Page& page = pick(state.range(0));
  name(state);
  TPicture* home = AllocRegisterTPicture(page.picture);
  TPicture* target = AllocRegisterTPicture(page.picture);
  for (auto _ : state) benchmark::DoNotOptimize(EdgeTPicture(home, page.picture, target));
  FreeTPicture(target);
  FreeTPicture(home);
}

void BM_Edges_Leptonica(benchmark::State& state) {
  const Page& page = pick(state.range(0));
  name(state);
  LeptOutputs out;
  leptonicaEdges(page.pix, out);
  for (auto _ : state) {
    leptonicaEdges(page.pix, out);
    benchmark::DoNotOptimize(out.edges);
  }
  pixDestroy(&out.edges);
  pixDestroy(&out.eroded);
}

// Argument 0: sparse drawing, 1: dense page, 2: noise.
#define KORVANE_CASE(...) BENCHMARK(__VA_ARGS__)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)
KORVANE_CASE(BM_Edges_Ours);
KORVANE_CASE(BM_Edges_Leptonica);

}  // namespace
BENCHMARK_MAIN();
