// Scaling: the worked cases, then agreement with a brute-force reference that
// ORs, for every output pixel, the source pixels mapped onto it (rows by the
// row steps, columns by the column mapping), for whole pictures and for
// windows delivered to run and word sinks at offsets.
#include "korvane/scale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "korvane/bitstring.h"
#include "korvane/rasterror.h"
#include "korvane/tests/picture_helpers.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

struct RowRange {
  uint32_t first, last;  // source rows ORed into one output row
};

// Output columns [lo, hi) that one source pixel reaches.
struct Span {
  int64_t lo, hi;
};

// Reduction of C source pixels to n output pixels, walked byte by byte as a
// reader would do it by hand: the byte ends advance by 8 n / C output pixels,
// added up in single precision; a byte ending at Q with the previous one
// ending at P covers trunc(Q) - trunc(P) output pixels (at least one), the
// last of them trunc(Q) - 1, and its pixel j takes the ((j + 1) k - 1) / 8-th
// of its k pixels. Pixels of bytes past output pixel n, or landing before
// pixel 0, are dropped.
class ColumnReduction {
 public:
  ColumnReduction(uint32_t c, uint32_t n) : land_(c, -1) {
    const float width = float(n), perByte = 8 * (width / float(c));
    float p = 0;
    for (uint32_t byte = 0; 8 * byte < c && p < width; ++byte) {
      const float q = p + perByte;
      const int64_t last = int64_t(q) - 1;
      const int64_t k = std::max<int64_t>(int64_t(q) - int64_t(p), 1);
      for (uint32_t j = 0; j < 8 && 8 * byte + j < c; ++j)
        land_[8 * byte + j] = last - k + 1 + int64_t((j + 1) * k - 1) / 8;
      p = q;
    }
  }
  Span span(uint32_t x) const {
    const int64_t at = land_[x];
    return at < 0 ? Span{0, 0} : Span{at, at + 1};
  }

 private:
  std::vector<int64_t> land_;
};

std::vector<RowRange> pictureRows(uint32_t rows, uint32_t outRows, double rowFactor) {
  std::vector<RowRange> map(outRows, RowRange{1, 0});
  const double step = 1 / rowFactor;
  uint32_t j = 0;
  if (rowFactor >= 1) {
    double acc = 0;
    for (uint32_t k = 0; k < rows; ++k) {
      if (rowFactor == 1) {
        if (j < outRows) map[j++] = {k, k};
        continue;
      }
      for (; acc < 1 && j < outRows; ++j, acc += step) map[j] = {k, k};
      acc -= 1;
    }
  } else {
    for (double y = 0; y < rows && j < outRows; y += step)
      map[j++] = {uint32_t(y), uint32_t(std::min(std::trunc(y + step), double(rows - 1)))};
  }
  return map;
}

BitmapModel referencePicture(const BitmapModel& src, double rowFactor, double columnFactor) {
  const auto outRows = uint32_t(std::trunc(src.rows / (1 / rowFactor) + 1));
  const auto outColumns = uint32_t(std::trunc(src.columns / (1 / columnFactor) + 1));
  BitmapModel out(outRows, outColumns);
  const auto fixed = uint64_t(std::trunc(32768 * columnFactor));
  const auto reduced = uint32_t(std::trunc((src.columns - 1) / (1 / columnFactor))) + 1;
  const ColumnReduction reduction(src.columns, columnFactor < 1 ? reduced : src.columns);
  auto columnSpan = [&](uint32_t x) -> Span {
    if (columnFactor == 1) return {x, x + 1};
    if (columnFactor > 1) return {int64_t(x * fixed >> 15), int64_t((x + 1) * fixed >> 15)};
    return reduction.span(x);
  };
  const auto rows = pictureRows(src.rows, outRows, rowFactor);
  for (uint32_t j = 0; j < outRows; ++j)
    for (uint32_t r = rows[j].first; r <= rows[j].last; ++r)
      for (uint32_t x = 0; x < src.columns; ++x) {
        if (!src.get(x, r)) continue;
        Span s = columnSpan(x);
        for (int64_t q = s.lo; q < s.hi && q < outColumns; ++q) out.set(uint32_t(q), j, 1);
      }
  return out;
}

class ScaleTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
  std::mt19937 rng{77};

  BitmapModel randomModel(uint32_t rows, uint32_t columns, double density = 0.2) {
    BitmapModel m(rows, columns);
    m.fillRandom(rng, density);
    return m;
  }
};

TEST_F(ScaleTest, HalfOfHundredSharesRowsAndPairsColumns) {
  BitmapModel src = randomModel(100, 100);
  Picture p(pictureWithMarkers(src, rng));
  p->columnDPI = 300, p->rowDPI = 200;
  Picture out(ScaleTPicture(p.get(), 0.5, 0.5, 1));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->rows, 51u);
  ASSERT_EQ(out->columns, 51u);
  EXPECT_EQ(out->columnDPI, 300);
  EXPECT_EQ(out->rowDPI, 200);
  BitmapModel got = modelFromPicture(out.get());
  for (uint32_t j = 0; j < 51; ++j)
    for (uint32_t q = 0; q < 51; ++q) {
      uint8_t want = 0;
      for (uint32_t r = 2 * j; j < 50 && r <= std::min(2 * j + 2, 99u); ++r)
        for (uint32_t x = 2 * q; q < 50 && x <= 2 * q + 1; ++x) want |= src.get(x, r);
      ASSERT_EQ(got.get(q, j), want) << q << "," << j;
    }
}

TEST_F(ScaleTest, ThreeAndSevenTimes) {
  BitmapModel src = randomModel(10, 10, 0.5);
  Picture p(pictureFromModel(src));
  Picture out(ScaleTPicture(p.get(), 3, 3, 1));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->rows, 31u);
  ASSERT_EQ(out->columns, 31u);
  BitmapModel got = modelFromPicture(out.get());
  for (uint32_t y = 0; y < 31; ++y)
    for (uint32_t x = 0; x < 31; ++x)
      ASSERT_EQ(got.get(x, y), x < 30 && y < 30 ? src.get(x / 3, y / 3) : 0) << x << "," << y;

  // Seven steps of 1/7 fall just short of 1: the first row fills 8 rows.
  BitmapModel five(5, 5);
  for (uint32_t y = 0; y < 5; ++y) five.set(y, y, 1);
  Picture q(pictureFromModel(five));
  Picture seven(ScaleTPicture(q.get(), 7, 7, 1));
  ASSERT_TRUE(seven);
  ASSERT_EQ(seven->rows, 36u);
  BitmapModel g7 = modelFromPicture(seven.get());
  for (uint32_t y = 0; y < 36; ++y) {
    const uint32_t k = y < 8 ? 0 : (y - 1) / 7;
    for (uint32_t x = 0; x < 36; ++x) ASSERT_EQ(g7.get(x, y), x < 35 && x / 7 == k) << x << "," << y;
  }
}

TEST_F(ScaleTest, SmallStatedCases) {
  // By 1 and 1: a copy one row and one column larger.
  BitmapModel src = randomModel(40, 50);
  Picture p(pictureWithMarkers(src, rng));
  Picture same(ScaleTPicture(p.get(), 1, 1, 1));
  ASSERT_TRUE(same);
  BitmapModel got = modelFromPicture(same.get());
  ASSERT_EQ(got.rows, 41u);
  ASSERT_EQ(got.columns, 51u);
  for (uint32_t y = 0; y < 41; ++y)
    for (uint32_t x = 0; x < 51; ++x) ASSERT_EQ(got.get(x, y), x < 50 && y < 40 ? src.get(x, y) : 0);

  // 101 rows by 0.5 give 51.
  Picture tall(AllocTPicture(101, 8));
  Picture half(ScaleTPicture(tall.get(), 0.5, 1, 1));
  EXPECT_EQ(half->rows, 51u);

  // One pixel at row 2, column 3, halved: rows 0 and 1, column 1.
  BitmapModel dot(10, 10);
  dot.set(3, 2, 1);
  Picture d(pictureFromModel(dot));
  Picture dh(ScaleTPicture(d.get(), 0.5, 0.5, 1));
  BitmapModel want(6, 6);
  want.set(1, 0, 1);
  want.set(1, 1, 1);
  EXPECT_EQ(modelFromPicture(dh.get()), want);

  // Column factor 1/8 on a width that is a multiple of 8: one pixel per byte.
  BitmapModel bytes = randomModel(3, 128, 0.05);
  Picture b(pictureFromModel(bytes));
  Picture b8(ScaleTPicture(b.get(), 1, 0.125, 1));
  BitmapModel g8 = modelFromPicture(b8.get());
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t q = 0; q < 16; ++q) {
      uint8_t any = 0;
      for (uint32_t x = 8 * q; x < 8 * q + 8; ++x) any |= bytes.get(x, y);
      EXPECT_EQ(g8.get(q, y), any);
    }
}

