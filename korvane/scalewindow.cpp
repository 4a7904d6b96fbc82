// Window scaling with row delivery. Every output row is made once, as row
// words (words delivery) or as runs (run delivery) in buffers of its own, and
// handed to the caller's sink as often as the row step repeats it; rows and
// runs never reach outside the output columns offset to offset + columns - 1.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "korvane/bitstring.h"
#include "korvane/rasterror.h"
#include "korvane/rowmasks.h"
#include "korvane/scale.h"
#include "korvane/scalework.h"
#include "korvane/sline.h"

namespace {

constexpr const char* kName = "ScaleTPictureWindow";

// Runs that mapping made empty are dropped, so every delivered run has end > start.
void dropEmptyRuns(int32_t* runs) {
  int32_t* out = runs;
  for (const int32_t* p = runs; p[0] != -1; p += 2)
    if (p[1] > p[0]) {
      out[0] = p[0];
      out[1] = p[1];
      out += 2;
    }
  out[0] = out[1] = -1;
}

struct WindowScaler {
  const TPicture* source;
  void* context;
  int32_t* sline;
  rastSlineSink slineSink;
  uint32_t* words;
  rastWordsSink wordsSink;
  bool wordsMode;
  uint32_t offset;          // u: output column of output pixel 0
  uint32_t outputColumns;   // M
  double xmin;
  double g;                 // source columns per output column
  uint32_t x0, x1;          // source columns read
  uint32_t c0;              // x0 mod 32
  uint32_t windowWords;     // L: words covering x0..x1
  uint32_t deliveredWords;  // W: words covering output bits 0..u + M - 1
  uint32_t bufferWords;     // output word buffer, with a margin for every path
  uint32_t lastReduced;     // E: last output pixel of run delivery when reducing
  ScaleWork work;

  bool allocate() {
    const uint32_t span = x1 - x0 + 1;
    bufferWords = std::max(deliveredWords, windowWords) + 4;
    work.inputWords = AllocBitmapString(int32_t(windowWords + 2));
    work.outputWords = AllocBitmapString(int32_t(bufferWords));
    work.rowRuns = alloc_sline(outputColumns + 4);
    if (!work.inputWords || !work.outputWords || !work.rowRuns) return false;
    if (g > 1) {
      work.offsets = static_cast<rastWordOffset*>(
          heap_alloc(uint64_t(windowWords + 3) * sizeof(rastWordOffset)));
      if (!work.offsets) {
        rastFail(RAST_ERR_NOMEM, kName);
        return false;
      }
      const uint32_t columns = source->columns;
      const auto reduced = uint32_t(std::trunc((columns - 1) / g)) + 1;
      lastReduced = uint32_t(std::clamp<double>(std::trunc(span / g), 1, outputColumns)) - 1;
      return build_scale_tables(work, columns, reduced, 4 * (windowWords + 2), 4 * bufferWords);
    }
    if (g < 1) {
      work.inputRuns = alloc_sline(span + 4);
      return work.inputRuns != nullptr;
    }
    return true;
  }

  void clearOutput() { std::memset(work.outputWords, 0, size_t(bufferWords) * 4); }

  void reduceColumns(uint32_t r0, uint32_t r1) {
    uint32_t* in = work.inputWords;
    std::memset(in, 0, size_t(windowWords + 2) * 4);
    if (r0 == r1) {
      if (c0 != 0) GetWordsShiftedLeftTPicture(source, r0, x0, x1, work.offsets, in, int32_t(c0));
      else GetWordsTPicture(source, r0, x0, x1, work.offsets, in);
    } else {
      GetBandWordsTPicture(source, r0, r1, x0, x1, nullptr, in);
      if (c0 != 0) ShiftLeftBitmapString(in, int32_t(windowWords), uint16_t(c0));
      list_nonzero_words(in, work.offsets, windowWords);
    }
    clearOutput();
    scale_row_bytes(work, in, work.offsets, work.outputWords);
    if (wordsMode) {
      if (offset != 0) ShiftRightBitmapString(work.outputWords, int32_t(bufferWords), uint16_t(offset));
    } else {
      BitmapStringToSline(work.outputWords, work.rowRuns, 0, lastReduced);
      OffsetSline(work.rowRuns, int32_t(offset));
    }
  }

