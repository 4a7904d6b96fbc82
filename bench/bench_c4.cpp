// Reading a tiled G4 page: our C4 reader (format 32, through the frame, from
// an in-memory file) against libtiff reading the very same G4 tiles as a
// tiled TIFF (TIFFReadEncodedTile of every tile, from memory). The pages are
// the shared sparse A0 drawing and the shared dense A0 page at 400 dpi, in
// 512 x 512 tiles; libtiff codes
// the tiles once and our C4 file is put together from its raw tile data, so
// both decode identical codes.
//
// Our reader gives each row as a run list across all tiles of its tile row;
// libtiff gives tiles of packed bits. The "page bits" rows put both results
// into the same packed page (ours fills each row from its runs, libtiff's
// tiles are copied into place), which is checked against the page.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "bench/tiffmem.h"
#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

namespace {

using benchpages::Page;

constexpr uint32_t kTile = 512;

// Argument 0: the sparse drawing, 1: the dense page.
const Page& drawing(int64_t which) { return benchpages::sharedA0(which); }

struct Scratch {
  Scratch() { rastHeap = AllocNamedHeap(0, "bench"); }
};

// ---- libtiff in memory ----

using tiffmem::MemFile;
using tiffmem::memOpen;

uint32_t tilesAcross(const Page& p) { return (p.columns + kTile - 1) / kTile; }
uint32_t tilesDown(const Page& p) { return (p.rows + kTile - 1) / kTile; }

// The page as a G4 tiled TIFF of 512 x 512 tiles, coded by libtiff.
MemFile makeTiledTiff(int64_t which) {
  const Page& p = drawing(which);
  MemFile out;
  TIFF* t = memOpen(out, "w");
  tiffmem::setG4Page(t, p);
  TIFFSetField(t, TIFFTAG_TILEWIDTH, kTile);
  TIFFSetField(t, TIFFTAG_TILELENGTH, kTile);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  std::vector<uint8_t> tile(kTile * kTile / 8);
  for (uint32_t ty = 0; ty < tilesDown(p); ++ty)
    for (uint32_t tx = 0; tx < tilesAcross(p); ++tx) {
      std::fill(tile.begin(), tile.end(), 0);
      for (uint32_t r = 0; r < kTile && ty * kTile + r < p.rows; ++r)
        for (uint32_t b = 0; b < kTile / 8 && tx * kTile / 8 + b < p.stride(); ++b)
          tile[r * kTile / 8 + b] = p.packed[p.stride() * (ty * kTile + r) + tx * kTile / 8 + b];
      TIFFWriteEncodedTile(t, TIFFComputeTile(t, tx * kTile, ty * kTile, 0, 0), tile.data(),
                           tsize_t(tile.size()));
    }
  TIFFClose(t);
  return out;
}

const MemFile& tiledTiff(int64_t which) {
  static MemFile files[2] = {makeTiledTiff(0), makeTiledTiff(1)};
  return files[which];
}

// Our C4 file around the TIFF's raw tiles: header, index, tiles in order.
std::vector<uint8_t> makeC4File(int64_t which) {
  const Page& p = drawing(which);
  MemFile copy = tiledTiff(which);
  TIFF* t = memOpen(copy, "r");
  const uint32_t n = tilesAcross(p) * tilesDown(p);
  const uint32_t rowBytes = uint32_t(p.stride());
  std::vector<uint8_t> out(128, 0);
  out[0] = 128;
  out[4] = uint8_t(p.rows);
  out[5] = uint8_t(p.rows >> 8);
  out[6] = uint8_t(rowBytes);
  out[7] = uint8_t(rowBytes >> 8);
  const uint32_t data = 128 + 4 * n;
  for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(data >> (24 - 8 * i));
  out[12] = uint8_t(n < 253 ? n : 0);
  out[29] = 1;
  out[36] = n < 253 ? 4 : 8;
  std::vector<uint8_t> tiles;
  std::vector<uint8_t> raw(1 << 20);
  for (uint32_t k = 0; k < n; ++k) {
    tsize_t size = TIFFReadRawTile(t, k, raw.data(), tsize_t(raw.size()));
    if (size <= 0 || size > 65535) std::abort();
    const uint8_t number = n < 253 ? uint8_t(k) : 0;
    out.insert(out.end(), {number, 0, uint8_t(size), uint8_t(size >> 8)});
    tiles.insert(tiles.end(), raw.begin(), raw.begin() + size);
  }
  TIFFClose(t);
  out.insert(out.end(), tiles.begin(), tiles.end());
  return out;
}

const std::vector<uint8_t>& c4File(int64_t which) {
  static const std::vector<uint8_t> files[2] = {makeC4File(0), makeC4File(1)};
  return files[which];
}

// Reads the page through our C4 reader; with `bits` every row is packed too.
uint64_t oursRead(int64_t which, std::vector<uint8_t>* bits) {
  const std::vector<uint8_t>& file = c4File(which);
  const Page& p = drawing(which);
  FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
  rioStream* s = rioOpenStream(f, "r");
  rioStatus status = 0;
  RCB* rcb = rioOpenRasterRead(s, RIO_FMT_C4, &status, nullptr);
  uint64_t values = 0;
  uint32_t row = 0;
  while (const int32_t* line = rioReadRasterSline(rcb)) {
    if (bits) tiffmem::packRuns(line, bits->data() + p.stride() * row, p.stride());
    values += uint64_t(line[0] + 1);
    ++row;
    rioSwapRasterSlines(rcb);
  }
  std::free(rioGetRasterUserData(rcb));
  rioCloseRaster(rcb);
  rioCloseStream(s);
  std::fclose(f);
  return values + row;
}

// Reads every tile through libtiff; with `bits` the tiles go into the page.
void libtiffRead(int64_t which, std::vector<uint8_t>& tile, std::vector<uint8_t>* bits) {
  const Page& p = drawing(which);
  MemFile& m = const_cast<MemFile&>(tiledTiff(which));
  TIFF* t = memOpen(m, "r");
  const uint32_t across = tilesAcross(p);
  for (uint32_t k = 0; k < across * tilesDown(p); ++k) {
    TIFFReadEncodedTile(t, k, tile.data(), tsize_t(tile.size()));
    if (!bits) continue;
    const uint32_t tx = k % across, ty = k / across;
    const size_t bytes = std::min<size_t>(kTile / 8, p.stride() - tx * kTile / 8);
    for (uint32_t r = 0; r < kTile && ty * kTile + r < p.rows; ++r)
      std::memcpy(bits->data() + p.stride() * (ty * kTile + r) + tx * kTile / 8,
                  tile.data() + r * kTile / 8, bytes);
  }
  TIFFClose(t);
}

// Makes the files before the timing starts.
void prepare() {
  c4File(0);
}

void label(benchmark::State& state) {
  state.SetLabel(std::string(benchpages::sharedA0Name(state.range(0))) + " 400dpi, 26 x 37 tiles");
  state.counters["pixels/s"] = benchmark::Counter(double(drawing(state.range(0)).pixels()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_C4ReadOurs(benchmark::State& state) {
  static Scratch scratch;
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(oursRead(state.range(0), nullptr));
  label(state);
}

void BM_C4ReadOursPageBits(benchmark::State& state) {
  static Scratch scratch;
  prepare();
  std::vector<uint8_t> bits(drawing(state.range(0)).packed.size());
  for (auto _ : state) {
    oursRead(state.range(0), &bits);
    benchmark::DoNotOptimize(bits.data());
  }
  if (bits != drawing(state.range(0)).packed) state.SkipWithError("decoded pixels differ");
  label(state);
}

void BM_C4ReadLibtiffTiles(benchmark::State& state) {
  std::vector<uint8_t> tile(kTile * kTile / 8);
  TIFFSetWarningHandler(nullptr);
  prepare();
  for (auto _ : state) {
    libtiffRead(state.range(0), tile, nullptr);
    benchmark::DoNotOptimize(tile.data());
  }
  label(state);
}

void BM_C4ReadLibtiffPageBits(benchmark::State& state) {
  std::vector<uint8_t> tile(kTile * kTile / 8);
  std::vector<uint8_t> bits(drawing(state.range(0)).packed.size());
  TIFFSetWarningHandler(nullptr);
  prepare();
  for (auto _ : state) {
    libtiffRead(state.range(0), tile, &bits);
    benchmark::DoNotOptimize(bits.data());
  }
  if (bits != drawing(state.range(0)).packed) state.SkipWithError("decoded pixels differ");
  label(state);
}

BENCHMARK(BM_C4ReadOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4ReadOursPageBits)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4ReadLibtiffTiles)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C4ReadLibtiffPageBits)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
