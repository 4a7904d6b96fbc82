// Centre lines of a whole A4 drawing at 300 dpi, and of an A4 window of the
// shared dense page (text and hatching): grabbing every object, then per
// object frame, distances, centre location, connection and thinning, against
// scikit-image's skeletonize and OpenCV's ximgproc thinning of the same page. The peers run in a python child that times its own call in
// process (reading the page is not counted) and writes the medians to a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "bench/spawn.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrframe.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"
#include "bench/scratch.h"

namespace {

constexpr int kColumns = 2480, kRows = 3508;  // A4 at 300 dpi

// One byte a pixel: a drawing of straight lines 1 to 9 pixels wide (two
// thirds horizontal or vertical), circles, filled marks, lettering and a
// border.
std::vector<uint8_t> drawing() {
  std::vector<uint8_t> page(size_t(kColumns) * kRows, 0);
  // Drops pixels outside the page, so strokes may run over the edge: a line can start 60 pixels
  // from it and be 500 long.
  auto dot = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < kColumns && y < kRows) page[size_t(y) * kColumns + x] = 1;
  };
  // Draws a stroke with round ends by testing each pixel of its bounding box: t is the nearest
  // place on the segment, held to 0..1, and the pixel is set if it lies within half the width of
  // that place. A horizontal stroke of width 5 at y = 40 sets rows 38 to 42.
  auto pen = [&](double x0, double y0, double x1, double y1, double width) {
    const double r = width / 2, dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = int(std::min(y0, y1) - r) - 1; y <= int(std::max(y0, y1) + r) + 1; ++y)
      for (int x = int(std::min(x0, x1) - r) - 1; x <= int(std::max(x0, x1) + r) + 1; ++x) {
        // A stroke of no length would divide by zero; t = 0 makes it a disc around the start.
        const double t =
            len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0;
        const double ex = x - x0 - t * dx, ey = y - y0 - t * dy;
        if (ex * ex + ey * ey <= r * r) dot(x, y);
      }
  };
  // The fixed seed repeats the same page from run to run. All shapes draw from this one generator
  // in turn, so an added or removed draw changes every random shape after it.
  std::mt19937 rng(300);
  std::uniform_real_distribution<double> px(60, kColumns - 60), py(60, kRows - 60), len(30, 500),
      turn(0, 6.283185307179586);
  std::uniform_int_distribution<int> width(1, 9), kind(0, 2);
  for (int i = 0; i < 400; ++i) {
    const double x0 = px(rng), y0 = py(rng), l = len(rng);
    const int k = kind(rng);
    // Kind 0 takes a random direction, 1 is horizontal and 2 vertical.
    const double a = k == 0 ? turn(rng) : k == 1 ? 0.0 : 1.5707963267948966;
    pen(x0, y0, x0 + l * std::cos(a), y0 + l * std::sin(a), width(rng));
  }
  for (int i = 0; i < 60; ++i) {
    const double cx = px(rng), cy = py(rng), radius = 15 + len(rng) / 5, w = 1 + width(rng) / 2;
    // Eight chords per pixel of radius make each about 0.79 pixels long (2 pi / 8), so the ring
    // closes without gaps. The radius runs from 21 to 115.
    const int steps = int(radius * 8);
    for (int s = 0; s < steps; ++s) {
      const double a = 6.283185307179586 * s / steps, b = 6.283185307179586 * (s + 1) / steps;
      pen(cx + radius * std::cos(a), cy + radius * std::sin(a), cx + radius * std::cos(b),
          cy + radius * std::sin(b), w);
    }
  }
  for (int i = 0; i < 150; ++i) {
    const double x = px(rng), y = py(rng);
    // A stroke this short is in effect a disc, 7 to 15 pixels across.
    pen(x, y, x + 0.1, y + 0.1, 6 + width(rng));
  }
  // Lettering: labels of ten characters and a title block, each character a
  // few strokes 2 or 3 pixels wide in a 20 x 30 cell.
  auto letter = [&](double x, double y) {
    for (int s = 0; s < 3; ++s) {
      const double ax = x + double(rng() % 18), ay = y + double(rng() % 28);
      const double bx = x + double(rng() % 18), by = y + double(rng() % 28);
      pen(ax, ay, bx, by, 2 + double(rng() % 2));
    }
  };
  for (int label = 0; label < 30; ++label) {
    // The factor 0.9 keeps a whole label on the page: x stays below 2178, and the last of ten
    // cells, 24 apart, ends near 2414.
    const double x = px(rng) * 0.9, y = py(rng);
    for (int c = 0; c < 10; ++c) letter(x + 24 * c, y);
  }
  for (int line = 0; line < 8; ++line)
    for (int c = 0; c < 40; ++c) letter(1300 + 25 * c, 3100 + 42 * line);
  // Four strokes centred 40 pixels inside the page edge; their round ends overlap at the corners
  // and close the frame.
  pen(40, 40, kColumns - 41, 40, 5);
  pen(kColumns - 41, 40, kColumns - 41, kRows - 41, 5);
  pen(kColumns - 41, kRows - 41, 40, kRows - 41, 5);
  pen(40, kRows - 41, 40, 40, 5);
  return page;
}

