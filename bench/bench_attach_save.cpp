// A day's first and last steps with a scan, as whole programs: korvane with
// the module attaches an A0 G4 TIFF (the dense 400 dpi page), activates it
// and saves the drawing, which writes the image back over its file as G4;
// the same without activation (attached and saved, the image not written)
// shows the split; tiffcp decoding and re-encoding the same G4 file is the
// peer for the file part. Every row is one run of a child process under GNU
// time: wall time, CPU time and the largest resident size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "bench/spawn.h"
#include "bench/tiffmem.h"
#include "bench/scratch.h"

namespace {

namespace fs = std::filesystem;

const fs::path &scratch() { return benchscratch::folder("bench_attach_save"); }

fs::path programDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "host" / "program"; }

// The dense A0 page as a G4 TIFF in one strip at 400 dpi, made once; each
// run starts from a fresh copy since a save replaces it.
const fs::path &pristine() {
  static const fs::path path = [] {
    const fs::path file = scratch() / "pristine.tif";
    tiffmem::writeG4Tiff(file.string(), benchpages::denseA0(), 400);
    return file;
  }();
  return path;
}

// output: the file the child leaves (for korvane the image file it saved).
void run(benchmark::State &state, const std::vector<std::string> &command, const fs::path &output) {
  const fs::path input = scratch() / "scan.tif", stats = scratch() / "stats.txt";
  benchspawn::Child c;
  for (auto _ : state) {
    fs::copy_file(pristine(), input, fs::copy_options::overwrite_existing);
    const auto start = std::chrono::steady_clock::now();
    c = benchspawn::run(command, stats.string());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!c.ok) {
      state.SkipWithError("the child failed");
      return;
    }
  }
  state.counters["cpu_s"] = c.cpuSeconds;
  state.counters["peak_MB"] = double(c.maxRssKb) / 1024;
  state.counters["file_MB"] = double(fs::file_size(output)) / (1024 * 1024);
}

void Korvane(benchmark::State &state, bool activate) {
  const fs::path script = scratch() / (activate ? "activate.scr" : "attach.scr");
  std::ofstream(script) << "GATTACH\n" << (scratch() / "scan.tif").string() << "\n" << (activate ? "GACTIVE\n" : "");
  run(state, {(programDir() / "korvane").string(), "--plugin", (programDir() / "rasedit.so").string(), "--script",
              script.string(), "--save", (scratch() / "drawing.dxf").string()},
      scratch() / "scan.tif");
}

void Tiffcp(benchmark::State &state) {
  run(state, {"/usr/bin/tiffcp", "-c", "g4", (scratch() / "scan.tif").string(),
              (scratch() / "copy.tif").string()},
      scratch() / "copy.tif");
}

BENCHMARK_CAPTURE(Korvane, attach_activate_save, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Korvane, attach_save, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Tiffcp)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
