// The clip tests as tables: points and their outcodes, segments with the
// parts they give back, arcs and circles with their pieces.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/commands/cliptests.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Expected segments hold this value where there is no part. It goes through EXPECT_NEAR like an
// ordinary coordinate, so it has to compare equal to itself; a NaN would fail each row that uses
// it.
constexpr double U = kClipUnset;
const G_EXTENTS kRect{0, 0, 10, 10};

struct Piece {
  double start, end;
};

// A null list gives an empty vector, so "no list" and "no pieces" look the same to the caller. The
// kind is checked before the cast because static_cast verifies nothing, and the nodes walked must
// agree with the stored count.
std::vector<Piece> Pieces(const ClipPieceList *list) {
  std::vector<Piece> out;
  if (!list) return out;
  int n = 0;
  for (const geoShape *node = list->first; node; node = node->next, ++n) {
    EXPECT_EQ(node->kind, 8);
    const auto *arc = static_cast<const geoArc *>(node->data);
    out.push_back({arc->start, arc->end});
  }
  EXPECT_EQ(n, list->count);
  return out;
}

// Order counts: piece i is compared with row i. The size assertion leaves only this helper, which
// keeps the loop within expected while the calling test still goes on to free its lists.
void ExpectPieces(const ClipPieceList *list, const std::vector<Piece> &expected) {
  const std::vector<Piece> got = Pieces(list);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start, expected[i].start, 1e-9) << i;
    EXPECT_NEAR(got[i].end, expected[i].end, 1e-9) << i;
  }
}

// End points are compared in order, so a part running the opposite way fails even if it covers the
// same ground.
void ExpectSegment(const G_LINE &got, const G_LINE &want, const char *what) {
  EXPECT_NEAR(got.x1, want.x1, 1e-9) << what;
  EXPECT_NEAR(got.y1, want.y1, 1e-9) << what;
  EXPECT_NEAR(got.x2, want.x2, 1e-9) << what;
  EXPECT_NEAR(got.y2, want.y2, 1e-9) << what;
}

} // namespace

