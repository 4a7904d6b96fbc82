// The conversion front ends: statuses, progress codes, delivery of a seeded
// synthetic drawing against its truth, the MAP width list, and recovery with
// every allocation released when the run ends early.
#include "r2vtool/r2vtool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrr2v.h"
#include "korvane/rowaccess.h"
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
  const std::vector<int> postStages = {91, 93, 94, 97, 99, 100};
  ASSERT_GE(progressCodes().size(), postStages.size() + 1);
  EXPECT_EQ(std::vector<int>(progressCodes().end() - 6, progressCodes().end()), postStages);
  EXPECT_EQ(progressCodes()[progressCodes().size() - 7], 90);
  FreeTPicture(p);

  // A page of one object ends its vectorising on 90 again: the next run
  // does not report that percentage, the last one passed on.
  testsupport::Drawing one(200, 200);
  testsupport::draw(one, {testsupport::TrueEntity::Line, 3, {20, 20, 180, 30}});
  p = testsupport::pictureFromModel(one.page);
  ASSERT_EQ(cad(p), R2V_DONE);
  progressCodes().clear();
  ASSERT_EQ(cad(p), R2V_DONE);
  EXPECT_EQ(progressCodes(), postStages);
  FreeTPicture(p);
}

// Every true line, circle and arc is covered by delivered figures, and
// nothing is delivered where the page is white.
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
    // Nothing where the page is white: every point along a delivered line
    // lies within 1.5 pixels of a black pixel.
    auto nearBlack = [&](double x, double y) {
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
          if (px < 0 || py < 0 || px >= int(d.page.columns) || py >= int(d.page.rows)) continue;
          if (d.page.get(uint32_t(px), uint32_t(py)) &&
              std::hypot(px + 0.5 - x, py + 0.5 - y) <= 1.5 + M_SQRT1_2)
            return true;
        }
      return false;
    };
    for (const Piece& l : lines) {
      const testsupport::TrueEntity seg{testsupport::TrueEntity::Line, 0, {l.x1, l.y1, l.x2, l.y2}};
      for (const auto& [x, y] : testsupport::figureSamples(seg, 1))
        EXPECT_TRUE(nearBlack(x, y)) << "line " << l.x1 << "," << l.y1 << " " << l.x2 << ","
                                     << l.y2 << " at " << x << "," << y;
    }
    // Circles and arcs may come out as circles, arcs or lines: the distance
    // from a point to the nearest delivered figure of any of these kinds.
    struct Round {
      double cx, cy, r;
    };
    std::vector<Round> rounds;
    for (const Delivered& e : delivered())
      if ((e.kind & 0xF) == 2 || (e.kind & 0xF) == 3)
        rounds.push_back({e.data[0] / 1024.0, e.data[1] / 1024.0, e.data[2] / 1024.0});
    auto nearest = [&](double x, double y) {
      double best = 1e9;
      for (const Piece& l : lines)
        best = std::min(best, testsupport::segmentDistance(x, y, l.x1, l.y1, l.x2, l.y2));
      for (const Round& r : rounds) best = std::min(best, std::fabs(std::hypot(x - r.cx, y - r.cy) - r.r));
      return best;
    };
    int trueLines = 0, fragments = 0, spurious = 0;
    double endError = 0;
    for (const auto& t : d.truth) {
      const bool line = t.kind == testsupport::TrueEntity::Line;
      if (!line && t.kind != testsupport::TrueEntity::Circle && t.kind != testsupport::TrueEntity::Arc)
        continue;
      const double tol = std::max(1.0, t.width / 2) + 1;
      int missed = 0;
      const auto samples = testsupport::figureSamples(t, 4);
      for (const auto& [x, y] : samples)
        if (nearest(x, y) > tol) ++missed;
      // Ends may stop short inside a junction blob or the end cap.
      EXPECT_LE(missed, 2 + int(t.width / 4) + (line ? 0 : int(samples.size() / 20)))
          << "true figure " << t.v[0] << "," << t.v[1];
      if (!line) continue;
      ++trueLines;
      for (const Piece& l : lines)
        if (testsupport::figureDistance(t, l.x1, l.y1) <= tol && testsupport::figureDistance(t, l.x2, l.y2) <= tol) {
          ++fragments;
          endError = std::max({endError, testsupport::figureDistance(t, l.x1, l.y1),
                               testsupport::figureDistance(t, l.x2, l.y2)});
        }
    }
    for (const Piece& l : lines) {
      bool matched = false;
      for (const auto& t : d.truth) {
        const double tol = std::max(1.0, t.width / 2) + 1;
        matched = matched || (t.kind != testsupport::TrueEntity::Triangle &&
                              t.kind != testsupport::TrueEntity::Dot &&
                              testsupport::figureDistance(t, l.x1, l.y1) <= tol &&
                              testsupport::figureDistance(t, l.x2, l.y2) <= tol);
      }
      spurious += matched ? 0 : 1;
    }
    // Without desegmentation yet, the figures are reported rather than held
    // to a goal: pieces per true line, lines matching no true figure (on
    // arrowheads and dots, or crossing between figures), the worst end error.
    RecordProperty("fragments_per_line_seed" + std::to_string(seed),
                   std::to_string(double(fragments) / std::max(trueLines, 1)));
    RecordProperty("spurious_lines_seed" + std::to_string(seed), spurious);
    std::printf("seed %u: %d true lines, %.2f pieces each, %d lines matching no figure, worst end error %.2f px\n",
                seed, trueLines, double(fragments) / std::max(trueLines, 1), spurious, endError);
  }
}

