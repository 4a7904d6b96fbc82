// Placement and string assembly on made-up characters: the spacing rules,
// heights, alignment, reading order within and across lines, and the cutting
// of touching blobs at given positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "textrec/assemble.h"
#include "textrec/extract.h"
#include "textrec/textpanel.h"
#include "textrec/verifywords.h"

namespace {

// A filled box of pixels as a character with its result.
struct Made {
  int x0, y0, x1, y1;
  const char* label;
  int size, height;
  int orientation = 0;
};

struct Lists {
  textCharNode* chars = nullptr;
  textCharResult* results = nullptr;
  ~Lists() { freeCharsAndResults(chars, results); }
};

void make(Lists& l, const std::vector<Made>& made) {
  textCharNode** cl = &l.chars;
  textCharResult** rl = &l.results;
  for (const Made& m : made) {
    const int n = (m.x1 - m.x0 + 1) * (m.y1 - m.y0 + 1);
    auto* points = new textPoint[n];
    int i = 0;
    for (int y = m.y0; y <= m.y1; ++y)
      for (int x = m.x0; x <= m.x1; ++x) points[i++] = {double(x), double(y)};
    *cl = new textCharNode{nullptr, 0, 0, n, points};
    auto* r = new textCharResult{};
    for (int k = 0; k < 8 && m.label[k]; ++k) r->label[k] = m.label[k];
    r->size = m.size;
    r->height = m.height;
    r->orientation = m.orientation;
    *rl = r;
    cl = &(*cl)->next;
    rl = &r->next;
  }
}

struct Out {
  std::vector<std::string> strings;
  std::vector<double> heights;
  std::vector<textPoint> positions;
};

Out assemble(const std::vector<Made>& made, int maxSpaces, double spaceSize = 1,
             int alignment = 0, int16_t orientation = 0) {
  Lists l;
  make(l, made);
  placeCharacters(l.chars, l.results);
  char** strings;
  double* heights;
  textPoint* positions;
  int32_t count;
  EXPECT_EQ(assembleStrings(&l.chars, &l.results, &strings, &count, &heights, &positions,
                            alignment, spaceSize, orientation, maxSpaces, 0, 0, 0, nullptr),
            1);
  Out out;
  for (int32_t i = 0; i < count; ++i) {
    out.strings.push_back(strings[i]);
    out.heights.push_back(heights[i]);
    out.positions.push_back(positions[i]);
  }
  freeStringArrays(&count, &heights, &positions, &strings);
  EXPECT_EQ(count, 0);
  return out;
}

using V = std::vector<std::string>;

TEST(StringAssembly, SpacesFromGapsInUnitsOfSize) {
  // Boxes 15 wide and 20 high; the second starts 30 pixels after the first ends.
  const std::vector<Made> pair = {{0, 0, 14, 19, "A", 20, 20}, {45, 0, 59, 19, "B", 20, 20}};
  EXPECT_EQ(assemble(pair, 1).strings, (V{"A B"}));
  EXPECT_EQ(assemble(pair, 0).strings, (V{"A", "B"}));
  // A narrow character stretches the spacing: the same gap is no space.
  const std::vector<Made> narrow = {{0, 0, 4, 19, "|", 20, 20}, {35, 0, 49, 19, "B", 20, 20}};
  EXPECT_EQ(assemble(narrow, 1).strings, (V{"|B"}));
  // Overlapping by a whole unit joins with one space, by less with none.
  const std::vector<Made> far = {{0, 0, 44, 19, "W", 20, 20}, {20, 0, 59, 19, "X", 20, 20}};
  EXPECT_EQ(assemble(far, 1).strings, (V{"W X"}));
  const std::vector<Made> near = {{0, 0, 24, 19, "W", 20, 20}, {20, 0, 39, 19, "X", 20, 20}};
  EXPECT_EQ(assemble(near, 1).strings, (V{"WX"}));
}

TEST(StringAssembly, HeightIsTheIntegerAverageWithSpaces) {
  const Out out = assemble({{0, 0, 14, 19, "A", 20, 20}, {45, 0, 59, 19, "Bc", 20, 11}}, 1);
  ASSERT_EQ(out.strings, (V{"A Bc"}));
  EXPECT_EQ(out.heights[0], double((20 + 11 + 11 + 11) / 4));
  EXPECT_EQ(out.positions[0].x, 0);
  EXPECT_EQ(out.positions[0].y, 19);
}

TEST(StringAssembly, AlignmentSplitsCharactersThatShareTooLittleHeight) {
  // The second shares 8 of its 20 rows with the first.
  const std::vector<Made> offset = {{0, 0, 14, 19, "A", 20, 20}, {16, 12, 30, 31, "B", 20, 20}};
  EXPECT_EQ(assemble(offset, 2, 1, 50).strings, (V{"A", "B"}));
  EXPECT_EQ(assemble(offset, 2, 1, 30).strings, (V{"AB"}));
}

TEST(StringAssembly, LinesThenReadingOrderWhateverTheListOrder) {
  const std::vector<Made> shuffled = {
      {40, 40, 54, 59, "E", 20, 20}, {20, 0, 34, 19, "B", 20, 20}, {0, 40, 14, 59, "D", 20, 20},
      {0, 0, 14, 19, "A", 20, 20},   {40, 0, 54, 19, "C", 20, 20}, {20, 40, 34, 59, "|", 20, 20},
  };
  // Only the given orientation takes part; an empty label never does.
  std::vector<Made> withOthers = shuffled;
  withOthers.push_back({60, 0, 74, 19, "Z", 20, 20, 90});
  withOthers.push_back({80, 0, 94, 19, "", 20, 20});
  EXPECT_EQ(assemble(withOthers, 0, 1).strings, (V{"ABC", "D|E"}));
}

// What the word callback saw of the panel: the frame's extent.
struct Seen {
  int calls = 0;
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
};
Seen seen;
int recordPanel(const char*, const char*, const char* shown, char* chosen, int length, double*, int,
                ocrDrawFunc, ocrDrawFunc, int*) {
  const textPanelState* p = textPanel();
  ++seen.calls;
  for (int i = 0; i < p->pointCount; ++i) {
    seen.x0 = std::min(seen.x0, p->points[2 * i]);
    seen.x1 = std::max(seen.x1, p->points[2 * i]);
    seen.y0 = std::min(seen.y0, p->points[2 * i + 1]);
    seen.y1 = std::max(seen.y1, p->points[2 * i + 1]);
  }
  std::snprintf(chosen, size_t(length) + 1, "%s", shown);
  return 1;
}

// In word mode a word's frame surrounds its characters on the image, in
// every orientation: the boxes go back from the text's frame to the image.
TEST(StringAssembly, WordFramesSurroundTheWordOnTheImage) {
  for (int16_t o : {0, 90, 180, 270}) {
    SCOPED_TRACE(o);
    // Two characters of a word written at angle o, 12 pixels apart along it.
    const double c = std::cos(o * std::numbers::pi / 180), sn = std::sin(o * std::numbers::pi / 180);
    std::vector<Made> made;
    for (int k = 0; k < 2; ++k) {
      const int cx = 100 + int(std::lround(12 * k * c)), cy = 100 - int(std::lround(12 * k * sn));
      made.push_back({cx - 4, cy - 4, cx + 4, cy + 4, k ? "B" : "A", 10, 10, o});
    }
    Lists l;
    make(l, made);
    placeCharacters(l.chars, l.results);
    char** strings;
    double* heights;
    textPoint* positions;
    int32_t count;
    seen = {};
    ASSERT_EQ(assembleStrings(&l.chars, &l.results, &strings, &count, &heights, &positions, 0, 1, o, 1,
                              1, 0, 100, reinterpret_cast<void*>(recordPanel)),
              1);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(strings[0], "AB");
    freeStringArrays(&count, &heights, &positions, &strings);
    ASSERT_EQ(seen.calls, 1);
    // Every pixel of both characters lies inside the frame, 8 pixels out.
    const double lowX = std::min(made[0].x0, made[1].x0), highX = std::max(made[0].x1, made[1].x1);
    const double lowY = std::min(made[0].y0, made[1].y0), highY = std::max(made[0].y1, made[1].y1);
    EXPECT_NEAR(seen.x0, lowX - 7, 1.5);
    EXPECT_NEAR(seen.x1, highX + 7, 1.5);
    EXPECT_NEAR(seen.y0, lowY - 8, 1.5);
    EXPECT_NEAR(seen.y1, highY + 8, 1.5);
  }
}

TEST(StringAssembly, AnEmptyListGivesNoStrings) {
  EXPECT_TRUE(assemble({}, 1).strings.empty());
}

TEST(Placement, CentreAndInsertionCorner) {
  Lists l;
  make(l, {{10, 20, 19, 39, "A", 20, 20}, {10, 20, 19, 39, "B", 20, 20, 90}});
  placeCharacters(l.chars, l.results);
  EXPECT_EQ(l.chars->centreX, 14);
  EXPECT_EQ(l.chars->centreY, 29);
  EXPECT_EQ(l.results->corner[0], 10);
  EXPECT_EQ(l.results->corner[1], 39);
  // Turned by 90 degrees the box's lower left corner is the image's lower right.
  const textCharResult* r = l.results->next;
  EXPECT_NEAR(r->corner[0], 19, 1e-9);
  EXPECT_NEAR(r->corner[1], 39, 1e-9);
}

TEST(TouchingCharacters, CutAtPositionsIntoPiecesLeftToRight) {
  Lists l;
  make(l, {{0, 0, 3, 3, "a", 4, 4}, {10, 0, 29, 9, "?", 20, 10}, {40, 0, 41, 1, "b", 2, 2}});
  // Pieces begin at columns 5 and 12 of the blob and end before 15; the
  // blob is 20 columns wide.
  const int32_t positions[] = {0, 5, 12, 15};
  ASSERT_EQ(splitCharacterAt(&l.chars->next, 10, positions, 4), 1);
  std::vector<std::pair<int, int>> spans;
  std::vector<int> counts;
  for (textCharNode* n = l.chars; n; n = n->next) {
    int lo = 1 << 20, hi = -1;
    for (int i = 0; i < n->count; ++i) {
      lo = std::min(lo, int(n->points[i].x));
      hi = std::max(hi, int(n->points[i].x));
    }
    spans.push_back({lo, hi});
    counts.push_back(n->count);
  }
  EXPECT_EQ(spans,
            (std::vector<std::pair<int, int>>{{0, 3}, {10, 14}, {15, 21}, {22, 24}, {40, 41}}));
  EXPECT_EQ(counts, (std::vector<int>{16, 50, 70, 30, 4}));
  EXPECT_EQ(l.chars->next->centreX, 12);
  EXPECT_EQ(l.chars->next->centreY, 4);
}

TEST(TouchingCharacters, OnlyBlobsOfTheRightSizeAreOffered) {
  struct Case {
    int32_t w, h, min, max;
    bool cut;
  };
  const Case cases[] = {
      {40, 30, 10, 50, true},   {250, 30, 1, 1000, false}, {199, 30, 1, 1000, true},
      {40, 70, 1, 1000, false}, {40, 69, 1, 1000, true},   {4, 3, 1, 50, false},
      {5, 3, 1, 50, true},      {40, 30, 41, 50, false},   {40, 30, 10, 39, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(touchSplitCandidate(c.w, c.h, c.min, c.max), c.cut)
        << c.w << "x" << c.h << " in " << c.min << ".." << c.max;
}

TEST(TouchingCharacters, WithoutSplitPositionsNothingIsCut) {
  Lists l;
  make(l, {{0, 0, 30, 20, "?", 20, 20}, {300, 0, 560, 20, "?", 20, 20}});
  ASSERT_EQ(splitTouchingCharacters(&l.chars, 1000, 1), 1);
  ASSERT_NE(l.chars->next, nullptr);
  EXPECT_EQ(l.chars->next->next, nullptr);
}

}  // namespace
