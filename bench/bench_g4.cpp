// G4 decoding and encoding of whole pages, ours through the file layer's
// frame (format 5 over an in-memory stream) against libtiff's own G4 codec
// (the page as one strip, TIFFReadEncodedStrip / TIFFWriteEncodedStrip on an
// in-memory TIFF). Both decoders read the very same codes: our file is our
// header in front of libtiff's strip. Our encoder's codes are checked to be
// libtiff's strip byte for byte (then the zero bytes that fill our coder's
// last 32-bit word). Pages: a sparse A0 drawing at 400 dpi, an A4
// text page at 300 dpi, an A4 page of noise and the dense A0 page at 400 dpi
// (text and hatching). Rates are pixels per second.
//
// Our codec passes rows as run lists, libtiff's as packed bits. The
// like-for-like rows are the "packed" ones, which take and give packed bits
// on both sides (ours adds the conversion); the run-list rows are shown
// beside them.
//
// The same pages as whole programs: a one-strip G4 TIFF (libtiff's) recoded
// into a one-strip G4 TIFF by imgconvert and by tiffcp, and into an
// uncompressed TIFF by both, each run as a child process.
//
// `bench_g4 --write-inputs DIR` writes the one-strip G4 TIFF files of the
// pages into DIR and stops, for timing the commands with other tools.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "bench/spawn.h"
#include "bench/tiffmem.h"
#include "korvane/rastheap.h"
#include "korvane/rio/makerheader.h"
#include "korvane/rio/rcb.h"

namespace {

using benchpages::Page;

constexpr int64_t kPages = 4;

// Each page made on first use.
const Page& page(int64_t which) {
  static Page* pages[kPages] = {};
  if (!pages[which]) {
    pages[which] = new Page(which == 0   ? benchpages::drawingA0()
                            : which == 1 ? benchpages::textA4()
                            : which == 2 ? benchpages::noiseA4()
                                         : benchpages::denseA0());
  }
  return *pages[which];
}

const char* pageName(int64_t which) {
  static const char* names[] = {"A0-drawing-400dpi", "A4-text-300dpi", "A4-noise-300dpi", "A0-dense-400dpi"};
  return names[which];
}

void name(benchmark::State& state) { state.SetLabel(pageName(state.range(0))); }

struct Scratch {
  Scratch() { rastHeap = AllocNamedHeap(0, "bench"); }
};

// ---- ours ----

size_t appendTo(const void* buffer, size_t size, size_t count, void* arg) {
  auto* out = static_cast<std::vector<uint8_t>*>(arg);
  auto* b = static_cast<const uint8_t*>(buffer);
  out->insert(out->end(), b, b + size * count);
  return count;
}

// Codes the page into `out`, whose room is kept from one call to the next as
// libtiff's in-memory file keeps its own.
void oursEncode(const Page& p, bool fromPacked, std::vector<uint8_t>& out) {
  out.clear();
  FILE* sink = std::fopen("/dev/null", "wb");
  rioStream* s = rioOpenStream(sink, "w");
  rioStreamSetWriter(s, appendTo, &out);
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterWrite(s, int32_t(p.columns), int32_t(p.rows), RIO_FMT_G4, &status,
                                nullptr);
  for (uint32_t r = 0; r < p.rows; ++r) {
    int32_t* line = rioGetRasterSline(rcb);
    if (fromPacked) {
      tiffmem::runsOfPacked(p.packed.data() + p.stride() * r, p.columns, line);
    } else {
      std::memcpy(line, p.runs[r].data(), p.runs[r].size() * sizeof(int32_t));
    }
    rioWriteRasterSline(rcb);
    rioSwapRasterSlines(rcb);
  }
  rioCloseRaster(rcb);
  rioCloseStream(s);
  std::fclose(sink);
}

// Decodes the whole page; with packed set every row is also filled into bits.
uint64_t oursDecode(const std::vector<uint8_t>& file, const Page& p, bool packed,
                    std::vector<uint8_t>& bits) {
  FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
  rioStream* s = rioOpenStream(f, "r");
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterRead(s, RIO_FMT_G4, &status, nullptr);
  uint64_t values = 0;
  size_t stride = p.stride();
  uint32_t row = 0;
  while (const int32_t* line = rioReadRasterSline(rcb)) {
    if (packed) {
      tiffmem::packRuns(line, bits.data() + stride * row, stride);
    } else {
      values += uint64_t(line[0] + 1);
    }
    ++row;
    rioSwapRasterSlines(rcb);
  }
  std::free(rioGetRasterUserData(rcb));
  rioCloseRaster(rcb);
  rioCloseStream(s);
  std::fclose(f);
  return values + row;
}

// ---- libtiff ----

using tiffmem::MemFile;
using tiffmem::memOpen;

void libtiffEncode(const Page& p, MemFile& m) {
  m.data.clear();
  TIFF* t = memOpen(m, "w");
  tiffmem::setG4Page(t, p);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rows);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(p.packed.data()), tsize_t(p.packed.size()));
  TIFFClose(t);
}

