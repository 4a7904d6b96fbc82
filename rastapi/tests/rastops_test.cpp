// The image API's combining, transform and display calls: results against the
// pixel model, the fixed point of the data transforms, the copy and consume
// rules, and what a failing back end leaves to the caller.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "korvane/mirror.h"
#include "rastapi/rastapi.h"
#include "korvane/rotate.h"
#include "korvane/tests/picture_helpers.h"
#include "rastapi/tests/rastapi_support.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "korvane/tests/geometry_helpers.h"

using namespace testsupport;

namespace {

constexpr double kPi = std::numbers::pi;

BitmapModel randomModel(uint32_t rows, uint32_t columns, unsigned seed) {
  std::mt19937 rng(seed);
  BitmapModel m(rows, columns);
  m.fillRandom(rng);
  return m;
}

// The model's pixels moved by f, dropped where they leave the picture.
template <class F>
BitmapModel mapped(const BitmapModel& m, F f) {
  BitmapModel out(m.rows, m.columns);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      if (!m.get(x, y)) continue;
      auto [nx, ny] = f(int64_t(x), int64_t(y));
      if (nx >= 0 && ny >= 0 && nx < int64_t(m.columns) && ny < int64_t(m.rows))
        out.set(uint32_t(nx), uint32_t(ny), 1);
    }
  return out;
}

template <class F>
BitmapModel combined(const BitmapModel& a, const BitmapModel& b, F op) {
  BitmapModel out(a.rows, a.columns);
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x) out.set(x, y, op(a.get(x, y), b.get(x, y)));
  return out;
}

class RastOps : public ::testing::Test {
 protected:
  void SetUp() override { rastLastError = RAST_OK; }
  void TearDown() override { heapFailAt(0); }
  ScratchHeap heap;
};

TEST_F(RastOps, CombiningAgainstTheModel) {
  const BitmapModel ma = randomModel(70, 90, 1), mb = randomModel(70, 90, 2);
  typedef int32_t (*Combine)(rastImage, rastImage, int32_t);
  const std::pair<Combine, BitmapModel> cases[] = {
      {rastAndImage, combined(ma, mb, [](int a, int b) { return a & b; })},
      {rastOrImage, combined(ma, mb, [](int a, int b) { return a | b; })},
      {rastXorImage, combined(ma, mb, [](int a, int b) { return a ^ b; })},
      {rastAndNotImage, combined(ma, mb, [](int a, int b) { return a & !b; })},
  };
  for (const auto& [op, result] : cases)
    for (int32_t consume : {0, 1}) {
      Picture a(pictureFromModel(ma)), b(pictureFromModel(mb));
      EXPECT_EQ(op(a.get(), b.get(), consume), 1);
      EXPECT_EQ(modelFromPicture(a.get()), result);
      EXPECT_EQ(modelFromPicture(b.get()), consume ? BitmapModel(70, 90) : mb);
    }

  Picture a(pictureFromModel(ma)), b(pictureFromModel(mb)), d(pictureFromModel(mb));
  EXPECT_EQ(rastImageAndImage(d.get(), a.get(), b.get()), 1);
  EXPECT_EQ(modelFromPicture(d.get()), cases[0].second);
  EXPECT_EQ(rastNotImage(a.get()), 1);
  EXPECT_EQ(modelFromPicture(a.get()), combined(ma, ma, [](int v, int) { return !v; }));
}

TEST_F(RastOps, FailedInversionIsCode19AndKeepsThePicture) {
  // A journaling inversion copies the stored tiles it changes; fail each allocation.
  const BitmapModel m = randomModel(300, 300, 3);
  auto journaling = [&] {
    Picture p(pictureFromModel(m));
    EXPECT_EQ(rastUndoProtectImage(p.get()), 1);
    return p;
  };
  long count;
  {
    Picture p = journaling();
    heapFailAt(0);
    ASSERT_EQ(rastNotImage(p.get()), 1);
    count = heapAllocationCount();
  }
  ASSERT_GT(count, 0);
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    Picture p = journaling();
    rastLastError = RAST_OK;
    heapFailAt(n);
    EXPECT_EQ(rastNotImage(p.get()), 0);
    heapFailAt(0);
    EXPECT_EQ(rastLastError, RAST_ERR_FAILED);
    EXPECT_EQ(modelFromPicture(p.get()), m);
  }
}

