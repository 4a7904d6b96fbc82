// Book scans cleaned of their borders: `Despeckle` (keep inside: the text
// steps are not in the driver yet) against `unpaper --layout double
// --output-pages 2 --no-mask-center` (content left where it is, so that its
// pages can be judged pixel by pixel) on the same synthetic two-page scans at 200 dpi
// (11 x 8.5 inches: two straight pages on a black scanner area turned askew,
// a noisy gutter band off the middle, text touching the page edges), drawn
// from exact geometry so that every output is judged against the truth. The
// counters: border pixels left and text pixels lost (per cent of each), and
// the gutter split's error in inches (ours: the page outlines' gutter line;
// unpaper's: where its two output pages meet; its pages are moved back by
// the shift that best lays them over the scan before they are judged). Time: ours in process, wall
// time; unpaper as a child process under GNU time, wall time over the set
// and its CPU time as a counter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/spawn.h"
#include "cleantool/pageclean.h"
#include "cleantool/pageedges.h"
#include "cleantool/sclevel.h"
#include "cr2vlib/ogmm.h"
#include "korvane/rowaccess.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/bookscan.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BitmapModel;

constexpr int32_t kDpi = 200;

struct Input {
  bookscan::Scan scan;
  double gutter;  // the gutter's centre x
  std::string path;
};

bool writePbm(const std::string& path, const BitmapModel& m) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << m.columns << " " << m.rows << "\n";
  std::vector<char> row((m.columns + 7) / 8);
  for (uint32_t y = 0; y < m.rows; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    out.write(row.data(), std::streamsize(row.size()));
  }
  return bool(out);
}

// P4 (and P1 is not met: unpaper writes P4 for bi-level pages).
bool readPbm(const std::string& path, BitmapModel* m) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  uint32_t columns = 0, rows = 0;
  if (!(in >> magic >> columns >> rows) || magic != "P4") return false;
  in.get();
  *m = BitmapModel(rows, columns);
  std::vector<char> row((columns + 7) / 8);
  for (uint32_t y = 0; y < rows; ++y) {
    if (!in.read(row.data(), std::streamsize(row.size()))) return false;
    for (uint32_t x = 0; x < columns; ++x)
      if ((uint8_t(row[x / 8]) >> (7 - x % 8)) & 1) m->set(x, y, 1);
  }
  return true;
}

struct Inputs {
  fs::path folder;
  std::vector<Input> scans;
  Inputs() {
    char name[] = "/tmp/bench_borders_XXXXXX";
    folder = mkdtemp(name);
    const double shifts[] = {-150, -60, 90, 170};
    const double lids[] = {0.008, -0.006, 0.01, -0.009};
    for (int k = 0; k < 4; ++k) {
      bookscan::Spec spec;
      const double d = shifts[k];
      spec.pages = {{110, 95, 1055 + d, 1600}, {1145 + d, 95, 2085, 1600}};
      spec.angle = 0;
      spec.backgroundMargin = 12;
      spec.backgroundAngle = lids[k];
      spec.seed = unsigned(k + 1);
      Input in{bookscan::drawScan(spec), 1100 + d, (folder / ("scan" + std::to_string(k) + ".pbm")).string()};
      writePbm(in.path, in.scan.image);
      scans.push_back(std::move(in));
    }
  }
  ~Inputs() { fs::remove_all(folder); }
};

Inputs& inputs() {
  static Inputs in;
  return in;
}

struct Shift {
  int32_t dx, dy;
};

// The move (within 48 pixels) that best lays an output page placed at column
// x0 over the scan's black pixels, tried on every third pixel.
Shift bestShift(const BitmapModel& scan, const BitmapModel& page, int32_t x0) {
  Shift best{0, 0};
  int64_t most = -1;
  auto at = [](const BitmapModel& m, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < m.columns && y < m.rows ? m.get(uint32_t(x), uint32_t(y)) : 0;
  };
  for (int32_t dy = -48; dy <= 48; ++dy)
    for (int32_t dx = -48; dx <= 48; dx += 2) {
      int64_t n = 0;
      for (uint32_t y = 0; y < page.rows; y += 3)
        for (uint32_t x = 0; x < page.columns; x += 3)
          n += page.get(x, y) & at(scan, int64_t(x) + x0 - dx, int64_t(y) - dy);
      if (n > most) most = n, best = {dx, dy};
    }
  return best;
}

struct Score {
  double borderLeft = 0, textLost = 0, splitError = 0;
};

