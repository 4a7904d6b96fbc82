// Touching characters: the cost and reference files read as their formats
// say, the six features of a bitmap's columns worked by hand, and groups of
// touching glyphs cut where the matched reference patterns meet.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "textrec/assemble.h"
#include "textrec/tests/failing_guard.h"
#include "textrec/tests/icrhelpers.h"
#include "textrec/textengine.h"
#include "textrec/touching.h"

namespace {

using Rows = std::vector<std::string>;  // '*' ink

// Eight columns by sixteen rows, a two-column stem on a two-row foot. Both glyphs share this size,
// so in any pair of them the second glyph starts at column 8.
const Rows kL = {"**      ", "**      ", "**      ", "**      ", "**      ", "**      ",
                 "**      ", "**      ", "**      ", "**      ", "**      ", "**      ",
                 "**      ", "**      ", "********", "********"};
// The right wall fills columns 6 and 7, so an O followed by either glyph touches it down the whole
// height and leaves no blank column to cut at.
const Rows kO = {"********", "********", "**    **", "**    **", "**    **", "**    **",
                 "**    **", "**    **", "**    **", "**    **", "**    **", "**    **",
                 "**    **", "**    **", "********", "********"};

// Joins the rows with no gap between them, so b starts at the column equal to a's width. b needs
// at least as many rows as a, because the loop runs over a's rows and indexes b with the same y.
Rows beside(const Rows& a, const Rows& b) {
  Rows out = a;
  for (size_t y = 0; y < out.size(); ++y) out[y] += b[y];
  return out;
}

// The size is one past the last inked column and row, so trailing blanks do not count. Ink is not
// moved to the corner, and the value-initialised bitmap leaves every other cell 0 and the id
// empty.
touchBitmap bitmapOf(const Rows& rows) {
  touchBitmap b{};
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '*') {
        // Cells are indexed column first, the reverse of the rows' own order.
        b.cells[x][y] = 1;
        b.cols = std::max(b.cols, int32_t(x + 1));
        b.rows = std::max(b.rows, int32_t(y + 1));
      }
  return b;
}

// One pattern of a reference file, with the blank line that ends it.
std::string patternText(const std::string& id, const Rows& rows) {
  // The id goes between quotes, and each row gets a leading '|' so that its blanks on the left
  // survive as columns.
  std::string text = "-\n'" + id + "'\n:1\n";
  for (const std::string& r : rows) text += "|" + r + "\n";
  return text + "\n";
}

// The costs and the reference patterns outlive a test, so both are put back before and after each
// one.
class Touching : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  void reset() {
    // These are the 0.4 and 1.4 that the failing cost files are expected to leave in place.
    icrtest::writeBytes(file("defaults.cfg"), {'0', '.', '4', '\n', '1', '.', '4', '\n'});
    ASSERT_EQ(readTouchCosts(file("defaults.cfg").c_str()), 0);
    // Run for its effect, which is to drop the references. The status is ignored because a call
    // without a reference file does not succeed.
    textTouchInit(nullptr, nullptr);
  }
  std::string file(const std::string& name) { return (folder / name).string(); }
  // Returns the path so that a file can be written and read in one expression. The temporary
  // string lives until the call that uses its c_str() has returned.
  std::string write(const std::string& name, const std::string& text) {
    icrtest::writeBytes(file(name), std::vector<uint8_t>(text.begin(), text.end()));
    return file(name);
  }
  std::filesystem::path folder = icrtest::scratch("touching");
};

TEST_F(Touching, CostFiles) {
  const struct {
    const char* text;
    int32_t status;
    double penalty, stretch;
  } cases[] = {
      {"0.25\n2\n", 0, 0.25, 2},     {"0.5\r\n1.5", 0, 0.5, 1.5},
      {"0.7\n", 1, 0.4, 1.4},        // one number only: both kept
      {"0.7\nwide\n", 1, 0.4, 1.4},  {"\n0.7\n1.2\n", 1, 0.4, 1.4},
  };
  for (const auto& c : cases) {
    // Each case starts from the defaults, so a failed read shows whether anything was applied:
    // "0.7\n" must leave 0.4, not 0.7 beside the old stretch weight.
    reset();
    EXPECT_EQ(readTouchCosts(write("costs.cfg", c.text).c_str()), c.status) << c.text;
    EXPECT_EQ(touchMatchWeights().newRefPenalty, c.penalty) << c.text;
    EXPECT_EQ(touchMatchWeights().stretchWeight, c.stretch) << c.text;
  }
  EXPECT_EQ(readTouchCosts(file("missing.cfg").c_str()), 1);
  EXPECT_EQ(readTouchCosts(nullptr), 1);
  EXPECT_EQ(readTouchCosts(""), 1);
}