TEST_F(RastOps, TranslateData) {
  const BitmapModel m = randomModel(100, 100, 4);
  Picture p(pictureFromModel(m));
  p->rowDPI = 300;
  TPicture* moved = rastTranslateImageData(p.get(), 5.7, -3.2, 1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(modelFromPicture(moved), mapped(m, [](int64_t x, int64_t y) { return std::pair{x + 5, y - 3}; }));
  EXPECT_EQ(modelFromPicture(p.get()), m);
  rastFreeImage(moved);

  // By the whole width the back end moves everything out; beyond it nothing is tried.
  EXPECT_EQ(rastTranslateImageData(p.get(), 100, 0, 0), p.get());
  EXPECT_EQ(rastImageIsAllWhite(p.get()), 1);
  Picture q(pictureFromModel(m));
  q->rowDPI = 300;
  TPicture* blank = rastTranslateImageData(q.get(), 100.5, 0, 1);
  ASSERT_NE(blank, nullptr);
  EXPECT_NE(blank, q.get());
  EXPECT_EQ(rastImageIsAllWhite(blank), 1);
  EXPECT_EQ(blank->rows, 100u);
  EXPECT_EQ(blank->rowDPI, 300.f);
  rastFreeImage(blank);
  EXPECT_EQ(modelFromPicture(q.get()), m);
  EXPECT_EQ(rastTranslateImageData(q.get(), 0, -101, 0), q.get());
  EXPECT_EQ(rastImageIsAllWhite(q.get()), 1);

  // A copy that cannot be made is code 19.
  Picture r(pictureFromModel(m));
  heapFailAt(1);
  EXPECT_EQ(rastTranslateImageData(r.get(), 3, 3, 1), nullptr);
  heapFailAt(0);
  EXPECT_EQ(rastLastError, RAST_ERR_FAILED);
  EXPECT_EQ(modelFromPicture(r.get()), m);
}

TEST_F(RastOps, ScaleWindowAndData) {
  const BitmapModel m = randomModel(80, 100, 5);
  Picture p(pictureFromModel(m));
  p->columnDPI = 200;
  p->rowDPI = 400;
  const G_EXTENTS whole{0, 0, 100, 80};
  TPicture* same = rastScaleImageWindow(p.get(), 100, 80, &whole);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(modelFromPicture(same), m);
  EXPECT_EQ(same->columnDPI, 200.f);
  EXPECT_EQ(same->rowDPI, 400.f);
  rastFreeImage(same);
  TPicture* wide = rastScaleImageWindow(p.get(), 200, 100, &whole);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->rows, 100u);
  EXPECT_EQ(wide->columns, 200u);
  rastFreeImage(wide);

  // Factor 1 about any base changes nothing; factor 2 keeps the base pixel in place.
  const G_POINT anywhere{37.5, 41.2};
  TPicture* one = rastScaleImageData(p.get(), &anywhere, 1, 1, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(modelFromPicture(one), m);
  rastFreeImage(one);

  BitmapModel dot(80, 100);
  dot.set(40, 30, 1);
  dot.set(43, 31, 1);
  Picture d(pictureFromModel(dot));
  const G_POINT base{40, 30};
  TPicture* twice = rastScaleImageData(d.release(), &base, 2, 2, 0);
  ASSERT_NE(twice, nullptr);
  BitmapModel expect(80, 100);
  for (uint32_t y : {30u, 31u})
    for (uint32_t x : {40u, 41u}) expect.set(x, y, 1);
  for (uint32_t y : {32u, 33u})
    for (uint32_t x : {46u, 47u}) expect.set(x, y, 1);
  EXPECT_EQ(modelFromPicture(twice), expect);

  // Content scaled wholly off the picture gives a blank picture, not null.
  const G_POINT far{-500, -500};
  TPicture* gone = rastScaleImageData(twice, &far, 0.5, 0.5, 1);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(rastImageIsAllWhite(gone), 1);
  EXPECT_EQ(gone->rows, 80u);
  rastFreeImage(gone);
  rastFreeImage(twice);

  // In place, content whose visible strip is narrower or lower than one
  // output pixel: the crop has taken the picture, and a blank one of its
  // size comes back. The content (the tile of columns 32 to 63, rows 0 to
  // 31) halved about (167, 10) covers columns 99.5 to 115.5; about (40, 159)
  // rows 79.5 to 95.5.
  for (G_POINT strip : {G_POINT{167, 10}, G_POINT{40, 159}}) {
    Picture c(pictureFromModel(dot));
    rastLastError = RAST_OK;
    TPicture* blank = rastScaleImageData(c.release(), &strip, 0.5, 0.5, 0);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(modelFromPicture(blank), BitmapModel(80, 100));
    EXPECT_EQ(rastLastError, RAST_OK);
    rastFreeImage(blank);
  }
}

TEST_F(RastOps, RotateGivesTheTightPictureAndItsOrigin) {
  Picture p(AllocTPicture(100, 200));
  G_POINT origin{-1, -1};
  TPicture* r = rastRotateImage(p.get(), -0.5, &origin, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rows, 183u);
  EXPECT_EQ(r->columns, 223u);
  EXPECT_EQ(origin.x, 47);
  EXPECT_EQ(origin.y, 0);
  rastFreeImage(r);

  const BitmapModel m = randomModel(100, 200, 6);
  Picture q(pictureFromModel(m));
  r = rastRotateImage(q.get(), 0, &origin, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(modelFromPicture(r), m);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  rastFreeImage(r);

  // An angle too small to move a pixel still gives the copy a picture of its own.
  r = rastRotateImage(q.get(), 1e-9, nullptr, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, q.get());
  EXPECT_EQ(modelFromPicture(r), m);
  rastFreeImage(r);
  EXPECT_EQ(modelFromPicture(q.get()), m);

  // A quarter turn counter-clockwise: (x, y) -> (y, W - 1 - x).
  BitmapModel small = randomModel(40, 64, 7);
  Picture s(pictureFromModel(small));
  r = rastRotateImage(s.release(), kPi / 2, &origin, 0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->rows, 64u);
  ASSERT_EQ(r->columns, 40u);
  BitmapModel turned(64, 40);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 64; ++x) turned.set(y, 63 - x, small.get(x, y));
  EXPECT_EQ(modelFromPicture(r), turned);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 63);
  rastFreeImage(r);
}