// What the CAD road delivers for the lines, arcs and circles of seeded
// drawings, each true figure of 50 pixels or more (radius 20 or more for the
// round ones) against the delivered figures lying on it: how many lie on it
// (fragments), whether exactly one does and matches it (ends within half the
// width or a pixel, direction within half a degree, centre and radius within
// a pixel), and how many delivered figures lie on no true one.
struct Score {
  int entities = 0, matched = 0, fragments = 0, spurious = 0, delivered = 0;
  int byKind[3][2] = {};  // line, arc, circle: entities, matched
};

struct Figure {
  int kind;  // 1 line, 2 arc, 3 circle
  double cx, cy, r, x1, y1, x2, y2;
};

std::vector<Figure> deliveredFigures() {
  std::vector<Figure> out;
  for (const Delivered& e : delivered()) {
    const auto v = [&](size_t i) { return e.data[i] / 1024.0; };
    switch (e.kind & 0xF) {
      case 1: out.push_back({1, 0, 0, 0, v(0), v(1), v(2), v(3)}); break;
      case 2: out.push_back({2, v(0), v(1), v(2), v(3), v(4), v(5), v(6)}); break;
      case 3: out.push_back({3, v(0), v(1), v(2), 0, 0, 0, 0}); break;
      default: break;
    }
  }
  return out;
}

// Points along a delivered figure: its ends and middle, or eight round a circle.
std::vector<std::pair<double, double>> figurePoints(const Figure& f) {
  if (f.kind == 1) return {{f.x1, f.y1}, {(f.x1 + f.x2) / 2, (f.y1 + f.y2) / 2}, {f.x2, f.y2}};
  if (f.kind == 3) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 8; ++i)
      out.push_back({f.cx + f.r * std::cos(i * M_PI / 4), f.cy + f.r * std::sin(i * M_PI / 4)});
    return out;
  }
  // Arcs run with the angle falling from start to end (y down).
  const double a1 = std::atan2(f.y1 - f.cy, f.x1 - f.cx), a0 = std::atan2(f.y2 - f.cy, f.x2 - f.cx);
  const double sweep = std::fmod(a1 - a0 + 4 * M_PI, 2 * M_PI);
  const double mid = a1 - sweep / 2;
  return {{f.x1, f.y1}, {f.cx + f.r * std::cos(mid), f.cy + f.r * std::sin(mid)}, {f.x2, f.y2}};
}

bool liesOn(const testsupport::TrueEntity& t, const Figure& f) {
  const double tol = std::max(1.0, t.width / 2) + 1;
  for (const auto& [x, y] : figurePoints(f))
    if (testsupport::figureDistance(t, x, y) > tol) return false;
  return true;
}

double trueLength(const testsupport::TrueEntity& t) {
  const auto& v = t.v;
  switch (t.kind) {
    case testsupport::TrueEntity::Line: return std::hypot(v[2] - v[0], v[3] - v[1]);
    case testsupport::TrueEntity::Arc: return v[2] * (v[4] - v[3]);
    case testsupport::TrueEntity::Circle: return 2 * M_PI * v[2];
    default: return 0;
  }
}

bool sameEnds(double ax, double ay, double bx, double by, double cx, double cy, double dx,
              double dy, double tol) {
  auto near = [tol](double x, double y, double u, double w) { return std::hypot(x - u, y - w) <= tol; };
  return (near(ax, ay, cx, cy) && near(bx, by, dx, dy)) || (near(ax, ay, dx, dy) && near(bx, by, cx, cy));
}

