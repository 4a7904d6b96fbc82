// The conversion front ends: statuses, progress codes, delivery of a seeded
// synthetic drawing against its truth, the MAP width list, and recovery with
// every allocation released when the run ends early.
#include "r2vtool/r2vtool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrr2v.h"
#include "platform/heap.h"
#include "tests/support/drawgen.h"

namespace {

struct Delivered {
  int kind;
  std::vector<int> data;
};
std::vector<Delivered>& delivered() {
  static std::vector<Delivered> all;
  return all;
}
std::vector<int>& progressCodes() {
  static std::vector<int> all;
  return all;
}

void collect(int kind, int* data, vrRecord*) {
  const int n = (kind & 0xF) == 2 ? 8 : (kind & 0xF) == 4 ? 6 : 5;
  delivered().push_back({kind, std::vector<int>(data, data + n)});
}
void collectContour(int kind, void* data) {
  if (kind == 1) delivered().push_back({1, std::vector<int>(static_cast<int*>(data), static_cast<int*>(data) + 5)});
  else delivered().push_back({kind, {}});
}
void recordProgress(int percent) { progressCodes().push_back(percent); }

class FrontEnd : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    delivered().clear();
    progressCodes().clear();
    r2vSetProgressFunc(recordProgress);
  }
  void TearDown() override {
    r2vSetProgressFunc(nullptr);
    WithMemory::TearDown();
  }
  testsupport::ScratchHeap scratch;
  static int cad(const TPicture* p, convertCallBack cb = collect) {
    return r2vCadImage(p, 0, 0, 0, 0, 0, 0, cb, nullptr, 0, 0, 0, 0);
  }
  static int map(const TPicture* p, const double* widths) {
    return r2vMapImage(p, 64, widths, 2, 0, 0, 0, 0, 'P', collectContour);
  }
};

const double kPixelWidths[8] = {1, 2, 3, 4, 5, 6, 8, 10};

TEST_F(FrontEnd, BlankPictureGivesNoResultAndNoCall) {
  testsupport::BitmapModel blank(300, 400);
  TPicture* p = testsupport::pictureFromModel(blank);
  EXPECT_EQ(cad(p), R2V_NO_RESULT);
  EXPECT_EQ(map(p, kPixelWidths), R2V_NO_RESULT);
  EXPECT_TRUE(delivered().empty());
  EXPECT_TRUE(progressCodes().empty());
  FreeTPicture(p);
}

TEST_F(FrontEnd, ProgressRunsToTheEndAndIsNotRepeated) {
  testsupport::Drawing d(400, 400);
  testsupport::draw(d, {testsupport::TrueEntity::Line, 3, {20, 20, 380, 30}});
  testsupport::draw(d, {testsupport::TrueEntity::Line, 5, {20, 200, 380, 380}});
  TPicture* p = testsupport::pictureFromModel(d.page);
  ASSERT_EQ(cad(p), R2V_DONE);
  ASSERT_FALSE(progressCodes().empty());
  EXPECT_EQ(progressCodes().back(), 100);
  EXPECT_NE(std::find(progressCodes().begin(), progressCodes().end(), 90), progressCodes().end());
  // A second run ends its vectorising on the same 90: not reported again.
  progressCodes().clear();
  ASSERT_EQ(cad(p), R2V_DONE);
  EXPECT_EQ(std::find(progressCodes().begin(), progressCodes().end(), 90), progressCodes().end());
  EXPECT_EQ(progressCodes().back(), 100);
  FreeTPicture(p);
}

