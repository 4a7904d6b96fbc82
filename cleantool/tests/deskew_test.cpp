// Skew measurement and straightening: the vote table's arithmetic, the line
// votes' filters, synthetic pages turned by known angles, and failures that
// must leave both the page and the caller's object memory as they were.
#include "cleantool/deskew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "cleantool/tests/curvedpage.h"
#include "cleantool/tests/skewpage.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"

namespace {

using testsupport::BitmapModel;

constexpr double kDegree = std::numbers::pi / 180;

class DeskewTest : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

TEST_F(DeskewTest, NearbyVotesShareABinAndCountTwice) {
  resetAngleTable(0.35, 0, 100, 100);
  voteAngle(0.010, 0.005, 7);
  voteAngle(0.013, 0.005, 5);
  voteAngle(-0.2, 0.005, 3);
  double a = 99;
  EXPECT_EQ(bestAngle(1, &a), 4);
  EXPECT_DOUBLE_EQ(a, (2 * 0.010 + 0.013) / 3);
  EXPECT_EQ(bestAngle(5, &a), 0);
}

TEST_F(DeskewTest, AFullTableReusesTheLightestBin) {
  resetAngleTable(0.35, 0, 100, 100);
  for (int i = 0; i < SC_ANGLE_BINS; ++i) voteAngle(0.02 * i, 0.005, i == 7 ? 3 : 10);
  voteAngle(-0.3, 0.005, 50);  // no bin near: the lightest (0.14) gives way
  double a = 0;
  EXPECT_EQ(bestAngle(1, &a), 2);
  EXPECT_DOUBLE_EQ(a, -0.3);
  voteAngle(0.14, 0.005, 45);  // 0.14 is gone: the first of the weight-10 bins (0.0) goes
  voteAngle(0.0, 0.005, 60);   // and 0.0 takes 0.02's place
  EXPECT_EQ(bestAngle(1, &a), 2);
  EXPECT_DOUBLE_EQ(a, 0.0);
  voteAngle(0.02, 0.005, 20);  // 0.02 was replaced too: 0.04 goes
  voteAngle(0.0, 0.005, 1);
  EXPECT_EQ(bestAngle(3, &a), 4);
  EXPECT_DOUBLE_EQ(a, 0.0);
  voteAngle(0.04, 0.005, 1);  // a new bin for 0.04 again
  EXPECT_EQ(bestAngle(1, &a), 4);  // still the 0.0 bin, weight 61
}

TEST_F(DeskewTest, TinyMeansReadAsZero) {
  resetAngleTable(0.35, 0, 100, 100);
  voteAngle(5e-9, 0.005, 1);
  double a = 1;
  EXPECT_EQ(bestAngle(1, &a), 2);
  EXPECT_EQ(a, 0.0);
}

TEST_F(DeskewTest, LineVotesSkipShortSteepAndEdgeLines) {
  struct Case {
    int x1, y1, x2, y2, width;
    bool votes;
  } cases[] = {
      {100, 100, 500, 110, 3, true},    // long, gentle
      {100, 100, 150, 101, 3, false},   // shorter than the minimum length
      {100, 100, 500, 300, 3, false},   // 26.6 degrees: steeper than the maximum
      {4, 50, 4, 900, 2, false},        // upright, touching the left edge
      {12, 50, 12, 900, 2, true},       // upright, clear of the edge
      {995, 50, 996, 900, 2, false},    // upright, touching the right edge
      {100, 3, 900, 3, 0, false},       // level, touching the top
      {100, 500, 900, 503, 0, true},    // level enough but inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    resetAngleTable(std::numbers::pi / 9, 100, 1000, 1000);
    int data[8] = {c.x1 * 1024, c.y1 * 1024, c.x2 * 1024, c.y2 * 1024, c.width * 2048, 0, 0, 0};
    lineAngleCallback(1, data, nullptr);
    lineAngleCallback(2, data, nullptr);  // only plain lines count
    double a = 0;
    EXPECT_EQ(bestAngle(1, &a) != 0, c.votes);
    if (c.votes) {
      double expected = std::atan(double(c.y1 - c.y2) / (c.x1 - c.x2));
      if (c.x1 == c.x2) expected = 0;
      if (expected > std::numbers::pi / 4) expected -= std::numbers::pi / 2;
      EXPECT_NEAR(a, expected, 1e-12);
    }
  }
}

TEST_F(DeskewTest, NullPictureGivesNothing) {
  double a = 5;
  EXPECT_EQ(Deskew(nullptr, &a), nullptr);
  EXPECT_EQ(a, 0.0);
}

TEST_F(DeskewTest, BlankAndStraightPagesAreLeftBitForBit) {
  for (bool text : {false, true}) {
    const BitmapModel m =
        skewpage::drawTurned(900, 1100, text ? skewpage::textRows(900, 1100, 3) : std::vector<skewpage::Box>{}, 0);
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = 200;
    double a = 1;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_EQ(a, 0.0);
    EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
    FreeTPicture(p);
  }
}

// Pages lower or narrower than one pixel of the quarter level, with a
// character-sized bar on them, have nothing to measure: no turn, no failure.
TEST_F(DeskewTest, PagesOfAFewPixelsAreLeftWithoutFailure) {
  for (const auto& [rows, columns] : {std::pair{2u, 60u}, {3u, 60u}, {60u, 3u}}) {
    SCOPED_TRACE(testing::Message() << rows << " x " << columns);
    BitmapModel m(rows, columns);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x) m.set(x, y, (rows < columns ? x : y) % 30 < 20 ? 1 : 0);
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = 200;
    rastLastError = RAST_OK;
    double a = 1;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_EQ(rastLastError, RAST_OK);
    EXPECT_EQ(a, 0.0);
    EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
    FreeTPicture(p);
  }
}

