// Drawing primitives against cairo: filled polygons, fat lines and rings on
// an A0 picture at 400 dpi (13,244 x 18,728), measured in spans per second.
// The peer draws the same shapes into a 1-bit (CAIRO_FORMAT_A1) image surface
// of the same size with antialiasing off: polygons filled, lines stroked with
// butt caps, rings stroked as circles. Each iteration starts from a fresh
// canvas (made outside the timing), either white or the shared dense A0 page
// (a scanned sheet marked up), and draws every shape of one kind.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "bench/pages.h"
#include "primitives/circles.h"
#include "primitives/lines.h"
#include "primitives/polygon.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

constexpr int32_t kColumns = 13244;  // 841 mm at 400 dpi
constexpr int32_t kRows = 18728;     // 1189 mm at 400 dpi

struct Polygon {
  std::vector<int32_t> rowColumn;  // vertex pairs (row, column)
  int64_t spans;                   // rows covered: the polygons are convex
};
struct Line {
  int32_t x0, y0, x1, y1, width;
  int64_t spans;
};
struct Ring {
  int32_t x, y, radius, width;
  int64_t spans;
};

int64_t rowsInPicture(int64_t top, int64_t bottom) {
  return std::max<int64_t>(0, std::min<int64_t>(bottom, kRows - 1) - std::max<int64_t>(top, 0) + 1);
}

// Convex polygons of 5 to 24 vertices on ellipses of 50 to 1,500 pixels.
const std::vector<Polygon>& polygons() {
  static const std::vector<Polygon> all = [] {
    std::vector<Polygon> out;
    std::mt19937 rng(7001);
    std::uniform_real_distribution<double> px(0, kColumns), py(0, kRows), size(50, 1500),
        turn(0, 2 * std::numbers::pi);
    for (int i = 0; i < 400; ++i) {
      const double cx = px(rng), cy = py(rng), a = size(rng), b = size(rng), tilt = turn(rng);
      std::vector<double> angles(size_t(5 + rng() % 20));
      for (double& t : angles) t = turn(rng);
      std::sort(angles.begin(), angles.end());
      Polygon p{{}, 0};
      double top = 1e300, bottom = -1e300;
      for (double t : angles) {
        const double ex = a * std::cos(t), ey = b * std::sin(t);
        const double x = cx + ex * std::cos(tilt) - ey * std::sin(tilt);
        const double y = cy + ex * std::sin(tilt) + ey * std::cos(tilt);
        p.rowColumn.push_back(int32_t(std::lround(y)));
        p.rowColumn.push_back(int32_t(std::lround(x)));
        top = std::min(top, std::round(y)), bottom = std::max(bottom, std::round(y));
      }
      p.spans = rowsInPicture(int64_t(top), int64_t(bottom));
      out.push_back(std::move(p));
    }
    return out;
  }();
  return all;
}

// Lines of 100 to 5,000 pixels, widths 2 to 40, a third of them horizontal or vertical.
const std::vector<Line>& lines() {
  static const std::vector<Line> all = [] {
    std::vector<Line> out;
    std::mt19937 rng(7002);
    std::uniform_real_distribution<double> px(0, kColumns), py(0, kRows), len(100, 5000),
        turn(0, 2 * std::numbers::pi);
    for (int i = 0; i < 3000; ++i) {
      const double x0 = px(rng), y0 = py(rng), l = len(rng);
      double a = turn(rng);
      if (i % 6 == 0) a = 0;
      if (i % 6 == 1) a = std::numbers::pi / 2;
      Line s{int32_t(x0), int32_t(y0), int32_t(x0 + l * std::cos(a)), int32_t(y0 + l * std::sin(a)),
             int32_t(2 + rng() % 39), 0};
      const double halfRows = s.width / 2.0 * std::fabs(std::cos(a)) + 1;
      s.spans = rowsInPicture(int64_t(std::min(s.y0, s.y1) - halfRows), int64_t(std::max(s.y0, s.y1) + halfRows));
      out.push_back(s);
    }
    return out;
  }();
  return all;
}

// Rings of radius 20 to 2,000, widths 2 to 40.
const std::vector<Ring>& rings() {
  static const std::vector<Ring> all = [] {
    std::vector<Ring> out;
    std::mt19937 rng(7003);
    std::uniform_int_distribution<int32_t> px(0, kColumns - 1), py(0, kRows - 1), radius(20, 2000),
        width(2, 40);
    for (int i = 0; i < 600; ++i) {
      Ring r{px(rng), py(rng), radius(rng), width(rng), 0};
      const int64_t outer = r.radius + r.width / 2, inner = r.radius - r.width / 2;
      r.spans = rowsInPicture(r.y - outer, r.y + outer) + rowsInPicture(r.y - inner, r.y + inner);
      out.push_back(r);
    }
    return out;
  }();
  return all;
}

template <class Shapes>
int64_t spansOf(const Shapes& shapes) {
  int64_t n = 0;
  for (const auto& s : shapes) n += s.spans;
  return n;
}

// ---- ours ----

// Black pixels of the picture, so that both sides can be seen to draw alike.
double blackPixels(const TPicture* p) {
  std::vector<int32_t> runs(size_t(kColumns) + 8);
  double n = 0;
  for (uint32_t y = 0; y < uint32_t(kRows); ++y) {
    GetSlineTPicture(p, y, runs.data(), 0, kColumns - 1, nullptr);
    for (size_t i = 0; runs[i] != -1; i += 2) n += runs[i + 1] - runs[i];
  }
  return n;
}