TEST_F(ScaleTest, ColumnReductionByBytes) {
  // At exactly 1 to 16 every source byte lies inside one output pixel's span
  // and lands on the pixel before it: output pixel 0 is the OR of bytes 1 and
  // 2, pixel 1 of bytes 3 and 4, and byte 0 is dropped.
  for (uint32_t x : {0u, 7u, 8u, 15u, 16u, 23u, 24u, 31u, 32u, 247u, 248u, 255u}) {
    BitmapModel src(1, 256);
    src.set(x, 0, 1);
    Picture p(pictureFromModel(src));
    Picture out(ScaleTPicture(p.get(), 1, 1.0 / 16, 1));
    ASSERT_TRUE(out);
    BitmapModel want(2, 17);
    if (x >= 8) want.set((x / 8 - 1) / 2, 0, 1);
    EXPECT_EQ(modelFromPicture(out.get()), want) << x;
  }

  // At 0.1 over 1,000 columns (100 output pixels, 0.8 per byte, added up in
  // single precision) byte i ends at Q = 0.8 (i + 1) and lands on pixel
  // trunc(Q) - 1: byte 0 (Q 0.8) is dropped, bytes 4 and 5 (Q 4.0 and 4.8)
  // share pixel 3, bytes 9 and 10 (Q just above 8 and 8.8) pixel 7, and the
  // last byte (Q just above 100) pixel 99.
  const std::pair<uint32_t, int32_t> lands[] = {
      {0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {9, 7}, {10, 7}, {124, 99}};
  for (auto [byte, pixel] : lands) {
    BitmapModel src(1, 1000);
    src.set(8 * byte + 3, 0, 1);
    Picture p(pictureFromModel(src));
    Picture out(ScaleTPicture(p.get(), 1, 0.1, 1));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->columns, 101u);
    BitmapModel want(2, 101);
    if (pixel >= 0) want.set(uint32_t(pixel), 0, 1);
    EXPECT_EQ(modelFromPicture(out.get()), want) << "byte " << byte;
  }
}

TEST_F(ScaleTest, LinesSurviveReduction) {
  BitmapModel src(300, 300);
  for (uint32_t y = 0; y < 300; ++y) src.set(100, y, 1);
  for (uint32_t x = 0; x < 300; ++x) src.set(x, 151, 1);
  Picture p(pictureFromModel(src));
  for (double f : {0.9, 0.5, 1.0 / 3, 0.3, 0.1, 0.07}) {
    Picture out(ScaleTPicture(p.get(), f, f, 1));
    ASSERT_TRUE(out);
    BitmapModel got = modelFromPicture(out.get());
    const uint32_t lastRow = uint32_t(std::ceil(300 * f)) - 1;
    uint32_t column = 0;
    while (column < got.columns && !got.get(column, 0)) ++column;
    ASSERT_LT(column, got.columns) << f;
    for (uint32_t y = 0; y < lastRow; ++y) EXPECT_EQ(got.get(column, y), 1) << f << " row " << y;
    uint32_t blackRows = 0;
    for (uint32_t y = 0; y < got.rows; ++y) blackRows += got.get(0, y);
    EXPECT_GE(blackRows, 1u) << f;
    EXPECT_LE(blackRows, 2u) << f;
  }
}

TEST_F(ScaleTest, PictureAgreesWithReference) {
  const double factors[] = {1, 0.5, 0.25, 0.3, 0.75, 0.12, 0.05, 1.5, 2, 3, 2.7, 4.25, 0.999, 1.001};
  for (int iter = 0; iter < 60; ++iter) {
    const double fr = factors[rng() % std::size(factors)];
    const double fc = factors[rng() % std::size(factors)];
    const uint32_t rows = 1 + rng() % 90, columns = 1 + rng() % 150;
    BitmapModel src = randomModel(rows, columns, 0.1);
    Picture p(pictureWithMarkers(src, rng));
    Picture out(ScaleTPicture(p.get(), fr, fc, 1));
    ASSERT_TRUE(out);
    ASSERT_EQ(modelFromPicture(out.get()), referencePicture(src, fr, fc))
        << rows << "x" << columns << " by " << fr << ", " << fc;
    EXPECT_EQ(modelFromPicture(p.get()), src);
  }
}