  // Column step 1: column x0 lands on output column u; at most M columns are
  // read, since a fractional xmin makes the window one column wider.
  void copyColumns(uint32_t r0, uint32_t r1) {
    const uint32_t xe = std::min(x1, x0 + outputColumns - 1);
    const int32_t shift = int32_t(offset) - int32_t(c0);
    if (r0 == r1 && !wordsMode) {
      GetSlineTPicture(source, r0, work.rowRuns, x0, xe, nullptr);
      OffsetSline(work.rowRuns, int32_t(offset) - int32_t(x0));
      return;
    }
    clearOutput();
    if (r0 == r1) {
      GetShiftedWordsTPicture(source, r0, x0, xe, nullptr, work.outputWords, shift);
      return;
    }
    GetBandWordsTPicture(source, r0, r1, x0, xe, nullptr, work.outputWords);
    if (wordsMode) {
      ShiftBitmapString(work.outputWords, int32_t(bufferWords), shift);
    } else {
      BitmapStringToSline(work.outputWords, work.rowRuns, c0, c0 + (xe - x0));
      OffsetSline(work.rowRuns, shift);
    }
  }

  // Column enlargement on runs: bound x maps to (x - xmin) / g, rounded, and is
  // clipped to the M output columns before the offset is added.
  void enlargeColumns(uint32_t r0, uint32_t r1) {
    int32_t* in = work.inputRuns;
    if (r0 == r1) {
      GetSlineTPicture(source, r0, in, x0, x1, nullptr);
    } else {
      std::memset(work.inputWords, 0, size_t(windowWords + 2) * 4);
      GetBandWordsTPicture(source, r0, r1, x0, x1, nullptr, work.inputWords);
      BitmapStringToSline(work.inputWords, in, c0, c0 + (x1 - x0));
      OffsetSline(in, int32_t(x0 - c0));
    }
    const double a = 1 / g;
    ScaleClipSline(in, work.rowRuns, a, xmin * a, int32_t(outputColumns));
    dropEmptyRuns(work.rowRuns);
    OffsetSline(work.rowRuns, int32_t(offset));
    if (wordsMode) {
      clearOutput();
      SlineToBitmapString(work.outputWords, work.rowRuns, 1);
    }
  }

  void makeRow(uint32_t r0, uint32_t r1) {
    if (g > 1) reduceColumns(r0, r1);
    else if (g < 1) enlargeColumns(r0, r1);
    else copyColumns(r0, r1);
    if (wordsMode) {
      uint32_t* out = work.outputWords;
      out[0] &= kFromColumnMask[offset];
      const uint32_t end = (offset + outputColumns) % 32;
      if (end != 0) out[deliveredWords - 1] &= ~kFromColumnMask[end];
    }
  }

  bool deliver() {
    if (wordsMode) {
      OrBitmapString(words, work.outputWords, int32_t(deliveredWords));
      words = wordsSink(context);
      return words != nullptr;
    }
    CopySline(work.rowRuns, sline);
    sline = slineSink(context);
    return sline != nullptr;
  }
};

// How many of the n output rows over a window of span source rows start
// before the source position p: ceil(p n / span), from one product and one
// quotient rather than a running sum of the row step, whose drift would give
// a source row one output row too many and move every row after it down
// (a factor of 1.5 or 3 repeats rows two and one, or three, times exactly).
uint32_t rowsStartingBefore(double p, uint32_t n, double span) {
  double t = p * n / span;
  const double nearest = std::round(t);
  if (std::fabs(t - nearest) <= 1e-9 * std::max(1.0, nearest)) t = nearest;
  return uint32_t(std::clamp(std::ceil(t), 0.0, double(n)));
}

struct SpanContext {
  rastSpanFunc span;
  int32_t row;
  int32_t* runs;
};

int32_t* scale_span_sink(void* context) {
  auto* c = static_cast<SpanContext*>(context);
  for (const int32_t* p = c->runs; p[0] != -1; p += 2) c->span(p[0], p[1] - 1, c->row);
  ++c->row;
  return c->runs;
}

}  // namespace

