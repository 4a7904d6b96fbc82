// TIFF files read and written whole, ours through the file layer's frame
// against libtiff in the same run, both doing the same work: a 20-page G4
// TIFF of A4 text pages at 300 dpi, one sparse A0 drawing and one dense A0
// page (text and hatching) at 400 dpi, every page one G4 strip. Reading takes every page of a file libtiff made, each
// page opened on its own as our reader does it (ours through the page
// callback, libtiff with TIFFSetDirectory, then TIFFReadEncodedStrip);
// writing makes one one-page file for each page on both sides (ours format
// 10, libtiff TIFFWriteEncodedStrip of the whole page). Both ends work in
// memory. Our rows are run lists, libtiff's packed bits; the "packed"
// variants add the conversion.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/pages.h"
#include "bench/tiffmem.h"
#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

namespace {

using benchpages::Page;
using tiffmem::MemFile;

constexpr int kA4Pages = 20;

struct Scratch {
  Scratch() { rastHeap = AllocNamedHeap(0, "bench"); }
};

const Page& page(int64_t which) {
  static const Page text = benchpages::textA4();
  static const Page drawing = benchpages::drawingA0();
  static const Page dense = benchpages::denseA0();
  return which == 0 ? text : which == 1 ? drawing : dense;
}

int pagesOf(int64_t which) { return which == 0 ? kA4Pages : 1; }

void name(benchmark::State& state, bool packed = false) {
  static const char* names[] = {"20 x A4 text 300dpi", "A0 drawing 400dpi", "A0 dense 400dpi"};
  state.SetLabel(std::string(names[state.range(0)]) + (packed ? ", packed" : ""));
  const Page& p = page(state.range(0));
  state.counters["pixels/s"] = benchmark::Counter(double(p.pixels()) * pagesOf(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// ---- libtiff ----

// One page of G4 in one strip; `pages` above 1 marks it as page `index` of
// that many.
void libtiffPage(TIFF* t, const Page& p, int index, int pages) {
  tiffmem::setG4Page(t, p);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.rows);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (pages > 1) {
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, index, pages);
  }
  TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(p.packed.data()), tsize_t(p.packed.size()));
  TIFFWriteDirectory(t);
}

// The file both readers read: every page in one file.
void libtiffWrite(const Page& p, int pages, MemFile& m) {
  m.data.clear();
  TIFF* t = tiffmem::memOpen(m, "w");
  for (int i = 0; i < pages; ++i) libtiffPage(t, p, i, pages);
  TIFFClose(t);
}

// What the writers are timed on: a one-page file for each page, as ours
// writes them.
void libtiffWriteFiles(const Page& p, int pages, MemFile& m) {
  for (int i = 0; i < pages; ++i) {
    m.data.clear();
    TIFF* t = tiffmem::memOpen(m, "w");
    libtiffPage(t, p, 0, 1);
    TIFFClose(t);
  }
}

MemFile& libtiffFile(int64_t which) {
  static MemFile files[3];
  if (files[which].data.empty()) libtiffWrite(page(which), pagesOf(which), files[which]);
  return files[which];
}

// ---- ours ----

int32_t gPage = 1;
int32_t pickPage(int32_t) { return gPage; }

// Reads every page; with `packed` each row also goes into bits. Answers false
// when a page does not read whole.
bool oursRead(const MemFile& file, int pages, const Page& p, bool packed, std::vector<uint8_t>& bits) {
  bool whole = true;
  for (int i = 1; i <= pages; ++i) {
    FILE* f = fmemopen(const_cast<uint8_t*>(file.data.data()), file.data.size(), "rb");
    rioStream* s = rioOpenStream(f, "r");
    rioStatus status = 0;
    gPage = i;
    RCB* rcb = rioOpenRasterRead(s, RIO_FORMAT_DETECT, &status, pickPage);
    uint32_t row = 0;
    while (const int32_t* line = rcb ? rioReadRasterSline(rcb) : nullptr) {
      if (packed) tiffmem::packRuns(line, bits.data() + p.stride() * row, p.stride());
      ++row;
      rioSwapRasterSlines(rcb);
    }
    whole = whole && rcb && row == p.rows && rioGetRasterError(rcb) == RIO_EOP;
    if (rcb) {
      std::free(rioGetRasterUserData(rcb));
      rioCloseRaster(rcb);
    }
    rioCloseStream(s);
    std::fclose(f);
  }
  return whole;
}

void oursWrite(const Page& p, int pages, tiffmem::MemStream& out) {
  for (int i = 0; i < pages; ++i) {
    FILE* f = out.open();
    rioStream* s = rioOpenStream(f, "w");
    rioStatus status = 0;
    RCB* rcb = rioOpenRasterWrite(s, int32_t(p.columns), int32_t(p.rows), RIO_FMT_TIFF, &status,
                                  nullptr);
    rioSetRasterColumnDPI(rcb, 300);
    rioSetRasterRowDPI(rcb, 300);
    for (uint32_t r = 0; r < p.rows; ++r) {
      std::memcpy(rioGetRasterSline(rcb), p.runs[r].data(), p.runs[r].size() * sizeof(int32_t));
      rioWriteRasterSline(rcb);
      rioSwapRasterSlines(rcb);
    }
    rioCloseRaster(rcb);
    rioCloseStream(s);
    std::fclose(f);
  }
}

// Whether the file our writer left in `out` holds the page as one G4 strip,
// the layout libtiff is given.
bool oneG4Strip(const tiffmem::MemStream& out) {
  MemFile m;
  m.data = out.buffer;
  TIFF* t = tiffmem::memOpen(m, "r");
  if (!t) return false;
  uint16_t compression = 0;
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  const bool one = compression == COMPRESSION_CCITTFAX4 && TIFFNumberOfStrips(t) == 1;
  TIFFClose(t);
  return one;
}

// ---- benchmarks ----

void BM_TiffReadOurs(benchmark::State& state) {
  static Scratch scratch;
  const bool packed = state.range(1) != 0;
  name(state, packed);
  const Page& p = page(state.range(0));
  const MemFile& file = libtiffFile(state.range(0));
  std::vector<uint8_t> bits(p.packed.size());
  bool whole = true;
  for (auto _ : state) {
    whole = oursRead(file, pagesOf(state.range(0)), p, packed, bits) && whole;
    benchmark::DoNotOptimize(bits.data());
  }
  if (!whole || (packed && bits != p.packed)) state.SkipWithError("pages differ");
}

void BM_TiffReadLibtiff(benchmark::State& state) {
  name(state);
  const Page& p = page(state.range(0));
  MemFile& m = libtiffFile(state.range(0));
  std::vector<uint8_t> bits(p.packed.size());
  const int pages = pagesOf(state.range(0));
  bool whole = true;
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) {
      TIFF* t = tiffmem::memOpen(m, "r");
      whole = t && TIFFSetDirectory(t, tdir_t(i)) &&
              TIFFReadEncodedStrip(t, 0, bits.data(), tsize_t(bits.size())) == tsize_t(bits.size()) &&
              whole;
      benchmark::DoNotOptimize(bits.data());
      if (t) TIFFClose(t);
    }
  }
  if (!whole || bits != p.packed) state.SkipWithError("pages differ");
}

void BM_TiffWriteOurs(benchmark::State& state) {
  static Scratch scratch;
  name(state);
  const Page& p = page(state.range(0));
  tiffmem::MemStream out(p.packed.size() / 4 + (1 << 20));
  for (auto _ : state) {
    oursWrite(p, pagesOf(state.range(0)), out);
    benchmark::DoNotOptimize(out.buffer.data());
  }
  if (!oneG4Strip(out)) state.SkipWithError("our file is not one G4 strip");
}

void BM_TiffWriteLibtiff(benchmark::State& state) {
  name(state);
  const Page& p = page(state.range(0));
  MemFile m;
  for (auto _ : state) {
    libtiffWriteFiles(p, pagesOf(state.range(0)), m);
    benchmark::DoNotOptimize(m.data.data());
  }
}

BENCHMARK(BM_TiffReadOurs)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffReadLibtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffWriteOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffWriteLibtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
