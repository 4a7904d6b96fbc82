// Batch translation as whole commands: 10 A4 text pages at 300 dpi, 2 sparse
// A0 drawings and the shared dense A0 page at 400 dpi, all G4 TIFF files of
// one strip (written here
// with libtiff), translated one command per file into CALS, PCX and G4 TIFF by
// imgconvert, by ImageMagick's convert and (TIFF to TIFF) by tiffcp, in the
// same run. Every G4 TIFF written is one strip, as imgconvert writes it: the
// peers are told so rather than left to their defaults. Each command is a
// child process; the time is wall time over the whole set, and the counters
// carry the children's CPU time and the largest resident size any of them
// reached, both from GNU time.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "bench/spawn.h"
#include "bench/tiffmem.h"

namespace {

namespace fs = std::filesystem;

constexpr int kA4Files = 10;
constexpr uint32_t kA0Files = 2;

// The input sets, made once in a temporary folder that goes at exit.
struct Inputs {
  fs::path folder;
  std::vector<std::string> a4, a0, dense;
  uint32_t a4Rows = 0;

  Inputs() {
    std::string pattern = (fs::temp_directory_path() / "bench_imgconvertXXXXXX").string();
    folder = mkdtemp(pattern.data());
    fs::create_directory(folder / "out");
    // ImageMagick's stock policy refuses pages over 16K pixels or 128 MP; the
    // A0 pages need more, so the peer runs with limits of its own.
    std::ofstream(folder / "policy.xml")
        << "<policymap>\n"
           "  <policy domain=\"resource\" name=\"memory\" value=\"16GiB\"/>\n"
           "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
           "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
           "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
           "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
           "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
           "</policymap>\n";
    setenv("MAGICK_CONFIGURE_PATH", folder.c_str(), 1);
    TIFFSetWarningHandler(nullptr);
    benchpages::Page text = benchpages::textA4();
    a4Rows = text.rows;
    for (int i = 0; i < kA4Files; ++i) {
      a4.push_back((folder / ("a4_" + std::to_string(i) + ".tif")).string());
      tiffmem::writeG4Tiff(a4.back(), text, 300);
    }
    for (uint32_t i = 0; i < kA0Files; ++i) {
      benchpages::Page p;
      p.columns = benchdrawing::kColumns;
      p.rows = benchdrawing::kRows;
      p.runs = benchdrawing::makeDrawing(20240229 + i);
      benchpages::pack(p);
      a0.push_back((folder / ("a0_" + std::to_string(i) + ".tif")).string());
      tiffmem::writeG4Tiff(a0.back(), p, 400);
    }
    dense.push_back((folder / "a0_dense.tif").string());
    tiffmem::writeG4Tiff(dense.back(), benchpages::sharedA0(1), 400);
  }
  ~Inputs() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Inputs& inputs() {
  static Inputs in;
  return in;
}

// Whether a G4 TIFF written by a command holds its page as one G4 strip.
bool oneG4Strip(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  uint16_t compression = 0;
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  const bool one = compression == COMPRESSION_CCITTFAX4 && TIFFNumberOfStrips(t) == 1;
  TIFFClose(t);
  return one;
}

enum class Tool { Ours, Convert, Tiffcp };
enum class Target { Cals, Pcx, G4Tiff };

// `rows` is the page's height: the peers' G4 TIFF is one strip like ours.
std::vector<std::string> command(Tool tool, Target target, const std::string& in,
                                 const std::string& outBase, uint32_t rows) {
  const std::string strip = std::to_string(rows);
  switch (tool) {
    case Tool::Ours:
      if (target == Target::Cals) return {benchspawn::imgconvertPath(), in, outBase + ".cg4"};
      if (target == Target::Pcx) return {benchspawn::imgconvertPath(), in, outBase + ".pcx"};
      return {benchspawn::imgconvertPath(), in, outBase + ".tif", "-rof", "tiffg4"};
    case Tool::Convert:
      if (target == Target::Cals) return {"/usr/bin/convert", in, outBase + ".cal"};
      if (target == Target::Pcx) return {"/usr/bin/convert", in, outBase + ".pcx"};
      return {"/usr/bin/convert", in, "-compress", "Group4", "-define", "tiff:rows-per-strip=" + strip,
              outBase + ".tif"};
    case Tool::Tiffcp: return {"/usr/bin/tiffcp", "-c", "g4", "-r", strip, in, outBase + ".tif"};
  }
  return {};
}

enum class Set { A4, A0, Dense };

void BM_Translate(benchmark::State& state, Set set, Tool tool, Target target) {
  const std::vector<std::string>& files =
      set == Set::A4 ? inputs().a4 : set == Set::A0 ? inputs().a0 : inputs().dense;
  const uint32_t rows = set == Set::A4 ? inputs().a4Rows : benchdrawing::kRows;
  const std::string out = (inputs().folder / "out").string();
  const char* name = tool == Tool::Ours ? "ours" : tool == Tool::Convert ? "convert" : "tiffcp";
  double cpu = 0;
  long rss = 0;
  if (access("/usr/bin/time", X_OK) != 0) {
    state.SkipWithError("GNU time (/usr/bin/time) measures the commands");
    return;
  }
  const std::string stats = (inputs().folder / "stats").string();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
      benchspawn::Child c = benchspawn::run(
          command(tool, target, files[i], out + "/" + name + std::to_string(i), rows), stats);
      if (!c.ok) {
        state.SkipWithError("the command failed");
        return;
      }
      cpu += c.cpuSeconds;
      rss = std::max(rss, c.maxRssKb);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (target == Target::G4Tiff && !oneG4Strip(out + "/" + name + "0.tif")) {
    state.SkipWithError("the G4 TIFF written is not one G4 strip");
    return;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["max_rss_MB"] = double(rss) / 1024.0;
  state.counters["pages"] = double(files.size());
}

void registerAll() {
  struct Named {
    const char* name;
    Set set;
  };
  struct Format {
    const char* name;
    Target target;
  };
  const std::string a4 = "A4x" + std::to_string(kA4Files) + "_300dpi";
  const std::string a0 = "A0x" + std::to_string(kA0Files) + "_400dpi";
  for (Named set : {Named{a4.c_str(), Set::A4}, Named{a0.c_str(), Set::A0}, Named{"A0x1_dense_400dpi", Set::Dense}})
    for (Format f : {Format{"CALS", Target::Cals}, Format{"PCX", Target::Pcx}, Format{"G4TIFF", Target::G4Tiff}}) {
      std::vector<std::pair<const char*, Tool>> tools = {{"ours", Tool::Ours}, {"convert", Tool::Convert}};
      if (f.target == Target::G4Tiff) tools.emplace_back("tiffcp", Tool::Tiffcp);
      for (auto [toolName, tool] : tools) {
        std::string name = std::string("BM_Translate/") + set.name + "/" + f.name + "/" + toolName;
        benchmark::RegisterBenchmark(name.c_str(), BM_Translate, set.set, tool, f.target)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
      }
    }
}

const bool registered = (registerAll(), true);

}  // namespace

BENCHMARK_MAIN();
