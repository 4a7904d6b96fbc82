// The window's view drawing an A0 scan (the benchmarks' A0 drawing at 400
// dpi, 13,244 x 18,728 bitonal pixels, held as an image definition's pixels)
// into a 1280 x 960 view: fitted to the window, where every device pixel
// stands for a block of the scan, and at 1:1, where a corner of it shows.
// The goal is under 50 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "a0_drawing.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/render/paint.h"
#include "host/window/viewimage.h"

namespace {

constexpr int kViewWidth = 1280, kViewHeight = 960;

std::shared_ptr<host::PixelBuffer> scan() {
  auto pixels = std::make_shared<host::PixelBuffer>();
  if (pixels->create(host::PixelModel::Bitonal, benchdrawing::kColumns, benchdrawing::kRows) != host::PixelStatus::Ok)
    return nullptr;
  const auto &rows = benchdrawing::drawing();
  for (int y = 0; y < int(benchdrawing::kRows); ++y)
    for (size_t i = 0; rows[size_t(y)][i] >= 0; i += 2)
      for (int x = rows[size_t(y)][i]; x < rows[size_t(y)][i + 1]; ++x) pixels->setBit(x, y, true);
  return pixels;
}

// A drawing holding the scan one drawing unit a pixel.
struct ScanDrawing {
  host::Database db;
  ScanDrawing() {
    std::shared_ptr<host::PixelBuffer> pixels = scan();
    auto def = std::make_unique<host::ImageDef>();
    def->sourceFile = "a0.tif";
    host::ObjectId defId;
    db.addImageDef(std::move(def), "", &defId);
    db.open<host::ImageDef>(defId, host::OpenMode::ForWrite)
        ->setPixels(pixels, int(benchdrawing::kColumns), int(benchdrawing::kRows));
    host::ImageData d;
    d.definition = defId;
    d.u = {1, 0, 0};
    d.v = {0, 1, 0};
    d.width = benchdrawing::kColumns;
    d.height = benchdrawing::kRows;
    host::ObjectId id;
    db.appendEntity(std::make_unique<host::Entity>(d), {}, &id);
    db.linkImage(id, defId);
  }
};

ScanDrawing &drawing() {
  static ScanDrawing d;
  return d;
}

void frames(benchmark::State &state, const host::DeviceMap &map) {
  host::ViewPainter painter;
  for (auto _ : state) {
    const QImage &image = painter.paint(drawing().db, map, QSize(kViewWidth, kViewHeight));
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_ViewFitToWindow(benchmark::State &state) {
  host::DeviceMap map;
  host::fitModelSpace(drawing().db, kViewWidth, kViewHeight, 16, &map);
  frames(state, map);
}
BENCHMARK(BM_ViewFitToWindow)->Unit(benchmark::kMillisecond);

void BM_ViewOneToOne(benchmark::State &state) {
  host::DeviceMap map;
  map.scale = 1;
  map.origin = {benchdrawing::kColumns / 2.0, benchdrawing::kRows / 2.0, 0};
  map.offsetX = kViewWidth / 2.0;
  map.offsetY = kViewHeight / 2.0;
  frames(state, map);
}
BENCHMARK(BM_ViewOneToOne)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
