// The scaled copy: a page resampled to new column and row resolutions on run
// lists, row by row. Columns scale by multiplying every run bound by a 15-bit
// fixed-point factor (merging what a reduction makes touch); rows are repeated
// or dropped under an accumulator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "korvane/sline.h"
#include "translator/translate.h"

namespace {

constexpr int64_t kOne = 32768;  // 1.0 in 15-bit fixed point

// n x factor to the nearest whole number, halves away from zero; -1 (a size
// every writer refuses) when the factor could not be formed (no resolution on
// the axis, or one that is not positive) or the size does not fit an int32.
int32_t scaledSize(int32_t n, double factor) {
  double p = n * factor;
  if (!std::isfinite(p) || !(factor > 0)) return -1;
  p = p >= 0 ? std::trunc(p + 0.5) : std::trunc(p - 0.5);
  if (p > std::numeric_limits<int32_t>::max() || p < 0) return -1;
  return int32_t(p);
}

double factorOf(double target, double source) {
  return source != 0 ? target / source : std::numeric_limits<double>::quiet_NaN();
}

struct WorkLists {
  int32_t* a = nullptr;
  int32_t* b = nullptr;
  ~WorkLists() {
    if (a) free_sline(a);
    if (b) free_sline(b);
  }
};

}  // namespace

rioStatus TranslateScaled(RCB* reader, const TranslateRequest* request, rioStream* output,
                          rioFormatId outputFormat, bool* onOutput) {
  const double columnDpi = rioGetRasterColumnDPI(reader);
  const double rowDpi = rioGetRasterRowDPI(reader);
  const double targetColumnDpi = request->xdpi != 0 ? request->xdpi : columnDpi;
  const double targetRowDpi = request->ydpi != 0 ? request->ydpi : rowDpi;
  const double fx = factorOf(targetColumnDpi, columnDpi);
  const double fy = factorOf(targetRowDpi, rowDpi);
  const int32_t columns = reader->columns, rows = reader->rows;
  int32_t newColumns = scaledSize(columns, fx);
  const int32_t newRows = scaledSize(rows, fy);
  // The bound factor must fit the scaler's 32-bit factor.
  if (newColumns >= 0 && fx * kOne > double(std::numeric_limits<uint32_t>::max())) newColumns = -1;

  rioStatus status = RIO_OK;
  RCB* writer = rioOpenRasterWrite(output, newColumns, newRows, outputFormat, &status, nullptr);
  if (!writer) {
    *onOutput = true;
    rioCloseRaster(reader);
    return status;
  }
  rioSetRasterColumnDPI(writer, targetColumnDpi);
  rioSetRasterRowDPI(writer, targetRowDpi);

  const uint32_t sx = uint32_t(fx * kOne);
  // Both factors are positive and finite once the writer took the sizes.
  const int64_t sy = newRows < rows ? int64_t(fy * kOne) : int64_t(std::min(kOne / fy, double(kOne)));
  WorkLists lists;
  // Room for the longest list a row of the input's width can have.
  lists.a = alloc_sline(uint32_t(columns));
  lists.b = lists.a ? alloc_sline(uint32_t(columns)) : nullptr;
  if (!lists.b) status = RIO_NO_MEMORY;

  int32_t written = 0;
  auto writeRow = [&](const int32_t* row) {
    ClipTranslateRow(row, writer);
    status = rioWriteRasterSline(writer);
    if (status == RIO_OK) {
      ++written;
      rioSwapRasterSlines(writer);
    } else {
      *onOutput = true;
    }
    return status == RIO_OK;
  };

  // 64 bits: a steep enlargement subtracts one each input row without adding.
  int64_t accumulator = 0;
  while (status == RIO_OK && ReadTranslateRow(reader, request)) {
    CopySline(reader->sline, lists.a);
    if (newColumns != columns) ScaleSline(lists.a, sx);
    const int32_t* row = lists.a;
    if (newColumns < columns) {
      MergeSline(lists.a, lists.b);
      row = lists.b;
    }
    if (newRows < rows) {
      accumulator += sy;
      if (accumulator > kOne) {
        accumulator -= kOne;
        writeRow(row);
      }
    } else if (newRows == rows) {
      writeRow(row);
    } else {
      while (accumulator < kOne && written < newRows && writeRow(row)) accumulator += sy;
      accumulator -= kOne;
    }
    rioSwapRasterSlines(reader);
  }
  static constexpr int32_t kBlank[2] = {-1, -1};
  while (status == RIO_OK && written < newRows) writeRow(kBlank);

  if (status == RIO_OK) {
    status = rioGetRasterError(reader);
    if (status == RIO_EOP && reader->rowsRead >= rows) status = RIO_OK;
  }
  rioCloseRaster(reader);
  // The close completes the page: its failure is the translation's.
  const rioStatus closed = rioCloseRaster(writer);
  if (status == RIO_OK && closed != RIO_OK) {
    status = closed;
    *onOutput = true;
  }
  return status;
}