// Measured within 0.05 degree of the truth, and after the
// straightening the gaps between rows are as blank as on the level page.
TEST_F(DeskewTest, TextPagesTurnedByKnownAnglesComeBackLevel) {
  constexpr uint32_t rows = 1500, columns = 1300;
  const auto boxes = skewpage::textRows(rows, columns, 11);
  const int32_t levelBlank = skewpage::blankRows(skewpage::drawTurned(rows, columns, boxes, 0), 250, 1250);
  ASSERT_GT(levelBlank, 300);
  for (double degrees : {-5.0, -3.0, -1.5, -0.5, 0.5, 1.0, 2.0, 3.5, 5.0}) {
    SCOPED_TRACE(degrees);
    const double truth = degrees * kDegree;
    const BitmapModel m = skewpage::drawTurned(rows, columns, boxes, truth);
    if (std::fabs(degrees) >= 1) {
      EXPECT_LT(skewpage::blankRows(m, 250, 1250), levelBlank / 3);
    }
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = 200;
    double a = 0;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_NEAR(a, truth, 0.05 * kDegree);
    EXPECT_GT(skewpage::blankRows(testsupport::modelFromPicture(p), 250, 1250), levelBlank * 8 / 10);
    EXPECT_EQ(p->columnDPI, 200.f);
    FreeTPicture(p);
  }
}

// Rows turned by 10 degrees vote with their angle, not their slope (which
// would read 10.1 degrees): within 0.05 degree of the truth.
TEST_F(DeskewTest, SteepPagesAreMeasuredByTheAngleOfTheirRows) {
  constexpr uint32_t rows = 1500, columns = 1300;
  const auto boxes = skewpage::textRows(rows, columns, 17);
  for (double degrees : {-10.0, -7.5, 7.5, 10.0}) {
    SCOPED_TRACE(degrees);
    TPicture* p = testsupport::pictureFromModel(skewpage::drawTurned(rows, columns, boxes, degrees * kDegree));
    p->columnDPI = p->rowDPI = 200;
    double a = 0;
    Deskew(p, &a);
    EXPECT_NEAR(a / kDegree, degrees, 0.05);
    FreeTPicture(p);
  }
}

// Columns of vertical text: the rows are looked for in the transposed objects.
TEST_F(DeskewTest, VerticalTextIsMeasuredAcrossItsColumns) {
  constexpr uint32_t size = 1400;
  auto boxes = skewpage::textRows(size, size, 21);
  for (skewpage::Box& b : boxes) b = {b.y0, b.x0, b.y1, b.x1};
  for (double degrees : {-3.0, 2.0}) {
    SCOPED_TRACE(degrees);
    TPicture* p = testsupport::pictureFromModel(skewpage::drawTurned(size, size, boxes, degrees * kDegree));
    p->columnDPI = p->rowDPI = 200;
    double a = 0;
    Deskew(p, &a);
    EXPECT_NEAR(a, degrees * kDegree, 0.05 * kDegree);
    FreeTPicture(p);
  }
}

