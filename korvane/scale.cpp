// Whole-picture scaling. Each output row is made as row words: reduced columns
// through the byte tables, enlarged columns through their runs, a row range
// through the OR of its rows; rows are then repeated or banded by the row
// factor and stored with PutWordsTPicture.
#include "korvane/scale.h"

#include <cmath>
#include <cstring>

#include "korvane/bitstring.h"
#include "korvane/rasterror.h"
#include "korvane/rowmasks.h"
#include "korvane/scalework.h"
#include "korvane/sline.h"

namespace {

constexpr const char* kName = "ScaleTPicture";

struct PictureScaler {
  const TPicture* source;
  TPicture* target;
  double columnFactor;
  uint32_t sourceWords;  // words of a source row
  uint32_t targetWords;  // words of a target row
  uint32_t fixedFactor;  // column factor in 15-bit fixed point, for enlargements
  ScaleWork work;

  bool allocate() {
    const uint32_t columns = source->columns;
    work.inputWords = AllocBitmapString(int32_t(sourceWords + 1));
    work.outputWords = AllocBitmapString(int32_t(targetWords + 2));
    if (!work.inputWords || !work.outputWords) return false;
    if (columnFactor < 1) {
      work.offsets = static_cast<rastWordOffset*>(
          heap_alloc(uint64_t(sourceWords + 2) * sizeof(rastWordOffset)));
      if (!work.offsets) {
        rastFail(RAST_ERR_NOMEM, kName);
        return false;
      }
      const auto reduced = uint32_t(std::trunc((columns - 1) / (1 / columnFactor))) + 1;
      return build_scale_tables(work, columns, reduced, 4 * (sourceWords + 1),
                                4 * (targetWords + 2));
    }
    if (columnFactor > 1) {
      work.inputRuns = alloc_sline(columns);
      return work.inputRuns != nullptr;
    }
    return true;
  }

  // The target row words for source rows r0 to r1, masked to the target width.
  void makeRow(uint32_t r0, uint32_t r1) {
    const uint32_t last = source->columns - 1;
    uint32_t* out = work.outputWords;
    uint32_t* in = work.inputWords;
    std::memset(out, 0, (targetWords + 2) * 4);
    if (columnFactor == 1) {
      if (r0 == r1) GetWordsTPicture(source, r0, 0, last, nullptr, out);
      else GetBandWordsTPicture(source, r0, r1, 0, last, nullptr, out);
    } else if (columnFactor < 1) {
      std::memset(in, 0, (sourceWords + 1) * 4);
      if (r0 == r1) GetWordsTPicture(source, r0, 0, last, work.offsets, in);
      else GetBandWordsTPicture(source, r0, r1, 0, last, work.offsets, in);
      scale_row_bytes(work, in, work.offsets, out);
    } else {
      if (r0 == r1) {
        GetSlineTPicture(source, r0, work.inputRuns, 0, last, nullptr);
      } else {
        std::memset(in, 0, (sourceWords + 1) * 4);
        GetBandWordsTPicture(source, r0, r1, 0, last, nullptr, in);
        BitmapStringToSline(in, work.inputRuns, 0, last);
      }
      ScaleSline(work.inputRuns, fixedFactor);
      SlineToBitmapString(out, work.inputRuns, 1);
    }
    if (target->columns % 32 != 0) out[targetWords - 1] &= ~kFromColumnMask[target->columns % 32];
  }

  bool store(uint32_t row) {
    return PutWordsTPicture(target, row, 0, work.outputWords, int32_t(targetWords)) != 0;
  }

  // Rows kept or enlarged: each source row is made once and stored into as
  // many target rows as the accumulated steps give it.
  bool repeatRows(double rowStep, bool unit) {
    const uint32_t rows = source->rows;
    double acc = 0;
    uint32_t j = 0;
    for (uint32_t k = 0; k < rows && j < target->rows; ++k) {
      makeRow(k, k);
      if (unit) {
        if (!store(j++)) return false;
        continue;
      }
      while (acc < 1 && j < target->rows) {
        if (!store(j++)) return false;
        acc += rowStep;
      }
      acc -= 1;
    }
    return true;
  }

  // Rows reduced: target row j is the OR of the source rows its step spans,
  // both ends included, so neighbouring target rows share a source row.
  bool bandRows(double rowStep) {
    const uint32_t rows = source->rows;
    uint32_t j = 0;
    for (double y = 0; y < rows && j < target->rows; y += rowStep) {
      const auto r0 = uint32_t(y);
      const double next = y + rowStep;
      const uint32_t r1 = next >= rows - 1 ? rows - 1 : uint32_t(next);
      makeRow(r0, r1);
      if (!store(j++)) return false;
    }
    return true;
  }
};

}  // namespace

TPicture* ScaleTPicture(TPicture* source, double rowFactor, double columnFactor, int32_t keep) {
  // The fixed-point column factor of an enlargement must fit 32 bits.
  if (!(rowFactor > 0) || !(columnFactor > 0) || !std::isfinite(rowFactor) ||
      !(columnFactor * 32768 < 4294967296.0)) {
    rastFail(RAST_ERR_BAD_VALUE, kName);
    return nullptr;
  }
  const double rowStep = 1 / rowFactor, columnStep = 1 / columnFactor;
  const double rows = std::trunc(source->rows / rowStep + 1);
  const double columns = std::trunc(source->columns / columnStep + 1);
  if (rows > INT32_MAX || columns > INT32_MAX) {
    rastFail(RAST_ERR_SIZE, kName);
    return nullptr;
  }
  TPicture* target = AllocTPicture(uint32_t(rows), uint32_t(columns));
  if (target == nullptr) return nullptr;
  target->columnDPI = source->columnDPI;
  target->rowDPI = source->rowDPI;

  PictureScaler scaler{source,
                       target,
                       columnFactor,
                       uint32_t(BitmapStringWords(int32_t(source->columns))),
                       uint32_t(BitmapStringWords(int32_t(columns))),
                       uint32_t(std::trunc(32768 * columnFactor)),
                       {}};
  if (!scaler.allocate()) {
    free_scale_buffers(scaler.work);
    FreeTPicture(target);
    return nullptr;
  }
  const bool done = rowFactor >= 1 ? scaler.repeatRows(rowStep, rowFactor == 1)
                                   : scaler.bandRows(rowStep);
  free_scale_buffers(scaler.work);
  if (!done) {
    if (keep == 0) {
      rastLastError = 0;
      rastFail(RAST_ERR_FAILED, kName);
    }
    FreeTPicture(target);
    return nullptr;
  }
  if (keep == 0) FreeTPicture(source);
  return target;
}
