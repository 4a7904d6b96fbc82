// Row traffic through the tiled picture against a plain packed bitmap: every
// row of a sparse A0 drawing at 400 dpi written as run lists and read back.
// The packed bitmap (word-parallel fill and scan) is the limit to measure
// against; the picture's advantage is memory, reported as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

constexpr uint32_t kColumns = 13244;  // 841 mm at 400 dpi
constexpr uint32_t kRows = 18728;     // 1189 mm at 400 dpi
constexpr int kLines = 3000;

using Row = std::vector<int32_t>;  // runs ended by (-1, -1)

// Random straight lines of widths 1 to 8 pixels, as the runs of every row.
std::vector<Row> makeDrawing() {
  std::vector<std::vector<std::pair<int32_t, int32_t>>> spans(kRows);
  std::mt19937 rng(20240229);
  std::uniform_real_distribution<double> px(0, kColumns - 1), py(0, kRows - 1), len(20, 1000),
      angle(0, 6.283185307179586);
  std::uniform_int_distribution<int> width(1, 8), kind(0, 2);
  for (int i = 0; i < kLines; ++i) {
    double x0 = px(rng), y0 = py(rng), l = len(rng);
    // Drawings are mostly horizontal and vertical lines.
    double a = kind(rng) == 0 ? angle(rng) : (kind(rng) == 0 ? 0.0 : 1.5707963267948966);
    double x1 = x0 + l * std::cos(a), y1 = y0 + l * std::sin(a);
    int w = width(rng);
    double ya = std::min(y0, y1), yb = std::max(y0, y1);
    int r0 = std::max(0, int(ya) - w / 2), r1 = std::min(int(kRows) - 1, int(yb) + (w - 1) / 2);
    for (int r = r0; r <= r1; ++r) {
      // The line's columns on this row, widened by the pen.
      double ta = yb > ya ? std::clamp((r - 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
      double tb = yb > ya ? std::clamp((r + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 1.0;
      double xa = x0 + ta * (x1 - x0), xb = x0 + tb * (x1 - x0);
      int c0 = std::max(0, int(std::min(xa, xb)) - w / 2);
      int c1 = std::min(int(kColumns), int(std::max(xa, xb)) + (w + 1) / 2 + 1);
      if (c0 < c1) spans[r].emplace_back(c0, c1);
    }
  }
  std::vector<Row> rows(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    auto& s = spans[r];
    std::sort(s.begin(), s.end());
    Row& out = rows[r];
    for (auto [a, b] : s) {
      if (!out.empty() && a <= out.back()) out.back() = std::max(out.back(), b);
      else out.insert(out.end(), {a, b});
    }
    out.insert(out.end(), {-1, -1});
  }
  return rows;
}

const std::vector<Row>& drawing() {
  static const std::vector<Row> rows = makeDrawing();
  return rows;
}

// The limit: one bit per pixel, rows of whole 32-bit words, pixel x at bit
// 31 - x % 32 of word x / 32.
struct Packed {
  static constexpr uint32_t kStride = (kColumns + 31) / 32;
  std::vector<uint32_t> bits = std::vector<uint32_t>(size_t(kStride) * kRows, 0);

  void fill(uint32_t row, const int32_t* runs) {
    uint32_t* w = bits.data() + size_t(row) * kStride;
    for (; runs[0] != -1; runs += 2) {
      uint32_t s = uint32_t(runs[0]), e = uint32_t(runs[1]);
      uint32_t ws = s >> 5, we = (e - 1) >> 5;
      uint32_t head = ~0u >> (s & 31), tail = ~0u << (31 - ((e - 1) & 31));
      if (ws == we) {
        w[ws] |= head & tail;
        continue;
      }
      w[ws] |= head;
      for (uint32_t i = ws + 1; i < we; ++i) w[i] = ~0u;
      w[we] |= tail;
    }
  }

  int32_t* scan(uint32_t row, int32_t* out) const {
    const uint32_t* w = bits.data() + size_t(row) * kStride;
    uint32_t previous = 0;  // the last pixel of the word before, at bit 31
    for (uint32_t i = 0; i < kStride; ++i) {
      uint32_t v = w[i];
      uint32_t changes = v ^ ((v >> 1) | previous);
      previous = v << 31;
      while (changes) {
        int b = std::countl_zero(changes);
        *out++ = int32_t(i * 32 + uint32_t(b));
        changes &= ~(0x80000000u >> b);
      }
    }
    if (previous) *out++ = int32_t(kColumns);
    out[0] = out[1] = -1;
    return out;
  }
};

void BM_TPictureWriteRead(benchmark::State& state) {
  const auto& rows = drawing();
  std::vector<int32_t> buffer(kColumns + 8);
  size_t heapBytes = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    TPicture* p = AllocTPicture(kRows, kColumns);
    for (uint32_t r = 0; r < kRows; ++r) PutSlineTPicture(p, r, rows[r].data(), 1);
    for (uint32_t r = 0; r < kRows; ++r) {
      int32_t* last = nullptr;
      GetSlineTPicture(p, r, buffer.data(), 0, kColumns - 1, &last);
      runs += last - buffer.data();
    }
    heapBytes = HeapBytesInUse(tpictureHeap(p));
    FreeTPicture(p);
  }
  benchmark::DoNotOptimize(runs);
  state.counters["heap_bytes"] = double(heapBytes);
}

void BM_PackedWriteRead(benchmark::State& state) {
  const auto& rows = drawing();
  std::vector<int32_t> buffer(kColumns + 8);
  int64_t runs = 0;
  for (auto _ : state) {
    Packed packed;
    for (uint32_t r = 0; r < kRows; ++r) packed.fill(r, rows[r].data());
    for (uint32_t r = 0; r < kRows; ++r) runs += packed.scan(r, buffer.data()) - buffer.data();
    benchmark::DoNotOptimize(packed.bits.data());
  }
  benchmark::DoNotOptimize(runs);
  state.counters["heap_bytes"] = double(size_t(Packed::kStride) * kRows * 4);
}

// Reading alone: the output paths (export, selection) read far more than they write.
void BM_TPictureRead(benchmark::State& state) {
  const auto& rows = drawing();
  TPicture* p = AllocTPicture(kRows, kColumns);
  for (uint32_t r = 0; r < kRows; ++r) PutSlineTPicture(p, r, rows[r].data(), 1);
  std::vector<int32_t> buffer(kColumns + 8);
  for (auto _ : state)
    for (uint32_t r = 0; r < kRows; ++r) {
      GetSlineTPicture(p, r, buffer.data(), 0, kColumns - 1, nullptr);
      benchmark::DoNotOptimize(buffer.data());
    }
  FreeTPicture(p);
}

void BM_PackedRead(benchmark::State& state) {
  const auto& rows = drawing();
  Packed packed;
  for (uint32_t r = 0; r < kRows; ++r) packed.fill(r, rows[r].data());
  std::vector<int32_t> buffer(kColumns + 8);
  for (auto _ : state)
    for (uint32_t r = 0; r < kRows; ++r) {
      packed.scan(r, buffer.data());
      benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(BM_TPictureWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TPictureRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
