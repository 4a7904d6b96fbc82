// Runs the CAD and MAP front ends on pictures made from the input, with the
// option switches and parameters drawn from it too. Only statuses may come
// out, never a crash, a hang or a leak.
//
// Header (missing bytes read as 0):
//   0      front ends (bit 0 CAD, bit 1 MAP, neither: both) and CAD switches
//          (bits 2-7: ortho and grid by width, composed segments, alignment
//          promotion, symbols, grid estimate)
//   1      picture kind (low 2 bits: 0 bits, 1 strokes, 2 stripes and noise)
//   2-3    width - 1 and height - 1, low 8 bits; bits 0 and 1 of byte 4 hold
//   4      their ninth bits (so 1 to 512 each); bits 2-7: spatial distance
//   5-6    CAD ortho and grid tolerances (tenths of a degree, of a pixel)
//   7-8    MAP smoothing (16 bits), 9: MAP widest line, 10-17: MAP width
//          classes, 18: MAP units and switches
// Body, by kind: 0 the pixels row by row, least significant bit first, the
// bytes repeated to fill the picture; 1 strokes of six bytes (x, y, then the
// other end or a radius, the width and the shape: line, circle, star of
// lines through one point); 2 horizontal stripes (period, width), diagonal
// stripes (period, width), then black and white noise in percent and its seed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"
#include "r2vtool/r2vtool.h"

namespace {

void ignoreLine(int, int*, vrRecord*) {}
void ignoreContour(int, void*) {}

constexpr size_t kHeader = 19;

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t at(size_t i) const { return i < size ? data[i] : 0; }
};

class Canvas {
 public:
  Canvas(uint32_t w, uint32_t h) : columns(w), rows(h), pixels(size_t(w) * h, 0) {}
  void set(int64_t x, int64_t y, bool black = true) {
    if (x >= 0 && y >= 0 && x < columns && y < rows) pixels[size_t(y) * columns + size_t(x)] = black;
  }
  bool get(uint32_t x, uint32_t y) const { return pixels[size_t(y) * columns + x] != 0; }
  // A stroke of the width from (x0, y0) to (x1, y1), as square pens along it.
  void stroke(double x0, double y0, double x1, double y1, int width) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = int(length * 2) + 1;
    for (int s = 0; s <= steps; ++s) {
      const double x = x0 + (x1 - x0) * s / steps, y = y0 + (y1 - y0) * s / steps;
      for (int ox = 0; ox < width; ++ox)
        for (int oy = 0; oy < width; ++oy)
          set(int64_t(std::floor(x)) + ox - width / 2, int64_t(std::floor(y)) + oy - width / 2);
    }
  }
  const uint32_t columns, rows;

 private:
  std::vector<uint8_t> pixels;
};

void drawBits(Canvas& c, Input body) {
  if (body.size == 0) return;
  for (uint32_t y = 0; y < c.rows; ++y)
    for (uint32_t x = 0; x < c.columns; ++x) {
      const size_t bit = size_t(y) * c.columns + x;
      c.set(x, y, (body.data[(bit / 8) % body.size] >> (bit % 8)) & 1);
    }
}

void drawStrokes(Canvas& c, Input body) {
  const double sx = c.columns / 256.0, sy = c.rows / 256.0;
  for (size_t i = 0; i + 6 <= body.size && i < 6 * 64; i += 6) {
    const double x = body.at(i) * sx, y = body.at(i + 1) * sy;
    const double u = body.at(i + 2) * sx, v = body.at(i + 3) * sy;
    const int width = 1 + body.at(i + 4) % 12;
    switch (body.at(i + 5) % 3) {
      case 0:
        c.stroke(x, y, u, v, width);
        break;
      case 1: {
        const double r = body.at(i + 2) * (sx + sy) / 4;
        for (int k = 0; k < 64; ++k)
          c.stroke(x + r * std::cos(k * M_PI / 32), y + r * std::sin(k * M_PI / 32),
                   x + r * std::cos((k + 1) * M_PI / 32), y + r * std::sin((k + 1) * M_PI / 32),
                   width);
        break;
      }
      default: {
        const int n = 2 + body.at(i + 3) % 63;
        const double r = 1 + body.at(i + 2) * (sx + sy) / 4;
        for (int k = 0; k < n; ++k)
          c.stroke(x - r * std::cos(k * M_PI / n), y - r * std::sin(k * M_PI / n),
                   x + r * std::cos(k * M_PI / n), y + r * std::sin(k * M_PI / n), width);
      }
    }
  }
}

