// Character extraction on the A4 text page at 300 dpi and on an A4 window of
// the shared dense page (text and hatching, a fifth black): every 8-connected
// group of ink becomes a character with its pixel list, the picture erased as
// it goes. The peer is leptonica's pixConnComp with a picture per component
// (its boxes and pixels), on the same 1-bit pixels. Before any timing both
// must find the same number of characters and pixels. The working copy each
// round consumes is made outside the timing.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>

#include "bench/pages.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"
#include "textrec/extract.h"

namespace {

struct Forms {
  TPicture* picture;
  PIX* pix;
};

// Argument 0: the text page, 1: the dense window.
const Forms& forms(int64_t which) {
  static Forms* made[2] = {};
  Forms*& f = made[which];
  if (!f) {
    const benchpages::Page page = which == 0 ? benchpages::textA4() : benchpages::denseA4();
    f = new Forms{AllocTPicture(page.rows, page.columns),
                  pixCreate(int(page.columns), int(page.rows), 1)};
    const int32_t wpl = pixGetWpl(f->pix);
    l_uint32* words = pixGetData(f->pix);
    for (uint32_t r = 0; r < page.rows; ++r) {
      PutSlineTPicture(f->picture, r, page.runs[r].data(), 1);
      const uint8_t* packed = page.packed.data() + page.stride() * r;
      for (size_t b = 0; b < page.stride(); ++b)
        words[size_t(r) * size_t(wpl) + b / 4] |= l_uint32(packed[b]) << (24 - 8 * (b % 4));
    }
  }
  return *f;
}

struct Tally {
  int64_t objects = 0, pixels = 0;
};

Tally extractOurs(TPicture* work) {
  Tally t;
  rastGCRecord gc{1, 1};
  textCharNode* list = extractCharacters(work, &gc);
  for (const textCharNode* n = list; n; n = n->next) {
    ++t.objects;
    t.pixels += n->count;
  }
  freeCharsAndResults(list, nullptr);
  return t;
}

Tally extractLeptonica(PIX* pix) {
  Tally t;
  PIXA* pixa = nullptr;
  BOXA* boxa = pixConnComp(pix, &pixa, 8);
  t.objects = boxaGetCount(boxa);
  for (l_int32 i = 0; i < pixaGetCount(pixa); ++i) {
    PIX* c = pixaGetPix(pixa, i, L_CLONE);
    l_int32 count = 0;
    pixCountPixels(c, &count, nullptr);
    t.pixels += count;
    pixDestroy(&c);
  }
  pixaDestroy(&pixa);
  boxaDestroy(&boxa);
  return t;
}

void name(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "A4 text" : "A4 dense"); }

void BM_ExtractOurs(benchmark::State& state) {
  const Forms& f = forms(state.range(0));
  name(state);
  Tally t;
  for (auto _ : state) {
    state.PauseTiming();
    TPicture* work = CopyTPicture(f.picture);
    state.ResumeTiming();
    benchmark::DoNotOptimize(t = extractOurs(work));
    state.PauseTiming();
    FreeTPicture(work);
    state.ResumeTiming();
  }
  state.counters["characters"] = double(t.objects);
  state.counters["pixels"] = double(t.pixels);
}

void BM_ExtractLeptonica(benchmark::State& state) {
  const Forms& f = forms(state.range(0));
  name(state);
  for (auto _ : state) benchmark::DoNotOptimize(extractLeptonica(f.pix));
}

BENCHMARK(BM_ExtractOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractLeptonica)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int64_t which = 0; which < 2; ++which) {
    const Forms& f = forms(which);
    TPicture* work = CopyTPicture(f.picture);
    const Tally ours = extractOurs(work);
    FreeTPicture(work);
    const Tally peer = extractLeptonica(f.pix);
    if (ours.objects != peer.objects || ours.pixels != peer.pixels) {
      std::fprintf(stderr, "extraction differs: %lld/%lld characters, %lld/%lld pixels\n",
                   (long long)ours.objects, (long long)peer.objects, (long long)ours.pixels,
                   (long long)peer.pixels);
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
