// Clean-up against the peers on seeded synthetic letter pages at 200 dpi and
// on an A4 window of the shared dense page at 400 dpi (text and hatching).
// Deskew: the page turned by known angles, measured and straightened by
// imgclean, by ImageMagick's -deskew 40% and by unpaper, each as a program
// on the same file; the counter is the angle error in degrees. Despeckle: a
// level page with a patch of impulse noise, dust and scratches, or the dense
// window with its scanner specks, cleaned by Despeckle, by the speck step
// alone, by ImageMagick's connected components with an area threshold and by
// unpaper's default filters; the counters are the glyphs lost (less than half
// their pixels left) and the noise pixels left.
// Despeckle by page size: paragraphs and crowded labels on A4 and A0, timed
// per megapixel.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "cleantool/deskew.h"
#include "cleantool/pageclean.h"
#include "cleantool/scnoise.h"
#include "cleantool/tests/skewpage.h"
#include "cleantool/tests/textdraw.h"
#include "cr2vlib/ogmm.h"
#include "korvane/rasterror.h"
#include "tests/support/components.h"
#include "tests/support/pbm.h"
#include "bench/scratch.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BitmapModel;

constexpr uint32_t kRows = 2200, kColumns = 1700;  // letter at 200 dpi

const fs::path& folder() { return benchscratch::folder("bench_clean"); }

std::string imgcleanPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "cleantool" / "imgclean").string();
}

