// Geometry of A0 pages at 400 dpi (the shared sparse drawing and the shared
// dense page) against leptonica in the same run:
// transposition and quarter turn (pixRotate90) and a 0.5 degree rotation
// (pixRotateShear). A quarter turn as a whole file-to-file command against
// netpbm's pamflip: pamflip is timed as a process (start, read, turn, write);
// ours reads the same PBM into a picture, turns it and writes the PBM.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench/a0_drawing.h"
#include "bench/pages.h"
#include "korvane/mirror.h"
#include "korvane/rastheap.h"
#include "korvane/rotate.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

// Radians, about 0.008727. Both rotation benchmarks take this one value, leptonica's narrowed to
// float.
constexpr double kHalfDegree = 0.5 * std::numbers::pi / 180;

// Argument 0: the sparse drawing, 1: the dense page.
const std::vector<benchpages::Row>& drawing(int64_t which) { return benchpages::sharedA0(which).runs; }

void name(benchmark::State& state) { state.SetLabel(benchpages::sharedA0Name(state.range(0))); }

// Builds a new picture from the run lists on each call. The caller owns it and frees it, so a
// benchmark may turn it in place without touching the shared page.
TPicture* ourDrawing(int64_t which) {
  TPicture* p = AllocTPicture(kRows, kColumns);
  const auto& rows = drawing(which);
  for (uint32_t r = 0; r < kRows; ++r) PutSlineTPicture(p, r, rows[r].data(), 1);
  p->columnDPI = p->rowDPI = 400;
  return p;
}

PIX* leptonicaDrawing(int64_t which) {
  const benchpages::Page& page = benchpages::sharedA0(which);
  PIX* pix = pixCreate(int(kColumns), int(kRows), 1);
  const int32_t wpl = pixGetWpl(pix);
  l_uint32* words = pixGetData(pix);
  for (uint32_t r = 0; r < kRows; ++r) {
    const uint8_t* packed = page.packed.data() + page.stride() * r;
    // pixCreate gives zeroed words, so OR is enough to set the bits. Leptonica keeps the leftmost
    // pixel in the top bit of a 32-bit word, so byte 0 goes in with a shift of 24, and byte 5
    // lands in word 1 with a shift of 16.
    for (size_t b = 0; b < page.stride(); ++b)
      words[size_t(r) * size_t(wpl) + b / 4] |= l_uint32(packed[b]) << (24 - 8 * (b % 4));
  }
  return pix;
}