bool matches(const testsupport::TrueEntity& t, const Figure& f) {
  const auto& v = t.v;
  const double tol = std::max(1.0, t.width / 2);
  switch (t.kind) {
    case testsupport::TrueEntity::Line: {
      if (f.kind != 1) return false;
      const double a = std::atan2(v[3] - v[1], v[2] - v[0]), b = std::atan2(f.y2 - f.y1, f.x2 - f.x1);
      const double off = std::fabs(std::remainder(a - b, M_PI)) * 180 / M_PI;
      return off <= 0.5 && sameEnds(v[0], v[1], v[2], v[3], f.x1, f.y1, f.x2, f.y2, tol);
    }
    case testsupport::TrueEntity::Arc: {
      if (f.kind != 2 || std::hypot(f.cx - v[0], f.cy - v[1]) > 1 || std::fabs(f.r - v[2]) > 1)
        return false;
      return sameEnds(v[0] + v[2] * std::cos(v[3]), v[1] - v[2] * std::sin(v[3]),
                      v[0] + v[2] * std::cos(v[4]), v[1] - v[2] * std::sin(v[4]), f.x1, f.y1, f.x2,
                      f.y2, tol);
    }
    case testsupport::TrueEntity::Circle:
      return f.kind == 3 && std::hypot(f.cx - v[0], f.cy - v[1]) <= 1 && std::fabs(f.r - v[2]) <= 1;
    default: return false;
  }
}

Score score(const testsupport::Drawing& d, const std::vector<Figure>& figures) {
  Score s;
  s.delivered = int(figures.size());
  for (const Figure& f : figures) {
    bool onAny = false;
    for (const auto& t : d.truth)
      onAny = onAny || (t.kind <= testsupport::TrueEntity::Circle && liesOn(t, f));
    s.spurious += onAny ? 0 : 1;
  }
  for (const auto& t : d.truth) {
    if (t.kind > testsupport::TrueEntity::Circle || trueLength(t) < 50) continue;
    if (t.kind != testsupport::TrueEntity::Line && t.v[2] < 20) continue;
    int on = 0;
    const Figure* only = nullptr;
    for (const Figure& f : figures)
      if (liesOn(t, f)) ++on, only = &f;
    ++s.entities;
    s.fragments += on;
    const bool whole = on == 1 && matches(t, *only);
    s.matched += whole ? 1 : 0;
    ++s.byKind[t.kind][0];
    s.byKind[t.kind][1] += whole ? 1 : 0;
  }
  return s;
}

// The whole road, desegmentation included, on the generator's standard pages.
TEST_F(FrontEnd, SyntheticFiguresComeOutAsOneEntityEach) {
  for (int16_t distance : {int16_t(0), int16_t(20)}) {
    Score total;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      testsupport::Drawing d = testsupport::seededDrawing(seed);
      TPicture* p = testsupport::pictureFromModel(d.page);
      p->rowDPI = p->columnDPI = 300;
      delivered().clear();
      ASSERT_EQ(r2vCadImage(p, 0, 0, 0, 0, 0, 0, collect, nullptr, 0, 0, 0, distance), R2V_DONE);
      FreeTPicture(p);
      const Score s = score(d, deliveredFigures());
      total.entities += s.entities, total.matched += s.matched, total.fragments += s.fragments;
      total.spurious += s.spurious, total.delivered += s.delivered;
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j) total.byKind[k][j] += s.byKind[k][j];
    }
    const double matched = 100.0 * total.matched / std::max(total.entities, 1);
    const double perEntity = double(total.fragments) / std::max(total.entities, 1);
    std::printf("spatial distance %d: %d figures, %.1f %% matched by one entity (lines %d/%d, arcs %d/%d, circles %d/%d), "
                "%.2f fragments each, %d of %d delivered on no figure\n",
                distance, total.entities, matched, total.byKind[0][1], total.byKind[0][0],
                total.byKind[1][1], total.byKind[1][0], total.byKind[2][1], total.byKind[2][0],
                perEntity, total.spurious, total.delivered);
    RecordProperty("matched_percent_distance" + std::to_string(distance), std::to_string(matched));
    RecordProperty("fragments_per_entity_distance" + std::to_string(distance), std::to_string(perEntity));
    ASSERT_GT(total.entities, 100);
    // Floors under today's figures, so that a change that cuts figures apart
    // again shows. The goal of 95 % is not reached: lines that meet another
    // at a T or cross one at an X come out as two collinear halves, which
    // line joining leaves apart (it joins chains of three pieces or more).
    EXPECT_EQ(total.byKind[2][1], total.byKind[2][0]);
    EXPECT_GE(matched, 60.0);
    EXPECT_LE(perEntity, 1.3);
    EXPECT_LE(total.spurious, total.delivered / 10);
  }
}

