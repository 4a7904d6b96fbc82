// Object selection by seed fill: small drawn cases, random pictures against a
// pixel flood fill, and every allocation failing in turn.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "primitives/selection.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/components.h"

using namespace testsupport;

namespace {

// Turns a drawing into a model, with '#' as 1 and any other character as 0. The list must not be
// empty, and the first row sets the width, so no later row may be shorter.
BitmapModel drawn(const std::vector<std::string>& rows) {
  BitmapModel m(uint32_t(rows.size()), uint32_t(rows[0].size()));
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, rows[y][x] == '#');
  return m;
}

// Owns a source and a blank selection of the same size and frees both when it goes out of scope,
// also when a failed ASSERT leaves the test early. It must not be copied, because both copies
// would free the same pictures.
struct Pictures {
  TPicture* source;
  TPicture* selection;
  explicit Pictures(const BitmapModel& m)
      : source(pictureFromModel(m)), selection(AllocTPicture(m.rows, m.columns)) {}
  ~Pictures() {
    FreeTPicture(source);
    FreeTPicture(selection);
  }
};

// One call and its expected outcome. Colour 1 selects black and 0 white, but the expected
// selection marks the chosen pixels with '#' in either case.
struct DrawnCase {
  const char* name;
  std::vector<std::string> source;
  int32_t colour;
  // Flat x, y pairs, so the number of points is half the size.
  std::vector<int32_t> points;
  // Both corners belong to the window: columns 1 to 3 of a full black row give three selected
  // pixels.
  int32_t window[4];  // x0, y0, x1, y1
  std::vector<std::string> selected;
};

TEST(SelectObject, DrawnCases) {
  const DrawnCase cases[] = {
      {"a point on white selects nothing",
       {"....", ".##.", "...."}, 1, {0, 0}, {0, 0, 3, 2},
       {"....", "....", "...."}},
      {"two points on one object take it once",
       {"##..", ".#..", "..#.", "...."}, 1, {0, 0, 2, 2}, {0, 0, 3, 3},
       {"##..", ".#..", "..#.", "...."}},
      {"objects touching at a corner are one",
       {"##....", "##....", "..##..", "..##.#"}, 1, {0, 0}, {0, 0, 5, 3},
       {"##....", "##....", "..##..", "..##.."}},
      {"white crosses a one-pixel diagonal line",
       {"#....", ".#...", "..#..", "...#.", "....#"}, 0, {4, 0}, {0, 0, 4, 4},
       {".####", "#.###", "##.##", "###.#", "####."}},
      {"the window bounds the fill",
       {"######", "......", "......"}, 1, {2, 0}, {1, 0, 3, 2},
       {".###..", "......", "......"}},
      {"a point outside the window is skipped",
       {"##..##", "##..##"}, 1, {0, 0, 5, 1}, {3, 0, 5, 1},
       {"....##", "....##"}},
  };
  // Declared before the pictures, so it is destroyed after they have been freed.
  ScratchHeap heap;
  for (const DrawnCase& c : cases) {
    const BitmapModel source = drawn(c.source);
    // Made anew for each case, because a selection takes its pixels out of the source.
    Pictures p(source);
    const int r = SelectObjectTPicture(p.source, p.selection, c.window[0], c.window[1],
                                       c.window[2], c.window[3], c.colour,
                                       int32_t(c.points.size() / 2), c.points.data());
    // Success is expected even where nothing gets selected, as for the point on white. The
    // polyline variant further down returns 0 in that situation.
    EXPECT_EQ(r, 1) << c.name;
    const BitmapModel selected = drawn(c.selected);
    EXPECT_TRUE(modelFromPicture(p.selection) == selected) << c.name;
    // The selected pixels left the source: cleared for black, set for white.
    BitmapModel left = source;
    // Selected pixels take the opposite colour and the rest must stay as they were, so the
    // comparison also catches changes outside the selection.
    for (size_t i = 0; i < left.pixels.size(); ++i)
      if (selected.pixels[i]) left.pixels[i] = c.colour == 1 ? 0 : 1;
    EXPECT_TRUE(modelFromPicture(p.source) == left) << c.name;
  }
}

