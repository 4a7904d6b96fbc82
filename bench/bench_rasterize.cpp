// Vector-to-raster against cairo: 100,000 mixed entities (lines, arcs,
// circles, light polylines with bulges and widths) burnt into an A0 raster
// at 400 dpi through the module's line, curve and polyline kinds, and the
// same geometry drawn by cairo into an A0 1-bit surface (antialiasing off).
// Each side runs as a child process of this program under GNU time (largest
// resident size, and for the module the peak before burning); the child
// times its own drawing: for the module from the
// first entity's group list to the end of the rasterize bracket, for cairo
// from the first path to the flushed surface.
// What each side holds differs: cairo its one A1 surface and an array of
// shapes; the module a host session with the entities in a drawing (and
// their undo), the attached scan's definition pixels, the pick image, the
// engine's picture and its rasterizing picture, and at the end the copy of
// the definition the display paints into.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/modulesession.h"
#include "bench/pages.h"
#include "bench/spawn.h"
#include "bench/tiffmem.h"
#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/app/session.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/script/script.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/entry.h"
#include "bench/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDpi = 400;
constexpr double kSheetWidth = 33.11, kSheetHeight = 46.81; // A0, inches (drawing units)
constexpr int kEntities = 100000;
const uint32_t kColumns = static_cast<uint32_t>(kSheetWidth * kDpi), kRows = static_cast<uint32_t>(kSheetHeight * kDpi);

// The drawing: the same entities for both sides, from one seed.
enum class Kind { Line, Arc, Circle, Polyline };
struct Shape {
  Kind kind;
  double a[2], b[2];       // line ends; arc and circle centre in a
  double radius, start, end;
  int pen;                 // pixels
  std::vector<host::LwPolylineVertex> vertices;
  double width;            // polyline constant width, drawing units
};

