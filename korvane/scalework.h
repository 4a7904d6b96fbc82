// Internals shared by the two scalers: the column-reduction tables with their
// byte kernel, and the per-call work buffers on rastHeap. Tables and buffers
// are sized from the row of each call, so any width can be reduced.
#pragma once

#include <cstdint>

#include "korvane/rowaccess.h"

// Where the output pixels of one source byte go: count pixels ending just
// before bit position 8 * (target + 1) - shift of the output row.
struct ScaleByteMap {
  int32_t target;  // output byte receiving the low 8 bits of the placed pattern
  uint8_t count;   // output pixels the byte produces, 0 to 8
  uint8_t shift;   // left shift placing the byte's pattern in its target byte
};

struct ScaleWork {
  uint32_t* inputWords = nullptr;
  rastWordOffset* offsets = nullptr;
  uint32_t* outputWords = nullptr;
  int32_t* inputRuns = nullptr;
  int32_t* rowRuns = nullptr;
  ScaleByteMap* tables = nullptr;

  ScaleWork() = default;
  ScaleWork(const ScaleWork&) = delete;
  ScaleWork& operator=(const ScaleWork&) = delete;
  ~ScaleWork();
};

// Releases every buffer that exists and leaves the pointers null.
void free_scale_buffers(ScaleWork& work);

// Tables for reducing sourceColumns pixels to outputColumns (at most as many)
// pixels, with an entry for each of byteEntries input bytes; bytes that would
// land at or beyond output byte outputBytes are dropped. Source byte i ends at
// output position Q(i + 1), Q stepping by 8 n / C in single precision, and
// spreads its 8 pixels over the output pixels from trunc(Q(i)) up to
// trunc(Q(i + 1)) - 1, at least the last of them. false with code 1 when the
// tables cannot be had.
bool build_scale_tables(ScaleWork& work, uint32_t sourceColumns, uint32_t outputColumns,
                        uint32_t byteEntries, uint32_t outputBytes);

// ORs the reduced row into the (white) output words, visiting only the input
// words listed in the offsets.
void scale_row_bytes(const ScaleWork& work, const uint32_t* inputWords,
                     const rastWordOffset* offsets, uint32_t* outputWords);