TEST_F(ScaleTest, RowsWiderThanTheOldTables) {
  // Column reduction beyond 131,056 pixels and an enlargement whose run bounds
  // times the fixed-point factor pass 2^32.
  BitmapModel src = randomModel(2, 140000, 0.01);
  for (uint32_t x = 139990; x < 140000; ++x) src.set(x, 1, 1);
  Picture p(pictureWithMarkers(src, rng));
  Picture half(ScaleTPicture(p.get(), 1, 0.5, 1));
  ASSERT_TRUE(half);
  EXPECT_EQ(modelFromPicture(half.get()), referencePicture(src, 1, 0.5));
  Picture triple(ScaleTPicture(p.get(), 1, 3, 1));
  ASSERT_TRUE(triple);
  ASSERT_EQ(triple->columns, 420001u);
  EXPECT_EQ(modelFromPicture(triple.get()), referencePicture(src, 1, 3));
}

TEST_F(ScaleTest, BadFactorsAreRefused) {
  Picture p(AllocTPicture(10, 10));
  for (auto [fr, fc] : {std::pair{0.0, 1.0}, {1.0, -2.0}, {NAN, 1.0}, {1.0, INFINITY}, {1.0, 200000.0}}) {
    rastLastError = 0;
    EXPECT_EQ(ScaleTPicture(p.get(), fr, fc, 1), nullptr);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  }
  rastLastError = 0;
  EXPECT_EQ(ScaleTPicture(p.get(), 1e9, 1, 1), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
}

TEST_F(ScaleTest, KeepAndOutOfMemory) {
  BitmapModel src = randomModel(200, 200, 0.3);
  for (double f : {0.5, 1.0, 2.5})
    for (int32_t keep : {0, 1}) {
      rastLastError = 0;
      heapFailAt(0);
      TPicture* probe = pictureFromModel(src);
      heapFailAt(0);
      TPicture* out = ScaleTPicture(probe, f, f, 1);
      const long steps = heapAllocationCount();
      FreeTPicture(out);
      FreeTPicture(probe);
      for (long n = 1; n <= steps; ++n) {
        TPicture* p = pictureFromModel(src);
        rastLastError = 0;
        heapFailAt(n);
        TPicture* r = ScaleTPicture(p, f, f, keep);
        heapFailAt(0);
        if (r != nullptr) {
          // The failure hit nothing the scaling needed (a block freed unused).
          FreeTPicture(r);
          if (keep != 0) FreeTPicture(p);
          continue;
        }
        EXPECT_TRUE(rastLastError == RAST_ERR_NOMEM || (keep == 0 && rastLastError == RAST_ERR_FAILED))
            << rastLastError;
        EXPECT_EQ(modelFromPicture(p), src);
        FreeTPicture(p);
      }
    }
  // A failed store with keep 0 reports 19; the source survives.
  Picture p(pictureFromModel(src));
  rastLastError = 0;
  bool sawFailed = false;
  for (long n = 1; n < 40 && !sawFailed; ++n) {
    heapFailAt(n);
    TPicture* r = ScaleTPicture(p.get(), 2, 2, 0);
    heapFailAt(0);
    if (r) {
      p.release();
      p.reset(r);
      break;
    }
    sawFailed = rastLastError == RAST_ERR_FAILED;
  }
  EXPECT_TRUE(sawFailed);
}

// ---------------------------------------------------------------- windows

struct Window {
  double ymin, xmin, ymax, xmax;
};

// Brute-force window scaling: output rows as pixel rows of M columns.
std::vector<std::vector<uint8_t>> referenceWindow(const BitmapModel& src, Window w, int32_t n,
                                                  int32_t m, bool runDelivery) {
  const double g = (w.xmax - w.xmin) / m, h = (w.ymax - w.ymin) / n;
  const auto x0 = uint32_t(w.xmin), x1 = uint32_t(std::ceil(w.xmax)) - 1;
  const uint32_t rowsR = src.rows, columnsC = src.columns;
  // Rows.
  std::vector<RowRange> rows;
  if (h == 1) {
    const auto first = uint32_t(w.ymin), last = uint32_t(std::ceil(w.ymax)) - 1;
    for (uint32_t r = first; r <= last && rows.size() < size_t(n); ++r) rows.push_back({r, r});
  } else if (h < 1) {
    // Output row j shows source row floor(ymin + j h), exactly: a position a
    // rounding step short of a whole row is that row (a factor of 3 repeats
    // every row three times).
    const uint32_t last = uint32_t(std::ceil(w.ymax)) - 1;
    for (int32_t j = 0; j < n; ++j) {
      double y = w.ymin + double(j) * (w.ymax - w.ymin) / double(n);
      const double whole = std::round(y);
      if (std::fabs(y - whole) < 1e-9 * std::max(1.0, whole)) y = whole;
      const uint32_t r = std::min(uint32_t(y), last);
      rows.push_back({r, r});
    }
  } else {
    const double yLast = std::trunc(w.ymax) >= rowsR ? rowsR - 1 : w.ymax;
    for (double y = w.ymin; y <= yLast && rows.size() < size_t(n);) {
      const auto r0 = uint32_t(y);
      y += h;
      rows.push_back({r0, y >= rowsR - 1 ? rowsR - 1 : uint32_t(y)});
    }
  }
  while (rows.size() < size_t(n)) rows.push_back(rows.back());
  // Columns.
  int64_t limit = m;
  const auto reduced = g > 1 ? uint32_t(std::trunc((columnsC - 1) / g)) + 1 : columnsC;
  const ColumnReduction reduction(columnsC, reduced);
  if (g > 1 && runDelivery)
    limit = int64_t(std::clamp<double>(std::trunc((x1 - x0 + 1) / g), 1, m));
  const double a = 1 / g;
  auto columnSpan = [&](uint32_t x) -> Span {
    if (g > 1) return reduction.span(x - x0);
    if (g == 1) return {x - x0, x - x0 + 1};
    const double s = x * a - w.xmin * a, e = (x + 1) * a - w.xmin * a;
    if (e <= 0) return {0, 0};
    return {s <= 0 ? 0 : int64_t(std::floor(s + 0.5)), int64_t(std::floor(e + 0.5))};
  };
  std::vector<std::vector<uint8_t>> out(size_t(n), std::vector<uint8_t>(size_t(m), 0));
  for (size_t j = 0; j < out.size(); ++j)
    for (uint32_t r = rows[j].first; r <= rows[j].last; ++r)
      for (uint32_t x = x0; x <= x1; ++x) {
        if (!src.get(x, r)) continue;
        Span s = columnSpan(x);
        for (int64_t q = std::max<int64_t>(s.lo, 0); q < s.hi && q < limit; ++q) out[j][size_t(q)] = 1;
      }
  return out;
}

// Sinks that record every delivered row. Word rows are delivered into a
// buffer prefilled with a pattern, so that bits outside the output columns can
// be seen to stay as they were.
struct Recorder {
  int32_t offset = 0, columns = 0;
  uint32_t bufferWords = 0;
  uint32_t pattern = 0;
  int stopAt = 0;  // return null on this call (1-based), 0 never
  std::vector<std::vector<int32_t>> runRows;
  std::vector<std::vector<uint32_t>> wordRows;
  std::vector<int32_t> runs;
  std::vector<uint32_t> words;

  std::vector<uint32_t> prefill;  // the pattern with the output bits clear

  void prepare(int32_t u, int32_t m) {
    offset = u, columns = m;
    runs.assign(size_t(u) + size_t(m) + 8, 4242);
    bufferWords = uint32_t(BitmapStringWords(u + m)) + 1;
    prefill.assign(bufferWords, pattern);
    auto* bytes = reinterpret_cast<uint8_t*>(prefill.data());
    for (int32_t k = u; k < u + m; ++k) bytes[k / 8] &= uint8_t(~(0x80 >> (k % 8)));
    words = prefill;
  }
  static int32_t* runSink(void* c) {
    auto* r = static_cast<Recorder*>(c);
    size_t k = 0;
    while (r->runs[k] != -1) k += 2;
    r->runRows.emplace_back(r->runs.begin(), r->runs.begin() + long(k));
    if (int(r->runRows.size()) == r->stopAt) return nullptr;
    r->runs.assign(r->runs.size(), 4242);
    return r->runs.data();
  }
  static uint32_t* wordSink(void* c) {
    auto* r = static_cast<Recorder*>(c);
    r->wordRows.push_back(r->words);
    if (int(r->wordRows.size()) == r->stopAt) return nullptr;
    r->words = r->prefill;
    return r->words.data();
  }
};

std::vector<uint8_t> rowFromRuns(const std::vector<int32_t>& runs, int32_t u, int32_t m) {
  std::vector<uint8_t> px(size_t(m), 0);
  int32_t previousEnd = -1;
  for (size_t i = 0; i < runs.size(); i += 2) {
    EXPECT_GT(runs[i + 1], runs[i]);
    EXPECT_GT(runs[i], previousEnd) << "runs must be separated";
    EXPECT_GE(runs[i], u);
    EXPECT_LE(runs[i + 1], u + m);
    previousEnd = runs[i + 1];
    for (int32_t x = std::max(runs[i], u); x < runs[i + 1] && x < u + m; ++x) px[size_t(x - u)] = 1;
  }
  return px;
}

// Reads a word row: output pixel q at bit u + q; every other bit must be as
// it was prefilled.
std::vector<uint8_t> rowFromWords(const std::vector<uint32_t>& words,
                                  const std::vector<uint32_t>& before, int32_t u, int32_t m) {
  std::vector<uint8_t> px(size_t(m), 0);
  auto bit = [](const std::vector<uint32_t>& w, size_t k) {
    return uint8_t((reinterpret_cast<const uint8_t*>(w.data())[k / 8] >> (7 - k % 8)) & 1);
  };
  for (size_t k = 0; k < words.size() * 32; ++k) {
    if (k >= size_t(u) && k < size_t(u + m)) px[k - size_t(u)] = bit(words, k);
    else EXPECT_EQ(bit(words, k), bit(before, k)) << "bit " << k << " outside the output changed";
  }
  return px;
}

struct WindowRun {
  int32_t result;
  std::vector<std::vector<uint8_t>> rows;
};

WindowRun runWindow(TPicture* p, Window w, int32_t n, int32_t m, int32_t u, bool words,
                    uint32_t pattern, int stopAt = 0) {
  Recorder rec;
  rec.pattern = pattern;
  rec.stopAt = stopAt;
  rec.prepare(u, m);
  WindowRun out;
  out.result = ScaleTPictureWindow(p, &rec, words ? nullptr : rec.runs.data(),
                                   words ? nullptr : Recorder::runSink,
                                   words ? rec.words.data() : nullptr,
                                   words ? Recorder::wordSink : nullptr, 0, u, n, m, w.ymin, w.xmin,
                                   w.ymax, w.xmax);
  for (auto& r : rec.runRows) out.rows.push_back(rowFromRuns(r, u, m));
  for (auto& r : rec.wordRows) out.rows.push_back(rowFromWords(r, rec.prefill, u, m));
  return out;
}

TEST_F(ScaleTest, WindowWorkedCases) {
  BitmapModel src = randomModel(200, 200, 0.05);
  Picture p(pictureWithMarkers(src, rng));
  // To 100 x 100: rows 2j to 2j + 2 (the last 198 and 199), columns paired.
  for (bool words : {false, true}) {
    WindowRun r = runWindow(p.get(), {0, 0, 200, 200}, 100, 100, 0, words, 0);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.rows.size(), 100u);
    for (uint32_t j = 0; j < 100; ++j)
      for (uint32_t q = 0; q < 100; ++q) {
        uint8_t want = 0;
        for (uint32_t y = 2 * j; y <= std::min(2 * j + 2, 199u); ++y)
          want |= src.get(2 * q, y) | src.get(2 * q + 1, y);
        ASSERT_EQ(r.rows[j][q], want) << q << "," << j << " words " << words;
      }
  }
  // To 600 x 600: every pixel three times each way.
  for (bool words : {false, true}) {
    WindowRun r = runWindow(p.get(), {0, 0, 200, 200}, 600, 600, 0, words, 0);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.rows.size(), 600u);
    for (uint32_t j = 0; j < 600; ++j)
      for (uint32_t q = 0; q < 600; ++q) ASSERT_EQ(r.rows[j][q], src.get(q / 3, j / 3));
  }
}