// The inked rows start at columns 3 and 2, so the ink's left edge is column 2 and the first row's
// ink moves from columns 3-4 to 1-2. The blank rows above and below are dropped, giving 3 by 2.
// The second pattern has no closing quote and no blank line after it, and is still read.
TEST_F(Touching, APatternIsReadWithItsInkMovedToTheCorner) {
  const std::string text =
      "reference set\n\n-\n'AB' second\n:12\nnotes\n|\n|   **\n|  * *  \n|\n\n"
      "-\n'a name much longer than fifteen\n:1\n|*\n";
  // The parser continues from the file position the previous call left, so repeated calls walk
  // through the patterns until one returns 0.
  FILE* f = std::fopen(write("one.srf", text).c_str(), "r");
  touchBitmap b;
  ASSERT_EQ(parseRefPattern(f, &b), 1);
  EXPECT_STREQ(b.id, "AB");
  EXPECT_EQ(b.cols, 3);
  EXPECT_EQ(b.rows, 2);
  const Rows expected = {" **", "* *"};
  // Goes one row and one column past the pattern to check that the cells there are blank. The
  // bounds are tested first, so expected is never indexed outside its two rows.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(b.cells[x][y], y < 2 && x < 3 && expected[size_t(y)][size_t(x)] == '*') << x << "," << y;
  ASSERT_EQ(parseRefPattern(f, &b), 1);
  EXPECT_STREQ(b.id, "a name much lon");  // fifteen characters kept
  EXPECT_EQ(b.cols, 1);
  EXPECT_EQ(parseRefPattern(f, &b), 0);
  std::fclose(f);
}

// The line that ends a pattern's rows is used up with that pattern. Here it is B's own '-', so the
// next call finds no start line, which is why patternText adds a blank line.
TEST_F(Touching, APatternRightAfterTheRowsIsLost) {
  FILE* f = std::fopen(write("lost.srf", "-\n'A'\n:1\n|*\n-\n'B'\n:1\n|**\n\n").c_str(), "r");
  touchBitmap b;
  ASSERT_EQ(parseRefPattern(f, &b), 1);
  EXPECT_STREQ(b.id, "A");
  EXPECT_EQ(parseRefPattern(f, &b), 0);
  std::fclose(f);
  // Two lines begin with '-', one pattern is read: one is kept.
  EXPECT_EQ(readRefPatterns(file("lost.srf").c_str()), 0);
  EXPECT_EQ(touchReferenceCount(), 1);
}

TEST_F(Touching, PatternsTooLargeForTheGridAreClipped) {
  Rows tall(90, "*");
  // Only the first row reaches column 2, so the width of 3 comes from that row while the height is
  // cut at the grid's limit.
  tall[0] = "  *";
  const std::string wide = std::string(3000, '*');
  // The short row between two very long ones shows that the rest of a long line is skipped. If it
  // were taken as a line of its own, the row count would not be 3.
  std::string text = patternText("T", tall) + "-\n'W'\n:1\n|" + wide + "\n|*\n|" + wide.substr(0, 1500) + "\n\n";
  FILE* f = std::fopen(write("big.srf", text).c_str(), "r");
  touchBitmap b;
  ASSERT_EQ(parseRefPattern(f, &b), 1);
  EXPECT_EQ(b.rows, TOUCH_GRID_ROWS);
  EXPECT_EQ(b.cols, 3);
  ASSERT_EQ(parseRefPattern(f, &b), 1);
  EXPECT_STREQ(b.id, "W");
  EXPECT_EQ(b.rows, 3);  // a long row is one row
  EXPECT_EQ(b.cols, TOUCH_GRID_COLUMNS - 1);
  EXPECT_EQ(parseRefPattern(f, &b), 0);
  std::fclose(f);
}