void judge(const Input& in, const BitmapModel& out, double split, Score* s) {
  int64_t border = 0, left = 0, text = 0, kept = 0;
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    border += in.scan.border.pixels[i];
    left += in.scan.border.pixels[i] & out.pixels[i];
    text += in.scan.text.pixels[i];
    kept += in.scan.text.pixels[i] & out.pixels[i];
  }
  s->borderLeft += 100.0 * double(left) / double(border);
  s->textLost += 100.0 * double(text - kept) / double(text);
  s->splitError += std::fabs(split - in.gutter) / kDpi;
}

void report(benchmark::State& state, const Score& s, size_t n) {
  state.counters["border_left_pct"] = s.borderLeft / double(n);
  state.counters["text_lost_pct"] = s.textLost / double(n);
  state.counters["split_err_in"] = s.splitError / double(n);
}

// Where our page outlines put the gutter, at mid-height (the driver's own
// analysis of the scan, run once more on its own).
double ourSplit(const BitmapModel& m) {
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = p->rowDPI = kDpi;
  rastHeap = AllocNamedHeap(0, "bench");
  VYR_initOGMMPool();
  scPage page{};
  rastGCRecord gc{1, 1};
  page.image = p;
  page.dpi = kDpi;
  page.width = int32_t(m.columns);
  page.height = int32_t(m.rows);
  page.xmax = page.width - 1;
  page.ymax = page.height - 1;
  page.gc = &gc;
  page.levels = newLevelChain(p, 0, 0);
  double split = -1;
  if (page.levels != nullptr) {
    page.objects = page.levels->objects;
    page.objectArray = page.levels->array;
    page.objectCount = page.levels->count;
    if (findPageEdges(&page, 1) == 1 && page.edgeSet != nullptr && page.edgeSet->gutterKind == 2) {
      const G_POINT* v = page.edgeSet->outlines[0].vertlst;
      split = (v[1].x + v[2].x) / 2;
    }
    freeEdgeSet(&page);
    freeLevelChain(page.levels);
  }
  freePickPool();
  ogmmDestroy();
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  FreeTPicture(p);
  return split;
}

void BM_Despeckle(benchmark::State& state) {
  Inputs& in = inputs();
  Score score;
  for (auto _ : state) {
    score = {};
    double seconds = 0;
    for (const Input& scan : in.scans) {
      TPicture* p = testsupport::pictureFromModel(scan.scan.image);
      p->columnDPI = p->rowDPI = kDpi;
      const auto start = std::chrono::steady_clock::now();
      Despeckle(p, nullptr, 0);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      judge(scan, testsupport::modelFromPicture(p), ourSplit(scan.scan.image), &score);
      FreeTPicture(p);
    }
    state.SetIterationTime(seconds);
  }
  report(state, score, in.scans.size());
}

void BM_Unpaper(benchmark::State& state) {
  Inputs& in = inputs();
  Score score;
  double cpu = 0;
  for (auto _ : state) {
    score = {};
    cpu = 0;
    double seconds = 0;
    for (const Input& scan : in.scans) {
      const std::string one = (in.folder / "out1.pbm").string(), two = (in.folder / "out2.pbm").string();
      const std::string stats = (in.folder / "stats").string();
      const auto start = std::chrono::steady_clock::now();
      const benchspawn::Child c = benchspawn::run(
          {"/usr/bin/unpaper", "--overwrite", "--layout", "double", "--output-pages", "2",
           "--no-mask-center", scan.path, one, two},
          stats);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpu += c.cpuSeconds;
      BitmapModel left(1, 1), right(1, 1);
      if (!c.ok || !readPbm(one, &left) || !readPbm(two, &right)) {
        state.SkipWithError("unpaper failed");
        return;
      }
      // Its two pages side by side, each moved back to where its content
      // lay in the scan (it shifts pages even when told not to centre them).
      BitmapModel out(scan.scan.image.rows, scan.scan.image.columns);
      int32_t x0 = 0;
      for (const BitmapModel* page : {&left, &right}) {
        const Shift d = bestShift(scan.scan.image, *page, x0);
        for (uint32_t y = 0; y < page->rows; ++y)
          for (uint32_t x = 0; x < page->columns; ++x) {
            const int64_t ox = int64_t(x) + x0 - d.dx, oy = int64_t(y) - d.dy;
            if (page->get(x, y) && ox >= 0 && oy >= 0 && ox < out.columns && oy < out.rows)
              out.set(uint32_t(ox), uint32_t(oy), 1);
          }
        x0 += int32_t(page->columns);
      }
      judge(scan, out, double(left.columns), &score);
    }
    state.SetIterationTime(seconds);
  }
  report(state, score, in.scans.size());
  state.counters["cpu_s"] = cpu;
}

BENCHMARK(BM_Despeckle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Unpaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