// Standard output (and error, with merge) of a command; empty when it failed.
std::string capture(const std::string& command, bool merge = false) {
  std::string text;
  FILE* pipe = popen((command + (merge ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// Glyph strokes 2 to 3 pixels wide as boxes: rings, footed bars, hooks and
// crosses, in rows 50 pixels apart with a dotted leader every tenth row.
std::vector<skewpage::Box> glyphBoxes(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> kind(0, 3), width(10, 16), stroke(2, 3), gap(0, 4);
  std::vector<skewpage::Box> boxes;
  auto box = [&](int x0, int y0, int x1, int y1) {
    boxes.push_back({double(x0), double(y0), double(x1), double(y1)});
  };
  int row = 0;
  for (int base = 200; base < int(kRows) - 200; base += 50, ++row) {
    if (row % 10 == 5) {
      for (int x = 200; x < int(kColumns) - 200; x += 8) box(x, base - 2, x + 2, base);
      continue;
    }
    for (int x = 200; x + 20 < int(kColumns) - 200;) {
      const int w = width(rng), s = stroke(rng), h = 22;
      switch (kind(rng)) {
        case 0:
          box(x, base - h, x + w, base - h + s), box(x, base - s, x + w, base);
          box(x, base - h, x + s, base), box(x + w - s, base - h, x + w, base);
          break;
        case 1:
          box(x + w / 2 - 1, base - h - 6, x + w / 2 - 1 + s, base), box(x, base - s, x + w, base);
          break;
        case 2:
          box(x, base - h, x + s, base), box(x, base - h, x + w, base - h + s);
          box(x + w - s, base - h, x + w, base - h / 2);
          break;
        default:
          box(x + w / 2 - 1, base - h, x + w / 2 - 1 + s, base), box(x, base - h / 2, x + w, base - h / 2 + s);
      }
      x += w + 5 + (gap(rng) == 0 ? 14 : 0);
    }
  }
  return boxes;
}

// Page 0: the letter page at 200 dpi, 1: the dense window at 400 dpi.
constexpr double kDpi[2] = {200, 400};

TPicture* pictureOf(const BitmapModel& m, double dpi = 200) {
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = p->rowDPI = dpi;
  return p;
}

BitmapModel modelOf(const benchpages::Page& page) {
  BitmapModel m(page.rows, page.columns);
  for (uint32_t y = 0; y < page.rows; ++y)
    for (const int32_t* run = page.runs[y].data(); run[0] != -1; run += 2)
      for (int32_t x = run[0]; x < run[1]; ++x) m.set(uint32_t(x), y, 1);
  return m;
}

// The dense window turned about its centre, each pixel taken from the one
// nearest its place on the level page (white beyond the window).
BitmapModel turnedDense(double angle) {
  static const BitmapModel level = modelOf(benchpages::denseA4());
  BitmapModel m(level.rows, level.columns);
  const double cx = level.columns / 2.0, cy = level.rows / 2.0, c = std::cos(angle), s = std::sin(angle);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      const double px = x + 0.5 - cx, py = y + 0.5 - cy;
      const double u = std::floor(cx + px * c + py * s), v = std::floor(cy - px * s + py * c);
      if (u >= 0 && v >= 0 && u < level.columns && v < level.rows) m.set(x, y, level.get(uint32_t(u), uint32_t(v)));
    }
  return m;
}

// The turned page as PBM (for the peers) and G4 TIFF (for imgclean), once per angle.
struct TurnedPage {
  std::string pbm, tif;
};

const TurnedPage& turnedPage(int64_t which, double degrees) {
  static std::map<std::pair<int64_t, double>, TurnedPage> pages;
  auto found = pages.find({which, degrees});
  if (found != pages.end()) return found->second;
  const double angle = degrees * std::numbers::pi / 180;
  const BitmapModel m = which == 0 ? skewpage::drawTurned(kRows, kColumns, glyphBoxes(7), angle) : turnedDense(angle);
  char name[64];
  std::snprintf(name, sizeof name, "turned%lld%+.2f", static_cast<long long>(which), degrees);
  TurnedPage page{(folder() / (std::string(name) + ".pbm")).string(), (folder() / (std::string(name) + ".tif")).string()};
  testsupport::writePbm(page.pbm, m);
  std::system(("/usr/bin/convert " + page.pbm + " -units PixelsPerInch -density " + std::to_string(int(kDpi[which])) +
               " -compress Group4 " + page.tif)
                  .c_str());
  return pages.emplace(std::pair{which, degrees}, page).first->second;
}

const double kAngles[] = {-10, -5, -2, -0.5, 0, 0.03, 0.5, 2, 5, 10};

void name(benchmark::State& state, int64_t which) { state.SetLabel(which == 0 ? "letter" : "A4 dense"); }

// Arguments: the angle's index, then the page. Positive angles: rows
// descending to the right, as imgclean prints them.
void BM_DeskewImgclean(benchmark::State& state) {
  const double truth = kAngles[state.range(0)];
  const TurnedPage& page = turnedPage(state.range(1), truth);
  name(state, state.range(1));
  const std::string out = (folder() / "imgclean-out.tif").string();
  double measured = NAN;
  for (auto _ : state) measured = std::strtod(capture(imgcleanPath() + " deskew " + page.tif + " " + out).c_str(), nullptr);
  state.counters["truth"] = truth;
  state.counters["error_deg"] = std::fabs(measured - truth);
}

// ImageMagick reports the angle that straightens the page: the opposite sign.
void BM_DeskewMagick(benchmark::State& state) {
  const double truth = kAngles[state.range(0)];
  const TurnedPage& page = turnedPage(state.range(1), truth);
  name(state, state.range(1));
  const std::string out = (folder() / "magick-out.pbm").string();
  double measured = NAN;
  for (auto _ : state)
    measured = -std::strtod(capture("/usr/bin/convert " + page.pbm + " -deskew 40% -format '%[deskew:angle]' -write info: " + out).c_str(), nullptr);
  state.counters["truth"] = truth;
  state.counters["error_deg"] = std::fabs(measured - truth);
}

// unpaper deskews alone, its scan range widened to the test's 10 degrees;
// it logs the rotation it finds in radians, in imgclean's sense.
void BM_DeskewUnpaper(benchmark::State& state) {
  const double truth = kAngles[state.range(0)];
  const TurnedPage& page = turnedPage(state.range(1), truth);
  name(state, state.range(1));
  const std::string out = (folder() / "unpaper-out.pbm").string();
  double measured = NAN;
  for (auto _ : state) {
    const std::string log = capture("/usr/bin/unpaper -vv --overwrite --deskew-scan-range 10 --no-blackfilter --no-noisefilter "
                                    "--no-blurfilter --no-grayfilter --no-border-align --no-wipe --no-border " +
                                        page.pbm + " " + out,
                                    true);
    const size_t at = log.find("rotate (");
    measured = at == std::string::npos ? NAN : std::strtod(log.c_str() + log.find("): ", at) + 3, nullptr) * 180 / std::numbers::pi;
  }
  state.counters["truth"] = truth;
  state.counters["error_deg"] = std::fabs(measured - truth);
}

// The level page with its noise patch, with the glyphs labelled.
struct NoisyPage {
  BitmapModel page{kRows, kColumns}, text{kRows, kColumns}, noise{kRows, kColumns};
  testsupport::ComponentMap glyphs;
  std::string pbm;
  double dpi = 200;
};

// The dense window: its specks are the noise (those touching the ink join
// the glyph they touch on the page, for every cleaner alike).
NoisyPage* denseNoisyPage() {
  auto* n = new NoisyPage;
  n->dpi = 400;
  n->page = modelOf(benchpages::denseA4());
  n->text = modelOf(benchpages::denseWindow(benchpages::denseA0(41, 0)));
  n->noise = BitmapModel(n->page.rows, n->page.columns);
  for (size_t i = 0; i < n->page.pixels.size(); ++i) n->noise.pixels[i] = n->page.pixels[i] & uint8_t(n->text.pixels[i] ^ 1);
  n->glyphs = testsupport::labelComponents(n->text, 1, 0, 0, int32_t(n->page.columns) - 1, int32_t(n->page.rows) - 1);
  n->pbm = (folder() / "noisy-dense.pbm").string();
  testsupport::writePbm(n->pbm, n->page);
  return n;
}

const NoisyPage& noisyPage(int64_t which = 0) {
  static NoisyPage* dense = nullptr;
  if (which != 0) return *(dense != nullptr ? dense : (dense = denseNoisyPage()));
  static NoisyPage* made = nullptr;
  if (made != nullptr) return *made;
  made = new NoisyPage;
  NoisyPage& n = *made;
  n.text = skewpage::drawTurned(kRows, kColumns, glyphBoxes(11), 0);
  std::mt19937 rng(3);
  std::bernoulli_distribution impulse(0.04);
  for (uint32_t y = 900; y < 1300; ++y)
    for (uint32_t x = 900; x < 1500; ++x)
      if (impulse(rng)) n.noise.set(x, y, 1);
  std::uniform_int_distribution<int> px(900, 1480), py(900, 1260);
  for (int i = 0; i < 150; ++i) {
    const int x = px(rng), y = py(rng);
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) n.noise.set(uint32_t(x + dx), uint32_t(y + dy), 1);
  }
  for (int i = 0; i < 8; ++i) {
    const int x = px(rng), y = py(rng);
    for (int d = 0; d < 40; ++d) n.noise.set(uint32_t(x + (i % 2) * d / 2), uint32_t(y + d), 1);
  }
  for (uint32_t y = 1; y + 1 < kRows; ++y)
    for (uint32_t x = 1; x + 1 < kColumns; ++x)
      if (n.noise.get(x, y) != 0)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (n.text.get(uint32_t(int(x) + dx), uint32_t(int(y) + dy)) != 0) n.noise.set(x, y, 0);
  for (size_t i = 0; i < n.page.pixels.size(); ++i) n.page.pixels[i] = n.text.pixels[i] | n.noise.pixels[i];
  n.glyphs = testsupport::labelComponents(n.text, 1, 0, 0, int32_t(kColumns) - 1, int32_t(kRows) - 1);
  n.pbm = (folder() / "noisy.pbm").string();
  testsupport::writePbm(n.pbm, n.page);
  return n;
}

// Argument: the page (the last argument of the peers' rows).
void score(benchmark::State& state, const NoisyPage& n, const BitmapModel& after) {
  std::vector<int64_t> kept(n.glyphs.components.size(), 0);
  int64_t noiseLeft = 0, noiseTotal = 0;
  for (size_t i = 0; i < after.pixels.size(); ++i) {
    if (n.glyphs.labels[i] >= 0 && after.pixels[i] != 0) ++kept[size_t(n.glyphs.labels[i])];
    noiseTotal += n.noise.pixels[i];
    noiseLeft += n.noise.pixels[i] != 0 && after.pixels[i] != 0 ? 1 : 0;
  }
  int64_t lost = 0;
  for (size_t c = 0; c < kept.size(); ++c) lost += 2 * kept[c] < n.glyphs.components[c].area ? 1 : 0;
  state.counters["glyphs"] = double(kept.size());
  state.counters["glyphs_lost"] = double(lost);
  state.counters["noise_px"] = double(noiseTotal);
  state.counters["noise_left"] = double(noiseLeft);
}

void BM_DespeckleOurs(benchmark::State& state) {
  const NoisyPage& n = noisyPage(state.range(0));
  name(state, state.range(0));
  BitmapModel after(1, 1);
  for (auto _ : state) {
    state.PauseTiming();
    TPicture* p = pictureOf(n.page, n.dpi);
    state.ResumeTiming();
    Despeckle(p, nullptr, 0);
    state.PauseTiming();
    after = testsupport::modelFromPicture(p);
    FreeTPicture(p);
    state.ResumeTiming();
  }
  score(state, n, after);
}

// Pixels black on the page and white in the picture. The copy of the picture
// is gone on return, so that freeing it is not timed with the next call.
int64_t erasedPixels(const BitmapModel& page, const TPicture* picture) {
  const BitmapModel after = testsupport::modelFromPicture(picture);
  int64_t erased = 0;
  for (size_t i = 0; i < after.pixels.size(); ++i) erased += page.pixels[i] != 0 && after.pixels[i] == 0 ? 1 : 0;
  return erased;
}

// Despeckle at 200 dpi on A4 (even argument) and A0 (odd), drawn as a grid
// of paragraphs (0, 1), crowded with short labels (2, 3), or paragraphs on
// the left three fifths and labels on the rest (4, 5), so that the text
// margins leave every label row outside the active area: the same content
// per square inch on both sizes, so the time per megapixel stays level when
// the work is linear in the page.
void BM_DespeckleScale(benchmark::State& state) {
  const int64_t kind = state.range(0);
  const bool a0 = kind % 2 != 0;
  static std::map<int64_t, BitmapModel> pages;
  auto found = pages.find(kind);
  if (found == pages.end()) {
    BitmapModel m(a0 ? 9362 : 2339, a0 ? 6622 : 1654);
    if (kind < 2) {
      textpage::drawParagraphGrid(m, a0 ? 12 : 3, a0 ? 16 : 4, 60);
    } else if (kind < 4) {
      textpage::drawLabelGrid(m, 100, 70);
    } else {
      const uint32_t split = m.columns * 3 / 5;
      BitmapModel text(m.rows, split), labels(m.rows, m.columns - split);
      textpage::drawParagraphGrid(text, a0 ? 8 : 2, a0 ? 16 : 4, 60);
      textpage::drawLabelGrid(labels, 100, 70);
      for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, x < split ? text.get(x, y) : labels.get(x - split, y));
    }
    found = pages.emplace(kind, std::move(m)).first;
  }
  const BitmapModel& page = found->second;
  double seconds = 0;
  int64_t failed = 0, erased = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPicture* p = pictureOf(page);
    rastLastError = RAST_OK;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    Despeckle(p, nullptr, 0);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    failed += rastLastError != RAST_OK ? 1 : 0;
    erased = erasedPixels(page, p);
    FreeTPicture(p);
    state.ResumeTiming();
  }
  state.counters["failed"] = double(failed);
  state.counters["erased_px"] = double(erased);
  const double megapixels = double(page.rows) * page.columns / 1e6;
  state.counters["megapixels"] = megapixels;
  state.counters["ms_per_mp"] = 1e3 * seconds / double(state.iterations()) / megapixels;
}

