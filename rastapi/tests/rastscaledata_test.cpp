// Scaling a picture's content about a base point: the rows of the result
// against a per-pixel model with the base row fixed, for a table of heights
// and row factors, and in place with every allocation failed in turn on a
// page whose tile pools grow, where the caller's picture must survive whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "korvane/tests/picture_helpers.h"
#include "platform/heap.h"
#include "rastapi/rastapi.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

// The model of the scaling: output row Y shows source row
// floor(y0 + (Y - y0) / f), with f = num / den, so the base row y0 is the
// first of the rows it becomes; columns keep their place (factor 1).
BitmapModel scaledRows(const BitmapModel& m, int64_t y0, int64_t num, int64_t den) {
  BitmapModel out(m.rows, m.columns);
  for (uint32_t y = 0; y < m.rows; ++y) {
    // floor((y0 * num + (y - y0) * den) / num), exact in integers.
    const int64_t n = y0 * num + (int64_t(y) - y0) * den;
    const int64_t source = n >= 0 ? n / num : -((-n + num - 1) / num);
    if (source < 0 || source >= int64_t(m.rows)) continue;
    for (uint32_t x = 0; x < m.columns; ++x) out.set(x, y, m.get(x, uint32_t(source)));
  }
  return out;
}

// A band of noise rows first .. first + height - 1, white elsewhere.
BitmapModel band(uint32_t rows, uint32_t columns, uint32_t first, uint32_t height, unsigned seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution noise(0.4);
  BitmapModel m(rows, columns);
  for (uint32_t y = first; y < first + height; ++y)
    for (uint32_t x = 0; x < columns; ++x) m.set(x, y, noise(rng));
  return m;
}

TEST(ScaleImageData, RowFactorsKeepTheBaseRow) {
  ScratchHeap heap;
  struct Factor {
    double value;
    int64_t num, den;
  };
  const Factor factors[] = {{1.5, 3, 2}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {2.5, 5, 2}};
  std::vector<uint32_t> heights;
  for (uint32_t h = 18; h <= 43; ++h) heights.push_back(h);
  heights.push_back(100);
  for (const Factor& f : factors)
    for (uint32_t height : heights)
      for (uint32_t first : {0u, 37u}) {
        // The base at the band's top row and at its middle row.
        for (uint32_t y0 : {first, first + height / 2}) {
          SCOPED_TRACE(testing::Message() << "factor " << f.value << " height " << height
                                          << " first row " << first << " base row " << y0);
          const BitmapModel m = band(300, 40, first, height, height * 131 + first);
          Picture p(pictureFromModel(m));
          const G_POINT base{13, double(y0)};
          Picture scaled(rastScaleImageData(p.get(), &base, f.value, 1, 1));
          ASSERT_NE(scaled.get(), nullptr);
          const BitmapModel got = modelFromPicture(scaled.get());
          ASSERT_EQ(got, scaledRows(m, y0, f.num, f.den));
        }
      }
}

// Whether two pictures hold the same pixels, tile by tile (a marker tile
// equals a stored one of its colour).
bool samePixels(const TPicture* a, const TPicture* b) {
  if (a->rows != b->rows || a->columns != b->columns) return false;
  auto word = [](uint64_t w, uint32_t k) {
    if (tileWordIsWhite(w)) return 0u;
    if (tileWordIsBlack(w)) return ~0u;
    return tileWordTile(w)->row[k];
  };
  const uint64_t* da = tpictureDirectory(a);
  const uint64_t* db = tpictureDirectory(b);
  for (uint32_t i = 0; i < a->tileCount; ++i)
    for (uint32_t k = 0; k < 32; ++k)
      if (word(da[i], k) != word(db[i], k)) return false;
  return true;
}

// In place, each allocation in turn fails: the call gives null and the
// caller's picture is still there, unchanged; or it succeeds with the result
// of a scaling that did not fail.
TEST(ScaleImageData, InPlaceFailureKeepsThePicture) {
  ScratchHeap heap;
  std::mt19937 rng(36);
  BitmapModel page(1024, 1024);
  page.fillRandom(rng, 0.4);
  Picture original(pictureFromModel(page));
  const G_POINT base{300, 410};
  Picture expected(rastScaleImageData(original.get(), &base, 1.5, 0.75, 1));
  ASSERT_NE(expected.get(), nullptr);
  const BitmapModel want = modelFromPicture(expected.get());

  TPicture* p = CopyTPicture(original.get());
  heapFailAt(0);
  TPicture* r = rastScaleImageData(p, &base, 1.5, 0.75, 0);
  const long steps = heapAllocationCount();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(modelFromPicture(r), want);
  FreeTPicture(r);
  ASSERT_GT(steps, 40) << "too few allocations for the pools to grow";
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    TPicture* picture = CopyTPicture(original.get());
    heapFailAt(n);
    TPicture* result = rastScaleImageData(picture, &base, 1.5, 0.75, 0);
    const bool failed = heapFailureSeen();
    heapFailAt(0);
    ASSERT_TRUE(failed);
    if (result) {
      EXPECT_TRUE(samePixels(result, expected.get()));
      FreeTPicture(result);
      continue;
    }
    EXPECT_TRUE(samePixels(picture, original.get()));
    FreeTPicture(picture);
  }
}

}  // namespace