TEST_F(Touching, ReferenceFiles) {
  std::string many;
  for (int i = 0; i < 60; ++i) many += patternText("P" + std::to_string(i), {"*", std::string(size_t(i % 5 + 1), '*')});
  const struct {
    std::string text;
    int32_t status, count;
  } cases[] = {
      {patternText("L", kL) + patternText("O", kO), 0, 2},
      {"no pattern\n|*\n", 1, -1},
      {"", 1, -1},
      {patternText("E", {"   "}) + patternText("L", kL), 0, 1},  // no ink: left out
      {patternText("E", {"   "}), 1, -1},
      {"-\n'A'\n", 1, -1},                                       // cut short
      {many, 0, TOUCH_MAX_REFERENCES},
  };
  for (const auto& c : cases) {
    // One known pattern is loaded first, so a count of 1 after a failure means the old set
    // survived. A count of -1 in the table marks those cases.
    ASSERT_EQ(readRefPatterns(write("ref.srf", patternText("K", {"**"})).c_str()), 0);
    EXPECT_EQ(readRefPatterns(write("ref.srf", c.text).c_str()), c.status) << c.text;
    // A file that fails keeps the patterns there were.
    EXPECT_EQ(touchReferenceCount(), c.count < 0 ? 1 : c.count) << c.text;
  }
  EXPECT_EQ(readRefPatterns(file("missing.srf").c_str()), 1);
  // The set from the last case is still there after the missing file. Patterns keep the file's
  // order and the surplus is dropped from the end, so index 49 holds P49.
  EXPECT_EQ(touchReferenceCount(), TOUCH_MAX_REFERENCES);
  EXPECT_STREQ(touchReference(49)->cls, "P49");
}

TEST_F(Touching, EveryFailedAllocationWhileReadingKeepsTheOldPatterns) {
  const std::string text = patternText("L", kL) + patternText("O", kO) + patternText("I", {"*", "*"});
  const std::string path = write("ref.srf", text);
  ASSERT_EQ(readRefPatterns(write("old.srf", patternText("K", {"**"})).c_str()), 0);
  // Fails a later allocation on each round, until n is past the last one the reader makes and a
  // round completes with none failed.
  for (long n = 0;; ++n) {
    icrtest::failAllocation(n);
    const int32_t status = readRefPatterns(path.c_str());
    const bool failed = icrtest::allocationFailed();
    // The guard is switched off before any check, since the test framework allocates memory too.
    icrtest::failAllocation(-1);
    if (!failed) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(touchReferenceCount(), 3);
      break;
    }
    // Running out of memory has its own status, apart from the 1 of an unreadable file.
    EXPECT_EQ(status, 2) << n;
    EXPECT_EQ(touchReferenceCount(), 1) << n;
    EXPECT_STREQ(touchReference(0)->cls, "K") << n;
    ASSERT_LT(n, 1000);
  }
}

// The counts fit 16 times columns over rows, plus 2, with a ceiling of 100. For 20 by 10 that is
// 32 + 2 = 34, while 70 by 10 would come to 114 and is held at 100.
TEST_F(Touching, FeatureColumnCounts) {
  const struct {
    int cols, rows, count;
  } cases[] = {{10, 10, 18}, {70, 10, 100}, {20, 10, 34}, {1, 16, 3}, {5, 2, 42}};
  for (const auto& c : cases) {
    touchBitmap b{};
    b.cols = c.cols;
    b.rows = c.rows;
    for (int x = 0; x < c.cols; ++x)
      for (int y = 0; y < c.rows; ++y) b.cells[x][y] = 1;
    touchRefPattern p;
    ASSERT_EQ(patternFeatures(&b, &p), 1);
    EXPECT_EQ(p.count, c.count) << c.cols << "x" << c.rows;
    EXPECT_DOUBLE_EQ(p.stepsize, double(c.cols) / c.count);
  }
  touchBitmap empty{};
  touchRefPattern p;
  EXPECT_EQ(patternFeatures(&empty, &p), 0);
}