// The speck step alone: objects, grid, noise counts, speck classes, erasure.
void BM_DespeckleSpeckStep(benchmark::State& state) {
  const NoisyPage& n = noisyPage(state.range(0));
  name(state, state.range(0));
  BitmapModel after(1, 1);
  for (auto _ : state) {
    state.PauseTiming();
    TPicture* p = pictureOf(n.page, n.dpi);
    rastHeap = AllocNamedHeap(0, "bench");
    VYR_initOGMMPool();
    state.ResumeTiming();
    scPage* page = createPage(p, 0);
    if (page != nullptr && buildGrid(page->levels, 0, 1, std::max(page->xmax, page->ymax), &page->grid) != 0) {
      countNoise(page);
      classifyNoise(page, 1);
      for (int32_t i = 0; i < page->objectCount; ++i)
        if (page->objectArray[i]->objClass == SC_CLASS_SPECK) eraseObject(nullptr, p, page->objectArray[i]);
    }
    freePage(page);
    state.PauseTiming();
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
    after = testsupport::modelFromPicture(p);
    FreeTPicture(p);
    state.ResumeTiming();
  }
  score(state, n, after);
}

void BM_DespeckleMagick(benchmark::State& state) {
  const NoisyPage& n = noisyPage(state.range(1));
  name(state, state.range(1));
  const std::string out = (folder() / "magick-clean.pbm").string();
  for (auto _ : state)
    capture("/usr/bin/convert " + n.pbm + " -define connected-components:area-threshold=" + std::to_string(state.range(0)) +
            " -define connected-components:mean-color=true -connected-components 8 " + out);
  score(state, n, testsupport::readPbm(out).value_or(BitmapModel(n.page.rows, n.page.columns)));
}