TEST_F(RastOps, InPlaceRotationKeepsThePictureWhenTheTurnFails) {
  const BitmapModel m = randomModel(90, 110, 8);
  const double angle = -0.4;
  // Allocations the turn itself makes; failing any of them must leave the picture.
  long count;
  {
    Picture c(pictureFromModel(m));
    heapFailAt(0);
    TPicture* r = RotateTPicture(c.get(), angle, 1);
    count = heapAllocationCount();
    ASSERT_NE(r, nullptr);
    FreeTPicture(r);
  }
  ASSERT_GT(count, 0);
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    Picture p(pictureFromModel(m));
    heapFailAt(n);
    rastLastError = RAST_OK;
    EXPECT_EQ(rastRotateImage(p.get(), -angle, nullptr, 0), nullptr);
    heapFailAt(0);
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
    EXPECT_EQ(modelFromPicture(p.get()), m);
  }
}

TEST_F(RastOps, DataTransformsKeepTheirPivot) {
  const BitmapModel m = randomModel(96, 128, 9);
  const G_POINT pivots[] = {{50.6, 40.2}, {0, 0}, {127, 95}, {70, 33}};
  for (const G_POINT& pv : pivots) {
    SCOPED_TRACE(pv.x);
    const int64_t px = int64_t(pv.x), py = int64_t(pv.y);
    Picture p(pictureFromModel(m));
    // By 0: unchanged.
    TPicture* r = rastRotateImageData(p.get(), &pv, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(modelFromPicture(r), m);
    rastFreeImage(r);
    // A quarter turn counter-clockwise about the pivot.
    r = rastRotateImageData(p.get(), &pv, kPi / 2, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rows, 96u);
    EXPECT_EQ(r->columns, 128u);
    EXPECT_EQ(modelFromPicture(r), mapped(m, [&](int64_t x, int64_t y) {
                return std::pair{px + (y - py), py - (x - px)};
              }));
    rastFreeImage(r);
    // A half turn.
    r = rastRotateImageData(p.get(), &pv, kPi, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(modelFromPicture(r), mapped(m, [&](int64_t x, int64_t y) {
                return std::pair{2 * px - x, 2 * py - y};
              }));
    rastFreeImage(r);
    // Mirror about the horizontal and the vertical line through the point.
    r = rastMirrorImageData(p.get(), &pv, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(modelFromPicture(r), mapped(m, [&](int64_t x, int64_t y) {
                return std::pair{x, 2 * py - y};
              }));
    rastFreeImage(r);
    r = rastMirrorImageData(p.get(), &pv, kPi / 2, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(modelFromPicture(r), mapped(m, [&](int64_t x, int64_t y) {
                return std::pair{2 * px - x, y};
              }));
    rastFreeImage(r);
    EXPECT_EQ(modelFromPicture(p.get()), m);

    // Any angle: a lone pixel at the pivot stays there.
    BitmapModel dot(96, 128);
    dot.set(uint32_t(px), uint32_t(py), 1);
    Picture d(pictureFromModel(dot));
    for (double a : {0.3, 1.1, 2.5, -0.7}) {
      r = rastRotateImageData(d.get(), &pv, a, 1);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(modelFromPicture(r).get(uint32_t(px), uint32_t(py)), 1) << a;
      rastFreeImage(r);
      r = rastMirrorImageData(d.get(), &pv, a, 1);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(modelFromPicture(r).get(uint32_t(px), uint32_t(py)), 1) << a;
      rastFreeImage(r);
    }
  }
}

TEST_F(RastOps, Mirrors) {
  const BitmapModel m = randomModel(64, 96, 10);
  Picture p(pictureFromModel(m));
  TPicture* h = rastHorizontalMirrorImage(p.get(), nullptr, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h, p.get());
  EXPECT_EQ(modelFromPicture(h), mapped(m, [](int64_t x, int64_t y) { return std::pair{x, 63 - y}; }));
  rastFreeImage(h);
  EXPECT_EQ(rastVerticalMirrorImage(p.get(), nullptr, 0), p.get());
  EXPECT_EQ(modelFromPicture(p.get()), mapped(m, [](int64_t x, int64_t y) { return std::pair{95 - x, y}; }));
  int second = 0;
  EXPECT_EQ(rastDiagonalMirrorImage(p.get(), &second, 0), p.get());
  EXPECT_EQ(p->rows, 96u);
  EXPECT_EQ(p->columns, 64u);

  // A journaling picture comes back unchanged, with the mirror's code.
  Picture j(pictureFromModel(m));
  ASSERT_EQ(rastUndoProtectImage(j.get()), 1);
  EXPECT_EQ(rastHorizontalMirrorImage(j.get(), nullptr, 0), j.get());
  EXPECT_EQ(rastLastError, RAST_ERR_JOURNALING);
  EXPECT_EQ(modelFromPicture(j.get()), m);
  TPicture* copy = rastHorizontalMirrorImage(j.get(), nullptr, 1);  // a copy is not journaling
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(modelFromPicture(copy), mapped(m, [](int64_t x, int64_t y) { return std::pair{x, 63 - y}; }));
  rastFreeImage(copy);
}

TEST_F(RastOps, Shears) {
  // Nothing moves: the picture itself comes back, with the copy flag as well.
  Picture ten(AllocTPicture(10, 10));
  EXPECT_EQ(rastShearImage(ten.get(), 0.05, 0, 0), ten.get());
  EXPECT_EQ(rastShearImage(ten.get(), 0.05, 0, 1), ten.get());
  EXPECT_EQ(rastShearImage(ten.get(), -0.05, 0.05, 1), ten.get());

  // A vertical line under a row shear of 0.1, bottom row first: shifts of
  // 0, 0, 0, 0, 0, 1 (5 x 0.1 + 0.5 reaches 1) up the rows.
  BitmapModel line(8, 4);
  for (uint32_t y = 0; y < 8; ++y) line.set(0, y, 1);
  Picture lp(pictureFromModel(line));
  TPicture* ls = rastShearImage(lp.get(), 0.1, 0, 1);
  ASSERT_NE(ls, nullptr);
  const BitmapModel lm = modelFromPicture(ls);
  ASSERT_EQ(lm.columns, 4u + 1 + 32);
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t y = 7 - i, x = i < 5 ? 0 : 1;
    EXPECT_EQ(lm.get(x, y), 1) << "row " << y;
    EXPECT_EQ(lm.get(1 - x, y), 0) << "row " << y;
  }
  rastFreeImage(ls);

  const BitmapModel m = randomModel(50, 70, 11);
  Picture p(pictureFromModel(m));
  struct Case {
    double rows, columns;
  };
  for (Case c : {Case{0.3, 0}, {-0.45, 0}, {0, -0.4}, {0, 0.25}, {0.3, 0.2}, {-0.7, 0.6}, {1.5, 0}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " " + std::to_string(c.columns));
    TPicture* s = rastShearImage(p.get(), c.rows, c.columns, 1);
    ASSERT_NE(s, nullptr);
    BitmapModel want = m;
    if (c.rows != 0) want = geomtest::shearedModel(want, std::fabs(c.rows), c.rows > 0);
    if (c.columns != 0)
      want = geomtest::transposed(geomtest::shearedModel(geomtest::transposed(want), std::fabs(c.columns), c.columns > 0));
    if (c.rows == 1.5) {
      // A factor of 1 or more moves each row one pixel more than the last.
      want = BitmapModel(50, 70 + 74 + 32);
      for (uint32_t i = 0; i < 50; ++i)
        for (uint32_t x = 0; x < 70; ++x)
          if (m.get(x, 49 - i)) want.set(x + i, 49 - i, 1);
    }
    EXPECT_EQ(modelFromPicture(s), want);
    rastFreeImage(s);
  }
  EXPECT_EQ(modelFromPicture(p.get()), m);

  // In place, a failure at any allocation leaves the caller's picture whole.
  long count;
  {
    Picture c(pictureFromModel(m));
    heapFailAt(0);
    TPicture* r = rastShearImage(c.release(), 0.3, 0.2, 0);
    count = heapAllocationCount();
    ASSERT_NE(r, nullptr);
    rastFreeImage(r);
  }
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    Picture c(pictureFromModel(m));
    heapFailAt(n);
    TPicture* r = rastShearImage(c.get(), 0.3, 0.2, 0);
    heapFailAt(0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(modelFromPicture(c.get()), m);
  }
}

struct DisplayLog {
  std::vector<std::vector<int32_t>> rows;
  int starts = 0, ends = 0;
  int32_t startResult = 1, endResult = 1;
  int32_t* sline = nullptr;
};

int32_t* logSline(void* context) {
  auto* log = static_cast<DisplayLog*>(context);
  std::vector<int32_t> row;
  for (const int32_t* r = log->sline; r[0] != -1; r += 2) row.insert(row.end(), {r[0], r[1]});
  log->rows.push_back(row);
  return log->sline;
}
int32_t logStart(void* context, int32_t, int32_t, int32_t, int32_t) {
  auto* log = static_cast<DisplayLog*>(context);
  ++log->starts;
  return log->startResult;
}
int32_t logEnd(void* context) {
  auto* log = static_cast<DisplayLog*>(context);
  ++log->ends;
  return log->endResult;
}

std::vector<std::vector<int32_t>> gSpans;
void logSpan(int32_t first, int32_t last, int32_t row) {
  if (gSpans.size() <= size_t(row)) gSpans.resize(size_t(row) + 1);
  gSpans[size_t(row)].insert(gSpans[size_t(row)].end(), {first, last + 1});
}

TEST_F(RastOps, Display) {
  const BitmapModel m = randomModel(40, 70, 12);
  Picture p(pictureFromModel(m));
  std::vector<int32_t> buffer(100);
  DisplayLog log;
  log.sline = buffer.data();
  const G_EXTENTS whole{0, 0, 70, 40};  // the far edges may equal the size
  EXPECT_EQ(rastDisplayImage(p.get(), &log, logStart, logEnd, buffer.data(), logSline, nullptr,
                             nullptr, 0, 0, 70, 40, &whole),
            1);
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(log.ends, 1);
  ASSERT_EQ(log.rows.size(), 40u);
  for (uint32_t y = 0; y < 40; ++y) {
    auto runs = m.runs(y);
    runs.resize(runs.size() - 2);
    EXPECT_EQ(log.rows[y], runs);
  }
  // A start callback answering 0 stops before any row; an end answering 0 fails the call.
  DisplayLog stop;
  stop.sline = buffer.data();
  stop.startResult = 0;
  EXPECT_EQ(rastDisplayImage(p.get(), &stop, logStart, logEnd, buffer.data(), logSline, nullptr,
                             nullptr, 0, 0, 70, 40, &whole),
            0);
  EXPECT_TRUE(stop.rows.empty());
  EXPECT_EQ(stop.ends, 0);
  DisplayLog late;
  late.sline = buffer.data();
  late.endResult = 0;
  EXPECT_EQ(rastDisplayImage(p.get(), &late, nullptr, logEnd, buffer.data(), logSline, nullptr,
                             nullptr, 0, 0, 70, 40, &whole),
            0);
  EXPECT_EQ(late.rows.size(), 40u);

  gSpans.clear();
  EXPECT_EQ(rastDisplayImageAsLineDraw(p.get(), logSpan, 0, 0, 70, 40, &whole), 1);
  gSpans.resize(40);
  for (uint32_t y = 0; y < 40; ++y) {
    auto runs = m.runs(y);
    runs.resize(runs.size() - 2);
    EXPECT_EQ(gSpans[y], runs);
  }
  // An output of no rows or no columns has nothing to report and succeeds.
  for (auto [columns, rows] : {std::pair{70, 0}, {0, 40}, {-1, 40}}) {
    gSpans.clear();
    rastLastError = RAST_OK;
    EXPECT_EQ(rastDisplayImageAsLineDraw(p.get(), logSpan, 0, 0, columns, rows, &whole), 1);
    EXPECT_TRUE(gSpans.empty());
    EXPECT_EQ(rastLastError, RAST_OK);
  }
  // A success leaves the error word alone; running out of memory is a failure.
  rastLastError = RAST_ERR_SIZE;
  EXPECT_EQ(rastDisplayImageAsLineDraw(p.get(), logSpan, 0, 0, 70, 40, &whole), 1);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  bool failed = false;
  for (long n = 1; n <= 8 && !failed; ++n) {
    rastLastError = RAST_OK;
    heapFailAt(n);
    const int32_t result = rastDisplayImageAsLineDraw(p.get(), logSpan, 0, 0, 30, 20, &whole);
    heapFailAt(0);
    if (rastLastError != RAST_OK) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
}

}  // namespace
