// The image API's selection calls: how they turn double geometry into the
// back ends' integers (each call checked against the back end called by hand
// on a copy of the same drawing), the seed lists in the point buffer, and the
// degenerate figures that give 0 without a code.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "primitives/circles.h"
#include "rastapi/rastpoints.h"
#include "primitives/selection.h"
#include "rastapi/rastapi.h"
#include "korvane/tests/picture_helpers.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/drawings.h"

using namespace testsupport;

namespace {

// Makes selection calls in pairs, through the image API with fractional doubles and through the
// back end with whole numbers written out, then compares what both leave behind. The fixture
// builds image and twin from one drawing, and expectTwins compares each of them, and the selection
// that goes with it, with its counterpart. Selecting moves pixels out of a picture, so the steps
// within a test build on one another and their order matters. The whole numbers show the
// conversion expected: points, windows and line ends are cut down, while a circle's centre and
// radius are rounded.
constexpr double kPi = std::numbers::pi;

class RastSelect : public ::testing::Test {
 protected:
  // rastLastError outlives a single test, so it is reset first; a code left by an earlier test
  // would otherwise upset the checks for RAST_OK.
  void SetUp() override {
    rastLastError = RAST_OK;
    drawBand(drawing, 20, 30, 180, 40, 3);
    drawRing(drawing, 100, 75, 40, 3);
    drawBox(drawing, 5, 5, 8, 8);
    drawBox(drawing, 150, 120, 170, 140);
    image.reset(pictureFromModel(drawing));
    selection.reset(AllocTPicture(150, 200));
    twin.reset(pictureFromModel(drawing));
    twinSelection.reset(AllocTPicture(150, 200));
  }
  // The API call and the back end by hand left the same pictures.
  void expectTwins() {
    // Both sides are read back as plain bitmaps, so pictures with equal pixels match even if their
    // tiles are stored differently.
    EXPECT_EQ(modelFromPicture(image.get()), modelFromPicture(twin.get()));
    EXPECT_EQ(modelFromPicture(selection.get()), modelFromPicture(twinSelection.get()));
  }

