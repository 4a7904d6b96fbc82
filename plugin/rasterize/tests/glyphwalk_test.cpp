// The glyph byte codes and the strokes they give, worked out by hand from
// the codes: vectors, pen, scale, position stack, displacements, octant,
// fractional and bulge arcs, vertical-only commands, subshapes, and
// definitions that are damaged.
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/rasterize/glyphwalk.h"

namespace {

// Runs WalkGlyph over short byte strings and compares the strokes it hands to a recording sink
// with coordinates computed beforehand. Recorder serves both directions of a walk: it stores the
// segments, arcs, bulges, end flags and messages it is given, and answers requests for subshapes
// from its own map, which a test therefore fills before walking. Single definitions sit in one
// table run by one loop, while the matrix, subshape and limit tests build their own codes. The
// last test leaves the walker out and checks GlyphMatrix through TransformPoints2x2.
constexpr double kPi = std::numbers::pi;
// Both the cosine and the sine of 45 degrees, so an arc of radius 2 starting there has its centre
// 2 * kR2 left of and below the pen.
constexpr double kR2 = std::numbers::sqrt2 / 2;

// S segment (x0 y0 x1 y1), A arc and B bulge (cx cy r start end).
struct Stroke {
  char kind;
  // Four numbers for S, five for A and B. Angles are in radians and run counter-clockwise from
  // start to end whichever way the pen travelled, so a clockwise octant arc from 45 to 0 degrees
  // is stored as 0 to kPi / 4.
  std::vector<double> v;
};

std::string show(const std::vector<Stroke> &strokes) {
  std::string s;
  for (const Stroke &k : strokes) {
    s += k.kind;
    for (double d : k.v) s += " " + std::to_string(d);
    s += "; ";
  }
  return s;
}

class Recorder : public GlyphSink {
public:
  int segment(const double from[2], const double to[2]) override {
    strokes.push_back({'S', {from[0], from[1], to[0], to[1]}});
    return 0;
  }
  int arc(const double c[2], double r, double s, double e) override {
    strokes.push_back({'A', {c[0], c[1], r, s, e}});
    return 0;
  }
  int bulge(const double c[2], double r, double s, double e) override {
    strokes.push_back({'B', {c[0], c[1], r, s, e}});
    return 0;
  }
  int end(bool normal) override {
    // Each walk adds one flag, nested subshapes included, so the size of ends also counts the
    // glyphs entered.
    ends.push_back(normal);
    return 0;
  }
  const unsigned char *fetch(int number, int *length) override {
    auto it = glyphs.find(number);
    // A null answer stands for a subshape the font does not have; length is left unset then.
    if (it == glyphs.end()) return nullptr;
    *length = static_cast<int>(it->second.size());
    // The pointer leads into the map's own vector, so glyphs must not be changed while a walk is
    // running.
    return it->second.data();
  }
  void report(int message) override { messages.push_back(message); }