// At 100 dpi the same page measures 15 inches: the picture core turns it,
// about the same centre and in the same sense.
TEST_F(DeskewTest, LargePagesAreTurnedByThePictureCore) {
  constexpr uint32_t rows = 1500, columns = 1300;
  const auto boxes = skewpage::textRows(rows, columns, 11);
  const int32_t levelBlank = skewpage::blankRows(skewpage::drawTurned(rows, columns, boxes, 0), 250, 1250);
  for (double degrees : {-2.5, 4.0}) {
    SCOPED_TRACE(degrees);
    TPicture* p = testsupport::pictureFromModel(skewpage::drawTurned(rows, columns, boxes, degrees * kDegree));
    p->columnDPI = p->rowDPI = 100;
    double a = 0;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_NEAR(a, degrees * kDegree, 0.05 * kDegree);
    EXPECT_GT(skewpage::blankRows(testsupport::modelFromPicture(p), 250, 1250), levelBlank * 8 / 10);
    EXPECT_EQ(p->columnDPI, 100.f);
    FreeTPicture(p);
  }
}

TEST_F(DeskewTest, MissingResolutionCountsAs200) {
  constexpr uint32_t rows = 1000, columns = 1100;
  const BitmapModel m = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, 5), 2 * kDegree);
  for (float dpi : {0.f, -300.f, NAN, 0.5f}) {
    SCOPED_TRACE(dpi);
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = p->rowDPI = dpi;
    double a = 0;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_NEAR(a, 2 * kDegree, 0.003);
    FreeTPicture(p);
  }
}

// No text: the long rules are vectorised and vote with their angles.
TEST_F(DeskewTest, RulesMeasureAPageWithoutText) {
  constexpr uint32_t rows = 1300, columns = 1400;
  std::vector<skewpage::Box> rules;
  for (double y : {250.0, 450.0, 650.0, 850.0, 1050.0}) rules.push_back({200, y, 1200, y + 3});
  rules.push_back({120, 250, 123, 1050});
  for (double degrees : {-4.0, 1.5, 3.0}) {
    SCOPED_TRACE(degrees);
    TPicture* p = testsupport::pictureFromModel(skewpage::drawTurned(rows, columns, rules, degrees * kDegree));
    p->columnDPI = p->rowDPI = 200;
    double a = 0;
    EXPECT_EQ(Deskew(p, &a), p);
    EXPECT_NEAR(a, degrees * kDegree, 0.05 * kDegree);
    FreeTPicture(p);
  }
}

// Six blocks spanning less than half an inch are no row to go by.
TEST_F(DeskewTest, AShortRowGivesNoVote) {
  std::vector<skewpage::Box> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back({300.0 + 15 * i, 300, 310.0 + 15 * i, 322});
  const BitmapModel m = skewpage::drawTurned(600, 700, blocks, 4 * kDegree);
  TPicture* p = testsupport::pictureFromModel(m);
  p->columnDPI = 200;
  double a = 1;
  Deskew(p, &a);
  EXPECT_EQ(a, 0.0);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
  FreeTPicture(p);
}

