// The image API's drawing calls: every refusal with its code in argument
// order, and what each call draws, checked against the primitives it is made
// of drawn by hand into a second picture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "primitives/circles.h"
#include "primitives/fill.h"
#include "primitives/lines.h"
#include "primitives/polygon.h"
#include "rastapi/rastpoints.h"
#include "rastapi/rastapi.h"
#include "korvane/tests/picture_helpers.h"
#include "rastapi/tests/rastapi_support.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;
using apitest::Refusal;

namespace {

constexpr double kPi = std::numbers::pi;

// Each test draws through the API into p and builds the reference in q from primitives, then
// compares the two pixel by pixel. Both start with 80 rows and 100 columns, so 80 is the smaller
// side that wide lines clamp to.
class RastDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error word is global and outlives a test, so a code left by an earlier test would break
    // the checks for RAST_OK.
    rastLastError = RAST_OK;
    p.reset(AllocTPicture(80, 100));
    q.reset(AllocTPicture(80, 100));
  }
  BitmapModel drawn() const { return modelFromPicture(p.get()); }
  BitmapModel expected() const { return modelFromPicture(q.get()); }

  // Members are destroyed in reverse order, so the pictures go before the heap declared ahead of
  // them.
  ScratchHeap heap;
  Picture p, q;
  // Colour 1 and width 1, the thin case; tests that need another width mostly make their own
  // context.
  rastGCRecord gc{1, 1};
};

