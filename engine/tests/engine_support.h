// Support of the engine's tests: a fixture that starts every test from the
// engine's state at module start in a scratch folder, helpers that make and
// read pictures through RasterEdit alone, and a display recorder that rebuilds
// the canvas from the display callbacks so that painting is checked pixel by
// pixel.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace enginetest {

using testsupport::BitmapModel;

// Each test runs in a folder of its own: a failed export appends to debug.out
// in the working folder.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetEngineState();
    std::filesystem::create_directories(KORVANE_TEST_TMP);
    std::string pattern = std::string(KORVANE_TEST_TMP) + "/engineXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    heapFailAt(0);
    resetEngineState();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir, previous;
};

inline int32_t create(double width, double height, double rowDpi = 200, double colDpi = 200) {
  reditCreate r{width, height, rowDpi, colDpi};
  return RasterEdit(REDIT_CREATE, &r);
}

inline int32_t setLayer(int32_t index) {
  reditCurRastLayer r{index};
  return RasterEdit(REDIT_SET_CUR_RAST_LAYER, &r);
}

// The model's rows as row words in file byte order.
inline std::vector<uint32_t> rowWords(const BitmapModel& m, uint32_t y) {
  std::vector<uint32_t> words((m.columns + 31) / 32, 0);
  auto* bytes = reinterpret_cast<uint8_t*>(words.data());
  for (uint32_t x = 0; x < m.columns; ++x)
    if (m.get(x, y)) bytes[x / 8] |= uint8_t(0x80 >> (x % 8));
  return words;
}

inline bool putModel(const BitmapModel& m) {
  for (uint32_t y = 0; y < m.rows; ++y) {
    std::vector<uint32_t> words = rowWords(m, y);
    reditRow r{int32_t(y), words.data()};
    if (RasterEdit(REDIT_PUT_ROW, &r) != 0) return false;
  }
  return true;
}

inline reditStatus status() {
  reditStatus s{};
  RasterEdit(REDIT_STATUS, &s);
  return s;
}

// The current image read back row by row.
inline BitmapModel readModel() {
  const reditStatus s = status();
  BitmapModel m(uint32_t(s.height), uint32_t(s.width));
  std::vector<uint32_t> words((m.columns + 31) / 32 + 1);
  for (uint32_t y = 0; y < m.rows; ++y) {
    reditRow r{int32_t(y), words.data()};
    EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &r), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, (bytes[x / 8] >> (7 - x % 8)) & 1);
  }
  return m;
}

inline BitmapModel randomModel(uint32_t rows, uint32_t columns, unsigned seed) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  m.fillRandom(rng);
  return m;
}

inline int32_t save(const std::string& file, int32_t format, double angle = 0,
                    setSaveFunc callback = nullptr) {
  reditSave r{};
  std::snprintf(REDIT_SAVE_FN(&r), REDIT_PATH_CHARS, "%s", file.c_str());
  REDIT_SAVE_ANGLE(&r) = angle;
  REDIT_SAVE_FMT(&r) = format;
  REDIT_SAVE_CALLBACK(&r) = callback;
  return RasterEdit(REDIT_SAVE, &r);
}

inline int32_t load(const std::string& file, int32_t format = 0) {
  reditLoad r{};
  std::snprintf(REDIT_LOAD_FN(&r), REDIT_PATH_CHARS, "%s", file.c_str());
  REDIT_LOAD_FMT(&r) = format;
  return RasterEdit(REDIT_LOAD, &r);
}

inline std::string fileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opens a selection the way the picks will leave it, without the picks: the
// pixels inside the window move from the current into the selection image
// (add mode), or, in remove mode, the two images then exchange roles.
inline void openWindowSelection(const G_EXTENTS& w, int32_t mode) {
  rastImage c = engine.current, s = engine.selection;
  for (uint32_t y = uint32_t(w.ymin); y <= uint32_t(w.ymax); ++y)
    for (uint32_t x = uint32_t(w.xmin); x <= uint32_t(w.xmax); ++x) {
      const G_POINT p{double(x), double(y)};
      if (!rastPixelIsBlack(c, &p)) continue;
      const int32_t run[] = {int32_t(x), int32_t(x) + 1, -1, -1};
      PutSlineTPicture(c, y, run, 0);
      PutSlineTPicture(s, y, run, 1);
    }
  engine.sel.selecting = 1;
  engine.sel.pickCount = 1;
  engine.sel.pickKind = 0;
  engine.sel.mode = REDIT_MODE_ADD;
  engine.sel.lastPickCode = REDIT_WINDOW;
  engine.sel.lastPickMode = REDIT_MODE_ADD;
  if (mode == REDIT_MODE_REMOVE) {
    std::swap(engine.current, engine.selection);
    engine.sel.mode = REDIT_MODE_REMOVE;
  }
}

// One recorded call of the colour callback or of a paint.
struct PaintEvent {
  int32_t colour;  // the pair in force when the paint began
  int32_t base;
  int32_t rows;    // rows delivered
};