// A page wider than the vector records' coordinates is refused, not wrapped.
TEST_F(FrontEnd, PageBeyondTheCoordinateRangeIsRefused) {
  TPicture* p = AllocTPicture(4, 40000);
  ASSERT_NE(p, nullptr);
  const int32_t runs[] = {39000, 39900, -1, -1};
  for (uint32_t y = 0; y < 4; ++y) PutSlineTPicture(p, y, runs, 1);
  EXPECT_EQ(cad(p), R2V_FAILED);
  EXPECT_NE(log().find("picture too large for the vector coordinates"), std::string::npos);
  EXPECT_TRUE(delivered().empty());
  FreeTPicture(p);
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

// A MAP value beyond its 16-bit field takes the field's nearest end instead
// of wrapping round: smoothing 32,768 or 65,536 once read as the finest
// partition and 70,000 as 4,464; a smoothing of 0 or below reads as 1.
TEST_F(FrontEnd, MapParametersBeyondTheirFieldsTakeItsNearestEnd) {
  struct Case {
    double given;
    int16_t smoothing;
  };
  const Case table[] = {{-5, 1},         {0, 1},         {1, 1},          {2, 2},
                        {32767, 32767},  {32768, 32767}, {65536, 32767},  {70000, 32767},
                        {1e12, 32767},   {3.9, 3}};
  set_mapparam_units('P');
  for (const Case& c : table) {
    set_mapparam_val(MAP_SMOOTHING, vrTruncateToInt(c.given));
    set_mapparam_stale();
    EXPECT_EQ(vrShortField(get_mapparam(MAP_SMOOTHING, 400), 1), c.smoothing) << c.given;
  }
  EXPECT_EQ(vrShortField(70000), 32767);
  EXPECT_EQ(vrShortField(-70000), -32768);
  EXPECT_EQ(vrShortField(-1), -1);

  // Through the front end: a wavy stroke in an object larger than 50 pixels,
  // partitioned with the smoothing as tolerance.
  testsupport::BitmapModel page(160, 420);
  for (int x = 10; x < 410; ++x) {
    const double y = 80 + 40 * std::sin(x / 30.0), y2 = 80 + 40 * std::sin((x + 1) / 30.0);
    testsupport::drawCapsule(page, x, y, x + 1, y2, 3);
  }
  TPicture* p = testsupport::pictureFromModel(page);
  auto points = [&](double smoothing) {
    static std::vector<double> all;
    all.clear();
    const double widths[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    auto keep = [](int kind, void* data) {
      const auto* d = static_cast<const double*>(data);
      if (kind == 5) all.insert(all.end(), d + 2, d + 2 + 2 * int(d[1]));
      if (kind == 1) all.insert(all.end(), static_cast<int*>(data), static_cast<int*>(data) + 4);
    };
    EXPECT_EQ(r2vMapImage(p, 64, widths, smoothing, 0, 0, 0, 0, 'P', keep), R2V_DONE);
    return all;
  };
  const std::vector<double> finest = points(1), coarsest = points(32767);
  EXPECT_GT(finest.size(), coarsest.size());
  for (double s : {32768.0, 65536.0, 70000.0, 1e12}) EXPECT_EQ(points(s), coarsest) << s;
  for (double s : {0.0, -5.0}) EXPECT_EQ(points(s), finest) << s;
  FreeTPicture(p);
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

// Each allocation of a run failing in turn gives 27, or the whole result
// where a step can do without it, and leaves the next run whole. As inside an edit call, the object memory is made before each run
// and destroyed after it, which is where what a failed run held goes; the
// leak check at exit sees anything taken elsewhere and not given back.
TEST_F(FrontEnd, OutOfMemoryIsReportedAndReleased) {
  testsupport::Drawing d(160, 160);
  testsupport::draw(d, {testsupport::TrueEntity::Line, 3, {10, 10, 150, 20}});
  testsupport::draw(d, {testsupport::TrueEntity::Circle, 4, {80, 100, 40}});
  TPicture* p = testsupport::pictureFromModel(d.page);
  auto run = [&](convertCallBack cb, long failAt, bool* seen) {
    ogmmDestroy();
    EXPECT_EQ(VYR_initOGMMPool(), 1);
    heapFailAt(failAt);
    const int status = cad(p, cb);
    *seen = heapFailureSeen();
    return status;
  };
  bool seen = false;
  ASSERT_EQ(run(collect, 0, &seen), R2V_DONE);
  const long steps = heapAllocationCount();
  const size_t whole = delivered().size();
  ASSERT_GT(steps, 0);
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    delivered().clear();
    const int status = run(collect, n, &seen);
    heapFailAt(0);
    // A failure some step can do without (a smaller block instead) leaves
    // the whole result; any other ends the run with 27.
    if (status == R2V_DONE) EXPECT_EQ(delivered().size(), whole);
    else EXPECT_EQ(status, R2V_NO_MEMORY);
    EXPECT_TRUE(seen || status == R2V_DONE);
  }
  delivered().clear();
  EXPECT_EQ(run(collect, 0, &seen), R2V_DONE);
  EXPECT_EQ(delivered().size(), whole);
  FreeTPicture(p);
}

}  // namespace