void BM_DespeckleUnpaper(benchmark::State& state) {
  const NoisyPage& n = noisyPage(state.range(0));
  name(state, state.range(0));
  const std::string out = (folder() / "unpaper-clean.pbm").string();
  for (auto _ : state)
    capture("/usr/bin/unpaper --overwrite --no-deskew --no-mask-scan --no-mask-center --no-border-align --no-border " + n.pbm +
            " " + out);
  score(state, n, testsupport::readPbm(out).value_or(BitmapModel(n.page.rows, n.page.columns)));
}

}  // namespace

// Deskew: every angle on the letter page, three on the dense window (-2, 0.5
// and 5 degrees), where each peer run takes seconds.
#define KORVANE_DESKEW(...)                                                                                  \
  BENCHMARK(__VA_ARGS__)->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0}})->ArgsProduct({{2, 6, 8}, {1}}) \
      ->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)
KORVANE_DESKEW(BM_DeskewImgclean);
KORVANE_DESKEW(BM_DeskewMagick);
KORVANE_DESKEW(BM_DeskewUnpaper);
BENCHMARK(BM_DespeckleOurs)->DenseRange(0, 1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleScale)->DenseRange(0, 5)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleSpeckStep)->DenseRange(0, 1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleMagick)->ArgsProduct({{6, 10, 20}, {0, 1}})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DespeckleUnpaper)->DenseRange(0, 1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