// The plug-in side of painting: every row delivered lands on a canvas in the
// colour last given to the colour callback; -1 is a canvas pixel never painted.
class DisplayRecorder {
 public:
  DisplayRecorder(bool bitmaps = false) : bitmaps_(bitmaps) {
    active = this;
    reditFunction f{};
    REDIT_FUNCTION_INIT_ADDRESS(&f) = &DisplayRecorder::init;
    REDIT_FUNCTION_TERM_ADDRESS(&f) = &DisplayRecorder::term;
    if (bitmaps) {
      REDIT_FUNCTION_BITMAP_ADDRESS(&f) = &DisplayRecorder::bitmapRow;
      REDIT_FUNCTION_BITMAP_BUFFER(&f) = words_;
    } else {
      REDIT_FUNCTION_SLINE_ADDRESS(&f) = &DisplayRecorder::slineRow;
      REDIT_FUNCTION_SLINE_BUFFER(&f) = runs_;
    }
    REDIT_FUNCTION_CONTEXT(&f) = this;
    EXPECT_EQ(RasterEdit(REDIT_FUNCTION, &f), 0);
    reditColor c{-1, -1, -1, &DisplayRecorder::colour};
    EXPECT_EQ(RasterEdit(REDIT_COLOR, &c), 0);
    colours.clear();
    std::memset(words_, 0, sizeof words_);
  }
  ~DisplayRecorder() { active = nullptr; }

  // The canvas as it stands: rows x columns colours.
  void resetCanvas(int32_t rows, int32_t columns) {
    canvasRows = rows;
    canvasColumns = columns;
    canvas.assign(size_t(rows) * size_t(columns), -1);
  }
  int32_t at(int32_t x, int32_t y) const { return canvas[size_t(y) * size_t(canvasColumns) + size_t(x)]; }

  static inline DisplayRecorder* active = nullptr;
  std::vector<std::pair<int32_t, int32_t>> colours;  // colour callback calls
  std::vector<PaintEvent> paints;                    // one per DispInitFunc
  std::vector<int32_t> canvas;
  int32_t canvasRows = 0, canvasColumns = 0;
  int32_t terms = 0;
  // The paint (counted from 1) whose end fails as a display out of memory
  // would: none of its rows reach the canvas. 0: none fails.
  int32_t failingPaint = 0;

 private:
  static void colour(int32_t paint, int32_t base) {
    active->colours.push_back({paint, base});
    active->current_ = paint;
    active->base_ = base;
  }
  static int32_t init(void* context, int32_t y, int32_t, int32_t, int32_t) {
    auto* self = static_cast<DisplayRecorder*>(context);
    self->paints.push_back({self->current_, self->base_, 0});
    self->row_ = y;
    self->firstRow_ = y;
    return 1;
  }
  // The rows of a paint land on the canvas together at its end.
  static int32_t term(void* context) {
    auto* self = static_cast<DisplayRecorder*>(context);
    const bool fails = ++self->terms == self->failingPaint;
    if (!fails)
      for (const auto& [at, colour] : self->pending_) self->canvas[at] = colour;
    self->pending_.clear();
    return fails ? 0 : 1;
  }
  void paint(int32_t x) {
    const int32_t y = row_ - firstRow_;
    if (y >= 0 && y < canvasRows && x >= 0 && x < canvasColumns)
      pending_.push_back({size_t(y) * size_t(canvasColumns) + size_t(x), current_});
  }
  static int32_t* slineRow(void* context) {
    auto* self = static_cast<DisplayRecorder*>(context);
    for (const int32_t* p = self->runs_; p[0] != -1; p += 2)
      for (int32_t x = p[0]; x < p[1]; ++x) self->paint(x);
    ++self->paints.back().rows;
    ++self->row_;
    return self->runs_;
  }
  static uint32_t* bitmapRow(void* context) {
    auto* self = static_cast<DisplayRecorder*>(context);
    const auto* bytes = reinterpret_cast<const uint8_t*>(self->words_);
    for (int32_t x = 0; x < int32_t(sizeof self->words_) * 8; ++x)
      if ((bytes[x / 8] >> (7 - x % 8)) & 1) self->paint(x);
    std::memset(self->words_, 0, sizeof self->words_);
    ++self->paints.back().rows;
    ++self->row_;
    return self->words_;
  }

  bool bitmaps_;
  int32_t current_ = -1, base_ = -1;
  int32_t row_ = 0, firstRow_ = 0;
  std::vector<std::pair<size_t, int32_t>> pending_;
  int32_t runs_[4096];
  uint32_t words_[256];
};

inline void zoom(double width, double height, int32_t rows, int32_t columns) {
  reditZoom z{{0, 0, width, height}, rows, columns, 0, 0};
  EXPECT_EQ(RasterEdit(REDIT_ZOOM, &z), 0);
}

inline void layerZoom(int32_t layer, double width, double height, int32_t rows, int32_t columns) {
  reditLayerZoom z{{0, 0, width, height}, rows, columns, 0, 0, layer};
  EXPECT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &z), 0);
}

}  // namespace enginetest
