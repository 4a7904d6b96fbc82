// Growth of the CAD road's time with the size of its junctions: a star of n
// 2-pixel lines through one point (n = 100 to 800), and pages of 60 % salt
// noise whose blobs meet everywhere, at two sizes (the second of twice the
// area). The star's radius grows with n so that its spokes stay apart at the
// rim (with a fixed radius 800 spokes fill a disk and the road meets one
// blob), and it checks that each spoke came out. The road should grow no
// faster than n log n in the pieces, so the star's time per line and the noise
// page's time per pixel should stay about level. No peer converts pictures to
// this record store; the figures compare the road with itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"
#include "r2vtool/r2vtool.h"

namespace {

long delivered = 0;

void countRecord(int, int*, vrRecord*) { ++delivered; }

using Pixels = std::vector<uint8_t>;

TPicture* pictureOf(const Pixels& pixels, uint32_t side) {
  TPicture* p = AllocTPicture(side, side);
  std::vector<int32_t> runs;
  for (uint32_t y = 0; y < side; ++y) {
    runs.clear();
    for (uint32_t x = 0; x < side;) {
      if (!pixels[size_t(y) * side + x]) {
        ++x;
        continue;
      }
      const uint32_t s = x;
      while (x < side && pixels[size_t(y) * side + x]) ++x;
      runs.push_back(int32_t(s));
      runs.push_back(int32_t(x));
    }
    runs.push_back(-1);
    runs.push_back(-1);
    PutSlineTPicture(p, y, runs.data(), 1);
  }
  p->rowDPI = p->columnDPI = 300;
  return p;
}

// n diameters at equal angles, 2 pixels wide, at least 500 pixels from the
// centre and 6 pixels apart at the rim.
TPicture* star(int n) {
  const double r = std::max(500.0, 6.0 * n / M_PI);
  const uint32_t side = uint32_t(2 * r) + 24;
  Pixels pixels(size_t(side) * side, 0);
  const double c = side / 2.0;
  for (int k = 0; k < n; ++k) {
    const double a = M_PI * k / n, dx = std::cos(a), dy = std::sin(a);
    for (double t = -r; t <= r; t += 0.5) {
      const double x = c + t * dx, y = c + t * dy;
      for (int ox = 0; ox < 2; ++ox)
        for (int oy = 0; oy < 2; ++oy)
          pixels[size_t(y + oy) * side + size_t(x + ox)] = 1;
    }
  }
  return pictureOf(pixels, side);
}

TPicture* noise(uint32_t side) {
  std::mt19937 rng(side);
  Pixels pixels(size_t(side) * side, 0);
  for (uint8_t& p : pixels) p = rng() % 100 < 60;
  return pictureOf(pixels, side);
}

// Converts the picture; gives the number of records the road delivered.
long convert(benchmark::State& state, TPicture* picture) {
  for (auto _ : state) {
    delivered = 0;
    VYR_initOGMMPool();
    const int status = r2vCadImage(picture, 0, 0, 0, 0, 0, 0, countRecord, nullptr, 0, 0, 0, 0);
    ogmmDestroy();
    if (status != R2V_DONE) state.SkipWithError("conversion failed");
  }
  state.counters["records"] = double(delivered);
  return delivered;
}

void BM_StarJunction(benchmark::State& state) {
  rastHeap = AllocNamedHeap(0, "bench");
  TPicture* picture = star(int(state.range(0)));
  // Each diameter leaves the junction as two spokes.
  if (convert(state, picture) < 2 * state.range(0)) state.SkipWithError("fewer spokes than the star has");
  state.counters["lines"] = double(state.range(0));
  FreeTPicture(picture);
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

void BM_DenseNoise(benchmark::State& state) {
  rastHeap = AllocNamedHeap(0, "bench");
  TPicture* picture = noise(uint32_t(state.range(0)));
  convert(state, picture);
  state.counters["pixels"] = double(state.range(0) * state.range(0));
  FreeTPicture(picture);
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

}  // namespace

BENCHMARK(BM_StarJunction)->Arg(100)->Arg(200)->Arg(400)->Arg(700)->Arg(750)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DenseNoise)->Arg(350)->Arg(495)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
