// Whole-page vectorizing: imgvector (the CAD front end, JSON out) against
// potrace's outline tracing into SVG, the nearest open-source whole-page
// vectorizer, and OpenCV's line segment detector, on the same PBM pages (a
// synthetic A4 drawing at 300 dpi, the common A0 drawing and the dense A0 page
// at 400 dpi). Each
// runs as a child process under GNU time, so CPU time and peak memory are the
// program's own; the detector's python child times its call in process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/pages.h"
#include "bench/spawn.h"
#include "tests/support/drawgen.h"
#include "bench/scratch.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() { return benchscratch::folder("bench_vectorize"); }

// The page as PBM for the peers and as a G4 TIFF (made by netpbm from the
// PBM, outside the timing) for imgvector, whose file layer reads no PBM.
void writePbm(const fs::path& path, uint32_t columns, uint32_t rows,
              const std::vector<uint8_t>& packed) {
  {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << columns << " " << rows << "\n";
    out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
  }
  fs::path tiff = path;
  tiff.replace_extension(".tif");
  benchspawn::run({"/usr/bin/pamtotiff", "-g4", "-output", tiff.string(), path.string()});
}

std::string tiffOf(const fs::path& pbm) {
  fs::path tiff = pbm;
  return tiff.replace_extension(".tif").string();
}

const fs::path& a4Page() {
  static const fs::path path = [] {
    testsupport::Drawing d = testsupport::seededDrawing(7, 3508, 2480);
    const size_t stride = (d.page.columns + 7) / 8;
    std::vector<uint8_t> packed(stride * d.page.rows, 0);
    for (uint32_t y = 0; y < d.page.rows; ++y)
      for (uint32_t x = 0; x < d.page.columns; ++x)
        if (d.page.get(x, y)) packed[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    fs::path p = scratch() / "a4.pbm";
    writePbm(p, d.page.columns, d.page.rows, packed);
    return p;
  }();
  return path;
}

const fs::path& a0Page() {
  static const fs::path path = [] {
    benchpages::Page page = benchpages::drawingA0();
    fs::path p = scratch() / "a0.pbm";
    writePbm(p, page.columns, page.rows, page.packed);
    return p;
  }();
  return path;
}

// The scanned-like dense A0 page (text, hatching, specks) at 400 dpi.
const fs::path& denseA0Page() {
  static const fs::path path = [] {
    benchpages::Page page = benchpages::denseA0();
    fs::path p = scratch() / "dense.pbm";
    writePbm(p, page.columns, page.rows, page.packed);
    return p;
  }();
  return path;
}

std::string imgvectorPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "r2vtool" / "imgvector")
      .string();
}

void report(benchmark::State& state, const benchspawn::Child& c) {
  if (!c.ok) state.SkipWithError("the program failed");
  state.SetIterationTime(c.cpuSeconds);
  state.counters["peak_MB"] = double(c.maxRssKb) / 1024;
}

void runProgram(benchmark::State& state, const std::vector<std::string>& command) {
  const std::string stats = (scratch() / "stats").string();
  for (auto _ : state) report(state, benchspawn::run(command, stats));
}

// The resolution goes with the page: it scales the vectorizer's widths.
void BM_Imgvector(benchmark::State& state, const fs::path& (*page)(), const char* dpi) {
  runProgram(state, {imgvectorPath(), "--dpi", dpi, tiffOf(page()),
                     (scratch() / "out.json").string()});
}

void BM_Potrace(benchmark::State& state, const fs::path& (*page)()) {
  runProgram(state, {"/usr/bin/potrace", "-b", "svg", "-o", (scratch() / "out.svg").string(),
                     page().string()});
}

// OpenCV's detector on the same page, its own time measured around the call.
void BM_OpenCvLsd(benchmark::State& state, const fs::path& (*page)()) {
  const fs::path script = scratch() / "lsd.py";
  {
    std::ofstream out(script);
    out << "import sys, time, cv2\n"
           "img = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)\n"
           "lsd = cv2.createLineSegmentDetector()\n"
           "t = time.perf_counter(); lines = lsd.detect(img)[0]; t = time.perf_counter() - t\n"
           "open(sys.argv[2], 'w').write(repr(t))\n";
  }
  const fs::path timing = scratch() / "lsd.time";
  const std::string stats = (scratch() / "stats").string();
  for (auto _ : state) {
    benchspawn::Child c =
        benchspawn::run({"/usr/bin/python3", script.string(), page().string(), timing.string()}, stats);
    double seconds = 0;
    std::ifstream in(timing);
    if (!(in >> seconds)) c.ok = false;
    report(state, c);
    state.SetIterationTime(seconds);
  }
}

}  // namespace

// Repetitions give each figure its spread; the dense page runs once a round.
BENCHMARK_CAPTURE(BM_Imgvector, a4_drawing, a4Page, "300")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK_CAPTURE(BM_Potrace, a4_drawing, a4Page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK_CAPTURE(BM_OpenCvLsd, a4_drawing, a4Page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Imgvector, a0_drawing, a0Page, "400")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Potrace, a0_drawing, a0Page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK_CAPTURE(BM_OpenCvLsd, a0_drawing, a0Page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Imgvector, a0_dense, denseA0Page, "400")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_Potrace, a0_dense, denseA0Page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

BENCHMARK_MAIN();
