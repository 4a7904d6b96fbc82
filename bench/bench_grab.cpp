// Whole-page object grabbing: the vectorizer's grabber splits an A4 text page
// at 300 dpi, the common A0 drawing and the dense A0 page at 400 dpi into
// their 8-connected objects with boxes and pixel counts. The like-for-like
// peer is leptonica's pixConnComp giving boxes only on the same 1-bit pixels;
// OpenCV's connectedComponentsWithStats is shown beside it for what it is, a
// labelling of 8-bit pixels that writes a 32-bit label for every pixel.
// Before any timing the three must find the same objects and pixels.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>

#include "bench/pages.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

// One page in the three forms the grabbers take, built once per process.
struct Forms {
  TPicture* picture;
  PIX* pix;
  cv::Mat bytes;  // one byte a pixel, 255 black: OpenCV has no 1-bit image
};

Forms makeForms(const benchpages::Page& page, double dpi) {
  Forms f{AllocTPicture(page.rows, page.columns),
          pixCreate(int(page.columns), int(page.rows), 1),
          cv::Mat(int(page.rows), int(page.columns), CV_8U, cv::Scalar(0))};
  f.picture->columnDPI = f.picture->rowDPI = dpi;
  const int32_t wpl = pixGetWpl(f.pix);
  l_uint32* words = pixGetData(f.pix);
  for (uint32_t r = 0; r < page.rows; ++r) {
    PutSlineTPicture(f.picture, r, page.runs[r].data(), 1);
    const uint8_t* packed = page.packed.data() + page.stride() * r;
    for (size_t b = 0; b < page.stride(); ++b)
      words[size_t(r) * size_t(wpl) + b / 4] |= l_uint32(packed[b]) << (24 - 8 * (b % 4));
    uint8_t* out = f.bytes.ptr<uint8_t>(int(r));
    for (uint32_t x = 0; x < page.columns; ++x)
      if (packed[x >> 3] & (0x80 >> (x & 7))) out[x] = 255;
  }
  return f;
}

// Page 0: A4 text, 1: the A0 drawing, 2: the dense A0 page; each made on
// first use.
const Forms& formsOf(int64_t which) {
  static Forms* forms[3] = {};
  if (!forms[which]) {
    forms[which] = new Forms(which == 0   ? makeForms(benchpages::textA4(), 300)
                             : which == 1 ? makeForms(benchpages::drawingA0(), 400)
                                          : makeForms(benchpages::denseA0(), 400));
  }
  return *forms[which];
}

struct Tally {
  int64_t objects = 0, pixels = 0;
};

Tally grabOurs(const Forms& f) {
  Tally t;
  VrObjectSet* set = VrObjectGrabberImage(f.picture);
  if (set == nullptr) return t;
  for (const VrObject* o = set->objects; o != nullptr; o = o->next) {
    ++t.objects;
    t.pixels += o->pixels;
  }
  VrFreeObjectSet(set);
  ogmmFreePool(0);
  return t;
}

// Boxes and, from each component's own picture, its pixel count: leptonica
// gives counts no other way. Used only to check the others' totals.
Tally countLeptonica(const Forms& f) {
  Tally t;
  PIXA* parts = nullptr;
  BOXA* boxes = pixConnComp(f.pix, &parts, 8);
  NUMA* counts = pixaCountPixels(parts);
  t.objects = boxaGetCount(boxes);
  for (int i = 0; i < numaGetCount(counts); ++i) {
    l_int32 n = 0;
    numaGetIValue(counts, i, &n);
    t.pixels += n;
  }
  numaDestroy(&counts);
  pixaDestroy(&parts);
  boxaDestroy(&boxes);
  return t;
}

Tally boxesLeptonica(const Forms& f) {
  BOXA* boxes = pixConnComp(f.pix, nullptr, 8);
  Tally t{boxaGetCount(boxes), 0};
  boxaDestroy(&boxes);
  return t;
}

// OpenCV writes a 32-bit label for every pixel. Its outputs are kept from one
// call to the next, as a caller converting pages of one size would keep them:
// a fresh label image costs first-touch page faults on every call, which on
// this machine take longer than the labelling itself.
struct CvOutputs {
  cv::Mat labels, stats, centroids;
};

CvOutputs& cvOutputs() {
  static CvOutputs outputs;
  return outputs;
}

Tally grabOpenCv(const Forms& f) {
  CvOutputs& o = cvOutputs();
  const int n = cv::connectedComponentsWithStats(f.bytes, o.labels, o.stats, o.centroids, 8, CV_32S);
  Tally t{n - 1, 0};
  for (int i = 1; i < n; ++i) t.pixels += o.stats.at<int32_t>(i, cv::CC_STAT_AREA);
  return t;
}

// The three must agree before any of them is timed.
void checkAgreement(int64_t which) {
  static bool checked[3] = {false, false, false};
  if (checked[which]) return;
  const Forms& f = formsOf(which);
  const Tally ours = grabOurs(f), lept = countLeptonica(f), cv = grabOpenCv(f);
  if (ours.objects != lept.objects || ours.objects != cv.objects || ours.pixels != lept.pixels ||
      ours.pixels != cv.pixels) {
    std::fprintf(stderr, "grabbers disagree: ours %lld/%lld, leptonica %lld/%lld, OpenCV %lld/%lld\n",
                 (long long)ours.objects, (long long)ours.pixels, (long long)lept.objects,
                 (long long)lept.pixels, (long long)cv.objects, (long long)cv.pixels);
    std::abort();
  }
  checked[which] = true;
}

template <Tally (*Grab)(const Forms&)>
void run(benchmark::State& state) {
  const int64_t which = state.range(0);
  checkAgreement(which);
  const Forms& f = formsOf(which);
  Tally t;
  for (auto _ : state) {
    t = Grab(f);
    benchmark::DoNotOptimize(t);
  }
  state.counters["objects"] = double(t.objects);
  static const char* names[] = {"A4 text 300 dpi", "A0 drawing 400 dpi", "A0 dense 400 dpi"};
  state.SetLabel(names[which]);
}

void BM_GrabOurs(benchmark::State& state) { run<grabOurs>(state); }
void BM_BoxesLeptonica(benchmark::State& state) { run<boxesLeptonica>(state); }
void BM_StatsOpenCv8Bit(benchmark::State& state) { run<grabOpenCv>(state); }

#define KORVANE_CASE(f) BENCHMARK(f)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)
KORVANE_CASE(BM_GrabOurs);
KORVANE_CASE(BM_BoxesLeptonica);
KORVANE_CASE(BM_StatsOpenCv8Bit);

}  // namespace

int main(int argc, char** argv) {
  // The grabber runs on one thread; so does the peer.
  cv::setNumThreads(1);
  // The grabber's row buffer comes from the toolkit heap, its objects from
  // the object memory, as under an edit call.
  rastHeap = AllocNamedHeap(0, "bench");
  VYR_initOGMMPool();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ogmmDestroy();
  FreeNamedHeap(rastHeap);
  return 0;
}