TEST_F(ScaleTest, WindowAgreesWithReference) {
  for (int iter = 0; iter < 400; ++iter) {
    const uint32_t rows = 1 + rng() % 120, columns = 1 + rng() % 200;
    BitmapModel src = randomModel(rows, columns, 0.15);
    Picture p(pictureWithMarkers(src, rng));
    auto coordinate = [&](uint32_t size, bool fractional) {
      double v = double(rng() % (size + 1));
      if (fractional) v += (rng() % 8) / 8.0;
      return std::min(v, double(size));
    };
    Window w;
    do {
      w.xmin = coordinate(columns, rng() % 2), w.xmax = coordinate(columns, rng() % 2);
    } while (!(w.xmin < w.xmax));
    do {
      w.ymin = coordinate(rows, rng() % 2), w.ymax = coordinate(rows, rng() % 2);
    } while (!(w.ymin < w.ymax));
    if (iter % 5 == 0) w = {0, 0, double(rows), double(columns)};
    // Output sizes that reduce, keep and enlarge in each direction.
    auto outSize = [&](double extent) {
      switch (rng() % 4) {
        case 0: return std::max<int32_t>(1, int32_t(extent / (2 + rng() % 9)));
        case 1: return std::max<int32_t>(1, int32_t(std::ceil(extent)));
        case 2: return int32_t(std::ceil(extent * (1.5 + rng() % 4)));
        default: return int32_t(1 + rng() % 150);
      }
    };
    int32_t n = outSize(w.ymax - w.ymin), m = outSize(w.xmax - w.xmin);
    if (iter % 7 == 0) m = int32_t(w.xmax - w.xmin), w.xmax = w.xmin + m;  // column step 1
    if (m < 1) continue;
    const bool words = rng() % 2;
    const int32_t u = words ? int32_t(rng() % 32) : int32_t(rng() % 3 == 0 ? 0 : rng() % 300);
    WindowRun r = runWindow(p.get(), w, n, m, u, words, words ? uint32_t(rng()) : 0);
    ASSERT_EQ(r.result, 1);
    auto want = referenceWindow(src, w, n, m, !words);
    ASSERT_EQ(r.rows.size(), want.size());
    for (size_t j = 0; j < want.size(); ++j)
      ASSERT_EQ(r.rows[j], want[j]) << "row " << j << " of " << rows << "x" << columns << " window ("
                                    << w.ymin << "," << w.xmin << ")-(" << w.ymax << "," << w.xmax
                                    << ") to " << n << "x" << m << " offset " << u << " words "
                                    << words;
  }
}