// The dense window, one byte a pixel.
std::vector<uint8_t> denseWindow() {
  // The window is taken to be kRows by kColumns, as its rows and runs are copied without a bounds
  // check.
  const benchpages::Page window = benchpages::denseA4();
  std::vector<uint8_t> page(size_t(kColumns) * kRows, 0);
  for (int y = 0; y < kRows; ++y)
    for (const int32_t* run = window.runs[size_t(y)].data(); run[0] != -1; run += 2)
      std::fill_n(page.begin() + ptrdiff_t(size_t(y) * kColumns + size_t(run[0])), run[1] - run[0], uint8_t(1));
  return page;
}

// Page 0: the drawing, 1: the dense window.
const std::vector<uint8_t>& page(int64_t which) {
  // The first call builds both pages, whichever is asked for, so call this before timing starts.
  static const std::vector<uint8_t> drawn = drawing(), dense = denseWindow();
  return which == 0 ? drawn : dense;
}

void name(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "A4 drawing" : "A4 dense"); }

// Turns each row of bytes into runs of start and end, the end being one past the last black pixel:
// 0 0 1 1 1 0 becomes 2, 5, -1, -1. The caller frees the picture.
TPicture* pictureOf(const std::vector<uint8_t>& p) {
  TPicture* picture = AllocTPicture(kRows, kColumns);
  std::vector<int32_t> runs;
  for (int y = 0; y < kRows; ++y) {
    runs.clear();
    const uint8_t* row = p.data() + size_t(y) * kColumns;
    for (int x = 0; x < kColumns;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < kColumns && row[x]) ++x;
      runs.insert(runs.end(), {start, x});
    }
    // The end mark is needed on a blank row too, where it is the whole list.
    runs.insert(runs.end(), {-1, -1});
    PutSlineTPicture(picture, uint32_t(y), runs.data(), 1);
  }
  return picture;
}

// Writes binary PBM, in which 1 is black, the leftmost pixel is the highest bit and rows are
// padded to whole bytes (310 here). Pixel 10 is bit 0x20 of byte 1. The page number in the name
// keeps the two pages' files apart.
std::string writePbm(const std::vector<uint8_t>& p, int64_t which) {
  const auto& folder = benchscratch::folder("bench_thin");
  const std::string path = (folder / ("page" + std::to_string(which) + ".pbm")).string();
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << kColumns << " " << kRows << "\n";
  std::vector<char> row((kColumns + 7) / 8);
  for (int y = 0; y < kRows; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kColumns; ++x)
      if (p[size_t(y) * kColumns + x])
        row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
    out.write(row.data(), std::streamsize(row.size()));
  }
  return path;
}

// Medians in seconds of each peer, and the pixels each left, keyed by name.
struct PeerTimes {
  // A peer without an entry has no result, which peerBenchmark reports as an error.
  std::map<std::string, double> seconds;
  std::map<std::string, double> pixels;
};

// Writes the page and a script, runs the script, and reads back one line per peer with name,
// seconds and pixels. If the child does not end well both maps stay empty, even if one peer had
// already finished.
PeerTimes runPeers(int64_t which) {
  PeerTimes t;
  const std::string pbm = writePbm(page(which), which);
  const std::string script = pbm + ".py", result = pbm + ".times";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before python opens it. The script splits off only two header lines, as the pixel data may
  // itself hold newline bytes.
  std::ofstream(script)
      << "import sys, time\n"
         "import numpy as np\n"
         "import cv2\n"
         "from skimage.morphology import skeletonize\n"
         "data = open(sys.argv[1], 'rb').read()\n"
         "magic, size, rest = data.split(b'\\n', 2)\n"
         "w, h = map(int, size.split())\n"
         "bits = np.unpackbits(np.frombuffer(rest, np.uint8)).reshape(h, -1)[:, :w]\n"
         "black, grey = bits.astype(bool), bits * np.uint8(255)\n"
         "def median(work, reps):\n"
         "    times = []\n"
         "    for _ in range(reps):\n"
         "        start = time.perf_counter()\n"
         "        out = work()\n"
         "        times.append(time.perf_counter() - start)\n"
         "    return sorted(times)[reps // 2], int(np.count_nonzero(out))\n"
         "with open(sys.argv[2], 'w') as f:\n"
         "    s, n = median(lambda: skeletonize(black), 5)\n"
         "    f.write('skimage %.6f %d\\n' % (s, n))\n"
         "    s, n = median(lambda: cv2.ximgproc.thinning(grey), 3)\n"
         "    f.write('opencv %.6f %d\\n' % (s, n))\n";
  if (!benchspawn::run({"/usr/bin/python3", script, pbm, result}).ok) return t;
  std::ifstream in(result);
  std::string name;
  double seconds = 0, pixels = 0;
  while (in >> name >> seconds >> pixels) {
    t.seconds[name] = seconds;
    t.pixels[name] = pixels;
  }
  return t;
}