TEST(ClipTests, PointsOutcodesAndTheBorder) {
  // The outcode adds 1 for left, 2 for right, 4 for below and 8 for above: (11, 12) gives 2 + 8 =
  // 10. The test answers 1 inside or on the border and 2 outside. The border has a tolerance: 5e-9
  // beyond 10 still counts as inside, 2e-8 does not.
  struct Case {
    G_POINT p;
    int code, test;
  } cases[] = {
      {{5, 5}, 0, 1},          {{11, 12}, 10, 2},        {{-1, -1}, 5, 2},  {{5, 10.5}, 8, 2},
      {{5, -0.5}, 4, 2},       {{10.5, 5}, 2, 2},        {{-0.5, 5}, 1, 2}, {{10 + 5e-9, -5e-9}, 0, 1},
      {{0, 10}, 0, 1},         {{10 + 2e-8, 5}, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(RectOutcode(&c.p, &kRect), c.code);
    EXPECT_EQ(PointRectTest(&c.p, &kRect), c.test);
  }
}

TEST(ClipTests, SegmentsAndTheirParts) {
  // Answers are 1 inside, 2 outside, 3 split. Parts keep the segment's direction, so going from x
  // = 15 to -5 the inside part runs from 10 to 0. The answer must be read before the parts: "past
  // a corner outside" answers 2 with the whole segment in inside, since its ends share no outcode
  // bit (1 and 8), while "both ends left" returns it in first.
  struct Case {
    const char *name;
    G_LINE s;
    int answer;
    G_LINE inside, first, second;
  } cases[] = {
      {"both ends left", {-5, 2, -1, 8}, 2, {U, U, U, U}, {-5, 2, -1, 8}, {U, U, U, U}},
      {"both ends above", {2, 12, 8, 15}, 2, {U, U, U, U}, {2, 12, 8, 15}, {U, U, U, U}},
      {"inside out across the right side", {5, 5, 15, 5}, 3, {5, 5, 10, 5}, {U, U, U, U}, {10, 5, 15, 5}},
      {"outside in across the left side", {-4, 5, 4, 5}, 3, {0, 5, 4, 5}, {-4, 5, 0, 5}, {U, U, U, U}},
      {"right to left through both sides", {15, 5, -5, 5}, 3, {10, 5, 0, 5}, {15, 5, 10, 5}, {0, 5, -5, 5}},
      {"bottom to top", {5, -5, 5, 15}, 3, {5, 0, 5, 10}, {5, -5, 5, 0}, {5, 10, 5, 15}},
      {"wholly inside", {1, 1, 9, 8}, 1, {1, 1, 9, 8}, {U, U, U, U}, {U, U, U, U}},
      {"along the left side", {0, 2, 0, 8}, 1, {0, 2, 0, 8}, {U, U, U, U}, {U, U, U, U}},
      {"through a corner", {-5, -5, 5, 5}, 3, {0, 0, 5, 5}, {-5, -5, 0, 0}, {U, U, U, U}},
      {"from a side inwards", {0, 5, 5, 5}, 1, {0, 5, 5, 5}, {0, 5, 0, 5}, {U, U, U, U}},
      {"past a corner outside", {-2, 9, 3, 14}, 2, {-2, 9, 3, 14}, {U, U, U, U}, {U, U, U, U}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    G_LINE inside, first, second;
    EXPECT_EQ(ClipLineToRect(&c.s, &kRect, &inside, &first, &second), c.answer);
    ExpectSegment(inside, c.inside, "inside");
    ExpectSegment(first, c.first, "outside at the first end");
    ExpectSegment(second, c.second, "outside at the second end");
  }
}

TEST(ClipTests, CirclesAnswerAndSplitAtTheSides) {
  // The outline decides, not the centre: radius 8 about (5, 2) passes beyond the farthest corner,
  // about 5.39 away, so the answer is 2 although the centre is inside.
  struct Case {
    const char *name;
    geoCircle c;
    G_EXTENTS r;
    int answer;
  } cases[] = {
      {"inside", {5, 5, 2}, kRect, 1},
      {"centre outside, not reaching", {20, 5, 3}, kRect, 2},
      {"enclosing a short rectangle", {5, 2, 8}, {0, 0, 10, 4}, 2},
      {"touching a side from inside", {5, 8, 2}, kRect, 1},
      {"crossing one side", {10, 5, 2}, kRect, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The answer must not depend on lists being requested; null list pointers are allowed here.
    EXPECT_EQ(ClipCircleToRect(&c.c, &c.r, 0, nullptr, nullptr), c.answer);
    ClipPieceList *in = nullptr, *out = nullptr;
    EXPECT_EQ(ClipCircleToRect(&c.c, &c.r, 1, &in, &out), c.answer);
    // Lists exist only for a split, so the other rows hand null to FreeClipPieces.
    EXPECT_EQ(in != nullptr, c.answer == 3);
    EXPECT_EQ(out != nullptr, c.answer == 3);
    FreeClipPieces(in);
    FreeClipPieces(out);
  }
  // Crossing the right side at 90 and 270 degrees: the outside half holds
  // angle 0 and is split there into two entries.
  const geoCircle c{10, 5, 2};
  ClipPieceList *in = nullptr, *out = nullptr;
  ASSERT_EQ(ClipCircleToRect(&c, &kRect, 1, &in, &out), 3);
  ExpectPieces(in, {{kPi / 2, 3 * kPi / 2}});
  // The last piece ends at 0 rather than at 2 pi; the angles are compared as plain numbers, so the
  // two are not interchangeable.
  ExpectPieces(out, {{0, kPi / 2}, {3 * kPi / 2, 0}});
  FreeClipPieces(in);
  FreeClipPieces(out);
  // Without both, only the inside list is made.
  in = out = nullptr;
  ASSERT_EQ(ClipCircleToRect(&c, &kRect, 0, &in, &out), 3);
  ExpectPieces(in, {{kPi / 2, 3 * kPi / 2}});
  EXPECT_EQ(out, nullptr);
  FreeClipPieces(in);
}

TEST(ClipTests, ArcsAnswerAndSplitAtTheSides) {
  // Arcs run counter-clockwise from start to end, and an end smaller than the start means passing
  // through angle 0. Touching a side is no crossing: the last row starts at (10, 3) on the border
  // and only moves outwards, giving 2.
  struct Case {
    const char *name;
    geoArc a;
    int answer;
  } cases[] = {
      {"inside", {5, 5, 2, 0, kPi}, 1},
      {"outside", {20, 5, 2, 0, kPi}, 2},
      {"tangent to the top from outside", {5, 12, 2, kPi, 2 * kPi}, 2},
      {"tangent to the top from inside", {5, 8, 2, 0, kPi}, 1},
      {"its circle crosses, the arc does not", {10, 5, 2, 3 * kPi / 4, 5 * kPi / 4}, 1},
      {"crossing the right side", {10, 5, 2, 0, kPi}, 3},
      {"through angle 0 across the right side", {10, 5, 2, kPi, kPi / 4}, 3},
      {"starting on the right side, going out", {10, 5, 2, 3 * kPi / 2, kPi / 4}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClipArcToRect(&c.a, &kRect, 0, nullptr, nullptr), c.answer);
  }
  const geoArc up{10, 5, 2, 0, kPi};
  ClipPieceList *in = nullptr, *out = nullptr;
  ASSERT_EQ(ClipArcToRect(&up, &kRect, 1, &in, &out), 3);
  // The arc goes from (12, 5) over (10, 7) to (8, 5), so it is cut at 90 degrees and the inside
  // piece comes second along it.
  ExpectPieces(in, {{kPi / 2, kPi}});
  ExpectPieces(out, {{0, kPi / 2}});
  FreeClipPieces(in);
  FreeClipPieces(out);
  // Starting inside at 270 degrees, out across the side and round through 0.
  const geoArc wrap{10, 5, 2, kPi, kPi / 4};
  in = out = nullptr;
  ASSERT_EQ(ClipArcToRect(&wrap, &kRect, 1, &in, &out), 3);
  ExpectPieces(in, {{kPi, 3 * kPi / 2}});
  // Unlike the circle's outside half, this piece stays one entry although it passes through angle
  // 0.
  ExpectPieces(out, {{3 * kPi / 2, kPi / 4}});
  FreeClipPieces(in);
  FreeClipPieces(out);
}