int32_t ScaleTPictureWindow(TPicture* source, void* context, int32_t* sline,
                            rastSlineSink slineSink, uint32_t* words, rastWordsSink wordsSink,
                            int32_t /*reserved*/, int32_t offset, int32_t rows, int32_t columns,
                            double ymin, double xmin, double ymax, double xmax) {
  const double pictureRows = source->rows, pictureColumns = source->columns;
  if (!(xmin >= 0 && xmin < xmax && xmax <= pictureColumns && ymin >= 0 && ymin < ymax &&
        ymax <= pictureRows) ||
      rows < 1 || columns < 1 || offset < 0 || int64_t(offset) + columns > INT32_MAX) {
    rastFail(RAST_ERR_BAD_VALUE, kName);
    return 0;
  }
  const double g = (xmax - xmin) / columns;
  const double h = (ymax - ymin) / rows;
  bool wordsMode;
  if (wordsSink == nullptr || offset <= 31) {
    wordsMode = g >= 1 ? wordsSink != nullptr : slineSink == nullptr;
  } else {
    if (slineSink == nullptr) {
      rastFail(RAST_ERR_NOT_IMPLEMENTED, kName);
      return 0;
    }
    wordsMode = false;
  }
  if (wordsMode ? (wordsSink == nullptr || words == nullptr)
                : (slineSink == nullptr || sline == nullptr)) {
    rastFail(RAST_ERR_NULL_ARG, kName);
    return 0;
  }

  WindowScaler s{};
  s.source = source;
  s.context = context;
  s.sline = sline;
  s.slineSink = slineSink;
  s.words = words;
  s.wordsSink = wordsSink;
  s.wordsMode = wordsMode;
  s.offset = uint32_t(offset);
  s.outputColumns = uint32_t(columns);
  s.xmin = xmin;
  s.g = g;
  s.x0 = uint32_t(xmin);
  s.x1 = uint32_t(std::ceil(xmax)) - 1;
  s.c0 = s.x0 % 32;
  s.windowWords = s.x1 / 32 - s.x0 / 32 + 1;
  s.deliveredWords = uint32_t(BitmapStringWords(offset + columns));
  if (!s.allocate()) return 0;

  const auto n = uint32_t(rows);
  uint32_t j = 0;
  if (h <= 1) {
    const auto first = uint32_t(ymin);
    const uint32_t last = uint32_t(std::ceil(ymax)) - 1;
    for (uint32_t r = first; r <= last && j < n; ++r) {
      s.makeRow(r, r);
      const uint32_t end = h < 1 ? rowsStartingBefore(r + 1 - ymin, n, ymax - ymin) : j + 1;
      for (; j < end; ++j)
        if (!s.deliver()) return 0;
    }
  } else {
    const double yLast = std::trunc(ymax) >= pictureRows ? pictureRows - 1 : ymax;
    for (double y = ymin; y <= yLast && j < n; ++j) {
      const auto r0 = uint32_t(y);
      y += h;
      const uint32_t r1 = y >= pictureRows - 1 ? source->rows - 1 : uint32_t(y);
      s.makeRow(r0, r1);
      if (!s.deliver()) return 0;
    }
  }
  // Rounding in the row steps must not cost the caller an output row: the
  // last row made stands in for any the steps fell short of.
  for (; j < n; ++j)
    if (!s.deliver()) return 0;
  return 1;
}

int32_t ScaleTPictureWindowToSpans(TPicture* source, rastSpanFunc span, int32_t firstRow,
                                   int32_t offset, int32_t rows, int32_t columns, double ymin,
                                   double xmin, double ymax, double xmax) {
  if (span == nullptr) {
    rastFail(RAST_ERR_NULL_ARG, "ScaleTPictureWindowToSpans");
    return 0;
  }
  // Room for the runs of a row of M columns and the end pair.
  const size_t values = size_t(columns > 0 ? columns : 0) + 5;
  auto* runs = static_cast<int32_t*>(std::malloc(values * sizeof(int32_t)));
  if (runs == nullptr) return 0;
  runs[0] = runs[1] = -1;
  SpanContext context{span, firstRow, runs};
  const int32_t result = ScaleTPictureWindow(source, &context, runs, scale_span_sink, nullptr,
                                             nullptr, 0, offset, rows, columns, ymin, xmin, ymax,
                                             xmax);
  std::free(runs);
  return result;
}