// Both pages are run once on the first call, and the two peer benchmarks share the results.
const PeerTimes& peers(int64_t which) {
  static const PeerTimes drawn = runPeers(0), dense = runPeers(1);
  return which == 0 ? drawn : dense;
}

void BM_CentreLinesOfTheWholePage(benchmark::State& state) {
  name(state);
  rastHeap = AllocNamedHeap(0, "bench");
  TPicture* picture = pictureOf(page(state.range(0)));
  int64_t centres = 0, objects = 0;
  using Clock = std::chrono::steady_clock;
  // Milliseconds per stage, summed over all objects and iterations and divided by the iterations
  // at the end.
  double spent[6] = {};
  for (auto _ : state) {
    state.PauseTiming();
    // The pool is set up and destroyed once per iteration outside the timing; the objects and
    // frames are freed before it goes.
    VYR_initOGMMPool();
    centres = objects = 0;
    state.ResumeTiming();
    auto mark = Clock::now();
    // Charges the time since the previous lap to a stage and restarts the mark. Counting the
    // centres and freeing a frame come after lap(5), so that time falls into lap(1) of the next
    // object.
    auto lap = [&](int stage) {
      const auto now = Clock::now();
      spent[stage] += std::chrono::duration<double, std::milli>(now - mark).count();
      mark = now;
    };
    VrObjectSet* set = VrObjectGrabberImage(picture);
    lap(0);
    for (const VrObject* o = set ? set->objects : nullptr; o != nullptr; o = o->next, ++objects) {
      // The stages build on one another in the same frame, so their order is fixed: distances,
      // centres, connection, then thinning.
      VrFrame* f = VrFrameCreator(o);
      lap(1);
      VrDistTransform(f);
      lap(2);
      VrCenterLocate(f);
      lap(3);
      vrConnect(f);
      lap(4);
      VrThinning(f);
      lap(5);
      if (f == nullptr) continue;
      // Counts the nonzero values left after thinning, to set beside the pixel counts of the
      // peers; runs without values are passed over.
      for (FrameRecd* row = f->first; row != nullptr; row = row->next)
        vrForEachFrameRun(row, [&](FrameRun& r) {
          if (r.values != nullptr)
            for (int i = 0; i < r.length; ++i) centres += r.values[i] != 0 ? 1 : 0;
        });
      VrFreeFrame(f);
    }
    VrFreeObjectSet(set);
    state.PauseTiming();
    ogmmDestroy();
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
  const char* stages[6] = {"grab_ms",   "frame_ms",   "distance_ms",
                           "centre_ms", "connect_ms", "thin_ms"};
  for (int k = 0; k < 6; ++k) state.counters[stages[k]] = spent[k] / double(state.iterations());
  state.counters["centre_pixels"] = double(centres);
  FreeTPicture(picture);
  // The heap goes last, once the picture is freed.
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

// Runs no peer itself: it hands the median measured in the python child to the benchmark as manual
// time. The missing entry is tested first because at() would throw.
void peerBenchmark(benchmark::State& state, const char* peer) {
  name(state);
  const PeerTimes& t = peers(state.range(0));
  if (!t.seconds.count(peer)) {
    state.SkipWithError("the python peer did not run");
    return;
  }
  for (auto _ : state) state.SetIterationTime(t.seconds.at(peer));
  state.counters["centre_pixels"] = t.pixels.at(peer);
}

void BM_SkimageSkeletonize(benchmark::State& state) { peerBenchmark(state, "skimage"); }
void BM_OpenCVThinning(benchmark::State& state) { peerBenchmark(state, "opencv"); }

// The peers take one iteration with manual time because their repeats were already made in the
// child; ours is timed here over nine.
BENCHMARK(BM_CentreLinesOfTheWholePage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SkimageSkeletonize)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_OpenCVThinning)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