// A book page curling toward its binding (on the right, or on the left as
// on a right-hand page): its text rows bend up above the middle and down
// below it. The rows disagree about a turn, and a level page is left bit for
// bit; turned by 1.5 degrees, it is still turned back.
TEST_F(DeskewTest, CurledPagesAreNotTakenForTurnedOnes) {
  for (bool binding : {false, true})
    for (int dip : {50, 80}) {
      SCOPED_TRACE(testing::Message() << (binding ? "left" : "right") << " binding, dip " << dip);
      curvedpage::Page g;
      g.rows = 1600;
      g.columns = 1200;
      g.curlStart = 500;
      g.topDip = dip;
      g.bottomDip = dip * 4 / 5;
      BitmapModel m(g.rows, g.columns);
      for (int32_t x = 0; x < int32_t(g.columns); ++x) {
        const int32_t top = 60 + int32_t(g.dip(x, g.topDip)), bottom = 50 + int32_t(g.dip(x, g.bottomDip));
        for (int32_t y = 0; y <= top; ++y) m.set(uint32_t(x), uint32_t(y), 1);
        for (int32_t y = int32_t(g.rows) - 1 - bottom; y < int32_t(g.rows); ++y) m.set(uint32_t(x), uint32_t(y), 1);
      }
      for (const skewpage::Box& b : skewpage::textRows(g.rows, g.columns, 5, 150))
        for (int32_t y = int32_t(b.y0); y < int32_t(b.y1); ++y)
          for (int32_t x = int32_t(b.x0); x < int32_t(b.x1); ++x) m.set(uint32_t(x), uint32_t(g.curled(x, y)), 1);
      if (binding) {
        BitmapModel mirrored(m.rows, m.columns);
        for (uint32_t y = 0; y < m.rows; ++y)
          for (uint32_t x = 0; x < m.columns; ++x) mirrored.set(m.columns - 1 - x, y, m.get(x, y));
        m = mirrored;
      }
      for (double degrees : {0.0, 1.5}) {
        SCOPED_TRACE(degrees);
        TPicture* p = testsupport::pictureFromModel(m);
        p->columnDPI = p->rowDPI = 200;
        ASSERT_EQ(RotateImage(p, -degrees * kDegree), 1);
        const BitmapModel turned = testsupport::modelFromPicture(p);
        double a = 1;
        Deskew(p, &a);
        if (degrees == 0) {
          EXPECT_EQ(a, 0.0);
          EXPECT_TRUE(testsupport::modelFromPicture(p) == turned);
        } else {
          EXPECT_NEAR(a / kDegree, degrees, 0.5);
        }
        FreeTPicture(p);
      }
    }
}

TEST_F(DeskewTest, RotationByZeroKeepsThePage) {
  const BitmapModel m = skewpage::drawTurned(300, 333, skewpage::textRows(300, 333, 2, 20), 0.1);
  TPicture* p = testsupport::pictureFromModel(m);
  EXPECT_EQ(RotateImage(p, 0.0), 1);
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
  FreeTPicture(p);
}

// The objects a level page's measure grabbed are handed on just as a fresh
// grab of the page gives them (same objects in the same order, every measure
// equal, upright and unclassified, level 0 alone), whichever measure ran:
// text rows, text columns (objects turned for the grid) or rules (line
// objects classified). A turned page, or a call outside the caller's scratch
// heap, hands on nothing.
TEST_F(DeskewTest, AnUnturnedPageHandsOnItsObjectsAsAFreshGrab) {
  constexpr uint32_t size = 1100;
  const auto rows = skewpage::textRows(size, size, 21);
  auto columns = rows;
  for (skewpage::Box& b : columns) b = {b.y0, b.x0, b.y1, b.x1};
  std::vector<skewpage::Box> rules;
  for (double y : {200.0, 400.0, 600.0, 800.0}) rules.push_back({150, y, 1000, y + 3});
  rules.push_back({100, 200, 103, 900});
  struct Case {
    const char* name;
    const std::vector<skewpage::Box>* boxes;
    double degrees;
    bool kept;
  } cases[] = {{"rows", &rows, 0, true},       {"columns", &columns, 0, true},
               {"rules", &rules, 0, true},     {"rows below the least turn", &rows, 0.02, true},
               {"turned rows", &rows, 2, false}, {"turned rules", &rules, -1.5, false}};
  auto same = [](const scObject* a, const scObject* b) {
    return a->xmin == b->xmin && a->ymin == b->ymin && a->xmax == b->xmax && a->ymax == b->ymax &&
           a->width == b->width && a->height == b->height && a->transposed == b->transposed &&
           a->objClass == b->objClass && a->mpRatio == b->mpRatio && a->mass == b->mass &&
           a->perimeter == b->perimeter && a->numcols == b->numcols && a->pctShort == b->pctShort &&
           a->seedX == b->seedX;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture* p = testsupport::pictureFromModel(skewpage::drawTurned(size, size, *c.boxes, c.degrees * kDegree));
    p->columnDPI = p->rowDPI = 200;
    double a = 0;
    scLevel* kept = reinterpret_cast<scLevel*>(&a);
    EXPECT_EQ(DeskewKeepingObjects(p, &a, &kept), p);
    ASSERT_EQ(kept != nullptr, c.kept) << a;
    if (kept != nullptr) {
      EXPECT_EQ(a, 0.0);
      scLevel* fresh = newLevelChain(p, 0, 0);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(kept->image, p);
      EXPECT_EQ(kept->level, 0);
      EXPECT_EQ(kept->prev, nullptr);
      EXPECT_EQ(kept->next, nullptr);
      EXPECT_EQ(kept->bigObjects, nullptr);
      ASSERT_EQ(kept->count, fresh->count);
      const scObject* o = kept->objects;
      EXPECT_EQ(o->prev, nullptr);
      for (int32_t i = 0; i < fresh->count; ++i, o = o->next) {
        ASSERT_EQ(o, kept->array[i]) << i;
        ASSERT_TRUE(same(o, fresh->array[i])) << i;
        if (i > 0) {
          ASSERT_EQ(o->prev, kept->array[i - 1]);
        }
      }
      EXPECT_EQ(o, nullptr);
      freeLevelChain(fresh);
      freeLevelChain(kept);
    }
    FreeTPicture(p);
  }
  // Without the caller's scratch heap the run's own heap goes with the call.
  TPicture* p = testsupport::pictureFromModel(skewpage::drawTurned(size, size, rows, 0));
  p->columnDPI = p->rowDPI = 200;
  const HeapHandle scratch = rastHeap;
  rastHeap = nullptr;
  double a = 1;
  scLevel* kept = nullptr;
  DeskewKeepingObjects(p, &a, &kept);
  rastHeap = scratch;
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(kept, nullptr);
  FreeTPicture(p);
}