// The expected result of a fill from the points within the window.
void expectFill(const BitmapModel& m, uint8_t colour, const int32_t w[4],
                const std::vector<int32_t>& points, BitmapModel* selected, BitmapModel* left) {
  // Works out the answer by another route than a seed fill: the pixels of the wanted colour in the
  // window are labelled by component, and the components hit by a point are then taken whole.
  const ComponentMap map = labelComponents(m, colour, w[0], w[1], w[2], w[3]);
  // One flag per component, so several points on the same object take it just once.
  std::vector<bool> taken(map.components.size(), false);
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    const int32_t x = points[i], y = points[i + 1];
    // Points outside the window choose nothing, and skipping them here also keeps the index below
    // within the labels.
    if (x < w[0] || x > w[2] || y < w[1] || y > w[3]) continue;
    // The labels are indexed over the whole picture and not relative to the window. A negative
    // label means the pixel belongs to no component, for instance because it has the other colour.
    const int32_t id = map.labels[size_t(y) * m.columns + size_t(x)];
    if (id >= 0) taken[size_t(id)] = true;
  }
  *selected = BitmapModel(m.rows, m.columns);
  *left = m;
  for (size_t i = 0; i < m.pixels.size(); ++i)
    if (map.labels[i] >= 0 && taken[size_t(map.labels[i])]) {
      selected->pixels[i] = 1;
      // What is taken out turns into the opposite colour: black becomes 0 and white becomes 1.
      left->pixels[i] = colour ? 0 : 1;
    }
}

TEST(SelectObject, RandomPicturesMatchAFloodFill) {
  ScratchHeap heap;
  // The fixed seed gives the same sequence in each run, so a failure reported for some k can be
  // repeated.
  std::mt19937 rng(42);
  for (int k = 0; k < 60; ++k) {
    const uint32_t rows = 20 + rng() % 150, columns = 20 + rng() % 200;
    BitmapModel m(rows, columns);
    // The fill values cycle through 0.3, 0.4, 0.5 and 0.6. As the colour alternates with k, white
    // is tried at 0.3 and 0.5 and black at 0.4 and 0.6.
    m.fillRandom(rng, 0.3 + 0.1 * (k % 4));
    const uint8_t colour = uint8_t(k % 2);
    // The first corner lies in the first third of each side. With 20 columns it falls in 0 to 5,
    // which leaves room for a window to the right of it.
    int32_t w[4] = {int32_t(rng() % (columns / 3)), int32_t(rng() % (rows / 3)), 0, 0};
    // The far corner never passes the picture: with 20 columns and a start at 5, the remainder is
    // at most 14 and the corner at most 19. It may equal the first corner, giving a window one
    // pixel wide.
    w[2] = w[0] + int32_t(rng() % (columns - uint32_t(w[0])));
    w[3] = w[1] + int32_t(rng() % (rows - uint32_t(w[1])));
    std::vector<int32_t> points;
    for (int i = 0; i < 6; ++i) {
      // Points are drawn from the whole picture and not from the window, so some may fall outside
      // it and must be ignored.
      points.push_back(int32_t(rng() % columns));
      points.push_back(int32_t(rng() % rows));
    }
    BitmapModel selected(1, 1), left(1, 1);
    expectFill(m, colour, w, points, &selected, &left);
    Pictures p(m);
    ASSERT_EQ(SelectObjectTPicture(p.source, p.selection, w[0], w[1], w[2], w[3], colour,
                                   int32_t(points.size() / 2), points.data()),
              1);
    EXPECT_TRUE(modelFromPicture(p.selection) == selected) << k;
    EXPECT_TRUE(modelFromPicture(p.source) == left) << k;
  }
}

