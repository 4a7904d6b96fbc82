// Column reduction a byte at a time: each source byte's 8 pixels collapse to
// the k output pixels its span covers through one of nine pattern tables, and
// the pattern is placed with a shift into at most two output bytes.
#include "korvane/scalework.h"

#include <algorithm>
#include <array>

#include "korvane/bitstring.h"
#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/sline.h"

namespace {

// kPatterns[k][v]: the k-bit pattern of byte v, its highest bit the first of
// the k output pixels; source pixel j (j = 0 the byte's top bit) sets output
// pixel floor(((j + 1) k - 1) / 8) among the k.
constexpr auto kPatterns = [] {
  std::array<std::array<uint8_t, 256>, 9> t{};
  for (uint32_t k = 1; k <= 8; ++k)
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t pattern = 0;
      for (uint32_t j = 0; j < 8; ++j)
        if (v & (0x80u >> j)) pattern |= 1u << (k - 1 - ((j + 1) * k - 1) / 8);
      t[k][v] = uint8_t(pattern);
    }
  return t;
}();

}  // namespace

ScaleWork::~ScaleWork() { free_scale_buffers(*this); }

void free_scale_buffers(ScaleWork& work) {
  if (work.inputWords) FreeBitmapString(work.inputWords);
  if (work.outputWords) FreeBitmapString(work.outputWords);
  if (work.inputRuns) free_sline(work.inputRuns);
  if (work.rowRuns) free_sline(work.rowRuns);
  heap_free(work.offsets);
  heap_free(work.tables);
  work.inputWords = work.outputWords = nullptr;
  work.inputRuns = work.rowRuns = nullptr;
  work.offsets = nullptr;
  work.tables = nullptr;
}

bool build_scale_tables(ScaleWork& work, uint32_t sourceColumns, uint32_t outputColumns,
                        uint32_t byteEntries, uint32_t outputBytes) {
  work.tables = static_cast<ScaleByteMap*>(heap_alloc(uint64_t(byteEntries) * sizeof(ScaleByteMap)));
  if (work.tables == nullptr) {
    rastFail(RAST_ERR_NOMEM, "build_scale_tables");
    return false;
  }
  // The byte ends are summed in single precision on purpose: which output
  // pixel a byte lands on follows from that sum, its rounding included, so
  // reduced pictures match those the system has always made. A byte whose
  // span lies inside one output pixel (reductions beyond 1 to 8) lands on
  // the pixel before it.
  const float n = float(outputColumns);
  const float z = 8 * (n / float(sourceColumns));
  float p = 0;
  int32_t target = 0, byteEnd = 8;
  uint32_t i = 0;
  for (; i < byteEntries && p < n; ++i) {
    const float q = p + z;
    const auto end = int32_t(q);
    // Far out in very wide rows one rounding step can carry a sum past one
    // more whole pixel; the byte still gives at most 8.
    const int32_t count = std::clamp(end - int32_t(p), 1, 8);
    int32_t shift = byteEnd - end;
    while (shift < 0) {
      shift += 8;
      byteEnd += 8;
      ++target;
    }
    p = q;
    work.tables[i] = uint32_t(target) < outputBytes
                         ? ScaleByteMap{target, uint8_t(count), uint8_t(shift)}
                         : ScaleByteMap{0, 0, 0};
  }
  for (; i < byteEntries; ++i) work.tables[i] = {0, 0, 0};
  return true;
}

// Targets never decrease along the row, so the bits for one output byte pair
// are gathered in a register and written once when the target moves on.
void scale_row_bytes(const ScaleWork& work, const uint32_t* inputWords,
                     const rastWordOffset* offsets, uint32_t* outputWords) {
  const auto* in = reinterpret_cast<const uint8_t*>(inputWords);
  auto* out = reinterpret_cast<uint8_t*>(outputWords);
  int32_t target = -1;
  uint32_t gathered = 0;
  // Bits that would go before output byte 0 are dropped.
  auto flush = [&] {
    if (gathered == 0) return;
    out[target] |= uint8_t(gathered);
    if (gathered > 0xFF && target > 0) out[target - 1] |= uint8_t(gathered >> 8);
  };
  for (; *offsets != -1; ++offsets) {
    const uint32_t first = uint32_t(*offsets);
    for (uint32_t i = first; i < first + 4; ++i) {
      const uint8_t v = in[i];
      if (v == 0) continue;
      const ScaleByteMap& m = work.tables[i];
      if (m.target != target) {
        flush();
        target = m.target;
        gathered = 0;
      }
      gathered |= uint32_t(kPatterns[m.count][v]) << m.shift;
    }
  }
  flush();
}