// Every allocation of a run failed in turn: the page is either straightened
// as the angle written says or left exactly as it was with the failure in the
// last-error word, and what the caller holds in the object memory and the
// scratch heap stays usable.
TEST_F(DeskewTest, FailuresLeaveThePageAndTheCallersMemory) {
  constexpr uint32_t rows = 700, columns = 800;
  const BitmapModel m = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, 8, 60), -3 * kDegree);
  vrtest::RecordReports record;
  auto* held = static_cast<unsigned char*>(ogmmAlloc(200));
  auto* heldHeap = static_cast<unsigned char*>(ogmmHeapMalloc(64));
  auto* scratch = static_cast<unsigned char*>(heap_alloc(64));
  ASSERT_TRUE(held && heldHeap && scratch);
  std::memset(held, 0xA5, 200);
  std::memset(heldHeap, 0x5A, 64);
  std::memset(scratch, 0x3C, 64);
  const int blocks = ogmmBlockCount();
  const uint64_t heapBytes = ogmmHeapBytes();
  auto check = [&] {
    EXPECT_TRUE(ogmmReady());
    EXPECT_EQ(ogmmBlockCount(), blocks);
    EXPECT_EQ(ogmmHeapBytes(), heapBytes);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(held[i], 0xA5);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(heldHeap[i], 0x5A);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(scratch[i], 0x3C);
    EXPECT_EQ(vrSetErrorHandler(vrtest::recordingHandler), vrtest::recordingHandler);
  };
  long count;
  double measured = 0;
  {
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = 200;
    heapFailAt(0);
    Deskew(p, &measured);
    count = heapAllocationCount();
    EXPECT_NEAR(measured, -3 * kDegree, 0.003);
    FreeTPicture(p);
    check();
  }
  ASSERT_GT(count, 10);
  const long step = count > 400 ? count / 400 : 1;
  int unchanged = 0;
  for (long n = 1; n <= count; n += step) {
    SCOPED_TRACE(n);
    TPicture* p = testsupport::pictureFromModel(m);
    p->columnDPI = 200;
    double a = 7;
    rastLastError = RAST_OK;
    heapFailAt(n);
    TPicture* result = Deskew(p, &a);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_EQ(result, p);
    // A failure that costs the measure is said in the last-error word; a
    // success leaves the word and is the measure of a run without failures.
    if (rastLastError != RAST_OK) {
      EXPECT_TRUE(seen);
      EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
      EXPECT_EQ(a, 0.0);
    } else {
      EXPECT_EQ(a, measured);
    }
    const BitmapModel after = testsupport::modelFromPicture(p);
    if (a == 0.0) {
      EXPECT_TRUE(after == m);
      ++unchanged;
    } else {
      TPicture* model = testsupport::pictureFromModel(m);
      ASSERT_EQ(RotateImage(model, a), 1);
      EXPECT_TRUE(after == testsupport::modelFromPicture(model));
      FreeTPicture(model);
    }
    FreeTPicture(p);
    check();
  }
  EXPECT_GT(unchanged, 0);
}

}  // namespace
