// The MAP road on seeded contour maps drawn by the test: every true curve
// (rings and open curves, widths 1 to 4, each open curve crossing both rings
// twice, one broken by a small gap) comes out as one polyline close to it
// both ways; crossings keep both curves whole and rings come out closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/contours.h"

namespace {

using testsupport::Curve;

std::vector<Curve>& polylines() {
  static std::vector<Curve> all;
  return all;
}
int& lineCount() {
  static int n = 0;
  return n;
}

void collect(int kind, void* data) {
  if (kind == 1) {
    ++lineCount();
    return;
  }
  const double* d = static_cast<const double*>(data);
  Curve c;
  for (int i = 0; i < int(d[1]); ++i) c.push_back({d[2 + 2 * i], d[3 + 2 * i]});
  polylines().push_back(c);
}

// Converts the map with a partition tolerance of one pixel and one width
// class, so that no chain is cut for the widths measured along a curve.
int convert(const testsupport::ContourMap& m) {
  TPicture* p = testsupport::pictureFromModel(m.page);
  p->rowDPI = p->columnDPI = 300;
  polylines().clear();
  lineCount() = 0;
  const double widths[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  const int status = r2vMapImage(p, 64, widths, 1, 0, 0, 0, 0, 'P', collect);
  FreeTPicture(p);
  return status;
}

class MapContours : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;
};

// The vectorizer and the line joining accept a straight piece up to one
// pixel of root mean square deviation from the pixels it replaces. On a
// gently bent stretch, a parabola to the scale of a pixel, the piece's chord
// then lies up to 1 / 0.298 = 3.4 pixels off the stroke's centre at its
// middle, and the end points are whole pixels.
constexpr double kBound = 4.0;

// Every true curve of the map comes out as one polyline close to it both
// ways, and the rings come out closed.
void expectWholeCurves(const testsupport::ContourMap& m) {
  ASSERT_EQ(convert(m), R2V_DONE);
  EXPECT_EQ(lineCount(), 0);
  ASSERT_EQ(polylines().size(), m.curves.size());
  std::vector<bool> taken(polylines().size(), false);
  for (size_t c = 0; c < m.curves.size(); ++c) {
    SCOPED_TRACE("curve " + std::to_string(c) + " width " + std::to_string(m.widths[c]));
    // The polyline nearest to a sparse sample of the curve is its match.
    Curve sample;
    for (size_t i = 0; i < m.curves[c].size(); i += 20) sample.push_back(m.curves[c][i]);
    size_t best = 0;
    double nearest = INFINITY;
    for (size_t k = 0; k < polylines().size(); ++k) {
      const double d = testsupport::directedHausdorff(sample, polylines()[k], 1e9);
      if (d < nearest) best = k, nearest = d;
    }
    EXPECT_FALSE(taken[best]);
    taken[best] = true;
    const Curve& got = polylines()[best];
    EXPECT_LE(testsupport::hausdorff(got, m.curves[c]), kBound);
    if (c < 2) {
      // A ring comes back to the point it started from.
      EXPECT_DOUBLE_EQ(got.front().x, got.back().x);
      EXPECT_DOUBLE_EQ(got.front().y, got.back().y);
    }
  }
}

// Seeds 4 and 7 once lost the first stretch of an open curve: a stroke whose
// many pieces fit one line as a whole ended at its second piece's end. In
// seed 5 a pinhole where a ring crosses a curve left two blobs joined by two
// tiny lines, and the ring was chained onto the curve there. In seed 15 the
// top curve crosses the right ring twice a hundred pixels apart: the two
// share one band of ink, which the curve's joined line took, and the ring
// stayed open at both of its ends while the curve was cut at one.
TEST_F(MapContours, EveryCurveComesOutAsOnePolylineOnTheTrueCurve) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectWholeCurves(testsupport::seededContourMap(seed, 2));
  }
}

// Seed 15 without that top curve. Where its bottom curve crosses the left
// ring, the ring's lower arm and the curve's right arm are the one straight
// pair at the crossing, but the ends show the curves crossing, and reading it
// so bends both less: the ring was chained onto the curve there.
TEST_F(MapContours, ShallowCrossingKeepsRingAndCurveWhole) {
  expectWholeCurves(testsupport::seededContourMap(15, 2, 560, 800, 2));
}

}  // namespace

// A tiny blot whose split line loses a piece of no length: the merge of that
// piece's two junctions releases one of them, which another line still being
// split ended at. Found by fuzzing; under ASan the run must end cleanly.
TEST_F(MapContours, MergedJunctionsLeaveNoLineEndingAtTheReleasedOne) {
  const uint8_t bits[] = {0xfb, 0xb3, 0x02, 0xfb};
  testsupport::BitmapModel page(60, 11);
  for (size_t bit = 0; bit < 8 * sizeof bits; ++bit)
    if ((bits[bit / 8] >> (bit % 8)) & 1) page.set(uint32_t(bit % 11), uint32_t(bit / 11), 1);
  TPicture* p = testsupport::pictureFromModel(page);
  const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
  EXPECT_EQ(r2vMapImage(p, 64, widths, 2, 0, 0, 0, 0, 'P', collect), R2V_DONE);
  FreeTPicture(p);
}