TEST_F(Touching, FeaturesWorkedByHand) {
  // A staircase: 18 feature columns a sixth of a pixel apart; feature columns
  // 0-2 read bitmap column 0, 3-8 column 1, 9-17 column 2.
  touchBitmap stairs = bitmapOf({"  *", " **", "***"});
  std::strcpy(stairs.id, "S");
  touchRefPattern p;
  ASSERT_EQ(patternFeatures(&stairs, &p), 1);
  ASSERT_EQ(p.count, 18);
  EXPECT_STREQ(p.cls, "S");
  // Heights are fractions of the bitmap's height measured from the bottom. Column 0 has ink only
  // in the lowest of three rows, so it spans 0 to 1/3, and column 1 spans 0 to 2/3. The nearest
  // bitmap column is read: feature column 3 lies at 3/6 = 0.5 and rounds up to 1, while 17 lies at
  // 2.83 and is held at the last column, 2.
  const struct {
    int i;
    double min, max, rho, ls, us, md;
  } cases[] = {
      {0, 0, 1.0 / 3, 1, 0.5, 0.5, 0.5},  // one cell: no extent
      {2, 0, 1.0 / 3, 1, 0.5, 0, 0.5},    // the top rises by more than a quarter of the height
      {3, 0, 2.0 / 3, 1, 0.5, 0, 0},
      {5, 0, 2.0 / 3, 1, 0.5, 0.5, 0},
      {9, 0, 1, 1, 0.5, 0, 0},
      {17, 0, 1, 1, 0.5, 0.5, 0},
  };
  for (const auto& c : cases) {
    const touchFeatureColumn& f = p.columns[c.i];
    EXPECT_DOUBLE_EQ(f.min, c.min) << c.i;
    EXPECT_DOUBLE_EQ(f.max, c.max) << c.i;
    EXPECT_DOUBLE_EQ(f.rho, c.rho) << c.i;
    EXPECT_DOUBLE_EQ(f.ls, c.ls) << c.i;
    EXPECT_DOUBLE_EQ(f.us, c.us) << c.i;
    EXPECT_DOUBLE_EQ(f.md, c.md) << c.i;
  }
  // A column without ink.
  touchBitmap gap = bitmapOf({"* *", "* *"});
  ASSERT_EQ(patternFeatures(&gap, &p), 1);
  ASSERT_EQ(p.count, 26);
  // The step is 3/26, so feature column 9 lies at 1.04 and reads the blank column. Its min is
  // above its max, which no inked column can give.
  const touchFeatureColumn& f = p.columns[9];  // bitmap column 1
  EXPECT_EQ(f.min, 1);
  EXPECT_EQ(f.max, 0);
  EXPECT_EQ(f.rho, 0);
  EXPECT_EQ(f.md, 0.5);
  // A gap in a column: the ink nearest the middle is two rows off, over an
  // extent of four.
  touchBitmap ring = bitmapOf({"*", " ", " ", " ", "*"});
  ASSERT_EQ(patternFeatures(&ring, &p), 1);
  EXPECT_DOUBLE_EQ(p.columns[0].md, 1);
  // Two inked cells out of the five from the lowest ink to the highest.
  EXPECT_DOUBLE_EQ(p.columns[0].rho, 2.0 / 5);
}

TEST_F(Touching, OneReferenceMatchingEndToEndCutsNothing) {
  const Rows square(10, "**********");
  ASSERT_EQ(readRefPatterns(write("ref.srf", patternText("Q", square)).c_str()), 0);
  touchBitmap b = bitmapOf(square);
  // n starts at -1 so that the check sees a value the call wrote. Positions are edges, both ends
  // included, so n of them bound n - 1 pieces.
  int32_t n = -1, positions[TOUCH_MAX_POSITIONS];
  ASSERT_EQ(findSplitPositions(&b, &n, positions), 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 10);
}