MemFile& libtiffFile(int64_t which) {
  static MemFile files[kPages];
  if (files[which].data.empty()) libtiffEncode(page(which), files[which]);
  return files[which];
}

// The G4 codes of a one-strip TIFF file; empty when it is not one G4 strip.
std::vector<uint8_t> stripOf(TIFF* t) {
  uint16_t compression = 0;
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_CCITTFAX4 || TIFFNumberOfStrips(t) != 1) return {};
  std::vector<uint8_t> codes(size_t(TIFFRawStripSize(t, 0)));
  if (TIFFReadRawStrip(t, 0, codes.data(), tsize_t(codes.size())) != tsize_t(codes.size())) return {};
  return codes;
}

const std::vector<uint8_t>& libtiffStrip(int64_t which) {
  static std::vector<uint8_t> strips[kPages];
  if (strips[which].empty()) {
    TIFF* t = memOpen(libtiffFile(which), "r");
    strips[which] = stripOf(t);
    TIFFClose(t);
  }
  return strips[which];
}

// A format-5 file of libtiff's strip: our header, taken from our own coding
// of the page, then libtiff's codes.
const std::vector<uint8_t>& oursFile(int64_t which) {
  static std::vector<uint8_t> files[kPages];
  if (files[which].empty()) {
    oursEncode(page(which), false, files[which]);
    files[which].resize(RIO_MAKER_HEADER_WRITTEN);
    const std::vector<uint8_t>& strip = libtiffStrip(which);
    files[which].insert(files[which].end(), strip.begin(), strip.end());
  }
  return files[which];
}

// Whether `codes` are libtiff's strip: the same bytes, then at most the zero
// bytes that end our coder's last 32-bit word.
bool sameCodes(const uint8_t* codes, size_t size, int64_t which) {
  const std::vector<uint8_t>& strip = libtiffStrip(which);
  return size >= strip.size() && size - strip.size() < 4 &&
         std::equal(strip.begin(), strip.end(), codes) &&
         std::all_of(codes + strip.size(), codes + size, [](uint8_t b) { return b == 0; });
}

// The same for a format-5 file of ours.
bool sameCodes(const std::vector<uint8_t>& file, int64_t which) {
  return file.size() >= size_t(RIO_MAKER_HEADER_WRITTEN) &&
         sameCodes(file.data() + RIO_MAKER_HEADER_WRITTEN, file.size() - RIO_MAKER_HEADER_WRITTEN,
                   which);
}

// ---- whole programs ----

// libtiff's one-strip files of the pages, in a temporary folder that goes at
// exit; the commands' outputs go beside them.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_g4XXXXXX").string();
    path = mkdtemp(pattern.data());
    for (int64_t which = 0; which < kPages; ++which) writeInput(which, input(which));
  }
  static void writeInput(int64_t which, const std::string& path) {
    const MemFile& m = libtiffFile(which);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(m.data.data()), std::streamsize(m.data.size()));
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string input(int64_t which) const { return (path / ("page" + std::to_string(which) + ".tif")).string(); }
  std::string output(const char* tool) const { return (path / (std::string(tool) + ".tif")).string(); }
};

const Folder& folder() {
  static const Folder f;
  return f;
}

// imgconvert or tiffcp recoding the page's file into a one-strip G4 TIFF.
std::vector<std::string> recodeCommand(bool ours, int64_t which) {
  const std::string in = folder().input(which);
  if (ours) return {benchspawn::imgconvertPath(), in, folder().output("ours"), "-rof", "tiffg4"};
  return {"/usr/bin/tiffcp", "-c", "g4", "-r", std::to_string(page(which).rows), in,
          folder().output("tiffcp")};
}

// The same into an uncompressed TIFF, each tool laying out its strips as it
// does by default.
std::vector<std::string> expandCommand(bool ours, int64_t which) {
  const std::string in = folder().input(which);
  if (ours) return {benchspawn::imgconvertPath(), in, folder().output("ours-none"), "-rof", "tiffu"};
  return {"/usr/bin/tiffcp", "-c", "none", in, folder().output("tiffcp-none")};
}

// The pixels of an uncompressed TIFF, as packed rows; empty when unreadable.
std::vector<uint8_t> pixelsOf(const std::string& path, const Page& p) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return {};
  std::vector<uint8_t> bits(p.packed.size());
  bool ok = true;
  for (uint32_t r = 0; r < p.rows && ok; ++r) ok = TIFFReadScanline(t, bits.data() + p.stride() * r, r, 0) == 1;
  TIFFClose(t);
  return ok ? bits : std::vector<uint8_t>();
}

// ---- benchmarks ----

