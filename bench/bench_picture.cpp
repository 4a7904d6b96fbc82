// Row traffic through the tiled picture against a plain packed bitmap: every
// row of an A0 page at 400 dpi (the shared sparse drawing and the shared dense
// page) written as run lists and read back.
// The packed bitmap (word-parallel fill and scan) is the limit to measure
// against; the picture's advantage is memory, reported as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "bench/a0_drawing.h"
#include "bench/pages.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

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

// Argument 0: the sparse drawing, 1: the dense page.
const std::vector<benchpages::Row>& page(benchmark::State& state) {
  state.SetLabel(benchpages::sharedA0Name(state.range(0)));
  return benchpages::sharedA0(state.range(0)).runs;
}

void BM_TPictureWriteRead(benchmark::State& state) {
  const auto& rows = page(state);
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
  const auto& rows = page(state);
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
  const auto& rows = page(state);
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
  const auto& rows = page(state);
  Packed packed;
  for (uint32_t r = 0; r < kRows; ++r) packed.fill(r, rows[r].data());
  std::vector<int32_t> buffer(kColumns + 8);
  for (auto _ : state)
    for (uint32_t r = 0; r < kRows; ++r) {
      packed.scan(r, buffer.data());
      benchmark::DoNotOptimize(buffer.data());
    }
}

BENCHMARK(BM_TPictureWriteRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedWriteRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TPictureRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