TEST_F(Touching, WithoutReferencesOrInkThereAreNoPositions) {
  touchBitmap b = bitmapOf(kL);
  int32_t n = -1, positions[TOUCH_MAX_POSITIONS];
  // Must come before any reference is loaded, as it relies on the empty set that reset leaves.
  EXPECT_EQ(findSplitPositions(&b, &n, positions), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(readRefPatterns(write("ref.srf", patternText("L", kL)).c_str()), 0);
  touchBitmap empty{};
  EXPECT_EQ(findSplitPositions(&empty, &n, positions), 0);
  EXPECT_EQ(n, 0);
}

// The pairs of equal glyphs show that one reference may be matched twice in a row. Position 8 is
// the first column of the second glyph, and 16 is one past the last.
TEST_F(Touching, TouchingGlyphsAreCutWhereTheirReferencesMeet) {
  ASSERT_EQ(readRefPatterns(write("ref.srf", patternText("L", kL) + patternText("O", kO)).c_str()), 0);
  const struct {
    Rows rows;
    std::vector<int32_t> positions;
  } cases[] = {
      {beside(kL, kO), {0, 8, 16}},
      {beside(kO, kL), {0, 8, 16}},
      {beside(kL, kL), {0, 8, 16}},
      {beside(kO, kO), {0, 8, 16}},
  };
  for (const auto& c : cases) {
    touchBitmap b = bitmapOf(c.rows);
    int32_t n = -1, positions[TOUCH_MAX_POSITIONS];
    ASSERT_EQ(findSplitPositions(&b, &n, positions), 1);
    EXPECT_EQ(std::vector<int32_t>(positions, positions + n), c.positions) << c.rows[2];
  }
}

// With three glyphs each one is squeezed into fewer feature columns than its
// reference has; the cuts still fall at the glyphs' edges, give or take the
// two columns where an O's right wall looks like an L's stem.
TEST_F(Touching, ThreeTouchingGlyphsGiveFourPositions) {
  ASSERT_EQ(readRefPatterns(write("ref.srf", patternText("L", kL) + patternText("O", kO)).c_str()), 0);
  // By the count worked out above, 24 by 16 gives 26 feature columns, while three references of 10
  // each would need 30.
  for (const Rows& rows : {beside(beside(kL, kO), kO), beside(beside(kO, kL), kO), beside(beside(kL, kO), kL)}) {
    touchBitmap b = bitmapOf(rows);
    int32_t n = -1, positions[TOUCH_MAX_POSITIONS];
    ASSERT_EQ(findSplitPositions(&b, &n, positions), 1);
    ASSERT_EQ(n, 4) << rows[2];
    EXPECT_EQ(positions[0], 0);
    EXPECT_NEAR(positions[1], 8, 1) << rows[2];
    EXPECT_NEAR(positions[2], 16, 2) << rows[2];
    EXPECT_EQ(positions[3], 24);
  }
}

// A blob of the pixels of the rows, its left column at x0.
textCharNode* blobOf(const Rows& rows, int32_t x0, int32_t y0) {
  std::vector<textPoint> points;
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '*') points.push_back({double(x0 + int32_t(x)), double(y0 + int32_t(y))});
  // The caller owns the node and its array, made with new and new[] to suit the deletes at the end
  // of the splitting test.
  auto* node = new textCharNode{nullptr, 0, 0, int32_t(points.size()), new textPoint[points.size()]};
  std::copy(points.begin(), points.end(), node->points);
  return node;
}

TEST_F(Touching, TheSplittingPassCutsATouchingPairIntoItsGlyphs) {
  const std::string ref = write("ref.srf", patternText("L", kL) + patternText("O", kO));
  const std::string costs = write("costs.cfg", "0.4\n1.4\n");
  ASSERT_EQ(textTouchInit(costs.c_str(), ref.c_str()), 0);
  ASSERT_EQ(touchSplittingEnabled(), 1);
  const Rows pair = beside(kO, kL);
  textCharNode* chars = blobOf(pair, 100, 50);
  // Taken before the pass, which receives the address of the list head and may change the list.
  const int32_t total = chars->count;
  ASSERT_EQ(splitTouchingCharacters(&chars, 40, 5), 1);
  std::vector<std::pair<int32_t, int32_t>> spans;
  int32_t points = 0;
  for (textCharNode* c = chars; c; c = c->next) {
    // Both bounds start outside the blob's coordinates, so the first point of a piece sets them.
    int32_t lo = 1 << 30, hi = -1;
    for (int32_t i = 0; i < c->count; ++i) {
      lo = std::min(lo, int32_t(c->points[i].x));
      hi = std::max(hi, int32_t(c->points[i].x));
    }
    spans.emplace_back(lo, hi);
    points += c->count;
  }
  // The cut is at column 8, where the L begins: each piece holds its own
  // glyph's columns. Every pixel of the blob, its right-most column too, is
  // in a piece.
  EXPECT_EQ(spans, (std::vector<std::pair<int32_t, int32_t>>{{100, 107}, {108, 115}}));
  EXPECT_EQ(points, total);
  while (chars) {
    // The link is read before the node that holds it is deleted.
    textCharNode* next = chars->next;
    delete[] chars->points;
    delete chars;
    chars = next;
  }
  // An empty reference name switches splitting off and drops the loaded patterns, unlike a failed
  // readRefPatterns, which keeps them.
  EXPECT_EQ(textTouchInit(costs.c_str(), ""), 1);
  EXPECT_EQ(touchSplittingEnabled(), 0);
  EXPECT_EQ(touchReferenceCount(), 0);
}

}  // namespace