// Argument 0: a white canvas, 1: the dense page.
void name(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "A0 white" : "A0 dense"); }

const TPicture* densePicture() {
  static const TPicture* picture = [] {
    const benchpages::Page& page = benchpages::sharedA0(1);
    TPicture* p = AllocTPicture(kRows, kColumns);
    for (uint32_t r = 0; r < uint32_t(kRows); ++r) PutSlineTPicture(p, r, page.runs[r].data(), 1);
    return p;
  }();
  return picture;
}

template <class Draw>
void runOurs(benchmark::State& state, int64_t spans, Draw draw) {
  name(state);
  const bool dense = state.range(0) != 0;
  if (dense) densePicture();
  rastHeap = AllocNamedHeap(0, "bench");
  TPicture* p = AllocTPicture(kRows, kColumns);
  for (auto _ : state) {
    state.PauseTiming();
    if (dense) {
      FreeTPicture(p);
      p = CopyTPicture(densePicture());
    } else {
      ClearTPicture(p);
    }
    state.ResumeTiming();
    if (!draw(p)) state.SkipWithError("drawing failed");
  }
  state.counters["spans"] = benchmark::Counter(double(spans), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["black"] = blackPixels(p);
  FreeTPicture(p);
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

void BM_OursPolygons(benchmark::State& state) {
  runOurs(state, spansOf(polygons()), [](TPicture* p) {
    for (const Polygon& s : polygons())
      if (!FillPolygonTPicture(p, s.rowColumn.data(), int32_t(s.rowColumn.size() / 2), 1)) return false;
    return true;
  });
}

void BM_OursFatLines(benchmark::State& state) {
  runOurs(state, spansOf(lines()), [](TPicture* p) {
    for (const Line& s : lines())
      if (!DrawFatLineTPicture(p, s.x0, s.y0, s.x1, s.y1, s.width, 1)) return false;
    return true;
  });
}

void BM_OursRings(benchmark::State& state) {
  runOurs(state, spansOf(rings()), [](TPicture* p) {
    for (const Ring& s : rings())
      if (!DrawCircleTPicture(p, s.x, s.y, s.radius, s.width, 1)) return false;
    return true;
  });
}

// ---- cairo ----

// The dense page in cairo's A1 layout: on a little-endian machine the first
// pixel of each byte is its lowest bit, so each packed byte is reversed.
const std::vector<unsigned char>& denseA1(int stride) {
  static const std::vector<unsigned char> bytes = [stride] {
    const benchpages::Page& page = benchpages::sharedA0(1);
    std::vector<unsigned char> out(size_t(stride) * kRows, 0);
    for (uint32_t y = 0; y < uint32_t(kRows); ++y)
      for (size_t b = 0; b < page.stride(); ++b) {
        unsigned v = page.packed[page.stride() * y + b], r = 0;
        for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1u) << (7 - i);
        out[size_t(stride) * y + b] = static_cast<unsigned char>(r);
      }
    return out;
  }();
  return bytes;
}

template <class Draw>
void runCairo(benchmark::State& state, int64_t spans, Draw draw) {
  static_assert(std::endian::native == std::endian::little);
  name(state);
  const bool dense = state.range(0) != 0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, kColumns, kRows);
  const int stride = cairo_image_surface_get_stride(surface);
  if (dense) denseA1(stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  for (auto _ : state) {
    state.PauseTiming();
    if (dense) {
      cairo_surface_flush(surface);
      std::copy(denseA1(stride).begin(), denseA1(stride).end(), cairo_image_surface_get_data(surface));
      cairo_surface_mark_dirty(surface);
    } else {
      cairo_save(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_flush(surface);
    }
    state.ResumeTiming();
    draw(cr);
    cairo_surface_flush(surface);
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) state.SkipWithError("cairo failed");
  state.counters["spans"] = benchmark::Counter(double(spans), benchmark::Counter::kIsIterationInvariantRate);
  double black = 0;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < (kColumns + 7) / 8; ++x) black += std::popcount(unsigned(data[size_t(y) * stride + x]));
  state.counters["black"] = black;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Pixel (x, y) of the picture is the unit square around (x + 0.5, y + 0.5) for cairo.
void BM_CairoPolygons(benchmark::State& state) {
  runCairo(state, spansOf(polygons()), [](cairo_t* cr) {
    for (const Polygon& s : polygons()) {
      for (size_t k = 0; k < s.rowColumn.size(); k += 2)
        cairo_line_to(cr, s.rowColumn[k + 1] + 0.5, s.rowColumn[k] + 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  });
}

void BM_CairoFatLines(benchmark::State& state) {
  runCairo(state, spansOf(lines()), [](cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const Line& s : lines()) {
      cairo_set_line_width(cr, s.width);
      cairo_move_to(cr, s.x0 + 0.5, s.y0 + 0.5);
      cairo_line_to(cr, s.x1 + 0.5, s.y1 + 0.5);
      cairo_stroke(cr);
    }
  });
}

void BM_CairoRings(benchmark::State& state) {
  runCairo(state, spansOf(rings()), [](cairo_t* cr) {
    for (const Ring& s : rings()) {
      cairo_set_line_width(cr, s.width);
      cairo_new_sub_path(cr);
      cairo_arc(cr, s.x + 0.5, s.y + 0.5, s.radius, 0, 2 * std::numbers::pi);
      cairo_stroke(cr);
    }
  });
}

}  // namespace

BENCHMARK(BM_OursPolygons)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPolygons)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFatLines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFatLines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursRings)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRings)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