  // Declared before the pictures, so it is built first and destroyed last: rastHeap stays set
  // until they are gone.
  ScratchHeap heap;
  // Rows come first: 150 high and 200 wide, which makes (199, 149) the last pixel and the far
  // corner of the windows below.
  BitmapModel drawing{150, 200};
  Picture image, selection, twin, twinSelection;
  rastGCRecord gc{1, 1};
};

TEST_F(RastSelect, ObjectsBySeed) {
  const G_POINT seed{6.9, 5.2};
  // Fractions are dropped: 199.9 becomes 199 and 149.2 becomes 149. Rounding 199.9 up would give
  // 200, one past the last column.
  const G_EXTENTS window{0.5, 0.9, 199.9, 149.2};
  ASSERT_EQ(rastSelectObject(image.get(), selection.get(), &seed, &window, &gc), 1);
  // The pair has no (-1, -1) after it; the count of 1 passed just before it tells how many seeds
  // there are.
  const int32_t pair[2] = {6, 5};
  ASSERT_EQ(SelectObjectTPicture(twin.get(), twinSelection.get(), 0, 0, 199, 149, 1, 1, pair), 1);
  expectTwins();
  EXPECT_EQ(rastPixelIsBlack(selection.get(), &seed), 1);
  EXPECT_EQ(rastPixelIsBlack(image.get(), &seed), 0);  // selection moves the object out
}

TEST_F(RastSelect, SeedListsGoThroughThePointBuffer) {
  // The first two seeds fall inside the two boxes, the third on white paper, and the call must
  // still give 1.
  G_POINT seeds[3] = {{6.5, 6.5}, {160.2, 130.9}, {1, 140}};
  G_PLINE pl{{}, 3, 0, seeds};
  const G_EXTENTS window{0, 0, 199, 149};
  ASSERT_EQ(rastSelectObjectPoints(image.get(), selection.get(), &pl, &window, &gc), 1);
  const int32_t* buffer = rast_points_buffer();
  // Three pairs and the closing (-1, -1) make eight numbers. They are copied out so that the back
  // end call below reads its own list and not the shared buffer.
  const std::vector<int32_t> written(buffer, buffer + 8);
  EXPECT_EQ(written, (std::vector<int32_t>{6, 6, 160, 130, 1, 140, -1, -1}));
  ASSERT_EQ(SelectObjectTPicture(twin.get(), twinSelection.get(), 0, 0, 199, 149, 1, 3, written.data()), 1);
  expectTwins();

  G_POINT path[2] = {{10, 35.5}, {60, 35.5}};
  G_PLINE line{{}, 2, 0, path};
  // The two results are compared with each other and not with 1, so the check holds whether or not
  // the path meets a figure. Both boxes have already left image and twin.
  EXPECT_EQ(rastSelectObjectPolyLines(image.get(), selection.get(), &line, &window, &gc),
            SelectObjectPolyLinesTPicture(twin.get(), twinSelection.get(), 0, 0, 199, 149, 1, 2,
                                          std::vector<int32_t>{10, 35, 60, 35, -1, -1}.data()));
  expectTwins();
}

TEST_F(RastSelect, SegmentsSpecklesAndWindowObjects) {
  // Cut down to (100, 35), where two figures meet: the band's middle is at 30 + 10 * 80 / 160 = 35
  // there, and the ring's top at 75 - 40 = 35.
  const G_POINT pick{100.8, 35.3};
  const G_EXTENTS window{0, 0, 199.7, 149.7};
  EXPECT_EQ(rastSelectSegment(image.get(), selection.get(), &pick, &window),
            SelectSegmentTPicture(twin.get(), twinSelection.get(), 0, 0, 199, 149, 100, 35));
  expectTwins();

  // Both selections are emptied, or the segment picked above would still be in them and the later
  // check for a selection that is not white would prove nothing.
  rastClearImage(selection.get());
  rastClearImage(twinSelection.get());
  EXPECT_EQ(rastSelectSpeckles(image.get(), selection.get(), &window, &gc, 5.9), 1);
  // The size 5.9 is passed on as 5. The back end need only return something other than 0, whereas
  // the API call must give exactly 1.
  EXPECT_NE(SelectSpecklesTPicture(twin.get(), twinSelection.get(), 0, 0, 199, 149, 1, 5), 0);
  expectTwins();
  EXPECT_EQ(rastImageIsAllWhite(selection.get()), 0);  // the small box is a speckle

  rastClearImage(selection.get());
  rastClearImage(twinSelection.get());
  EXPECT_EQ(rastSelectWindowObjects(image.get(), selection.get(), &window, 1, 10.5, 30.9, 0), 1);
  EXPECT_NE(SelectWindowObjectsTPicture(twin.get(), twinSelection.get(), 0, 0, 199, 149, 1, 10, 30, 0), 0);
  expectTwins();
}

TEST_F(RastSelect, LinesCirclesArcsAndTheirFits) {
  // One pixel is no line: 0 and no code.
  const G_LINE dot{10.7, 5, 10.2, 5.9};
  G_LINE fitted{};
  double width = -1;
  // Both ends are cut down to (10, 5). Rounding would give (11, 5) and (10, 6), two different
  // pixels.
  EXPECT_EQ(rastSelectLine(image.get(), selection.get(), &dot, 0, 0, 0, &fitted, &width), 0);
  EXPECT_EQ(rastLastError, RAST_OK);

  const G_LINE ln{20.9, 30.2, 180.4, 40.8};
  ASSERT_EQ(rastSelectLine(image.get(), selection.get(), &ln, 0, 0, 3, &fitted, &width), 1);
  int32_t x1, y1, x2, y2;
  int16_t w;
  ASSERT_EQ(SelectLineTPicture(twin.get(), twinSelection.get(), 20, 30, 180, 40, 0, 0, 3, &x1, &y1,
                               &x2, &y2, &w),
            1);
  expectTwins();
  // The back end's whole numbers are exact as doubles, so plain equality is enough.
  EXPECT_EQ(fitted.x1, x1);
  EXPECT_EQ(fitted.y1, y1);
  EXPECT_EQ(fitted.x2, x2);
  EXPECT_EQ(fitted.y2, y2);
  EXPECT_EQ(width, w);

  // A radius of 1.2 is selected as radius 1, not refused.
  G_CIRC outCircle{};
  const G_CIRC tiny{50.4, 50.6, 1.2};
  rastSelectCircle(image.get(), selection.get(), &tiny, 0, 0, &outCircle, &width);
  EXPECT_NE(rastLastError, RAST_ERR_DEGENERATE);

  rastClearImage(selection.get());
  rastClearImage(twinSelection.get());
  Picture fresh(pictureFromModel(drawing));
  image.swap(fresh);
  // Rounded to centre (100, 75) and radius 40, the ring as drawn; cutting down would give (99,
  // 74).
  const G_CIRC ring{99.6, 74.5, 40.4};
  ASSERT_EQ(rastSelectCircle(image.get(), selection.get(), &ring, 0, 3, &outCircle, &width), 1);
  int32_t cx, cy;
  int16_t r;
  ASSERT_EQ(SelectCircleTPicture(twin.get(), twinSelection.get(), 100, 75, 40, 0, 3, &cx, &cy, &r, &w), 1);
  expectTwins();
  EXPECT_EQ(outCircle.xcenter, cx);
  EXPECT_EQ(outCircle.ycenter, cy);
  EXPECT_EQ(outCircle.radius, r);
  EXPECT_EQ(width, w);
}

TEST_F(RastSelect, Arcs) {
  G_ARC outArc{};
  double width;
  // Start and end on the same pixel: 0 and no code.
  const G_ARC closed{100, 75, 40, 0, 2 * kPi};
  // With centre (100, 75) and radius 40, the angles 0 and 2 pi both lead to pixel (140, 75).
  EXPECT_EQ(rastSelectArc(image.get(), selection.get(), &closed, 0, 0, 3, &outArc, &width), 0);
  EXPECT_EQ(rastLastError, RAST_OK);

  const G_ARC upper{100, 75, 40, 0.3, 2.8};
  ASSERT_EQ(rastSelectArc(image.get(), selection.get(), &upper, 0, 0, 3, &outArc, &width), 1);
  int32_t sx, sy, mx, my, ex, ey;
  // The back end takes an arc as three pixels and not as a centre with angles, so the arc is
  // converted first.
  arcThreePoints(&upper, &sx, &sy, &mx, &my, &ex, &ey);
  int32_t p[6];
  int16_t w;
  ASSERT_EQ(SelectArcTPicture(twin.get(), twinSelection.get(), sx, sy, mx, my, ex, ey, 0, 0, 3,
                              &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &w),
            1);
  expectTwins();
  int32_t cx, cy, r;
  // The fitted arc also comes back as three points. The circle through them gives the centre and
  // radius that the API must report.
  circleThroughThreePoints(p[0], p[1], p[2], p[3], p[4], p[5], &cx, &cy, &r);
  EXPECT_EQ(outArc.xcenter, cx);
  EXPECT_EQ(outArc.ycenter, cy);
  EXPECT_EQ(outArc.radius, r);
  EXPECT_EQ(width, w);
  // The angles are counter-clockwise as displayed, within 0 to 2 pi, near the ones asked for.
  EXPECT_NEAR(outArc.stangle, 0.3, 0.1);
  // At radius 40, a tolerance of 0.1 radian is about 4 pixels along the arc.
  EXPECT_NEAR(outArc.endangle, 2.8, 0.1);
  EXPECT_NEAR(outArc.xcenter + outArc.radius * std::cos(outArc.stangle), p[0], 1.0);
  // The sine is subtracted because y grows downwards while the angles run counter-clockwise.
  EXPECT_NEAR(outArc.ycenter - outArc.radius * std::sin(outArc.stangle), p[1], 1.0);
}

}  // namespace