std::vector<Shape> drawing() {
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> x(0.2, kSheetWidth - 0.2), y(0.2, kSheetHeight - 0.2);
  std::uniform_real_distribution<double> step(-2.5, 2.5), radius(0.05, 1.0), angle(0, 2 * std::numbers::pi);
  std::uniform_int_distribution<int> pen(1, 3), kind(0, 9), bulge(0, 3);
  std::vector<Shape> shapes(kEntities);
  for (Shape &s : shapes) {
    const int k = kind(rng);
    s.kind = k < 4 ? Kind::Line : k < 6 ? Kind::Arc : k < 8 ? Kind::Circle : Kind::Polyline;
    s.a[0] = x(rng), s.a[1] = y(rng);
    s.b[0] = s.a[0] + step(rng), s.b[1] = s.a[1] + step(rng);
    s.radius = radius(rng), s.start = angle(rng), s.end = angle(rng);
    s.pen = pen(rng);
    s.width = 0;
    if (s.kind == Kind::Polyline) {
      double px = s.a[0], py = s.a[1];
      for (int v = 0; v < 4; ++v) {
        s.vertices.push_back({px, py, 0, 0, bulge(rng) == 0 ? 0.5 : 0});
        px += step(rng) / 2, py += step(rng) / 2;
      }
      s.width = pen(rng) == 1 ? 0.02 : 0;
    }
  }
  return shapes;
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The module's side: a session with the plug-in, the blank A0 scan attached
// and active, the drawing's entities made, then burnt kind by kind.
int burnOurs(const std::string &tiff, const std::string &timeFile) {
  benchmodule::Session module("GATTACH\n!file " + tiff + "\nGACTIVE\n");
  if (!module.loaded) return 1;
  host::Session &session = module.session;
  resbuf off{};
  off.restype = host::RTSHORT;
  off.resval.rint = 0;
  acedSetVar("CMDDIA", &off);
  session.runScript();

  host::Database *db = WorkingDatabase();
  std::vector<std::array<long, 2>> names;
  std::vector<const Shape *> order;
  const std::vector<Shape> shapes = drawing();
  for (const Shape &s : shapes) {
    host::EntityData data = host::LineData{};
    switch (s.kind) {
    case Kind::Line: data = host::LineData{{s.a[0], s.a[1], 0}, {s.b[0], s.b[1], 0}}; break;
    case Kind::Arc: {
      host::ArcData arc;
      arc.center = {s.a[0], s.a[1], 0}, arc.radius = s.radius, arc.startAngle = s.start, arc.endAngle = s.end;
      data = arc;
      break;
    }
    case Kind::Circle: {
      host::CircleData circle;
      circle.center = {s.a[0], s.a[1], 0}, circle.radius = s.radius;
      data = circle;
      break;
    }
    case Kind::Polyline: {
      host::LwPolylineData p;
      p.vertices = s.vertices;
      p.constantWidth = s.width;
      data = p;
      break;
    }
    }
    host::ObjectId id;
    if (db->appendEntity(std::make_unique<host::Entity>(data), {}, &id) != host::Es::Ok) return 1;
    ads_name name;
    acdbGetAdsName(name, id);
    names.push_back({name[0], name[1]});
    order.push_back(&s);
  }

  const long before = benchspawn::peakKb();
  const auto start = std::chrono::steady_clock::now();
  if (ReditBeginRasterize() != 0) return 1;
  for (size_t i = 0; i < names.size(); ++i) {
    const long name[2] = {names[i][0], names[i][1]};
    resbuf *groups = acdbEntGet(name);
    const KindCall call{name, groups, 0, order[i]->pen, "", "", 1, nullptr};
    switch (order[i]->kind) {
    case Kind::Line: RasterizeLineKind(&call); break;
    case Kind::Arc: RasterizeArcKind(&call); break;
    case Kind::Circle: RasterizeCircleKind(&call); break;
    case Kind::Polyline: RasterizePolyline(name, nullptr, order[i]->pen, "", ""); break;
    }
    acutRelRb(groups);
  }
  if (ReditEndRasterize() != 0) return 1;
  const double elapsed = seconds(start);
  // A burn that drew nothing is no measurement.
  std::vector<uint32_t> words((kColumns + 31) / 32);
  uint64_t ink = 0;
  for (uint32_t y = 0; y < kRows; y += 16) {
    reditRow row{static_cast<int32_t>(y), words.data()};
    if (RasterEdit(REDIT_GET_ROW, &row) != 0) return 1;
    for (uint32_t w : words) ink += static_cast<uint64_t>(__builtin_popcount(w));
  }
  if (ink == 0) return 1;
  std::ofstream(timeFile) << elapsed << " " << before << "\n";
  session.shutdown();
  return 0;
}

// cairo's side: the same geometry in pixels (rows down), round caps and
// joins, bulges as arcs of the bulge's circle.
int burnCairo(const std::string &timeFile) {
  const std::vector<Shape> shapes = drawing();
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A1, static_cast<int>(kColumns),
                                                        static_cast<int>(kRows));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return 1;
  cairo_t *cr = cairo_create(surface);
  const auto start = std::chrono::steady_clock::now();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const auto px = [](double x) { return x * kDpi; };
  const auto py = [](double y) { return kRows - y * kDpi; };
  for (const Shape &s : shapes) {
    cairo_set_line_width(cr, s.pen);
    switch (s.kind) {
    case Kind::Line:
      cairo_move_to(cr, px(s.a[0]), py(s.a[1]));
      cairo_line_to(cr, px(s.b[0]), py(s.b[1]));
      break;
    case Kind::Arc:
      cairo_new_sub_path(cr);
      cairo_arc_negative(cr, px(s.a[0]), py(s.a[1]), s.radius * kDpi, -s.start, -s.end);
      break;
    case Kind::Circle:
      cairo_new_sub_path(cr);
      cairo_arc(cr, px(s.a[0]), py(s.a[1]), s.radius * kDpi, 0, 2 * std::numbers::pi);
      break;
    case Kind::Polyline:
      if (s.width > 0) cairo_set_line_width(cr, s.width * kDpi);
      cairo_move_to(cr, px(s.vertices[0].x), py(s.vertices[0].y));
      for (size_t v = 1; v < s.vertices.size(); ++v) {
        const auto &p = s.vertices[v - 1], &q = s.vertices[v];
        if (p.bulge == 0) {
          cairo_line_to(cr, px(q.x), py(q.y));
          continue;
        }
        const double c = std::hypot(q.x - p.x, q.y - p.y), t = std::atan2(q.y - p.y, q.x - p.x);
        const double r = c / (4 * p.bulge) + p.bulge * c / 4, h = std::atan(p.bulge);
        const double a0 = t - std::numbers::pi / 2 - 2 * h;
        const double cx = p.x - r * std::cos(a0), cy = p.y - r * std::sin(a0);
        cairo_arc_negative(cr, px(cx), py(cy), r * kDpi, -a0, -(a0 + 4 * h));
      }
      break;
    }
    cairo_stroke(cr);
  }
  cairo_surface_flush(surface);
  std::ofstream(timeFile) << seconds(start) << " 0\n";
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}

const fs::path &folder() { return benchscratch::folder("bench_rasterize"); }

const fs::path &blankA0() {
  static const fs::path path = [] {
    benchpages::Page page;
    page.rows = kRows, page.columns = kColumns;
    page.runs.assign(kRows, benchpages::Row{-1, -1});
    page.packed.assign(page.stride() * page.rows, 0);
    const fs::path file = folder() / "blank.tif";
    tiffmem::writeG4Tiff(file.string(), page, kDpi);
    return file;
  }();
  return path;
}

void Burn(benchmark::State &state, const char *side) {
  const fs::path stats = folder() / "stats.txt", timing = folder() / "time.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  benchspawn::Child c;
  long before = 0;
  for (auto _ : state) {
    c = benchspawn::run({self, "--burn-child", side, blankA0().string(), timing.string()}, stats.string());
    double s = 0;
    std::ifstream in(timing);
    if (!c.ok || !(in >> s >> before)) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(s);
  }
  state.counters["cpu_s"] = c.cpuSeconds;
  state.counters["peak_MB"] = double(c.maxRssKb) / 1024;
  // The module's side holds a session, the drawing and the attached scan
  // before it burns: its peak before the first entity.
  state.counters["setup_peak_MB"] = double(before) / 1024;
}

BENCHMARK_CAPTURE(Burn, module_kinds, "ours")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Burn, cairo_a1, "cairo")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "--burn-child") == 0)
    return std::strcmp(argv[2], "ours") == 0 ? burnOurs(argv[3], argv[4]) : burnCairo(argv[4]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