TEST_F(ScaleTest, WindowDeliveryRules) {
  BitmapModel src = randomModel(64, 64, 0.3);
  Picture p(pictureWithMarkers(src, rng));
  Recorder rec;
  rec.prepare(32, 20);
  // A words sink with offset 32 and no sline sink: code 10, no sink called.
  rastLastError = 0;
  EXPECT_EQ(ScaleTPictureWindow(p.get(), &rec, nullptr, nullptr, rec.words.data(),
                                Recorder::wordSink, 0, 32, 10, 20, 0, 0, 64, 64),
            0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_IMPLEMENTED);
  EXPECT_TRUE(rec.wordRows.empty());
  // With a sline sink as well, rows go out as runs.
  EXPECT_EQ(ScaleTPictureWindow(p.get(), &rec, rec.runs.data(), Recorder::runSink,
                                rec.words.data(), Recorder::wordSink, 0, 32, 10, 20, 0, 0, 64, 64),
            1);
  EXPECT_EQ(rec.runRows.size(), 10u);
  EXPECT_TRUE(rec.wordRows.empty());

  // Words are ORed into the buffer: black already there stays black.
  Recorder ones;
  ones.pattern = ~0u;
  ones.prepare(7, 40);
  ones.words.assign(ones.bufferWords, ~0u);
  ones.stopAt = 1;
  ScaleTPictureWindow(p.get(), &ones, nullptr, nullptr, ones.words.data(), Recorder::wordSink, 0, 7,
                      10, 40, 0, 0, 64, 64);
  ASSERT_EQ(ones.wordRows.size(), 1u);
  EXPECT_EQ(ones.wordRows[0], std::vector<uint32_t>(ones.bufferWords, ~0u));

  // A sink that stops on its third call: result 0, no code, three rows.
  for (bool words : {false, true}) {
    rastLastError = 0;
    WindowRun r = runWindow(p.get(), {0, 0, 64, 64}, 30, 30, 3, words, 0, 3);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(rastLastError, 0);
    EXPECT_EQ(r.rows.size(), 3u);
  }

  // An all-white window still delivers every row.
  Picture white(AllocTPicture(50, 50));
  for (bool words : {false, true}) {
    WindowRun r = runWindow(white.get(), {1.5, 2.5, 40, 45}, 17, 13, 5, words, 0x5A5A5A5Au);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.rows.size(), 17u);
  }

  // A row step of exactly 1 with a fractional ymin delivers exactly N rows.
  WindowRun one = runWindow(p.get(), {0.5, 0, 10.5, 64}, 10, 64, 0, false, 0);
  EXPECT_EQ(one.result, 1);
  EXPECT_EQ(one.rows.size(), 10u);

  // A row step just above 1 whose accumulated steps overshoot the last row
  // still delivers every output row.
  Picture rows52(AllocTPicture(52, 64));
  WindowRun overshoot = runWindow(rows52.get(), {1 - 1e-12, 0, 52, 64}, 51, 64, 0, false, 0);
  EXPECT_EQ(overshoot.result, 1);
  EXPECT_EQ(overshoot.rows.size(), 51u);

  // Windows outside the picture and empty outputs are refused.
  for (Window w : {Window{0, 0, 65, 64}, Window{0, -1, 64, 64}, Window{5, 0, 5, 64}}) {
    rastLastError = 0;
    EXPECT_EQ(runWindow(p.get(), w, 10, 10, 0, false, 0).result, 0);
    EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
  }
  rastLastError = 0;
  EXPECT_EQ(runWindow(p.get(), {0, 0, 64, 64}, 0, 10, 0, false, 0).result, 0);
  EXPECT_EQ(rastLastError, RAST_ERR_BAD_VALUE);
}