void setRate(benchmark::State& state, const Page& p) {
  state.counters["pixels/s"] =
      benchmark::Counter(double(p.pixels()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_G4DecodeOurs(benchmark::State& state) {
  static Scratch scratch;
  name(state);
  const Page& p = page(state.range(0));
  const auto& file = oursFile(state.range(0));
  std::vector<uint8_t> bits;
  for (auto _ : state) benchmark::DoNotOptimize(oursDecode(file, p, false, bits));
  setRate(state, p);
}

void BM_G4DecodeOursPacked(benchmark::State& state) {
  static Scratch scratch;
  name(state);
  const Page& p = page(state.range(0));
  const auto& file = oursFile(state.range(0));
  std::vector<uint8_t> bits(p.packed.size());
  for (auto _ : state) {
    oursDecode(file, p, true, bits);
    benchmark::DoNotOptimize(bits.data());
  }
  if (bits != p.packed) state.SkipWithError("decoded pixels differ");
  setRate(state, p);
}

void BM_G4DecodeLibtiff(benchmark::State& state) {
  name(state);
  const Page& p = page(state.range(0));
  MemFile& m = libtiffFile(state.range(0));
  std::vector<uint8_t> bits(p.packed.size());
  TIFFSetWarningHandler(nullptr);
  for (auto _ : state) {
    TIFF* t = memOpen(m, "r");
    TIFFReadEncodedStrip(t, 0, bits.data(), tsize_t(bits.size()));
    TIFFClose(t);
    benchmark::DoNotOptimize(bits.data());
  }
  if (bits != p.packed) state.SkipWithError("decoded pixels differ");
  setRate(state, p);
}

void BM_G4EncodeOurs(benchmark::State& state) {
  static Scratch scratch;
  name(state);
  const Page& p = page(state.range(0));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    oursEncode(p, false, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (!sameCodes(out, state.range(0))) state.SkipWithError("codes differ from libtiff's");
  setRate(state, p);
}

void BM_G4EncodeOursPacked(benchmark::State& state) {
  static Scratch scratch;
  name(state);
  const Page& p = page(state.range(0));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    oursEncode(p, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (!sameCodes(out, state.range(0))) state.SkipWithError("codes differ from libtiff's");
  setRate(state, p);
}

void BM_G4EncodeLibtiff(benchmark::State& state) {
  name(state);
  const Page& p = page(state.range(0));
  MemFile m;
  for (auto _ : state) {
    libtiffEncode(p, m);
    benchmark::DoNotOptimize(m.data.data());
  }
  setRate(state, p);
}

// Times each run of the command by the wall clock; false when one failed.
bool timeCommand(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!benchspawn::run(command).ok) {
      state.SkipWithError("the command failed");
      return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return true;
}

// Wall time of the command, process start included; the output's strip must
// hold libtiff's codes.
void BM_G4Recode(benchmark::State& state, bool ours) {
  name(state);
  const int64_t which = state.range(0);
  if (!timeCommand(state, recodeCommand(ours, which))) return;
  TIFF* t = TIFFOpen(folder().output(ours ? "ours" : "tiffcp").c_str(), "r");
  const std::vector<uint8_t> codes = t ? stripOf(t) : std::vector<uint8_t>();
  if (t) TIFFClose(t);
  if (codes.empty() || !sameCodes(codes.data(), codes.size(), which))
    state.SkipWithError("the output is not libtiff's strip");
}

void BM_G4RecodeImgconvert(benchmark::State& state) { BM_G4Recode(state, true); }
void BM_G4RecodeTiffcp(benchmark::State& state) { BM_G4Recode(state, false); }

// Wall time of the command into an uncompressed TIFF; the output's pixels
// must be the page's.
void BM_G4Expand(benchmark::State& state, bool ours) {
  name(state);
  const int64_t which = state.range(0);
  if (!timeCommand(state, expandCommand(ours, which))) return;
  if (pixelsOf(folder().output(ours ? "ours-none" : "tiffcp-none"), page(which)) != page(which).packed)
    state.SkipWithError("the output's pixels are not the page's");
}

void BM_G4ExpandImgconvert(benchmark::State& state) { BM_G4Expand(state, true); }
void BM_G4ExpandTiffcp(benchmark::State& state) { BM_G4Expand(state, false); }

#define PAGES DenseRange(0, kPages - 1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_G4DecodeOursPacked)->PAGES;
BENCHMARK(BM_G4DecodeLibtiff)->PAGES;
BENCHMARK(BM_G4EncodeOursPacked)->PAGES;
BENCHMARK(BM_G4EncodeLibtiff)->PAGES;
BENCHMARK(BM_G4DecodeOurs)->PAGES;
BENCHMARK(BM_G4EncodeOurs)->PAGES;
BENCHMARK(BM_G4RecodeImgconvert)->PAGES->UseManualTime();
BENCHMARK(BM_G4RecodeTiffcp)->PAGES->UseManualTime();
BENCHMARK(BM_G4ExpandImgconvert)->PAGES->UseManualTime();
BENCHMARK(BM_G4ExpandTiffcp)->PAGES->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) {
    for (int64_t which = 0; which < kPages; ++which)
      Folder::writeInput(which, std::string(argv[2]) + "/" + pageName(which) + ".tif");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