// Collects every refusal in one table and runs it at the end through expectRefusals, which
// compares pictures and contexts before and after each call.
TEST_F(RastDraw, RefusalsInArgumentOrderChangeNothing) {
  TPicture* P = p.get();
  // A fixed seed gives the same random picture on every run.
  std::mt19937 rng(5);
  BitmapModel m(80, 100);
  m.fillRandom(rng);
  Picture journaled(pictureFromModel(m));
  TPicture* J = journaled.get();
  // From here on J is a journaling target, which the last rows of the table need.
  ASSERT_EQ(UndoProtectTPicture(J), 1);

  // The good width is 3 on purpose: a width 1 point is accepted on a journaling picture, so the
  // fat point row needs a wider one to be refused.
  rastGCRecord good{1, 3}, negative{1, -1};
  rastGCRecord* G = &good;
  rastGCRecord* N = &negative;
  G_POINT pt{10, 10};
  G_LINE ln{1, 1, 20, 30};
  // The last vertex repeats the first, which makes this list good for the filled polygons as well
  // as for the polylines.
  G_POINT verts[4] = {{1, 1}, {30, 2}, {25, 40}, {1, 1}};
  G_PLINE pl{{}, 4, 0, verts};
  // Each record breaks one rule only: the bad counts keep a valid list, and the missing list keeps
  // a good count, so the code that comes back can have one cause.
  G_PLINE none{{}, 0, 0, verts}, negCount{{}, -3, 0, verts}, noList{{}, 2, 0, nullptr};
  G_PGON pg{{}, 4, 0, verts};
  G_PGON pgNone{{}, 0, 0, verts}, pgNeg{{}, -1, 0, verts}, pgNoList{{}, 5, 0, nullptr};
  // Only three entries, and the first point is not repeated at the end.
  G_POINT tri[3] = {{1, 1}, {30, 2}, {25, 40}};
  G_PGON pg3{{}, 3, 0, tri};
  // Five entries pass as a count, but dropping neighbouring repeats leaves (0, 0), (5, 0), (5, 5),
  // three points as in the list above, and the code is the same.
  G_POINT dups[5] = {{0, 0}, {0, 0}, {5, 0}, {5, 0}, {5, 5}};
  G_PGON pgDup{{}, 5, 0, dups};
  // The last column is 99, so 99.5 is already outside. -0.1 is outside too, although cutting it to
  // a whole number would give 0: the limits are tested on the doubles.
  G_EXTENTS rect{2, 3, 40, 50}, outside{2, 3, 99.5, 50}, negative0{-0.1, 3, 40, 50};
  G_ARC arc{40, 40, 20, 0, kPi};
  G_CIRC circ{40, 40, 20};
  // The ellipse calls take an untyped record and end in "not implemented", so any address that is
  // not null will do.
  const double kRecord = 0;

  std::vector<Refusal> cases;
  // Figures that take a record and a context: image 7, record 6, context 5.
  struct Figure {
    const char* name;
    // One signature for all figures lets a single loop test them; each lambda casts the record
    // back to the type its call takes.
    std::function<int32_t(rastImage, const void*, rastGC)> call;
    const void* record;
  };
  std::vector<Figure> figures = {
      {"point", [](rastImage i, const void* r, rastGC g) { return rastPoint(i, (const G_POINT*)r, g); }, &pt},
      {"line", [](rastImage i, const void* r, rastGC g) { return rastLine(i, (const G_LINE*)r, g); }, &ln},
      {"pline", [](rastImage i, const void* r, rastGC g) { return rastDrawPline(i, (const G_PLINE*)r, g); }, &pl},
      {"polygon", [](rastImage i, const void* r, rastGC g) { return rastDrawPolygon(i, (G_PLINE*)r, g); }, &pl},
      {"mline", [](rastImage i, const void* r, rastGC g) { return rastDrawMline(i, (const G_PLINE*)r, g); }, &pl},
      {"rectangle", [](rastImage i, const void* r, rastGC g) { return rastDrawRectangle(i, (const G_EXTENTS*)r, g); }, &rect},
      {"filled rectangle", [](rastImage i, const void* r, rastGC g) { return rastDrawFilledRectangle(i, (const G_EXTENTS*)r, g); }, &rect},
      {"arc", [](rastImage i, const void* r, rastGC g) { return rastDrawArc(i, (const G_ARC*)r, g); }, &arc},
      {"circle", [](rastImage i, const void* r, rastGC g) { return rastDrawCircle(i, (const G_CIRC*)r, g); }, &circ},
      {"filled circle", [](rastImage i, const void* r, rastGC g) { return rastDrawFilledCircle(i, (const G_CIRC*)r, g); }, &circ},
      {"filled polygon", [](rastImage i, const void* r, rastGC g) { return rastDrawFilledPolygon(i, (const G_PGON*)r, g); }, &pg},
      {"ellipse", [](rastImage i, const void* r, rastGC g) { return rastDrawEllipse(i, r, g); }, &kRecord},
      {"filled ellipse", [](rastImage i, const void* r, rastGC g) { return rastDrawFilledEllipse(i, r, g); }, &kRecord},
      {"elliptical arc", [](rastImage i, const void* r, rastGC g) { return rastDrawEllipticalArc(i, r, g); }, &kRecord},
  };
  // Each row leaves null everything after the argument under test. With all three null the code
  // must be that of the image, which shows that the image is checked first, then the record, then
  // the context.
  for (const Figure& f : figures) {
    const std::string n = f.name;
    // Capturing by value gives every closure its own copy of the figure, independent of the loop
    // variable.
    cases.push_back({n + " image", [=] { return double(f.call(nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE});
    cases.push_back({n + " record", [=] { return double(f.call(P, nullptr, nullptr)); }, RAST_ERR_NULL_ARG});
    cases.push_back({n + " context", [=] { return double(f.call(P, f.record, nullptr)); }, RAST_ERR_NULL_GC});
  }
  // An empty filled polygon gets the polygon code and a negative count the bad value code, while
  // an empty polyline gets bad value as well. The order of these rows does not matter, since the
  // error word is cleared before each.
  cases.insert(cases.end(), {
      {"ellipse", [&] { return double(rastDrawEllipse(P, &kRecord, G)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"filled ellipse", [&] { return double(rastDrawFilledEllipse(P, &kRecord, G)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"elliptical arc", [&] { return double(rastDrawEllipticalArc(P, &kRecord, G)); }, RAST_ERR_NOT_IMPLEMENTED},
      {"pline no vertex", [&] { return double(rastDrawPline(P, &none, G)); }, RAST_ERR_BAD_VALUE},
      {"pline negative count", [&] { return double(rastDrawPline(P, &negCount, G)); }, RAST_ERR_BAD_VALUE},
      {"pline no list", [&] { return double(rastDrawPline(P, &noList, G)); }, RAST_ERR_NULL_ARG},
      {"polygon no vertex", [&] { return double(rastDrawPolygon(P, &none, G)); }, RAST_ERR_BAD_VALUE},
      {"polygon no list", [&] { return double(rastDrawPolygon(P, &noList, G)); }, RAST_ERR_NULL_ARG},
      {"mline negative count", [&] { return double(rastDrawMline(P, &negCount, G)); }, RAST_ERR_BAD_VALUE},
      {"mline no list", [&] { return double(rastDrawMline(P, &noList, G)); }, RAST_ERR_NULL_ARG},
      {"rectangle outside", [&] { return double(rastDrawRectangle(P, &outside, G)); }, RAST_ERR_BAD_VALUE},
      {"rectangle outside before width", [&] { return double(rastDrawRectangle(P, &negative0, N)); }, RAST_ERR_BAD_VALUE},
      {"filled rectangle outside", [&] { return double(rastDrawFilledRectangle(P, &outside, G)); }, RAST_ERR_BAD_VALUE},
      {"filled rectangle negative", [&] { return double(rastDrawFilledRectangle(P, &negative0, G)); }, RAST_ERR_BAD_VALUE},
      {"filled polygon no vertex", [&] { return double(rastDrawFilledPolygon(P, &pgNone, G)); }, RAST_ERR_POLYGON},
      {"filled polygon negative", [&] { return double(rastDrawFilledPolygon(P, &pgNeg, G)); }, RAST_ERR_BAD_VALUE},
      {"filled polygon no list", [&] { return double(rastDrawFilledPolygon(P, &pgNoList, G)); }, RAST_ERR_NULL_ARG},
      {"filled polygon 3 points", [&] { return double(rastDrawFilledPolygon(P, &pg3, G)); }, RAST_ERR_POLYGON},
      {"filled polygon repeats", [&] { return double(rastDrawFilledPolygon(P, &pgDup, G)); }, RAST_ERR_POLYGON},
      {"dbl polygon image", [&] { return double(rastDrawFilledPolygonDbl(nullptr, nullptr, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"dbl polygon record", [&] { return double(rastDrawFilledPolygonDbl(P, nullptr, nullptr)); }, RAST_ERR_NULL_ARG},
      {"dbl polygon context", [&] { return double(rastDrawFilledPolygonDbl(P, &pg, nullptr)); }, RAST_ERR_NULL_GC},
      {"dbl polygon no vertex", [&] { return double(rastDrawFilledPolygonDbl(P, &pgNone, G)); }, RAST_ERR_POLYGON},
      {"dbl polygon negative", [&] { return double(rastDrawFilledPolygonDbl(P, &pgNeg, G)); }, RAST_ERR_BAD_VALUE},
      {"dbl polygon no list", [&] { return double(rastDrawFilledPolygonDbl(P, &pgNoList, G)); }, RAST_ERR_NULL_ARG},
      {"round ends image", [&] { return double(DrawRoundEnds(nullptr, 1, 1, nullptr)); }, RAST_ERR_NULL_IMAGE},
      {"round ends context", [&] { return double(DrawRoundEnds(P, 1, 1, nullptr)); }, RAST_ERR_NULL_GC},
      {"points buffer negative", [] { return double(getRastPointsBuffer(-1)); }, RAST_ERR_BAD_VALUE},
      // The primitives refuse a journaling target.
      {"journaling line", [&] { return double(rastLine(J, &ln, G)); }, RAST_ERR_JOURNALING},
      {"journaling fat point", [&] { return double(rastPoint(J, &pt, G)); }, RAST_ERR_JOURNALING},
      {"journaling pline", [&] { return double(rastDrawPline(J, &pl, G)); }, RAST_ERR_JOURNALING},
      {"journaling filled rectangle", [&] { return double(rastDrawFilledRectangle(J, &rect, G)); }, RAST_ERR_JOURNALING},
      {"journaling circle", [&] { return double(rastDrawCircle(J, &circ, G)); }, RAST_ERR_JOURNALING},
      {"journaling filled circle", [&] { return double(rastDrawFilledCircle(J, &circ, G)); }, RAST_ERR_JOURNALING},
      {"journaling arc", [&] { return double(rastDrawArc(J, &arc, G)); }, RAST_ERR_JOURNALING},
      {"journaling filled polygon", [&] { return double(rastDrawFilledPolygon(J, &pg, G)); }, RAST_ERR_JOURNALING},
  });
  // Both pictures and both contexts are compared after every row, so a call that harms a picture
  // other than its target is caught as well.
  apitest::expectRefusals(cases, {P, J}, {G, N});
  // An accepted rastDrawPolygon sets closed to 1 in the caller's record. The row without a context
  // passes this record, so 0 shows that the mark is made only after the checks.
  EXPECT_EQ(pl.closed, 0);  // a refused polygon keeps its record as it was
  // The double fill overwrites the list with (row, column) pairs, which would leave 2 here in
  // place of 30.
  EXPECT_EQ(verts[1].x, 30);
}

TEST_F(RastDraw, PointsByWidth) {
  // Coordinates are cut towards zero: (5.9, 7.2) is pixel (5, 7), and -0.5 still lands in column
  // 0. -1 is off the picture; that point draws nothing, yet the call returns 1.
  const G_POINT a{5.9, 7.2}, b{-0.5, 0}, c{-1, 0};
  EXPECT_EQ(rastPoint(p.get(), &a, &gc), 1);
  EXPECT_EQ(rastPoint(p.get(), &b, &gc), 1);
  EXPECT_EQ(rastPoint(p.get(), &c, &gc), 1);
  BitmapModel m(80, 100);
  m.set(5, 7, 1);
  m.set(0, 0, 1);
  EXPECT_EQ(drawn(), m);
  // Colour 0 clears the pixel that was set before and leaves the other one black.
  gc.colour = 0;
  EXPECT_EQ(rastPoint(p.get(), &a, &gc), 1);
  m.set(5, 7, 0);
  EXPECT_EQ(drawn(), m);

  // Widths 2 and 3 give radius 1, width 4 radius 2.
  for (auto [width, radius] : {std::pair{2, 1}, {3, 1}, {4, 2}, {9, 4}}) {
    SCOPED_TRACE(width);
    rastClearImage(p.get());
    rastClearImage(q.get());
    rastGCRecord fat{1, width};
    // Fat points cut their centre as well, so 30.8 becomes 30 and not 31. The radius is half the
    // width in whole numbers, 9 giving 4.
    const G_POINT at{30.8, 40.9};
    EXPECT_EQ(rastPoint(p.get(), &at, &fat), 1);
    DrawFilledCircleTPicture(q.get(), 30, 40, radius, 1);
    EXPECT_EQ(drawn(), expected());
  }
}

// A point of width 1 is the drawing a journaling picture accepts, so it has to be recorded:
// undoing must bring back the random picture exactly.
TEST_F(RastDraw, WidthOnePointKeepsTheJournal) {
  std::mt19937 rng(9);
  BitmapModel m(80, 100);
  m.fillRandom(rng);
  Picture j(pictureFromModel(m));
  ASSERT_EQ(UndoProtectTPicture(j.get()), 1);
  // Points in a white marker, a black marker and a stored tile, set and cleared.
  for (uint32_t y = 3; y < 80; y += 13)
    for (uint32_t x = 2; x < 100; x += 11) {
      // The parity of x + y picks the colour, so setting and clearing alternate: (2, 3) is set,
      // (13, 3) is cleared.
      rastGCRecord g{int32_t((x + y) & 1), 1};
      const G_POINT at{double(x), double(y)};
      ASSERT_EQ(rastPoint(j.get(), &at, &g), 1);
      // Reading each pixel back at once shows that the point took effect while the journal was on.
      ASSERT_EQ(rastPixelIsBlack(j.get(), &at), g.colour);
    }
  // Without a visible change the comparison after the undo would prove nothing.
  ASSERT_NE(modelFromPicture(j.get()), m);
  UndoToggleTPicture(j.get());
  EXPECT_EQ(modelFromPicture(j.get()), m);
}

TEST_F(RastDraw, LinesThinFatAndWithinOnePixel) {
  // Thin lines cut their ends and fat ones round them. Cut, the ends are (3, 3) and (3, 2), two
  // pixels; rounded, 2.6 becomes 3 and both ends are (3, 3).
  const G_LINE short1{3.4, 3.4, 3.2, 2.6};
  EXPECT_EQ(rastLine(p.get(), &short1, &gc), 1);
  DrawThinLineTPicture(q.get(), 3, 3, 3, 2, 1);
  EXPECT_EQ(drawn(), expected());

  rastClearImage(p.get());
  rastClearImage(q.get());
  rastGCRecord three{1, 3};
  EXPECT_EQ(rastLine(p.get(), &short1, &three), 1);
  // With both rounded ends on one pixel a fat line comes down to a single disc, of radius 1 for
  // width 3.
  DrawFilledCircleTPicture(q.get(), 3, 3, 1, 1);
  EXPECT_EQ(drawn(), expected());

  // A fat line: caps from the width as set, body of the width clamped to the picture.
  rastClearImage(p.get());
  rastClearImage(q.get());
  rastGCRecord wide{1, 1000};
  // Halves round away from zero, also below it: 10.5 gives 11 and -5.5 gives -6. The second end
  // lies above the picture, so clipping is covered too.
  const G_LINE l{10.5, 20.4, 70.2, -5.5};
  EXPECT_EQ(rastLine(p.get(), &l, &wide), 1);
  // The cap radius is (width - 1) / 2 in whole numbers, 499 for 1000, while the body is limited to
  // 80, the smaller side.
  DrawFilledCircleTPicture(q.get(), 11, 20, 499, 1);
  DrawFatLineTPicture(q.get(), 11, 20, 70, -6, 80, 1);
  DrawFilledCircleTPicture(q.get(), 70, -6, 499, 1);
  EXPECT_EQ(drawn(), expected());

  rastClearImage(p.get());
  rastClearImage(q.get());
  rastGCRecord seven{1, 7};
  EXPECT_EQ(rastLine(p.get(), &l, &seven), 1);
  // Width 7 is below the limit, so caps and body agree: radius 3 and width 7.
  DrawFilledCircleTPicture(q.get(), 11, 20, 3, 1);
  DrawFatLineTPicture(q.get(), 11, 20, 70, -6, 7, 1);
  DrawFilledCircleTPicture(q.get(), 70, -6, 3, 1);
  EXPECT_EQ(drawn(), expected());
}

// Widths below 5 get no cap, though the call still returns 1; from 5 on the radius is (width - 1)
// / 2, so 5 and 6 share radius 2.
TEST_F(RastDraw, RoundEndsBySetWidth) {
  for (auto [width, radius] : {std::pair{0, 0}, {4, 0}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 4}}) {
    SCOPED_TRACE(width);
    rastClearImage(p.get());
    rastClearImage(q.get());
    rastGCRecord g{1, width};
    EXPECT_EQ(DrawRoundEnds(p.get(), 40, 30, &g), 1);
    // Radius 0 in the table stands for no cap at all, so the reference stays blank.
    if (radius) DrawFilledCircleTPicture(q.get(), 40, 30, radius, 1);
    EXPECT_EQ(drawn(), expected());
  }
}

TEST_F(RastDraw, NegativeWidthIsWiderThanThePicture) {
  // Read unsigned, -1 clamps to the picture's smaller side (80) for figures;
  // a cap takes the width as set and covers the whole picture.
  rastGCRecord negative{1, -1}, eighty{1, 80};
  const G_POINT at{50, 40};
  EXPECT_EQ(rastPoint(p.get(), &at, &negative), 1);
  // A point of width 80 has radius 40, and the negative width must give the same disc.
  EXPECT_EQ(rastPoint(q.get(), &at, &eighty), 1);
  EXPECT_EQ(drawn(), expected());
  // A negative width is no error, so the code must still be clear.
  EXPECT_EQ(rastLastError, RAST_OK);

  rastClearImage(p.get());
  rastClearImage(q.get());
  const G_CIRC c{50, 40, 20};
  EXPECT_EQ(rastDrawCircle(p.get(), &c, &negative), 1);
  EXPECT_EQ(rastDrawCircle(q.get(), &c, &eighty), 1);
  EXPECT_EQ(drawn(), expected());

  rastClearImage(p.get());
  // As a cap the width is not limited: read unsigned, its radius is over two thousand million, so
  // even from the corner (3, 3) it reaches every pixel.
  EXPECT_EQ(DrawRoundEnds(p.get(), 3, 3, &negative), 1);
  BitmapModel black(80, 100);
  for (uint32_t y = 0; y < 80; ++y)
    for (uint32_t x = 0; x < 100; ++x) black.set(x, y, 1);
  EXPECT_EQ(drawn(), black);
  EXPECT_EQ(rastLastError, RAST_OK);
}

// The record is marked closed and its last vertex already repeats the first, so no further side
// may be added: four bodies, each with a cap at its start, and one cap at the end.
TEST_F(RastDraw, FatClosedSquareHasCapsAndNoClosingSegment) {
  G_POINT square[5] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}};
  G_PLINE pl{{}, 5, 1, square};
  rastGCRecord g{1, 7};
  EXPECT_EQ(rastDrawPline(p.get(), &pl, &g), 1);
  // Four rounds for five vertices, so that k + 1 stays inside the list.
  for (int k = 0; k < 4; ++k) {
    const int32_t x0 = int32_t(square[k].x), y0 = int32_t(square[k].y);
    DrawFilledCircleTPicture(q.get(), x0, y0, 3, 1);
    DrawFatLineTPicture(q.get(), x0, y0, int32_t(square[k + 1].x), int32_t(square[k + 1].y), 7, 1);
  }
  DrawFilledCircleTPicture(q.get(), 10, 10, 3, 1);
  EXPECT_EQ(drawn(), expected());

  // The polygon call marks the record closed; an open thin triangle gets its closing side.
  G_POINT tri[3] = {{5.7, 5.2}, {50.9, 12.1}, {20.5, 70.8}};
  // Three vertices, marked open, with no repeat of the first; the third side has to come from the
  // call itself.
  G_PLINE open{{}, 3, 0, tri};
  rastClearImage(p.get());
  rastClearImage(q.get());
  EXPECT_EQ(rastDrawPolygon(p.get(), &open, &gc), 1);
  // The mark is written into the caller's own record and stays there after the call.
  EXPECT_EQ(open.closed, 1);
  DrawThinLineTPicture(q.get(), 5, 5, 50, 12, 1);
  DrawThinLineTPicture(q.get(), 50, 12, 20, 70, 1);
  // The closing side is drawn here from the first vertex to the last. Thin ends are cut, so (20.5,
  // 70.8) is (20, 70).
  DrawThinLineTPicture(q.get(), 5, 5, 20, 70, 1);
  EXPECT_EQ(drawn(), expected());

  // A segment within one pixel draws that pixel; one vertex of width 7 is a cap.
  G_POINT stay[3] = {{30.2, 30.1}, {30.9, 30.7}, {40, 30}};
  G_PLINE still{{}, 3, 0, stay};
  rastClearImage(p.get());
  rastClearImage(q.get());
  EXPECT_EQ(rastDrawPline(p.get(), &still, &gc), 1);
  // The next segment starts on that same pixel, so this one line covers everything the polyline
  // draws.
  DrawThinLineTPicture(q.get(), 30, 30, 40, 30, 1);
  EXPECT_EQ(drawn(), expected());
  // Only the first vertex of the list is counted, so there is no segment, just the cap.
  G_PLINE one{{}, 1, 0, stay};
  rastClearImage(p.get());
  rastClearImage(q.get());
  EXPECT_EQ(rastDrawPline(p.get(), &one, &g), 1);
  DrawFilledCircleTPicture(q.get(), 30, 30, 3, 1);
  EXPECT_EQ(drawn(), expected());
}

TEST_F(RastDraw, MlinesRectanglesAndFilledRectangles) {
  // Vertices are taken two by two as separate lines: the first with the second, the third with the
  // fourth. The fifth has no partner and is passed over.
  G_POINT v[5] = {{1, 1}, {20, 5}, {30, 30}, {30, 70}, {90, 2}};
  G_PLINE ml{{}, 5, 0, v};
  EXPECT_EQ(rastDrawMline(p.get(), &ml, &gc), 1);
  DrawThinLineTPicture(q.get(), 1, 1, 20, 5, 1);
  DrawThinLineTPicture(q.get(), 30, 30, 30, 70, 1);
  EXPECT_EQ(drawn(), expected());
  // No vertices is nothing to draw and counts as success here, even with no list, whereas
  // rastDrawPline refuses it.
  G_PLINE empty{{}, 0, 0, nullptr};
  EXPECT_EQ(rastDrawMline(p.get(), &empty, &gc), 1);

  rastClearImage(p.get());
  rastClearImage(q.get());
  // 99 and 79 are the last column and row, the largest values a rectangle may have. The halves are
  // cut, so the near corner is (2, 3).
  const G_EXTENTS r{2.5, 3.5, 99, 79};
  EXPECT_EQ(rastDrawRectangle(p.get(), &r, &gc), 1);
  DrawThinLineTPicture(q.get(), 2, 3, 99, 3, 1);
  DrawThinLineTPicture(q.get(), 99, 3, 99, 79, 1);
  DrawThinLineTPicture(q.get(), 99, 79, 2, 79, 1);
  DrawThinLineTPicture(q.get(), 2, 79, 2, 3, 1);
  EXPECT_EQ(drawn(), expected());

  // A negative width is a huge unsigned one: its sides are the lines of the
  // effective width (the picture's smaller side), not a refusal.
  rastClearImage(p.get());
  rastClearImage(q.get());
  // A copy, because the fixture's context must keep width 1 for the filled rectangle further down.
  rastGCRecord wide = gc;
  wide.lineWidth = -1;
  const G_EXTENTS small{20, 20, 40, 30};
  EXPECT_EQ(rastDrawRectangle(p.get(), &small, &wide), 1);
  for (const G_LINE& side : {G_LINE{20, 20, 40, 20}, G_LINE{40, 20, 40, 30},
                             G_LINE{40, 30, 20, 30}, G_LINE{20, 30, 20, 20}})
    EXPECT_EQ(rastLine(q.get(), &side, &wide), 1);
  EXPECT_EQ(drawn(), expected());
  // Two blank pictures would also compare equal, so this makes sure something was drawn.
  EXPECT_FALSE(drawn() == BitmapModel(80, 100));

  rastClearImage(p.get());
  EXPECT_EQ(rastDrawFilledRectangle(p.get(), &r, &gc), 1);
  BitmapModel m(80, 100);
  // Both limits are included: the fill covers the right column and the bottom row as well.
  for (uint32_t y = 3; y <= 79; ++y)
    for (uint32_t x = 2; x <= 99; ++x) m.set(x, y, 1);
  EXPECT_EQ(drawn(), m);
}

TEST_F(RastDraw, ArcsAndCircles) {
  // From the bottom of the circle counter-clockwise to its rightmost point.
  const G_ARC quarter{50, 40, 20, -kPi / 2, 0};
  EXPECT_EQ(rastDrawArc(p.get(), &quarter, &gc), 1);
  const BitmapModel m = drawn();
  EXPECT_EQ(m.get(50, 60), 1);
  EXPECT_EQ(m.get(70, 40), 1);
  EXPECT_EQ(m.get(50, 20), 0);
  EXPECT_EQ(m.get(30, 40), 0);
  // This pixel lies 14 left of the centre and 14 below it, about 19.8 away and so practically on
  // the circle; an arc run the wrong way round would blacken it.
  EXPECT_EQ(m.get(36, 54), 0);  // the lower-left quarter stays white
  // The primitive is given the start as 3 pi / 2, the same direction as -pi / 2 folded into one
  // turn.
  DrawFatArcTPicture(q.get(), 50, 40, 20, 1, 3 * kPi / 2, 0, 1);
  EXPECT_EQ(drawn(), expected());

  // Angles many turns away fold to the same arc.
  rastClearImage(p.get());
  // The start lies a million turns back and the end three turns on, so both must be folded into
  // one turn before drawing.
  const G_ARC far{50, 40, 20, -kPi / 2 - 1e6 * 2 * kPi, 2 * kPi * 3};
  EXPECT_EQ(rastDrawArc(p.get(), &far, &gc), 1);
  EXPECT_EQ(drawn(), m);

  rastClearImage(p.get());
  rastClearImage(q.get());
  // As with lines, width decides the rounding: at width 1 the values are cut to 40, 30 and 15, at
  // width 5 they are rounded to 41, 31 and 16.
  const G_CIRC c{40.7, 30.6, 15.5};
  EXPECT_EQ(rastDrawCircle(p.get(), &c, &gc), 1);
  DrawThinCircleTPicture(q.get(), 40, 30, 15, 1);
  EXPECT_EQ(drawn(), expected());
  rastClearImage(p.get());
  rastClearImage(q.get());
  rastGCRecord five{1, 5};
  EXPECT_EQ(rastDrawCircle(p.get(), &c, &five), 1);
  DrawCircleTPicture(q.get(), 41, 31, 16, 5, 1);
  EXPECT_EQ(drawn(), expected());
  rastClearImage(p.get());
  rastClearImage(q.get());
  // A filled circle is rounded too, -3.5 going to -4. A centre left of the picture is accepted,
  // and only the part inside shows.
  const G_CIRC neg{-3.5, 30.6, 15.5};
  EXPECT_EQ(rastDrawFilledCircle(p.get(), &neg, &five), 1);
  DrawFilledCircleTPicture(q.get(), -4, 31, 16, 1);
  EXPECT_EQ(drawn(), expected());
}

TEST_F(RastDraw, FilledPolygons) {
  G_POINT rectangle[5] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}};
  G_PGON pg{{}, 5, 0, rectangle};
  EXPECT_EQ(rastDrawFilledPolygon(p.get(), &pg, &gc), 1);
  // The fill takes row before column, so the vertex (50, 10) is written 10, 50.
  const int32_t pairs[10] = {10, 10, 10, 50, 40, 50, 40, 10, 10, 10};
  FillPolygonTPicture(q.get(), pairs, 5, 1);
  EXPECT_EQ(drawn(), expected());

  rastClearImage(p.get());
  rastClearImage(q.get());
  G_POINT triangle[4] = {{5.9, 5.1}, {60.2, 9.9}, {30, 70}, {5.9, 5.1}};
  G_PGON tri{{}, 4, 0, triangle};
  EXPECT_EQ(rastDrawFilledPolygon(p.get(), &tri, &gc), 1);
  // The vertices are cut, not rounded, before the swap: (60.2, 9.9) becomes row 9, column 60.
  const int32_t triPairs[8] = {5, 5, 9, 60, 70, 30, 5, 5};
  FillPolygonTPicture(q.get(), triPairs, 4, 1);
  EXPECT_EQ(drawn(), expected());
  EXPECT_EQ(triangle[1].x, 60.2);  // the integer fill leaves the caller's list alone

  // The double fill leaves (row, column) pairs without repeats in the caller's list.
  rastClearImage(p.get());
  rastClearImage(q.get());
  // Two vertices are each given twice in a row, so the six entries come down to four.
  G_POINT dbl[6] = {{5.5, 5.25}, {60.5, 10}, {60.5, 10}, {30, 70}, {5.5, 5.25}, {5.5, 5.25}};
  G_PGON pd{{}, 6, 0, dbl};
  EXPECT_EQ(rastDrawFilledPolygonDbl(p.get(), &pd, &gc), 1);
  // The count stays 6 although only four pairs are now meaningful; a caller cannot read the
  // shorter length from the record.
  EXPECT_EQ(pd.vertcnt, 6);
  const double rowColumn[8] = {5.25, 5.5, 10, 60.5, 70, 30, 5.25, 5.5};
  for (int i = 0; i < 4; ++i) {
    // The fields have changed meaning: x now holds the row and y the column, fractions kept.
    EXPECT_EQ(dbl[i].x, rowColumn[2 * i]);
    EXPECT_EQ(dbl[i].y, rowColumn[2 * i + 1]);
  }
  dblFillPolygonTPicture(q.get(), rowColumn, 4, 1);
  EXPECT_EQ(drawn(), expected());
}

// No memory for the edge table is code 1, not the code of a polygon that
// cannot be filled (12): callers pass a refused polygon over as drawn.
TEST_F(RastDraw, NoMemoryForTheEdgeTableIsReportedAsSuch) {
  G_POINT rectangle[5] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}};
  G_PGON pg{{}, 5, 0, rectangle};
  // Growing the shared buffer beforehand keeps its own allocation out of the way, so the failures
  // below fall on memory the fill itself asks for.
  ASSERT_EQ(getRastPointsBuffer(5), 1);
  for (long n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    rastLastError = RAST_OK;
    heapFailAt(n);
    const int32_t result = rastDrawFilledPolygon(p.get(), &pg, &gc);
    // Switched off before anything is checked, because the checks allocate memory too.
    heapFailAt(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
    // A failed fill must not leave part of the polygon behind.
    EXPECT_EQ(drawn(), BitmapModel(80, 100));
  }
  for (long n = 1; n <= 3; ++n) {
    // A fresh list for each round, since the double fill may rewrite the one it is given.
    G_POINT copy[5] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}};
    G_PGON pd{{}, 5, 0, copy};
    rastLastError = RAST_OK;
    heapFailAt(n);
    const int32_t result = rastDrawFilledPolygonDbl(p.get(), &pd, &gc);
    heapFailAt(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  }
}

TEST_F(RastDraw, PointBufferOnlyGrows) {
  ASSERT_EQ(getRastPointsBuffer(100), 1);
  int32_t* big = rast_points_buffer();
  ASSERT_NE(big, nullptr);
  // Room for 100 points includes one spare pair at indexes 200 and 201; writing there shows that
  // it belongs to the buffer.
  big[2 * 100] = big[2 * 100 + 1] = 7;  // the 101st pair is there
  // A smaller request succeeds without moving the buffer, so a pointer taken earlier still holds.
  EXPECT_EQ(getRastPointsBuffer(10), 1);
  EXPECT_EQ(rast_points_buffer(), big);
  // Zero is accepted, unlike -1, which the refusal table expects to fail.
  EXPECT_EQ(getRastPointsBuffer(0), 1);
}

}  // namespace