TEST_F(ScaleTest, WindowOutOfMemory) {
  BitmapModel src = randomModel(100, 100, 0.3);
  Picture p(pictureWithMarkers(src, rng));
  for (double xmax : {100.0, 30.0, 10.0})
    for (long n = 1; n <= 6; ++n) {
      rastLastError = 0;
      heapFailAt(n);
      WindowRun r = runWindow(p.get(), {0, 0, 100, xmax}, 20, 20, 0, false, 0);
      heapFailAt(0);
      if (r.result == 1) continue;
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
      EXPECT_TRUE(r.rows.empty());
    }
}

std::vector<std::array<int32_t, 3>> spans;
void recordSpan(int32_t first, int32_t last, int32_t row) { spans.push_back({first, last, row}); }

TEST_F(ScaleTest, SpansFollowTheRuns) {
  BitmapModel src = randomModel(80, 90, 0.2);
  Picture p(pictureWithMarkers(src, rng));
  for (int32_t m : {1, 2, 7, 45, 90, 91, 250}) {
    Window w{3, 1.25, 77, 90};
    const int32_t n = 23, u = 11;
    spans.clear();
    ASSERT_EQ(ScaleTPictureWindowToSpans(p.get(), recordSpan, 40, u, n, m, w.ymin, w.xmin, w.ymax,
                                         w.xmax),
              1);
    auto want = referenceWindow(src, w, n, m, true);
    std::vector<std::vector<uint8_t>> got(size_t(n), std::vector<uint8_t>(size_t(m), 0));
    for (auto [first, last, row] : spans) {
      ASSERT_GE(row, 40);
      ASSERT_LT(row, 40 + n);
      ASSERT_GE(first, u);
      ASSERT_LE(first, last);
      ASSERT_LT(last, u + m);
      for (int32_t x = first; x <= last; ++x) got[size_t(row - 40)][size_t(x - u)] = 1;
    }
    EXPECT_EQ(got, want) << m;
  }
  rastLastError = 0;
  EXPECT_EQ(ScaleTPictureWindowToSpans(p.get(), nullptr, 0, 0, 5, 5, 0, 0, 80, 90), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_NULL_ARG);
}

}  // namespace
