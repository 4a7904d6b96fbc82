// Reading order on rendered multi-line lettering turned to each of the four
// orientations: characters extracted from the page, labelled from the
// rendering's own layout (a monospaced font puts every character in a known
// cell), then placed and assembled; the strings must be the lines as written,
// with their spaces, starting where each line starts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "textrec/assemble.h"
#include "textrec/extract.h"
#include "textrec/tests/textpages.h"

namespace {

constexpr int kWidth = 520, kHeight = 200, kLeft = 10, kPoint = 32;
constexpr double kAdvance = 0.6020508 * kPoint;
const std::vector<textpages::Lettering> kLines = {
    {kLeft, 50, "WORD SAMPLE 2948"}, {kLeft, 110, "KEEP MOVING BOX"}, {kLeft, 170, "ZEBRA QUARTZ"}};

struct Point {
  double x, y;
};

// Where a point of the upright page lies on the page turned clockwise by turn.
Point turned(Point p, int turn) {
  switch (turn) {
    case 90: return {kHeight - 1 - p.y, p.x};
    case 180: return {kWidth - 1 - p.x, kHeight - 1 - p.y};
    case 270: return {p.y, kWidth - 1 - p.x};
    default: return p;
  }
}

Point upright(Point p, int turn) {
  switch (turn) {
    case 90: return {p.y, kHeight - 1 - p.x};
    case 180: return {kWidth - 1 - p.x, kHeight - 1 - p.y};
    case 270: return {kWidth - 1 - p.y, p.x};
    default: return p;
  }
}

struct Box {
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
};

TEST(ReadingOrder, MultiLineTextInFourOrientations) {
  const textpages::Scratch scratch("textrec_order");
  const auto page =
      textpages::renderPage(scratch, textpages::kMono, kPoint, kWidth, kHeight, kLines);
  ASSERT_TRUE(page.has_value());
  // A page turned clockwise by t holds text written at 360 - t degrees.
  for (int turn : {0, 90, 180, 270}) {
    SCOPED_TRACE(turn);
    const int16_t orientation = int16_t((360 - turn) % 360);
    const bool across = turn % 180 != 0;
    testsupport::BitmapModel model(across ? kWidth : kHeight, across ? kHeight : kWidth);
    for (uint32_t y = 0; y < page->rows; ++y)
      for (uint32_t x = 0; x < page->columns; ++x) {
        const Point t = turned({double(x), double(y)}, turn);
        model.set(uint32_t(t.x), uint32_t(t.y), page->get(x, y));
      }
    TPicture* picture = testsupport::pictureFromModel(model);
    rastGCRecord gc{1, 1};
    textCharNode* chars = extractCharacters(picture, &gc);
    FreeTPicture(picture);
    // Label each character from its cell on the upright page.
    textCharResult* results = nullptr;
    textCharResult** tail = &results;
    std::vector<Box> firstOfLine(kLines.size());
    for (textCharNode* n = chars; n; n = n->next) {
      Box b;
      for (int32_t i = 0; i < n->count; ++i) {
        const Point u = upright({n->points[i].x, n->points[i].y}, turn);
        b.xmin = std::min(b.xmin, u.x);
        b.xmax = std::max(b.xmax, u.x);
        b.ymin = std::min(b.ymin, u.y);
        b.ymax = std::max(b.ymax, u.y);
      }
      const double cx = (b.xmin + b.xmax) / 2, cy = (b.ymin + b.ymax) / 2;
      size_t row = 0;
      while (row < kLines.size() && !(cy < kLines[row].y && cy > kLines[row].y - kPoint)) ++row;
      ASSERT_LT(row, kLines.size()) << cx << "," << cy;
      const size_t column = size_t(std::floor((cx - kLeft) / kAdvance));
      ASSERT_LT(column, kLines[row].text.size());
      ASSERT_NE(kLines[row].text[column], ' ');
      if (column == 0) firstOfLine[row] = b;
      auto* r = new textCharResult{};
      r->label[0] = kLines[row].text[column];
      r->orientation = orientation;
      r->size = kPoint;
      r->height = int32_t(b.ymax - b.ymin);
      *tail = r;
      tail = &r->next;
    }
    placeCharacters(chars, results);
    char** strings;
    double* heights;
    textPoint* positions;
    int32_t count;
    ASSERT_EQ(assembleStrings(&chars, &results, &strings, &count, &heights, &positions, 50, 0.8,
                              orientation, 3, 0, 0, 0, nullptr),
              1);
    std::vector<std::string> got(strings, strings + count);
    std::vector<std::string> want;
    for (const auto& l : kLines) want.push_back(l.text);
    EXPECT_EQ(got, want);
    for (int32_t i = 0; i < count && i < int32_t(kLines.size()); ++i) {
      // The insertion point is the lower left corner of the line's first
      // character, as seen in the text's own direction.
      const Point corner = turned({firstOfLine[i].xmin, firstOfLine[i].ymax}, turn);
      EXPECT_NEAR(positions[i].x, corner.x, 2) << i;
      EXPECT_NEAR(positions[i].y, corner.y, 2) << i;
      EXPECT_NEAR(heights[i], 22, 2) << i;
    }
    freeStringArrays(&count, &heights, &positions, &strings);
    freeCharsAndResults(chars, results);
  }
}

}  // namespace