void drawStripes(Canvas& c, Input body) {
  const uint32_t hPeriod = 2 + body.at(0) % 30, hWidth = body.at(1) % 8;
  const uint32_t dPeriod = 2 + body.at(2) % 30, dWidth = body.at(3) % 8;
  const uint32_t black = body.at(4) % 101, white = body.at(5) % 101;
  uint32_t state = 0x9E3779B9u ^ (uint32_t(body.at(6)) << 8 | body.at(7));
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state % 100;
  };
  for (uint32_t y = 0; y < c.rows; ++y)
    for (uint32_t x = 0; x < c.columns; ++x) {
      bool b = y % hPeriod < hWidth || (x + y) % dPeriod < dWidth;
      if (b && next() < white) b = false;
      else if (!b && next() < black) b = true;
      c.set(x, y, b);
    }
}

TPicture* pictureOf(const Canvas& c) {
  TPicture* picture = AllocTPicture(c.rows, c.columns);
  if (picture == nullptr) return nullptr;
  std::vector<int32_t> runs;
  for (uint32_t y = 0; y < c.rows; ++y) {
    runs.clear();
    for (uint32_t x = 0; x < c.columns;) {
      if (!c.get(x, y)) {
        ++x;
        continue;
      }
      const uint32_t s = x;
      while (x < c.columns && c.get(x, y)) ++x;
      runs.push_back(int32_t(s));
      runs.push_back(int32_t(x));
    }
    runs.push_back(-1);
    runs.push_back(-1);
    PutSlineTPicture(picture, y, runs.data(), 1);
  }
  return picture;
}

void runCad(const TPicture* picture, Input in) {
  const uint8_t sw = in.at(0);
  const double ortho = in.at(5) / 10.0, grid = in.at(6) / 10.0;
  const int16_t spatial = int16_t(in.at(4) >> 2);
  if (VYR_initOGMMPool() == 0) return;
  r2vCadImage(picture, ortho, (sw >> 2) & 1, grid, (sw >> 3) & 1, (sw >> 4) & 1, (sw >> 5) & 1,
              ignoreLine, nullptr, (sw >> 6) & 1, (sw >> 7) & 1, (sw >> 7) & 1, spatial);
  ogmmDestroy();
}

void runMap(const TPicture* picture, Input in) {
  const double smoothing = double(in.at(7) | in.at(8) << 8);
  const double widest = in.at(9);
  double widths[8];
  for (int k = 0; k < 8; ++k) widths[k] = in.at(size_t(10 + k)) / 4.0;
  const uint8_t m = in.at(18);
  const char units[] = {'P', 'I', 'M', 'C', 'p', 'x', 0, 'F'};
  if (VYR_initOGMMPool() == 0) return;
  r2vMapImage(picture, widest, widths, smoothing, (m >> 3) & 1, (m >> 4) & 1, (m >> 5) & 1,
              (m >> 6) / 2.0, units[m & 7], ignoreContour);
  ogmmDestroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Input in{data, size};
  const uint32_t columns = 1 + (in.at(2) | (in.at(4) & 1) << 8);
  const uint32_t rows = 1 + (in.at(3) | (in.at(4) >> 1 & 1) << 8);
  const Input body{data + (size < kHeader ? size : kHeader), size < kHeader ? 0 : size - kHeader};
  Canvas canvas(columns, rows);
  switch (in.at(1) & 3) {
    case 1:
      drawStrokes(canvas, body);
      break;
    case 2:
      drawStripes(canvas, body);
      break;
    default:
      drawBits(canvas, body);
  }
  rastHeap = AllocNamedHeap(0, "fuzz");
  if (TPicture* picture = pictureOf(canvas)) {
    const bool cad = in.at(0) & 1, map = in.at(0) & 2;
    if (cad || !map) runCad(picture, in);
    if (map || !cad) runMap(picture, in);
    FreeTPicture(picture);
  }
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  return 0;
}
