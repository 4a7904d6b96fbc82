// The word panel: the background filled, each layer's runs in its pen,
// the second over the first, runs cut at the panel's edges, and the run
// drawer idle outside a paint.
#include <gtest/gtest.h>

#include <vector>

#include "dialogs/wordcheck/wordpanel.h"

using namespace wordcheck;

namespace {

// Both ends are inclusive, so a run from 0 to 0 sets one pixel.
struct Run {
  int xStart, xEnd, y;
};

// Painters are plain function pointers without a context argument, so the tests hand them their
// runs through these variables.
std::vector<Run> firstRuns, secondRuns;
int paintedWidth = 0, paintedHeight = 0;
// Kept beyond the paint so that a test can call the drawer when no paint is under way.
ocrSpanFunc keptSpan = nullptr;

void drawFirst(int width, int height, ocrSpanFunc span) {
  paintedWidth = width;
  paintedHeight = height;
  keptSpan = span;
  for (const Run &r : firstRuns) span(r.xStart, r.xEnd, r.y);
}

void drawSecond(int, int, ocrSpanFunc span) {
  for (const Run &r : secondRuns) span(r.xStart, r.xEnd, r.y);
}

// The order is first pen, background, second pen: red and green on black.
const PanelColors kColors{{255, 0, 0}, {0, 0, 0}, {0, 255, 0}};

// The panel the runs should give, drawn pixel by pixel.
std::vector<Rgb> expected(const PanelColors &colors, bool first, bool second) {
  // Pixels lie row by row, so x of row y is at y * 528 + x. The second layer is put last and wins
  // where runs overlap.
  std::vector<Rgb> p(static_cast<std::size_t>(kWordPanelWidth) * kWordPanelHeight, colors.back);
  const auto put = [&](const std::vector<Run> &runs, Rgb pen) {
    for (const Run &r : runs)
      for (int x = r.xStart; x <= r.xEnd; ++x)
        if (x >= 0 && x < kWordPanelWidth && r.y >= 0 && r.y < kWordPanelHeight)
          p[static_cast<std::size_t>(r.y) * kWordPanelWidth + x] = pen;
  };
  if (first) put(firstRuns, colors.layer1);
  if (second) put(secondRuns, colors.layer2);
  return p;
}

} // namespace

TEST(WordPanel, EachLayerDrawsItsRunsInItsPenOverTheBackground) {
  // In row 5 the runs 10..20 and 15..35 overlap, so 15..20 must show the second pen. Others touch
  // the corner, the last column 527 and the last row 200.
  firstRuns = {{0, 0, 0}, {10, 20, 5}, {100, 300, 200}, {527, 527, 100}, {30, 40, 7}};
  secondRuns = {{15, 35, 5}, {0, 527, 0}, {33, 33, 7}};
  const PanelColors grey{{1, 2, 3}, {200, 201, 202}, {50, 60, 70}};
  const struct {
    ocrDrawFunc first, second;
  } cases[] = {{drawFirst, drawSecond}, {drawFirst, nullptr}, {nullptr, drawSecond}, {nullptr, nullptr}};
  for (const auto &c : cases) {
    for (const PanelColors &colors : {kColors, grey}) {
      WordPanel panel;
      panel.paint(colors, c.first, c.second);
      EXPECT_EQ(panel.pixels(), expected(colors, c.first != nullptr, c.second != nullptr));
    }
  }
  EXPECT_EQ(paintedWidth, 528);
  EXPECT_EQ(paintedHeight, 201);
}

TEST(WordPanel, RunsBeyondThePanelAreCutAtItsEdges) {
  // A run from -1 to 528 fills its row, a reversed one such as 40 to 30 draws nothing, and rows -1
  // and 201 fall just outside.
  firstRuns = {{-50, 5, 3},      {520, 5000, 4},   {-1, 528, 6},     {0, 10, -1},      {0, 10, 201},
               {40, 30, 8},      {-70000, -1, 9},  {528, 600, 10},   {65536 + 3, 65536 + 5, 11}, {2, 4, 65536 + 12}};
  secondRuns = {};
  WordPanel panel;
  panel.paint(kColors, drawFirst, nullptr);
  EXPECT_EQ(panel.pixels(), expected(kColors, true, false));
  EXPECT_EQ(panel.pixel(0, 3), kColors.layer1);
  EXPECT_EQ(panel.pixel(527, 4), kColors.layer1);
  // Numbers beyond 16 bits are taken whole, not wrapped onto the panel.
  EXPECT_EQ(panel.pixel(3, 11), kColors.back);
  EXPECT_EQ(panel.pixel(3, 12), kColors.back);
}

TEST(WordPanel, TheRunDrawerDoesNothingOutsideAPaint) {
  firstRuns = {{1, 2, 3}};
  WordPanel panel;
  panel.paint(kColors, drawFirst, nullptr);
  const std::vector<Rgb> before = panel.pixels();
  ASSERT_NE(keptSpan, nullptr);
  // Full-width runs in rows 0 and 1, where the paint left background, would show at once if either
  // call drew.
  keptSpan(0, 527, 0);
  DrawPanelSpan(0, 527, 1);
  EXPECT_EQ(panel.pixels(), before);
}

TEST(WordPanel, OnlyTheLowByteOfEachColourCounts) {
  // 256 + 255 keeps 255, -256 keeps 0, and -1 becomes 255 because its low byte has all bits set.
  EXPECT_EQ(rgbOf(256 + 255, -256, 0x12345678), (Rgb{255, 0, 0x78}));
  EXPECT_EQ(rgbOf(-1, 1, 2), (Rgb{255, 1, 2}));
}
