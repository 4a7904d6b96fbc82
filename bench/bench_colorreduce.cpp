// Colour reduction against ImageMagick: an A1 colour scan at 300 dpi (7016 x
// 9933 RGB pixels, a plan of four inks with soft edges on tinted paper with
// scanner noise) reduced to 16 colours by the module (the octree and its
// refinement, in a host session with the scan attached) and by
// `/usr/bin/convert -colors 16` (with its default dither, and with +dither).
// Each side runs as a child process of this program under GNU time (CPU and
// largest resident size); wall time is the whole child, reading the
// uncompressed TIFF included, and the module's child also reports the
// reduction alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/modulesession.h"
#include "bench/spawn.h"
#include "host/app/facade.h"
#include "host/db/pixels.h"
#include "host/render/imagefile.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/imageentity.h"
#include "bench/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 7016, kRows = 9933; // A1 at 300 dpi
constexpr int kColours = 16;

const fs::path &folder() { return benchscratch::folder("bench_colorreduce"); }

// The scan: every pixel its paper tone, the inks of the lines crossing it
// blended by coverage, and noise of a few levels from a per-pixel hash.
const fs::path &scan() {
  static const fs::path path = [] {
    host::PixelBuffer page;
    if (page.create(host::PixelModel::Rgb24, kColumns, kRows) != host::PixelStatus::Ok) std::abort();
    page.setResolution(300, 300, host::ResolutionUnit::Inch);
    const int ink[4][3] = {{20, 20, 25}, {190, 35, 40}, {35, 80, 185}, {40, 150, 60}};
    for (int y = 0; y < kRows; ++y) {
      uint8_t *row = page.row(y);
      for (int x = 0; x < kColumns; ++x) {
        int c[3] = {246 * 16, 242 * 16, 228 * 16}; // sixteenths
        for (int k = 0; k < 4; ++k) {
          const int step = 151 + 47 * k, width = 2 + 2 * k;
          const int d = std::min(std::abs((y + 29 * k) % step - width), std::abs((x + 53 * k) % (step + 80) - width));
          const int cover = std::clamp(24 - 16 * d, 0, 16);
          for (int i = 0; i < 3; ++i) c[i] = (c[i] * (16 - cover) + ink[k][i] * 16 * cover) / 16;
        }
        uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
        h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
        for (int i = 0; i < 3; ++i) {
          const int noise = int((h >> (8 * i)) & 15) - 8;
          row[3 * x + i] = uint8_t(std::clamp(c[i] / 16 + noise, 0, 255));
        }
      }
    }
    const fs::path file = folder() / "scan.tif";
    host::ImageWriteOptions options;
    options.kind = host::ImageFileKind::Tiff;
    options.tiffCompression = 1;
    std::string error;
    if (!host::writeImageFile(page, file.string(), options, &error)) std::abort();
    return file;
  }();
  return path;
}

// ImageMagick's system policy caps its pixel cache at 256 MB of memory and
// 1 GB of disk, less than the scan needs (four 16-bit channels a pixel); a
// policy of our own, found first, lets it hold the page in memory.
void allowImageMagickThePage() {
  const fs::path dir = folder() / "policy";
  fs::create_directories(dir);
  std::ofstream(dir / "policy.xml") << "<policymap>\n"
                                       "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
                                       "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
                                       "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                                       "  <policy domain=\"resource\" name=\"disk\" value=\"8GiB\"/>\n"
                                       "</policymap>\n";
  setenv("MAGICK_CONFIGURE_PATH", dir.c_str(), 1);
}

// The module's side: the scan attached in a session with the plug-in, then
// reduced; writes the reduction's seconds and the peak before it.
int reduceOurs(const std::string &tiff, const std::string &timeFile) {
  benchmodule::Session module("");
  if (!module.loaded) return 1;
  const double at[2] = {0, 0};
  std::string name = "scan";
  host::ObjectId imageId;
  if (!CreateImageDefAndEntity(name, tiff, at, 1, 1, 0, 0, 3, 1, 0, &imageId, "")) return 1;
  const long before = benchspawn::peakKb();
  const auto start = std::chrono::steady_clock::now();
  CZevColorImage image;
  if (!image.Init(imageId) || !image.ReduceImageColors(kColours)) return 1;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ofstream(timeFile) << s << " " << before << "\n";
  module.session.shutdown();
  return 0;
}

void Reduce(benchmark::State &state, const char *side) {
  const fs::path stats = folder() / "stats.txt", timing = folder() / "time.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string input = scan().string();
  allowImageMagickThePage();
  benchspawn::Child c;
  double reduceSeconds = 0;
  long before = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::strcmp(side, "ours") == 0) {
      c = benchspawn::run({self, "--reduce-child", input, timing.string()}, stats.string());
      std::ifstream in(timing);
      if (c.ok && !(in >> reduceSeconds >> before)) c.ok = false;
    } else if (std::strcmp(side, "dither") == 0) {
      c = benchspawn::run({"/usr/bin/convert", input, "-colors", std::to_string(kColours), "null:"}, stats.string());
    } else {
      c = benchspawn::run({"/usr/bin/convert", input, "+dither", "-colors", std::to_string(kColours), "null:"},
                          stats.string());
    }
    if (!c.ok) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["cpu_s"] = c.cpuSeconds;
  state.counters["peak_MB"] = double(c.maxRssKb) / 1024;
  if (std::strcmp(side, "ours") == 0) {
    state.counters["reduce_s"] = reduceSeconds;
    state.counters["peak_before_MB"] = double(before) / 1024;
  }
}

BENCHMARK_CAPTURE(Reduce, module_octree, "ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Reduce, convert_colors, "dither")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Reduce, convert_plus_dither, "plain")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--reduce-child") == 0) return reduceOurs(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