// Installs the global rastHeap for the length of a scope. The pointer is cleared after the heap is
// freed, so no later benchmark sees a stale one.
struct ScratchHeap {
  ScratchHeap() { rastHeap = AllocNamedHeap(0, "bench"); }
  ~ScratchHeap() {
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
};

void BM_TransposeOurs(benchmark::State& state) {
  TPicture* p = ourDrawing(state.range(0));
  name(state);
  // The picture is transposed in place, so each round starts from the result of the last and the
  // time averages the upright and the lying shape.
  for (auto _ : state) MirrorDiagonalTPicture(p);
  FreeTPicture(p);
}

void BM_Rotate90Ours(benchmark::State& state) {
  TPicture* p = ourDrawing(state.range(0));
  name(state);
  // Also in place: each round turns the result of the one before, so the figure covers all the
  // orientations the page passes through.
  for (auto _ : state) Rotate90TPicture(p);
  FreeTPicture(p);
}

void BM_Rotate90Leptonica(benchmark::State& state) {
  PIX* pix = leptonicaDrawing(state.range(0));
  name(state);
  for (auto _ : state) {
    // Direction 1 is clockwise. The source stays as it was and a new image is returned, so its
    // allocation and release are part of the time.
    PIX* turned = pixRotate90(pix, 1);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
  }
  pixDestroy(&pix);
}

void BM_RotateHalfDegreeOurs(benchmark::State& state) {
  ScratchHeap heap;
  TPicture* p = ourDrawing(state.range(0));
  name(state);
  for (auto _ : state) {
    TPicture* turned = RotateTPicture(p, kHalfDegree, 1);
    benchmark::DoNotOptimize(turned);
    FreeTPicture(turned);
  }
  FreeTPicture(p);
}

void BM_RotateHalfDegreeLeptonica(benchmark::State& state) {
  PIX* pix = leptonicaDrawing(state.range(0));
  name(state);
  for (auto _ : state) {
    // Leptonica turns about the given centre, here the middle of the page, and fills the corners
    // that come in with white.
    PIX* turned = pixRotateShear(pix, int(kColumns / 2), int(kRows / 2), float(kHalfDegree), L_BRING_IN_WHITE);
    benchmark::DoNotOptimize(turned);
    pixDestroy(&turned);
  }
  pixDestroy(&pix);
}

// Raw PBM rows are bytes in the tile bit order, so words pass straight through.
TPicture* readPbm(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  unsigned columns = 0, rows = 0;
  TPicture* p = nullptr;
  // The fgetc takes the single whitespace byte that ends the header; the pixel bytes start right
  // after it. A malformed header or a zero size leaves p null.
  if (std::fscanf(f, "P4 %u %u", &columns, &rows) == 2 && std::fgetc(f) != EOF && columns && rows) {
    p = AllocTPicture(rows, columns);
    const size_t bytes = (columns + 7) / 8;
    std::vector<uint32_t> words(p->tilesPerRow, 0);
    // Keeps only the pixels of the row's last word. For 100 columns, 100 % 32 is 4, so the mask is
    // 0xF0000000 in pixel order, then converted to the row word order. A multiple of 32 is handled
    // apart, since a shift by 32 is undefined.
    const uint32_t lastWordMask = columns % 32 ? pixelOrderToRowWord(~0u << (32 - columns % 32)) : ~0u;
    for (uint32_t y = 0; y < rows; ++y) {
      words.back() = 0;
      if (std::fread(words.data(), 1, bytes, f) != bytes) break;
      words.back() &= lastWordMask;
      PutWordsTPicture(p, y, 0, words.data(), int32_t(words.size()));
    }
  }
  std::fclose(f);
  return p;
}

// Writes columns first to first + width - 1 of every row (first below 32).
void writePbm(const std::string& path, const TPicture* p, uint32_t first, uint32_t width) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(f, "P4\n%u %u\n", width, p->rows);
  // One word more than a row of tiles leaves room beyond the widest row.
  std::vector<uint32_t> words(p->tilesPerRow + 1, 0);
  const size_t bytes = (width + 7) / 8;
  for (uint32_t y = 0; y < p->rows; ++y) {
    std::fill(words.begin(), words.end(), 0);
    // The negative shift moves column first to bit 0 of the output. With first 28 and width 100,
    // columns 28 to 127 become 0 to 99, and 13 bytes are written.
    GetShiftedWordsTPicture(p, y, first, first + width - 1, nullptr, words.data(), -int32_t(first));
    std::fwrite(words.data(), 1, bytes, f);
  }
  std::fclose(f);
}

// The process id and the page number in the names keep parallel runs apart. The input is written
// once here, and both files go with the object.
struct PbmFiles {
  std::string in, out;
  explicit PbmFiles(int64_t which) {
    const std::string base = (std::filesystem::temp_directory_path() /
                              ("bench_geometry_" + std::to_string(getpid()) + "_" + std::to_string(which)))
                                 .string();
    in = base + "_in.pbm";
    out = base + "_out.pbm";
    TPicture* p = ourDrawing(which);
    writePbm(in, p, 0, p->columns);
    FreeTPicture(p);
  }
  ~PbmFiles() {
    std::filesystem::remove(in);
    std::filesystem::remove(out);
  }
};

// The first call writes the inputs of both pages, whichever is asked for. Callers fetch the files
// before their timing loop, so this work is not measured.
const PbmFiles& pbmFiles(int64_t which) {
  static const PbmFiles drawing(0), dense(1);
  return which == 0 ? drawing : dense;
}

void BM_QuarterTurnCommandPamflip(benchmark::State& state) {
  const PbmFiles& files = pbmFiles(state.range(0));
  name(state);
  const std::string command = "pamflip -cw " + files.in + " > " + files.out;
  // The work is done in a child process, so the wall time is the column to read; the CPU time
  // covers this process only.
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("pamflip failed");
}

void BM_QuarterTurnCommandOurs(benchmark::State& state) {
  const PbmFiles& files = pbmFiles(state.range(0));
  name(state);
  for (auto _ : state) {
    TPicture* p = readPbm(files.in);
    // Read before the turn, because the row count of the upright picture is the width of the
    // turned one.
    const uint32_t rows = p->rows;
    Rotate90TPicture(p);
    // The turn keeps the tile margin on the left; the file holds the picture only.
    const uint32_t margin = p->columns - rows;
    writePbm(files.out, p, margin, rows);
    FreeTPicture(p);
  }
}

// Argument 0: the sparse drawing, 1: the dense page.
BENCHMARK(BM_TransposeOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90Ours)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90Leptonica)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateHalfDegreeOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateHalfDegreeLeptonica)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// The count is fixed because the library otherwise picks it from this process's CPU time, which
// stays near zero while a child does the work.
BENCHMARK(BM_QuarterTurnCommandPamflip)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QuarterTurnCommandOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