  std::map<int, std::vector<unsigned char>> glyphs;
  std::vector<Stroke> strokes;
  std::vector<bool> ends;
  std::vector<int> messages;
};

struct Case {
  const char *what;
  // In a plain vector byte the high half is the length and the low half one of sixteen directions:
  // 0x34 is length 3 in direction 4, straight up, which scale 2 turns into (0, 6). Odd directions
  // move a half unit on one axis, so 0x11 at scale 2 goes by (2, 1).
  std::vector<unsigned char> codes;
  double scale;
  int vertical;
  std::vector<Stroke> strokes;
  // Result and messages come last with defaults so that rows expecting success can leave them out.
  int result = 0;
  std::vector<int> messages = {};
};

// Arc rows derive the centre from the pen, which stands on the start angle. For {10, 1, 0x91} at
// scale 2 the radius is 2, the sign bit means clockwise, the next digit is start octant 1 and the
// last a count of 1. The centre is (-2 * kR2, -2 * kR2) and the pen ends at angle 0, where the
// next segment starts. In the fractional row, 128 / 256 of an octant adds 22.5 degrees to 45 and
// to 90, and the radius is 1 * 256 + 44 = 300.
const std::vector<Case> &cases() {
  static const std::vector<Case> table = {
      {"vector 0x34 at scale 2 moves by (0, 6)", {0x34, 0}, 2, 0, {{'S', {0, 0, 0, 6}}}},
      {"the sixteen directions",
       {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0},
       2,
       0,
       {{'S', {0, 0, 2, 0}},   {'S', {2, 0, 4, 1}},   {'S', {4, 1, 6, 3}},   {'S', {6, 3, 7, 5}},
        {'S', {7, 5, 7, 7}},   {'S', {7, 7, 6, 9}},   {'S', {6, 9, 4, 11}},  {'S', {4, 11, 2, 12}},
        {'S', {2, 12, 0, 12}}, {'S', {0, 12, -2, 11}}, {'S', {-2, 11, -4, 9}}, {'S', {-4, 9, -5, 7}},
        {'S', {-5, 7, -5, 5}}, {'S', {-5, 5, -4, 3}}, {'S', {-4, 3, -2, 1}}, {'S', {-2, 1, 0, 0}}}},
      {"pen up moves without drawing, pen down draws again", {2, 0x20, 1, 0x24, 0}, 1, 0, {{'S', {2, 0, 2, 2}}}},
      {"code 4 multiplies and code 3 divides the scale", {4, 3, 0x10, 3, 6, 0x10, 0}, 1, 0,
       {{'S', {0, 0, 3, 0}}, {'S', {3, 0, 3.5, 0}}}},
      {"code 3 with a divisor of 0 keeps the scale", {3, 0, 0x10, 0}, 2, 0, {{'S', {0, 0, 2, 0}}}},
      {"push and pop return to the saved position", {5, 0x20, 6, 0x14, 0}, 1, 0,
       {{'S', {0, 0, 2, 0}}, {'S', {0, 0, 0, 1}}}},
      {"a sixth push fails and nothing more is drawn", {5, 5, 5, 5, 5, 5, 0x10, 0}, 1, 0, {}, 2, {446}},
      {"a pop from an empty stack fails", {0x10, 6, 0x10, 0}, 1, 0, {{'S', {0, 0, 1, 0}}}, 2, {447}},
      {"code 8 moves by signed bytes", {8, 2, 0xFD, 0}, 1, 0, {{'S', {0, 0, 2, -3}}}},
      {"code 9 moves pair by pair up to (0, 0)", {9, 1, 1, 0xFF, 0, 0, 0, 0x10, 0}, 1, 0,
       {{'S', {0, 0, 1, 1}}, {'S', {1, 1, 0, 1}}, {'S', {0, 1, 1, 1}}}},
      {"code 14 then 8 is skipped in horizontal text", {14, 8, 2, 0xFD, 0x10, 0}, 1, 0, {{'S', {0, 0, 1, 0}}}},
      {"code 14 then 8 is drawn in vertical text", {14, 8, 2, 0xFD, 0x10, 0}, 1, 1,
       {{'S', {0, 0, 2, -3}}, {'S', {2, -3, 3, -3}}}},
      {"code 14 does not hold back an arc", {14, 10, 1, 0x04, 0}, 1, 0, {{'A', {-1, 0, 1, 0, kPi}}}},
      {"octant arc 0x91 runs clockwise from 45 to 0 degrees", {10, 1, 0x91, 0x10, 0}, 2, 0,
       {{'A', {-2 * kR2, -2 * kR2, 2, 0, kPi / 4}}, {'S', {2 - 2 * kR2, -2 * kR2, 4 - 2 * kR2, -2 * kR2}}}},
      {"an octant count of 0 is a full circle", {10, 3, 0x20, 0}, 1, 0, {{'A', {0, -3, 3, kPi / 2, kPi / 2}}}},
      {"fractional arc: 0.5 octant offsets, radius 300", {11, 128, 128, 1, 44, 0x11, 0}, 1, 0,
       {{'A', {-300 * std::cos(67.5 * kPi / 180), -300 * std::sin(67.5 * kPi / 180), 300, 67.5 * kPi / 180,
               112.5 * kPi / 180}}}},
      {"bulge 127 is a half circle below the chord", {12, 2, 0, 127, 0}, 1, 0, {{'B', {1, 0, 1, kPi, 0}}}},
      {"bulge -127 is a half circle above the chord", {12, 2, 0, 0x81, 0}, 1, 0, {{'B', {1, 0, 1, 0, kPi}}}},
      {"code 13 with bulge 0 only moves", {13, 2, 0, 0, 0, 2, 0x7F, 0, 0, 0}, 1, 0,
       {{'B', {2, 1, 1, 1.5 * kPi, kPi / 2}}}},
      {"a missing terminator ends the glyph where it is", {0x10, 0x14}, 1, 0,
       {{'S', {0, 0, 1, 0}}, {'S', {1, 0, 1, 1}}}},
      {"truncated parameters end the glyph", {0x10, 8, 2}, 1, 0, {{'S', {0, 0, 1, 0}}}},
      {"a truncated arc ends the glyph", {11, 0, 0, 0}, 1, 0, {}},
  };
  return table;
}

TEST(GlyphWalkTest, EachDefinitionGivesTheStrokesWorkedByHand) {
  const double identity[4] = {1, 0, 0, 1}, origin[2] = {0, 0};
  for (const Case &c : cases()) {
    Recorder sink;
    GlyphPen pen;
    // WalkGlyph takes the scale through a non-const pointer and the table is const, so each case
    // passes its own copy, along with a fresh pen at (0, 0).
    double scale = c.scale;
    const int result = WalkGlyph(sink, GlyphFontFacts{}, c.codes.data(), static_cast<int>(c.codes.size()), origin,
                                 identity, &pen, &scale, 0, c.vertical, 0);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(sink.messages, c.messages) << c.what;
    // Fatal, unlike the checks above, because the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(sink.strokes.size(), c.strokes.size()) << c.what << ": " << show(sink.strokes);
    for (size_t i = 0; i < c.strokes.size(); ++i) {
      EXPECT_EQ(sink.strokes[i].kind, c.strokes[i].kind) << c.what;
      for (size_t k = 0; k < c.strokes[i].v.size(); ++k)
        EXPECT_NEAR(sink.strokes[i].v[k], c.strokes[i].v[k], 1e-9) << c.what << " stroke " << i << ": "
                                                                      << show(sink.strokes);
    }
    ASSERT_EQ(sink.ends.size(), 1u) << c.what;
    // Only a failed walk ends with false. Truncated definitions return 0 and so must end normally,
    // keeping the strokes made before the cut.
    EXPECT_EQ(sink.ends[0], c.result == 0) << c.what;
  }
}

// The origin is added after the matrix; arcs take the rotation on their
// angles while their centre goes through the matrix.
TEST(GlyphWalkTest, TheMatrixAndOriginPlaceStrokesAndRotationTurnsArcs) {
  Recorder sink;
  GlyphPen pen;
  double scale = 1;
  // This quarter turn sends (x, y) to (-y, x), so the segment to (2, 0) ends at (0, 2), and at
  // (10, 22) once the origin is added.
  const double turn[4] = {0, 1, -1, 0}, origin[2] = {10, 20};
  const std::vector<unsigned char> codes = {0x20, 10, 1, 0x02, 0};
  EXPECT_EQ(WalkGlyph(sink, GlyphFontFacts{}, codes.data(), 5, origin, turn, &pen, &scale, kPi / 2, 0, 0), 0);
  ASSERT_EQ(sink.strokes.size(), 2u) << show(sink.strokes);
  // The arc byte 0x02 starts at octant 0 and spans two octants. With the pen at (2, 0) and radius
  // 1 its centre is (1, 0), placed at (10, 21), and its angles 0 to kPi / 2 each gain the rotation
  // of kPi / 2.
  const std::vector<double> line = {10, 20, 10, 22}, arc = {10, 21, 1, kPi / 2, kPi};
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(sink.strokes[0].v[k], line[k], 1e-9);
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(sink.strokes[1].v[k], arc[k], 1e-9) << show(sink.strokes);
}

// Short subshapes below 256 leave the pen where they end; the extended form
// starts the nested glyph at its own origin, scaled by width / below and
// height / above, and puts the pen back.
TEST(GlyphWalkTest, SubshapesKeepOrRestoreThePosition) {
  Recorder sink;
  sink.glyphs[65] = {0x20, 0};
  sink.glyphs[0x1234] = {0x10, 0x14, 0};
  GlyphFontFacts font;
  font.above = 4, font.below = 2;
  GlyphPen pen;
  double scale = 1;
  const double identity[4] = {1, 0, 0, 1}, origin[2] = {0, 0};
  // After 7, 65 and 0x10 the pen is at (3, 0). The 0 after the second 7 selects the extended form:
  // number 0x1234, offset (1, 2), width 4, height 8. The nested origin is then (4, 2) and both
  // scales are 2, from 4 / 2 and 8 / 4. The closing 0x14 starts from (3, 0) again.
  const std::vector<unsigned char> codes = {7, 65, 0x10, 7, 0, 0x12, 0x34, 1, 2, 4, 8, 0x14, 0};
  EXPECT_EQ(WalkGlyph(sink, font, codes.data(), static_cast<int>(codes.size()), origin, identity, &pen, &scale, 0,
                      0, 0),
            0);
  const std::vector<std::vector<double>> want = {
      {0, 0, 2, 0}, {2, 0, 3, 0}, {4, 2, 6, 2}, {6, 2, 6, 4}, {3, 0, 3, 1}};
  ASSERT_EQ(sink.strokes.size(), want.size()) << show(sink.strokes);
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(sink.strokes[i].v[k], want[i][k], 1e-9) << show(sink.strokes);
  // One end for each of the two subshapes and one for the outer glyph.
  EXPECT_EQ(sink.ends.size(), 3u);
}

// A Unicode font names its subshape in two bytes.
TEST(GlyphWalkTest, UnicodeSubshapesTakeTwoBytes) {
  Recorder sink;
  sink.glyphs[0x0102] = {0x10, 0};
  GlyphFontFacts font;
  font.unicode = true;
  GlyphPen pen;
  double scale = 1;
  const double identity[4] = {1, 0, 0, 1}, origin[2] = {0, 0};
  // The high byte comes first, so 1, 2 names 0x0102. Taken as a single byte, the number would be
  // 1, which the recorder does not hold.
  const std::vector<unsigned char> codes = {7, 1, 2, 0};
  EXPECT_EQ(WalkGlyph(sink, font, codes.data(), 4, origin, identity, &pen, &scale, 0, 0, 0), 0);
  ASSERT_EQ(sink.strokes.size(), 1u);
}

// A glyph that holds itself is abandoned at the depth limit instead of
// running the stack out; a missing subshape abandons its parent.
TEST(GlyphWalkTest, SelfHoldingAndMissingSubshapesAbandonTheGlyph) {
  Recorder sink;
  // Draws one unit before calling itself, so the strokes count the levels reached.
  sink.glyphs[66] = {0x10, 7, 66, 0};
  GlyphPen pen;
  double scale = 1;
  const double identity[4] = {1, 0, 0, 1}, origin[2] = {0, 0};
  const std::vector<unsigned char> codes = {7, 66, 0};
  EXPECT_EQ(WalkGlyph(sink, GlyphFontFacts{}, codes.data(), 3, origin, identity, &pen, &scale, 0, 0, 0), 2);
  // A single message is expected although every open level is abandoned.
  EXPECT_EQ(sink.messages, std::vector<int>{kGlyphNestedTooDeep});
  EXPECT_EQ(sink.strokes.size(), static_cast<size_t>(kMaxSubshapeDepth));
  // The outer glyph draws nothing but still ends, hence one more end than strokes. The call
  // refused at the limit adds neither.
  EXPECT_EQ(sink.ends.size(), static_cast<size_t>(kMaxSubshapeDepth) + 1);

  Recorder missing;
  // The 0x10 after the missing subshape must leave no stroke, which shows that the parent stops
  // there.
  const std::vector<unsigned char> other = {7, 67, 0x10, 0};
  EXPECT_EQ(WalkGlyph(missing, GlyphFontFacts{}, other.data(), 4, origin, identity, &pen, &scale, 0, 0, 0), 2);
  EXPECT_TRUE(missing.strokes.empty());
}

// Glyphs that each call the next many times are stopped by the count of
// calls before they multiply beyond any time: 40 calls a level, 10 levels.
TEST(GlyphWalkTest, SubshapesCalledTooOftenAbandonTheGlyph) {
  Recorder sink;
  for (int level = 0; level < 10; ++level) {
    std::vector<unsigned char> calls;
    // Glyph 100 + level calls the next number 40 times, so a full walk would reach glyph 110 40^10
    // times, about 10^16. The cast is needed because a braced list of bytes does not accept a
    // computed int.
    for (int i = 0; i < 40; ++i) calls.insert(calls.end(), {7, static_cast<unsigned char>(101 + level)});
    calls.push_back(0);
    sink.glyphs[100 + level] = calls;
  }
  sink.glyphs[110] = {0x10, 0};
  GlyphPen pen;
  double scale = 1;
  const double identity[4] = {1, 0, 0, 1}, origin[2] = {0, 0};
  const std::vector<unsigned char> codes = {7, 100, 0};
  EXPECT_EQ(WalkGlyph(sink, GlyphFontFacts{}, codes.data(), 3, origin, identity, &pen, &scale, 0, 0, 0), 2);
  EXPECT_EQ(sink.messages, std::vector<int>{kGlyphNestedTooDeep});
  // A loose bound on the glyphs entered: it shows the walk was cut short without fixing the exact
  // limit.
  EXPECT_LT(sink.ends.size(), 5000u);
}

TEST(GlyphWalkTest, GlyphMatrixMirrorsBeforeTurning) {
  GlyphRecord r;
  r.widthFactor = 2;
  r.backward = 1;
  r.upsideDown = 1;
  r.rotation = kPi / 2;
  double m[4];
  GlyphMatrix(m, &r);
  double p[4] = {1, 1, 0, 0};
  // The result goes back into the array it was read from.
  TransformPoints2x2(p, m, p);
  // (1, 1) -> width (2, 1) -> mirrored (-2, -1) -> turned a quarter (1, -2).
  EXPECT_NEAR(p[0], 1, 1e-12);
  // Widening after the turn instead of before it would give (2, -1), so this pair also fixes that
  // order.
  EXPECT_NEAR(p[1], -2, 1e-12);
  // Starts from a clean record so that the width, mirroring and rotation above do not carry into
  // the slant check.
  r = GlyphRecord{};
  r.oblique = kPi / 4;
  GlyphMatrix(m, &r);
  double q[4] = {0, 1, 0, 0};
  TransformPoints2x2(q, m, q);
  // A slant of 45 degrees shifts a point sideways by its height times tan 45 = 1, so (0, 1)
  // becomes (1, 1) with its height unchanged.
  EXPECT_NEAR(q[0], 1, 1e-12);
  EXPECT_NEAR(q[1], 1, 1e-12);
}

} // namespace