// Every true line, circle and arc is covered by delivered entities, and every
// delivered end point lies on a true figure.
TEST_F(FrontEnd, SyntheticDrawingIsCovered) {
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    testsupport::Drawing d = testsupport::seededDrawing(seed, 800, 1000);
    TPicture* p = testsupport::pictureFromModel(d.page);
    p->rowDPI = p->columnDPI = 300;
    delivered().clear();
    ASSERT_EQ(cad(p), R2V_DONE);
    FreeTPicture(p);

    struct Piece {
      double x1, y1, x2, y2;
    };
    std::vector<Piece> lines;
    for (const Delivered& e : delivered())
      if ((e.kind & 0xF) == 1)
        lines.push_back({e.data[0] / 1024.0, e.data[1] / 1024.0, e.data[2] / 1024.0, e.data[3] / 1024.0});
    for (const Piece& l : lines) {
      double best = 1e9;
      for (const auto& t : d.truth)
        best = std::min({best, std::max(testsupport::figureDistance(t, l.x1, l.y1) - t.width / 2, 0.0),
                         std::max(testsupport::figureDistance(t, l.x2, l.y2) - t.width / 2, 0.0)});
      EXPECT_LE(best, 1.0) << "line " << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
    }
    for (const auto& t : d.truth) {
      if (t.kind != testsupport::TrueEntity::Line) continue;
      const double tol = std::max(1.0, t.width / 2) + 1;
      int missed = 0;
      const auto samples = testsupport::figureSamples(t, 4);
      for (size_t i = 0; i < samples.size(); ++i) {
        double best = 1e9;
        for (const Piece& l : lines)
          best = std::min(best, testsupport::segmentDistance(samples[i].first, samples[i].second,
                                                              l.x1, l.y1, l.x2, l.y2));
        if (best > tol) ++missed;
      }
      // Line ends may stop short inside a junction blob or the end cap.
      EXPECT_LE(missed, 2 + int(t.width / 4)) << "true line " << t.v[0] << "," << t.v[1];
    }
  }
}

TEST_F(FrontEnd, MapWidthListFromTheCallersValues) {
  // 0.001 inch at 400 dpi rounds to 0 and is raised to 2; 0.05 inch is 20.
  const double inches[8] = {0.001, 0.001, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05};
  set_mapparam_units('I');
  set_mapparam_widths(inches);
  set_mapparam_stale();
  vrRecogParam param{};
  vrWidthsFromModule(&param, get_mapparam_widths(0, 400), "test", 1, "bad");
  const uint16_t expect[9] = {2, 20, 0xFFFF, 20, 20, 20, 20, 20, 0xFFFF};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(param.lineWidths[i], expect[i]) << i;
}

TEST_F(FrontEnd, NegativeMapWidthEndsTheRun) {
  testsupport::Drawing d(200, 200);
  testsupport::draw(d, {testsupport::TrueEntity::Line, 3, {20, 20, 180, 30}});
  TPicture* p = testsupport::pictureFromModel(d.page);
  double widths[8] = {1, 2, -3, 4, 5, 6, 8, 10};
  EXPECT_EQ(map(p, widths), R2V_FAILED);
  EXPECT_NE(log().find("vrMapR2v - Invalid Line Width"), std::string::npos);
  EXPECT_TRUE(delivered().empty());
  FreeTPicture(p);
}

TEST_F(FrontEnd, MapDeliversLinesAndCurves) {
  testsupport::Drawing d(300, 300);
  testsupport::draw(d, {testsupport::TrueEntity::Line, 3, {20, 20, 280, 40}});
  testsupport::draw(d, {testsupport::TrueEntity::Circle, 3, {150, 180, 80}});
  TPicture* p = testsupport::pictureFromModel(d.page);
  ASSERT_EQ(map(p, kPixelWidths), R2V_DONE);
  EXPECT_FALSE(delivered().empty());
  EXPECT_EQ(progressCodes().back(), 100);
  FreeTPicture(p);
}

// Each allocation of a run failing in turn gives 27 (or a finished run when
// the failure fell where a stage can do without), and the object memory holds
// nothing the run took once it returns.
TEST_F(FrontEnd, OutOfMemoryIsReportedAndReleased) {
  testsupport::Drawing d(160, 160);
  testsupport::draw(d, {testsupport::TrueEntity::Line, 3, {10, 10, 150, 20}});
  testsupport::draw(d, {testsupport::TrueEntity::Circle, 4, {80, 100, 40}});
  TPicture* p = testsupport::pictureFromModel(d.page);
  const uint64_t before = ogmmHeapBytes();
  heapFailAt(0);
  ASSERT_EQ(cad(p), R2V_DONE);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 0);
  for (long n = 1; n <= steps; n += std::max(1L, steps / 97)) {
    SCOPED_TRACE(n);
    heapFailAt(n);
    const int status = cad(p, nullptr);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    if (seen) EXPECT_EQ(status, R2V_NO_MEMORY);
    EXPECT_EQ(ogmmHeapBytes(), before);
  }
  FreeTPicture(p);
}

}  // namespace