// The window from -100 to 5000 has to shrink to 0 to 39 on both axes. The black row and the point
// lie on the very last row, where a cut one short would lose them.
TEST(SelectObject, WindowPastThePictureIsCutToIt) {
  ScratchHeap heap;
  BitmapModel m(40, 40);
  for (uint32_t i = 0; i < 40; ++i) m.set(i, 39, 1);
  Pictures p(m);
  const int32_t point[2] = {39, 39};
  EXPECT_EQ(SelectObjectTPicture(p.source, p.selection, -100, -100, 5000, 5000, 1, 1, point), 1);
  EXPECT_TRUE(modelFromPicture(p.selection) == m);
}

// The fill changes the source as it goes, so a failure midway must be undone. Each allocation
// fails in turn, and a refusal has to leave the source as it was and the selection blank.
TEST(SelectObject, EveryFailedAllocationRestoresTheSource) {
  ScratchHeap heap;
  std::mt19937 rng(3);
  BitmapModel m(150, 170);
  m.fillRandom(rng, 0.45);
  // The window corners are inclusive, so 170 columns and 150 rows end at 169 and 149.
  const int32_t w[4] = {0, 0, 169, 149};
  const std::vector<int32_t> points = {10, 10, 100, 60, 160, 140};
  // Both colours are run because undoing differs: black pixels were cleared and must be set again,
  // white ones were set and must be cleared.
  for (uint8_t colour : {uint8_t(1), uint8_t(0)}) {
    BitmapModel selected(1, 1), left(1, 1);
    expectFill(m, colour, w, points, &selected, &left);
    long steps;
    {
      Pictures p(m);
      heapFailAt(0);
      ASSERT_EQ(SelectObjectTPicture(p.source, p.selection, w[0], w[1], w[2], w[3], colour, 3,
                                     points.data()),
                1);
      steps = heapAllocationCount();
    }
    // Makes sure that the loop below really has failures to try; with a count of 0 it would pass
    // without testing anything.
    ASSERT_GT(steps, 3);
    for (long n = 1; n <= steps; ++n) {
      // A successful round changes its source, so each round starts from fresh pictures.
      Pictures p(m);
      rastLastError = 0;
      heapFailAt(n);
      const int r = SelectObjectTPicture(p.source, p.selection, w[0], w[1], w[2], w[3], colour,
                                         3, points.data());
      heapFailAt(0);
      if (r == 0) {
        EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << n;
        EXPECT_TRUE(modelFromPicture(p.source) == m) << "source restored, step " << n;
        EXPECT_TRUE(TPictureIsAllWhite(p.selection)) << n;
      } else {
        // When the call succeeds despite the failure, the result is held to the independently
        // computed fill and not merely to an earlier run.
        EXPECT_TRUE(modelFromPicture(p.selection) == selected) << n;
        EXPECT_TRUE(modelFromPicture(p.source) == left) << n;
      }
    }
  }
}

}  // namespace

namespace {

TEST(SelectObjectPolyLines, DrawnCases) {
  ScratchHeap heap;
  // Two separate objects and a third one the polyline misses.
  const BitmapModel source = drawn({
      "............",
      ".##......##.",
      ".##......##.",
      "............",
      "..........#.",
  });
  struct Case {
    const char* name;
    int32_t colour;
    // Flat x, y pairs of the corners; neighbouring pairs are joined by segments.
    std::vector<int32_t> vertices;
    int32_t window[4];
    // Expected to be 0 whenever nothing is taken, be it for a single vertex or a line outside the
    // window.
    int result;
    std::vector<std::string> selected;
  } cases[] = {
      {"one vertex selects nothing", 1, {2, 1}, {0, 0, 11, 4}, 0,
       {"............", "............", "............", "............", "............"}},
      {"a polyline across two objects takes both", 1, {0, 2, 11, 2}, {0, 0, 11, 4}, 1,
       {"............", ".##......##.", ".##......##.", "............", "............"}},
      {"the window bounds the polyline", 1, {0, 2, 11, 2}, {0, 0, 5, 4}, 1,
       {"............", ".##.........", ".##.........", "............", "............"}},
      {"a polyline outside the window", 1, {0, 2, 11, 2}, {0, 3, 11, 4}, 0,
       {"............", "............", "............", "............", "............"}},
  };
  // The line along row 2 meets the objects at columns 1 to 2 and 9 to 10, while the pixel in row 4
  // is cut off by the white row 3. A window ending at column 5 leaves the first object only, and
  // one starting at row 3 leaves none.
  for (const Case& c : cases) {
    Pictures p(source);
    EXPECT_EQ(SelectObjectPolyLinesTPicture(p.source, p.selection, c.window[0], c.window[1],
                                            c.window[2], c.window[3], c.colour,
                                            int32_t(c.vertices.size() / 2), c.vertices.data()),
              c.result)
        << c.name;
    const BitmapModel selected = drawn(c.selected);
    EXPECT_TRUE(modelFromPicture(p.selection) == selected) << c.name;
    BitmapModel left = source;
    for (size_t i = 0; i < left.pixels.size(); ++i)
      if (selected.pixels[i]) left.pixels[i] = 0;
    EXPECT_TRUE(modelFromPicture(p.source) == left) << c.name;
  }
}

TEST(SelectObjectPolyLines, WhiteRegionsAcrossABlackWall) {
  ScratchHeap heap;
  // A wall splits the white; the polyline crosses it, so both sides go.
  const BitmapModel source = drawn({
      "#######",
      "#..#..#",
      "#..#..#",
      "#######",
  });
  Pictures p(source);
  // Runs along row 1 from column 1 to 5 and so meets white, the wall at column 3, and white again.
  const int32_t line[4] = {1, 1, 5, 1};
  EXPECT_EQ(SelectObjectPolyLinesTPicture(p.source, p.selection, 0, 0, 6, 3, 0, 2, line), 1);
  EXPECT_TRUE(modelFromPicture(p.selection) ==
              drawn({".......", ".##.##.", ".##.##.", "......."}));
  // The wall pixel the polyline crossed stays black in the source.
  EXPECT_TRUE(modelFromPicture(p.source) == drawn({"#######", "#######", "#######", "#######"}));
}

// No model of a polyline fill is built here. The undisturbed run supplies the reference selection
// and source for rounds that succeed, while refused rounds are compared with the original picture.
TEST(SelectObjectPolyLines, EveryFailedAllocationRestoresTheSource) {
  ScratchHeap heap;
  std::mt19937 rng(8);
  BitmapModel m(90, 110);
  m.fillRandom(rng, 0.3);
  // Three vertices make two segments, so the run includes a change of direction.
  const std::vector<int32_t> line = {3, 5, 100, 40, 20, 85};
  for (int32_t colour : {1, 0}) {
    BitmapModel selected(1, 1), left(1, 1);
    long steps;
    {
      Pictures p(m);
      heapFailAt(0);
      ASSERT_EQ(SelectObjectPolyLinesTPicture(p.source, p.selection, 0, 0, 109, 89, colour, 3,
                                              line.data()),
                1);
      steps = heapAllocationCount();
      // Both results are copied out before the pictures are freed at the end of this block.
      selected = modelFromPicture(p.selection);
      left = modelFromPicture(p.source);
    }
    for (long n = 1; n <= steps; ++n) {
      Pictures p(m);
      rastLastError = 0;
      heapFailAt(n);
      const int r = SelectObjectPolyLinesTPicture(p.source, p.selection, 0, 0, 109, 89, colour,
                                                  3, line.data());
      heapFailAt(0);
      if (r == 0) {
        EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << n;
        EXPECT_TRUE(modelFromPicture(p.source) == m) << "colour " << colour << " step " << n;
        EXPECT_TRUE(TPictureIsAllWhite(p.selection)) << n;
      } else {
        EXPECT_TRUE(modelFromPicture(p.selection) == selected) << n;
        EXPECT_TRUE(modelFromPicture(p.source) == left) << n;
      }
    }
  }
}

}  // namespace
